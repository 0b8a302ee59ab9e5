/*
 * Runs the segmentation operations on pictures with no pixels and expects zero labels, sets or
 * regions where a count is returned, and no crash elsewhere.
 */
#include "library/filters/segmentation/GraphSegmentation.h"
#include "library/filters/segmentation/LabelMaps.h"
#include "library/filters/segmentation/RegionGraph.h"
#include "library/filters/segmentation/SeedsMeanPixels.h"
#include "library/filters/segmentation/Slic.h"

#include "SegmentationTestSupport.h"

using namespace corvane;
using namespace corvane::test;

// Pictures without pixels go through every operation without touching a table.
TEST (SegmentationEmptyInput, EveryOperationCopes)
{
    // Both sides zero, then each side alone, since a loop or table sized by one side can still be
    // non-empty when the other is 0.
    for (const auto& size : { std::pair { 0, 0 }, std::pair { 0, 5 }, std::pair { 4, 0 } })
    {
        const int w = size.first, h = size.second;
        SxImageRgbaBytes picture (w, h);
        LabelMap map (w, h);

        EXPECT_EQ (countDistinctLabels (map.get(), h, w), 0);
        relabelConsecutively (map.get(), h, w);
        paintLabelsRandomly (map.get(), picture);
        paintLabelMeans (map.get(), picture);

        segmentPictureByGraph (picture, 0.8f, 300.0f, 20.0f);
        segmentPictureByGraphWithPalette (picture, 0.8f, 300.0f, 20.0f, { { 255, 1, 2, 3 } });
        EXPECT_EQ (segmentGraphComponents (picture, 0.8f, 300.0f, 20.0f)->getSetCount(), 0);

        // A fresh graph for each size, so its region count comes from this call alone.
        RegionGraph graph;
        SxImageRgbaBytes output (w, h);
        paletteMosaic (graph, picture, picture, output, { { 255, 1, 2, 3 } }, true, true, 1);
        EXPECT_EQ (graph.getRegionCount(), 0u);

        SLIC().paintRandomSuperpixels (picture, 10);
        // One entry gives a valid output pointer, which an empty vector's data() need not.
        std::vector<int> labels (1);
        // Starts at -1 so that the 0 checked below must have been written by the call. The null
        // picture pointer is acceptable because there are no pixels to read.
        int count = -1;
        SLIC().segmentForSuperpixelCount (nullptr, w, h, labels.data(), count, 10);
        EXPECT_EQ (count, 0);

        SEEDSRevisedMeanPixels seeds (picture, 10, 5, 1, 0.1f, 0.5f);
        seeds.initialize();
        seeds.iterate (2);
        seedsSuperpixelsMeanColours (picture, 10, 2, 5, 1, 0.1f, 0.5f);
        seedsSuperpixelsRandomColours (picture, 10, 2, 5, 1, 0.1f, 0.5f);
    }
}

/*
 * Checks a graph whose nodes are the colour regions of a label picture and whose edges join
 * touching regions, together with the small helpers around it. buildFromLabelPicture has to run
 * first, as it fills the regions and neighbour lists that merging, averaging and sorting then work
 * on. A second picture may supply the real colours: the label picture decides which pixels belong
 * together, the colour picture what they look like. paletteMosaic does the whole run itself, from
 * building the graph to painting the output. Expected labels are computed with keyOf, and
 * neighbour lists are compared in ascending order.
 */
#include "library/filters/segmentation/RegionGraph.h"

#include "SegmentationTestSupport.h"

#include <zlib.h>

using namespace corvane;
using namespace corvane::test;

namespace
{
// Packs a colour into the label the graph gives its region. The added 1 keeps black from becoming
// 0: (0, 0, 0) gives 1 and (1, 2, 3) gives 65536 + 512 + 3 + 1 = 66052.
int keyOf (int r, int g, int b)
{
    return r * 65536 + g * 256 + b + 1;
}

// Left part one colour, right part another, split at column split.
Picture twoAreas (int w, int h, int split, SxRgbaPixel left, SxRgbaPixel right)
{
    return pictureFrom (w, h, [&] (int x, int)
                        { return x < split ? left : right; });
}
} // namespace

TEST (RegionGraph, BuildsRegionsWithoutTouchingThePicture)
{
    const auto flat = solidPicture (5, 4, SxRgbaPixel (255, 1, 2, 3));
    const auto before = copyOf (*flat);
    RegionGraph graph;
    EXPECT_TRUE (graph.buildFromLabelPicture (*flat));
    EXPECT_TRUE (samePixels (*flat, *before));
    ASSERT_EQ (graph.getLabels(), std::vector<int> { keyOf (1, 2, 3) });
    EXPECT_EQ (graph.getRegion (keyOf (1, 2, 3))->points.size(), 20u);
    EXPECT_TRUE (graph.getNeighbours (keyOf (1, 2, 3)).empty());
    // A label that is not in the graph yields an empty neighbour list and a null region, so a
    // caller has to test the pointer before using it.
    EXPECT_TRUE (graph.getNeighbours (12345).empty());
    EXPECT_EQ (graph.getRegion (12345), nullptr);

    // White and (254, 254, 254) are one region, also as neighbours.
    const auto whites = pictureFrom (6, 3, [] (int x, int y)
                                     { return x == 5 ? SxRgbaPixel (255, 9, 9, 9) : (x + y) % 2 == 0 ? SxRgbaPixel (255, 255, 255, 255)
                                                                                                     : SxRgbaPixel (0, 254, 254, 254); });
    RegionGraph white;
    white.buildFromLabelPicture (*whites);
    const int w = keyOf (254, 254, 254), grey = keyOf (9, 9, 9);
    // White occurs first in the picture, yet grey is listed first, because labels come out in
    // ascending order.
    ASSERT_EQ (white.getLabels(), (std::vector<int> { grey, w }));
    EXPECT_EQ (white.getRegion (w)->points.size(), 15u);
    EXPECT_EQ (white.getNeighbours (w), std::vector<int> { grey });
    EXPECT_EQ (white.getNeighbours (grey), std::vector<int> { w });

    int x, y, bw, bh;
    // Bounds are given as left, top, width and height, so the single grey column is 1 wide rather
    // than 0.
    white.getRegion (grey)->getBounds (x, y, bw, bh);
    EXPECT_EQ (x, 5);
    EXPECT_EQ (y, 0);
    EXPECT_EQ (bw, 1);
    EXPECT_EQ (bh, 3);
}

TEST (RegionGraph, NeighboursAndMerges)
{
    // Three bands: a (2 columns) | b (2 columns) | c (1 column).
    const auto labels = pictureFrom (5, 2, [] (int x, int)
                                     { return x < 2 ? SxRgbaPixel (255, 0, 0, 10) : x < 4 ? SxRgbaPixel (255, 0, 0, 20)
                                                                                          : SxRgbaPixel (255, 0, 0, 30); });
    const int a = keyOf (0, 0, 10), b = keyOf (0, 0, 20), c = keyOf (0, 0, 30);

    RegionGraph graph;
    graph.buildFromLabelPicture (*labels);
    EXPECT_EQ (graph.getNeighbours (a), std::vector<int> { b });
    EXPECT_EQ (graph.getNeighbours (b), (std::vector<int> { a, c }));

    // Equal sizes: the first label's region stays and takes over b's neighbours.
    graph.mergeRegions (b, a);
    EXPECT_EQ (graph.getRegion (a), nullptr);
    ASSERT_NE (graph.getRegion (b), nullptr);
    EXPECT_EQ (graph.getRegion (b)->points.size(), 8u);
    EXPECT_EQ (graph.getLabels(), (std::vector<int> { b, c }));
    EXPECT_EQ (graph.getNeighbours (b), std::vector<int> { c });
    EXPECT_EQ (graph.getNeighbours (c), std::vector<int> { b });
    EXPECT_EQ (graph.findNeighbourEntry (a), graph.neighbourEnd());

    // The smaller one joins the larger, whatever the order.
    graph.mergeRegions (c, b);
    // b has 8 points against c's 2, so b survives although it is the second argument. With no
    // other region left, its neighbour list must be empty and must not name b itself.
    EXPECT_EQ (graph.getLabels(), std::vector<int> { b });
    EXPECT_TRUE (graph.getNeighbours (b).empty());
}

TEST (RegionGraph, UniformNeighboursMerge)
{
    const auto labels = twoAreas (6, 3, 2, SxRgbaPixel (255, 5, 5, 5), SxRgbaPixel (255, 6, 6, 6));
    const int left = keyOf (5, 5, 5), right = keyOf (6, 6, 6);

    // Where both areas differ in colour nothing merges; where they share one, they merge.
    RegionGraph graph;
    graph.buildFromLabelPicture (*labels);
    // Used as its own colour picture, the label picture makes both regions uniform, but with
    // different colours, so uniformity alone is not enough to merge.
    graph.mergeUniformNeighbours (*labels);
    EXPECT_EQ (graph.getRegionCount(), 2u);

    // Now both regions are uniform in the same colour. The right one has 12 points against 6, so
    // its label survives and holds all 18.
    graph.mergeUniformNeighbours (*solidPicture (6, 3, SxRgbaPixel (255, 70, 80, 90)));
    EXPECT_EQ (graph.getRegionCount(), 1u);
    EXPECT_EQ (graph.getRegion (left), nullptr);
    EXPECT_EQ (graph.getRegion (right)->points.size(), 18u);

    const auto noisy = randomPicture (6, 3, 2);
    // A fresh graph is needed because the first has already been merged down to one region. In the
    // noisy picture the regions are not uniform, so they stay apart.
    RegionGraph kept;
    kept.buildFromLabelPicture (*labels);
    kept.mergeUniformNeighbours (*noisy);
    EXPECT_EQ (kept.getRegionCount(), 2u);
}

TEST (RegionGraph, MosaicSnapsAndPaints)
{
    // Four bands of labels over a colour picture whose bands are near two palette colours.
    const auto labels = pictureFrom (8, 2, [] (int x, int)
                                     { return SxRgbaPixel (255, (std::uint8_t) (x / 2), 0, 0); });
    const auto colours = pictureFrom (8, 2, [] (int x, int)
                                      { return x / 2 % 2 == 0 ? SxRgbaPixel (255, 10, 10, 10) : SxRgbaPixel (255, 200, 190, 180); });
    // (200, 190, 180) lies 10 away from the last entry in each channel. (10, 10, 10) lies 10 away
    // from both dark entries, which makes it the tie case.
    const RegionPalette palette { { 255, 0, 0, 0 }, { 255, 20, 20, 20 }, { 255, 210, 200, 190 } };
    // (10, 10, 10) is equally near black and (20, 20, 20): the earlier entry wins.

    auto output = randomPicture (8, 2, 4);
    RegionGraph graph;
    paletteMosaic (graph, *labels, *colours, *output, palette, true, false, 1);
    EXPECT_EQ (graph.getRegionCount(), 4u);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ (output->getPixel (x, 1), x / 2 % 2 == 0 ? SxRgbaPixel (255, 0, 0, 0) : SxRgbaPixel (255, 210, 200, 190)) << x;

    // Merged by colour: one region per used palette entry, labelled like its first region.
    RegionGraph merged;
    // Bands 0 and 2 snap to black and bands 1 and 3 to the light entry. They merge by colour even
    // though equal bands do not touch, giving two regions of 8 points under the labels of bands 0
    // and 1.
    paletteMosaic (merged, *labels, *colours, *output, palette, true, true, 1);
    EXPECT_EQ (merged.getLabels(), (std::vector<int> { keyOf (0, 0, 0), keyOf (1, 0, 0) }));
    EXPECT_EQ (merged.getRegion (keyOf (0, 0, 0))->points.size(), 8u);
    // The mean is the palette's 210, not the 200 of the colour picture, so snapping replaces the
    // region's mean.
    EXPECT_EQ (merged.getRegion (keyOf (1, 0, 0))->meanRed, 210.0f);

    // An empty palette: the label picture's graph and a cleared output.
    RegionGraph empty;
    // The output still holds the previous mosaic, so finding default pixels afterwards proves that
    // it was cleared and not just left alone.
    paletteMosaic (empty, *labels, *colours, *output, {}, true, true, 1);
    EXPECT_EQ (empty.getRegionCount(), 4u);
    for (std::size_t i = 0; i < output->getNumPixels(); ++i)
        EXPECT_EQ (output->getData()[i], SxRgbaPixel());
}

TEST (RegionGraph, MeansOfALargeRegionAreExact)
{
    struct Case
    {
        int width, height;
        std::uint8_t value;
    };
    // A float sum drifts at 2000 x 2000; at 107 x 615 x 255 the sum passes 2^24, so even
    // an exact sum divided in single precision misses 255.
    const Case cases[] = { { 2000, 2000, 200 }, { 107, 615, 255 }, { 3, 2, 7 } };

    for (const auto& c : cases)
    {
        const auto labels = solidPicture (c.width, c.height, SxRgbaPixel (255, 1, 1, 1));
        const auto colours = solidPicture (c.width, c.height, SxRgbaPixel (255, c.value, c.value, c.value));
        RegionGraph graph;
        graph.buildFromLabelPicture (*labels);
        graph.computeMeans (*colours);
        const auto* region = graph.getRegion (keyOf (1, 1, 1));
        EXPECT_EQ (region->meanRed, (float) c.value) << c.width << "x" << c.height;
        EXPECT_EQ (region->meanGreen, (float) c.value);
        EXPECT_EQ (region->meanBlue, (float) c.value);
    }
}

TEST (RegionGraph, SortLabelsBySize)
{
    // Adding 1 to the blue values gives labels 4, 2, 2, 3, 3, 1. Labels 2 and 3 have two points
    // each and come first; 1 and 4 have one each. Equal sizes stay in ascending label order.
    const auto labels = pictureFrom (6, 1, [] (int x, int)
                                     { const int v[] = { 3, 1, 1, 2, 2, 0 }; return SxRgbaPixel (255, 0, 0, (std::uint8_t) v[x]); });
    RegionGraph graph;
    graph.buildFromLabelPicture (*labels);
    graph.sortLabelsBySize();
    EXPECT_EQ (graph.getLabels(), (std::vector<int> { 2, 3, 1, 4 }));
}

TEST (RegionGraph, Adler32MatchesZlib)
{
    const std::string wikipedia = "Wikipedia";
    EXPECT_EQ (adler32Checksum (1, (const std::uint8_t*) wikipedia.data(), wikipedia.size(), false), 0x11E60398u);
    // Null data gives 1, the usual Adler-32 start value, whatever running value and length are
    // passed.
    EXPECT_EQ (adler32Checksum (7, nullptr, 10, false), 1u);
    const std::uint8_t none = 0;
    // With valid data of length 0 the running value comes back unchanged, or as its bitwise
    // complement when the last argument is true.
    EXPECT_EQ (adler32Checksum (0, &none, 0, true), 0xffffffffu);
    EXPECT_EQ (adler32Checksum (0, &none, 0, false), 0u);

    // Lengths around the 5552-byte block, from a few running values.
    std::vector<std::uint8_t> bytes (20000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (std::uint8_t) (255 - (i * 7919) % 13);

    for (std::size_t length : { std::size_t (1), std::size_t (5551), std::size_t (5552), std::size_t (5553), std::size_t (20000) })
        for (std::uint32_t start : { 1u, 0x12345678u, 0xfff0fff0u })
            EXPECT_EQ (adler32Checksum (start, bytes.data(), length, false), (std::uint32_t) adler32 (start, bytes.data(), (uInt) length)) << length;
}

TEST (RegionGraph, SmallOperations)
{
    int x, y, w, h;
    // Both ends count: x runs from 1 to 4, a width of 4, and y from 7 to 9, a height of 3.
    boundsOfPoints ({ { 3, 7 }, { 1, 9 }, { 4, 8 } }, x, y, w, h);
    EXPECT_EQ (std::vector<int> ({ x, y, w, h }), (std::vector<int> { 1, 7, 4, 3 }));

    const OrderedPair pair (9, 2);
    EXPECT_EQ (pair.first, 2);
    EXPECT_EQ (pair.second, 9);

    // The 200 beats the 255 of another channel, so channels are weighted rather than simply added
    // up.
    const float bright[3] = { 0, 200, 0 }, dark[3] = { 0, 0, 255 };
    EXPECT_TRUE (compareByPerceivedBrightness (bright, dark));
    EXPECT_FALSE (compareByPerceivedBrightness (dark, bright));

    // The first value is kept as it is, and the others become 5 - 3 and 4 - 5.
    EXPECT_EQ (consecutiveDifferences ({ 3.0f, 5.0f, 4.0f }), (std::vector<float> { 3.0f, 2.0f, -1.0f }));
    EXPECT_TRUE (consecutiveDifferences ({}).empty());

    // x sits in the low 16 bits and y in the high 16. Neighbours come as right, up, left, down and
    // then the diagonals; those outside the 3 x 3 grid are dropped without changing the order of
    // the rest.
    const auto pack = [] (int px, int py)
    { return (std::uint32_t) px | ((std::uint32_t) py << 16); };
    EXPECT_EQ (neighboursOfPackedPoint (pack (0, 0), 3, 3), (std::vector<std::uint32_t> { pack (1, 0), pack (0, 1), pack (1, 1) }));
    EXPECT_EQ (neighboursOfPackedPoint (pack (1, 1), 3, 3),
               (std::vector<std::uint32_t> { pack (2, 1), pack (1, 0), pack (0, 1), pack (1, 2), pack (2, 0), pack (0, 0), pack (0, 2), pack (2, 2) }));

    std::vector<std::uint8_t> mask (12, 0);
    // Starting at 9 shows that an empty mask really writes 0 to both outputs, with no division by
    // a zero count.
    unsigned cx = 9, cy = 9;
    maskCentroid (mask.data(), 4, 3, cx, cy);
    EXPECT_EQ (cx, 0u);
    EXPECT_EQ (cy, 0u);
    // The set pixels are (1, 0), (3, 1) and (3, 2).
    mask[1] = mask[4 + 3] = mask[8 + 3] = 1;
    maskCentroid (mask.data(), 4, 3, cx, cy);
    EXPECT_EQ (cx, 2u); // 7 / 3
    EXPECT_EQ (cy, 1u);

    std::vector<std::pair<int, int>> pairs { { 2, 0 }, { 5, 1 }, { 1, 2 } };
    sortPairsByFirst (pairs, true);
    EXPECT_EQ (pairs.front().first, 5);
    sortPairsByFirst (pairs, false);
    EXPECT_EQ (pairs.front().first, 1);
}

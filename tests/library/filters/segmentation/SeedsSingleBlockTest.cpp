#include "library/filters/segmentation/SeedsRevised.h"

#include "SegmentationTestSupport.h"

#include <set>

using namespace corvane;
using namespace corvane::test;

namespace
{
// Runs the block levels alone, so the labels can be read before the pixel passes.
class BlockLevels : public SEEDSRevised
{
public:
    using SEEDSRevised::SEEDSRevised;
    void runBlockLevels (int iterations) { updateBlocksAndGoDown (iterations); }
};
} // namespace

TEST (SeedsRevised, OneBlockSuperpixelKeepsItsBlock)
{
    // Two superpixels of 2 x 2 blocks of 2 x 2 pixels. The right one and three blocks of
    // the left one are blue; the left one's first block is mostly blue too, so by colour
    // every left block would rather join the right superpixel.
    const SxRgbaPixel blue (255, 20, 30, 230), red (255, 230, 20, 20);
    const auto picture = pictureFrom (8, 4, [&] (int x, int y)
                                      { return x == 0 && y == 0 ? red : blue; });

    BlockLevels seeds (*picture, 2, 2, 2, 2, 1, 0.0f);
    seeds.initialize();
    ASSERT_EQ (seeds.getSuperpixelsAcross(), 2);
    ASSERT_EQ (seeds.getSuperpixelsDown(), 1);
    seeds.runBlockLevels (4);
    ASSERT_EQ (seeds.getCurrentLevel(), 0);

    int leftPixels = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            leftPixels += seeds.getLabels()[y][x] == 0 ? 1 : 0;

    // Blocks left, but never the last one.
    EXPECT_LT (leftPixels, 16);
    EXPECT_GE (leftPixels, 4);

    std::set<int> firstBlock;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            firstBlock.insert (seeds.getLabels()[y][x]);
    EXPECT_EQ (firstBlock.size(), 1u);
}

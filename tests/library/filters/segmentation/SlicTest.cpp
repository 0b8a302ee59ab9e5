/*
 * Tests SLIC superpixels from colour conversion through labelling to painting and contour drawing.
 * Most labelling tests generate a picture, turn it into 32-bit words with packedOf, and segment it
 * by superpixel count or by step size into a caller-owned label array and a count. The results are
 * then checked for structure, for equality between two runs, or against exact labels. Connectivity
 * and contours are also tested directly on small hand-written label maps, where each expected
 * value can be worked out by eye.
 */
#include "library/filters/segmentation/Slic.h"

#include "SegmentationTestSupport.h"

#include <limits>
#include <set>

using namespace corvane;
using namespace corvane::test;

namespace
{
// Packs each pixel with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so r 1, g 2, b
// 3 becomes 0xff010203. The top byte is fixed at 0xff, so the picture's own alpha never reaches
// the segmentation.
std::vector<std::uint32_t> packedOf (const SxImageRgbaBytes& p)
{
    std::vector<std::uint32_t> out (p.getNumPixels());
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        const auto c = p.getData()[i];
        out[i] = 0xff000000u | ((std::uint32_t) c.r << 16) | ((std::uint32_t) c.g << 8) | c.b;
    }
    return out;
}

// Labels 0 .. count - 1, each used and each one 4-connected piece.
void expectConnectedConsecutive (const std::vector<int>& labels, int width, int height, int count)
{
    // The checks work together: count distinct values with minimum 0 and maximum count - 1 leave
    // no gap, where 0, 1, 3 would have the right size for 3 but the wrong maximum. With count
    // labels in use, exactly count connected pieces then means one piece for each label.
    ASSERT_GE (count, 1);
    std::set<int> used (labels.begin(), labels.end());
    EXPECT_EQ ((int) used.size(), count);
    EXPECT_EQ (*used.begin(), 0);
    EXPECT_EQ (*used.rbegin(), count - 1);
    EXPECT_EQ (countConnectedPieces (labels.data(), width, height), count);
}

// Cells 7 wide and 11 high alternate between base 40 and 190, with noise of 0 to 29 on top. Red
// and green run from 40 to 69 or from 190 to 219, while blue goes the other way, from 186 to 215
// or from 36 to 65, so no channel wraps in its byte. The same seed gives the same picture.
Picture stripesAndNoise (int w, int h, unsigned seed)
{
    auto noise = randomPicture (w, h, seed, true);
    return pictureFrom (w, h, [&] (int x, int y)
                        {
        const auto n = noise->getPixel (x, y);
        const auto base = (x / 7 + y / 11) % 2 == 0 ? 40 : 190;
        return SxRgbaPixel (255, (std::uint8_t) (base + n.r % 30), (std::uint8_t) (base + n.g % 30), (std::uint8_t) (255 - base - n.b % 30)); });
}
} // namespace

TEST (Slic, GreyHasNoChroma)
{
    for (int v : { 0, 1, 10, 128, 200, 255 })
    {
        double l, a, b;
        SLIC::rgbToLab (v, v, v, l, a, b);
        EXPECT_NEAR (a, 0.0, 0.01) << v;
        EXPECT_NEAR (b, 0.0, 0.01) << v;
    }

    // White must reach the top of the lightness scale, and pure red has known CIE Lab coordinates
    // under a D65 white, so a wrong matrix or gamma step shows up here.
    double l, a, b;
    SLIC::rgbToLab (255, 255, 255, l, a, b);
    EXPECT_NEAR (l, 100.0, 1e-3);
    SLIC::rgbToLab (255, 0, 0, l, a, b);
    EXPECT_NEAR (l, 53.24, 0.01);
    EXPECT_NEAR (a, 80.09, 0.01);
    EXPECT_NEAR (b, 67.20, 0.01);
}

TEST (Slic, LabelsAreConnectedAndConsecutive)
{
    struct Case
    {
        int width, height, desired;
    };
    // Includes one-pixel-wide and one-pixel-high pictures, a request above the pixel count (100
    // for 5 x 4 = 20 pixels) and a request of 0. Each must still give at least one label.
    const Case cases[] = { { 60, 45, 20 }, { 97, 31, 50 }, { 5, 4, 100 }, { 1, 9, 3 }, { 13, 1, 2 }, { 1, 1, 1 }, { 40, 30, 0 } };

    for (const auto& c : cases)
    {
        const auto picture = stripesAndNoise (c.width, c.height, (unsigned) c.width);
        const auto packed = packedOf (*picture);
        std::vector<int> labels ((std::size_t) (c.width * c.height));
        int count = 0;
        SLIC slic;
        slic.segmentForSuperpixelCount (packed.data(), c.width, c.height, labels.data(), count, c.desired);
        SCOPED_TRACE (testing::Message() << c.width << "x" << c.height << " for " << c.desired);
        expectConnectedConsecutive (labels, c.width, c.height, count);

        // Step 0 is the degenerate input, and 100 is longer than either side of every picture
        // above. The label array is reused, so a pixel left unwritten would keep its label from
        // the previous run.
        for (int step : { 0, 3, 8, 100 })
        {
            SLIC byStep;
            byStep.segmentForStepSize (packed.data(), c.width, c.height, labels.data(), count, step);
            expectConnectedConsecutive (labels, c.width, c.height, count);
        }
    }
}

TEST (Slic, ZeroDesiredActsAsOne)
{
    const auto picture = stripesAndNoise (30, 20, 2);
    const auto packed = packedOf (*picture);
    std::vector<int> zero (600), one (600);
    int countZero = 0, countOne = 0;
    SLIC().segmentForSuperpixelCount (packed.data(), 30, 20, zero.data(), countZero, 0);
    SLIC().segmentForSuperpixelCount (packed.data(), 30, 20, one.data(), countOne, 1);
    EXPECT_EQ (countZero, countOne);
    EXPECT_EQ (zero, one);
}

TEST (Slic, MoreSuperpixelsThanPixelsActAsOneAPixel)
{
    // The count is bounded by the pixels: four million or INT_MAX superpixels on a
    // 20 x 20 picture cost what 400 do, and give the same labels.
    const auto picture = stripesAndNoise (20, 20, 3);
    const auto packed = packedOf (*picture);
    std::vector<int> bounded (400);
    int boundedCount = 0;
    SLIC().segmentForSuperpixelCount (packed.data(), 20, 20, bounded.data(), boundedCount, 400);
    expectConnectedConsecutive (bounded, 20, 20, boundedCount);

    // 401 is the first request past the 400 pixels, and the last value is the largest the
    // parameter can hold.
    for (const int desired : { 401, 4000000, std::numeric_limits<int>::max() })
    {
        std::vector<int> labels (400);
        int count = 0;
        SLIC().segmentForSuperpixelCount (packed.data(), 20, 20, labels.data(), count, desired);
        EXPECT_EQ (count, boundedCount) << desired;
        EXPECT_EQ (labels, bounded) << desired;
    }

    auto painted = copyOf (*picture);
    SLIC().paintRandomSuperpixels (*painted, std::numeric_limits<int>::max());
    for (std::size_t i = 0; i < painted->getNumPixels(); ++i)
        ASSERT_EQ (painted->getData()[i].a, 255);
}

TEST (Slic, FlatBlocksBecomeTheirOwnSuperpixels)
{
    // Four flat quadrants of four colours, four seeds: every quadrant one superpixel.
    const SxRgbaPixel colours[] = { { 255, 250, 20, 20 }, { 255, 20, 20, 250 }, { 255, 20, 250, 20 }, { 255, 240, 240, 240 } };
    const auto picture = pictureFrom (40, 40, [&] (int x, int y)
                                      { return colours[(x / 20) + 2 * (y / 20)]; });
    const auto packed = packedOf (*picture);
    std::vector<int> labels (1600);
    int count = 0;
    SLIC().segmentForStepSize (packed.data(), 40, 40, labels.data(), count, 20);
    EXPECT_EQ (count, 4);
    // Each pixel is compared with the top left pixel of its quadrant: (25, 10) is checked against
    // index 20, which is (20, 0), and (25, 30) against index 820.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            EXPECT_EQ (labels[(std::size_t) (y * 40 + x)], labels[(std::size_t) ((y / 20) * 20 * 40 + (x / 20) * 20)]);
}

TEST (Slic, ConnectivityAbsorbsSmallPieces)
{
    // Label 1 in two pieces becomes two labels; the one-pixel piece of label 2 joins
    // the label of its last labelled neighbour.
    const std::vector<int> labels { 1, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 2, 0, 1 };
    // New labels are numbered in scan order, whatever the old values were: the piece holding the
    // first pixel, old label 1, becomes 0, and the old label 0 becomes 1.
    std::vector<int> out (16);
    int count = 0;
    // The last argument is a superpixel count, not a size. The minimums given here match a quarter
    // of the pixels per superpixel, rounded down: 16 / 16 / 4 gives 0, 16 / 4 / 4 gives 1, and a
    // count of 1 gives 16 / 4 = 4.
    SLIC::enforceLabelConnectivity (labels.data(), 4, 4, out.data(), count, 16); // minimum 0: none absorbed
    EXPECT_EQ (count, 4);
    EXPECT_EQ (out, (std::vector<int> { 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 1, 3 }));

    SLIC::enforceLabelConnectivity (labels.data(), 4, 4, out.data(), count, 4); // minimum 1
    EXPECT_EQ (count, 2);
    EXPECT_EQ (out, (std::vector<int> { 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1 }));

    // A checker board of one-pixel pieces, all at or below the minimum of 4: every piece
    // is absorbed into label 0, which is still one label.
    std::vector<int> checks (16);
    for (int i = 0; i < 16; ++i)
        checks[(std::size_t) i] = (i % 4 + i / 4) % 2;
    SLIC::enforceLabelConnectivity (checks.data(), 4, 4, out.data(), count, 1);
    EXPECT_EQ (count, 1);
    EXPECT_EQ (out, std::vector<int> (16, 0));
}

TEST (Slic, PictureOfOnlyTinyPiecesIsOneSuperpixel)
{
    // Two clusters on a black and white checker board of 8 x 8: every piece is one pixel,
    // at or below the minimum of 8, so all are absorbed into label 0.
    auto picture = pictureFrom (8, 8, [] (int x, int y)
                                { return (x + y) % 2 != 0 ? SxRgbaPixel (255, 255, 255, 255) : SxRgbaPixel (255, 0, 0, 0); });
    const auto packed = packedOf (*picture);
    std::vector<int> labels (64);
    int count = 0;
    SLIC().segmentForSuperpixelCount (packed.data(), 8, 8, labels.data(), count, 2);
    EXPECT_EQ (count, 1);
    EXPECT_EQ (labels, std::vector<int> (64, 0));

    SLIC().paintRandomSuperpixels (*picture, 2);
    for (std::size_t i = 0; i < 64; ++i)
        EXPECT_EQ (picture->getData()[i], picture->getData()[0]);
}

TEST (Slic, RandomPaintingIsOpaqueAndSameOnOneThread)
{
    auto picture = stripesAndNoise (70, 50, 3);
    // The generated picture is opaque, so its alpha is first set to a mix of 0 and 77. The 255
    // expected below can then only come from the painting.
    for (std::size_t i = 0; i < picture->getNumPixels(); ++i)
        picture->getData()[i].a = (std::uint8_t) (i % 3 == 0 ? 0 : 77);

    auto painted = copyOf (*picture);
    SLIC().paintRandomSuperpixels (*painted, 30);
    for (std::size_t i = 0; i < painted->getNumPixels(); ++i)
        ASSERT_EQ (painted->getData()[i].a, 255);

    // Labels alone are free of the random source: compare them on one thread and on all.
    const auto big = stripesAndNoise (400, 300, 4);
    const auto packed = packedOf (*big);
    std::vector<int> parallel (packed.size()), single (packed.size());
    int countParallel = 0, countSingle = 0;
    SLIC().segmentForSuperpixelCount (packed.data(), 400, 300, parallel.data(), countParallel, 200);
    {
        // The guard has to be a named object: an unnamed temporary would be destroyed before the
        // segmentation runs.
        const ScopedSingleThreadRows oneThread;
        SLIC().segmentForSuperpixelCount (packed.data(), 400, 300, single.data(), countSingle, 200);
    }
    EXPECT_EQ (countParallel, countSingle);
    EXPECT_EQ (parallel, single);
}

TEST (Slic, Contours)
{
    std::vector<std::uint32_t> pixels (12, 0x123456u);
    const std::vector<int> single (12, 4);
    SLIC::drawContours (pixels.data(), single.data(), 4, 3, 0xffu);
    SLIC::drawContoursTwoColours (pixels.data(), single.data(), 4, 3);
    EXPECT_EQ (pixels, std::vector<std::uint32_t> (12, 0x123456u));

    // Two columns each side of a seam: the first pixel of each seam pair is drawn and
    // taken, so its right neighbour sees one differing untaken neighbour at most.
    const std::vector<int> halves { 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1 };
    // The single-label calls above left the buffer unchanged, so it can serve again as a clean
    // background.
    SLIC::drawContours (pixels.data(), halves.data(), 4, 3, 0xffu);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ (pixels[(std::size_t) (y * 4 + x)], x == 1 ? 0xffu : 0x123456u) << x << "," << y;

    std::vector<std::uint32_t> two (12, 0x123456u);
    // Unlike drawContours, this marks both sides of the seam: columns 1 and 2 turn white. Columns
    // 0 and 3 beside them turn 0, so in a picture this narrow no pixel keeps its starting value.
    SLIC::drawContoursTwoColours (two.data(), halves.data(), 4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ (two[(std::size_t) (y * 4 + x)], x == 1 || x == 2 ? 0x00ffffffu : 0u) << x << "," << y;
}

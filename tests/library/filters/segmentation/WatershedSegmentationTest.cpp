/*
 * Runs the watershed segmentation in place and compares the picture with a copy taken beforehand.
 * Alpha must survive, the colours must merge without mixing the two halves, and a 2 x 2 picture
 * must come back unchanged.
 */
#include "library/filters/segmentation/RegionGraph.h"

#include "SegmentationTestSupport.h"

#include <set>

using namespace corvane;
using namespace corvane::test;

TEST (RegionGraph, WatershedSegmentationFlattensRegions)
{
    // Two noisy halves: the flooding leaves a few flat regions, alpha untouched.
    auto noise = randomPicture (48, 32, 3);
    auto picture = pictureFrom (48, 32, [&] (int x, int y)
                                {
        const auto n = noise->getPixel (x, y);
        const int base = x < 24 ? 40 : 200;
        // Red, green and blue span 40 to 55 on the left and 200 to 215 on the right, far enough
        // apart for the 128 checks below. The | 1 keeps alpha varied but never 0.
        return SxRgbaPixel ((std::uint8_t) (n.a | 1), (std::uint8_t) (base + n.r % 16), (std::uint8_t) (base + n.g % 16), (std::uint8_t) (base + n.b % 16)); });
    const auto original = copyOf (*picture);

    segmentPictureByWatershed (picture.get(), 1.5f);

    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i < picture->getNumPixels(); ++i)
    {
        ASSERT_EQ (picture->getData()[i].a, original->getData()[i].a);
        colours.insert (picture->getData()[i].toWord() >> 8);
    }
    EXPECT_GT (colours.size(), 1u);
    // The limit is 48 * 32 / 8 = 192 distinct colours.
    EXPECT_LT (colours.size(), picture->getNumPixels() / 8);

    // The halves stay apart: a left pixel stays dark, a right one light.
    EXPECT_LT (picture->getPixel (5, 16).r, 128);
    EXPECT_GT (picture->getPixel (42, 16).r, 128);

    auto tiny = randomPicture (2, 2, 4);
    const auto tinyBefore = copyOf (*tiny);
    segmentPictureByWatershed (tiny.get(), 1.0f);
    EXPECT_TRUE (samePixels (*tiny, *tinyBefore));
}

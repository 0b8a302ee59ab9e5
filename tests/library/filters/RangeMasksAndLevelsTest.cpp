/*
 * Exercises tone and pixel-moving filters on small pictures whose output is either known in
 * advance or comparable with an untouched copy. Range masks are read off a 256-pixel ramp, levels
 * are checked first as tables and then through the functions that apply them, and auto levels is
 * followed from its histogram to the stretched picture. Levels and scatter work in place, so a
 * test that compares before and after has to take its copy first. Pixel literals list alpha first,
 * and setPixel and setValue take the value before the coordinates.
 */
#include "FilterTestSupport.h"

#include "library/filters/RangeMasksAndLevels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <thread>

using namespace corvane;
using namespace corvane::test;

namespace
{
// One opaque grey pixel per luminance 0 .. 255.
Picture greyRamp()
{
    // The column equals the luminance, so getValue (v, 0) on a mask made from this ramp is the
    // answer for luminance v.
    auto p = std::make_unique<SxImageRgbaBytes> (256, 1);
    for (int v = 0; v < 256; ++v)
        p->setPixel ({ 255, (std::uint8_t) v, (std::uint8_t) v, (std::uint8_t) v }, v, 0);
    return p;
}

} // namespace

TEST (RangeMasks, FeatherZeroIsAHardSelection)
{
    const auto ramp = greyRamp();
    SxImageAlphaByte mask (256, 1), upper (256, 1);
    luminanceRangeMask (ramp.get(), &mask, 100, 150, 0);
    luminanceRangeMaskUpper (ramp.get(), &upper, 100, 150, 0);

    for (int v = 0; v < 256; ++v)
    {
        EXPECT_EQ (mask.getValue (v, 0), v >= 100 && v <= 150 ? 255 : 0) << v;
        // The two forms differ only at the top end: 150 belongs to the plain mask but not to the
        // upper one.
        EXPECT_EQ (upper.getValue (v, 0), v >= 100 && v < 150 ? 255 : 0) << v;
    }
}

TEST (RangeMasks, SoftEdges)
{
    const auto ramp = greyRamp();
    SxImageAlphaByte mask (256, 1), upper (256, 1);
    luminanceRangeMask (ramp.get(), &mask, 100, 150, 20);
    luminanceRangeMaskUpper (ramp.get(), &upper, 100, 150, 60);

    // With feather 20 the plain mask at 90 is 255 * (1 - 10 / 20) = 127.5, cut to 127. With
    // feather 60 the upper mask at 99 is 255 * (1 - 51 / 60) = 38.25, cut to 38, and then jumps to
    // 255 at 100. Past 150 it falls without a jump: 160 gives 255 * (1 - 10 / 60) = 212.5, cut to
    // 212.
    struct Case
    {
        int luminance, mask, upper;
    };
    // The upper form measures its ramp from high on both sides: below low it has
    // 1 - (150 - f) / 60.
    const Case cases[] = { { 80, 0, 0 }, { 90, 127, 0 }, { 99, 242, 38 }, { 100, 255, 255 }, { 150, 255, 255 }, { 160, 127, 212 }, { 170, 0, 170 }, { 210, 0, 0 } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (mask.getValue (c.luminance, 0), c.mask) << c.luminance;
        EXPECT_EQ (upper.getValue (c.luminance, 0), c.upper) << c.luminance;
    }

    // Luminance is the truncated mean of the three colour bytes: (100 + 100 + 99) / 3 = 99.
    const auto pixel = solidPicture (1, 1, { 255, 100, 100, 99 });
    SxImageAlphaByte one (1, 1);
    luminanceRangeMask (pixel.get(), &one, 100, 150, 0);
    // The exact mean is 99.67, so rounding would reach 100 and select the pixel. The 0 pins down
    // the truncation.
    EXPECT_EQ (one.getValue (0, 0), 0);
}

TEST (Levels, TableCases)
{
    const auto identity = buildLevelsTable (0, 255, 0.5f, 1.0f);
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ (identity[(std::size_t) v], v);

    // Moving the third argument from 0.5 to 0.4 lifts the values between the ends, for example 64
    // to 73.
    const auto darker = buildLevelsTable (0, 255, 0.4f, 1.0f);
    EXPECT_EQ (darker[64], 73);
    EXPECT_EQ (darker[128], 137);
    EXPECT_EQ (darker[192], 197);

    // A straight line from 120 to 255 would send 200 to 255 * 80 / 135 = 151. The expected 181
    // includes the lift that comes from 0.15.
    const auto mask = buildLevelsTable (120, 255, 0.15f, 1.0f);
    EXPECT_EQ (mask[120], 0);
    EXPECT_EQ (mask[121], 6);
    EXPECT_EQ (mask[200], 181);
    EXPECT_EQ (mask[254], 253);
    EXPECT_EQ (mask[255], 255);

    // Half the amount: half-way between the identity and the table, truncated.
    const auto half = buildLevelsTable (0, 255, 0.4f, 0.5f);
    // (64 + 73) / 2 = 68.5, cut to 68.
    EXPECT_EQ (half[64], 68);

    // White at or below black: everything at or above white is 255.
    const auto crossed = buildLevelsTable (200, 100, 0.5f, 1.0f);
    EXPECT_EQ (crossed[99], 0);
    EXPECT_EQ (crossed[100], 255);
}

TEST (Levels, TransparentPixelsAndZeroMaskValuesStay)
{
    auto picture = randomPicture (40, 30, 1);
    // The 0.4 table would turn these colours into 73, 137 and 197, so finding them unchanged shows
    // that alpha 0 exempts a pixel.
    picture->setPixel ({ 0, 64, 128, 192 }, 3, 3);
    const auto before = copyOf (*picture);

    applyLevels (picture.get(), 0, 255, 0.5f, 1.0f);
    EXPECT_TRUE (samePixels (*picture, *before));

    applyLevels (picture.get(), 0, 255, 0.4f, 1.0f);
    EXPECT_EQ (picture->getPixel (3, 3), SxRgbaPixel (0, 64, 128, 192));

    SxImageAlphaByte mask (3, 1);
    mask.setValue (0, 0, 0);
    mask.setValue (121, 1, 0);
    mask.setValue (200, 2, 0);
    // The arguments match the mask table in TableCases, so 121 and 200 must land on its entries 6
    // and 181.
    applyLevelsCurveAlpha (&mask, 120, 255, 0.15f, 1.0f);
    EXPECT_EQ (mask.getValue (0, 0), 0);
    EXPECT_EQ (mask.getValue (1, 0), 6);
    EXPECT_EQ (mask.getValue (2, 0), 181);

    // A table that lifts 0 still leaves zeros.
    SxImageAlphaByte zeros (2, 2);
    // Black and white are both 0, so by the rule for crossed levels the table entry for 0 is 255.
    // The mask is not filled first, so the check also relies on a new mask starting at zero.
    applyLevelsAlpha (&zeros, 0, 0, 0.5f, 1.0f);
    EXPECT_EQ (zeros.getValue (1, 1), 0);
}

TEST (Levels, RectangleLimitsTheChange)
{
    auto picture = solidPicture (10, 10, { 255, 64, 64, 64 });
    // The four numbers are left, top, right and bottom, with both far edges included: column 4 and
    // row 5 change, column 5 and row 6 do not.
    const SxPixelRect rect { 2.0f, 3.0f, 4.0f, 5.0f };
    applyLevels (picture.get(), 0, 255, 0.4f, 1.0f, &rect);
    EXPECT_EQ (picture->getPixel (2, 3).r, 73);
    EXPECT_EQ (picture->getPixel (4, 5).r, 73);
    EXPECT_EQ (picture->getPixel (5, 5).r, 64);
    EXPECT_EQ (picture->getPixel (2, 6).r, 64);
}

TEST (AutoLevels, HistogramIsScaledToTheOpaqueSamples)
{
    // Without an opaque pixel there is nothing to scale by, and the bins stay zero.
    EXPECT_EQ (lightnessHistogram (solidPicture (7, 3, { 0, 9, 9, 9 }).get()), (std::array<int, 256> {}));

    // All 60000 pixels fall into one bin, which is scaled down to 10000.
    const auto grey = lightnessHistogram (solidPicture (300, 200, { 255, 100, 100, 100 }).get());
    EXPECT_EQ (grey[100], 10000);

    // Half the picture transparent: the opaque half still counts 10000 in all.
    auto half = solidPicture (200, 200, { 255, 100, 100, 100 });
    // Columns 0 to 99 are cleared, leaving 20000 opaque pixels. Scaling by all 40000 would give
    // 5000 in bin 100, and counting the cleared ones would fill bin 0.
    half->fillRect ({ 0.0f, 0.0f, 99.0f, 199.0f }, { 0, 0, 0, 0 });
    const auto bins = lightnessHistogram (half.get());
    EXPECT_EQ (bins[100], 10000);
    EXPECT_EQ (bins[0], 0);
}

TEST (AutoLevels, StretchesTheRangeAndLeavesTransparentPicturesAlone)
{
    // Left half 50, right half 200, the lower rows transparent: levels from 49 to 201.
    auto picture = std::make_unique<SxImageRgbaBytes> (200, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
        {
            const auto v = (std::uint8_t) (x < 100 ? 50 : 200);
            picture->setPixel ({ (std::uint8_t) (y < 50 ? 255 : 0), v, v, v }, x, y);
        }

    autoLevels (picture.get(), 1.0f);
    // A straight stretch from 49 to 201 sends 50 to about 1 and 200 to about 253, so both limits
    // leave some slack.
    EXPECT_LT (picture->getPixel (0, 0).r, 10);
    EXPECT_GT (picture->getPixel (150, 0).r, 245);
    EXPECT_EQ (picture->getPixel (150, 99).r, 200);

    auto clear = randomPicture (50, 50, 3);
    // Only alpha is cleared. The random colours stay behind, so a change to them would show in the
    // comparison.
    for (std::size_t i = 0; i < clear->getNumPixels(); ++i)
        clear->getData()[i].a = 0;
    const auto before = copyOf (*clear);
    autoLevels (clear.get(), 1.0f);
    EXPECT_TRUE (samePixels (*clear, *before));
}

TEST (Scatter, SameSeedSameBytesWhateverOtherThreadsDraw)
{
    const auto original = randomPicture (64, 48, 12);
    auto first = copyOf (*original), second = copyOf (*original), other = copyOf (*original);

    scatterPixels (first.get(), 6.0f, 77);

    std::atomic<bool> stop { false };
    // The thread writes only to `other` and keeps its seed generator local, so it can disturb the
    // main thread's result only through random state that both share. It also draws from JUCE's
    // system generator to cover that case.
    std::thread noise ([&]
                       {
        juce::Random seeds;
        while (! stop)
        {
            scatterPixels (other.get(), 3.0f, seeds.nextInt());
            juce::Random::getSystemRandom().nextFloat();
        } });
    scatterPixels (second.get(), 6.0f, 77);
    // This must come before join, because the thread loops until the flag is set.
    stop = true;
    noise.join();

    EXPECT_TRUE (samePixels (*first, *second));

    auto third = copyOf (*original);
    scatterPixels (third.get(), 6.0f, 78);
    // A scatter that did nothing would pass the equality above, so another seed has to give
    // another picture.
    EXPECT_FALSE (samePixels (*first, *third));

    const auto mask = randomMask (64, 48, 13);
    SxImageAlphaByte m1 (mask.get()), m2 (mask.get());
    scatterMask (&m1, 4.0f, 5);
    scatterMask (&m2, 4.0f, 5);
    EXPECT_TRUE (sameValues (m1, m2));
    EXPECT_FALSE (sameValues (m1, *mask));
}

TEST (Scatter, OnlyMovesPixelsAndDistanceZeroKeepsThem)
{
    const auto original = randomPicture (33, 20, 14);
    auto still = copyOf (*original);
    scatterPixels (still.get(), 0.0f, 3);
    EXPECT_TRUE (samePixels (*still, *original));

    // The temporary mask dies at the end of this statement, so stillMask must own its values.
    SxImageAlphaByte stillMask (randomMask (33, 20, 2).get());
    SxImageAlphaByte maskBefore (&stillMask);
    scatterMask (&stillMask, 0.0f, 3);
    EXPECT_TRUE (sameValues (stillMask, maskBefore));

    // Every pixel afterwards is one of the picture's own.
    std::set<std::uint32_t> own;
    for (std::size_t i = 0; i < original->getNumPixels(); ++i)
        own.insert (original->getData()[i].toWord());

    auto moved = copyOf (*original);
    // A distance far beyond the picture's size must still pick source pixels inside it.
    scatterPixels (moved.get(), 1.0e9f, 9);
    scatterPixels (moved.get(), 5.0f, 9);
    // Membership is checked, not counts, so a pixel may appear several times or disappear.
    for (std::size_t i = 0; i < moved->getNumPixels(); ++i)
        EXPECT_TRUE (own.count (moved->getData()[i].toWord()) == 1);

    auto tiny = solidPicture (1, 1, { 1, 2, 3, 4 });
    scatterPixels (tiny.get(), 50.0f, 1);
    EXPECT_EQ (tiny->getPixel (0, 0), SxRgbaPixel (1, 2, 3, 4));
}

TEST (ImageColumns, ReadAndWriteOneColumn)
{
    auto picture = randomPicture (5, 4, 8);
    // The buffer needs one entry per row, here 4.
    std::vector<SxRgbaPixel> column (4);

    getImageColumn (picture.get(), column.data(), 2);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ (column[(std::size_t) y], picture->getPixel (2, y));

    // Column 5 is one past the last. The buffer still holds column 2, so default pixels prove that
    // it was overwritten.
    getImageColumn (picture.get(), column.data(), 5);
    for (const auto& p : column)
        EXPECT_EQ (p, SxRgbaPixel());

    std::vector<SxRgbaPixel> values { { 1, 1, 1, 1 }, { 2, 2, 2, 2 }, { 3, 3, 3, 3 }, { 4, 4, 4, 4 } };
    const auto before = copyOf (*picture);
    setImageColumn (picture.get(), values.data(), 4);
    for (int y = 0; y < 4; ++y)
    {
        EXPECT_EQ (picture->getPixel (4, y), values[(std::size_t) y]);
        EXPECT_EQ (picture->getPixel (3, y), before->getPixel (3, y));
    }

    // A write to a column outside the picture is dropped.
    setImageColumn (picture.get(), values.data(), -1);
    EXPECT_EQ (picture->getPixel (0, 0), before->getPixel (0, 0));
}

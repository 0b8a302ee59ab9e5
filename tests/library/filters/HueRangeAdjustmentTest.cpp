/*
 * Checks hue, lightness and saturation changes that act on six hue ranges. Settings go into the
 * values array; buildHueRangeTables turns them into one table per range and kind, and the pixel
 * function then looks a colour up in them. The one-pixel tests therefore build the tables first,
 * while the whole-picture function is given the settings alone. Expected colours go through the
 * same integer HSL conversion, since that step alone already shifts some channels.
 */
#include "FilterTestSupport.h"

#include "library/filters/HslConversions.h"
#include "library/filters/HueRangeAdjustment.h"

#include <gtest/gtest.h>

#include <optional>

using namespace corvane;
using namespace corvane::test;

namespace
{
// Converts in place to hue, saturation and lightness and back, so the three ints change meaning
// twice. The result can differ from the input: pure red comes back as 255, 1, 1.
SxRgbaPixel intRoundTrip (SxRgbaPixel p)
{
    int h = p.r, s = p.g, l = p.b;
    rgbToHslInts (h, s, l);
    hslIntsToRgb (h, s, l);
    return { p.a, (std::uint8_t) h, (std::uint8_t) s, (std::uint8_t) l };
}

// A well-saturated colour whose rounded hue is the one asked for.
std::optional<SxRgbaPixel> pixelOfHue (int hue)
{
    // Returns the first match on a grid of every third level. The limits on saturation and
    // lightness keep away from greys, black and white, where hue means little and a shift would
    // hardly show. Callers must check for an empty result before using it.
    for (int r = 0; r < 256; r += 3)
        for (int g = 0; g < 256; g += 3)
            for (int b = 0; b < 256; b += 3)
            {
                int h = r, s = g, l = b;
                rgbToHslInts (h, s, l);
                if (h == hue && s > 150 && l > 60 && l < 190)
                    return SxRgbaPixel { 200, (std::uint8_t) r, (std::uint8_t) g, (std::uint8_t) b };
            }
    return std::nullopt;
}

// Both arguments are copies, so the caller's settings and pixel stay as they were and one
// adjustment can serve several calls.
SxRgbaPixel adjusted (HueRangeAdjustment adjustment, SxRgbaPixel p)
{
    // The tables must exist before the pixel is looked up in them.
    buildHueRangeTables (adjustment);
    applyHueRangeAdjustmentToPixel (adjustment, &p);
    return p;
}

} // namespace

TEST (HueRangeAdjustment, ZeroSettingsGiveTheIntRoundTrip)
{
    const auto source = randomPicture (64, 48, 1);
    SxImageRgbaBytes destination (64, 48);
    HueRangeAdjustment none;
    // Neutral settings are not a plain copy: each pixel still passes through HSL, so the reference
    // is the round trip and not the source.
    applyHueRangeAdjustment (none, source.get(), &destination);

    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ (destination.getPixel (x, y), intRoundTrip (source->getPixel (x, y))) << x << ", " << y;
}

TEST (HueRangeAdjustment, TablesFollowTheSettings)
{
    HueRangeAdjustment a;
    // A full circle is 255 units, so 90 degrees are 63.75 units, truncated to 63.
    a.values[0] = 90.0; // master hue: +63 units
    a.values[2] = -180.0; // yellows: 90 - 180 = -90 degrees: -63 units
    a.values[7] = 50.0; // master lightness +50 %: b = 63
    // Lightness slots start at 8 for the reds, so 11 is range 3. The master's +50 is added to it:
    // 50 - 100 = -50.
    a.values[11] = -100.0; // cyans: -50 %: b = -63
    a.values[14] = 100.0; // saturation doubled
    buildHueRangeTables (a);

    // The reds have no shift of their own, so table 0 shows the master alone: 0 + 63.
    EXPECT_EQ (a.hueTables[0][0], 63);
    EXPECT_EQ (a.hueTables[0][200], 8); // 263 - 255
    EXPECT_EQ (a.hueTables[1][10], 202); // -53 + 255
    // Lightening moves a level by a share of its distance to 255: 155 x 63 / 255 = 38, giving 138.
    // Darkening, on the next line, scales the level itself by 255 - 63 = 192 parts: 75.
    EXPECT_EQ (a.lightnessTables[0][100], 100 + 155 * 63 / 255);
    EXPECT_EQ (a.lightnessTables[3][100], 100 * 192 / 255);

    // Slot 14 reaches all six ranges. Doubling stops at the top: 127 gives 254, 128 gives 255.
    for (int k = 0; k < 6; ++k)
        for (int v = 0; v < 256; ++v)
            ASSERT_EQ (a.saturationTables[(std::size_t) k][(std::size_t) v], std::min (2 * v, 255));
}

TEST (HueRangeAdjustment, SaturationAmounts)
{
    const auto source = randomPicture (40, 30, 2);
    SxImageRgbaBytes grey (40, 30);
    adjustSaturation (source.get(), &grey, -1.0f);

    for (std::size_t i = 0; i < grey.getNumPixels(); ++i)
    {
        const auto p = grey.getData()[i];
        ASSERT_TRUE (p.r == p.g && p.g == p.b);
        ASSERT_EQ (p.a, source->getData()[i].a);
    }

    // Saturation 60 becomes about 120.
    SxRgbaPixel muted { 255, 140, 100, 100 };
    int h = muted.r, s = muted.g, l = muted.b;
    rgbToHslInts (h, s, l);
    SxRgbaPixel doubled = muted;
    adjustPixelSaturation (&doubled, 1.0f);
    int h2 = doubled.r, s2 = doubled.g, l2 = doubled.b;
    rgbToHslInts (h2, s2, l2);
    // Both colours were rounded to whole levels on the way, so saturation may miss by 2 and
    // lightness by 1.
    EXPECT_NEAR (s2, std::min (2 * s, 255), 2);
    EXPECT_NEAR (l2, l, 1);

    // The per-thread cache follows a changed amount.
    SxRgbaPixel again = muted;
    // Runs on the same thread directly after an amount of 1.0, so a result still based on that
    // amount would leave the pixel coloured.
    adjustPixelSaturation (&again, -1.0f);
    EXPECT_TRUE (again.r == again.g && again.g == again.b);
}

TEST (HueRangeAdjustment, HardEdgesPutABoundaryHueInTheNextRange)
{
    // Entry i is the hue where range i meets range i + 1; after the last one, 234, the circle
    // closes and the next range is the reds, 0.
    const int boundaries[] = { 21, 64, 106, 149, 192, 234 };

    for (int i = 0; i < 6; ++i)
    {
        const auto pixel = pixelOfHue (boundaries[i]);
        ASSERT_TRUE (pixel.has_value()) << boundaries[i];

        // Every range but the next one darkened: the pixel is only round-tripped.
        HueRangeAdjustment a;
        // Slots 8 to 13 hold the lightness of the six ranges. If the pixel took even a part from a
        // range other than the next, it would come out darker than its round trip.
        for (int k = 0; k < 6; ++k)
            a.values[(std::size_t) (8 + k)] = k == (i + 1) % 6 ? 0.0 : -100.0;

        EXPECT_EQ (adjusted (a, *pixel), intRoundTrip (*pixel)) << boundaries[i];
    }
}

TEST (HueRangeAdjustment, TopHueWithWideFeatherUsesTheReds)
{
    const auto pixel = pixelOfHue (255);
    ASSERT_TRUE (pixel.has_value());

    HueRangeAdjustment a;
    a.values[21] = 100.0;
    // 36 degrees are 25.5 units, truncated to 25.
    a.values[1] = 36.0; // reds +25 units
    const auto result = adjusted (a, *pixel);

    int h = pixel->r, s = pixel->g, l = pixel->b;
    rgbToHslInts (h, s, l);
    // The reds' shift is expected in full, without a share from a neighbouring range although the
    // feather is at 100. Saturation and lightness stay those of the pixel.
    int eh = 25, es = s, el = l; // 255 + 25 - 255
    hslIntsToRgb (eh, es, el);
    EXPECT_EQ (result, SxRgbaPixel (pixel->a, (std::uint8_t) eh, (std::uint8_t) es, (std::uint8_t) el));
}

TEST (HueRangeAdjustment, FeatherBlendsNeighbouringRanges)
{
    // A hue on the yellow-green boundary, greens lightened: with a feather the pixel
    // gets part of it, without one all of it.
    const auto pixel = pixelOfHue (64);
    ASSERT_TRUE (pixel.has_value());

    HueRangeAdjustment hard;
    // Slot 10 is the lightness of range 2, the greens. Hue 64 is the border before it, so without
    // a feather the pixel falls wholly into that range.
    hard.values[10] = 60.0;
    HueRangeAdjustment soft = hard;
    soft.values[21] = 100.0;

    const auto lightOf = [] (SxRgbaPixel p)
    {
        int h = p.r, s = p.g, l = p.b;
        rgbToHslInts (h, s, l);
        return l;
    };

    // The third value need not be exactly half. It only has to lie more than 5 levels above the
    // untouched pixel and more than 5 below the full effect.
    const int base = lightOf (*pixel), full = lightOf (adjusted (hard, *pixel)), half = lightOf (adjusted (soft, *pixel));
    EXPECT_GT (full, base + 20);
    EXPECT_GT (half, base + 5);
    EXPECT_LT (half, full - 5);
}

TEST (HueRangeAdjustment, GreyStaysGreyUnderAnyShift)
{
    // With the master added, the shifts run from 73 down to -177 degrees. A grey has saturation 0,
    // so its hue cannot show, and greys survive the integer round trip exactly.
    HueRangeAdjustment a;
    a.values[0] = 123.0;
    for (int k = 1; k <= 6; ++k)
        a.values[(std::size_t) k] = -50.0 * k;
    a.values[21] = 70.0;

    for (int v = 0; v < 256; v += 5)
    {
        const auto grey = (std::uint8_t) v;
        EXPECT_EQ (adjusted (a, { 9, grey, grey, grey }), SxRgbaPixel (9, grey, grey, grey));
    }
}

TEST (HueRangeAdjustment, SameOnOneThread)
{
    const auto source = randomPicture (300, 260, 3);
    expectSameOnOneThread (*source, [] (SxImageRgbaBytes& p)
                           {
        // Source and destination are the same picture here. The settings are made inside the
        // lambda, so each of its two runs starts with fresh ones.
        HueRangeAdjustment a;
        a.values[3] = 40.0;
        a.values[16] = -30.0;
        a.values[21] = 50.0;
        applyHueRangeAdjustment (a, &p, &p); });
}

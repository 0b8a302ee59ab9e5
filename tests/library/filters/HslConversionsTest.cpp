#include "FilterTestSupport.h"

#include "library/filters/HslConversions.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace corvane;
using namespace corvane::test;

namespace
{
SxRgbaPixel hslBytesOf (SxRgbaPixel p)
{
    rgbToHslBytes (&p);
    return p;
}

SxRgbaPixel rgbBytesOf (SxRgbaPixel p)
{
    hslToRgbBytes (&p);
    return p;
}

} // namespace

TEST (HslConversions, KnownColours)
{
    // Bytes: hue, lightness, saturation, truncated.
    EXPECT_EQ (hslBytesOf ({ 9, 255, 0, 0 }), SxRgbaPixel (9, 0, 127, 255));
    EXPECT_EQ (hslBytesOf ({ 255, 10, 200, 30 }), SxRgbaPixel (255, 89, 105, 230));

    // Ints: hue, saturation, lightness, rounded.
    int h = 255, s = 0, l = 0;
    rgbToHslInts (h, s, l);
    EXPECT_EQ (h, 0);
    EXPECT_EQ (s, 255);
    EXPECT_EQ (l, 128);

    // Truncation and rounding each lose a level on pure red.
    EXPECT_EQ (rgbBytesOf (hslBytesOf ({ 255, 255, 0, 0 })), SxRgbaPixel (255, 254, 0, 0));
    hslIntsToRgb (h, s, l);
    EXPECT_EQ (h, 255);
    EXPECT_EQ (s, 1);
    EXPECT_EQ (l, 1);
}

TEST (HslConversions, GreysAreHueAndSaturationZeroBothWays)
{
    for (int v = 0; v < 256; ++v)
    {
        const auto grey = (std::uint8_t) v;
        EXPECT_EQ (hslBytesOf ({ 7, grey, grey, grey }), SxRgbaPixel (7, 0, grey, 0));
        EXPECT_EQ (rgbBytesOf ({ 7, 0, grey, 0 }), SxRgbaPixel (7, grey, grey, grey));

        int h = v, s = v, l = v;
        rgbToHslInts (h, s, l);
        EXPECT_EQ (h, 0);
        EXPECT_EQ (s, 0);
        EXPECT_EQ (l, v);
        hslIntsToRgb (h, s, l);
        EXPECT_TRUE (h == v && s == v && l == v) << v;
    }
}

TEST (HslConversions, RoundTripsStayCloseOverRgbSpace)
{
    // A hue kept in whole 255ths of the circle moves a saturated channel by up to 3.5
    // levels when rounded; truncating hue, lightness and saturation costs a little more.
    int worstInts = 0, worstBytes = 0;

    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 7)
            for (int b = 0; b < 256; b += 3)
            {
                int h = r, s = g, l = b;
                rgbToHslInts (h, s, l);
                ASSERT_TRUE (h >= 0 && h <= 255 && s >= 0 && s <= 255 && l >= 0 && l <= 255);
                hslIntsToRgb (h, s, l);
                worstInts = std::max ({ worstInts, std::abs (h - r), std::abs (s - g), std::abs (l - b) });

                const auto back = rgbBytesOf (hslBytesOf ({ 255, (std::uint8_t) r, (std::uint8_t) g, (std::uint8_t) b }));
                worstBytes = std::max ({ worstBytes, std::abs (back.r - r), std::abs (back.g - g), std::abs (back.b - b) });
            }

    EXPECT_LE (worstInts, 4);
    EXPECT_LE (worstBytes, 7);
}

TEST (HslConversions, LightnessAndHueChannel)
{
    EXPECT_EQ (pixelLightness (SxRgbaPixel (0, 10, 200, 31).toWord()), 105);
    EXPECT_EQ (pixelLightness (SxRgbaPixel (255, 0, 0, 0).toWord()), 0);

    // m1 = 0, m2 = 1: the ramps of the hue circle, wrapped once.
    struct Case
    {
        double hue;
        int expected;
    };
    const Case cases[] = { { 0.0, 0 }, { 21.25, 127 }, { 42.5, 255 }, { 127.0, 255 }, { 148.75, 127 }, { 170.0, 0 }, { 250.0, 0 }, { -233.75, 127 }, { 297.5, 255 } };

    for (const auto& c : cases)
        EXPECT_EQ (hueToChannel (0.0, 1.0, c.hue), c.expected) << c.hue;
}

TEST (HslConversions, BlendsTakeTheirPartsFromEachPicture)
{
    // A saturated red, a dark grey-blue, both opaque: each blend's colour is known.
    const SxRgbaPixel red { 255, 200, 40, 40 }, blue { 255, 40, 40, 120 };
    const auto a = solidPicture (3, 2, red), b = solidPicture (3, 2, blue);
    const auto ha = hslBytesOf (red), hb = hslBytesOf (blue);

    auto d = solidPicture (3, 2, { 0, 0, 0, 0 });
    blendColorHsl (d.get(), a.get(), b.get());
    EXPECT_EQ (d->getPixel (2, 1), rgbBytesOf ({ 255, ha.r, hb.g, ha.b }));

    blendLuminosityHsl (d.get(), a.get(), b.get());
    EXPECT_EQ (d->getPixel (0, 0), rgbBytesOf ({ 255, ha.r, hb.g, ha.b }));

    blendHueHsl (d.get(), a.get(), b.get());
    EXPECT_EQ (d->getPixel (1, 1), rgbBytesOf ({ 255, ha.r, hb.g, hb.b }));
}

TEST (HslConversions, BlendsMoveByTheNamedAlpha)
{
    const auto a = solidPicture (2, 2, { 0, 200, 40, 40 });
    const auto b = solidPicture (2, 2, { 255, 40, 40, 120 });

    // A transparent A leaves colour at B's pixel and hue at the destination's.
    auto d = solidPicture (2, 2, { 90, 1, 2, 3 });
    blendColorHsl (d.get(), a.get(), b.get());
    EXPECT_EQ (d->getPixel (1, 1), SxRgbaPixel (255, 40, 40, 120));

    d->fill ({ 90, 1, 2, 3 });
    blendHueHsl (d.get(), a.get(), b.get());
    EXPECT_EQ (d->getPixel (1, 1), SxRgbaPixel (90, 1, 2, 3));

    // Luminosity moves by B's alpha: fully, so the result carries A's alpha.
    blendLuminosityHsl (d.get(), a.get(), b.get());
    EXPECT_EQ (d->getPixel (0, 1).a, 0);
}

TEST (HslConversions, BlendsGiveTheSameOnOneThread)
{
    const auto a = randomPicture (300, 250, 1), b = randomPicture (300, 250, 2);
    expectSameOnOneThread (*a, [&] (SxImageRgbaBytes& d)
                           { blendColorHsl (&d, &d, b.get()); blendLuminosityHsl (&d, a.get(), b.get()); blendHueHsl (&d, b.get(), &d); });
}

/*
 * Checks the conversion of pixels to Lab bytes and the integer HSL lightness against worked
 * values. The Lab bytes replace the colour channels in place: L* in red, a* in green, b* in blue.
 * The conversion must give the same result into a second picture, onto its own source and on one
 * thread.
 */
#include "library/filters/ColourSpaceConversions.h"

#include "FilterTestSupport.h"

using namespace corvane;
using namespace corvane::test;

TEST (RgbaImageToLabBytes, KnownColoursTable)
{
    struct Case
    {
        SxRgbaPixel in, out;
    };
    // L* x 2.55, a* + 128, b* + 128, truncated; alpha copied.
    const Case cases[] = {
        { { 255, 0, 0, 0 }, { 255, 0, 128, 128 } },
        { { 7, 255, 255, 255 }, { 7, 254, 128, 127 } },
        { { 0, 255, 0, 0 }, { 0, 135, 208, 195 } }, // L* 53.24, a* 80.09, b* 67.20
        { { 200, 0, 0, 255 }, { 200, 82, 207, 20 } }, // L* 32.30, a* 79.19, b* -107.86
        { { 255, 128, 128, 128 }, { 255, 136, 128, 127 } },
    };

    for (const auto& c : cases)
    {
        auto p = solidPicture (2, 1, c.in);
        auto out = std::make_unique<SxImageRgbaBytes> (2, 1);
        // Must run before the in-place call, which overwrites the source.
        rgbaImageToLabBytes (p.get(), out.get());
        EXPECT_EQ (out->getPixel (1, 0), c.out) << (int) c.in.r << "," << (int) c.in.g << "," << (int) c.in.b;

        // In place gives the same.
        rgbaImageToLabBytes (p.get(), p.get());
        EXPECT_EQ (p->getPixel (0, 0), c.out);
    }

    expectSameOnOneThread (*randomPicture (300, 250, 3), [] (SxImageRgbaBytes& p)
                           { rgbaImageToLabBytes (&p, &p); });
}

TEST (HslLightness, RoundsHalfOfMaxPlusMin)
{
    const struct
    {
        // Halves round up: 200 + 3 = 203 gives 101.5, so 102 is expected. The middle channel has
        // no influence.
        int r, g, b, expected;
    } cases[] = { { 0, 0, 0, 0 }, { 255, 255, 255, 255 }, { 255, 0, 0, 128 }, { 10, 200, 3, 102 }, { 1, 2, 2, 2 }, { 7, 7, 7, 7 } };

    for (const auto& c : cases)
        EXPECT_EQ (corvane::hslLightnessInt (c.r, c.g, c.b), c.expected) << c.r << " " << c.g << " " << c.b;
}

#include "effects/ColourRestoration.h"
#include "image/PixelLanes.h"

#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <tuple>

using namespace corvane;

TEST (ColourRestoration, GreyAndNearBlackTakeTheNewLuminance)
{
    for (int mode = 0; mode <= 8; ++mode)
    {
        const auto grey = restoreColourLuminance (90, 90, 90, 140, mode);
        EXPECT_EQ (grey.r, 140);
        EXPECT_EQ (grey.g, 140);
        EXPECT_EQ (grey.b, 140);

        const auto dark = restoreColourLuminance (5, 1, 14, 300, mode);
        EXPECT_EQ (dark.r, 255);
        EXPECT_EQ (dark.b, 255);
    }
}

TEST (ColourRestoration, SameLuminanceKeepsTheColourNearly)
{
    const std::uint8_t r = 180, g = 120, b = 60;
    const auto c = restoreColourLuminance (r, g, b, luminanceOf (r, g, b), 0);
    // The two matrices are not exact inverses.
    EXPECT_NEAR (c.r, 0.94 * r + 0.065 * g, 3.0);
    EXPECT_NEAR (c.g, g, 4.0);
    EXPECT_NEAR (c.b, b, 6.0);
}

TEST (ColourRestoration, DarkPixelsPullTowardGreyAndExtremesClip)
{
    const std::uint8_t r = 100, g = 20, b = 20;
    const int h = luminanceOf (r, g, b);
    const auto plain = restoreColourLuminance (r, g, b, h, 0);
    const auto pulled = restoreColourLuminance (r, g, b, h, 1);
    EXPECT_LT (pulled.r, plain.r);
    EXPECT_GT (pulled.g, plain.g);

    const auto white = restoreColourLuminance (200, 40, 40, 400, 1);
    EXPECT_GE (white.r, 250);
    EXPECT_GE (white.g, 250);
    EXPECT_GE (white.b, 250);

    const auto black = restoreColourLuminance (200, 40, 40, -20, 1);
    EXPECT_EQ (black.r, 0);
    EXPECT_EQ (black.g, 0);
    EXPECT_EQ (black.b, 0);

    // Brighter than the chromaticity allows: the new luminance stays, the colour fades.
    const auto bright = restoreColourLuminance (200, 40, 40, 150, 1);
    EXPECT_NEAR (luminanceOf (bright.r, bright.g, bright.b), 150, 6);
    EXPECT_GT (bright.g, 40);
}

TEST (ColourRestoration, GamutFitLimitsOrDesaturates)
{
    // A saturated red may not be much brighter than it is.
    float x = 0.6f, y = 0.32f;
    int h = 200;
    EXPECT_GT (fitChromaticityToGamut (x, y, h, true), 0);
    EXPECT_EQ (h, 200);
    EXPECT_GT (y, 0.32f);

    x = 0.6f;
    y = 0.32f;
    h = 200;
    EXPECT_EQ (fitChromaticityToGamut (x, y, h, false), 0);
    EXPECT_LT (h, 200);

    // The white point itself reaches any luminance.
    x = 0.3128f;
    y = 0.329f;
    h = 250;
    EXPECT_EQ (fitChromaticityToGamut (x, y, h, true), 0);

    // A chromaticity whose limit divides by nothing is not limited at all.
    x = 0.0f;
    y = 1.0e-20f;
    h = 100;
    EXPECT_GE (fitChromaticityToGamut (x, y, h, false), 0);
    EXPECT_GE (h, 0);
}

TEST (ColourRestoration, DifferenceModesStayInRange)
{
    for (int mode = 5; mode <= 8; ++mode)
        for (int h : { -50, 0, 77, 255, 400 })
        {
            const auto c = restoreColourLuminance (250, 10, 130, h, mode);
            if (h <= 0)
            {
                EXPECT_LE (std::max ({ c.r, c.g, c.b }), 130) << mode;
            }
            else
            {
                EXPECT_GT (std::max ({ c.r, c.g, c.b }), 0) << mode;
            }
        }
}

TEST (ColourRestoration, FourAtATimeGiveTheBytesOfOneAtATime)
{
    // Colours over a grid of the cube (near black, greys and dark pixels among them) with
    // luminances below, at and above their own (within reach and beyond), out of range
    // too, in every mode with a four-lane road; every pixel it takes gets the one-pixel
    // bytes.
    const int luminances[] = { -40, 0, 1, 17, 64, 100, 127, 128, 180, 254, 255, 300 };
    int taken = 0, offered = 0;

    for (int mode = 0; mode <= 4; ++mode)
        for (int r = 0; r < 256; r += 5)
            for (int g = 0; g < 256; g += 5)
                for (int b = 0; b < 256; b += 7)
                    for (size_t k = 0; k < std::size (luminances); k += 4)
                    {
                        SxRgbaPixel p[4];
                        int h[4];
                        for (int i = 0; i < 4; ++i)
                        {
                            p[i] = { 255, (std::uint8_t) r, (std::uint8_t) ((g + 37 * i) % 256), (std::uint8_t) b };
                            h[i] = luminances[k + (size_t) i];
                        }

                        RestoredColour out[4];
                        const int bits = restoreColoursFour (p, h, mode, out);
                        offered += 4;

                        for (int i = 0; i < 4; ++i)
                        {
                            if ((bits >> i & 1) == 0)
                                continue;

                            ++taken;
                            const auto one = restoreColourLuminance (p[i].r, p[i].g, p[i].b, h[i], mode);
                            ASSERT_EQ (std::make_tuple (out[i].r, out[i].g, out[i].b), std::make_tuple (one.r, one.g, one.b))
                                << "mode " << mode << " rgb " << (int) p[i].r << " " << (int) p[i].g << " " << (int) p[i].b << " h " << h[i];
                        }

                        if (mode == 4)
                        {
                            ASSERT_EQ (bits, 0);
                        }
                    }

    // Most colours take the four-lane road (on machines with AVX2).
    if (corvane::lanes::hasAvx2())
    {
        EXPECT_GT (taken, offered / 8);
    }
}

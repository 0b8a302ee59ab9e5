#include "effects/ColourRestoration.h"

#include <gtest/gtest.h>

#include <climits>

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

/*
 * Checks the tint and the grain on small pictures with known or seeded pixels. The tint places a
 * pixel's r + g + b on a ramp from black through the tint to white and blends towards that colour
 * by strength. Grain adds the mask's distance from 127, scaled by strength, to the colours.
 * Expected values are written out or come from the per-pixel helpers.
 */
#include "PixelTestSupport.h"

#include "effects/ToneSteps.h"
#include "effects/Toning.h"
#include "image/PixelRules.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

TEST (Toning, RampRunsBlackTintWhite)
{
    const SxRgbaPixel tint { 255, 200, 100, 50 };
    auto picture = makePicture (4, 1);
    picture->setPixel ({ 200, 0, 0, 0 }, 0, 0);
    picture->setPixel ({ 255, 255, 255, 255 }, 1, 0);
    picture->setPixel ({ 90, 127, 127, 128 }, 2, 0);
    picture->setPixel ({ 255, 60, 70, 80 }, 3, 0);

    splitTintByLuminance (picture.get(), tint, 1.0f);

    EXPECT_EQ (picture->getPixel (0, 0), SxRgbaPixel (200, 0, 0, 0));
    EXPECT_EQ (picture->getPixel (1, 0), SxRgbaPixel (255, 255, 255, 255));
    // 127 + 127 + 128 = 382 of 765 is just below the middle, 0.9987 of the way from black to the
    // tint, so truncation may leave a channel one short.
    const auto mid = picture->getPixel (2, 0);
    EXPECT_EQ (mid.a, 90);
    EXPECT_NEAR (mid.r, 200, 1);
    EXPECT_NEAR (mid.g, 100, 1);
    EXPECT_NEAR (mid.b, 50, 1);

    // Half strength: halfway between the pixel and its ramp colour, truncated.
    auto half = makePicture (1, 1, { 255, 60, 70, 80 });
    splitTintByLuminance (half.get(), tint, 0.5f);
    SxRgbaPixel ramp { 255, 0, 0, 0 };
    // Below the middle the ramp goes from black to the tint over half the range, hence the
    // doubling: 2 * 210 / 765 = 0.549, about (109, 54, 27). A sum above 382.5 would need the part
    // from tint to white.
    lerpPixel (&ramp, tint, 2.0f * (210.0f / 765.0f));
    SxRgbaPixel expected { 255, 60, 70, 80 };
    // Alpha is set to 255 whatever the first lerp left there, as the blend must keep the pixel's
    // own alpha.
    ramp.a = 255;
    lerpPixel (&expected, ramp, 0.5f);
    EXPECT_EQ (half->getPixel (0, 0), expected);
}

// Both forms against the per-pixel ramp, over widths that end vector blocks part-way,
// tints from black to white and strengths that keep, blend, overshoot and invert.
TEST (Toning, TintEqualsThePerPixelRamp)
{
    const SxRgbaPixel tints[] = { { 255, 200, 100, 50 }, { 0, 0, 0, 0 }, { 255, 255, 255, 255 }, { 128, 10, 240, 90 } };

    for (const int width : { 1, 7, 8, 9, 33 })
        for (const auto tint : tints)
            for (const float strength : { 1.0f, 0.37f, 1.6f, -0.45f })
            {
                const auto src = makeNoisePicture (width, 4, (unsigned) width);
                auto dst = makePicture (width, 4);
                // This form must leave src alone: the in-place copy and the expected values are
                // both taken from it afterwards.
                splitTintByLuminance (dst.get(), src.get(), tint, strength);
                auto inPlace = std::make_unique<SxImageRgbaBytes> (*src);
                splitTintByLuminance (inPlace.get(), tint, strength);
                const tonesteps::TintRamp ramp (tint, strength);

                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < width; ++x)
                    {
                        const auto expected = ramp (src->getPixel (x, y));
                        ASSERT_EQ (dst->getPixel (x, y), expected) << width << " wide, at " << x << "," << y << ", strength " << strength;
                        ASSERT_EQ (inPlace->getPixel (x, y), expected) << width << " wide, at " << x << "," << y << ", strength " << strength;
                    }
            }
}

TEST (Toning, StrengthZeroAndRegions)
{
    const auto original = makeNoisePicture (50, 40, 1);
    auto picture = std::make_unique<SxImageRgbaBytes> (*original);
    splitTintByLuminance (picture.get(), { 255, 10, 200, 30 }, 0.0f);
    EXPECT_TRUE (picture->equals (original.get()));

    // Fractions are cut off: 10.5 starts at column 10 and 9.9 still includes row 9. The right side
    // of 100 is clipped to the width of 50, so the check below needs no upper limit for x.
    const SxPixelRect region (10.5f, 5.0f, 100.0f, 9.9f);
    splitTintByLuminance (picture.get(), { 255, 10, 200, 30 }, 1.0f, &region);

    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
        {
            const bool inside = x >= 10 && y >= 5 && y <= 9;
            const auto a = picture->getPixel (x, y), b = original->getPixel (x, y);
            ASSERT_EQ (a.a, b.a);

            if (! inside)
            {
                ASSERT_EQ (a, b) << x << ", " << y;
            }
        }
}

TEST (Toning, GrainAddsAroundTheMiddle)
{
    auto picture = makePicture (3, 1, { 200, 100, 250, 5 });
    auto mask = makeMask (3, 1, 127);
    mask->setValue (255, 1, 0);
    mask->setValue (0, 2, 0);

    // The offset is (mask - 127) * 0.5. A mask of 255 adds 64, so 100 becomes 164 and 250 stops at
    // 255; a mask of 0 takes away 63.5, so 100 becomes 36 and 5 stops at 0.
    applyGrainMask (picture.get(), mask.get(), 6.0f, 1.0f, 0, 0.5f);
    EXPECT_EQ (picture->getPixel (0, 0), SxRgbaPixel (200, 100, 250, 5));
    EXPECT_EQ (picture->getPixel (1, 0), SxRgbaPixel (200, 164, 255, 69));
    EXPECT_EQ (picture->getPixel (2, 0), SxRgbaPixel (200, 36, 186, 0));

    const auto original = makeNoisePicture (40, 30, 2);
    auto unchanged = std::make_unique<SxImageRgbaBytes> (*original);
    applyGrainMask (unchanged.get(), makeNoiseMask (40, 30, 3).get(), 6.0f, 1.0f, 0, 0.0f);
    EXPECT_TRUE (unchanged->equals (original.get()));

    // A smaller mask limits the area instead of being read past its end.
    auto partial = std::make_unique<SxImageRgbaBytes> (*original);
    applyGrainMask (partial.get(), makeMask (10, 10, 255).get(), 6.0f, 1.0f, 0, 1.0f);
    EXPECT_EQ (partial->getPixel (20, 20), original->getPixel (20, 20));
    EXPECT_NE (partial->getPixel (5, 5), original->getPixel (5, 5));

    SxRgbaPixel p { 255, 100, 100, 100 };
    applyGrainPixel (&p, 227, 1.0f);
    EXPECT_EQ (p, SxRgbaPixel (255, 200, 200, 200));
    SxRgbaPixel q { 255, 100, 100, 100 };
    // Mask values above, at and below the middle must have no effect at strength 0.
    applyGrainPixelThreeMasks (&q, 227, 127, 27, 0.0f);
    EXPECT_EQ (q, SxRgbaPixel (255, 100, 100, 100));
}

TEST (Toning, GeneratedGrainWithoutAMask)
{
    auto picture = makePicture (64, 33, { 255, 128, 128, 128 });
    // Without a mask the function makes its own grain. The test fixes no bytes; it asks that red
    // changes in more than 100 of the 64 * 33 = 2112 pixels.
    applyGrainMask (picture.get(), nullptr, 6.0f, 1.0f, 7, 0.5f);

    int changed = 0;
    for (size_t i = 0; i < picture->getNumPixels(); ++i)
        changed += picture->getData()[i].r != 128 ? 1 : 0;

    EXPECT_GT (changed, 100);
}

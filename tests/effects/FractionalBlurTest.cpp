/*
 * Pins the fractional blurs to the plain box blurs they are built from, for colour pictures and
 * for masks. The expected picture is computed step by step with box blurs and a blend, or with the
 * variant that uses separate pictures, and the bytes must be identical. The in-place,
 * spare-picture, boxed and threaded variants are thus held to one result, and a change in rounding
 * or in the order of steps can show up.
 */
#include "PixelTestSupport.h"

#include "effects/BlurWorkspace.h"
#include "effects/BoxBlurs.h"
#include "effects/FractionalBlurs.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

TEST (FractionalBlur, HalfRadiusMixesTheTwoWholeRadii)
{
    const auto src = makeNoisePicture (90, 70, 1);
    auto blurred = makePicture (90, 70);
    blurRgbaFractional (src.get(), blurred.get(), 2.5f);

    auto two = makePicture (90, 70), three = makePicture (90, 70);
    boxBlurRgba (src.get(), two.get(), 2.0f);
    boxBlurRgba (src.get(), three.get(), 3.0f);
    // 2.5 is half way from 2 to 3, so the radius-2 picture is moved by 0.5 toward the radius-3
    // one. The match is exact, so rounding in the blend counts as well.
    two->blendImageToward (three.get(), 0.5f);
    EXPECT_TRUE (blurred->equals (two.get()));

    auto whole = makePicture (90, 70);
    blurRgbaFractional (src.get(), whole.get(), 2.0f);
    boxBlurRgba (src.get(), three.get(), 2.0f);
    EXPECT_TRUE (whole->equals (three.get()));
}

TEST (FractionalBlur, LargeRadiiRunTwoHalfPasses)
{
    const auto src = makeNoisePicture (120, 80, 2);
    auto blurred = makePicture (120, 80);
    blurRgbaFractional (src.get(), blurred.get(), 18.0f);

    auto once = makePicture (120, 80), twice = makePicture (120, 80);
    boxBlurRgba (src.get(), once.get(), 9.0f);
    boxBlurRgba (once.get(), twice.get(), 9.0f);
    EXPECT_TRUE (blurred->equals (twice.get()));

    // In place, and with a spare picture, the result is the same.
    auto inPlace = std::make_unique<SxImageRgbaBytes> (*src);
    // Source and target are one picture here, so no pixel may be overwritten while the blur still
    // needs its old value.
    blurRgbaFractional (inPlace.get(), inPlace.get(), 18.0f);
    EXPECT_TRUE (inPlace->equals (twice.get()));

    auto spare = makePicture (120, 80);
    auto withSpare = makePicture (120, 80);
    blurRgbaFractional (src.get(), withSpare.get(), 18.0f, spare.get());
    EXPECT_TRUE (withSpare->equals (twice.get()));

    // 1.3 lies between whole radii, so this takes the in-place check through the mixing route,
    // which radius 18 does not use.
    auto smallInPlace = std::make_unique<SxImageRgbaBytes> (*src);
    auto smallSeparate = makePicture (120, 80);
    blurRgbaFractional (src.get(), smallSeparate.get(), 1.3f);
    blurRgbaFractional (smallInPlace.get(), smallInPlace.get(), 1.3f);
    EXPECT_TRUE (smallInPlace->equals (smallSeparate.get()));
}

TEST (FractionalBlur, NoRadiusCopies)
{
    const auto src = makeNoisePicture (20, 10, 3);
    auto dst = makePicture (20, 10);
    blurRgbaFractional (src.get(), dst.get(), 0.0f);
    EXPECT_TRUE (dst->equals (src.get()));

    const auto plan = planFractionalBlur (0.0f);
    EXPECT_EQ (plan.passes, 0);
}

TEST (FractionalBlur, AlphaTwinAndBlend)
{
    const auto src = makeNoiseMask (70, 50, 4);
    auto blurred = makeMask (70, 50);
    blurFractional (src.get(), blurred.get(), 2.5f);

    auto two = makeMask (70, 50), three = makeMask (70, 50);
    boxBlurAlpha (src.get(), two.get(), 2.0f);
    boxBlurAlpha (src.get(), three.get(), 3.0f);
    two->blendWith (three.get(), 0.5f);
    EXPECT_EQ (std::memcmp (blurred->getData(), two->getData(), two->getNumPixels()), 0);

    auto large = makeMask (70, 50), once = makeMask (70, 50), twice = makeMask (70, 50);
    blurFractional (src.get(), large.get(), 7.0f);
    // Radius 7 is halved to 3.5, and each pass hands that fraction straight to the box blur
    // instead of mixing radii 3 and 4.
    boxBlurAlpha (src.get(), once.get(), 3.5f);
    boxBlurAlpha (once.get(), twice.get(), 3.5f);
    EXPECT_EQ (std::memcmp (large->getData(), twice->getData(), twice->getNumPixels()), 0);

    auto kept = std::unique_ptr<SxImageAlphaByte> (src->clone());
    // Amount 0 leaves every byte alone, so kept still equals src when the blend by 1 starts, and
    // that one must give exactly the other mask.
    kept->blendWith (three.get(), 0.0f);
    EXPECT_EQ (std::memcmp (kept->getData(), src->getData(), src->getNumPixels()), 0);
    kept->blendWith (three.get(), 1.0f);
    EXPECT_EQ (std::memcmp (kept->getData(), three->getData(), src->getNumPixels()), 0);
}

TEST (BlurFractionalInBox, MatchesTheWholeBlurInsideTheBox)
{
    // The last box runs past the 37 by 23 mask: only x 30 to 36 and y 10 to 22 exist, 7 * 13 = 91
    // pixels.
    const SxPixelRect boxes[] = { { 5.0f, 3.0f, 20.0f, 9.0f }, { 0.0f, 0.0f, 3.0f, 3.0f }, { 30.0f, 10.0f, 60.0f, 40.0f } };

    for (const float radius : { 0.5f, 1.7f, 3.0f, 6.4f, 12.0f })
    {
        SxImageAlphaByte mask (37, 23);
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x)
                mask.setValue ((std::uint8_t) ((x * 97 + y * 31 + x * y) % 256), x, y);

        SxImageAlphaByte whole (37, 23);
        blurFractional (&mask, &whole, radius);

        for (const auto& box : boxes)
        {
            SxImageAlphaByte part (37, 23);
            // 7 marks untouched pixels: whatever lies outside the box must still hold it
            // afterwards.
            part.fill (7);
            blurFractionalInBox (&mask, &part, radius, box);

            for (int y = 0; y < 23; ++y)
                for (int x = 0; x < 37; ++x)
                {
                    // Both edges belong to the box. Inside it the result must equal the whole
                    // blur, so mask pixels beyond the box have to count as well.
                    const bool inside = (float) x >= box.left && (float) x <= box.right && (float) y >= box.top && (float) y <= box.bottom;
                    ASSERT_EQ (part.getValue (x, y), inside ? whole.getValue (x, y) : 7) << radius << ": " << x << ", " << y;
                }
        }
    }
}

// The blend toward the blur and the mask blur written over their own rows, and the blend
// through one spare picture, against the same through separate pictures: radii that mix two blurs, whole ones and the two-pass
// ones, in pictures shorter and taller than a chunk of rows, on one, three (with a shared
// workspace) and all threads.
TEST (FractionalBlur, InPlaceEqualsThroughSeparatePictures)
{
    // One workspace serves the cases in turn, though their sizes differ, so what an earlier case
    // left in it must not affect a later one.
    BlurWorkspace workspace;
    const struct
    {
        // Among the sizes are a picture one pixel wide and one of 31 by 70 with radius 105, larger
        // than the picture itself. Radius 0 gives a plain copy, so blending toward it changes
        // nothing.
        int width, height;
        float radius, amount;
    } cases[] = { { 45, 90, 0.0f, 0.3f }, { 45, 90, 1.6f, 0.5f }, { 45, 90, 2.0f, 0.25f }, { 45, 90, 3.0f, 0.5f }, { 53, 160, 18.5f, 0.4f }, { 31, 70, 105.0f, 0.5f }, { 1, 50, 7.0f, 0.5f }, { 300, 211, 22.8f, 0.35f } };

    for (const auto& c : cases)
        for (const int threads : { 1, 3, 0 })
        {
            const ScopedRowBandThreadCount split (threads);
            const auto noise = makeNoisePicture (c.width, c.height, (unsigned) (c.width + 3 * c.height));
            SxImageRgbaBytes blurred (c.width, c.height);
            blurRgbaFractional (noise.get(), &blurred, c.radius);
            auto expected = std::make_unique<SxImageRgbaBytes> (*noise);
            expected->blendImageToward (&blurred, c.amount);

            auto picture = std::make_unique<SxImageRgbaBytes> (*noise);
            blendTowardFractionalBlur (*picture, c.radius, c.amount, threads == 3 ? &workspace : nullptr);
            EXPECT_TRUE (picture->equals (expected.get())) << c.width << "x" << c.height << " radius " << c.radius << " threads " << threads;

            // Through a spare picture, whatever it held.
            SxImageRgbaBytes spare (*makeNoisePicture (c.width, c.height, 9u));
            // The first blend changed picture, so it is reset to the noise before the second
            // variant runs.
            picture->copyFrom (noise.get());
            blendTowardFractionalBlur (*picture, spare, c.radius, c.amount);
            EXPECT_TRUE (picture->equals (expected.get())) << "through a spare " << c.width << "x" << c.height << " radius " << c.radius << " threads " << threads;

            const auto maskNoise = makeNoiseMask (c.width, c.height, (unsigned) c.width);
            SxImageAlphaByte expectedMask (c.width, c.height);
            blurFractional (maskNoise.get(), &expectedMask, c.radius);
            auto mask = std::make_unique<SxImageAlphaByte> (*maskNoise);
            // The mask variant takes no amount: the blur replaces the rows outright. The workspace
            // goes in only with three threads; the other counts pass null.
            blurFractionalInPlace (*mask, c.radius, threads == 3 ? &workspace : nullptr);
            EXPECT_EQ (std::memcmp (mask->getData(), expectedMask.getData(), mask->getNumPixels()), 0) << "mask " << c.width << "x" << c.height << " radius " << c.radius << " threads " << threads;
        }
}

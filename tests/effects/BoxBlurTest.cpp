/*
 * Checks the box blurs with byte-exact comparisons. Small pictures with known means and a sum
 * taken pixel by pixel establish boxBlurRgba with a separate target. That form, and boxBlurAlpha
 * over a whole mask, then serve as the reference for the parallel, region, in-place and multi-pass
 * forms. When several tests fail together, the hand-summed one is therefore the first to read.
 */
#include "PixelTestSupport.h"
#include "effects/BlurWorkspace.h"
#include "effects/BoxBlurs.h"
#include "image/ParallelRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace corvane;
using namespace corvane::test;

TEST (BoxBlurs, MeansOverTheClippedBox)
{
    // 3 x 3 values 0 .. 8 in red; radius 1.
    const auto src = pictureFromReds (3, 3, { 0, 1, 2, 3, 4, 5, 6, 7, 8 });
    auto dst = makePicture (3, 3);
    boxBlurRgba (src.get(), dst.get(), 1.0f);

    // Corner: (0 + 1 + 3 + 4) / 4 = 2; edge: (0+1+2+3+4+5) / 6 = 2; centre 36 / 9 = 4;
    // bottom-right: (4 + 5 + 7 + 8) / 4 = 6.
    EXPECT_EQ (reds (*dst), (std::vector<int> { 2, 2, 3, 3, 4, 4, 5, 5, 6 }));
    // A rounded-down mean of nine alphas is 255 only if each of them is 255, so alpha has to go
    // through the same sum and division as the colours.
    EXPECT_EQ (dst->getPixel (1, 1).a, 255);
}

// Every byte of a noise picture against the rounded-down mean of its clipped box, summed
// here pixel by pixel: boxes inside the picture, along its edges and wider than it.
TEST (BoxBlurs, NoiseMeansEqualTheBoxSummedByHand)
{
    const struct
    {
        // With 33 x 7 and radius 20 the box covers all seven rows everywhere, and for x from 12 to
        // 20 all 33 columns too, so the mean there is that of the whole picture.
        int width, height;
        float radius;
    } cases[] = { { 61, 23, 5.0f }, { 40, 37, 2.0f }, { 9, 50, 3.0f }, { 33, 7, 20.0f } };

    for (const auto& c : cases)
    {
        const auto src = makeNoisePicture (c.width, c.height, (unsigned) c.width);
        auto dst = makePicture (c.width, c.height);
        boxBlurRgba (src.get(), dst.get(), c.radius);
        // The radii in the table are whole numbers, so this cast agrees with the blur's own
        // rounding; a case such as 2.5 would need the rounding rule here as well.
        const int r = (int) c.radius;

        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                int sum[4] = {}, count = 0;
                for (int v = std::max (0, y - r); v <= std::min (c.height - 1, y + r); ++v)
                    for (int u = std::max (0, x - r); u <= std::min (c.width - 1, x + r); ++u)
                    {
                        const auto p = src->getPixel (u, v);
                        sum[0] += p.a, sum[1] += p.r, sum[2] += p.g, sum[3] += p.b, ++count;
                    }

                // The divisor is the number of pixels inside the picture, not the full box area: a
                // corner at radius 2 divides by 9, not 25.
                const SxRgbaPixel expected { (std::uint8_t) (sum[0] / count), (std::uint8_t) (sum[1] / count), (std::uint8_t) (sum[2] / count), (std::uint8_t) (sum[3] / count) };
                ASSERT_EQ (dst->getPixel (x, y), expected) << c.width << "x" << c.height << " radius " << c.radius << " at " << x << "," << y;
            }
    }
}

TEST (BoxBlurs, RadiusRoundsAndSmallRadiusCopies)
{
    const auto src = pictureFromReds (5, 1, { 0, 0, 250, 0, 0 });
    const struct
    {
        float radius;
        // 250 / 3 gives 83. Radius 1.5 rounds up to 2, so from the left the boxes hold 3, 4 and 5
        // pixels: 250 / 3 = 83, 250 / 4 = 62, 250 / 5 = 50. Radius 0.9 copies instead of rounding
        // up to 1.
        std::vector<int> expected;
    } cases[] = { { 0.9f, { 0, 0, 250, 0, 0 } },
                  { 1.0f, { 0, 83, 83, 83, 0 } },
                  { 1.4f, { 0, 83, 83, 83, 0 } },
                  { 1.5f, { 83, 62, 50, 62, 83 } } };

    for (const auto& c : cases)
    {
        auto dst = makePicture (5, 1);
        boxBlurRgba (src.get(), dst.get(), c.radius);
        EXPECT_EQ (reds (*dst), c.expected) << c.radius;
    }
}

TEST (BoxBlurs, InPlaceAndParallelEqualSeparateOneThread)
{
    const auto noise = makeNoisePicture (457, 331, 21);

    // Radius 500 exceeds both sides of the picture, so the box is clipped on all four sides at
    // every pixel.
    for (const float radius : { 2.0f, 40.0f, 500.0f })
    {
        auto separate = makePicture (457, 331);
        runOnOneThread ([&]
                        { boxBlurRgba (noise.get(), separate.get(), radius); });

        // A fresh copy per radius, because the blur overwrites it and noise must stay the input of
        // the next round.
        auto inPlace = std::make_unique<SxImageRgbaBytes> (*noise);
        boxBlurRgba (inPlace.get(), inPlace.get(), radius);
        EXPECT_TRUE (inPlace->equals (separate.get())) << radius;
    }
}

TEST (BoxBlurs, AlphaRegionWritesOnlyInsideAndReadsAround)
{
    const auto src = makeNoiseMask (20, 12, 8);
    auto whole = makeMask (20, 12);
    boxBlurAlpha (src.get(), whole.get(), 2.0f);

    // The fill of 3 marks pixels the blur must not touch.
    auto part = makeMask (20, 12, 3);
    // Right and bottom edges are inclusive, and bottom 30 lies past the last row, 11, so the
    // region has to be clipped to the mask.
    const SxPixelRect region { 4.0f, 2.0f, 9.0f, 30.0f };
    boxBlurAlpha (src.get(), part.get(), 2.0f, &region);

    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x)
        {
            // At x = 4 the radius 2 box reaches columns 2 and 3 outside the region; equality with
            // the whole blur shows that they were read.
            const bool inside = x >= 4 && x <= 9 && y >= 2;
            ASSERT_EQ (part->getValue (x, y), inside ? whole->getValue (x, y) : 3) << x << "," << y;
        }
}

// The blur written over its own rows against the blur through a copy: boxes shorter and
// taller than a chunk of rows and than the picture, one and two passes, the colour and
// the mask blur, on one, three and all threads (on three with a workspace that earlier
// cases have left their rows in); combine sees each row's original.
TEST (BoxBlurs, OverwrittenRowsEqualTheBlurThroughACopy)
{
    // Declared outside the loops so that pictures and masks of changing sizes share it; leftovers
    // of a larger case would show up in a smaller one.
    BlurWorkspace workspace;
    const struct
    {
        int width, height;
        float radius;
        int passes;
    } cases[] = { { 37, 130, 3.0f, 1 }, { 37, 130, 25.0f, 1 }, { 37, 130, 90.0f, 1 }, { 23, 140, 300.0f, 1 }, { 1, 77, 4.0f, 1 }, { 61, 1, 2.0f, 1 }, { 37, 130, 3.0f, 2 }, { 41, 150, 20.0f, 2 }, { 19, 60, 70.0f, 2 }, { 300, 331, 53.0f, 2 } };

    // Exclusive or makes the result depend on all three inputs, so a wrong row number, original or
    // blurred byte changes it: y 3, original 200 and blurred 100 give 175.
    const auto combined = [] (int y, std::uint8_t original, std::uint8_t blurred)
    { return (std::uint8_t) (original ^ blurred ^ y); };

    for (const auto& c : cases)
        for (const int threads : { 1, 3, 0 })
        {
            const ScopedRowBandThreadCount split (threads);
            const auto noise = makeNoisePicture (c.width, c.height, (unsigned) (c.width + c.height));
            auto expected = std::make_unique<SxImageRgbaBytes> (*noise);
            auto once = makePicture (c.width, c.height);
            // Copying back after each pass leaves the result in expected whatever the number of
            // passes.
            for (int pass = 0; pass < c.passes; ++pass)
            {
                boxBlurRgba (expected.get(), once.get(), c.radius);
                expected->copyFrom (once.get());
            }

            const auto rowBytes = (std::size_t) c.width * 4;
            // The combine is applied once, after the last pass, and takes its originals from the
            // untouched noise, not from the output of the first pass.
            for (int y = 0; y < c.height; ++y)
                for (std::size_t i = 0; i < rowBytes; ++i)
                {
                    auto* e = reinterpret_cast<std::uint8_t*> (expected->getLinePointer (y)) + i;
                    *e = combined (y, reinterpret_cast<const std::uint8_t*> (noise->getLinePointer (y))[i], *e);
                }

            auto picture = std::make_unique<SxImageRgbaBytes> (*noise);
            boxBlurRgbaInPlace (
                *picture,
                c.radius,
                c.passes,
                [&] (int y, const std::uint8_t* original, const std::uint8_t* blurred, std::uint8_t* row)
                {
                    for (std::size_t i = 0; i < rowBytes; ++i)
                        row[i] = combined (y, original[i], blurred[i]); },
                threads == 3 ? &workspace : nullptr);
            EXPECT_TRUE (picture->equals (expected.get())) << c.width << "x" << c.height << " radius " << c.radius << " passes " << c.passes << " threads " << threads;

            // The mask blur without a combine: the blurred bytes themselves.
            const auto maskNoise = makeNoiseMask (c.width, c.height, (unsigned) c.height);
            auto expectedMask = std::make_unique<SxImageAlphaByte> (*maskNoise);
            auto maskBlurred = makeMask (c.width, c.height);
            for (int pass = 0; pass < c.passes; ++pass)
            {
                boxBlurAlpha (expectedMask.get(), maskBlurred.get(), c.radius);
                expectedMask->copyFrom (maskBlurred.get());
            }

            auto mask = std::make_unique<SxImageAlphaByte> (*maskNoise);
            // The empty combine asks for the plain blurred bytes, so no originals enter the
            // expected mask.
            boxBlurAlphaInPlace (*mask, c.radius, c.passes, {}, threads == 3 ? &workspace : nullptr);
            EXPECT_EQ (std::memcmp (mask->getData(), expectedMask->getData(), mask->getNumPixels()), 0) << "mask " << c.width << "x" << c.height << " radius " << c.radius << " passes " << c.passes << " threads " << threads;
        }
}

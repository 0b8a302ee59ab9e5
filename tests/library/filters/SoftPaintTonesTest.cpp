/*
 * Checks the soft paint filters at two levels. The pixel functions are called directly with
 * weights and opacities chosen so that the result is the input pixel, a known curve or a clear
 * shift in one direction. The whole-picture recipes then run on random pictures, where settings
 * that cancel the effect must return the source exactly and one thread must give the same result
 * as several. Each recipe writes to a destination separate from its source.
 */
#include "library/filters/SoftPaintTones.h"

#include "FilterTestSupport.h"
#include "effects/GreyAndContrast.h"

namespace corvane::test
{
namespace
{
    // A picture of lightness below 128 everywhere, so every blurred lightness is too.
    Picture darkPicture (int width, int height, unsigned seed)
    {
        // Dividing by 3 limits each colour byte to 85, well under 128, and averaging neighbours
        // cannot exceed the largest of them. Alpha is left as it was.
        auto p = randomPicture (width, height, seed);

        for (std::size_t i = 0; i < p->getNumPixels(); ++i)
        {
            auto& px = p->getData()[i];
            px.r = (std::uint8_t) (px.r / 3);
            px.g = (std::uint8_t) (px.g / 3);
            px.b = (std::uint8_t) (px.b / 3);
        }

        return p;
    }
} // namespace

TEST (SoftPaintTones, PixelFunctionsLeaveThePixelWhereTheirWeightIsZero)
{
    const auto pixels = randomPicture (64, 1, 17);

    for (int i = 0; i < 64; ++i)
    {
        const auto p = pixels->getData()[i];
        // Steps of 4 carry the overlay value from 0 to 252, so the zero weight has to hold across
        // nearly its whole range.
        const auto q = (std::uint8_t) (i * 4);
        SxRgbaPixel out;

        // A broad weight of 255: no tone.
        paintTonePixel (&out, p, q, 255, 1.0f, 1.3f);
        ASSERT_EQ (out, p) << i;

        // Weights below 128: no wash.
        paintWashPixel (&out, p, q, (std::uint8_t) (i * 2), 0.7f, 1.3f);
        ASSERT_EQ (out, p) << i;

        // Opacity 0 mixes all the way back.
        paintTonePixel (&out, p, q, 10, 0.0f, 1.3f);
        ASSERT_EQ (out, p) << i;
        paintBlendPixel (&out, p, q, 10, 0.0f);
        ASSERT_EQ (out, p) << i;
        contrastBumpPixel (&out, p, 128, 0.0f);
        ASSERT_EQ (out, p) << i;
    }
}

TEST (SoftPaintTones, ContrastBumpIsTheCurveAtTheEndsAndThePixelInTheMiddle)
{
    const auto pixels = randomPicture (64, 1, 23);

    for (int i = 0; i < 64; ++i)
    {
        const auto p = pixels->getData()[i];
        auto curved = p;
        // The curve is applied in place, hence the copy. Its two constants must equal the ones
        // contrastBumpPixel uses, so a change there has to be repeated here.
        buildContrastCurve (&curved, -0.05f, 0.55f);
        SxRgbaPixel out;

        for (const std::uint8_t q : { 0, 255 })
        {
            contrastBumpPixel (&out, p, q, 1.0f);
            ASSERT_EQ (out, curved) << i;
        }

        // The exact middle of 0 to 255 is 127.5, so 128 lies half a step off it, and a difference
        // of one per channel is allowed.
        contrastBumpPixel (&out, p, 128, 1.0f);
        ASSERT_LE (std::abs (out.r - p.r), 1);
        ASSERT_LE (std::abs (out.g - p.g), 1);
        ASSERT_LE (std::abs (out.b - p.b), 1);
        ASSERT_LE (std::abs (out.a - p.a), 1);
    }
}

TEST (SoftPaintTones, ToneLightensByTheOverlayAndBlendDarkensUnderLowWeights)
{
    // Mid grey under an overlay value of 255 and full weight: lighter than it was.
    const SxRgbaPixel grey { 255, 100, 100, 100 };
    SxRgbaPixel out;
    // The broad weight works in reverse: 0 gives the full tone, while 255 gives none.
    paintTonePixel (&out, grey, 255, 0, 1.0f, 1.0f);
    EXPECT_GT (out.r, grey.r);
    EXPECT_EQ (out.r, out.g);
    EXPECT_EQ (out.g, out.b);

    paintTonePixel (&out, grey, 0, 0, 1.0f, 1.0f);
    EXPECT_LT (out.r, grey.r);

    // At weights of 0.6 and above the overlay is mixed all the way back.
    paintBlendPixel (&out, grey, 0, 200, 1.0f);
    EXPECT_EQ (out, grey);
}

TEST (SoftPaintTones, DarkPicturesAreNotWashed)
{
    const auto input = darkPicture (48, 40, 3);
    SxImageRgbaBytes out (48, 40);
    softPaintWash (&out, input.get(), 1.4f);
    EXPECT_TRUE (samePixels (out, *input));

    // With both opacities 0 the tone recipe gives the source back.
    const auto bright = randomPicture (48, 40, 4);
    // `out` still holds the dark picture, so a match also shows that every pixel was written
    // again.
    softPaintTone (&out, bright.get(), 0.0f, 0.0f, 1.4f);
    EXPECT_TRUE (samePixels (out, *bright));
}

TEST (SoftPaintTones, SharpGreyWithoutColourStaysGrey)
{
    const auto input = randomPicture (70, 50, 6, true);
    // The last argument sets how much colour returns. At 0 the three colour bytes must be equal,
    // although the input is a random picture.
    SxImageRgbaBytes out (70, 50);
    softPaintSharpGrey (&out, input.get(), 0.8f, 0.6f, 0.7f, 0.0f);

    for (std::size_t i = 0; i < out.getNumPixels(); ++i)
    {
        const auto p = out.getData()[i];
        ASSERT_TRUE (p.r == p.g && p.g == p.b) << i;
    }
}

TEST (SoftPaintTones, RecipesGiveTheSameResultOnOneThread)
{
    // 151 rows is a prime number, so the usual thread counts cannot split the picture into equal
    // bands.
    const auto input = randomPicture (203, 151, 9, true);
    const auto* source = input.get();

    // The lambda's picture is only the destination. Reading from `source` gives every run the same
    // unmodified input.
    expectSameOnOneThread (*input, [&] (SxImageRgbaBytes& p)
                           { softPaintTone (&p, source, 0.8f, 0.5f, 1.3f); });
    expectSameOnOneThread (*input, [&] (SxImageRgbaBytes& p)
                           { softPaintWash (&p, source, 1.3f); });
    expectSameOnOneThread (*input, [&] (SxImageRgbaBytes& p)
                           { softPaintOverlay (&p, source, 0.9f); });
    expectSameOnOneThread (*input, [&] (SxImageRgbaBytes& p)
                           { softPaintLevels (&p, source, 0.8f, 0.5f, 1.3f); });
    expectSameOnOneThread (*input, [&] (SxImageRgbaBytes& p)
                           { softPaintContrast (&p, source, 0.8f, 0.5f, 1.3f); });
    // Here the colour amount is 0.3, so the path that brings colour back is compared too, unlike
    // in the grey test.
    expectSameOnOneThread (*input, [&] (SxImageRgbaBytes& p)
                           { softPaintSharpGrey (&p, source, 0.8f, 0.5f, 0.6f, 0.3f); });
}

} // namespace corvane::test

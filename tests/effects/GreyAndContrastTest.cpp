/*
 * Compares the grey conversion, brightness and contrast curves and screen blend with plain
 * formulas worked out one pixel at a time. The reference functions at the top recompute each
 * result, and the tests demand exact equality over noise pictures, so rounding has to agree as
 * well. Other tests fix edge values by hand, check which pixels a region touches, and hold the
 * combined or parallel routes to the bytes of the simple ones. Pixels are written in the order
 * alpha, red, green, blue.
 */
#include "effects/GreyAndContrast.h"
#include "PixelTestSupport.h"
#include "effects/BlendModes.h"
#include "effects/ToneSteps.h"
#include "effects/Toning.h"
#include "image/ParallelRows.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corvane;
using namespace corvane::test;

namespace
{
// The per-pixel formulas, written out plainly.
std::uint8_t truncByte (double v)
{
    // Truncates first and clamps second: 126.5 becomes 126, 510 becomes 255 and -200 becomes 0.
    return (std::uint8_t) std::clamp ((int) v, 0, 255);
}

std::uint8_t lerpByte (int p, int q, float t)
{
    // t = 0 gives p and t = 1 gives q. t is not limited, so values outside 0 to 1 overshoot and
    // rely on the clamp.
    return truncByte ((float) q * t + (float) p * (1.0f - t));
}

SxRgbaPixel referenceGrey (SxRgbaPixel p, float wR, float wG, float wB, float amount)
{
    // For red 200, green 100, blue 30 and weights 0.2, 0.2, 0.6 the sum is 40 + 20 + 18 = 78.
    const float sum = (float) p.r * wR + (float) p.g * wG + (float) p.b * wB;
    const int g = std::clamp ((int) sum, 0, 255);
    // t is the share of the original colour that stays. With amount 0.85 a red of 200 over grey 78
    // gives 30 + 66.3, stored as 96. Alpha passes through unchanged.
    const float t = 1.0f - amount;
    return { p.a, lerpByte (g, p.r, t), lerpByte (g, p.g, t), lerpByte (g, p.b, t) };
}

int referenceCurve (int c, float brightness, float contrast)
{
    // Contrast 1 would divide by zero in the exponent below, and -1 would make the exponent 0, so
    // both ends stop at 0.99.
    contrast = contrast >= 1.0f ? 0.99f : (contrast <= -1.0f ? -0.99f : contrast);

    if (brightness != 0.0f)
    {
        // Negative brightness scales the level, so -0.5 turns 100 into 50. Positive brightness
        // adds that share of the distance to 255. The result is cut to a whole byte before the
        // contrast step sees it.
        const float v = brightness < 0.0f ? (brightness + 1.0f) * (float) c : (1.0f - (float) c / 255.0f) * brightness * 255.0f + (float) c;
        c = std::clamp ((int) v, 0, 255);
    }

    if (contrast == 0.0f)
        return c;

    // Contrast 0.5 gives exponent 2 and steepens the middle; -0.5 gives exponent 0.5 and flattens
    // it. The division is done in float and only then widened, which matters for exact equality.
    const double e = contrast < 0.0f ? (double) (1.0f + contrast) : (double) (1.0f / (1.0f - contrast));
    // Two mirrored power curves meet at the middle, the lower one for levels up to 127 and the
    // upper one from 128.
    const double v = c <= 127 ? 0.5 * std::pow (2.0 * c / 255.0, e) * 255.0 : (1.0 - 0.5 * std::pow (2.0 * (1.0 - c / 255.0), e)) * 255.0;
    return truncByte (v);
}

SxRgbaPixel referenceScreen (SxRgbaPixel d, SxRgbaPixel base, SxRgbaPixel top)
{
    // The inverted bytes are multiplied and the product inverted back: 100 on 100 gives 255 - 155
    // x 155 / 255 = 160.78, stored as 160.
    const auto screen = [] (int t, int b)
    { return truncByte (255.0f - (float) ((255 - t) * (255 - b)) / 255.0f); };
    const SxRgbaPixel mixed { top.a, screen (top.r, base.r), screen (top.g, base.g), screen (top.b, base.b) };
    // The top picture's alpha is both the mixed alpha and the weight over the old destination: 0
    // keeps the destination and 255 replaces it.
    const float t = (float) top.a / 255.0f;
    return { lerpByte (d.a, mixed.a, t), lerpByte (d.r, mixed.r, t), lerpByte (d.g, mixed.g, t), lerpByte (d.b, mixed.b, t) };
}

} // namespace

TEST (LiveBlends, EqualThePerPixelFormulas)
{
    const auto src = makeNoisePicture (97, 61, 31), other = makeNoisePicture (97, 61, 32);
    // The second mix has weights stretched around 0.5, which come to 0, 0.25 and 0.75 and so still
    // add up to 1.
    const struct
    {
        float wR, wG, wB, amount;
    } mixes[] = { { 0.2f, 0.2f, 0.6f, 0.85f }, { 0.2f * 2.5f - 0.5f, 0.3f * 2.5f - 0.5f, 0.5f * 2.5f - 0.5f, 1.0f }, { 0.31f, 0.5f, 0.19f, 0.93f } };

    for (const auto& m : mixes)
    {
        auto out = makePicture (97, 61);
        channelMixToGrey (out.get(), src.get(), m.wR, m.wG, m.wB, m.amount);

        for (int y = 0; y < 61; ++y)
            for (int x = 0; x < 97; ++x)
                ASSERT_EQ (out->getPixel (x, y), referenceGrey (src->getPixel (x, y), m.wR, m.wG, m.wB, m.amount)) << x << "," << y;
    }

    // Contrasts -2 and 5 lie beyond the limits and must act as -0.99 and 0.99. Brightness -1 takes
    // every colour level to 0.
    const struct
    {
        float brightness, contrast;
    } curves[] = { { 0.1225f, 0.0375f }, { -0.35f, -0.15f }, { 0.35f, 0.15f }, { 0.0f, -2.0f }, { -1.0f, 0.0f }, { 0.2f, 5.0f } };

    for (const auto& c : curves)
    {
        auto out = makePicture (97, 61);
        adjustBrightnessContrast (out.get(), src.get(), c.brightness, c.contrast);

        for (int y = 0; y < 61; ++y)
            for (int x = 0; x < 97; ++x)
            {
                const auto p = src->getPixel (x, y);
                const SxRgbaPixel expected { p.a,
                                             (std::uint8_t) referenceCurve (p.r, c.brightness, c.contrast),
                                             (std::uint8_t) referenceCurve (p.g, c.brightness, c.contrast),
                                             (std::uint8_t) referenceCurve (p.b, c.brightness, c.contrast) };
                ASSERT_EQ (out->getPixel (x, y), expected) << c.brightness << " " << c.contrast;
            }
    }

    auto screened = makeNoisePicture (97, 61, 33);
    // The blend reads and overwrites its destination, so the formula needs a copy of the pixels
    // from before.
    const auto before = std::make_unique<SxImageRgbaBytes> (*screened);
    screenBlend (screened.get(), src.get(), other.get());

    for (int y = 0; y < 61; ++y)
        for (int x = 0; x < 97; ++x)
            ASSERT_EQ (screened->getPixel (x, y), referenceScreen (before->getPixel (x, y), src->getPixel (x, y), other->getPixel (x, y)));
}

TEST (LiveBlends, EdgeCases)
{
    const SxRgbaPixel colour { 77, 200, 100, 30 };
    auto p = makePicture (2, 1, colour);

    // Source and destination are the same picture here. Amount 0 keeps the whole original colour,
    // so the later call on p still starts from it.
    channelMixToGrey (p.get(), p.get(), 0.3f, 0.3f, 0.4f, 0.0f);
    EXPECT_EQ (p->getPixel (1, 0), colour);

    auto white = makePicture (1, 1, { 9, 255, 255, 255 });
    // The sum is 765, which must stop at 255; keeping only its low byte would give 253.
    channelMixToGrey (white.get(), white.get(), 1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ (white->getPixel (0, 0), (SxRgbaPixel { 9, 255, 255, 255 }));

    // The weighted sum is -200, so grey stops at 0 while alpha stays 77.
    channelMixToGrey (p.get(), p.get(), -1.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ (p->getPixel (0, 0), (SxRgbaPixel { 77, 0, 0, 0 }));

    // Brightness 0 and contrast 0 change nothing; brightness -1 gives black.
    auto q = makeNoisePicture (16, 16, 3);
    const auto original = std::make_unique<SxImageRgbaBytes> (*q);
    adjustBrightnessContrast (q.get(), q.get(), 0.0f, 0.0f);
    EXPECT_TRUE (q->equals (original.get()));
    adjustBrightnessContrast (q.get(), q.get(), -1.0f, 0.0f);
    EXPECT_EQ (q->getPixel (5, 5), (SxRgbaPixel { original->getPixel (5, 5).a, 0, 0, 0 }));

    // Byte 127 follows the lower half, 128 the upper: contrast 0.5 (exponent 2).
    auto mid = pictureFromReds (2, 1, { 127, 128 });
    adjustBrightnessContrast (mid.get(), mid.get(), 0.0f, 0.5f);
    // Level 128 takes the upper curve: (1 - 0.5 x (254/255)^2) x 255 = 128.5, cut to 128.
    EXPECT_EQ (reds (*mid), (std::vector<int> { 126, 128 })); // 0.5 x (254/255)^2 x 255 = 126.5

    // A brightness entry that would be 510 is stored as 255, not as its low byte 254.
    auto black = makePicture (1, 1, { 255, 0, 0, 0 });
    adjustBrightnessContrast (black.get(), black.get(), 2.0f, 0.0f);
    EXPECT_EQ (black->getPixel (0, 0), (SxRgbaPixel { 255, 255, 255, 255 }));
}

TEST (LiveBlends, ScreenWithTransparentOpaqueBlackAndWhite)
{
    const auto base = makeNoisePicture (8, 8, 5);
    auto dst = makeNoisePicture (8, 8, 6);
    const auto before = std::make_unique<SxImageRgbaBytes> (*dst);

    // The top is white but fully transparent, so its colour must not show and alpha must not
    // change either.
    screenBlend (dst.get(), base.get(), makePicture (8, 8, { 0, 255, 255, 255 }).get());
    EXPECT_TRUE (dst->equals (before.get()));

    // Screening with black gives back the base: 255 - 255 x (255 - b) / 255 = b. Being opaque, it
    // also replaces the old destination completely.
    screenBlend (dst.get(), base.get(), makePicture (8, 8, { 255, 0, 0, 0 }).get());
    const auto p = base->getPixel (3, 4);
    EXPECT_EQ (dst->getPixel (3, 4), (SxRgbaPixel { 255, p.r, p.g, p.b }));

    screenBlend (dst.get(), base.get(), makePicture (8, 8, { 255, 255, 255, 255 }).get());
    EXPECT_EQ (dst->getPixel (6, 1), (SxRgbaPixel { 255, 255, 255, 255 }));
}

TEST (LiveBlends, RegionsAreClampedOrWhole)
{
    const auto src = makePicture (5, 4, { 255, 255, 0, 0 });
    const struct
    {
        // Edges are left, top, right, bottom, and both ends are included, so 2,3,2,3 is one pixel.
        // The last region is cut to columns 3 to 4 and rows 0 to 1, which makes 4 pixels. A
        // default region and the empty marker both mean the whole picture, 5 x 4 = 20.
        SxPixelRect region;
        int changedCount;
    } cases[] = { { {}, 20 }, { SxPixelRect::emptyMarker(), 20 }, { { 2.0f, 3.0f, 2.0f, 3.0f }, 1 }, { { 3.0f, -7.0f, 90.0f, 1.0f }, 4 } };

    for (const auto& c : cases)
    {
        auto dst = makePicture (5, 4, { 1, 1, 1, 1 });
        channelMixToGrey (dst.get(), src.get(), 0.5f, 0.0f, 0.0f, 1.0f, &c.region);
        int changed = 0;

        // A changed pixel has the source's alpha and grey 255 x 0.5 = 127.5, cut to 127; the fill
        // of 1 marks the untouched ones.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                changed += dst->getPixel (x, y) == SxRgbaPixel { 255, 127, 127, 127 } ? 1 : 0;

        EXPECT_EQ (changed, c.changedCount);
    }
}

TEST (ToneCurves, MasksAndSinglePixels)
{
    auto mask = makeMask (3, 1);
    mask->getData()[0] = 0;
    mask->getData()[1] = 100;
    mask->getData()[2] = 200;
    adjustBrightnessContrastAlpha (mask.get(), mask.get(), 0.2f, 0.3f);

    // The mask holds 0, 100 and 200, so x * 100 is the level that went in.
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ (mask->getValue (x, 0), referenceCurve (x * 100, 0.2f, 0.3f)) << x;

    // The shift form moves every level by brightness x 100.
    auto shifted = pictureFromReds (3, 1, { 10, 100, 250 });
    adjustBrightnessContrastShift (shifted.get(), shifted.get(), -0.2f, 0.0f);
    // The shift is -0.2 x 100 = -20, so 10 would fall to -10 and stops at 0.
    EXPECT_EQ (reds (*shifted), (std::vector<int> { 0, 80, 230 }));

    // The pixel forms cache their tables per thread and follow changed arguments.
    for (const float contrast : { 0.3f, -0.4f, 0.3f })
    {
        SxRgbaPixel pixel { 7, 40, 128, 220 };
        buildContrastCurve (&pixel, 0.1f, contrast);
        EXPECT_EQ (pixel.a, 7);
        EXPECT_EQ (pixel.r, referenceCurve (40, 0.1f, contrast));
        EXPECT_EQ (pixel.b, referenceCurve (220, 0.1f, contrast));

        std::uint8_t value = 128;
        buildContrastCurveAlpha (&value, 0.1f, contrast);
        EXPECT_EQ (value, referenceCurve (128, 0.1f, contrast));
    }

    // This form works on levels from 0 to 1 and does not round to bytes. At 0.75 with contrast 0.5
    // the upper curve gives 1 - 0.5 x 0.5^2 = 0.875.
    EXPECT_FLOAT_EQ (toneCurveValue (0.5f, 0.0f, 0.0f), 0.5f);
    EXPECT_FLOAT_EQ (toneCurveValue (0.25f, -0.5f, 0.0f), 0.125f);
    EXPECT_FLOAT_EQ (toneCurveValue (0.25f, 0.0f, 0.5f), 0.125f); // 0.5 x 0.5^2
    EXPECT_FLOAT_EQ (toneCurveValue (0.75f, 0.0f, 0.5f), 0.875f);
}

TEST (ToneCurves, ChannelMixToAlphaClampsTheWeightedSum)
{
    const auto src = makePicture (2, 2, { 0, 100, 200, 50 });
    auto mask = makeMask (2, 2, 9);
    // 100 + 200 = 300 stops at 255. The next mix gives 50 + 50 - 50 = 50, so a negative weight
    // lowers the sum before the clamp.
    channelMixToAlpha (mask.get(), src.get(), 1.0f, 1.0f, 0.0f);
    EXPECT_EQ (mask->getValue (1, 1), 255);
    channelMixToAlpha (mask.get(), src.get(), 0.5f, 0.25f, -1.0f);
    EXPECT_EQ (mask->getValue (0, 0), 50);
}

TEST (LiveBlends, ParallelEqualsOneThread)
{
    const auto src = makeNoisePicture (333, 222, 40);
    auto parallel = makePicture (333, 222);
    channelMixToGrey (parallel.get(), src.get(), 0.3f, 0.59f, 0.11f, 0.9f);
    // The curve runs in place on the grey result, so a row split that let a pixel be processed
    // twice would show up against the serial picture.
    adjustBrightnessContrast (parallel.get(), parallel.get(), 0.1f, 0.2f);

    auto serial = makePicture (333, 222);
    runOnOneThread ([&]
                    {
                        channelMixToGrey (serial.get(), src.get(), 0.3f, 0.59f, 0.11f, 0.9f);
                        adjustBrightnessContrast (serial.get(), serial.get(), 0.1f, 0.2f); });
    EXPECT_TRUE (serial->equals (parallel.get()));
}

// The whole-picture grey conversion against the per-pixel step it is defined by, over
// widths that end vector blocks part-way, weights summing past 1 or below 0, amounts that
// keep, halve, overshoot and undo the grey, and a region that starts inside a row.
TEST (ToneCurves, ChannelMixToGreyEqualsThePerPixelStep)
{
    const struct
    {
        float red, green, blue, amount;
    } mixes[] = { { 0.299f, 0.587f, 0.114f, 1.0f }, { 0.9f, 0.8f, 0.7f, 0.5f }, { -0.4f, 1.3f, 0.2f, 1.7f }, { 0.0f, 0.0f, 0.0f, 0.0f }, { 0.33f, 0.33f, 0.34f, -0.6f } };

    for (const int width : { 1, 7, 8, 9, 33 })
        for (const auto& m : mixes)
        {
            const auto src = makeNoisePicture (width, 5, (unsigned) width);
            auto dst = makePicture (width, 5);
            channelMixToGrey (dst.get(), src.get(), m.red, m.green, m.blue, m.amount);
            // The step is built once from the same weights and amount, then applied to single
            // source pixels, so it serves as the definition of the result.
            const tonesteps::GreyMix step (m.red, m.green, m.blue, m.amount);

            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ (dst->getPixel (x, y), step (src->getPixel (x, y))) << width << " wide, at " << x << "," << y << ", amount " << m.amount;
        }

    // Only the region's pixels change.
    const auto src = makeNoisePicture (40, 6, 3);
    auto dst = makePicture (40, 6, { 1, 2, 3, 4 });
    const SxPixelRect region { 3.0f, 1.0f, 29.0f, 4.0f };
    channelMixToGrey (dst.get(), src.get(), 0.5f, 0.3f, 0.2f, 0.8f, &region);
    const tonesteps::GreyMix step (0.5f, 0.3f, 0.2f, 0.8f);

    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 40; ++x)
        {
            // Both edges count as inside, which gives 27 columns by 4 rows, 108 pixels; the others
            // must keep the fill 1, 2, 3, 4.
            const bool inside = x >= 3 && x <= 29 && y >= 1 && y <= 4;
            ASSERT_EQ (dst->getPixel (x, y), inside ? step (src->getPixel (x, y)) : SxRgbaPixel (1, 2, 3, 4)) << x << "," << y;
        }
}

// The one-pass grey, tint and curve against its three calls, with and without the tint
// and the curve, over widths that end vector blocks part-way, in place and not.
TEST (ToneCurves, GreyTintAndCurveEqualsItsThreeSteps)
{
    // The cases cover tint with curve, tint alone, curve alone and neither, then a tint strength
    // above 1 with a negative contrast.
    const struct
    {
        float tintStrength, brightness, contrast;
    } cases[] = { { 0.6f, 0.2f, 0.3f }, { 0.6f, 0.0f, 0.0f }, { 0.0f, -0.4f, 0.5f }, { 0.0f, 0.0f, 0.0f }, { 1.3f, 0.7f, -0.35f } };
    const SxRgbaPixel tint { 255, 210, 160, 90 };

    for (const int width : { 1, 7, 9, 33 })
        for (const auto& c : cases)
            for (const bool inPlace : { false, true })
            {
                const auto src = makeNoisePicture (width, 3, (unsigned) width + 7);
                auto expected = makePicture (width, 3);
                // The reference order is grey, tint, curve. Each step stores clamped bytes that
                // the next one reads, so the one-pass form must round at the same points.
                channelMixToGrey (expected.get(), src.get(), 0.4f, 0.45f, 0.3f, 0.8f);
                splitTintByLuminance (expected.get(), tint, c.tintStrength);
                adjustBrightnessContrast (expected.get(), expected.get(), c.brightness, c.contrast);

                // In place, the destination starts as a copy of the source and is passed as both
                // arguments, so src stays as it was.
                auto dst = inPlace ? std::make_unique<SxImageRgbaBytes> (*src) : makePicture (width, 3);
                greyTintAndCurve (dst.get(), inPlace ? dst.get() : src.get(), 0.4f, 0.45f, 0.3f, 0.8f, tint, c.tintStrength, c.brightness, c.contrast);
                EXPECT_TRUE (dst->equals (expected.get())) << width << " wide, tint " << c.tintStrength << ", brightness " << c.brightness << ", contrast " << c.contrast << (inPlace ? ", in place" : "");
            }
}

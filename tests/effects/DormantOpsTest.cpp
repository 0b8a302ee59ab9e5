#include "PixelTestSupport.h"

#include "effects/ColourConversions.h"
#include "effects/DormantToneOps.h"
#include "effects/MoreBlurs.h"
#include "effects/RandomSources.h"
#include "effects/ValueNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace corvane;
using namespace corvane::test;

TEST (ColourConversions, TablesAndSpaces)
{
    SxRgbaPixel p { 255, 200, 100, 0 };
    blendPixelThroughTables (&p, { 128, 255, 255, 255 });
    EXPECT_EQ (p, SxRgbaPixel (255, 227, 177, 128));

    EXPECT_NEAR (getToneRampRising()[382], 254.667f, 0.01f);
    EXPECT_NEAR (getToneRampFalling()[383], 254.667f, 0.01f);

    int r = 255, g = 0, b = 0;
    rgbToHsvInts (r, g, b);
    EXPECT_EQ (r, 0);
    EXPECT_EQ (g, 255);
    r = 0, g = 0, b = 255;
    rgbToHsvInts (r, g, b);
    EXPECT_EQ (r, 240);
    r = g = b = 77;
    rgbToHsvInts (r, g, b);
    EXPECT_EQ (g, 0);

    for (const SxRgbaPixel colour : { SxRgbaPixel (9, 200, 40, 90), SxRgbaPixel (9, 10, 250, 130), SxRgbaPixel (9, 60, 60, 60) })
    {
        auto q = colour;
        rgbToHslBytes (&q);
        hslToRgbBytes (&q);
        EXPECT_EQ (q.a, 9);
        EXPECT_NEAR (q.r, colour.r, 3);
        EXPECT_NEAR (q.g, colour.g, 3);
        EXPECT_NEAR (q.b, colour.b, 3);
    }

    double x, y, z, l, a, bStar;
    rgbToXyz (1.0, 1.0, 1.0, x, y, z);
    xyzToLab (x, y, z, l, a, bStar);
    EXPECT_NEAR (l, 100.0, 0.1);
    EXPECT_NEAR (a, 0.0, 0.5);
}

TEST (DormantToneOps, TonesAndGradientMaps)
{
    auto picture = makePicture (2, 1);
    picture->setPixel ({ 200, 0, 0, 0 }, 0, 0);
    picture->setPixel ({ 100, 255, 255, 255 }, 1, 0);
    gradientMapTwoColours (picture.get(), { 255, 10, 20, 30 }, { 255, 250, 240, 230 });
    EXPECT_EQ (picture->getPixel (0, 0), SxRgbaPixel (200, 10, 20, 30));
    EXPECT_NEAR (picture->getPixel (1, 0).r, 250, 1);

    SxRgbaPixel white { 40, 255, 255, 255 };
    tintPixelByLuminanceTable (&white, { 255, 1, 2, 3 });
    EXPECT_EQ (white, SxRgbaPixel (255, 255, 255, 255));

    SxRgbaPixel dark { 70, 20, 20, 20 };
    tintPixelByLuminance (&dark, { 255, 200, 0, 0 }, 0.0f);
    EXPECT_EQ (dark, SxRgbaPixel (70, 20, 20, 20));

    auto stops = makePicture (256, 1);
    for (int x = 0; x < 256; ++x)
        stops->setPixel ({ 255, (std::uint8_t) x, (std::uint8_t) x, (std::uint8_t) x }, x, 0);
    gradientMapStops ({ { 255, 0, 0, 0 }, { 255, 255, 0, 0 }, { 255, 0, 255, 0 }, { 255, 0, 0, 255 }, { 255, 255, 255, 255 } }, stops.get());
    EXPECT_EQ (stops->getPixel (0, 0), SxRgbaPixel (255, 0, 0, 0));
    EXPECT_EQ (stops->getPixel (255, 0), SxRgbaPixel (255, 255, 255, 255));
}

TEST (DormantToneOps, RandomCurvesFollowTheSeed)
{
    std::uint8_t a[3][256], b[3][256], flat[3][256];
    buildRandomToneCurves (5, { 1.0f, 1.0f, 1.0f }, a);
    buildRandomToneCurves (5, { 1.0f, 1.0f, 1.0f }, b);
    buildRandomToneCurves (5, { 0.0f, 0.0f, 0.0f }, flat);
    EXPECT_EQ (std::memcmp (a, b, sizeof (a)), 0);

    for (int v = 0; v < 256; ++v)
        EXPECT_EQ (flat[0][v], v);

    EXPECT_EQ (a[0][0], 0);
    EXPECT_EQ (a[0][255], 255);
}

TEST (DormantToneOps, KeysThresholdsAndWeights)
{
    auto picture = makePicture (3, 1);
    picture->setPixel ({ 255, 250, 10, 10 }, 0, 0);
    picture->setPixel ({ 255, 10, 250, 10 }, 1, 0);
    picture->setPixel ({ 255, 128, 128, 128 }, 2, 0);
    auto mask = makeMask (3, 1);

    colourKeyMask (picture.get(), mask.get(), { 255, 255, 0, 0 }, 20, 200);
    EXPECT_EQ (mask->getValue (0, 0), 200);
    EXPECT_EQ (mask->getValue (1, 0), 55);

    mask->fill (0);
    hueKeyMask (picture.get(), mask.get(), 120, 10, 9);
    EXPECT_EQ (mask->getValue (1, 0), 9);
    EXPECT_EQ (mask->getValue (2, 0), 0);

    mask->fill (0);
    colourDistanceMask (picture.get(), mask.get(), { { 255, 128, 128, 128 } }, 5.0f);
    EXPECT_EQ (mask->getValue (2, 0), 255);
    EXPECT_EQ (mask->getValue (0, 0), 0);

    hueGreyKeyMask (picture.get(), mask.get(), { { 255, 250, 0, 0 } }, 10, 0.5f, 255);
    EXPECT_EQ (mask->getValue (0, 0), 255);
    EXPECT_EQ (mask->getValue (1, 0), 0);

    auto bytes = makeMask (4, 1);
    bytes->setValue (10, 0, 0);
    bytes->setValue (50, 1, 0);
    bytes->setValue (99, 2, 0);
    bytes->setValue (100, 3, 0);
    thresholdAlpha (bytes.get(), 50, 100, 255);
    EXPECT_EQ (bytes->getValue (0, 0), 0);
    EXPECT_EQ (bytes->getValue (1, 0), 255);
    EXPECT_EQ (bytes->getValue (2, 0), 255);
    EXPECT_EQ (bytes->getValue (3, 0), 0);

    EXPECT_EQ (bandWeight ({ 255, 0, 0, 0 }, 0.2f, 0.8f), 0.0f);
    EXPECT_NEAR (bandWeight ({ 255, 128, 128, 128 }, 0.2f, 0.8f), 1.0f, 0.02f);
    EXPECT_EQ (lowPassWeight ({ 255, 255, 255, 255 }, 0.8f, 0.2f), 1.0f);
    EXPECT_EQ (lowPassWeight ({ 255, 0, 0, 0 }, 0.8f, 0.2f), 0.0f);
}

TEST (DormantToneOps, HueShiftAndNoiseFills)
{
    SxRgbaPixel p { 255, 200, 60, 30 };
    shiftHuePixel (&p, 0.0f);
    EXPECT_NEAR (p.r, 200, 3);
    EXPECT_NEAR (p.g, 60, 3);

    auto noise = makeMask (64, 48);
    valueNoiseAlpha (noise.get(), 3, {});
    auto again = makeMask (64, 48);
    valueNoiseAlpha (again.get(), 3, {});
    EXPECT_EQ (std::memcmp (noise->getData(), again->getData(), noise->getNumPixels()), 0);

    auto colour = makePicture (32, 32);
    colourValueNoise (colour.get(), 10.0f, 1.0f, 4);
    EXPECT_NE (colour->getPixel (3, 3), colour->getPixel (29, 29));

    auto alpha = makeMask (40, 30, 100);
    applyGrainToAlpha (alpha.get(), makeMask (40, 30, 127).get(), 6.0f, 1.0f, 0, 1.0f);
    EXPECT_EQ (alpha->getValue (5, 5), 100);
    applyGrainToAlpha (alpha.get(), makeMask (40, 30, 227).get(), 6.0f, 1.0f, 0, 1.0f);
    EXPECT_EQ (alpha->getValue (5, 5), 200);

    auto shape = makeMask (20, 1);
    for (int x = 0; x < 10; ++x)
        shape->setValue (255, x, 0);
    auto cut = makeMask (20, 1, 200);
    cutNoiseGaps (shape.get(), cut.get(), {}, 100.0f);
    EXPECT_EQ (cut->getValue (5, 0), 200);
}

//==============================================================================
// Each operation against values worked out by hand from its definition.

TEST (DormantToneOps, WeightedAndGreyDrivenTints)
{
    // The ramp colour (black, tint, white by (R + G + B) / 765) with alpha tint.A x strength,
    // laid over the pixel: c = trunc (ramp.c x A / 255) + trunc (c x (1 - A / 255)).
    struct Case
    {
        SxRgbaPixel pixel, tint;
        float strength;
        SxRgbaPixel expected;
    };
    const Case weighted[] = {
        // Sum 180: t = 0.4706 toward the tint from black, 94 and 47; A = 127.
        { { 90, 30, 60, 90 }, { 255, 200, 100, 0 }, 0.5f, { 90, 61, 53, 45 } },
        // Sum 650: t = 0.3007 toward the tint from white; A = 255 gives the ramp itself.
        { { 255, 200, 210, 240 }, { 255, 0, 100, 200 }, 1.0f, { 255, 178, 208, 238 } },
        { { 90, 30, 60, 90 }, { 255, 200, 100, 0 }, 0.0f, { 90, 30, 60, 90 } },
    };
    for (const auto& c : weighted)
    {
        auto p = c.pixel;
        tintPixelByLuminanceWeighted (&p, c.tint, c.strength);
        EXPECT_EQ (p, c.expected) << c.strength;
    }

    // White moved toward the tint by 1 - grey / 255, then the pixel toward that by 0.5:
    // grey 60 gives 136, 98, 212 (alpha the pixel's), halfway from 90, 60, 30.
    auto picture = makePicture (3, 1);
    picture->setPixel ({ 200, 90, 60, 30 }, 0, 0);
    picture->setPixel ({ 255, 0, 0, 0 }, 1, 0);
    picture->setPixel ({ 255, 255, 255, 255 }, 2, 0);
    tintTowardWhiteByGrey (picture.get(), { 255, 100, 50, 200 }, 0.5f);
    EXPECT_EQ (picture->getPixel (0, 0), SxRgbaPixel (200, 113, 79, 121));
    EXPECT_EQ (picture->getPixel (1, 0), SxRgbaPixel (255, 50, 25, 100)) << "black takes the tint itself";
    EXPECT_EQ (picture->getPixel (2, 0), SxRgbaPixel (255, 255, 255, 255)) << "white stays white";
}

TEST (DormantToneOps, RandomTonesApplyTheRaisedCosineCurves)
{
    // v + o w(v) with o = (r x 0.7 - 0.35) x strength x 128, r the position random of
    // (channel, seed): w(64) = 1/2, w(128) = 1 - (1 - cos (pi / 128)) / 2, w(192) = 1 -
    // (1 - cos (65 pi / 128)) / 2; the ends stay.
    constexpr int seed = 9;
    const ToneStrengths strengths { 1.0f, 0.5f, 0.25f };
    const double pi = 3.141592653589793;
    const auto offset = [&] (int channel, float strength)
    { return ((double) positionRandom (channel, seed) * 0.7 - 0.35) * strength * 128.0; };
    const auto curve = [] (int v, double o, double w)
    { return (std::uint8_t) std::clamp ((int) (v + o * w), 0, 255); };

    const double o[3] = { offset (0, 1.0f), offset (1, 0.5f), offset (2, 0.25f) };
    ASSERT_NE ((int) o[0], 0) << "a seed that moves the curve";
    const SxRgbaPixel expected (77, curve (64, o[0], 0.5), curve (128, o[1], 1.0 - (1.0 - std::cos (pi / 128.0)) / 2.0), curve (192, o[2], 1.0 - (1.0 - std::cos (65.0 * pi / 128.0)) / 2.0));

    SxRgbaPixel pixel { 77, 64, 128, 192 };
    randomTonePixel (&pixel, seed, strengths);
    EXPECT_EQ (pixel, expected);

    SxRgbaPixel ends { 5, 0, 255, 0 };
    randomTonePixel (&ends, seed, strengths);
    EXPECT_EQ (ends, SxRgbaPixel (5, 0, 255, 0));

    // The whole picture: every pixel as the one-pixel form, alpha kept, the source untouched;
    // zero strengths change nothing.
    auto source = makeNoisePicture (37, 5, 3);
    const auto before = std::make_unique<SxImageRgbaBytes> (*source);
    auto toned = makePicture (37, 5);
    randomToneImage (toned.get(), source.get(), seed, strengths);
    EXPECT_TRUE (source->equals (before.get()));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 37; ++x)
        {
            auto one = source->getPixel (x, y);
            randomTonePixel (&one, seed, strengths);
            ASSERT_EQ (toned->getPixel (x, y), one) << x << "," << y;
        }
    EXPECT_EQ (toned->getPixel (0, 0).a, source->getPixel (0, 0).a);

    randomToneImage (toned.get(), source.get(), seed, {});
    EXPECT_TRUE (toned->equals (source.get()));
}

TEST (DormantToneOps, BrightnessAndContrastCurve)
{
    // v = c / 255 through 0.5 (2v)^e, mirrored above 0.5; e = 1 / (1 - contrast) for a
    // positive contrast, contrast + 1 for a negative one. Brightness below 0 scales by
    // brightness + 1, above 0 adds (1 - c / 255) x brightness x 255.
    struct Case
    {
        float brightness, contrast;
        std::uint8_t in, out;
    };
    const Case cases[] = {
        { 0.0f, 0.5f, 0, 0 },
        { 0.0f, 0.5f, 64, 32 }, // 0.5 x 0.502^2 x 255 = 32.1
        { 0.0f, 0.5f, 128, 128 },
        { 0.0f, 0.5f, 191, 222 },
        { 0.0f, 0.5f, 255, 255 },
        { 0.0f, -0.5f, 64, 90 }, // 0.5 x 0.502^0.5 x 255 = 90.3
        { 0.0f, -0.5f, 191, 164 },
        { -0.5f, 0.0f, 201, 100 }, // half of 201
        { 0.5f, 0.0f, 50, 152 }, // 50 + 0.804 x 127.5
        { 0.0f, 5.0f, 64, 0 }, // limited to 0.99: e = 100
        { 0.0f, 5.0f, 128, 168 },
    };
    for (const auto& c : cases)
    {
        for (const float first : { 0.0f, 7.0f }) // the first factor is not used
        {
            auto picture = makePicture (1, 1, { 33, c.in, c.in, c.in });
            brightnessContrastCurve (picture.get(), first, c.brightness, c.contrast);
            EXPECT_EQ (picture->getPixel (0, 0), SxRgbaPixel (33, c.out, c.out, c.out)) << c.brightness << " " << c.contrast << " " << (int) c.in;
        }
    }

    // Neither brightness nor contrast: every byte stays.
    auto ramp = makePicture (256, 1);
    for (int x = 0; x < 256; ++x)
        ramp->setPixel ({ 255, (std::uint8_t) x, (std::uint8_t) (255 - x), (std::uint8_t) x }, x, 0);
    const auto before = std::make_unique<SxImageRgbaBytes> (*ramp);
    brightnessContrastCurve (ramp.get(), 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE (ramp->equals (before.get()));
}

TEST (DormantToneOps, OverlayMixThenTone)
{
    // a = first / 255 over the second byte b: b + (a - 0.5) b above a half, else
    // b - (1 - b / 255) x 255 x (1 - 2a); clamped, then once more with the result over itself.
    // 200 over 100: 128.43, then 128.90; 50 over 100: 5.78, then below 0; 128 over 200:
    // 200.39, then above 255.
    const SxRgbaPixel first { 255, 200, 50, 128 }, second { 9, 100, 100, 200 };
    struct Case
    {
        std::uint8_t alpha;
        float amount, strength;
        SxRgbaPixel expected;
    };
    const Case cases[] = {
        { 255, 1.0f, 0.0f, { 255, 128, 0, 255 } },
        { 255, 0.5f, 0.0f, { 255, 164, 25, 191 } }, // halfway from the first picture
        { 0, 1.0f, 0.0f, { 0, 200, 50, 128 } }, // weighted by the first picture's alpha
        // Toned at strength 1: the ramp colour of sum 383, 99.9 % of the tint from white.
        { 255, 1.0f, 1.0f, { 255, 100, 100, 100 } },
    };
    for (const auto& c : cases)
    {
        auto picture = makePicture (1, 1, { c.alpha, first.r, first.g, first.b });
        const auto other = makePicture (1, 1, second);
        auto unread = makePicture (1, 1, { 255, 1, 2, 3 });
        overlayAndTone (picture.get(), other.get(), unread.get(), c.amount, { 255, 100, 100, 100 }, c.strength);
        EXPECT_EQ (picture->getPixel (0, 0), c.expected) << (int) c.alpha << " " << c.amount << " " << c.strength;

        auto again = makePicture (1, 1, { c.alpha, first.r, first.g, first.b });
        overlayAndTone (again.get(), other.get(), nullptr, c.amount, { 255, 100, 100, 100 }, c.strength);
        EXPECT_EQ (again->getPixel (0, 0), c.expected) << "the third picture is not read";
    }
}

TEST (DormantToneOps, SoftLightInFixedPoint)
{
    // With m (x, y) = x y / 255 rounded: m (255 - b, m (b, a)) + m (b, 255 - m (255 - b, 255 - a)).
    struct Case
    {
        std::uint8_t b, a, expected;
    };
    const Case cases[] = {
        { 100, 128, 100 }, // 30 + 70
        { 100, 255, 161 }, // 61 + 100
        { 100, 0, 39 }, // 0 + m (100, 100)
        { 60, 200, 86 }, // 36 + 50
        { 0, 9, 0 },
        { 255, 9, 255 },
        { 1, 128, 2 },
    };
    auto picture = makePicture ((int) std::size (cases), 1);
    auto blend = makePicture ((int) std::size (cases), 1);
    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        const auto& c = cases[i];
        picture->setPixel ({ (std::uint8_t) (10 + i), c.b, c.b, c.b }, i, 0);
        blend->setPixel ({ 3, c.a, c.a, c.a }, i, 0);
    }
    auto out = makePicture ((int) std::size (cases), 1);
    softLightBlend (out.get(), picture.get(), blend.get());
    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        const auto& c = cases[i];
        EXPECT_EQ (out->getPixel (i, 0), SxRgbaPixel ((std::uint8_t) (10 + i), c.expected, c.expected, c.expected)) << (int) c.b << " over " << (int) c.a;
    }

    // The masked form is the blend against mid-grey at opacity mask x amount >> 8:
    // (s o + c (255 - o)) / 255. At full opacity it equals the plain blend over grey.
    const auto noise = makeNoisePicture (64, 4, 8);
    const auto grey = makePicture (64, 4, { 255, 128, 128, 128 });
    auto plain = makePicture (64, 4);
    softLightBlend (plain.get(), noise.get(), grey.get());
    auto masked = makePicture (64, 4);
    softLightBlendMasked (masked.get(), noise.get(), makeMask (64, 4, 255).get(), 256);
    EXPECT_TRUE (masked->equals (plain.get()));
    softLightBlendMasked (masked.get(), noise.get(), makeMask (64, 4, 0).get(), 256);
    EXPECT_TRUE (masked->equals (noise.get())) << "no opacity, no change";

    // Byte 1 blends to 2: half opacity (255 x 128 >> 8 = 127) gives (2 x 127 + 128) / 255 = 1.
    struct Partial
    {
        std::uint8_t mask;
        int amount;
        std::uint8_t expected;
    };
    for (const auto p : { Partial { 255, 256, 2 }, Partial { 255, 128, 1 }, Partial { 200, 300, 1 }, Partial { 255, 999, 2 } })
    {
        auto one = makePicture (1, 1);
        softLightBlendMasked (one.get(), makePicture (1, 1, { 7, 1, 1, 1 }).get(), makeMask (1, 1, p.mask).get(), p.amount);
        EXPECT_EQ (one->getPixel (0, 0), SxRgbaPixel (7, p.expected, p.expected, p.expected)) << (int) p.mask << " " << p.amount;
    }
}

TEST (DormantToneOps, FloatColourDistanceMaskAndGreyLevel)
{
    // The float picture is measured as its byte twin is; values between bytes count too.
    SxImageRgbaFloat floats (4, 1);
    floats.setPixel (255.0f, 128.0f, 128.0f, 128.0f, 0, 0);
    floats.setPixel (255.0f, 128.4f, 127.6f, 128.2f, 1, 0);
    floats.setPixel (255.0f, 250.0f, 10.0f, 10.0f, 2, 0);
    floats.setPixel (0.0f, 20.0f, 200.0f, 30.0f, 3, 0);
    auto mask = makeMask (4, 1, 7);
    colourDistanceMaskFloat (&floats, mask.get(), { { 255, 128, 128, 128 }, { 0, 20, 200, 30 } }, 5.0f);
    EXPECT_EQ (mask->getValue (0, 0), 255);
    EXPECT_EQ (mask->getValue (1, 0), 255);
    EXPECT_EQ (mask->getValue (2, 0), 7) << "far from both keys: left as it was";
    EXPECT_EQ (mask->getValue (3, 0), 255) << "alpha is not compared";

    auto bytes = makePicture (4, 1);
    for (int x = 0; x < 4; ++x)
    {
        const auto p = floats.getPixel (x, 0);
        bytes->setPixel ({ (std::uint8_t) p.v[0], (std::uint8_t) std::lround (p.v[1]), (std::uint8_t) std::lround (p.v[2]), (std::uint8_t) std::lround (p.v[3]) }, x, 0);
    }
    auto byteMask = makeMask (4, 1, 7);
    colourDistanceMask (bytes.get(), byteMask.get(), { { 255, 128, 128, 128 }, { 0, 20, 200, 30 } }, 5.0f);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ (byteMask->getValue (x, 0), mask->getValue (x, 0)) << x;

    // The integer mean over 255; alpha plays no part.
    EXPECT_FLOAT_EQ (greyLevelOf ({ 0, 10, 20, 31 }), 20.0f / 255.0f);
    EXPECT_FLOAT_EQ (greyLevelOf ({ 0, 255, 255, 255 }), 1.0f);
    EXPECT_FLOAT_EQ (greyLevelOf ({ 255, 1, 1, 0 }), 0.0f);
}

TEST (DormantToneOps, DitheredCurveStaysWithinItsDither)
{
    // x = clamp (1 - v / (high - low)); byte = (1 - (1 - x)^2) x 255 plus a dither in
    // [-1.5, 1.5), truncated and clamped.
    struct Case
    {
        std::uint8_t v;
        int lowest, highest;
    };
    const Case cases[] = {
        { 0, 253, 255 }, // 255
        { 50, 189, 192 }, // x = 0.5: 191.25
        { 100, 0, 1 }, // x = 0
        { 200, 0, 1 }, // beyond the range: clamped to x = 0
    };
    for (const auto& c : cases)
    {
        auto mask = makeMask (64, 4, c.v);
        ditheredCurveAlpha (mask.get(), 20, 120);
        std::set<int> seen;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const int b = mask->getValue (x, y);
                ASSERT_GE (b, c.lowest) << (int) c.v;
                ASSERT_LE (b, c.highest) << (int) c.v;
                seen.insert (b);
            }
        EXPECT_GT (seen.size(), 1u) << "dithered: " << (int) c.v;
    }

    auto same = makeMask (3, 1, 80);
    ditheredCurveAlpha (same.get(), 40, 40);
    EXPECT_EQ (same->getValue (1, 0), 80) << "an empty range changes nothing";
}

TEST (DormantToneOps, HueShiftOfAPicture)
{
    // The hue byte (256 a turn) moves by trunc (amount x 100): 85 takes red to green, 170
    // to blue; alpha stays and the source is not touched.
    auto picture = makePicture (3, 2, { 200, 255, 0, 0 });
    picture->setPixel ({ 9, 128, 128, 128 }, 2, 1);
    const auto before = std::make_unique<SxImageRgbaBytes> (*picture);
    struct Case
    {
        float amount;
        SxRgbaPixel red;
    };
    for (const auto c : { Case { 0.85f, { 200, 0, 255, 0 } }, Case { 1.7f, { 200, 0, 0, 255 } }, Case { 0.0f, { 200, 255, 0, 0 } } })
    {
        auto shifted = makePicture (2, 2, { 1, 2, 3, 4 });
        shiftHueImage (picture.get(), shifted.get(), c.amount);
        EXPECT_TRUE (picture->equals (before.get()));
        for (const auto& at : { juce::Point<int> (0, 0), juce::Point<int> (1, 1) })
        {
            const auto p = shifted->getPixel (at.x, at.y);
            EXPECT_EQ (p.a, c.red.a);
            EXPECT_NEAR (p.r, c.red.r, 4) << c.amount;
            EXPECT_NEAR (p.g, c.red.g, 4) << c.amount;
            EXPECT_NEAR (p.b, c.red.b, 4) << c.amount;
        }
    }

    // Grey has no hue to move.
    auto grey = makePicture (1, 1);
    shiftHueImage (makePicture (1, 1, { 9, 128, 128, 128 }).get(), grey.get(), 0.85f);
    EXPECT_NEAR (grey->getPixel (0, 0).r, 128, 2);
    EXPECT_NEAR (grey->getPixel (0, 0).b, 128, 2);
}

TEST (DormantToneOps, SwatchesFillAGridColumnByColumn)
{
    // 40 x 22: cells of 2 x 2; colour i in column i / 11, row i % 11.
    auto picture = makePicture (40, 22, { 255, 1, 1, 1 });
    std::vector<SxRgbaPixel> colours;
    for (int i = 0; i < 13; ++i)
        colours.push_back ({ 255, (std::uint8_t) (10 * i + 10), 0, 0 });
    drawColourSwatches (picture.get(), colours);

    struct Probe
    {
        int x, y;
        std::uint8_t red;
    };
    const Probe probes[] = {
        { 0, 0, 10 }, // colour 0
        { 1, 1, 10 },
        { 0, 2, 20 }, // colour 1, the next row
        { 1, 21, 110 }, // colour 10, the last row of the first column
        { 2, 0, 120 }, // colour 11 starts the second column
        { 3, 1, 120 },
        { 2, 2, 130 }, // colour 12
        { 3, 3, 130 },
        { 2, 4, 1 }, // nothing beyond
        { 4, 0, 1 },
        { 39, 21, 1 },
    };
    for (const auto& p : probes)
        EXPECT_EQ (picture->getPixel (p.x, p.y).r, p.red) << p.x << "," << p.y;
}

TEST (DormantToneOps, ValueNoiseRowsSampleTheNoiseAtTheScaledPlace)
{
    // Lacunarity 20 and scale 10 with the given octaves and persistence, sampled at
    // (x, y) x factor / scale, as trunc (noise x 65535) / 257.
    ValueNoise noise;
    noise.init (6);
    noise.setLacunarity (20.0f);
    noise.setScale (10.0f);
    noise.setOctaves (3);
    noise.setPersistence (0.6f);

    auto rows = makeMask (48, 6);
    valueNoiseRows (rows.get(), 4.0f, 2.0f, 3, 0.6f, 6);
    std::set<int> values;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 48; ++x)
        {
            const int expected = std::clamp ((int) (noise.sample ((float) x * 0.5f, (float) y * 0.5f) * 65535.0f) / 257, 0, 255);
            ASSERT_EQ (rows->getValue (x, y), expected) << x << "," << y;
            values.insert (expected);
        }
    EXPECT_GT (values.size(), 8u) << "a field, not a constant";

    // Twice the factor samples twice as far: the same as every other place.
    auto doubled = makeMask (24, 3);
    valueNoiseRows (doubled.get(), 4.0f, 4.0f, 3, 0.6f, 6);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ (doubled->getValue (x, y), rows->getValue (2 * x, 2 * y)) << x << "," << y;

    auto untouched = makeMask (4, 4, 9);
    valueNoiseRows (untouched.get(), 0.0f, 1.0f, 3, 0.6f, 6);
    EXPECT_EQ (untouched->getValue (2, 2), 9) << "no scale, no noise";
}

TEST (MoreBlurs, KeepFlatPicturesAndSpreadDetail)
{
    auto flat = makePicture (30, 20, { 255, 90, 120, 150 });
    auto out = makePicture (30, 20);
    stackBlurRgba (flat.get(), out.get(), 4.0f);
    EXPECT_TRUE (out->equals (flat.get()));
    boxBlurRgbaWeighted (flat.get(), out.get(), 3.0f);
    EXPECT_EQ (out->getPixel (0, 0), SxRgbaPixel (255, 90, 120, 150));

    // A dot spreads along the direction of a motion blur.
    auto dot = makePicture (21, 21, { 255, 0, 0, 0 });
    dot->setPixel ({ 255, 255, 255, 255 }, 10, 10);
    motionBlurRgba (dot.get(), out.get(), 4.0f, 0.0f, true);
    EXPECT_GT (out->getPixel (7, 10).r, 0);
    EXPECT_EQ (out->getPixel (10, 7).r, 0);

    stackBlurRgba (dot.get(), out.get(), 2.0f);
    EXPECT_GT (out->getPixel (10, 10).r, out->getPixel (11, 10).r);
    EXPECT_GT (out->getPixel (11, 10).r, 0);
    EXPECT_EQ (out->getPixel (13, 10).r, 0);

    FloatPlane plane (5, 5), blurred (5, 5);
    for (int i = 0; i < 25; ++i)
        plane.values[(size_t) i] = (float) i;
    boxBlurFloatPlane (plane, blurred, 1.0f);
    EXPECT_FLOAT_EQ (blurred.row (0)[0], (0.0f + 1.0f + 5.0f + 6.0f) / 4.0f);
    hannBlurFloatPlane (plane, blurred, 2.0f);
    EXPECT_NEAR (blurred.row (2)[2], 12.0f, 1.0e-4f);

    ShortPlane shorts (3, 1), shortOut (3, 1);
    shorts.values = { 0, 3, 0 };
    boxBlurShortPlane (shorts, shortOut, 1.0f);
    EXPECT_EQ (shortOut.values[0], 1);

    auto mask = makeMask (9, 9);
    mask->setValue (255, 4, 4);
    blurAlphaGaussian (mask.get(), 1.0f);
    EXPECT_LT (mask->getValue (4, 4), 255);
    EXPECT_GT (mask->getValue (5, 4), 0);

    auto blended = makePicture (30, 20);
    blurRgbaBlended (flat.get(), blended.get(), 2.5f);
    EXPECT_TRUE (blended->equals (flat.get()));

    auto glowing = makePicture (40, 40, { 255, 0, 0, 0 });
    auto bright = makePicture (40, 40, { 255, 0, 0, 0 });
    bright->fillRect ({ 15.0f, 15.0f, 24.0f, 24.0f }, { 255, 255, 255, 255 });
    glowFromHighlights (glowing.get(), bright.get(), { 255, 255, 200, 100 }, 0.3f, 6.0f, 1.0f);
    EXPECT_GT (glowing->getPixel (20, 20).r, 0);
    EXPECT_EQ (glowing->getPixel (0, 0).r, 0);
}

#include "PixelTestSupport.h"

#include "effects/ColourConversions.h"
#include "effects/DormantToneOps.h"
#include "effects/MoreBlurs.h"

#include <gtest/gtest.h>

#include <cmath>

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

#include "library/filters/CImgBridge.h"
#include "library/filters/AnisotropicSmoothing.h"
#include "library/filters/ContourSketch.h"
#include "library/filters/TensorSmoothing.h"

#include "FilterTestSupport.h"

#define cimg_display 0
#define cimg_verbosity 0
#include <CImg.h>

#include <cmath>
#include <limits>
#include <set>

using namespace corvane;
using namespace corvane::test;
using cimg_library::CImg;

namespace
{
// A soft diagonal structure with noise, so fields and gradients have directions.
Picture structuredPicture (int w, int h, unsigned seed)
{
    auto p = randomPicture (w, h, seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            auto& px = p->getLinePointer (y)[x];
            const int band = ((x + y) / 6) % 2 == 0 ? 60 : 190;
            px.r = (std::uint8_t) (band + px.r % 30);
            px.g = (std::uint8_t) (band / 2 + px.g % 30);
            px.b = (std::uint8_t) (255 - band - px.b % 30);
        }
    return p;
}

Mask greyOf (const SxImageRgbaBytes& p)
{
    return std::make_unique<SxImageAlphaByte> (&p);
}

std::vector<std::uint8_t> bytesOf (const SxImageAlphaByte& m)
{
    return { m.getData(), m.getData() + m.getNumPixels() };
}

// A field of one tensor everywhere.
CImgFloats constantField (int w, int h, float a, float b, float c)
{
    CImgFloats f ((unsigned) w, (unsigned) h, 1, 3);
    f.get_shared_channel (0).fill (a);
    f.get_shared_channel (1).fill (b);
    f.get_shared_channel (2).fill (c);
    return f;
}
} // namespace

TEST (CImgBridge, ConversionsRoundTripInPlaneOrder)
{
    const auto mask = randomMask (13, 7, 1);
    CImgBytes bytes;
    cimgFromAlpha (bytes, mask.get());
    SxImageAlphaByte back (13, 7);
    alphaFromCimg (bytes, &back);
    EXPECT_EQ (bytesOf (back), bytesOf (*mask));

    CImgFloats floats;
    cimgFloatFromAlpha (floats, mask.get());
    EXPECT_FLOAT_EQ (floats (3, 2), (float) mask->getValue (3, 2) / 255.0f);
    back.fill (0);
    alphaFromCimgFloat (floats, &back);
    EXPECT_EQ (bytesOf (back), bytesOf (*mask));

    const auto picture = randomPicture (11, 5, 2);
    cimgFromRgba (bytes, picture.get());
    ASSERT_EQ (bytes.spectrum(), 3);
    const auto p = picture->getPixel (4, 3);
    EXPECT_EQ (bytes (4, 3, 0, 0), p.r);
    EXPECT_EQ (bytes (4, 3, 0, 1), p.g);
    EXPECT_EQ (bytes (4, 3, 0, 2), p.b);

    auto target = solidPicture (11, 5, SxRgbaPixel (77, 0, 0, 0));
    rgbaFromCimg (bytes, target.get());
    EXPECT_EQ (target->getPixel (4, 3), SxRgbaPixel (77, p.r, p.g, p.b));

    // White gives unit planes of 1, anything else 0.
    auto white = solidPicture (3, 2, SxRgbaPixel (10, 255, 255, 255));
    white->setPixel (SxRgbaPixel (255, 254, 255, 0), 1, 1);
    cimgBytesFromRgbaUnit (bytes, white.get());
    EXPECT_EQ (bytes (0, 0, 0, 0) + bytes (0, 0, 0, 1) + bytes (0, 0, 0, 2), 3);
    EXPECT_EQ (bytes (1, 1, 0, 0), 0);
    EXPECT_EQ (bytes (1, 1, 0, 1), 1);
    EXPECT_EQ (bytes (1, 1, 0, 2), 0);
}

TEST (CImgBridge, FloatsClampAndSizesAreChecked)
{
    CImgFloats planes (3, 1, 1, 3, 0.5f);
    planes (0, 0, 0, 0) = 2.0f;
    planes (1, 0, 0, 0) = -0.5f;
    planes (2, 0, 0, 0) = std::numeric_limits<float>::quiet_NaN();
    auto picture = solidPicture (3, 1, SxRgbaPixel (0, 9, 9, 9));
    rgbaFromCimgFloat (planes, picture.get());
    EXPECT_EQ (picture->getPixel (0, 0), SxRgbaPixel (0, 255, 127, 127));
    EXPECT_EQ (picture->getPixel (1, 0).r, 0);
    EXPECT_EQ (picture->getPixel (2, 0).r, 0);
    rgbaFromCimgFloatOpaque (planes, picture.get());
    EXPECT_EQ (picture->getPixel (2, 0).a, 255);

    // A CImg image smaller than the library image is refused, never read past its end.
    SxImageAlphaByte mask (4, 4);
    EXPECT_THROW (alphaFromCimg (CImgBytes (3, 4), &mask), std::invalid_argument);
    EXPECT_THROW (alphaFromCimgFloat (CImgFloats (4, 3), &mask), std::invalid_argument);
    auto big = solidPicture (4, 4, {});
    EXPECT_THROW (rgbaFromCimg (CImgBytes (4, 4, 1, 2), big.get()), std::invalid_argument);
}

TEST (CImgFilters, WrappersKeepAlphaAndTheirSizes)
{
    // A negative sigma is a percentage of the larger side: -10 of 400 is 40.
    auto a = structuredPicture (400, 300, 3), b = copyOf (*a);
    blurRgbaCimg (a.get(), -10.0f);
    blurRgbaCimg (b.get(), 40.0f);
    EXPECT_TRUE (samePixels (*a, *b));

    auto original = structuredPicture (64, 48, 4);
    auto resized = copyOf (*original);
    resizeRgbaLanczos (resized.get(), 200, 150);
    EXPECT_EQ (resized->getWidth(), 200);
    EXPECT_EQ (resized->getHeight(), 150);
    EXPECT_THROW (resizeRgbaLanczos (resized.get(), 0, 10), std::invalid_argument);
    EXPECT_THROW (resizeRgbaLanczos (resized.get(), -50, 10), std::invalid_argument);

    auto quantized = copyOf (*original);
    quantizeRgbaCimg (quantized.get(), 2);
    for (std::size_t i = 0; i < quantized->getNumPixels(); ++i)
        ASSERT_EQ (quantized->getData()[i].a, original->getData()[i].a);

    // Zero levels throws to the caller; ASan reports any temporary left behind.
    EXPECT_THROW (quantizeRgbaCimg (quantized.get(), 0), std::exception);

    auto smoothed = copyOf (*original);
    bilateralRgbaCimg (smoothed.get(), 3.0f, 20.0f, -20.0f, 2);
    EXPECT_FALSE (samePixels (*smoothed, *original));
    for (std::size_t i = 0; i < smoothed->getNumPixels(); ++i)
        ASSERT_EQ (smoothed->getData()[i].a, original->getData()[i].a);

    auto flat = solidPicture (20, 10, SxRgbaPixel (40, 90, 90, 90));
    bilateralRgbaCimg (flat.get(), 3.0f, 20.0f, 4.0f, 1);
    EXPECT_EQ (flat->getPixel (7, 7), SxRgbaPixel (40, 90, 90, 90));
}

TEST (CImgGradient, ConstantPicturesEdgesAndSeeds)
{
    auto flat = solidPicture (9, 9, SxRgbaPixel (200, 80, 80, 80));
    gradientMagnitudeRgba (flat.get(), 1.0f, 1.0f, true);
    EXPECT_EQ (flat->getPixel (4, 4), SxRgbaPixel (200, 0, 0, 0));

    // A vertical red edge: the magnitude is written to all three channels alike.
    auto edge = solidPicture (10, 6, SxRgbaPixel (255, 0, 0, 0));
    for (int y = 0; y < 6; ++y)
        for (int x = 5; x < 10; ++x)
            edge->setPixel (SxRgbaPixel (255, 255, 0, 0), x, y);
    gradientMagnitudeRgba (edge.get(), 0.0f, 1.0f, false);
    const auto e = edge->getPixel (5, 3);
    EXPECT_GT (e.r, 0);
    EXPECT_EQ (e.r, e.g);
    EXPECT_EQ (e.g, e.b);

    // Threshold 0 places no seed, so the mask floods to nothing.
    auto mask = randomMask (12, 12, 5);
    watershedAlpha (mask.get(), 1.0f, 0.0f);
    EXPECT_EQ (bytesOf (*mask), std::vector<std::uint8_t> (144, 0));

    // Edge pixels are never seeds; corners and inner minima can be.
    CImgFloats g (5, 5, 1, 1, 0.5f), seeds;
    g (0, 0) = 0.1f; // corner
    g (0, 2) = 0.1f; // left edge
    g (2, 2) = 0.1f; // inside
    g (4, 4) = 0.1f; // corner
    gradientMinimumSeeds (seeds, g, 1.0f);
    EXPECT_EQ (seeds (0, 0), 1.0f);
    EXPECT_EQ (seeds (0, 2), 0.0f);
    EXPECT_EQ (seeds (2, 2), 1.0f);
    EXPECT_EQ (seeds (4, 4), 1.0f);
    EXPECT_EQ (seeds.sum(), 3.0f);
    gradientMinimumSeeds (seeds, g, 0.1f); // strictly below the threshold only
    EXPECT_EQ (seeds.sum(), 0.0f);
}

TEST (CImgWatershed, FlattensIntoSeedValuesAndKeepsAlpha)
{
    auto picture = structuredPicture (40, 30, 6);
    const auto original = copyOf (*picture);
    watershedRgba (picture.get(), 1.0f, 10.0f);

    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i < picture->getNumPixels(); ++i)
    {
        ASSERT_EQ (picture->getData()[i].a, original->getData()[i].a);
        colours.insert (picture->getData()[i].toWord() >> 8);
    }
    EXPECT_LT (colours.size(), picture->getNumPixels() / 4);

    // Below three pixels a side there is no inner position to compare with.
    auto thin = randomPicture (2, 9, 7);
    const auto thinBefore = copyOf (*thin);
    watershedRgba (thin.get(), 1.0f, 10.0f);
    EXPECT_TRUE (samePixels (*thin, *thinBefore));
}

TEST (AnisotropicSmoothing, ProxyAndFieldSizes)
{
    const struct
    {
        int w, h, frame, pw, ph;
    } cases[] = { { 500, 400, 1000, 1001, 801 }, { 400, 500, 1000, 801, 1001 }, { 6000, 4000, 1000, 1001, 667 }, { 3, 3, 700, 701, 701 }, { 1400, 700, 700, 701, 351 } };

    for (const auto& c : cases)
    {
        const auto p = proxySizeForFrame (c.w, c.h, c.frame);
        EXPECT_EQ (p.width, c.pw) << c.w << "x" << c.h;
        EXPECT_EQ (p.height, c.ph) << c.w << "x" << c.h;
    }

    const auto mask = greyOf (*structuredPicture (500, 400, 8));
    CImgFloats field;
    diffusionTensorsFromAlpha (field, mask.get(), 1.0f, 0.5f, false, false);
    EXPECT_EQ (field.width(), 1001);
    EXPECT_EQ (field.height(), 801);
    EXPECT_EQ (field.spectrum(), 3);

    const auto small = structuredPicture (40, 30, 9);
    diffusionTensorsFromRgba (field, small.get(), 1.0f, 0.5f, true, false);
    EXPECT_EQ (field.width(), 40);
    EXPECT_EQ (field.height(), 30);
    diffusionTensorsFromRgba (field, small.get(), 1.0f, 0.5f, false, true);
    EXPECT_EQ (field.width(), 40);
}

TEST (AnisotropicSmoothing, PassesAlphaAndEqualise)
{
    // 1024 wide: the field's scale is 1, so the proxy's field smooths visibly.
    auto picture = structuredPicture (1024, 40, 10);
    for (int x = 0; x < 1024; ++x)
        picture->getLinePointer (3)[x].a = 0;
    const auto original = copyOf (*picture);

    auto once = copyOf (*picture), zero = copyOf (*picture);
    smoothRgbaAnisotropic (once.get(), 1.0f, 0.5f, 1);
    smoothRgbaAnisotropic (zero.get(), 1.0f, 0.5f, 0);
    EXPECT_TRUE (samePixels (*once, *zero));
    EXPECT_FALSE (samePixels (*once, *original));
    for (std::size_t i = 0; i < once->getNumPixels(); ++i)
        ASSERT_EQ (once->getData()[i].a, original->getData()[i].a);

    auto mask = greyOf (*picture);
    smoothMaskSharpened (mask.get(), 1.0f, true);
    const auto [lo, hi] = std::minmax_element (mask->getData(), mask->getData() + mask->getNumPixels());
    EXPECT_EQ (*lo, 0);
    EXPECT_EQ (*hi, 255);

    // A flat mask has no range to equalise: no division by zero, one value stays.
    SxImageAlphaByte flat (30, 20);
    flat.fill (90);
    smoothMaskSharpened (&flat, 1.0f, true);
    const auto flatBytes = bytesOf (flat);
    EXPECT_EQ (std::set<std::uint8_t> (flatBytes.begin(), flatBytes.end()).size(), 1u);

    const auto small = structuredPicture (48, 40, 10);
    for (const int style : { 0, 1, 2 })
    {
        auto m = greyOf (*small);
        smoothMaskAnisotropic (m.get(), 1.0f, 1.0f, true, style, 2);
        EXPECT_NE (bytesOf (*m), bytesOf (*greyOf (*small))) << style;
    }

    // The pre-filter draws the (median-filtered) mask as a contour sketch before smoothing;
    // at 48 px the median's radius is 0.
    {
        const float strength = 60.0f;
        auto filtered = greyOf (*small);
        smoothMaskAnisotropic (filtered.get(), 1.0f, strength, true, 0, 1);
        auto byHand = greyOf (*small);
        contourSketchMask (byHand.get(), byHand.get(), pictureScale (48, 40) * strength, 1.0f, 0.2f);
        smoothMaskAnisotropic (byHand.get(), 1.0f, strength, false, 0, 1);
        EXPECT_EQ (bytesOf (*filtered), bytesOf (*byHand));
        auto unfiltered = greyOf (*small);
        smoothMaskAnisotropic (unfiltered.get(), 1.0f, strength, false, 0, 1);
        EXPECT_NE (bytesOf (*filtered), bytesOf (*unfiltered));
    }

    auto passes = greyOf (*picture);
    smoothMaskAnisotropicPasses (passes.get(), 1.0f, 0.5f, 3);
    EXPECT_NE (bytesOf (*passes), bytesOf (*greyOf (*picture)));
}

TEST (TensorDiffusion, IterationCountsAndConstantMasks)
{
    // 32 pixels wide: scale 1/32, so times below 8/3 run one iteration.
    const auto source = greyOf (*structuredPicture (32, 24, 11));
    const auto run = [&] (float time)
    {
        SxImageAlphaByte m (*source);
        tensorDiffuseAlpha (&m, time, nullptr);
        return bytesOf (m);
    };

    const auto zero = run (0.0f);
    EXPECT_NE (zero, bytesOf (*source));
    EXPECT_EQ (zero, run (1.0f));
    EXPECT_NE (zero, run (3.0f));
    EXPECT_EQ (run (-1.0f), bytesOf (*source));
    EXPECT_EQ (run (std::numeric_limits<float>::quiet_NaN()), bytesOf (*source));
    EXPECT_EQ (run (std::numeric_limits<float>::infinity()), bytesOf (*source));

    SxImageAlphaByte constant (20, 20);
    constant.fill (131);
    tensorDiffuseAlpha (&constant, 5.0f, nullptr);
    EXPECT_EQ (bytesOf (constant), std::vector<std::uint8_t> (400, 131));

    auto picture = structuredPicture (30, 20, 12);
    const auto before = copyOf (*picture);
    tensorDiffuseRgba (picture.get(), 2.0f);
    EXPECT_FALSE (samePixels (*picture, *before));
    for (std::size_t i = 0; i < picture->getNumPixels(); ++i)
        ASSERT_EQ (picture->getData()[i].a, before->getData()[i].a);
}

TEST (LineIntegral, AngleFansAndLengthMask)
{
    const auto picture = structuredPicture (24, 18, 13);

    // A field with only a vertical component gives no motion at angle 0: a single angle
    // (360) leaves the picture as it is.
    {
        auto p = copyOf (*picture);
        const auto field = constantField (24, 18, 0.0f, 0.0f, 1.0f);
        lineIntegralSmoothRgba (p.get(), 10.0f, 1.0f, 360.0f, 1.0f, &field, nullptr);
        EXPECT_TRUE (samePixels (*p, *picture));

        // At 90 degrees the same field walks down the columns.
        CImgBytes planes;
        cimgFromRgba (planes, picture.get());
        auto moved = planes;
        lineIntegralConvolve (moved, field, 10.0f, 1.0f, 90.0f, 1.0f, nullptr);
        EXPECT_NE (moved, planes);
    }

    // Without a field every angle sees only the pixel itself: each angle adds
    // trunc(v / (360 / angleStep)), so the count of angles shows in the sum.
    const struct
    {
        float angleStep;
        int value, expected;
    } fans[] = {
        { 45.0f, 255, 8 * 31 }, // eight angles from 0
        { 45.0f, 100, 8 * 12 },
        { 7.0f, 255, 52 * 4 }, // 360 mod 7 = 3: angles from 1.5 up to 358.5
        { 360.0f, 200, 200 },
        { 0.5f, 200, 0 }, // steps below 1 use n = 1: 720 angles of trunc(200 / 720)
    };

    for (const auto& c : fans)
    {
        CImgBytes planes (5, 4, 1, 3, (unsigned char) c.value);
        const auto field = constantField (5, 4, 0.0f, 0.0f, 0.0f);
        lineIntegralConvolve (planes, field, 1.0f, 1.0f, c.angleStep, 1.0f, nullptr);
        EXPECT_EQ ((int) planes (2, 2, 0, 1), c.expected) << c.angleStep;
    }

    // Steps that could never end do nothing.
    for (const auto& [step, angleStep] : { std::pair { 0.0f, 45.0f }, std::pair { 1.0f, 0.0f }, std::pair { -1.0f, 45.0f }, std::pair { 1.0f, -30.0f } })
    {
        CImgBytes planes (5, 4, 1, 3, 77);
        lineIntegralConvolve (planes, constantField (5, 4, 1, 0, 0), 1.0f, step, angleStep, 1.0f, nullptr);
        EXPECT_EQ (planes (1, 1, 0, 0), 77);
    }

    // A length mask of 0 leaves nothing in red, green and blue.
    auto p = copyOf (*picture);
    SxImageAlphaByte zeroLength (24, 18);
    zeroLength.fill (0);
    lineIntegralSmoothRgba (p.get(), 10.0f, 1.0f, 45.0f, 1.0f, nullptr, &zeroLength);
    for (std::size_t i = 0; i < p->getNumPixels(); ++i)
    {
        const auto px = p->getData()[i];
        ASSERT_EQ (px.r + px.g + px.b, 0);
        ASSERT_EQ (px.a, picture->getData()[i].a);
    }
}

TEST (LineIntegral, BandCountsGiveIdenticalBytes)
{
    const auto picture = structuredPicture (57, 131, 14);
    const auto grey = greyOf (*picture);
    CImgFloats field;
    tensorFieldFromGrey (field, grey.get());

    auto expected = copyOf (*picture);
    {
        const ScopedSingleThreadRows oneThread;
        lineIntegralSmoothRgba (expected.get(), 20.0f, 0.8f, 30.0f, 1.0f, &field, nullptr);
    }
    EXPECT_FALSE (samePixels (*expected, *picture));

    for (const int threads : { 2, 4, 8 })
    {
        const ScopedRowBandThreadCount bands (threads);
        auto p = copyOf (*picture);
        lineIntegralSmoothRgba (p.get(), 20.0f, 0.8f, 30.0f, 1.0f, &field, nullptr);
        EXPECT_TRUE (samePixels (*p, *expected)) << threads;
    }
}

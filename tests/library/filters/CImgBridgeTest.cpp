#include "library/filters/CImgBridge.h"
#include "library/filters/AnisotropicSmoothing.h"
#include "library/filters/ContourSketch.h"
#include "library/filters/TensorSmoothing.h"

#include "effects/LocalContrast.h"

#include "CImgTestSupport.h"
#include "FilterTestSupport.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <vector>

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

// The recursive blur's kernel, (1 + a|n|) exp(-a|n|) with a = 1.695 / sigma, normalised
// by summing it over a wide support, applied with the end values repeated beyond the ends.
std::vector<double> quasiGaussianAlong (const std::vector<double>& v, double sigma)
{
    const double a = 1.695 / sigma;
    const int reach = (int) (30.0 * sigma) + 8, size = (int) v.size();
    std::vector<double> w ((std::size_t) (2 * reach + 1));
    double sum = 0.0;
    for (int n = -reach; n <= reach; ++n)
        sum += w[(std::size_t) (n + reach)] = (1.0 + a * std::abs (n)) * std::exp (-a * std::abs (n));

    std::vector<double> out (v.size());
    for (int i = 0; i < size; ++i)
    {
        double acc = 0.0;
        for (int n = -reach; n <= reach; ++n)
            acc += w[(std::size_t) (n + reach)] * v[(std::size_t) std::clamp (i - n, 0, size - 1)];
        out[(std::size_t) i] = acc / sum;
    }
    return out;
}

// A Gaussian over the samples that exist: no values are made up beyond the ends.
std::vector<double> normalisedGaussianAlong (const std::vector<double>& v, double sigma)
{
    const int size = (int) v.size();
    std::vector<double> out (v.size());
    for (int i = 0; i < size; ++i)
    {
        double acc = 0.0, weights = 0.0;
        for (int j = 0; j < size; ++j)
        {
            const double g = std::exp (-(double) ((i - j) * (i - j)) / (2.0 * sigma * sigma));
            acc += g * v[(std::size_t) j];
            weights += g;
        }
        out[(std::size_t) i] = acc / weights;
    }
    return out;
}

// Lanczos with two lobes, sampled at the four pixels around each position; the first
// and last pixels stay where they are (positions i x (n - 1) / (size - 1)), pixels beyond
// the ends repeat the end ones, results are clamped and truncated.
std::vector<int> lanczosEnlarged (const std::vector<int>& v, int size)
{
    const auto lanczos = [] (double x)
    {
        if (x == 0.0)
            return 1.0;
        if (std::abs (x) >= 2.0)
            return 0.0;
        const double px = 3.14159265358979323846 * x;
        return 2.0 * std::sin (px) * std::sin (px / 2.0) / (px * px);
    };

    const int n = (int) v.size();
    std::vector<int> out ((std::size_t) size);
    for (int i = 0; i < size; ++i)
    {
        const double pos = (double) i * (double) (n - 1) / (double) (size - 1);
        const int k = (int) std::floor (pos);
        double acc = 0.0, weights = 0.0;
        for (int j = k - 1; j <= k + 2; ++j)
        {
            const double w = lanczos (pos - j);
            acc += w * v[(std::size_t) std::clamp (j, 0, n - 1)];
            weights += w;
        }
        out[(std::size_t) i] = (int) std::clamp (acc / weights, 0.0, 255.0);
    }
    return out;
}

bool within (double value, double expected, double tolerance)
{
    return std::abs (value - expected) <= tolerance;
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

    // The preset is the local-contrast series with its five fixed settings.
    auto preset = copyOf (*original), byHand = copyOf (*original);
    localContrastPreset (preset.get());
    localContrastSeries (byHand.get(), byHand.get(), 0.5f, 1.0f, 3.0f, 0.0f, 0.45f);
    EXPECT_TRUE (samePixels (*preset, *byHand));
    EXPECT_FALSE (samePixels (*preset, *original));
}

TEST (CImgFilters, BlurIsTheRecursiveQuasiGaussianWithRepeatedEdges)
{
    // Red varies along x only and green along y only, so each is the one-dimensional blur
    // of its profile. A negative sigma is a percentage of the larger side along both axes.
    // CImg blurs the byte planes one axis at a time and truncates after each, which may
    // take up to a level per axis off the exact value (a flat 230 can come back as 228).
    const auto belowByTruncation = [] (int value, double exact)
    { return within (value, exact - 1.0, 1.5); };
    const struct
    {
        int w, h;
        float sigma;
        double along;
    } cases[] = { { 400, 300, -10.0f, 40.0 }, { 30, 40, -10.0f, 4.0 }, { 40, 30, 2.5f, 2.5 }, { 24, 16, 0.7f, 0.7 } };

    for (const auto& c : cases)
    {
        std::vector<double> red, green;
        for (int x = 0; x < c.w; ++x)
            red.push_back (x < c.w / 2 ? 20.0 + (x % 7) * 3 : 230.0);
        for (int y = 0; y < c.h; ++y)
            green.push_back (y < c.h / 3 ? 250.0 : 10.0);

        SxImageRgbaBytes picture (c.w, c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                picture.setPixel (SxRgbaPixel ((std::uint8_t) (x * 7 + y * 3), (std::uint8_t) red[(std::size_t) x], (std::uint8_t) green[(std::size_t) y], 128), x, y);

        blurRgbaCimg (&picture, c.sigma);
        const auto wantRed = quasiGaussianAlong (red, c.along), wantGreen = quasiGaussianAlong (green, c.along);
        int misses = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
            {
                const auto p = picture.getPixel (x, y);
                misses += belowByTruncation (p.r, wantRed[(std::size_t) x]) && belowByTruncation (p.g, wantGreen[(std::size_t) y]) && belowByTruncation (p.b, 128.0)
                                  && p.a == (std::uint8_t) (x * 7 + y * 3)
                              ? 0
                              : 1;
            }
        EXPECT_EQ (misses, 0) << c.w << "x" << c.h << " sigma " << c.sigma;
    }
}

TEST (CImgFilters, QuantizeSplitsTheSharedRangeOfRedGreenAndBlue)
{
    // Red, green and blue share one range, 10 .. 210 (alpha, 0 and 255 here, is no part of
    // it): n levels are steps of 200 / n from 10, and the top value joins the last level.
    const int red[] = { 10, 59, 60, 110, 159, 160, 210 };
    const std::uint8_t alpha[] = { 0, 255, 3, 250, 0, 255, 7 };
    const struct
    {
        int levels;
        int red[7];
        int green, blue;
    } cases[] = {
        { 1, { 10, 10, 10, 10, 10, 10, 10 }, 10, 10 },
        { 2, { 10, 10, 10, 110, 110, 110, 110 }, 10, 110 },
        { 4, { 10, 10, 60, 110, 110, 160, 160 }, 60, 160 },
        { 5, { 10, 50, 50, 90, 130, 130, 170 }, 90, 170 },
    };

    for (const auto& c : cases)
    {
        SxImageRgbaBytes picture (7, 1);
        for (int x = 0; x < 7; ++x)
            picture.setPixel (SxRgbaPixel (alpha[x], (std::uint8_t) red[x], 100, 210), x, 0);
        quantizeRgbaCimg (&picture, c.levels);

        for (int x = 0; x < 7; ++x)
            EXPECT_EQ (picture.getPixel (x, 0), SxRgbaPixel (alpha[x], (std::uint8_t) c.red[x], (std::uint8_t) c.green, (std::uint8_t) c.blue))
                << c.levels << " levels at " << x;
    }
}

TEST (CImgFilters, BilateralKeepsStrongEdgesAndBlursLikeAGaussianOverAWideRange)
{
    const auto profilePicture = [] (int w, int h, const std::vector<double>& red)
    {
        auto p = std::make_unique<SxImageRgbaBytes> (w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p->setPixel (SxRgbaPixel ((std::uint8_t) (x + 9 * y), (std::uint8_t) red[(std::size_t) x], (std::uint8_t) (255.0 - red[(std::size_t) x]), 60), x, y);
        return p;
    };

    // A range far wider than the values: the range weights are all alike, leaving a
    // Gaussian of the spatial sigma over the pixels that exist. A grid of -24 cells on
    // 24 pixels samples every pixel.
    {
        std::vector<double> red;
        for (int x = 0; x < 24; ++x)
            red.push_back (x % 6 == 0 ? 240.0 : (x < 12 ? 30.0 : 120.0));
        auto picture = profilePicture (24, 24, red);
        bilateralRgbaCimg (picture.get(), 2.0f, 2000.0f, -24.0f, 1);

        const auto wantRed = normalisedGaussianAlong (red, 2.0);
        std::vector<double> green;
        for (const double v : red)
            green.push_back (255.0 - v);
        const auto wantGreen = normalisedGaussianAlong (green, 2.0);
        int misses = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
            {
                const auto p = picture->getPixel (x, y);
                misses += within (p.r, wantRed[(std::size_t) x], 5.0) && within (p.g, wantGreen[(std::size_t) x], 5.0) && within (p.b, 60.0, 1.0)
                                  && p.a == (std::uint8_t) (x + 9 * y)
                              ? 0
                              : 1;
            }
        EXPECT_EQ (misses, 0);
    }

    // A step of 160 against a range sigma of 10: the other side weighs nothing, so both
    // halves stay flat up to the edge, where a plain blur of sigma 3 moves them by ~50.
    {
        std::vector<double> red;
        for (int x = 0; x < 24; ++x)
            red.push_back (x < 12 ? 40.0 : 200.0);
        auto picture = profilePicture (24, 24, red);
        bilateralRgbaCimg (picture.get(), 3.0f, 10.0f, -24.0f, 1);
        int misses = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                misses += within (picture->getPixel (x, y).r, red[(std::size_t) x], 2.0) ? 0 : 1;
        EXPECT_EQ (misses, 0);
    }

    // A negative spatial sigma is a percentage of the larger side; passes repeat the
    // filter on its own result, and no pass leaves the picture alone.
    {
        const auto original = structuredPicture (24, 16, 21);
        auto percent = copyOf (*original), absolute = copyOf (*original);
        bilateralRgbaCimg (percent.get(), -12.5f, 30.0f, -12.0f, 1);
        bilateralRgbaCimg (absolute.get(), 3.0f, 30.0f, -12.0f, 1);
        EXPECT_TRUE (samePixels (*percent, *absolute));
        EXPECT_FALSE (samePixels (*percent, *original));

        auto twice = copyOf (*original);
        bilateralRgbaCimg (twice.get(), 3.0f, 30.0f, -12.0f, 2);
        bilateralRgbaCimg (absolute.get(), 3.0f, 30.0f, -12.0f, 1);
        EXPECT_TRUE (samePixels (*twice, *absolute));

        auto none = copyOf (*original);
        bilateralRgbaCimg (none.get(), 3.0f, 30.0f, -12.0f, 0);
        EXPECT_TRUE (samePixels (*none, *original));
    }
}

TEST (CImgFilters, BilateralRefusesSettingsWithoutAGrid)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const auto original = structuredPicture (24, 16, 5);

    // Each of these leaves the picture as it was: NaN or infinite settings, and sigmas
    // whose grid would be far larger than the picture (1e9 asks for gigabytes).
    const struct
    {
        float spatial, range, grid;
    } refused[] = { { nan, 30.0f, -12.0f }, { 3.0f, nan, -12.0f }, { 3.0f, 30.0f, nan }, { inf, 30.0f, -12.0f }, { -inf, 30.0f, -12.0f }, { 3.0f, inf, -12.0f }, { 3.0f, -inf, -12.0f }, { 3.0f, 30.0f, inf }, { 3.0f, 30.0f, -inf }, { 1e9f, 30.0f, -12.0f }, { -1e30f, 30.0f, -12.0f }, { 3.0f, 1e9f, -12.0f }, { 3.0f, -1e9f, -12.0f } };
    for (const auto& c : refused)
    {
        auto picture = copyOf (*original);
        bilateralRgbaCimg (picture.get(), c.spatial, c.range, c.grid, 2);
        EXPECT_TRUE (samePixels (*picture, *original)) << c.spatial << " " << c.range << " " << c.grid;
    }

    // A grid finer than one cell a pixel, however fine, samples every pixel: the result
    // of 24 cells on a 24 x 16 picture for x; for y, 16 cells are its own pixels too.
    auto everyPixel = copyOf (*original);
    bilateralRgbaCimg (everyPixel.get(), 3.0f, 30.0f, -24.0f, 1);
    EXPECT_FALSE (samePixels (*everyPixel, *original));
    for (const float finer : { -1000.0f, -1e30f, 1e4f, 1e30f })
    {
        auto picture = copyOf (*original);
        bilateralRgbaCimg (picture.get(), 3.0f, 30.0f, finer, 1);
        EXPECT_TRUE (samePixels (*picture, *everyPixel)) << finer;
    }
}

TEST (CImgFilters, BilateralSamplesTheRangeInThirtyTwoCells)
{
    // Each pass is CImg's bilateral filter guided by the pass's input, with the spatial
    // sampling of the grid (12 % of 24 and 16 pixels truncates to 2 cells across and 1
    // down: 12 and 16 pixels) and
    // the range sampled in 32 cells of the input's own range.
    const auto original = structuredPicture (24, 16, 7);
    CImgBytes planes;
    cimgFromRgba (planes, original.get());
    const auto passBy = [] (CImgBytes& image, float cells)
    {
        const CImgBytes guide (image);
        unsigned char lo = 0;
        const unsigned char hi = guide.max_min (lo);
        image.blur_bilateral (guide, 3.0f, 3.0f, 3.0f, 12.0f, 12.0f, 16.0f, 1.0f, (float) (hi - lo) / cells);
    };
    CImgBytes coarse (planes);
    for (int pass = 0; pass < 2; ++pass)
    {
        passBy (planes, 32.0f);
        passBy (coarse, 8.0f);
    }
    auto expected = copyOf (*original), byEight = copyOf (*original);
    rgbaFromCimg (planes, expected.get());
    rgbaFromCimg (coarse, byEight.get());
    ASSERT_FALSE (samePixels (*expected, *byEight));

    auto picture = copyOf (*original);
    bilateralRgbaCimg (picture.get(), 3.0f, 12.0f, 12.0f, 2);
    EXPECT_TRUE (samePixels (*picture, *expected));
}

TEST (CImgFilters, LanczosEnlargesWithTwoLobesAndShrinksByAveraging)
{
    const std::vector<int> red { 0, 60, 255, 255, 10 }, green { 0, 50, 100, 150, 200 }, alpha { 255, 0, 128, 255, 30 };
    const auto channel = [] (const SxRgbaPixel& p, int c)
    { return c == 0 ? p.r : c == 1 ? p.g
                        : c == 2   ? p.b
                                   : p.a; };

    // Along one axis at a time, so every value is one Lanczos sum over the profile.
    for (const bool alongX : { true, false })
        for (const int size : { 9, 17 })
        {
            const int n = (int) red.size();
            SxImageRgbaBytes picture (alongX ? n : 2, alongX ? 3 : n);
            for (int y = 0; y < picture.getHeight(); ++y)
                for (int x = 0; x < picture.getWidth(); ++x)
                {
                    const auto i = (std::size_t) (alongX ? x : y);
                    picture.setPixel (SxRgbaPixel ((std::uint8_t) alpha[i], (std::uint8_t) red[i], (std::uint8_t) green[i], 90), x, y);
                }

            resizeRgbaLanczos (&picture, alongX ? size : 2, alongX ? 3 : size);
            ASSERT_EQ (picture.getWidth(), alongX ? size : 2);
            ASSERT_EQ (picture.getHeight(), alongX ? 3 : size);
            const std::vector<int> want[] = { lanczosEnlarged (red, size), lanczosEnlarged (green, size), std::vector<int> ((std::size_t) size, 90), lanczosEnlarged (alpha, size) };

            int misses = 0;
            for (int y = 0; y < picture.getHeight(); ++y)
                for (int x = 0; x < picture.getWidth(); ++x)
                    for (int c = 0; c < 4; ++c)
                        misses += within (channel (picture.getPixel (x, y), c), want[c][(std::size_t) (alongX ? x : y)], 1.0) ? 0 : 1;
            EXPECT_EQ (misses, 0) << (alongX ? "x " : "y ") << size;
        }

    // Halving both sides averages each 2 x 2 block.
    const auto original = randomPicture (8, 6, 22);
    auto half = copyOf (*original);
    resizeRgbaLanczos (half.get(), 4, 3);
    int misses = 0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 4; ++c)
            {
                double sum = 0.0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum += channel (original->getPixel (2 * x + dx, 2 * y + dy), c);
                misses += within (channel (half->getPixel (x, y), c), sum / 4.0, 1.0) ? 0 : 1;
            }
    EXPECT_EQ (misses, 0);

    // A flat picture stays flat at any size.
    auto flat = solidPicture (7, 5, SxRgbaPixel (33, 200, 7, 90));
    resizeRgbaLanczos (flat.get(), 19, 3);
    for (std::size_t i = 0; i < flat->getNumPixels(); ++i)
        ASSERT_EQ (flat->getData()[i], SxRgbaPixel (33, 200, 7, 90)) << i;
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

TEST (CImgGradient, MagnitudesOfAPointAndOfABlurredEdgeByHand)
{
    // The picture's rotation-invariant kernel weighs the pixels beside by a = (2 - sqrt 2) / 4
    // and across by b = (sqrt 2 - 1) / 2: all eight neighbours of a point of height 1 get
    // the magnitude b = a sqrt 2 = 0.2071; the written bytes are (sum of the channels) x 85.
    const struct
    {
        SxRgbaPixel point;
        float power;
        bool normalise;
        int around;
    } points[] = {
        { SxRgbaPixel (7, 255, 0, 0), 1.0f, false, 17 }, // 0.2071 x 85
        { SxRgbaPixel (7, 255, 255, 255), 1.0f, false, 52 }, // 3 x 0.2071 x 85
        { SxRgbaPixel (7, 255, 0, 0), 0.5f, false, 38 }, // sqrt (0.2071) x 85
        { SxRgbaPixel (7, 255, 0, 0), 2.0f, true, 85 }, // the largest magnitude becomes 1
    };

    for (const auto& c : points)
    {
        auto picture = solidPicture (7, 7, SxRgbaPixel (7, 0, 0, 0));
        picture->setPixel (c.point, 3, 3);
        gradientMagnitudeRgba (picture.get(), 0.0f, c.power, c.normalise);

        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x)
            {
                // Beside and diagonal come out a float step apart, one byte at most.
                const bool neighbour = std::max (std::abs (x - 3), std::abs (y - 3)) == 1;
                const auto p = picture->getPixel (x, y);
                EXPECT_TRUE (within (p.r, neighbour ? c.around : 0, 1.0) && p.g == p.r && p.b == p.r && p.a == 7)
                    << x << "," << y << " power " << c.power << ": " << (int) p.r;
            }
    }

    // The mask's Sobel kernel: 2 x the height beside the point, sqrt 2 x the height on the
    // diagonals (a point of 51 = 0.2: 102 and 72).
    SxImageAlphaByte mask (7, 7);
    mask.fill (0);
    mask.setValue (51, 3, 3);
    gradientMagnitudeAlpha (&mask, 0.0f, 1.0f, false);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
        {
            const int dx = std::abs (x - 3), dy = std::abs (y - 3);
            const double want = std::max (dx, dy) != 1 ? 0.0 : (dx + dy == 1 ? 102.0 : 72.1);
            EXPECT_TRUE (within (mask.getValue (x, y), want, 1.0)) << x << "," << y << ": " << (int) mask.getValue (x, y);
        }

    // With a pre-blur the magnitude of a straight edge is half the difference of the
    // blurred neighbours across it (the kernel's weights across sum to 1 / 2).
    std::vector<double> red;
    for (int x = 0; x < 20; ++x)
        red.push_back (x < 9 ? 0.0 : 1.0);
    const auto blurred = quasiGaussianAlong (red, 2.0);
    auto edge = solidPicture (20, 6, SxRgbaPixel (255, 0, 0, 0));
    for (int y = 0; y < 6; ++y)
        for (int x = 9; x < 20; ++x)
            edge->setPixel (SxRgbaPixel (255, 255, 0, 0), x, y);
    gradientMagnitudeRgba (edge.get(), 2.0f, 1.0f, false);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 20; ++x)
        {
            const double m = 0.5 * std::abs (blurred[(std::size_t) std::min (x + 1, 19)] - blurred[(std::size_t) std::max (x - 1, 0)]);
            EXPECT_TRUE (within (edge->getPixel (x, y).r, m * 85.0, 1.0)) << x << ": " << (int) edge->getPixel (x, y).r << " for " << m * 85.0;
        }
}

TEST (CImgWatershed, EveryRegionTakesItsSeedsValueEvenWhereThatIsZero)
{
    // Two regions apart by a strong step, each a shallow cone whose tip is the only quiet
    // minimum of the gradient: each floods from its tip with the tip's value. The left
    // tip is black, which CImg's flood of values would take for no seed at all.
    const auto cone = [] (int x, int y, int cx)
    { return 3 * (std::abs (x - cx) + std::abs (y - 4)); };

    SxImageAlphaByte mask (16, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 16; ++x)
            mask.setValue ((std::uint8_t) (x < 8 ? cone (x, y, 3) : 200 + cone (x, y, 12)), x, y);
    watershedAlpha (&mask, 0.0f, 0.5f);

    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const int v = mask.getValue (x, y);
            if (x <= 6 || x >= 9)
                EXPECT_EQ (v, x <= 6 ? 0 : 200) << x << "," << y;
            else
                EXPECT_TRUE (v == 0 || v == 200) << x << "," << y << ": " << v; // the step itself
        }

    // A pure red region beside a pure blue one: one flood for all channels, so the blue
    // region keeps red 0 (flooding the channels apart, red would spread from the only seed
    // that has any).
    SxImageRgbaBytes picture (16, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const auto alpha = (std::uint8_t) (x * 16 + y);
            if (x < 8)
                picture.setPixel (SxRgbaPixel (alpha, (std::uint8_t) (255 - cone (x, y, 3)), 0, 0), x, y);
            else
                picture.setPixel (SxRgbaPixel (alpha, 0, 0, (std::uint8_t) (120 - cone (x, y, 12))), x, y);
        }
    watershedRgba (&picture, 0.0f, 0.002f);

    const SxRgbaPixel red (0, 255, 0, 0), blue (0, 0, 0, 120);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 16; ++x)
        {
            auto p = picture.getPixel (x, y);
            ASSERT_EQ (p.a, (std::uint8_t) (x * 16 + y));
            p.a = 0;
            if (x <= 6 || x >= 9)
                EXPECT_EQ (p, x <= 6 ? red : blue) << x << "," << y;
            else
                EXPECT_TRUE (p == red || p == blue) << x << "," << y;
        }
}

TEST (CImgWatershed, SeedsCarryTheBlurredValue)
{
    // The two cones again, blurred with sigma 1 before the flood: each region takes the
    // value of one of its seeds in the blurred values, none of which is a raw value
    // (the black tip is no longer black).
    const auto cone = [] (int x, int y, int cx)
    { return 3 * (std::abs (x - cx) + std::abs (y - 4)); };
    const auto raw = [&] (int x, int y)
    { return x < 8 ? cone (x, y, 3) : 200 + cone (x, y, 12); };
    SxImageAlphaByte mask (16, 9);
    SxImageRgbaBytes picture (16, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 16; ++x)
        {
            mask.setValue ((std::uint8_t) raw (x, y), x, y);
            picture.setPixel (SxRgbaPixel (255, (std::uint8_t) raw (x, y), 0, 0), x, y);
        }

    // Seeds and blurred values as the steps give them; per side the values its seeds carry.
    const auto valuesAtSeeds = [&] (CImgFloats g, float threshold, const std::function<int (int, int)>& value)
    {
        gradientMagnitudeCimg (g, 1.0f, 1.0f, false);
        CImgFloats seeds;
        gradientMinimumSeeds (seeds, g, threshold);
        std::set<int> sides[2];
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 16; ++x)
                if (seeds (x, y) != 0.0f)
                    sides[x < 8 ? 0 : 1].insert (value (x, y));
        return std::pair { sides[0], sides[1] };
    };
    CImgFloats blurred;
    cimgFloatFromAlpha (blurred, &mask);
    const CImgFloats g (blurred);
    blurred.blur (1.0f, 1.0f, 0.0f, 1, false);
    const auto maskSeeds = valuesAtSeeds (g, 0.5f / 255.0f, [&] (int x, int y)
                                          { return (int) byteFromScaledFloat (blurred (x, y) * 255.0f); });
    const auto rawSeeds = valuesAtSeeds (g, 0.5f / 255.0f, raw);
    ASSERT_FALSE (maskSeeds.first.empty());
    ASSERT_FALSE (maskSeeds.second.empty());

    watershedAlpha (&mask, 1.0f, 0.5f);
    for (int y = 0; y < 9; ++y)
    {
        EXPECT_EQ (maskSeeds.first.count (mask.getValue (1, y)), 1u) << y;
        EXPECT_EQ (rawSeeds.first.count (mask.getValue (1, y)), 0u) << y;
        EXPECT_EQ (maskSeeds.second.count (mask.getValue (14, y)), 1u) << y;
        EXPECT_EQ (rawSeeds.second.count (mask.getValue (14, y)), 0u) << y;
    }

    // The picture: the grey (a third of red) finds the seeds, the red bytes are blurred.
    const SxImageAlphaByte grey (&picture);
    CImgFloats greyPlane;
    cimgFloatFromAlpha (greyPlane, &grey);
    CImgBytes planes;
    cimgFromRgba (planes, &picture);
    planes.blur (1.0f, 1.0f, 0.0f, 1, false);
    const auto pictureSeeds = valuesAtSeeds (greyPlane, 0.002f, [&] (int x, int y)
                                             { return (int) planes (x, y, 0, 0); });
    const auto rawPictureSeeds = valuesAtSeeds (greyPlane, 0.002f, raw);
    watershedRgba (&picture, 1.0f, 0.002f);
    for (int y = 0; y < 9; ++y)
    {
        EXPECT_EQ (pictureSeeds.first.count (picture.getPixel (1, y).r), 1u) << y;
        EXPECT_EQ (rawPictureSeeds.first.count (picture.getPixel (1, y).r), 0u) << y;
        EXPECT_EQ (pictureSeeds.second.count (picture.getPixel (14, y).r), 1u) << y;
        EXPECT_EQ (rawPictureSeeds.second.count (picture.getPixel (14, y).r), 0u) << y;
    }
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

    // Nothing to estimate: an empty field, for every way of asking.
    const SxImageAlphaByte noMask (0, 0);
    const SxImageRgbaBytes noPicture (0, 0);
    for (const bool resizeBack : { false, true })
        for (const bool full : { false, true })
        {
            diffusionTensorsFromAlpha (field, &noMask, 1.0f, 0.5f, resizeBack, full);
            EXPECT_TRUE (field.is_empty());
            diffusionTensorsFromRgba (field, small.get(), 1.0f, 0.5f, true, false);
            diffusionTensorsFromRgba (field, &noPicture, 1.0f, 0.5f, resizeBack, full);
            EXPECT_TRUE (field.is_empty());
            diffusionTensorsFromAlpha (field, nullptr, 1.0f, 0.5f, resizeBack, full);
            EXPECT_TRUE (field.is_empty());
        }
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

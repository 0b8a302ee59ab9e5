#include "PixelTestSupport.h"

#include "effects/ColourRestoration.h"
#include "effects/LocalContrast.h"
#include "image/ParallelRows.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corvane;
using namespace corvane::test;

namespace
{
// The effect's call at a contrast setting.
void runEffectSeries (SxImageRgbaBytes& picture, float contrast)
{
    localContrastSeries (&picture, &picture, 0.4375f, 0.5f * contrast + 0.4f, 1.0f, 0.15f, 0.0f);
}

Picture greyPicture (int width, int height, const std::function<int (int, int)>& value)
{
    auto p = makePicture (width, height);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto v = (std::uint8_t) value (x, y);
            p->setPixel ({ 255, v, v, v }, x, y);
        }

    return p;
}

} // namespace

TEST (LocalContrast, ActiveTermsFollowTheContrast)
{
    const struct
    {
        float contrast;
        int activeTerms;
    } cases[] = { { 0.0f, 8 }, { 0.45f, 10 }, { 1.0f, 11 } };

    for (const auto& c : cases)
    {
        const auto options = makeHeSeriesOptions (1301, 975, 0.4375f, 0.5f * c.contrast + 0.4f, 1.0f, 0.15f, 0.0f);
        HeSeriesPlan plan;
        ASSERT_TRUE (configureHeSeries (options, 1301, 975, plan));
        EXPECT_EQ (options.termCount, 15);
        EXPECT_EQ (plan.activeTerms, c.activeTerms) << "contrast " << c.contrast;
    }
}

TEST (LocalContrast, GeneralisedCoefficientsMatchClosedForms)
{
    // alpha 0: the sign-function series 4 / (pi (2k - 1)); alpha 1: integral of x sin(beta x)
    // = sin(beta) / beta^2 with beta = (k - 1/2) pi.
    const double pi = 3.1415927410125732;

    for (int k = 1; k <= 15; ++k)
    {
        const double beta = (k - 0.5) * pi;
        EXPECT_NEAR (heSeriesCoefficient (k, 0.0), 1.2732395 / (2 * k - 1), 1.0e-6) << k;
        EXPECT_NEAR (heSeriesCoefficient (k, 1.0), 4.0 * std::sin (beta) / (beta * beta), 1.0e-6) << k;
    }
}

TEST (LocalContrast, WindowFollowsThePictureAndStaysInsideIt)
{
    const auto preview = makeHeSeriesOptions (1301, 975, 0.4375f, 0.6f, 1.0f, 0.15f, 0.0f);
    EXPECT_EQ (preview.windowWidth, 68);
    const auto full = makeHeSeriesOptions (6000, 4000, 0.4375f, 0.6f, 1.0f, 0.15f, 0.0f);
    EXPECT_EQ (full.windowWidth, 314);

    // A panorama's working picture: the box is limited in each direction on its own.
    HeSeriesPlan plan;
    const auto panorama = makeHeSeriesOptions (1301, 43, 0.4375f, 0.6f, 1.0f, 0.15f, 0.0f);
    ASSERT_TRUE (configureHeSeries (panorama, 1301, 43, plan));
    EXPECT_EQ (plan.halfSizes[0][0], 34);
    EXPECT_EQ (plan.halfSizes[0][1], 21);

    const auto tall = makeHeSeriesOptions (43, 1301, 0.4375f, 0.6f, 1.0f, 0.15f, 0.0f);
    ASSERT_TRUE (configureHeSeries (tall, 43, 1301, plan));
    EXPECT_EQ (plan.halfSizes[0][0], 20);
    EXPECT_EQ (plan.halfSizes[0][1], 21);
}

TEST (LocalContrast, SmallDifferencesGrowAndStepsShrink)
{
    // 96 px: box half-size 2.
    auto checker = greyPicture (96, 96, [] (int x, int y)
                                { return ((x / 2 + y / 2) % 2) == 0 ? 120 : 136; });
    runEffectSeries (*checker, 0.45f);

    for (int y = 20; y < 76; ++y)
        for (int x = 20; x < 76; ++x)
        {
            const auto p = checker->getPixel (x, y);
            const int expected = ((x / 2 + y / 2) % 2) == 0 ? 107 : 147;
            ASSERT_NEAR (p.r, expected, 2) << x << ", " << y;
            ASSERT_TRUE (p.r == p.g && p.g == p.b);
        }

    auto step = greyPicture (96, 96, [] (int x, int)
                             { return x < 48 ? 50 : 200; });
    runEffectSeries (*step, 0.45f);

    const int expected[] = { 52, 55, 194, 197 };
    for (int y = 10; y < 86; ++y)
        for (int i = 0; i < 4; ++i)
            ASSERT_NEAR (step->getPixel (46 + i, y).r, expected[i], 2) << "column " << 46 + i;
}

TEST (LocalContrast, LeavesFlatAndTinyPicturesAndAlphaAlone)
{
    auto flat = makePicture (200, 150, { 255, 90, 90, 90 });
    const auto flatBefore = flat->clone();
    runEffectSeries (*flat, 1.0f);
    EXPECT_TRUE (flat->equals (flatBefore));
    flatBefore->release();

    // At most 38 px: a one-pixel box, nothing to equalise; grey pixels get their own
    // luminance back.
    auto tiny = makeNoisePicture (38, 30, 7);
    for (size_t i = 0; i < tiny->getNumPixels(); ++i)
    {
        auto& p = tiny->getData()[i];
        p.g = p.b = p.r;
    }
    const auto tinyBefore = std::make_unique<SxImageRgbaBytes> (*tiny);
    runEffectSeries (*tiny, 0.45f);
    for (size_t i = 0; i < tiny->getNumPixels(); ++i)
    {
        const auto before = tinyBefore->getData()[i];
        ASSERT_EQ (tiny->getData()[i].r, luminanceOf (before.r, before.g, before.b));
    }

    auto noisy = makeNoisePicture (120, 90, 3);
    std::vector<std::uint8_t> alphas;
    for (size_t i = 0; i < noisy->getNumPixels(); ++i)
        alphas.push_back (noisy->getData()[i].a);
    runEffectSeries (*noisy, 0.45f);
    for (size_t i = 0; i < noisy->getNumPixels(); ++i)
        ASSERT_EQ (noisy->getData()[i].a, alphas[i]);
}

TEST (LocalContrast, SameResultOnOneThreadAndOnAll)
{
    auto parallel = makeNoisePicture (701, 333, 11);
    auto single = std::make_unique<SxImageRgbaBytes> (*parallel);

    runEffectSeries (*parallel, 0.7f);
    {
        ScopedSingleThreadRows oneThread;
        runEffectSeries (*single, 0.7f);
    }

    EXPECT_TRUE (parallel->equals (single.get()));
}

TEST (LocalContrast, WorkspaceIsReusedAndSettingsItCannotRunAreRefused)
{
    LocalContrastWorkspace workspace;
    auto a = makeNoisePicture (300, 200, 5);
    auto b = std::make_unique<SxImageRgbaBytes> (*a);

    localContrastSeries (a.get(), a.get(), 0.4375f, 0.6f, 1.0f, 0.15f, 0.0f, workspace);
    const auto held = workspace.getAllocatedBytes();
    EXPECT_GT (held, 0u);
    localContrastSeries (a.get(), a.get(), 0.4375f, 0.6f, 1.0f, 0.15f, 0.0f, workspace);
    EXPECT_EQ (workspace.getAllocatedBytes(), held);

    // A workspace of its own gives the same result.
    localContrastSeries (b.get(), b.get(), 0.4375f, 0.6f, 1.0f, 0.15f, 0.0f);
    localContrastSeries (b.get(), b.get(), 0.4375f, 0.6f, 1.0f, 0.15f, 0.0f);
    EXPECT_TRUE (a->equals (b.get()));

    HeSeriesOptions options;
    options.diagnosticOutput = 1;
    EXPECT_FALSE (runHeSeries (a.get(), a.get(), options, workspace));
    options = {};
    options.coefficientSource = 1; // no list given
    EXPECT_FALSE (runHeSeries (a.get(), a.get(), options, workspace));
}

TEST (LocalContrast, GreyOutputWritesTheNewLuminance)
{
    auto colour = makeNoisePicture (150, 100, 9);
    auto grey = std::make_unique<SxImageRgbaBytes> (*colour);

    auto options = makeHeSeriesOptions (150, 100, 0.4375f, 0.6f, 1.0f, 0.15f, 0.0f);
    options.inputKind = 1;
    LocalContrastWorkspace workspace;
    ASSERT_TRUE (runHeSeries (grey.get(), colour.get(), options, workspace));

    for (size_t i = 0; i < grey->getNumPixels(); ++i)
    {
        const auto p = grey->getData()[i];
        ASSERT_TRUE (p.r == p.g && p.g == p.b);
        ASSERT_EQ (p.a, colour->getData()[i].a);
    }
}

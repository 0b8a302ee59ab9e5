/*
 * Pins down a local contrast effect, from its settings to the pixels it writes.
 * makeHeSeriesOptions turns the settings into options, configureHeSeries derives a plan of
 * coefficients and box sizes for one picture size, and runHeSeries applies the options to a
 * picture with a workspace that keeps its memory between runs; localContrastSeries takes the
 * settings directly. Expected values come from closed forms, from pixel values with tolerances and
 * from hashes recorded on generated pictures. Where a run is repeated on a single thread, the two
 * results must match byte for byte, so the split into row bands must not influence a pixel.
 */
#include "PixelTestSupport.h"

#include "effects/ColourRestoration.h"
#include "effects/LocalContrast.h"
#include "image/ParallelRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <vector>

using namespace corvane;
using namespace corvane::test;

namespace
{
// The effect's call at a contrast setting.
void runEffectSeries (SxImageRgbaBytes& picture, float contrast)
{
    // Works in place, with the same picture as target and source. The contrast becomes the amount
    // 0.5 * contrast + 0.4, so 0 gives 0.4, 0.45 gives 0.625 and 1 gives 0.9.
    localContrastSeries (&picture, &picture, 0.4375f, 0.5f * contrast + 0.4f, 1.0f, 0.15f, 0.0f);
}

Picture greyPicture (int width, int height, const std::function<int (int, int)>& value)
{
    auto p = makePicture (width, height);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // The cast keeps the low eight bits, so the callback should return 0 to 255; 256 would
            // come out as 0.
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
        // The term count stays at 15 for every contrast, but the plan uses fewer. A higher
        // contrast lowers the exponent of the function, its coefficients fall off more slowly, and
        // more terms count: 8, 10 and then 11.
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
        // For k = 1 beta is pi / 2, so the alpha 1 form gives 4 / 2.4674 = 1.6211 and the alpha 0
        // form 1.2732. For k = 2 the sine is -1 and the alpha 1 coefficient turns negative, about
        // -0.180, while the alpha 0 one stays positive at 0.4244.
        const double beta = (k - 0.5) * pi;
        EXPECT_NEAR (heSeriesCoefficient (k, 0.0), 1.2732395 / (2 * k - 1), 1.0e-6) << k;
        EXPECT_NEAR (heSeriesCoefficient (k, 1.0), 4.0 * std::sin (beta) / (beta * beta), 1.0e-6) << k;
    }
}

TEST (LocalContrast, WindowFollowsThePictureAndStaysInsideIt)
{
    const auto preview = makeHeSeriesOptions (1301, 975, 0.4375f, 0.6f, 1.0f, 0.15f, 0.0f);
    // The width grows with the picture and is cut to a whole number. It agrees with 53.75 pixels
    // per 1024: 1301 / 1024 * 53.75 = 68.3 gives 68, and 6000 gives 314.9, so 314.
    EXPECT_EQ (preview.windowWidth, 68);
    const auto full = makeHeSeriesOptions (6000, 4000, 0.4375f, 0.6f, 1.0f, 0.15f, 0.0f);
    EXPECT_EQ (full.windowWidth, 314);

    // A panorama's working picture: the box is limited in each direction on its own.
    HeSeriesPlan plan;
    const auto panorama = makeHeSeriesOptions (1301, 43, 0.4375f, 0.6f, 1.0f, 0.15f, 0.0f);
    ASSERT_TRUE (configureHeSeries (panorama, 1301, 43, plan));
    // The first index is the term, the second the size: cosine width, cosine height, sine width,
    // sine height. Half of 68 is 34 across, while down the picture 21 is the most that fits, since
    // 2 * 21 + 1 = 43 rows.
    EXPECT_EQ (plan.halfSizes[0][0], 34);
    EXPECT_EQ (plan.halfSizes[0][1], 21);

    const auto tall = makeHeSeriesOptions (43, 1301, 0.4375f, 0.6f, 1.0f, 0.15f, 0.0f);
    ASSERT_TRUE (configureHeSeries (tall, 43, 1301, plan));
    // In the tall picture the narrow side limits both directions: 20 across, a box of 41 columns
    // out of 43, and 21 down, although there are 1301 rows.
    EXPECT_EQ (plan.halfSizes[0][0], 20);
    EXPECT_EQ (plan.halfSizes[0][1], 21);
}

TEST (LocalContrast, SmallDifferencesGrowAndStepsShrink)
{
    // 96 px: box half-size 2.
    auto checker = greyPicture (96, 96, [] (int x, int y)
                                { return ((x / 2 + y / 2) % 2) == 0 ? 120 : 136; });
    runEffectSeries (*checker, 0.45f);

    // Leaves out a border of 20 pixels, where boxes reaching past the picture could shift the
    // values.
    for (int y = 20; y < 76; ++y)
        for (int x = 20; x < 76; ++x)
        {
            const auto p = checker->getPixel (x, y);
            // Blocks of 2 x 2 pixels differ by 16 before the run (120 and 136) and by about 40
            // after it (107 and 147), spread around the same middle of roughly 127.
            const int expected = ((x / 2 + y / 2) % 2) == 0 ? 107 : 147;
            ASSERT_NEAR (p.r, expected, 2) << x << ", " << y;
            ASSERT_TRUE (p.r == p.g && p.g == p.b);
        }

    auto step = greyPicture (96, 96, [] (int x, int)
                             { return x < 48 ? 50 : 200; });
    runEffectSeries (*step, 0.45f);

    // Columns 46 to 49, two on each side of the edge. The jump of 150 between 50 and 200 shrinks
    // to 194 - 55 = 139 where the sides meet, and the outer two columns are already closer to
    // their old values.
    const int expected[] = { 52, 55, 194, 197 };
    for (int y = 10; y < 86; ++y)
        for (int i = 0; i < 4; ++i)
            ASSERT_NEAR (step->getPixel (46 + i, y).r, expected[i], 2) << "column " << 46 + i;
}

TEST (LocalContrast, LeavesFlatAndTinyPicturesAndAlphaAlone)
{
    auto flat = makePicture (200, 150, { 255, 90, 90, 90 });
    // clone hands out a reference that the test gives back with release. The comparison in between
    // is an EXPECT and not an ASSERT, because an ASSERT would leave the function before the
    // release.
    const auto flatBefore = flat->clone();
    runEffectSeries (*flat, 1.0f);
    EXPECT_TRUE (flat->equals (flatBefore));
    flatBefore->release();

    // At most 38 px: a one-pixel box, nothing to equalise; grey pixels get their own
    // luminance back.
    auto tiny = makeNoisePicture (38, 30, 7);
    // Copies red into the other channels, so that the noise is grey and a pixel can be compared by
    // one channel.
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
        // Compares with the computed luminance instead of the old red value, so any rounding in
        // the conversion is part of the expectation.
        ASSERT_EQ (tiny->getData()[i].r, luminanceOf (before.r, before.g, before.b));
    }

    auto noisy = makeNoisePicture (120, 90, 3);
    std::vector<std::uint8_t> alphas;
    // The run works in place, so the alpha values are saved beforehand; nothing else would be left
    // to compare with.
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
        // Holds the row loops to one thread until the end of this block. The parallel run has to
        // stay outside it, or both runs would take the same path.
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
    // The first run makes the buffers. An equal size after the second run shows that the same
    // settings and picture size need no further memory.
    const auto held = workspace.getAllocatedBytes();
    EXPECT_GT (held, 0u);
    localContrastSeries (a.get(), a.get(), 0.4375f, 0.6f, 1.0f, 0.15f, 0.0f, workspace);
    EXPECT_EQ (workspace.getAllocatedBytes(), held);

    // A workspace of its own gives the same result.
    localContrastSeries (b.get(), b.get(), 0.4375f, 0.6f, 1.0f, 0.15f, 0.0f);
    // Run twice as well, because the second run on a started from the first one's output; b has to
    // go through the same number of passes to be comparable.
    localContrastSeries (b.get(), b.get(), 0.4375f, 0.6f, 1.0f, 0.15f, 0.0f);
    EXPECT_TRUE (a->equals (b.get()));

    HeSeriesOptions options;
    options.diagnosticOutput = 5;
    EXPECT_FALSE (runHeSeries (a.get(), a.get(), options, workspace));
    // Starts again from fresh options, so that a refusal below cannot come from the bad field of
    // the case before.
    options = {};
    options.filterMode = 2;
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
    // With this kind colour goes in and grey comes out. The target starts as a copy of the colour
    // noise, so equal channels can only come from the run.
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

TEST (LocalContrast, WindowCheckNamesTheFirstFailingBox)
{
    // Builds options whose boxes come from a list. An entry holds the half-sizes of one term in
    // the order cosine width, cosine height, sine width, sine height.
    const auto list = [] (std::vector<std::array<int, 4>> sizes)
    {
        HeSeriesOptions o;
        // The count is taken before the list is moved away in the statement below; read after the
        // move, it could no longer be relied on.
        o.termCount = (int) sizes.size();
        o.windowSource = 1;
        o.halfSizeList = std::move (sizes);
        return o;
    };

    const struct
    {
        HeSeriesOptions options;
        int width, height;
        // The message names the term, counted from 1, and the half-size. Half-size 10 is too large
        // for 20 rows because the box covers 2 * 10 + 1 = 21 of them, and 50 is too large for 100
        // columns because it covers 101. An empty message means that nothing was found.
        const char* message;
    } cases[] = {
        { makeHeSeriesOptions (1301, 975, 0.4375f, 0.6f, 1.0f, 0.15f, 0.0f), 1301, 975, "" },
        // At most 38 px the effect's box has half-size 0.
        { makeHeSeriesOptions (38, 30, 0.4375f, 0.6f, 1.0f, 0.15f, 0.0f), 38, 30, "Sine window width (  1:    0) too small." },
        { list ({ { 5, 10, 5, 5 } }), 100, 20, "Cosine window height (  1:   10) too large for image." },
        { list ({ { 5, 5, 5, 5 }, { 5, 5, 60, 5 } }), 100, 100, "Sine window width (  2:   60) too large for image." },
        { list ({ { 50, 5, 5, 5 } }), 100, 100, "Cosine window width (  1:   50) too large for image." },
        { list ({ { 5, 5, 5, 10 } }), 100, 20, "Sine window height (  1:   10) too large for image." },
        // Every size of a term is tested against the picture before any against 3.
        { list ({ { 1, 5, 5, 5 } }), 100, 100, "Cosine window width (  1:    1) too small." },
        { list ({ { 5, 50, 0, 5 } }), 100, 60, "Cosine window height (  1:   50) too large for image." },
        { list ({ { 5, 1, 5, 5 } }), 100, 100, "Cosine window height (  1:    1) too small." },
    };

    // Two rules of order show in the cases. { 5, 50, 0, 5 } on 60 rows reports the 50 and not the
    // 0, as too large comes before too small, and when all four sizes are 0 the sine width is the
    // one named.
    for (const auto& c : cases)
        EXPECT_EQ (heSeriesWindowCheck (c.options, c.width, c.height), c.message);

    // The check only informs: a picture with an oversized box still runs, its box kept inside.
    auto picture = makeNoisePicture (100, 20, 4);
    LocalContrastWorkspace workspace;
    // Uses the third case, half-height 10 on 20 rows, for which the check above returned a
    // message.
    EXPECT_TRUE (runHeSeries (picture.get(), picture.get(), cases[2].options, workspace));
}

TEST (LocalContrast, TablePrintShowsTheFunctionAndItsSeries)
{
    // Without windows and with every term the series follows sign(x) |2x|^alpha - 2x.
    auto options = makeHeSeriesOptions (1301, 975, 0.4375f, 0.625f, 1.0f, 0.15f, 0.0f);
    // Both windows damp the series and the tolerance drops small coefficients. With the windows
    // off and the tolerance near zero, the sum can be held against the plain function.
    options.hammingWindowing = options.gaussianSmoothing = false;
    options.coefficientTolerance = 1.0e-9f;
    options.tablePrint = true;
    options.tableFrom = -1.0f;
    options.tableTo = 1.0f;
    // Eight steps give nine lines, from -1 to 1 in steps of 0.25 with both ends included.
    options.tableSteps = 8;

    HeSeriesPlan plan;
    ASSERT_TRUE (configureHeSeries (options, 1301, 975, plan));
    std::string text;
    ASSERT_EQ (formatHeSeriesTable (options, plan, text), 0);

    std::istringstream lines (text);
    std::string line;
    int count = 0;

    while (std::getline (lines, line))
    {
        std::istringstream fields (line);
        double x, target, series;
        ASSERT_TRUE (fields >> x >> target >> series) << line;
        EXPECT_NEAR (x, -1.0 + 0.25 * count, 1.0e-6);
        // The exponent is 1 - 0.625 = 0.375. At x = -1 this is -(2^0.375) + 2 = -1.29684 + 2 =
        // 0.70316, the number the first line is checked for below.
        const double expected = (x < 0 ? -1.0 : (x > 0 ? 1.0 : 0.0)) * std::pow (std::abs (2.0 * x), 0.375) - 2.0 * x;
        EXPECT_NEAR (target, expected, 1.0e-4) << line;

        // Leaves out 0 and both ends and compares the other six points. Next to 0 the function
        // rises very steeply, and a sum of 15 terms cannot follow that closely.
        if (std::abs (x) >= 0.25 && std::abs (x) <= 0.75)
        {
            EXPECT_NEAR (series, target, 0.05) << line;
        }
        ++count;
    }

    EXPECT_EQ (count, 9);
    EXPECT_EQ (text.substr (0, 13), "  -1 0.70316 ");

    // A plan made for another term count is refused.
    options.termCount = 14;
    // The plan still holds 15 terms while the options now ask for 14. The refusal is the code 99
    // and an emptied text, so the table of the earlier call does not linger.
    EXPECT_EQ (formatHeSeriesTable (options, plan, text), 99);
    EXPECT_TRUE (text.empty());
}

TEST (LocalContrast, HistogramsCanComeFromAnotherPicture)
{
    auto options = makeHeSeriesOptions (120, 90, 0.4375f, 0.625f, 1.0f, 0.15f, 0.0f);
    options.separateHistogramReference = 1;
    LocalContrastWorkspace workspace;

    // The source itself as reference gives the plain result.
    auto plain = makeNoisePicture (120, 90, 21);
    auto withReference = std::make_unique<SxImageRgbaBytes> (*plain);
    // A copy of its own, since the run below overwrites its picture in place and the reference has
    // to keep the original pixels.
    const auto reference = std::make_unique<SxImageRgbaBytes> (*plain);
    localContrastSeries (plain.get(), plain.get(), 0.4375f, 0.625f, 1.0f, 0.15f, 0.0f);
    options.histogramReference = reference.get();
    ASSERT_TRUE (runHeSeries (withReference.get(), withReference.get(), options, workspace));
    EXPECT_TRUE (plain->equals (withReference.get()));

    // Against a brighter reference every pixel of a flat picture is the darkest around.
    auto flat = makePicture (120, 90, { 255, 90, 90, 90 });
    const auto bright = makePicture (120, 90, { 255, 150, 150, 150 });
    options.histogramReference = bright.get();
    ASSERT_TRUE (runHeSeries (flat.get(), flat.get(), options, workspace));
    // The flat value 90 drops below 75 because it is ranked against a neighbourhood of 150. The
    // centre and a point near the corner must agree, so boxes cut off at the border may not change
    // the result.
    EXPECT_LT (flat->getPixel (60, 45).r, 75);
    EXPECT_EQ (flat->getPixel (60, 45).r, flat->getPixel (3, 88).r);

    const auto small = makePicture (60, 90);
    // A separate reference is required once it is asked for: a missing one is refused, and so is
    // one of another size, here 60 columns instead of 120.
    for (const auto* r : { (const SxImageRgbaBytes*) nullptr, (const SxImageRgbaBytes*) small.get() })
    {
        options.histogramReference = r;
        EXPECT_FALSE (runHeSeries (flat.get(), flat.get(), options, workspace));
    }
}

TEST (LocalContrast, TwoBytePrecisionFollowsTheStandardRun)
{
    // The smaller tolerance keeps more terms.
    auto options = makeHeSeriesOptions (1301, 975, 0.4375f, 0.625f, 1.0f, 0.15f, 0.0f);
    HeSeriesPlan standard, precise;
    ASSERT_TRUE (configureHeSeries (options, 1301, 975, standard));
    // The same options are configured a second time with just this switch changed, so the
    // difference in terms comes from the precision alone.
    options.twoBytePrecision = true;
    ASSERT_TRUE (configureHeSeries (options, 1301, 975, precise));
    EXPECT_GT (precise.activeTerms, standard.activeTerms);

    // Colour in and out: close to the standard run, the same on one thread and on all.
    auto source = makeNoisePicture (211, 150, 8);
    auto plain = std::make_unique<SxImageRgbaBytes> (*source);
    auto parallel = std::make_unique<SxImageRgbaBytes> (*source);
    auto single = std::make_unique<SxImageRgbaBytes> (*source);
    localContrastSeries (plain.get(), plain.get(), 0.4375f, 0.625f, 1.0f, 0.15f, 0.0f);

    options = makeHeSeriesOptions (211, 150, 0.4375f, 0.625f, 1.0f, 0.15f, 0.0f);
    options.twoBytePrecision = true;
    LocalContrastWorkspace workspace;
    ASSERT_TRUE (runHeSeries (parallel.get(), parallel.get(), options, workspace));
    {
        // Scoped to the second run, so that the first one keeps its threads.
        ScopedSingleThreadRows oneThread;
        ASSERT_TRUE (runHeSeries (single.get(), single.get(), options, workspace));
    }
    EXPECT_TRUE (parallel->equals (single.get()));

    // Counts the pixels whose luminance differs by more than 2 between the precisions. The loop
    // allows at most 6 anywhere, and fewer than 633 of the 31650 pixels, a fiftieth, may exceed 2.
    int far = 0;
    for (size_t i = 0; i < plain->getNumPixels(); ++i)
    {
        const auto a = plain->getData()[i], b = parallel->getData()[i];
        ASSERT_EQ (b.a, source->getData()[i].a);
        ASSERT_NEAR (luminanceOf (a.r, a.g, a.b), luminanceOf (b.r, b.g, b.b), 6) << i;
        far += std::abs (luminanceOf (a.r, a.g, a.b) - luminanceOf (b.r, b.g, b.b)) > 2 ? 1 : 0;
    }
    EXPECT_LT (far, (int) plain->getNumPixels() / 50);

    // Two-byte grey in and out: a flat 16-bit picture keeps its value, which the 8-bit
    // luminance could not hold.
    auto grey = makePicture (150, 100, { 255, 0x5a, 0x37, 0 });
    options = makeHeSeriesOptions (150, 100, 0.4375f, 0.625f, 1.0f, 0.15f, 0.0f);
    // In this mode a grey value takes two channels, red for the high byte and green for the low
    // one: 0x5a and 0x37 make 0x5a37, or 23095. Input kind 2 makes the run read the picture that
    // way too.
    options.twoBytePrecision = options.twoByteGrayOutput = true;
    options.inputKind = 2;
    ASSERT_TRUE (runHeSeries (grey.get(), grey.get(), options, workspace));
    for (const auto& [x, y] : { std::pair { 0, 0 }, { 75, 50 }, { 149, 99 } })
    {
        const auto p = grey->getPixel (x, y);
        // The output repeats the high byte in alpha, so the alpha of 255 put in is not kept here,
        // unlike in the colour runs.
        EXPECT_EQ (p.a, p.r);
        // A tolerance of 8 is far below 256, one step of the high byte, so a result rounded to
        // eight bits would miss the value by 55 and fail.
        EXPECT_NEAR (p.r * 256 + p.g, 0x5a37, 8) << x << ", " << y;
    }
}

TEST (LocalContrast, DiagnosticRunsShowOneFieldOfTheLastTerm)
{
    // A grey ramp: the raw fields are 127.5 (1 + cos u) and 127.5 (1 + sin u) with
    // u = (L - 127.5) omega_15.
    auto ramp = greyPicture (256, 40, [] (int x, int)
                             { return x; });
    // The frequency of term 15: 2 * 15 - 1 = 29 half waves over 255, halved. The casts round to
    // single precision after the steps instead of once at the end.
    const double omega = (double) ((float) ((float) (29.0f * 3.14159274f) / 255.0f) * 0.5f);
    LocalContrastWorkspace workspace;

    for (const int diagnostic : { 1, 3 })
    {
        // Alpha 7 differs from the 255 of the ramp, so finding 7 again shows that the target's own
        // alpha is left in place.
        auto out = makePicture (256, 40, { 7, 1, 2, 3 });
        auto options = makeHeSeriesOptions (256, 40, 0.4375f, 0.625f, 1.0f, 0.15f, 0.0f);
        options.diagnosticOutput = diagnostic;
        ASSERT_TRUE (runHeSeries (out.get(), ramp.get(), options, workspace));

        for (int x = 0; x < 256; x += 15)
        {
            // At x = 0, u is -7.25 pi. The cosine field is then 127.5 * (1 - 0.7071) = 37.3 and
            // the sine field 127.5 * (1 + 0.7071) = 217.7.
            const double u = (x - 127.5) * omega;
            const double expected = 127.5 * (1.0 + (diagnostic == 1 ? std::cos (u) : std::sin (u)));
            const auto p = out->getPixel (x, 20);
            EXPECT_NEAR (p.r, expected, 1.5) << diagnostic << " at " << x;
            EXPECT_TRUE (p.r == p.g && p.g == p.b);
            EXPECT_EQ (p.a, 7);
        }
    }

    // Filtering a flat field keeps it; a clipping run writes nothing.
    auto flat = makePicture (100, 80, { 255, 200, 200, 200 });
    auto raw = makePicture (100, 80), filtered = makePicture (100, 80);
    auto options = makeHeSeriesOptions (100, 80, 0.4375f, 0.625f, 1.0f, 0.15f, 0.0f);
    // The numbers come in pairs: 1 and 3 show the raw cosine and sine fields, 2 and 4 the same
    // fields after filtering. Here the sine field is taken before and after.
    options.diagnosticOutput = 3;
    ASSERT_TRUE (runHeSeries (raw.get(), flat.get(), options, workspace));
    options.diagnosticOutput = 4;
    ASSERT_TRUE (runHeSeries (filtered.get(), flat.get(), options, workspace));
    EXPECT_NEAR (raw->getPixel (50, 40).r, filtered->getPixel (50, 40).r, 1);
    // Opposite corners are compared as well, since boxes cut off by the picture's edge must still
    // average a flat field to itself.
    EXPECT_NEAR (raw->getPixel (0, 0).r, filtered->getPixel (99, 79).r, 1);

    options.clippingField = true;
    const auto before = flat->clone();
    // The clipping run reports success, so the return value does not tell whether pixels were
    // written; comparing with the clone does.
    ASSERT_TRUE (runHeSeries (flat.get(), flat.get(), options, workspace));
    EXPECT_TRUE (flat->equals (before));
    before->release();
}

TEST (LocalContrast, BiasedDiffusionLeansTheWayTheBiasPoints)
{
    auto options = makeHeSeriesOptions (96, 96, 0.4375f, 0.625f, 1.0f, 0.15f, 0.0f);
    options.filterMode = 1;
    LocalContrastWorkspace workspace;
    auto picture = makeNoisePicture (96, 96, 2);

    // Without both bias planes of the picture's size there is nothing to diffuse with.
    const auto even = makeMask (96, 96, 127), narrow = makeMask (95, 96, 127);
    // Neither bias plane is set at this point. The second attempt below sets both, but one is a
    // column too narrow, and it is refused as well.
    EXPECT_FALSE (runHeSeries (picture.get(), picture.get(), options, workspace));
    options.horizontalBias = even.get();
    options.verticalBias = narrow.get();
    EXPECT_FALSE (runHeSeries (picture.get(), picture.get(), options, workspace));

    // Even bias: a flat picture stays, small differences grow, and one thread gives the
    // same bytes as all.
    options.verticalBias = even.get();
    auto flat = makePicture (96, 96, { 255, 90, 90, 90 });
    const auto flatBefore = flat->clone();
    ASSERT_TRUE (runHeSeries (flat.get(), flat.get(), options, workspace));
    EXPECT_TRUE (flat->equals (flatBefore));
    flatBefore->release();

    auto checker = greyPicture (96, 96, [] (int x, int y)
                                { return ((x / 2 + y / 2) % 2) == 0 ? 120 : 136; });
    auto single = std::make_unique<SxImageRgbaBytes> (*checker);
    ASSERT_TRUE (runHeSeries (checker.get(), checker.get(), options, workspace));
    {
        ScopedSingleThreadRows oneThread;
        ASSERT_TRUE (runHeSeries (single.get(), single.get(), options, workspace));
    }
    EXPECT_TRUE (checker->equals (single.get()));
    // Pixel 48, 48 lies in a block of 120 because 24 + 24 is even, and two columns on the sum is
    // odd and the block is 136. The first must fall below 118 and the second rise above 138.
    EXPECT_LT (checker->getPixel (48, 48).r, 118);
    EXPECT_GT (checker->getPixel (50, 48).r, 138);

    // A vertical step, dark left of column 48: the filtered field of a dark pixel next to
    // the edge takes more of the bright side when the bias leans right, less when it leans left.
    auto step = greyPicture (96, 96, [] (int x, int)
                             { return x < 48 ? 50 : 200; });
    // Shows the filtered cosine field, so the test sees the diffusion itself and not its effect on
    // the final grey value.
    options.diagnosticOutput = 2;
    int leaning[2] = {};
    const Mask leans[] = { makeMask (96, 96, 0), makeMask (96, 96, 255) };

    for (const int bias : { 0, 1 })
    {
        options.horizontalBias = leans[bias].get();
        auto out = makePicture (96, 96);
        ASSERT_TRUE (runHeSeries (out.get(), step.get(), options, workspace));
        // Column 47 is the last dark one, directly at the edge, where the direction of the bias
        // matters most.
        leaning[bias] = out->getPixel (47, 48).r;
    }

    auto raw = makePicture (96, 96);
    options.diagnosticOutput = 1;
    ASSERT_TRUE (runHeSeries (raw.get(), step.get(), options, workspace));
    // Read eight columns away from the edge on either side, these are the raw field values of the
    // two flat halves.
    const int dark = raw->getPixel (40, 48).r, bright = raw->getPixel (56, 48).r;
    // The field is a wave, so two grey levels could land on the same value. The distances compared
    // below would then say nothing about direction.
    ASSERT_NE (dark, bright);
    // Toward the bright side's value when leaning right.
    EXPECT_LT (std::abs (leaning[1] - bright), std::abs (leaning[0] - bright));
}

TEST (LocalContrast, DefaultStagesEndInTheEffectsSettings)
{
    // The base stage sets its four fields and leaves every other one as it was.
    HeSeriesOptions base;
    // Every field gets a value unlike its default. The four that the base stage owns must change,
    // while windowWidth and inputKind must keep what is set here.
    base.verbose = false;
    base.windowAddback = false;
    base.termCount = 3;
    base.inputOffset = 0.0f;
    base.windowWidth = 7;
    base.inputKind = 1;
    setHeSeriesBaseDefaults (base);
    EXPECT_TRUE (base.verbose);
    EXPECT_TRUE (base.windowAddback);
    EXPECT_EQ (base.termCount, 240);
    EXPECT_EQ (base.inputOffset, 127.5f);
    EXPECT_EQ (base.windowWidth, 7);
    EXPECT_EQ (base.inputKind, 1);

    // After every stage and the arguments, the effect runs quiet, colour in and out, box
    // filtering, standard precision, with the converted arguments.
    const auto o = makeHeSeriesOptions (2048, 1000, 0.4375f, 0.625f, 1.0f, 0.15f, 0.25f);
    EXPECT_FALSE (o.verbose);
    EXPECT_TRUE (o.windowAddback && o.hammingWindowing && o.gaussianSmoothing);
    EXPECT_EQ (o.inputKind, 0);
    EXPECT_EQ (o.filterMode, 0);
    EXPECT_FALSE (o.twoBytePrecision);
    EXPECT_EQ (o.coefficientSource, 2);
    EXPECT_EQ (o.windowSource, 2);
    EXPECT_EQ (o.termCount, 15);
    // The product is 107.5, and the fraction is cut off, not rounded up.
    EXPECT_EQ (o.windowWidth, 107); // trunc (53.75 x 2)
    EXPECT_EQ (o.windowHeight, 107);
    // 1 - 0.625 and, in the line after it, 1 - 0.25. Both are exact in binary, so they can be
    // compared for equality.
    EXPECT_EQ (o.heFactor, 0.375f);
    EXPECT_EQ (o.passThruFactor, 0.75f);
    // A hundred times the smoothing of 0.15. That value has no exact float form, so the comparison
    // leaves room for rounding.
    EXPECT_FLOAT_EQ (o.smootherWidth, 15.0f);
    EXPECT_EQ (o.prescale, 1.0f);
    EXPECT_EQ (o.inputOffset, 127.5f);
    EXPECT_EQ (o.coefficientTolerance, 0.0f);
    EXPECT_EQ (o.colourMode, 1);
}

TEST (LocalContrast, SeriesAtOnePointFollowsItsFunction)
{
    const auto options = makeHeSeriesOptions (1024, 768, 0.4375f, 0.625f, 1.0f, 0.15f, 0.0f);
    HeSeriesPlan plan;
    ASSERT_TRUE (configureHeSeries (options, 1024, 768, plan));

    // The same numbers the table print gives at its points.
    std::string table;
    ASSERT_EQ (formatHeSeriesTable (options, plan, table), 0);
    std::istringstream lines (table);
    int points = 0;

    // The loop ends when no further three numbers can be read, so the count afterwards also shows
    // that the table was parsed to its end.
    for (double x, q, series; lines >> x >> q >> series; ++points)
    {
        const auto p = evaluateHeSeries (plan, x);
        // The allowance grows with the value because the table prints a limited number of digits.
        EXPECT_NEAR (p.target, q, 1.0e-5 + 1.0e-5 * std::abs (q)) << x;
        EXPECT_NEAR (p.series, series, 1.0e-5 + 1.0e-5 * std::abs (series)) << x;
    }

    EXPECT_EQ (points, options.tableSteps + 1);

    // Odd in x, zero at 0; the windowed series stays near its function away from the ends.
    const auto atZero = evaluateHeSeries (plan, 0.0);
    EXPECT_EQ (atZero.series, 0.0);
    EXPECT_EQ (atZero.target, 0.0);
    EXPECT_DOUBLE_EQ (evaluateHeSeries (plan, -0.3).series, -evaluateHeSeries (plan, 0.3).series);
    EXPECT_NEAR (evaluateHeSeries (plan, 0.3).series, evaluateHeSeries (plan, 0.3).target, 0.1);

    // A plan without terms sums nothing.
    HeSeriesPlan empty;
    // Claims five terms while the coefficient list is empty. The sum must go by what the list
    // holds, or it would read past its end.
    empty.activeTerms = 5;
    EXPECT_EQ (evaluateHeSeries (empty, 0.4).series, 0.0);
}

TEST (LocalContrast, RowMapsThroughTable)
{
    std::int32_t table[256];

    for (int v = 0; v < 256; ++v)
        table[v] = 1000 * v - 70000;

    // Takes the values around 128 and at both ends; read as signed bytes, those from 128 up would
    // index before the table.
    const std::uint8_t in[] = { 0, 1, 127, 128, 254, 255 };
    // One element more than the row, all set to 5, so that a write past the end can be seen.
    std::int32_t out[7] = { 5, 5, 5, 5, 5, 5, 5 };

    mapRowThroughTable (in, table, out, 6);

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (out[i], table[in[i]]);

    EXPECT_EQ (out[6], 5); // nothing past the row

    // No row, no pointers: nothing written.
    mapRowThroughTable (in, table, out, 0);
    mapRowThroughTable (in, table, out, -4);
    mapRowThroughTable (nullptr, table, out, 6);
    mapRowThroughTable (in, table, nullptr, 6);
    // The first element still holds the mapped value, so none of the four calls above has written
    // to the row.
    EXPECT_EQ (out[0], table[0]);
    EXPECT_EQ (out[6], 5);
}

TEST (LocalContrast, ArgumentErrorKeepsAtMostAHundredCharacters)
{
    const std::string hundred (100, 'x');
    const std::string longer = hundred + "yz";
    // The limit counts characters, not bytes. Two umlauts of two bytes each follow 99 letters,
    // which makes 101 characters in 103 bytes; the cut keeps the first umlaut whole and leaves 101
    // bytes.
    const std::string umlauts = std::string (99, 'a') + "\xc3\xa4\xc3\xb6"; // 101 characters

    const struct
    {
        const char* message;
        // The number is unsigned up to 4294967295, which a signed conversion would print as -1.
        unsigned number;
        std::string expected;
    } cases[] = {
        { "Bad window width", 3, "Bad window width\nargument number: 3\n\t\"" },
        { "", 0, "\nargument number: 0\n\t\"" },
        { nullptr, 7, "\nargument number: 7\n\t\"" },
        { hundred.c_str(), 1, hundred + "\nargument number: 1\n\t\"" },
        { longer.c_str(), 4294967295u, hundred + "\nargument number: 4294967295\n\t\"" },
        { umlauts.c_str(), 2, std::string (99, 'a') + "\xc3\xa4" + "\nargument number: 2\n\t\"" },
    };

    for (const auto& c : cases)
    {
        // Starts with other text to show that the message replaces it and is not appended. The
        // return value 99 is the code for an error, here on every call.
        std::string text = "left over";
        EXPECT_EQ (formatHeSeriesArgumentError (c.message, c.number, text), 99);
        EXPECT_EQ (text, c.expected);
    }
}

TEST (LocalContrast, ImageRowsWalkDownThePicture)
{
    auto picture = makePicture (5, 3);
    HeSeriesImageRows rows (picture.get());

    for (int y = 0; y < 3; ++y)
    {
        // getRow looks at the current row without moving on; nextRow does the moving.
        EXPECT_EQ (rows.getRow(), picture->getLinePointer (y));
        rows.nextRow();
    }

    EXPECT_EQ (rows.getRow(), nullptr);
    rows.nextRow();
    // Stepping past the end is allowed and stays there, with null as the answer.
    EXPECT_EQ (rows.getRow(), nullptr);

    EXPECT_EQ (rows.getRowKind(), 2);
    EXPECT_EQ (rows.open(), 99);
    EXPECT_EQ (rows.close(), 0);
    rows.flush();
    rows.rewind();
    // rewind does not lead back to the first row, so a second walk needs a new object.
    EXPECT_EQ (rows.getRow(), nullptr);

    // No picture, no rows.
    EXPECT_EQ (HeSeriesImageRows (nullptr).getRow(), nullptr);
    SxImageRgbaBytes empty;
    EXPECT_EQ (HeSeriesImageRows (&empty).getRow(), nullptr);
}

TEST (LocalContrast, PlanArraysAreHeldPerTermAndReleased)
{
    const struct
    {
        int terms;
        // The reserve is the next multiple of ten above the count, so ten terms already take 20
        // and 1000 take 1010. The tests ask for at least this much, as a vector may reserve more.
        std::size_t capacity;
    } cases[] = { { 1, 10 }, { 9, 10 }, { 10, 20 }, { 15, 20 }, { 1000, 1010 } };

    for (const auto& c : cases)
    {
        HeSeriesPlan plan;
        ASSERT_TRUE (plan.allocateArrays (c.terms));
        EXPECT_EQ (plan.coefficients.size(), (std::size_t) c.terms);
        EXPECT_EQ (plan.halfSizes.size(), (std::size_t) c.terms);
        EXPECT_GE (plan.coefficients.capacity(), c.capacity);
        EXPECT_GE (plan.addbackCoefficients.capacity(), c.capacity);
        EXPECT_GE (plan.windows.capacity(), c.capacity);
        EXPECT_GE (plan.halfSizes.capacity(), c.capacity);
    }

    // A configured plan lets go of its arrays; the table print then refuses it.
    const auto options = makeHeSeriesOptions (1024, 768, 0.4375f, 0.625f, 1.0f, 0.15f, 0.0f);
    HeSeriesPlan plan;
    ASSERT_TRUE (configureHeSeries (options, 1024, 768, plan));
    std::string table;
    EXPECT_EQ (formatHeSeriesTable (options, plan, table), 0);
    plan.releaseArrays();
    // Capacity and not size is checked: clearing a vector would leave its memory in place.
    EXPECT_EQ (plan.coefficients.capacity(), 0u);
    EXPECT_EQ (plan.halfSizes.capacity(), 0u);
    EXPECT_EQ (formatHeSeriesTable (options, plan, table), 99);

    // Term counts out of range hold nothing.
    for (int terms : { 0, -3, 1001 })
    {
        // Filled before each refusal, so the empty arrays afterwards show that a refused count
        // also clears what an earlier one left. Counts of 1 and 1000 are accepted above, while 0
        // and 1001 are not.
        ASSERT_TRUE (plan.allocateArrays (15));
        EXPECT_FALSE (plan.allocateArrays (terms));
        EXPECT_TRUE (plan.coefficients.empty() && plan.windows.empty() && plan.halfSizes.empty());
    }
}

namespace
{
// Varied pictures for results recorded before the terms were run together.
inline std::unique_ptr<SxImageRgbaBytes> fixturePicture (int width, int height, unsigned seed, int kind)
{
    auto p = std::make_unique<SxImageRgbaBytes> (width, height);
    // The generator's raw output is fixed by the C++ standard, so a seed gives the same picture on
    // every platform; the standard distributions do not promise that.
    std::mt19937 rng (seed);

    for (int y = 0; y < height; ++y)
    {
        auto* row = p->getLinePointer (y);

        for (int x = 0; x < width; ++x)
        {
            // One number is drawn per pixel whatever the kind, and its bytes supply the varying
            // values. Another draw or another loop order would change the picture and with it the
            // recorded hashes.
            const auto n = rng();
            const auto v = (std::uint8_t) n, w = (std::uint8_t) (n >> 8);
            const auto base = (std::uint8_t) ((x * 7 + y * 3) & 255);
            auto& q = row[x];

            if (kind == 0) // noise in every channel, alpha too
                q = { (std::uint8_t) (n >> 24), v, w, (std::uint8_t) (n >> 16) };
            else if (kind == 1) // grey noise
                q = { 255, v, v, v };
            else if (kind == 2) // a gradient, partly grey, some pixels transparent
                q = { (std::uint8_t) ((n >> 16) % 5 == 0 ? 0 : 255), base, (std::uint8_t) ((n >> 24) % 3 == 0 ? base : (base + (v & 31)) & 255), (std::uint8_t) (255 - base) };
            else // hard black and white blocks with a few coloured pixels
            {
                // Blocks 5 wide and 7 high alternate: at 0, 0 the sum of the block indices is even
                // and gives 3, at 5, 0 it is odd and gives 250.
                const auto t = (std::uint8_t) (((x / 5 + y / 7) & 1) != 0 ? 250 : 3);
                q = { 255, t, (std::uint8_t) (v % 7 == 0 ? w : t), t };
            }
        }
    }

    return p;
}

struct FixtureCase
{
    int width, height, kind;
    // In the order in which localContrastSeries takes them after its two pictures.
    float windowScale, amount, termScale, smoothing, baseToGrey;
};

// Sizes down to one pixel, boxes larger than the picture, extreme settings, and term counts
// beyond what runs at once.
inline const FixtureCase fixtureCases[] = {
    { 1, 1, 0, 0.4375f, 0.7f, 1.0f, 0.15f, 0.0f },
    { 1, 9, 2, 0.4375f, 0.7f, 1.0f, 0.15f, 0.0f },
    { 9, 1, 2, 0.4375f, 0.4f, 1.0f, 0.15f, 0.0f },
    { 2, 2, 0, 0.4375f, 0.9f, 1.0f, 0.15f, 0.0f },
    { 3, 5, 1, 0.4375f, 0.7f, 1.0f, 0.15f, 0.0f },
    { 64, 3, 2, 0.4375f, 0.7f, 1.0f, 0.15f, 0.0f },
    { 3, 64, 3, 0.4375f, 0.7f, 1.0f, 0.15f, 0.0f },
    { 257, 129, 2, 20.0f, 0.7f, 1.0f, 0.15f, 0.0f },
    { 200, 17, 0, 0.4375f, 1.5f, 2.2f, 0.0f, 0.0f },
    { 17, 200, 3, 1.0f, -0.5f, 0.5f, 0.4f, 1.0f },
    { 331, 251, 2, 0.1f, 0.6f, 1.0f, 0.15f, 0.5f },
    { 701, 333, 0, 0.4375f, 0.75f, 1.0f, 0.15f, 0.0f },
    { 640, 480, 3, 0.4375f, 0.85f, 1.0f, 0.15f, 0.0f },
    { 1000, 31, 1, 2.0f, 0.2f, 1.4f, 0.3f, 0.2f },
};

inline std::uint64_t fixtureHash (const SxImageRgbaBytes& p)
{
    // A 64-bit FNV-1a hash over the pixels, row by row, with the channels in the order alpha, red,
    // green, blue. Unsigned overflow in the multiplication is part of the method. Alpha is
    // included, so a change there shows up too.
    std::uint64_t h = 14695981039346656037ull;

    for (int y = 0; y < p.getHeight(); ++y)
        for (int x = 0; x < p.getWidth(); ++x)
        {
            const auto q = p.getLinePointer (y)[x];

            for (const auto byte : { q.a, q.r, q.g, q.b })
                h = (h ^ byte) * 1099511628211ull;
        }

    return h;
}

// A run with options of its own on a 301 x 203 picture: grey output, the boxes from
// another picture, and boxes that differ between terms.
std::uint64_t optionCaseHash (int which)
{
    auto picture = fixturePicture (301, 203, 7, which == 1 ? 0 : 2);
    const auto reference = fixturePicture (301, 203, 99, 3);
    auto options = makeHeSeriesOptions (301, 203, 0.4375f, 0.7f, 1.0f, 0.15f, 0.0f);

    if (which == 0)
        options.inputKind = 1;

    if (which == 1)
    {
        options.separateHistogramReference = 1;
        options.histogramReference = reference.get();
    }

    if (which == 2)
    {
        options.windowSource = 1;

        // The cosine width grows from 2 to 16 and the cosine height cycles through 1, 2 and 3,
        // while the sine box stays at 5 by 4. The terms thus cannot share one box.
        for (int k = 0; k < options.termCount; ++k)
            options.halfSizeList.push_back ({ 2 + k, 1 + k % 3, 5, 4 });
    }

    LocalContrastWorkspace workspace;
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns one.
    EXPECT_TRUE (runHeSeries (picture.get(), picture.get(), options, workspace));
    return fixtureHash (*picture);
}

} // namespace

TEST (LocalContrast, ResultsStayAsRecordedOnOneThreadAndOnAll)
{
    // One hash per entry of fixtureCases, in the same order.
    const std::uint64_t recorded[] = {
        0x6b4d44841af7389bull,
        0xe5294f6c0e46da0bull,
        0x9c6c233c22c62f1bull,
        0xcad132c2d3d49422ull,
        0xd15ed5524755a6a9ull,
        0x47e4397194447ab1ull,
        0x077c382eb9aea227ull,
        0xfceb42595f397b45ull,
        0x2b796189c1e6e710ull,
        0x508357b594f6ec43ull,
        0xa451d8f9697bb968ull,
        0xc95108c87860ea04ull,
        0xa2330b39724d9c7bull,
        0xfa5c10b554df9e20ull,
    };
    static_assert (std::size (recorded) == std::size (fixtureCases));

    for (std::size_t i = 0; i < std::size (fixtureCases); ++i)
    {
        const auto& c = fixtureCases[i];
        // The seed depends on the position, so a case inserted in the middle would change the
        // pictures of those behind it. New cases belong at the end.
        auto parallel = fixturePicture (c.width, c.height, 1000u + (unsigned) i, c.kind);
        auto single = std::make_unique<SxImageRgbaBytes> (*parallel);
        LocalContrastWorkspace workspace;
        localContrastSeries (parallel.get(), parallel.get(), c.windowScale, c.amount, c.termScale, c.smoothing, c.baseToGrey, workspace);
        {
            ScopedSingleThreadRows oneThread;
            // Besides using one thread, this run takes the call without a workspace, so both forms
            // must agree.
            localContrastSeries (single.get(), single.get(), c.windowScale, c.amount, c.termScale, c.smoothing, c.baseToGrey);
        }

        EXPECT_EQ (fixtureHash (*parallel), recorded[i]) << "case " << i << ": " << c.width << " x " << c.height;
        EXPECT_TRUE (parallel->equals (single.get())) << "case " << i;
    }

    const std::uint64_t recordedOptions[] = {
        0xd7ea71d7ef9a4730ull,
        0xd63c7ff8491fab23ull,
        0x35534788cdbc3f40ull,
    };

    for (int which = 0; which < 3; ++which)
        EXPECT_EQ (optionCaseHash (which), recordedOptions[which]) << "option case " << which;
}

TEST (LocalContrast, WorkspaceHoldsTheLuminanceAndLittleMore)
{
    // The effect's run keeps no picture-sized planes of 32-bit values: a 1301 x 975 run
    // holds the luminance bytes and per-tile column sums.
    const int width = 1301, height = 975;
    // Each thread's tile keeps its own column sums, so the split is fixed.
    ScopedRowBandThreadCount threads (8);
    auto picture = fixturePicture (width, height, 3, 2);
    LocalContrastWorkspace workspace;
    localContrastSeries (picture.get(), picture.get(), 0.4375f, 0.7f, 1.0f, 0.15f, 0.0f, workspace);
    EXPECT_GE (workspace.getAllocatedBytes(), (std::size_t) width * height);
    // The picture has 1301 * 975 = 1268475 pixels, so the limit is about 1.9 million bytes. One
    // plane of 32-bit values would take more than 5 million.
    EXPECT_LT (workspace.getAllocatedBytes(), (std::size_t) width * height * 3 / 2);

    // Boxes that differ between terms take the per-term passes; the effect's next run lets
    // their planes go again.
    auto options = makeHeSeriesOptions (width, height, 0.4375f, 0.7f, 1.0f, 0.15f, 0.0f);
    options.windowSource = 1;

    for (int k = 0; k < options.termCount; ++k)
        options.halfSizeList.push_back ({ 10 + k, 8, 10, 8 + k });

    ASSERT_TRUE (runHeSeries (picture.get(), picture.get(), options, workspace));
    EXPECT_GT (workspace.getAllocatedBytes(), (std::size_t) width * height * 4);
    // The same workspace goes on being used, to show that the large planes are let go by a run
    // that does not need them.
    localContrastSeries (picture.get(), picture.get(), 0.4375f, 0.7f, 1.0f, 0.15f, 0.0f, workspace);
    EXPECT_LT (workspace.getAllocatedBytes(), (std::size_t) width * height * 3 / 2);
}

TEST (LocalContrast, LentBytesHoldTheLuminanceWhileTheyAreLargeEnough)
{
    const int width = 701, height = 333;
    const auto pixels = (std::size_t) width * height;
    const auto original = fixturePicture (width, height, 5, 2);
    SxImageRgbaBytes expected (width, height);
    expected.copyFrom (original.get());
    LocalContrastWorkspace own;
    localContrastSeries (&expected, &expected, 0.4375f, 0.7f, 1.0f, 0.15f, 0.0f, own);
    // The amount a run allocates for itself, as the base for the comparisons below.
    const auto ownBytes = own.getAllocatedBytes();

    const struct
    {
        std::size_t size;
        // Whether the lent block is large enough to be used. One byte per pixel is needed, so
        // 233433 bytes will do and one less will not.
        bool used;
    } cases[] = { { pixels, true }, { pixels + 64, true }, { pixels - 1, false } };

    for (const auto& c : cases)
    {
        SxImageRgbaBytes picture (width, height);
        picture.copyFrom (original.get());
        // Filled with one known value, so that a changed byte shows the block was written to. It
        // is declared before the workspace, which keeps a pointer to it.
        std::vector<std::uint8_t> lent (c.size, 0x5a);
        LocalContrastWorkspace workspace;
        workspace.lendLuminanceBytes (lent.data(), lent.size());
        localContrastSeries (&picture, &picture, 0.4375f, 0.7f, 1.0f, 0.15f, 0.0f, workspace);

        EXPECT_EQ (fixtureHash (picture), fixtureHash (expected)) << c.size;
        const bool written = std::any_of (lent.begin(), lent.end(), [] (std::uint8_t b)
                                          { return b != 0x5a; });
        EXPECT_EQ (written, c.used) << c.size;
        // A used block saves exactly one byte per pixel; one that is too small saves nothing, and
        // the workspace makes its own plane.
        EXPECT_EQ (workspace.getAllocatedBytes() + (c.used ? pixels : 0), ownBytes) << c.size;

        // Taken back, the next run makes its own plane again.
        workspace.lendLuminanceBytes (nullptr, 0);
        std::fill (lent.begin(), lent.end(), (std::uint8_t) 0x5a);
        // The picture was already processed once, which does not matter here: this run is checked
        // for where it keeps its luminance, not for its pixels.
        localContrastSeries (&picture, &picture, 0.4375f, 0.7f, 1.0f, 0.15f, 0.0f, workspace);
        EXPECT_TRUE (std::all_of (lent.begin(), lent.end(), [] (std::uint8_t b)
                                  { return b == 0x5a; }));
        EXPECT_EQ (workspace.getAllocatedBytes(), ownBytes);
    }
}

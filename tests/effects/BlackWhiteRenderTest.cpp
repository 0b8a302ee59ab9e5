/*
 * Renders small made-up pictures through the black and white effects and either compares the bytes
 * with the same pipeline rebuilt step by step from the image functions, or checks properties such
 * as grey output, kept alpha and darkness outside the spotlights. Most tests start from
 * plainParameters, change a few fields, build the layer with makeWith and call renderOnce, with
 * setEllipses in between where spotlights matter. Byte comparisons depend on the fixed dither seed
 * that makeWith sets. Two tests render through a LayerManager instead, and one checks only the
 * radii derived from the render scale.
 */
#include "EffectTestSupport.h"

#include "effects/BlendModes.h"
#include "effects/CorvaneBlackWhite.h"
#include "effects/CorvaneInfrared.h"
#include "effects/FractionalBlurs.h"
#include "effects/GreyAndContrast.h"
#include "effects/LayerManager.h"
#include "effects/LocalContrast.h"
#include "effects/StaticImageLayer.h"
#include "effects/Toning.h"
#include "effects/UnsharpMasks.h"
#include "image/ParallelRows.h"
#include "image/SxPropertySet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace corvane;
using namespace corvane::test;

namespace
{
class BlackWhiteRender : public ::testing::Test
{
protected:
    ScopedGrainPack grains;
    ScopedSharedSpotlights spotlights;
};

struct Statistics
{
    double mean = 0.0, deviation = 0.0;
};

// Reads the red channel alone, so the caller must first have made sure that the picture is grey;
// it also needs at least one pixel. The deviation is the root of the mean square less the squared
// mean: levels 10 and 20 give 250 - 225 = 25, so 5. The lower bound of 0 keeps a rounding error on
// a flat picture from reaching the root as a negative number.
Statistics greyStatistics (const SxImageRgbaBytes& p)
{
    double sum = 0.0, squares = 0.0;

    for (size_t i = 0; i < p.getNumPixels(); ++i)
    {
        const double v = p.getData()[i].r;
        sum += v;
        squares += v * v;
    }

    const double n = (double) p.getNumPixels();
    return { sum / n, std::sqrt (std::max (0.0, squares / n - (sum / n) * (sum / n))) };
}

// The seed is the same for every layer made here, so two layers with equal parameters can be
// compared byte for byte.
std::unique_ptr<BlackWhite> makeWith (const EffectKind& kind, const BlackWhiteParameters& p)
{
    auto layer = kind.make();
    layer->setParameters (p);
    layer->setDitherSeed (17u);
    return layer;
}

} // namespace

TEST_F (BlackWhiteRender, EveryEffectTurnsAPhotographGrey)
{
    auto scene = makeScene (320, 200);

    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.name);
        auto p = plainParameters();
        p.contrastOutsideStrength = 0.6f;
        p.blurOutsideStrength = 0.3f;
        p.grainFileName = "Grain-01";
        p.grainStrength = 0.4f;
        auto layer = makeWith (kind, p);
        setEllipses (*layer, { makeEllipse (160.0f, 100.0f, 150.0f, 90.0f) });

        const auto out = renderOnce (*layer, *scene);
        ASSERT_NE (out, nullptr);

        // Assertions rather than expectations, so that a coloured picture stops at its first bad
        // pixel instead of reporting up to 64,000 of them.
        for (size_t i = 0; i < out->getNumPixels(); ++i)
        {
            const auto px = out->getData()[i];
            ASSERT_TRUE (px.r == px.g && px.g == px.b) << i;
            ASSERT_EQ (px.a, 255);
        }

        const auto stats = greyStatistics (*out);
        // Wide bounds that only rule out a nearly black, nearly white or flat result. A picture
        // can be perfectly grey and still be one of these.
        EXPECT_GT (stats.mean, 30.0);
        EXPECT_LT (stats.mean, 220.0);
        EXPECT_GT (stats.deviation, 10.0);

        // The same seed renders the same bytes, on one thread as on all.
        auto again = renderOnce (*layer, *scene);
        EXPECT_TRUE (out->equals (again.get()));
        // Holds until the end of the loop body, so only the render after it runs on one thread,
        // and the next kind starts with all of them again.
        ScopedSingleThreadRows oneThread;
        again = renderOnce (*layer, *scene);
        EXPECT_TRUE (out->equals (again.get()));
    }
}

TEST_F (BlackWhiteRender, PlainPipelineIsTheSumOfItsSteps)
{
    auto scene = makeScene (150, 100);
    auto p = plainParameters();
    p.toneColorStrength = 0.5f;
    p.brightnessStrength = 0.4f;
    auto layer = makeWith (kinds[0], p);
    const auto out = renderOnce (*layer, *scene);

    // The scale is the longer side over 1024, so the unsharp radius of 80 shrinks to about 11.7
    // for this picture.
    const float s = 150.0f / 1024.0f, k = p.contrastOutsideStrength, b = p.brightnessStrength;
    auto expected = std::make_unique<SxImageRgbaBytes> (*scene);
    channelMixToGrey (expected.get(), expected.get(), 0.2f, 0.2f, 0.6f, 1.0f);
    splitTintByLuminance (expected.get(), p.toneColor, 0.5f * 0.875f);
    // Part of the brightness depends on the contrast k. With b = 0.4 the base is 0.14, of which
    // 30% (0.042) applies at any k, while the other 70% grows with k and reaches the full 0.14 at
    // k = 1.
    adjustBrightnessContrast (expected.get(), expected.get(), (b * 0.35f) * 0.7f * k + (b * 0.35f) * 0.3f, k * 0.15f);
    auto tmp = makePicture (150, 100);
    // The second pass sharpens the result of the first at 0.3 of its strength. The two pictures
    // swap roles, so neither call reads the picture it writes.
    unsharpMaskBox (tmp.get(), expected.get(), s * 80.0f, k);
    unsharpMaskBox (expected.get(), tmp.get(), s * 80.0f, k * 0.3f);

    EXPECT_TRUE (out->equals (expected.get()));
}

TEST_F (BlackWhiteRender, ProductEffectRunsTheLocalContrastSeries)
{
    auto scene = makeScene (150, 100);
    auto p = plainParameters();
    p.contrastOutsideStrength = 0.45f;
    auto layer = makeWith (kinds[1], p);
    const auto out = renderOnce (*layer, *scene);

    const float s = 150.0f / 1024.0f;
    auto expected = std::make_unique<SxImageRgbaBytes> (*scene);
    channelMixToGrey (expected.get(), expected.get(), 0.2f, 0.2f, 0.6f, 1.0f);
    // The local contrast has to come before the unsharp mask, as each works on the other's output.
    // A contrast of 0.45 becomes 0.5 * 0.45 + 0.4 = 0.625 here and 0.1575 in the mask below.
    localContrastSeries (expected.get(), expected.get(), 0.4375f, 0.5f * 0.45f + 0.4f, 1.0f, 0.15f, 0.0f);
    auto tmp = std::make_unique<SxImageRgbaBytes> (*expected);
    unsharpMaskBox (expected.get(), tmp.get(), s * 80.0f, 0.45f * 0.35f);

    EXPECT_TRUE (out->equals (expected.get()));
}

TEST_F (BlackWhiteRender, InfraredLightensTowardBlurredLuminance)
{
    // The second weights sum past 1 (as loaded presets may): bright pixels weigh in above
    // 255, and the luminance takes 255 there (channelMixToAlpha clamps), not the low byte.
    struct Weights
    {
        float r, g, b;
    };
    // The first weights are an average and cannot pass 255. The second sum to 2.4, so a white
    // pixel weighs 612, whose low byte would be 100, a dark grey where the brightest value
    // belongs.
    for (const auto w : { Weights { 0.5f, 0.3f, 0.2f }, Weights { 0.9f, 0.8f, 0.7f } })
    {
        SCOPED_TRACE (w.r + w.g + w.b);
        auto scene = makeScene (150, 100);
        auto p = plainParameters();
        p.redColorOutsideStrength = w.r;
        p.greenColorOutsideStrength = w.g;
        p.blueColorOutsideStrength = w.b;
        auto layer = makeWith (kinds[2], p);
        const auto out = renderOnce (*layer, *scene);

        const float s = 150.0f / 1024.0f, k = 0.25f;
        // The steps work on a copy, because the untouched scene is needed again for counting
        // bright pixels, for the screen blend and for the blend back toward it.
        auto expected = std::make_unique<SxImageRgbaBytes> (*scene);
        SxImageAlphaByte luminance (150, 100);
        channelMixToAlpha (&luminance, expected.get(), w.r, w.g, w.b);

        int above = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 150; ++x)
            {
                const auto px = scene->getPixel (x, y);
                if (w.r * px.r + w.g * px.g + w.b * px.b > 255.0f)
                {
                    ++above;
                    ASSERT_EQ (luminance.getValue (x, y), 255) << x << "," << y;
                }
            }
        // Proves that the scene suits the case: with the second weights at least one pixel must
        // pass 255, or the clamping would go untested, and with the first none may.
        EXPECT_EQ (above > 0, w.r + w.g + w.b > 1.0f);

        // Must come after the loop above, which checks the luminance before neighbouring pixels
        // are blurred into it.
        blurFractional (&luminance, &luminance, s * 5.5f);

        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 150; ++x)
            {
                auto px = expected->getPixel (x, y);
                const float m = luminance.getValue (x, y);
                // Moves a channel toward the blurred luminance by its own weight: c = 101, m = 200
                // and a weight of 0.5 give 150.5, cut to 150. The cut makes the last bit count, so
                // the mix of double and float products has to stay as it is for the bytes to
                // agree. The clamp catches results outside a byte.
                const auto mix = [m] (int c, float weight)
                { return (std::uint8_t) std::clamp ((int) ((1.0 - (double) weight) * c + (double) (m * weight)), 0, 255); };
                px.r = mix (px.r, w.r);
                px.g = mix (px.g, w.g);
                px.b = mix (px.b, w.b);
                expected->setPixel (px, x, y);
            }

        screenBlend (expected.get(), expected.get(), scene.get());
        expected->blendImageToward (scene.get(), 0.65f);
        // Spreads the weights apart: 0.5, 0.3 and 0.2 become 0.75, 0.25 and 0. Weights that sum to
        // 1 still do so afterwards, since 2.5 - 3 * 0.5 = 1.
        channelMixToGrey (expected.get(), expected.get(), w.r * 2.5f - 0.5f, w.g * 2.5f - 0.5f, w.b * 2.5f - 0.5f, 1.0f);
        adjustBrightnessContrast (expected.get(), expected.get(), 0.0f, k * 0.15f);
        auto tmp = std::make_unique<SxImageRgbaBytes> (*expected);
        unsharpMaskBox (expected.get(), tmp.get(), s * 80.0f, k);

        EXPECT_TRUE (out->equals (expected.get()));
    }
}

TEST_F (BlackWhiteRender, SpotlightsDarkenOnlyOutside)
{
    auto scene = makeScene (300, 200);

    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.name);
        auto p = plainParameters();
        p.brightnessOutsideStrength = 1.0f;
        auto layer = makeWith (kind, p);
        // The baseline has to be rendered before the ellipse is set.
        const auto plain = renderOnce (*layer, *scene);

        setEllipses (*layer, { makeEllipse (150.0f, 100.0f, 80.0f, 60.0f) });
        const auto lit = renderOnce (*layer, *scene);

        // The centre may differ by two levels from the baseline, while the corners, far outside
        // the 80 by 60 radii, must be fully black at an outside brightness strength of 1.
        EXPECT_NEAR (lit->getPixel (150, 100).r, plain->getPixel (150, 100).r, 2);
        EXPECT_NEAR (lit->getPixel (140, 95).r, plain->getPixel (140, 95).r, 2);
        EXPECT_EQ (lit->getPixel (2, 2).r, 0);
        EXPECT_EQ (lit->getPixel (297, 197).r, 0);
        // Empties the shared spotlights so that the baseline of the next kind is rendered without
        // this ellipse.
        ScopedSharedSpotlights::clear();
    }
}

TEST_F (BlackWhiteRender, IdentityStepsChangeNoByte)
{
    auto scene = makeScene (200, 120);
    auto p = plainParameters();
    p.grainFileName = "Grain-01";
    p.grainStrength = 0.0f;
    p.toneColorStrength = 0.0f;
    // One layer names a texture at strength 0 and the other names none, so equal bytes show that a
    // strength of 0 acts like having no grain.
    auto withTexture = makeWith (kinds[0], p);
    p.grainFileName = {};
    auto without = makeWith (kinds[0], p);
    EXPECT_TRUE (renderOnce (*withTexture, *scene)->equals (renderOnce (*without, *scene).get()));

    // A flat texture of 127 adds nothing either.
    p.grainFileName = "Grain-02";
    p.grainStrength = 1.0f;
    auto flat = makeWith (kinds[0], p);
    EXPECT_TRUE (renderOnce (*flat, *scene)->equals (renderOnce (*without, *scene).get()));

    const auto original = makeNoisePicture (60, 40, 8);
    // The steps are now called directly on noise, where a change of a single level would show.
    // Multiplying by an alpha of 255 must be exact too: a shift by 8 in place of a division by 255
    // would turn 255 into 254.
    auto copy = std::make_unique<SxImageRgbaBytes> (*original);
    splitTintByLuminance (copy.get(), { 255, 1, 2, 3 }, 0.0f);
    applyGrainMask (copy.get(), makeNoiseMask (60, 40, 1).get(), 6.0f, 1.0f, 0, 0.0f);
    auto opaque = makePicture (60, 40, { 255, 0, 0, 0 });
    copy->multiplyAlphaFrom (opaque.get());
    EXPECT_TRUE (copy->equals (original.get()));
}

TEST_F (BlackWhiteRender, TransparencyAndGrainFollowTheInput)
{
    auto scene = makeScene (120, 80);
    // Makes the upper half of the picture transparent, so the points read below at y = 10 and y =
    // 70 lie in different halves. Both are outside the ellipse.
    for (int x = 0; x < 120; ++x)
        for (int y = 0; y < 40; ++y)
        {
            auto px = scene->getPixel (x, y);
            px.a = 0;
            scene->setPixel (px, x, y);
        }

    auto p = plainParameters();
    p.grainFileName = "Grain-01";
    p.grainStrength = 0.8f;
    auto layer = makeWith (kinds[1], p);
    setEllipses (*layer, { makeEllipse (60.0f, 40.0f, 30.0f, 20.0f) });
    const auto out = renderOnce (*layer, *scene, true);

    EXPECT_EQ (out->getPixel (10, 10).a, 0);
    EXPECT_EQ (out->getPixel (10, 70).a, 255);

    // A grain name the pack does not hold is forgotten by the first render.
    p.grainFileName = "Grain-99";
    layer->setParameters (p);
    // The picture is not needed; the render is run for what it does to the layer's parameters.
    renderOnce (*layer, *scene);
    EXPECT_TRUE (layer->getParameters().grainFileName.isEmpty());
}

TEST_F (BlackWhiteRender, TranslucentPicturesKeepTheirAlpha)
{
    auto p = plainParameters();
    p.contrastOutsideStrength = 0.8f;
    p.blurOutsideStrength = 0.5f;
    p.grainFileName = "Grain-01";
    p.grainStrength = 0.6f;
    // The second point is the centre of the ellipse and the others lie outside it, two of them in
    // opposite corners of the 80 by 60 picture.
    const std::pair<int, int> points[] = { { 0, 0 }, { 40, 30 }, { 79, 59 }, { 10, 50 } };
    // 1 and 254 sit next to the ends of the range, where an error of one level would make a pixel
    // fully transparent or fully opaque.
    const std::uint8_t alphas[] = { 1, 64, 128, 153, 254 };

    for (const auto& kind : kinds)
    {
        auto layer = makeWith (kind, p);
        setEllipses (*layer, { makeEllipse (40.0f, 30.0f, 20.0f, 15.0f) });

        for (const auto alpha : alphas)
        {
            auto scene = makeScene (80, 60);
            for (size_t i = 0; i < scene->getNumPixels(); ++i)
                scene->getData()[i].a = alpha;

            // Inside and outside the spotlight, edges included.
            const auto out = renderOnce (*layer, *scene);
            ASSERT_NE (out, nullptr);
            for (const auto& [x, y] : points)
                EXPECT_EQ (out->getPixel (x, y).a, alpha) << kind.name << " at " << x << ", " << y;
        }
    }
}

TEST_F (BlackWhiteRender, PanoramaWorkingPictureRendersCleanly)
{
    // A 3000 x 100 picture fitted into the working box.
    auto panorama = makeScene (1301, 43);
    auto p = plainParameters();
    p.contrastOutsideStrength = 1.0f;
    p.blurOutsideStrength = -0.8f;
    auto layer = makeWith (kinds[1], p);
    setEllipses (*layer, { makeEllipse (650.0f, 21.0f, 600.0f, 20.0f) });
    const auto out = renderOnce (*layer, *panorama);
    ASSERT_NE (out, nullptr);
    EXPECT_EQ (out->getWidth(), 1301);

    // The same layer now gets pictures of 5 and 1 pixels in width, with the ellipse still centred
    // at x = 650, far beyond their edge. Only the fact that a picture comes back is checked.
    auto tall = makeScene (5, 700);
    EXPECT_NE (renderOnce (*layer, *tall), nullptr);
    auto dot = makeScene (1, 1);
    EXPECT_NE (renderOnce (*layer, *dot), nullptr);
}

// Needs no fixture, since nothing is rendered: the radii are worked out from the scale and handed
// to the functions that plan the blurs.
TEST (BlackWhiteRadii, BlursFollowTheRenderScale)
{
    const struct
    {
        int side;
        // In each case either sharpenTaps or sharpenBoxWidth is 0. At side 1301 the sharpening
        // uses a kernel of 25 taps and no box, at side 6000 a box 44 wide, and the kernel is then
        // not checked.
        int unsharpBox, softenPassRadius, sharpenTaps, sharpenBoxWidth, infraredPassRadius, window;
    } cases[] = {
        { 1301, 178, 11, 25, 0, 3, 68 },
        { 6000, 820, 53, 0, 44, 16, 314 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.side);
        const float scale = (float) c.side / 1024.0f;
        const auto radii = BlackWhiteRadii::forScale (scale);

        // Adding 0.5 before the cast rounds to the nearest whole number. At side 1301 a radius of
        // 80 * 1301 / 1024, about 101.6, gives 177.9 and so a box of 178.
        EXPECT_EQ ((int) (radii.unsharpMask * 1.75f + 0.5f), c.unsharpBox);

        const auto soften = planFractionalBlur (radii.soften);
        EXPECT_EQ (soften.passes, 2);
        EXPECT_EQ (soften.radius, c.softenPassRadius);

        EXPECT_EQ (gaussianBoxWidth (radii.sharpen), c.sharpenBoxWidth);
        if (c.sharpenTaps > 0)
        {
            EXPECT_EQ ((int) makeGaussianKernel (radii.sharpen).size(), c.sharpenTaps);
            EXPECT_NEAR (std::abs (radii.sharpen) + 1.0f, 6.08f, 0.01f);
        }

        const auto infrared = planFractionalBlur (radii.infraredLuminance);
        EXPECT_EQ (infrared.passes, 2);
        EXPECT_EQ (infrared.radius, c.infraredPassRadius);

        // A 4:3 picture in whole numbers, so side 1301 gives a height of 975.
        const int height = c.side * 3 / 4;
        EXPECT_EQ (makeHeSeriesOptions (c.side, height, 0.4375f, 0.6f, 1.0f, 0.15f, 0.0f).windowWidth, c.window);
    }
}

TEST_F (BlackWhiteRender, StackRenderUsesThePictureLayerFrame)
{
    auto scene = makeScene (400, 300);
    LayerManager manager;
    manager.appendLayer (new StaticImageLayer (scene.get()));
    auto* effect = new CorvaneInfrared();
    manager.appendLayer (effect);
    effect->setDitherSeed (3u);

    SxPropertySet set;
    set.setFloat ("ellipseXValue", 500.0f);
    set.setFloat ("ellipseYValue", 500.0f);
    set.setFloat ("ellipseRadiusXValue", 250.0f);
    set.setFloat ("ellipseRadiusYValue", 250.0f);
    set.setFloat ("numberEllipses", 1.0f);
    set.setFloat ("brightnessOutsideStrength", 1.0f);
    set.setFloat ("saturationOutsideStrength", 1.0f);
    // Loaded only after the effect has joined the stack. The test sets no layer callback itself,
    // so the picture size used to place the ellipse has to come from the stack.
    effect->loadSettings (set, { false, true, false });

    const auto list = effect->copyEllipses();
    ASSERT_EQ (list.size(), 1u);
    // Stored positions are thousandths of the picture, x by its width and y by its height: 500 of
    // 400 pixels is 200, and a radius of 250 of 300 pixels is 75.
    EXPECT_FLOAT_EQ (list[0].center.x, 200.0f);
    EXPECT_FLOAT_EQ (list[0].radius.y, 75.0f);

    const corvane::Retained<SxImageRgbaBytes> result (manager.render (nullptr, false, true));
    ASSERT_NE (result, nullptr);
    EXPECT_EQ (result->getPixel (0, 0).r, 0);
}

TEST_F (BlackWhiteRender, RenderWhileTheSettingsChange)
{
    auto scene = makeScene (260, 180);
    LayerManager manager;
    manager.appendLayer (new StaticImageLayer (scene.get()));
    auto* layer = new CorvaneBlackWhite();
    manager.appendLayer (layer);
    std::atomic<bool> done { false };

    // Changes parameters, spotlights and cached images without pause while the main thread
    // renders. It captures local variables by reference, so it has to be joined before they go out
    // of scope.
    std::thread editor ([&]
                        {
                            for (int i = 0; ! done; ++i)
                            {
                                auto p = plainParameters();
                                p.grainFileName = (i % 2) == 0 ? "Grain-01" : "Grain-02";
                                p.grainStrength = 0.5f;
                                p.blurOutsideStrength = (float) (i % 3) - 1.0f;
                                layer->setParameters (p);
                                // The count runs from 0 to 3, so a render can meet an empty list
                                // as well as one that has just grown or shrunk.
                                setEllipses (*layer, std::vector<SpotlightEllipse> ((size_t) (i % 4), makeEllipse (100.0f, 80.0f, 60.0f, 40.0f)));
                                layer->dropCachedImages();
                            } });

    for (int i = 0; i < 20; ++i)
    {
        // Asks for a new render in each round, whatever the editor thread has done since the last
        // one.
        layer->setNeedsRender (true);
        const corvane::Retained<SxImageRgbaBytes> result (manager.render (nullptr, false, true));
        // Which settings a render catches depends on timing, so only the existence and the width
        // of the result can be checked.
        ASSERT_NE (result, nullptr);
        EXPECT_EQ (result->getWidth(), 260);
    }

    // The flag has to be set before the join, as the editor loop ends only when it sees it.
    done = true;
    editor.join();
}

// A preview keeps its stretched grain texture between renders: another texture, another
// mode (full resolution) or another size gives what a fresh layer renders.
TEST_F (BlackWhiteRender, KeptGrainFollowsTheTextureTheModeAndTheSize)
{
    auto p = plainParameters();
    p.grainStrength = 0.9f;
    const auto wide = makeScene (160, 90), tall = makeScene (90, 161);
    auto layer = makeWith (kinds[0], p);

    // Each step changes something against the one before: the second repeats the first to reuse
    // the kept texture, the third changes the texture, the fourth the mode, the fifth the size,
    // and the last both texture and mode. The order therefore matters, because one layer goes
    // through all of them.
    const struct
    {
        const char* grain;
        bool fullResolution;
        SxImageRgbaBytes* picture;
    } steps[] = { { "Grain-01", false, wide.get() }, { "Grain-01", false, wide.get() }, { "Grain-02", false, wide.get() }, { "Grain-02", true, wide.get() }, { "Grain-02", true, tall.get() }, { "Grain-01", false, tall.get() } };

    for (const auto& step : steps)
    {
        p.grainFileName = step.grain;
        layer->setParameters (p);
        const auto kept = renderOnce (*layer, *step.picture, step.fullResolution);
        // A new layer has no texture kept from an earlier render, which makes it the reference. It
        // shares the seed and the parameters of the long-lived layer, so any difference comes from
        // what that one kept.
        const auto fresh = renderOnce (*makeWith (kinds[0], p), *step.picture, step.fullResolution);
        EXPECT_TRUE (kept->equals (fresh.get())) << step.grain << (step.fullResolution ? " full" : " preview") << " " << step.picture->getWidth();
    }
}

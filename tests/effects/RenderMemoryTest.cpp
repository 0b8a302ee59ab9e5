// A render that cannot get a buffer fails with std::bad_alloc instead of skipping the pass
// or finishing another way, and the stack it failed in renders the same bytes as a fresh
// one once memory is back. Buffers are refused in turn: the first, the second, ... until
// a render asks for none that is refused.

#include "EffectTestSupport.h"

#include "effects/LayerManager.h"
#include "effects/PresetThumbnails.h"
#include "effects/StaticImageLayer.h"
#include "platform/BufferRefusals.h"
#include "support/EveryPass.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <tuple>

using namespace corvane;
using namespace corvane::test;

namespace
{
struct MemoryCase
{
    const char* name;
    int width, height; // above 1301 x 1301 a render goes over its own rows
    float blur; // below 0 softens, above 0 sharpens
    bool fullResolution;
    bool pictureSpent; // the effect may take the picture's pixels as its own
};

// Sizes whose colour buffers are mapped (4 MiB and more), one on each render road.
const MemoryCase cases[] = {
    { "preview, soften", 1200, 1100, -0.4f, false, false },
    { "preview, sharpen", 1200, 1100, 0.5f, false, false },
    { "full size, soften", 1400, 1240, -0.4f, true, false },
    { "full size, sharpen", 1400, 1240, 0.5f, true, false },
    { "full size, picture spent, soften", 1400, 1240, -0.4f, true, true },
    { "full size, picture spent, sharpen", 1400, 1240, 0.5f, true, true },
};

// The picture layer and one effect, as the main component and the save build them.
class Stack
{
public:
    Stack (const EffectKind& kind, const MemoryCase& c, const SxImageRgbaBytes& scene) : picture (std::make_unique<SxImageRgbaBytes> (scene))
    {
        auto owned = kind.make();
        effect = owned.get();
        effect->setParameters (everyPass (c.blur));
        effect->setDitherSeed (11u);
        const float w = (float) c.width, h = (float) c.height;
        setEllipses (*effect, { makeEllipse (w * 0.4f, h * 0.5f, w * 0.25f, h * 0.2f, 0.3), makeEllipse (w * 0.7f, h * 0.3f, w * 0.1f, h * 0.15f) });

        manager.appendLayer (new StaticImageLayer (picture.get()));
        manager.setEffectLayer (owned.release(), true);
        manager.setFullResolution (c.fullResolution);
        manager.setPictureSpentByRender (c.pictureSpent);

        request.scale = (float) std::max (c.width, c.height) / 1024.0f;
        request.fullResolution = c.fullResolution;
    }

    // A spent picture is written over by the render that spends it: each render gets the
    // scene afresh, as each save opens its picture anew.
    Retained<SxImageRgbaBytes> render (const SxImageRgbaBytes& scene, bool setRequest = true)
    {
        picture->copyFrom (&scene);
        if (setRequest)
            manager.setPendingRequest (request);
        return Retained<SxImageRgbaBytes> (manager.render (nullptr, false, true));
    }

    std::unique_ptr<SxImageRgbaBytes> picture;
    LayerManager manager;
    BlackWhite* effect = nullptr;
    LayerRenderRequest request;
};

bool sameBytes (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b)
{
    return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight()
           && std::memcmp (a.getData(), b.getData(), a.getNumPixels() * sizeof (SxRgbaPixel)) == 0;
}

} // namespace

class RenderMemory : public ::testing::Test
{
protected:
    ScopedGrainPack grains;
    ScopedSharedSpotlights spotlights;
};

// One effect on one render road per test, so that the cases run side by side.
class RenderMemoryRoads : public RenderMemory,
                          public ::testing::WithParamInterface<std::tuple<int, int>>
{
};

TEST_P (RenderMemoryRoads, ARefusedBufferFailsTheRenderAndTheNextRenderIsAFreshOnes)
{
    const auto& c = cases[std::get<0> (GetParam())];
    const auto& kind = kinds[std::get<1> (GetParam())];
    const auto scene = makeScene (c.width, c.height);
    const auto fresh = Stack (kind, c, *scene).render (*scene);
    ASSERT_NE (fresh, nullptr);

    int refusals = 1;
    int k = 0;

    for (; refusals > 0 && k < 200; ++k)
    {
        SCOPED_TRACE (testing::Message() << "buffers given: " << k);
        Stack stack (kind, c, *scene);
        bool threw = false;
        Retained<SxImageRgbaBytes> refusedResult;
        {
            const platform::ScopedBufferRefusal refusal (k);
            try
            {
                refusedResult = stack.render (*scene);
            }
            catch (const std::bad_alloc&)
            {
                threw = true;
            }
            refusals = refusal.getRefusals();
        }

        // A render that got every buffer it asked for, or did without one giving the same
        // bytes, may finish: with the bytes of a fresh render only.
        if (! threw)
        {
            ASSERT_NE (refusedResult, nullptr);
            EXPECT_TRUE (sameBytes (*refusedResult, *fresh));
            continue;
        }

        EXPECT_GT (refusals, 0);
        EXPECT_TRUE (stack.effect->needsRender());

        // The stack that failed, with the request it was given still pending.
        const auto again = stack.render (*scene, false);
        ASSERT_NE (again, nullptr);
        EXPECT_TRUE (sameBytes (*again, *fresh));
    }

    EXPECT_EQ (refusals, 0) << "still refused after " << k << " buffers";
    EXPECT_GE (k, 3);
}

INSTANTIATE_TEST_SUITE_P (EveryEffectAndRoad,
                          RenderMemoryRoads,
                          ::testing::Combine (::testing::Range (0, (int) std::size (cases)), ::testing::Range (0, (int) std::size (kinds))),
                          [] (const ::testing::TestParamInfo<std::tuple<int, int>>& param)
                          {
                              juce::String name = juce::String (kinds[std::get<1> (param.param)].name) + "_" + cases[std::get<0> (param.param)].name;
                              return name.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_ ").replaceCharacter (' ', '_').toStdString();
                          });

TEST_F (RenderMemory, APresetThatRunsOutOfMemoryGetsNoThumbnailAndTheOthersStillCome)
{
    auto source = makeScene (160, 120);
    std::vector<SxPropertySet> presets (6);

    for (size_t i = 0; i < presets.size(); ++i)
    {
        presets[i].setString ("grainFileName", "Grain-01");
        presets[i].setFloat ("grainStrength", 0.1f * (float) i);
        presets[i].setFloat ("blurOutsideStrength", i % 2 == 0 ? -0.5f : 0.5f);
        presets[i].setFloat ("contrastOutsideStrength", 0.5f);
    }

    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.name);
        const auto effect = kind.make();
        const auto alone = renderPresetThumbnails (*effect, *source, presets, 0.3f, 5u);

        for (const int given : { 0, 3, 8, 20 })
        {
            SCOPED_TRACE (testing::Message() << "buffers given: " << given);
            std::vector<Retained<SxImageRgbaBytes>> thumbnails;
            {
                const platform::ScopedBufferRefusal refusal (given);
                thumbnails = renderPresetThumbnails (*effect, *source, presets, 0.3f, 5u);
            }
            ASSERT_EQ (thumbnails.size(), presets.size());

            int missing = 0;
            for (size_t i = 0; i < presets.size(); ++i)
            {
                ASSERT_NE (alone[i], nullptr);
                if (thumbnails[i] == nullptr)
                    ++missing;
                else
                    EXPECT_TRUE (sameBytes (*thumbnails[i], *alone[i])) << "preset " << i;
            }

            if (given == 0)
            {
                EXPECT_EQ (missing, (int) presets.size());
            }
        }

        // Memory back: every thumbnail comes again.
        const auto after = renderPresetThumbnails (*effect, *source, presets, 0.3f, 5u);
        for (size_t i = 0; i < presets.size(); ++i)
        {
            ASSERT_NE (after[i], nullptr);
            EXPECT_TRUE (sameBytes (*after[i], *alone[i])) << "preset " << i;
        }
    }
}

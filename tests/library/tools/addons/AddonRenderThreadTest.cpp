// The add-ons' part of a render runs on the render thread while the user goes on
// painting on the message thread: what either thread reads of the other's data is
// guarded, and the picture rendered at the end shows the final mask or strokes.

#include "library/tools/painting/PaintingTestSupport.h"

#include "image/SxPropertySet.h"
#include "library/tools/addons/BrushAddon.h"
#include "library/tools/addons/BrushPointListAddon.h"
#include "library/tools/addons/EllipseAddon.h"
#include "library/tools/addons/HandTintBrushPointListAddon.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

using corvane::test::PaintingFixture;
using corvane::test::solidPicture;
using corvane::test::TestEffectLayer;

namespace
{
// Keeps the render thread inside the add-on's part of the render, doing it again and
// again, until the message thread has done its painting.
struct OverlappingRender
{
    template <typename Part>
    void run (const Part& part)
    {
        if (std::this_thread::get_id() != messageThread)
        {
            insidePart = true;
            for (int round = 0; ! paintingDone && round < 1000000; ++round)
                part();
        }
        part();
    }

    // True once the render thread is in the add-on's part (false after the hang guard).
    bool waitUntilInside() const
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds (corvane::test::hangGuardMs);
        while (! insidePart && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        return insidePart;
    }

    const std::thread::id messageThread = std::this_thread::get_id();
    std::atomic<bool> insidePart { false }, paintingDone { false };
};

bool samePixels (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b)
{
    return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight() && std::memcmp (a.getData(), b.getData(), a.getNumPixels() * sizeof (SxRgbaPixel)) == 0;
}

struct AddonRenderFixture : PaintingFixture
{
    // Starts a full render on the render thread and waits until it is inside the part.
    void startRender()
    {
        layer->holdRenders();
        host.main().requestRender();
        ASSERT_TRUE (layer->waitForHeldRender());
        layer->releaseRenders();
        ASSERT_TRUE (overlap.waitUntilInside());
        ASSERT_TRUE (host.main().isRendering());
    }

    // One of eight strokes across the picture.
    void paintStroke (int i)
    {
        const auto y = 60.0f + (float) (i % 8) * 35.0f;
        host.press (40.0f, y);
        host.drag (300.0f, y + 10.0f);
        host.drag (560.0f, y);
        host.release (560.0f, y);
    }

    void finishRender()
    {
        overlap.paintingDone = true;
        ASSERT_TRUE (host.runUntil ([this]
                                    { return ! host.main().isRendering(); }));
        // The held render, and the completion's render of what changed meanwhile.
        EXPECT_GE (layer->getRenderThreads().size(), 2u);
    }

    // The picture as rendered now, and what it should be for the mask.
    void expectRenderedThrough (const SxImageAlphaByte& mask)
    {
        auto* rendered = host.main().getRenderedPicture();
        ASSERT_NE (rendered, nullptr);
        corvane::Retained<SxImageRgbaBytes> expected (host.main().getWorkingPicture()->clone());
        expected->compositeThroughMask (overlay.get(), &mask);
        EXPECT_TRUE (samePixels (*rendered, *expected));
    }

    // The render draws the add-on's strokes, the one in progress too, into a mask of its
    // own and lays the overlay through it.
    template <typename Addon>
    void renderStrokesThroughMask (Addon& addon)
    {
        layer->renderHook = [this, &addon] (const LayerRenderRequest& request, SxImageRgbaBytes& output)
        {
            overlap.run ([&]
                         {
                renderMask->fill (addon.filled ? 255 : 0);
                addon.drawStrokes (renderMask.get(), 3);
                output.copyFrom (request.inputImage);
                output.compositeThroughMask (overlay.get(), renderMask.get()); });
        };
    }

    // Forty strokes painted while the render thread draws them: invert runs before every
    // tenth, and every seventh maps the strokes to another picture size and back, as a
    // render at another size does. The picture rendered at the end shows all forty.
    template <typename Addon>
    void paintStrokesWhileRendering (Addon& addon, const std::function<void()>& invert, const std::function<void (int)>& beforeStroke = {})
    {
        const auto from = solidPicture (640, 480, {}), to = solidPicture (1280, 960, {});
        startRender();
        for (int i = 0; i < 40; ++i)
        {
            if (i % 10 == 9)
                invert();
            if (i % 7 == 6)
            {
                addon.mapGeometry (from.get(), to.get());
                addon.unmapGeometry (from.get(), to.get());
            }
            if (beforeStroke)
                beforeStroke (i);
            paintStroke (i);
        }
        finishRender();

        EXPECT_EQ (addon.getStrokes().size(), 40u);
        corvane::Retained<SxImageAlphaByte> expected (SxImageAlphaByte::create (640, 480));
        expected->fill (addon.filled ? 255 : 0);
        addon.drawStrokes (expected.get(), 0);
        expectRenderedThrough (*expected);
    }

    TestEffectLayer* layer = nullptr;
    OverlappingRender overlap;
    corvane::Retained<SxImageRgbaBytes> overlay = solidPicture (640, 480, SxRgbaPixel (255, 0, 0, 255));
    corvane::Retained<SxImageAlphaByte> renderMask { SxImageAlphaByte::create (640, 480) };
};
} // namespace

TEST_F (AddonRenderFixture, TheBrushMaskIsAppliedOnTheRenderThreadWhileTheUserPaints)
{
    auto effect = std::make_unique<TestEffectLayer>();
    auto* addon = new BrushAddon (effect.get(), false);
    layer = &installOwner (std::move (effect));
    layer->createTools();
    layer->renderHook = [this, addon] (const LayerRenderRequest& request, SxImageRgbaBytes& output)
    { overlap.run ([&]
                   { addon->applyMask (request, &output, overlay.get()); }); };
    host.activate (*addon->brushOnTool);

    startRender();
    for (int i = 0; i < 40; ++i)
    {
        // A new picture replaces the mask under the render now and then.
        if (i % 15 == 14)
            addon->imageChanged (host.main().getWorkingPicture(), false);
        paintStroke (i);
    }
    finishRender();

    ASSERT_NE (addon->getMask(), nullptr);
    EXPECT_GT (addon->getMask()->getValue (300, 95), 0);
    expectRenderedThrough (*addon->getMask());
}

TEST_F (AddonRenderFixture, TheStrokesAreDrawnOnTheRenderThreadWhileTheUserPaints)
{
    auto effect = std::make_unique<TestEffectLayer>();
    auto* addon = new BrushPointListAddon (effect.get(), false);
    layer = &installOwner (std::move (effect));
    layer->createTools();
    renderStrokesThroughMask (*addon);
    BrushPointListAddon::sharedBrushSize = 30.0f;
    addon->brushOnTool->setBrushSize (30.0f);
    host.activate (*addon->brushOnTool);

    // The panel's invert button changes the list meanwhile.
    const auto invert = corvane::test::LibraryHost::find<juce::Button> (*addon->brushOnTool->getOptionsPanel(), "invertButton1");
    paintStrokesWhileRendering (*addon, [&]
                                { layer->buttonClicked (invert); });
}

TEST_F (AddonRenderFixture, TheDetailMaskIsDrawnOnTheRenderThreadWhileEllipsesAreEdited)
{
    auto effect = std::make_unique<TestEffectLayer>();
    auto* addon = new EllipseAddon (effect.get());
    layer = &installOwner (std::move (effect));
    layer->createTools();
    layer->renderHook = [this, addon] (const LayerRenderRequest& request, SxImageRgbaBytes&)
    { overlap.run ([&]
                   { addon->render (request); }); };

    const auto from = solidPicture (640, 480, {}), to = solidPicture (1280, 960, {});
    auto* add = addon->addEllipseButton;
    auto* remove = addon->removeEllipseButton;
    startRender();
    for (int i = 0; i < 40; ++i)
    {
        // Adds and removals through the buttons, drags with the tool, loads and
        // geometry changes.
        host.triggerClick (*(i % 5 == 4 ? remove : add));
        host.activate (*addon->ellipseTool);
        host.press (320.0f, 240.0f);
        host.drag (330.0f + (float) i, 250.0f);
        host.release (330.0f + (float) i, 250.0f);
        if (i % 8 == 7)
        {
            SxPropertySet set;
            addon->saveSettings (set, {});
            addon->loadSettings (set, {});
            addon->mapGeometry (from.get(), to.get());
            addon->unmapGeometry (from.get(), to.get());
        }
    }
    finishRender();

    // The last render drew the final list.
    const auto list = addon->getEllipsesCopy();
    ASSERT_FALSE (list.empty());
    const auto* mask = addon->getDetailMask();
    ASSERT_NE (mask, nullptr);
    EXPECT_LE (mask->getValue ((int) list.back().center.x, (int) list.back().center.y), 2);
    EXPECT_GE (mask->getValue (0, 479), 253);
}

TEST_F (AddonRenderFixture, TheHandTintStrokesAreDrawnOnTheRenderThreadWhileTheUserPaints)
{
    auto effect = std::make_unique<TestEffectLayer>();
    auto* addon = new HandTintBrushPointListAddon (effect.get(), false);
    layer = &installOwner (std::move (effect));
    layer->createTools();
    renderStrokesThroughMask (*addon);
    HandTintBrushPointListAddon::handTintBrushSize = 30.0f;
    HandTintBrushPointListAddon::handTintBrushOpacity = 1.0f;
    addon->brushOnTool->setBrushSize (30.0f);
    host.activate (*addon->brushOnTool);

    // Inverting and erase strokes change the list meanwhile.
    juce::TextButton invert ("invertButton1");
    paintStrokesWhileRendering (
        *addon,
        [&]
        { addon->controlChanged (&invert); },
        [&] (int i)
        { host.activate (i % 6 == 5 ? *addon->brushOffTool : *addon->brushOnTool); });
}

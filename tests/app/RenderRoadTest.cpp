#include "AppTestSupport.h"

#include "app/RenderThread.h"
#include "effects/StaticImageLayer.h"

#include <gtest/gtest.h>

using namespace corvane::test;

namespace
{
// The pixel the invert layer makes of the red half of a test picture.
SxRgbaPixel invertedRed (int level)
{
    return SxRgbaPixel (255, 0, 255, (std::uint8_t) level);
}
} // namespace

TEST (RenderRoad, OpeningShowsThePictureRenderedThroughTheEffect)
{
    TempFolder folder;
    TestWindow test;
    auto& component = test.component;

    ASSERT_TRUE (component.openFile (writePicture (folder.file ("in.png"), 4000, 3000), false));
    ASSERT_TRUE (test.waitForRenders());

    auto* shown = component.getDocument()->getDisplayedImage();
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (shown->getWidth(), 1301);
    EXPECT_EQ (shown->getHeight(), 975);
    EXPECT_EQ (shown->getPixel (10, 10), invertedRed (0));
    EXPECT_FALSE (component.isBusy());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_TRUE (component.areMainControlsEnabled());

    // The working picture in the stack: 1301 / 1024.
    EXPECT_EQ (component.effect->lastScale.load(), 1.2705078125f);
    EXPECT_EQ (component.getRenderScale(), 1.2705078125f);
}

// A preview whose memory runs out ends its render, not the program: the view keeps what
// it showed, the user is told once, and the next change renders the effect again.
TEST (RenderRoad, APreviewThatRunsOutOfMemoryKeepsTheViewAndSaysSo)
{
    TempFolder folder;
    TestWindow test;
    auto& component = test.component;
    ASSERT_TRUE (component.openFile (writePicture (folder.file ("in.png"), 640, 480), false));
    component.effect->level = 10;
    component.effect->setNeedsRender (true);
    component.requestRender();
    ASSERT_TRUE (test.waitForRenders());
    const auto shownBefore = component.getDocument()->getDisplayedFrameworkImage().getPixelAt (5, 5);
    auto* full = component.getFullPicture();

    component.failures.clear();
    component.effect->level = 50;
    component.effect->previewRunsOutOfMemory = true;
    component.effect->setNeedsRender (true);
    component.requestRender();
    ASSERT_TRUE (test.waitForRenders());
    component.effect->previewRunsOutOfMemory = false;

    EXPECT_EQ (component.failures.joinIntoString ("|"), "\"in.png\" is too large for this computer's memory: it ran out while the picture was rendered (it needs about 88 MB, and less could be had).");
    EXPECT_FALSE (component.isBusy());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (component.getFullPicture(), full);
    EXPECT_EQ (component.getDocument()->getDisplayedFrameworkImage().getPixelAt (5, 5), shownBefore);
    EXPECT_TRUE (component.effect->needsRender());

    component.requestRender();
    ASSERT_TRUE (test.waitForRenders());
    EXPECT_EQ (component.getDocument()->getDisplayedImage()->getPixel (5, 5).b, 50);
    EXPECT_EQ (component.failures.size(), 1);
}

TEST (RenderRoad, AChangeDuringARenderIsRefusedAndCaughtUpByTheCompletion)
{
    TempFolder folder;
    TestWindow test;
    auto& component = test.component;
    auto* effect = component.effect;

    ASSERT_TRUE (component.openFile (writePicture (folder.file ("in.png"), 640, 480), false));
    ASSERT_TRUE (test.waitForRenders());

    // A slow render, and a change while it runs: the change starts no second thread.
    effect->hold();
    effect->level = 10;
    const int startedBefore = effect->started.load();
    component.getLayerManager()->invalidateFrom (effect, true);
    ASSERT_TRUE (component.isRendering());

    // The render thread has read its settings before the change.
    while (effect->started.load() == startedBefore)
        std::this_thread::yield();
    const int rendersBefore = effect->renders.load();
    effect->level = 77;
    component.getLayerManager()->invalidateFrom (effect, true);
    EXPECT_TRUE (component.isBusy());

    // The render thread's pass used level 10 (read at its start); the completion
    // renders the marked layer once more on the message thread.
    effect->release();
    ASSERT_TRUE (test.waitForRenders());
    EXPECT_EQ (effect->renders.load(), rendersBefore + 2);
    EXPECT_EQ (component.getDocument()->getDisplayedImage()->getPixel (5, 5), invertedRed (77));
    EXPECT_FALSE (component.isBusy());
    EXPECT_FALSE (effect->needsRender());
}

// One change of the stack gives one render and one paint of the view, with the result:
// nothing asks the view to paint the picture it already shows while the render runs.
TEST (RenderRoad, OneChangeRendersAndPaintsTheViewOnce)
{
    // Counts what the view is asked to repaint and what it paints, and lets both through.
    struct PaintCounter : juce::CachedComponentImage
    {
        explicit PaintCounter (juce::Component& c) : component (c) {}
        void paint (juce::Graphics& g) override
        {
            ++paints;
            component.paintEntireComponent (g, false);
        }
        bool invalidateAll() override { return ++requests > 0; }
        bool invalidate (const juce::Rectangle<int>&) override { return ++requests > 0; }
        void releaseResources() override {}

        juce::Component& component;
        int paints = 0, requests = 0;
    };

    TempFolder folder;
    TestWindow test;
    auto& component = test.component;
    auto* effect = component.effect;
    ASSERT_TRUE (component.openFile (writePicture (folder.file ("in.png"), 640, 480), false));
    ASSERT_TRUE (test.waitForRenders());
    ASSERT_TRUE (flushMessageQueue());

    auto& view = *component.getDocument();
    auto* counter = new PaintCounter (view);
    view.setCachedComponentImage (counter);
    // Taking it up repaints the view: counted from that paint on.
    ASSERT_TRUE (runMessageLoopUntil ([counter]
                                      { return counter->paints > 0; },
                                      hangGuardMs));
    ASSERT_TRUE (flushMessageQueue());
    counter->paints = counter->requests = 0;
    const int rendersBefore = effect->renders.load();

    effect->level = 70;
    component.getLayerManager()->invalidateFrom (effect, true);
    ASSERT_TRUE (test.waitForRenders());
    ASSERT_TRUE (runMessageLoopUntil ([counter]
                                      { return counter->paints > 0; },
                                      hangGuardMs));
    ASSERT_TRUE (flushMessageQueue());

    EXPECT_EQ (effect->renders.load(), rendersBefore + 1);
    EXPECT_EQ (counter->requests, 1);
    EXPECT_EQ (counter->paints, 1);
    EXPECT_EQ (view.getDisplayedImage()->getPixel (5, 5), invertedRed (70));
    view.setCachedComponentImage (nullptr);
}

TEST (RenderRoad, RenderScaleFollowsThePictureInTheStack)
{
    TempFolder folder;
    TestWindow test;
    auto& component = test.component;

    // No picture: 1.
    EXPECT_EQ (component.getRenderScale(), 1.0f);

    ASSERT_TRUE (component.openFile (writePicture (folder.file ("small.png"), 1000, 800), false));
    ASSERT_TRUE (test.waitForRenders());
    EXPECT_EQ (component.getWorkingPicture()->getWidth(), 1301);
    EXPECT_EQ (component.getRenderScale(), 1301.0f / 1024.0f);

    // While the full picture is in the stack the scale follows it.
    component.getPictureLayer()->setPicture (component.getFullPicture());
    EXPECT_EQ (component.getRenderScale(), 1000.0f / 1024.0f);
    component.getPictureLayer()->setPicture (component.getWorkingPicture());
}

TEST (RenderRoad, ShutdownWaitsForARunningRender)
{
    TempFolder folder;
    auto test = std::make_unique<TestWindow>();
    auto* effect = test->component.effect;

    ASSERT_TRUE (test->component.openFile (writePicture (folder.file ("in.png"), 300, 200), false));
    ASSERT_TRUE (test->waitForRenders());

    effect->hold();
    test->component.getLayerManager()->invalidateFrom (effect, true);
    ASSERT_TRUE (test->component.isRendering());

    // The thread is joined, not left running on a deleted stack, and its posted
    // completion finds nothing once the component is gone.
    test.reset();
    ASSERT_TRUE (flushMessageQueue());
}

TEST (RenderRoad, RegionRenderWaitsForNoThreadAndRefreshesThatPart)
{
    TempFolder folder;
    TestWindow test;
    auto& component = test.component;
    auto* effect = component.effect;

    ASSERT_TRUE (component.openFile (writePicture (folder.file ("in.png"), 640, 480), false));
    ASSERT_TRUE (test.waitForRenders());

    effect->level = 5;
    effect->setNeedsRender (true);
    component.renderRegionNow (0.0f, 0.0f, 9.0f, 9.0f, false);
    EXPECT_FALSE (component.isRendering());
    EXPECT_EQ (component.getDocument()->getDisplayedImage()->getPixel (2, 2), invertedRed (5));
    const auto shown = component.getDocument()->getDisplayedFrameworkImage().getPixelAt (2, 2);
    EXPECT_EQ (shown.getRed(), 0);
    EXPECT_GE (shown.getGreen(), 254);
    EXPECT_EQ (shown.getBlue(), 5);
}

namespace
{
// Mouse events as the window system would deliver them to the window.
struct FakeMouse
{
    explicit FakeMouse (juce::Component& w) : window (w) {}

    void send (juce::Point<int> position, bool buttonDown)
    {
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto mods = buttonDown ? juce::ModifierKeys::leftButtonModifier : 0;
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (mods);
        time += 20;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                peer->globalToLocal (window.localPointToGlobal (position).toFloat()),
                                juce::ModifierKeys (mods),
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation,
                                time);
    }

    juce::Component& window;
    juce::int64 time = juce::Time::currentTimeMillis();
};
} // namespace

TEST (RenderRoad, ASliderDragInProgressKeepsMovingWhileARenderRuns)
{
    TempFolder folder;
    TestWindow test;
    auto& component = test.component;
    auto* effect = component.effect;

    juce::Slider slider;
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange (0.0, 100.0);
    slider.setBounds (20, 600, 400, 30);
    component.addAndMakeVisible (slider);

    ASSERT_TRUE (component.openFile (writePicture (folder.file ("in.png"), 640, 480), false));
    ASSERT_TRUE (test.waitForRenders());
    effect->hold();

    FakeMouse mouse (component);
    const int y = slider.getBounds().getCentreY();
    mouse.send ({ 30, y }, false);
    mouse.send ({ 30, y }, true);
    const auto atPress = slider.getValue();

    // A change starts a slow render; its invisible card is modal now.
    component.getLayerManager()->invalidateFrom (effect, true);
    ASSERT_TRUE (component.isRendering());
    ASSERT_NE (juce::Component::getCurrentlyModalComponent(), nullptr);

    mouse.send ({ 150, y }, true);
    mouse.send ({ 300, y }, true);
    EXPECT_GT (slider.getValue(), atPress + 40.0);
    mouse.send ({ 300, y }, false);

    // A press that starts while the card is modal is blocked.
    const auto settled = slider.getValue();
    mouse.send ({ 100, y }, true);
    mouse.send ({ 60, y }, true);
    mouse.send ({ 60, y }, false);
    EXPECT_EQ (slider.getValue(), settled);

    effect->release();
    ASSERT_TRUE (test.waitForRenders());
    component.removeChildComponent (&slider);
}

// The tool side of the library test host: the picture, zoom, pointers, keys, the
// recorded immediate renders and the test effect layer with its render latch.

#include "LibraryTestHost.h"

#include "effects/SxTool.h"
#include "widgets/ToolkitHost.h"

#include <gtest/gtest.h>

using corvane::test::LibraryHost;
using corvane::test::LibraryHostFixture;
using corvane::test::TestEffectLayer;

namespace
{
// A tool that keeps what the view hands it and paints a 9 x 9 square at the last
// press; its owner is the test effect layer, which records the events.
struct RecordingTool : SxTool
{
    // The tool keeps a reference to the layer, so the layer has to exist before the tool is built
    // and must outlive its last event.
    explicit RecordingTool (TestEffectLayer& o) : SxTool ("recordingTool"), owner (o) {}

    // Arguments are stored in the order x, y, pressure, dragged, pointer count, shift, and the
    // tests below index into them by position: args[4] is the pointer count. A count of -1 means
    // the tool had no document when the event came.
    void note (const juce::String& kind, const juce::MouseEvent& e)
    {
        const auto pointers = document != nullptr ? (int) document->getActivePointers().size() : -1;
        owner.record (kind, e.position.x, e.position.y, e.pressure, e.mouseWasDraggedSinceMouseDown(), pointers, e.mods.isShiftDown());
    }

    void handleMouseDown (const juce::MouseEvent& e) override
    {
        note ("down", e);
        // Only a press moves the square; drags and releases leave it where it was, so a pixel test
        // after a drag still looks at the press position.
        square = e.getPosition();
    }

    void handleMouseDrag (const juce::MouseEvent& e) override { note ("drag", e); }
    void handleMouseUp (const juce::MouseEvent& e) override { note ("up", e); }
    void handleMouseMove (const juce::MouseEvent& e) override { note ("move", e); }
    void handleMouseExit (const juce::MouseEvent& e) override { note ("exit", e); }

    void paintOverlay (juce::Graphics& g, const SxPixelRect&) override
    {
        // Until the first press the square sits at (-1, -1) and nothing is painted. A press left
        // of the view's origin has a negative x too and paints nothing either.
        if (square.x < 0)
            return;

        g.setColour (juce::Colours::magenta);
        // Starting 4 pixels left of and above the press centres the odd-sized square on it: a
        // press at (100, 80) covers 96 to 104 across and 76 to 84 down.
        g.fillRect (square.x - 4, square.y - 4, 9, 9);
    }

    TestEffectLayer& owner;
    juce::Point<int> square { -1, -1 };
};

// Each channel may differ by up to the tolerance on its own; the differences are not summed, and
// alpha is not compared.
bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

struct ToolHostFixture : LibraryHostFixture
{
    // The order matters: the picture is opened first, the tool needs the installed layer for its
    // reference, and activation needs the tool. The calls are cleared last, so that whatever the
    // setup recorded does not count in the tests' exact call lists.
    void SetUp() override
    {
        LibraryHostFixture::SetUp();
        ASSERT_TRUE (host.openGradientPicture());
        layer = &host.installEffectLayer (std::make_unique<TestEffectLayer>());
        tool = std::make_unique<RecordingTool> (*layer);
        host.activate (*tool);
        ASSERT_TRUE (tool->isToolActive());
        layer->clearCalls();
    }

    // The tool belongs to this fixture and is destroyed before the inherited host. Deactivating it
    // here means the main component is not left with a tool that no longer exists.
    void TearDown() override { host.main().activateTool (nullptr); }

    // Borrowed: ownership went into installEffectLayer with the unique_ptr, and this is the
    // reference it handed back.
    TestEffectLayer* layer = nullptr;
    std::unique_ptr<RecordingTool> tool;
};
} // namespace

TEST_F (ToolHostFixture, TheGradientShowsAtEveryZoomAndOffset)
{
    auto& view = host.document();
    ASSERT_NE (view.getDisplayedImage(), nullptr);
    EXPECT_EQ (view.getDisplayedImage()->getWidth(), LibraryHost::pictureWidth);
    EXPECT_EQ (view.getDisplayedImage()->getHeight(), LibraryHost::pictureHeight);

    struct Case
    {
        float zoom;
        juce::Point<float> offset;
    };
    for (const auto& c : { Case { 0.5f, {} }, Case { 1.0f, { 12.0f, 7.0f } }, Case { 2.0f, { -300.0f, -200.0f } } })
    {
        SCOPED_TRACE (c.zoom);
        host.setZoom (c.zoom, c.offset);
        EXPECT_EQ (view.getZoom(), c.zoom);

        for (const auto picturePoint : { juce::Point<int> (200, 150), juce::Point<int> (300, 250) })
        {
            // The added half aims at the middle of the picture's pixel instead of its corner, so
            // that cutting the view position down to whole pixels does not slip into a neighbour.
            const auto at = view.imagePointToView ({ (float) picturePoint.x + 0.5f, (float) picturePoint.y + 0.5f });
            const auto shown = host.viewPixel ((int) at.x, (int) at.y);
            // Scaling can blend neighbouring gradient colours, hence a tolerance of 3 per channel
            // in place of an exact match.
            EXPECT_TRUE (near (shown, LibraryHost::gradientColourAt (picturePoint.x, picturePoint.y), 3))
                << shown.toDisplayString (false) << " at " << at.x << ", " << at.y;
        }
    }
}

TEST_F (ToolHostFixture, PointersReachTheActiveToolWithTheirFlagsAndPressure)
{
    // A press and release in place is a click; 4 pixels away it is a drag.
    host.press (100, 80, {}, 0.25f);
    // This lies 2 across and 1 down from the press, about 2.2 pixels, so the event arrives as a
    // drag but its dragged flag is still false.
    host.drag (102, 81);
    host.release (102, 81);
    host.press (100, 80);
    host.drag (104, 80, juce::ModifierKeys::shiftModifier);
    host.release (104, 80, juce::ModifierKeys::shiftModifier);

    const auto calls = layer->getCalls();
    // Stops the test on a wrong count, because the loop below uses the call index to read two
    // tables of six entries.
    ASSERT_EQ (calls.size(), 6u);
    // Columns follow note(): x, y, pressure, dragged, pointers, shift. Only the first press passes
    // a pressure, so the other rows have 0. The pointer count is already 0 in the release rows:
    // the pointer is taken off the document's list before the tool hears of the release.
    const juce::StringArray expected[] = {
        { "100", "80", "0.25", "false", "1", "false" },
        { "102", "81", "0", "false", "1", "false" },
        { "102", "81", "0", "false", "0", "false" },
        { "100", "80", "0", "false", "1", "false" },
        { "104", "80", "0", "true", "1", "true" },
        { "104", "80", "0", "true", "0", "true" },
    };
    const char* kinds[] = { "down", "drag", "up", "down", "drag", "up" };
    for (size_t i = 0; i < calls.size(); ++i)
    {
        EXPECT_EQ (calls[i].name, kinds[i]) << i;
        EXPECT_EQ (calls[i].args, expected[i]) << i << ": " << calls[i].args.joinIntoString (" ");
    }

    // What the tool paints is read off the view.
    EXPECT_EQ (host.viewPixel (100, 80), juce::Colours::magenta);
    host.exit (300, 300);
    EXPECT_EQ (layer->getCalls ("exit").size(), 1u);
}

TEST_F (ToolHostFixture, ASecondPointerIsCountedUntilItLifts)
{
    // The two pointers are interleaved on purpose: the second goes down and lifts while the first
    // is held, so the count has to rise to 2 and fall back one step at a time.
    host.press (100, 100);
    host.pressSecond (200, 100);
    host.dragSecond (210, 100);
    host.drag (90, 100);
    host.releaseSecond (210, 100);
    host.release (90, 100);

    juce::StringArray pointerCounts;
    // Joins the event name and the pointer count, so a drag with two pointers down becomes
    // "drag2".
    for (const auto& call : layer->getCalls())
        pointerCounts.add (call.name + call.args[4]);
    // Both drags report 2 whichever pointer moved. Lifting the second leaves 1, and lifting the
    // first leaves 0.
    EXPECT_EQ (pointerCounts.joinIntoString (" "), "down1 down2 drag2 drag2 up1 up0");
    EXPECT_TRUE (host.document().getActivePointers().empty());
}

TEST_F (ToolHostFixture, ImmediateRendersAreRecordedAndRefusedWhileTheRenderThreadIsHeld)
{
    auto& main = host.main();
    // Fills just the requested region, so a pixel outside it shows whether more than the region
    // was touched. Alpha comes first in the pixel, which makes this opaque red.
    layer->renderHook = [] (const LayerRenderRequest& request, SxImageRgbaBytes& output)
    {
        output.fillRect (request.region, SxRgbaPixel (255, 255, 0, 0));
    };

    main.regionRenders.clear();
    // Opening the picture and activating the tool may already have caused renders, so the test
    // compares with this starting count and not with zero.
    const int rendersBefore = layer->rendersDone;
    corvane::getToolkitHost()->renderRegionNow (10.0f, 20.0f, 30.0f, 40.0f, true);
    ASSERT_EQ (main.regionRenders.size(), 1u);
    EXPECT_EQ (main.regionRenders[0].region, (SxPixelRect { 10.0f, 20.0f, 30.0f, 40.0f }));
    EXPECT_TRUE (main.regionRenders[0].flag);
    EXPECT_EQ (layer->rendersDone, rendersBefore + 1);
    // On this thread, and into the view at once.
    EXPECT_EQ (layer->getRenderThreads().back(), std::this_thread::get_id());
    host.setZoom (1.0f);
    // The region spans 10 to 40 across and 20 to 60 down: (20, 30) is inside it, while (50, 30)
    // lies 10 pixels past its right edge.
    EXPECT_TRUE (near (host.viewPixel (20, 30), juce::Colours::red, 2));
    EXPECT_FALSE (near (host.viewPixel (50, 30), juce::Colours::red, 2));

    // A held render keeps the render thread busy: immediate renders are recorded, not made.
    layer->renderHook = nullptr;
    // The latch has to be set before the render is requested; otherwise the render could finish
    // before there was anything to hold it.
    layer->holdRenders();
    main.requestRender();
    // Waits until the render thread has really reached the latch. Without this the busy checks
    // below would race with the thread's start.
    ASSERT_TRUE (layer->waitForHeldRender());
    EXPECT_TRUE (main.isBusy());
    EXPECT_TRUE (corvane::getToolkitHost()->isBusy());
    // Serves twice: as the count that must not move while the thread is held, and as the held
    // render's index in the thread list, since the finished renders fill the entries before it.
    const int heldAt = layer->rendersDone;
    corvane::getToolkitHost()->renderRegionNow (0.0f, 0.0f, 5.0f, 5.0f, false);
    EXPECT_EQ (main.regionRenders.size(), 2u);
    EXPECT_EQ (layer->rendersDone, heldAt);

    layer->releaseRenders();
    // The end of a render is not immediate after the release, so the host is run until the main
    // component reports it.
    ASSERT_TRUE (host.runUntil ([&main]
                                { return ! main.isRendering(); }));
    EXPECT_FALSE (main.isBusy());
    // The held render ran on another thread, in contrast to the immediate render above, which ran
    // on the test's own.
    EXPECT_NE (layer->getRenderThreads()[(size_t) heldAt], std::this_thread::get_id());
}

TEST_F (ToolHostFixture, KeysAndSwitchesGoThroughTheMainComponent)
{
    // The handler claims only the '[' key. The result of pressKey follows its answer, yet both
    // keys are recorded, so a refused key has still reached the layer.
    layer->keyHandler = [] (const juce::KeyPress& key)
    { return key.getKeyCode() == '['; };
    EXPECT_TRUE (host.pressKey (juce::KeyPress ('[')));
    EXPECT_FALSE (host.pressKey (juce::KeyPress ('x')));
    EXPECT_EQ (layer->countCalls ("keyPressed"), 2);

    EXPECT_FALSE (corvane::getToolkitHost()->usesToolTabs());
    // The toolkit host reads the switch when asked, so a change shows in the next query without
    // any notification.
    host.main().showsToolTabs = true;
    EXPECT_TRUE (corvane::getToolkitHost()->usesToolTabs());
    EXPECT_EQ (corvane::getToolkitHost()->getSourceImage(), host.main().getWorkingPicture());
}

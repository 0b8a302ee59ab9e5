/*
 * Tests what SxTool provides as a base: a button with three images, an on and off state announced
 * to two callbacks, an options panel, and a link to the view it works on. Tests switch the tool
 * directly or click its button in a window, where a host carries out the request and sets the
 * view's active tool. The rest covers repaint requests, the view being destroyed before the tool,
 * and the two-finger zoom. Fakes record what reaches them, so the checks read logs and counters.
 */
#include "ToolTestSupport.h"
#include "widgets/SxComponent.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

using corvane::test::FakeToolDocument;
using corvane::test::ToolSwitchingHost;

namespace
{
juce::Image plainImage (juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, 8, 8, true);
    image.clear (image.getBounds(), colour);
    return image;
}

struct Images
{
    juce::Image normal = plainImage (juce::Colours::red), hover = plainImage (juce::Colours::green), active = plainImage (juce::Colours::blue);
};

// Logs every activation change it hears, tagged with its own name.
struct LoggingCallback : SxToolCallback
{
    // The log is held by reference, so several callbacks can write to one list and the order
    // between them shows.
    LoggingCallback (juce::String tagToUse, juce::StringArray& logToUse) : tag (std::move (tagToUse)), log (logToUse) {}

    void toolActivated (SxTool* tool, bool active) override { log.add (tag + " " + tool->getName() + (active ? " on" : " off")); }

    juce::String tag;
    juce::StringArray& log;
};

// Stands for an options control and counts how often it is told to update.
struct CountingControl : SxComponent
{
    CountingControl() : SxComponent ("control") {}
    void update() override { ++updates; }
    int updates = 0;
};
} // namespace

TEST (SxToolBase, ButtonShowsItsImagesAndSwapsThemWhileActive)
{
    const Images images;
    SxTool tool ("someTool", images.normal, images.hover, images.active);

    EXPECT_EQ (tool.getName(), "someTool");
    EXPECT_TRUE (tool.getButtonText().isEmpty());
    EXPECT_FALSE (tool.isToolActive());
    EXPECT_EQ (tool.toolCallback, nullptr);
    EXPECT_EQ (tool.secondCallback, nullptr);
    EXPECT_EQ (tool.document, nullptr);
    ASSERT_NE (tool.getOptionsPanel(), nullptr);
    EXPECT_EQ (tool.getOptionsPanel()->getName(), "toolUIComponent");

    const auto shows = [&tool] (const juce::Image& normal, const juce::Image& over, const juce::Image& down)
    {
        // JUCE images compare equal when they share the same pixel data, so this checks that the
        // very images passed in are used, not lookalikes.
        return tool.getNormalImage() == normal && tool.getOverImage() == over && tool.getDownImage() == down;
    };

    EXPECT_TRUE (shows (images.normal, images.hover, images.active));
    tool.setToolActive (true); // no callbacks, no document: nobody to tell
    EXPECT_TRUE (tool.isToolActive());
    EXPECT_TRUE (shows (images.active, images.active, images.active));
    tool.setToolActive (false);
    EXPECT_TRUE (shows (images.normal, images.hover, images.active));

    // The whole button takes clicks, also where the images are transparent.
    tool.setSize (40, 40);
    // Called through the base class, where hitTest is public; the call is virtual, so the tool's
    // own answer still comes back.
    EXPECT_TRUE (static_cast<juce::Component&> (tool).hitTest (1, 1));
}

TEST (SxToolBase, BothCallbacksHearEachSwitchInOrder)
{
    juce::StringArray log;
    LoggingCallback first ("first", log), second ("second", log);
    SxTool tool ("t");

    // Only the second callback is set for the first switch, which shows that either works without
    // the other. With both set, toolCallback hears first.
    tool.secondCallback = &second;
    tool.setToolActive (true);
    tool.toolCallback = &first;
    tool.setToolActive (false);

    EXPECT_EQ (log, juce::StringArray ({ "second t on", "first t off", "second t off" }));
}

TEST (SxToolBase, SwitchingOffClearsTheViewsToolOnlyWhenItWasActiveThere)
{
    struct Case
    {
        bool viewHoldsThisTool, wasActive, becomesActive, cleared;
    };
    // The view loses its tool only if that tool is this one, was on, and goes off; changing any
    // one of the three leaves the view's tool in place.
    const Case cases[] = {
        { true, true, false, true },
        { true, false, false, false }, // never switched on: left alone
        { false, true, false, false }, // the view's tool is another one
        { true, true, true, false },
    };

    for (const auto& c : cases)
    {
        FakeToolDocument view (400, 300, 400, 300);
        SxTool tool ("t"), other ("other");
        // Done before the view is attached, so preparing the old state leaves no trace in the
        // view.
        tool.setToolActive (c.wasActive);
        tool.document = &view;
        view.setActiveTool (c.viewHoldsThisTool ? &tool : &other);

        tool.setToolActive (c.becomesActive);

        const auto* expected = c.cleared ? nullptr : (c.viewHoldsThisTool ? &tool : &other);
        EXPECT_EQ (view.getActiveTool(), expected) << c.viewHoldsThisTool << c.wasActive << c.becomesActive;
        // Switched off, the view's pointer is the normal arrow again.
        EXPECT_EQ (view.cursor == juce::MouseCursor (juce::MouseCursor::NormalCursor), ! c.becomesActive);
    }
}

TEST (SxToolBase, ClickingTheButtonAsksTheMainComponentToSwitch)
{
    corvane::test::TestWindow window (200, 100);
    FakeToolDocument view (400, 300, 400, 300);
    ToolSwitchingHost host (view);
    SxTool tool ("t"), other ("other");
    window.addAndMakeVisible (tool);
    tool.setBounds (10, 10, 30, 30);

    const auto click = [&window, &tool] (juce::int64 time)
    {
        // The position is relative to the button, so (15, 15) is its middle. The clicks below are
        // two seconds apart, too far to pass for a double click.
        window.press (tool, { 15, 15 }, time);
        window.release (tool, { 15, 15 }, time + 20);
    };

    click (1000);
    // The button sends a request and the host does the switching, so the tool's state and the
    // view's tool change together.
    EXPECT_EQ (host.requests, std::vector<SxTool*> { &tool });
    EXPECT_TRUE (tool.isToolActive());
    EXPECT_EQ (view.getActiveTool(), &tool);
    // Sets a different pointer, so that the arrow found after the next click must come from
    // switching off.
    view.cursor = juce::MouseCursor::CrosshairCursor;

    click (3000);
    // Clicking the active tool asks for no tool at all, which is sent as a null pointer.
    EXPECT_EQ (host.requests, (std::vector<SxTool*> { &tool, nullptr }));
    EXPECT_FALSE (tool.isToolActive());
    EXPECT_EQ (view.getActiveTool(), nullptr);
    EXPECT_EQ (view.cursor, juce::MouseCursor (juce::MouseCursor::NormalCursor));

    // Another tool's activation switches this one off on the way.
    host.activateTool (&tool);
    host.activateTool (&other);
    EXPECT_FALSE (tool.isToolActive());
    EXPECT_EQ (view.getActiveTool(), &other);
}

TEST (SxToolBase, OptionsAndRepaintsGoToTheirTargets)
{
    SxTool tool ("t");
    auto* control = new CountingControl();
    juce::Component plain;
    tool.getOptionsPanel()->addChildComponent (control);
    // A plain component is not an SxComponent, so the update has to pass over it.
    tool.getOptionsPanel()->addChildComponent (plain);

    tool.updateToolUI();
    tool.updateToolUI();
    EXPECT_EQ (control->updates, 2);
    // The plain component lives on the stack and must leave the panel first, as deleteAllChildren
    // would delete it too. The control was made with new and is freed by that call.
    tool.getOptionsPanel()->removeChildComponent (&plain);
    tool.getOptionsPanel()->deleteAllChildren();

    // Shown, the panel fills whatever holds it.
    juce::Component holder;
    holder.setSize (300, 27);
    holder.addChildComponent (tool.getOptionsPanel());
    // The panel takes its size from the parent when it is added, so the holder is sized
    // beforehand.
    EXPECT_EQ (tool.getOptionsPanel()->getBounds(), holder.getLocalBounds());
    holder.removeAllChildren();

    tool.repaintTarget(); // without a view: nothing
    FakeToolDocument view (400, 300, 400, 300);
    tool.document = &view;
    tool.repaintTarget();
    EXPECT_EQ (view.repaints, 1);
}

TEST (SxToolBase, OutlivesTheViewItWorkedOn)
{
    SxTool tool ("t");
    {
        // The view dies at the end of this block while the tool is still on and attached, so the
        // tool's pointer to it has to clear itself.
        FakeToolDocument view (400, 300, 400, 300);
        tool.document = &view;
        view.setActiveTool (&tool);
        tool.setToolActive (true);
    }

    EXPECT_EQ (tool.document, nullptr);
    tool.setToolActive (false); // touches no view
    tool.repaintTarget();
    EXPECT_FALSE (tool.isToolActive());
}

TEST (SxToolBase, PinchZoomArithmetic)
{
    struct Case
    {
        float distance, lastDistance, zoom, fit, expected;
    };
    // As in the pan tool the zoom is scaled by distance / lastDistance and stops at 3, but the
    // lower limit moves with the fit: 0.1 rises to 0.5 / 2 = 0.25. The last row shows that the
    // limits also apply when there is no last distance.
    const Case cases[] = {
        { 200.0f, 100.0f, 1.0f, 0.5f, 2.0f },
        { 150.0f, 100.0f, 1.5f, 0.5f, 2.25f },
        { 400.0f, 100.0f, 1.0f, 0.5f, 3.0f }, // never beyond 3
        { 10.0f, 100.0f, 1.0f, 0.5f, 0.25f }, // never below half the fitted zoom
        { 50.0f, 100.0f, 1.0f, 0.5f, 0.5f },
        { 100.0f, 0.0f, 1.25f, 0.5f, 1.25f }, // no last distance: the zoom stays
        { 100.0f, 0.0f, 8.0f, 0.5f, 3.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (SxTool::pinchZoom (c.distance, c.lastDistance, c.zoom, c.fit), c.expected) << c.distance << " " << c.lastDistance << " " << c.zoom;
}

TEST (SxToolBase, TwoFingerPinchOnlyInTheTouchHost)
{
    // The same gesture runs in both modes, so the difference in the view's records comes from the
    // mode alone.
    for (const int hostMode : { 0, 7 })
    {
        // Fitted zoom 0.5: the picture is twice the view.
        FakeToolDocument view (400, 300, 800, 600);
        view.hostMode = hostMode;
        SxTool tool ("t");

        view.press (tool, { 100.0f, 100.0f });
        view.press (tool, { 200.0f, 100.0f });
        view.drag (tool, { 50.0f, 100.0f }); // the pointers 150 apart instead of 100
        view.release (tool, { 50.0f, 100.0f });

        if (hostMode == 7)
        {
            // 150 / 100 = 1.5, which lies between the limits 0.25 and 3 and so arrives unchanged.
            EXPECT_EQ (view.zoomSteps, std::vector<float> { 1.5f });
            // The midpoint moved from (150, 100) to (125, 100).
            EXPECT_EQ (view.pans, std::vector<juce::Point<float>> { juce::Point<float> (-25.0f, 0.0f) });
        }
        else
        {
            EXPECT_TRUE (view.zoomSteps.empty());
            EXPECT_TRUE (view.pans.empty());
        }
    }
}

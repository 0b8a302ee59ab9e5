/*
 * Opens an alert over main windows of several sizes, waits for it to come to rest, checks where it
 * and its icon lie, then closes it and checks that the area it covered is repainted. The window
 * creates a peer that stores repaint requests instead of drawing, so the test can subtract them
 * from the covered area. The alert attaches itself to the host's main component and is gone after
 * closing, so the test watches it through a safe pointer and does not delete it.
 */
#include "widgets/SxAlertComponent.h"
#include "ToolkitTestHost.h"
#include "widgets/SxImageComponents.h"

#include <gtest/gtest.h>

using corvane::test::runMessageLoopUntil;
using corvane::test::ToolkitTestHost;

namespace
{
// A window peer that only records the areas it is asked to repaint. Nothing reaches
// the screen, so the test sees the requests themselves.
class RecordingPeer : public juce::ComponentPeer
{
public:
    RecordingPeer (juce::Component& owner, int windowStyle) : ComponentPeer (owner, windowStyle) {}

    using ComponentPeer::globalToLocal;
    using ComponentPeer::localToGlobal;

    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    // Conversions shift by the stored position only, without any scaling or window frame.
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return false; }
    void toFront (bool) override {}
    void toBehind (ComponentPeer*) override {}
    bool isFocused() const override { return false; }
    void grabFocus() override {}
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}
    // Areas are collected until a test clears the list, so requests made while the alert opens are
    // in it too.
    void repaint (const juce::Rectangle<int>& area) override { repaints.add (area); }
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return { "recording" }; }

    juce::RectangleList<int> repaints;

private:
    juce::Rectangle<int> bounds;
};

// The main component as a window of its own, with the recording peer.
struct RecordingWindow : juce::Component
{
    RecordingWindow (int width, int height)
    {
        // The bounds are set before the window goes on the desktop, which is the step that creates
        // the peer.
        setBounds (0, 0, width, height);
        addToDesktop (0);
        setVisible (true);
    }

    ~RecordingWindow() override { removeFromDesktop(); }

    // Valid only while the window is on the desktop; otherwise there is no peer to dereference.
    RecordingPeer& peer() { return *dynamic_cast<RecordingPeer*> (getPeer()); }

protected:
    // Called by addToDesktop; the component takes over the peer and deletes it when it leaves the
    // desktop.
    juce::ComponentPeer* createNewPeer (int windowStyle, void*) override { return new RecordingPeer (*this, windowStyle); }
};

// Looks at direct children only and returns the first match in child order, or null if there is
// none.
template <typename T>
T* findChildOfType (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<T*> (child))
            return typed;
    return nullptr;
}

bool isResting (SxAlertComponent& alert)
{
    // Both have to be idle: the alert's own timer and the animation that moves it.
    return ! alert.isTimerRunning (1) && ! alert.animator.isAnimating (&alert);
}
} // namespace

TEST (AlertPanel, ShowsTheIconInsideItselfAndRepaintsWhatItCoveredOnceClosed)
{
    struct Case
    {
        int windowWidth, windowHeight;
    };

    for (auto c : { Case { 800, 500 }, Case { 1024, 601 }, Case { 1920, 1000 } })
    {
        RecordingWindow window (c.windowWidth, c.windowHeight);
        ToolkitTestHost host (window);

        auto* alert = new SxAlertComponent ("failureAlert", "Open Image", "\"a.jpg\" could not be opened.", nullptr);
        juce::Component::SafePointer<juce::Component> alive (alert);
        ASSERT_EQ (alert->getParentComponent(), &window);
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return isResting (*alert); }));

        // Centred on the main component, hanging from its top edge.
        EXPECT_EQ (alert->getBounds(), juce::Rectangle<int> ((c.windowWidth - 600) / 2, -25, 600, 200)) << c.windowWidth;

        // The application icon, whole: inside the panel and below the window's top edge.
        auto* icon = findChildOfType<SxImageComponent> (*alert);
        ASSERT_NE (icon, nullptr);
        EXPECT_TRUE (icon->getImage().isValid());
        EXPECT_EQ (icon->getImage().getWidth(), 512);
        // The icon is converted to window coordinates because a place inside the alert may still
        // be in the strip cut off at the top.
        const auto iconInWindow = window.getLocalArea (icon, icon->getLocalBounds());
        EXPECT_FALSE (iconInWindow.isEmpty());
        EXPECT_TRUE (alert->getBounds().contains (iconInWindow)) << iconInWindow.toString();
        EXPECT_TRUE (window.getLocalBounds().contains (iconInWindow)) << iconInWindow.toString();

        // Closing asks for the whole area it covered to be drawn again, without any
        // mouse movement to prompt it.
        const auto covered = alert->getBounds().getIntersection (window.getLocalBounds());
        // Drops the requests made while the alert slid in, which could otherwise pass for the
        // repaint on closing.
        window.peer().repaints.clear();
        alert->buttonClicked (findChildOfType<juce::ImageButton> (*alert));
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return alive == nullptr; }));

        // Starts from the whole covered area and removes each recorded request, so several partial
        // repaints are as good as one large one. Whatever remains was not asked for and is printed
        // on failure.
        juce::RectangleList<int> notRepainted (covered);
        notRepainted.subtract (window.peer().repaints);
        EXPECT_TRUE (notRepainted.isEmpty()) << notRepainted.getBounds().toString();
        EXPECT_EQ (window.getNumChildComponents(), 0);
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    }
}

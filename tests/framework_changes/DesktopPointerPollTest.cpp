#include "framework_changes/DesktopPointerPoll.h"
#include "support/TempHome.h"
#include "support/XInput.h"

#include <gtest/gtest.h>

using corvane::DesktopPointerPollStop;

// A text editor listens to the mouse over the whole desktop, and the framework's
// desktop then asks where the pointer is ten times a second. The stopper ends that,
// and again each time a mouse event starts it anew. Should this fail, the framework's
// desktop has changed what DesktopPointerPoll.cpp relies on.
TEST (DesktopPointerPoll, TheDesktopsPollForItsMouseListenersIsStopped)
{
    juce::TextEditor editor;
    ASSERT_TRUE (DesktopPointerPollStop::isDesktopPolling()) << "the desktop no longer polls for its mouse listeners";

    DesktopPointerPollStop stop;
    EXPECT_FALSE (DesktopPointerPollStop::isDesktopPolling());

    // A window under the pointer, moved by the X server: the toolkit's mouse event
    // starts the poll again, the stopper's own listener ends it.
    juce::DocumentWindow window ("pointer", juce::Colours::black, juce::DocumentWindow::allButtons, true);
    juce::Component content;
    content.setSize (200, 120);
    window.setContentNonOwned (&content, true);
    window.setVisible (true);
    int moves = 0;
    struct Moves : juce::MouseListener
    {
        explicit Moves (int& n) : count (n) {}
        void mouseMove (const juce::MouseEvent&) override { ++count; }
        int& count;
    } listener (moves);
    content.addMouseListener (&listener, false);

    const auto centre = content.getScreenBounds().getCentre();
    ASSERT_TRUE (corvane::test::runMessageLoopUntil ([&]
                                                     { return content.isShowing() && corvane::test::x11::movePointer (centre + juce::Point<int> (moves % 2, 0)) && moves > 1; },
                                                     corvane::test::hangGuardMs));
    EXPECT_FALSE (DesktopPointerPollStop::isDesktopPolling());

    content.removeMouseListener (&listener);
    window.clearContentComponent();
}

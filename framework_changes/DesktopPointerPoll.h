#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
// While any component listens to the mouse over the whole desktop (every text editor
// does for as long as it exists; an open menu and its bar do), the toolkit's desktop
// asks the window system where the pointer is ten times a second, and fifty once the
// pointer has moved over a window that a modal one blocks, to make up mouse moves for
// the pointer's travels outside the program's windows. Nothing in this program needs
// those: the framework's menus and the program's listeners take the moves the window
// system reports. While one of these exists, that poll is stopped whenever the toolkit
// starts it again: at every mouse event, and at every frame the repaint pacer paints
// (a new listener comes with a component that paints). A listener's going starts it too:
// the frame that paints a shown component's absence stops it, and code that deletes a
// text editor nobody sees (off screen, hidden) calls stopPolling() after.
//
// One per program, on the message thread.
class DesktopPointerPollStop : private juce::MouseListener
{
public:
    DesktopPointerPollStop();
    ~DesktopPointerPollStop() override;

    // Stops the desktop's poll when the program has a stopper; else nothing.
    static void stopPolling();

    // Whether the desktop polls the pointer now.
    static bool isDesktopPolling();

private:
    void mouseMove (const juce::MouseEvent&) override { stopPolling(); }
    void mouseEnter (const juce::MouseEvent&) override { stopPolling(); }
    void mouseExit (const juce::MouseEvent&) override { stopPolling(); }
    void mouseDown (const juce::MouseEvent&) override { stopPolling(); }
    void mouseDrag (const juce::MouseEvent&) override { stopPolling(); }
    void mouseUp (const juce::MouseEvent&) override { stopPolling(); }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { stopPolling(); }

    static inline DesktopPointerPollStop* current = nullptr;

    JUCE_DECLARE_NON_COPYABLE (DesktopPointerPollStop)
};

} // namespace corvane

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
// Each window of an open framework menu asks the window system where the pointer is
// twenty times a second for as long as it is open, and each time wakes the program
// several times (the timer, the X server's two replies). The framework needs that
// only for what happens while the pointer rests: a submenu opening under it, the
// highlight catching up once it stops on its way towards a submenu, a menu scrolling
// while it rests on an arrow, and the menu's end when another program takes the focus.
//
// While one of these exists, an open menu's asking is stopped once the pointer has
// rested for restMs over one of the program's windows, where the window system reports
// every move, press and release: the framework starts it again with each move, press
// and release, and this starts it when the pointer enters or leaves a window or a
// component (an entry comes without a move when the pointer jumps onto a menu). It is
// left running while a button is held, while a menu can scroll, while the program is
// not active and while the pointer is outside the program's windows (whose moves are
// not reported). The framework ends its menus at a tick once the program is no longer
// in front: the asking is stopped only while the keyboard focus is in the window that
// has the window system's focus, whose loss the focus listeners hear of, and every
// change of the keyboard focus starts it again.
//
// One per program, on the message thread.
class MenuPointerPollStop : private juce::MouseListener, private juce::FocusChangeListener, private juce::Timer
{
public:
    MenuPointerPollStop();
    ~MenuPointerPollStop() override;

    // Something on the screen changed (a window painted; a menu opened by a key has no
    // mouse event after it): the rest counts from now. Nothing without a stopper.
    static void somethingChanged();

    // Whether an open menu asks where the pointer is now.
    static bool isMenuAskingForThePointer();
    // Whether the stopper waits for the pointer's rest to end.
    bool isWaitingForRest() const { return isTimerRunning(); }

    // Longer than the framework's delay before a submenu opens (100 ms) and before the
    // highlight catches up with a pointer that stopped (350 ms), with ticks to spare.
    static constexpr int restMs = 500;

private:
    void restartRest();
    void askAgain();
    void timerCallback() override;
    void globalFocusChanged (juce::Component*) override { askAgain(); }

    void mouseMove (const juce::MouseEvent&) override { restartRest(); }
    void mouseEnter (const juce::MouseEvent&) override { askAgain(); }
    void mouseExit (const juce::MouseEvent&) override { askAgain(); }
    void mouseDown (const juce::MouseEvent&) override { restartRest(); }
    void mouseDrag (const juce::MouseEvent&) override { restartRest(); }
    void mouseUp (const juce::MouseEvent&) override { restartRest(); }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { restartRest(); }

    static inline MenuPointerPollStop* current = nullptr;

    JUCE_DECLARE_NON_COPYABLE (MenuPointerPollStop)
};

} // namespace corvane

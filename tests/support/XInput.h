#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane::test::x11
{
// Input through the display's own keyboard and pointer (the XTEST extension): the X
// server makes the events a user's keys and mouse make, and the toolkit receives and
// translates them as it does those. Keys go to the window that has the X focus.

// Presses and releases the key of an X key symbol (XK_... of <X11/keysym.h>), with
// the modifiers held down around it; Shift is added where the symbol sits on the
// key's shifted level. False when the display has no key for it or fakes no input.
bool pressKey (unsigned long keysym, juce::ModifierKeys modifiers = {});

// Moves the pointer to a point of the screen and clicks the left button there.
bool click (juce::Point<int> screenPosition);

// Moves the pointer there and presses the left button, then waits, running the
// message loop, until the toolkit has seen the press and the program is active again
// (a window brought to the front may take the focus for a moment), and releases the
// button: a click as a hand makes it, with time between press and release.
bool clickAndWait (juce::Point<int> screenPosition);

// Moves the pointer, without a click.
bool movePointer (juce::Point<int> screenPosition);

// A drag, in parts: pressButton moves the pointer there and presses the left button,
// movePointer then drags, and releaseButton lets the button go where the pointer is.
// None of them waits for the toolkit to see it (a step inside a modal loop cannot run
// the message loop), so the caller waits for what each does before the next.
bool pressButton (juce::Point<int> screenPosition);
bool releaseButton();

// Whether the toolkit sees that the window has the X focus; when it does not, the
// focus is asked for (as a window manager gives it to a window that comes up).
bool askForFocus (juce::Component& window);

// Asks for the X focus and waits, running the message loop, until the window has it.
bool focusWindow (juce::Component& window);

// Has the server forget what other windows cover of the window, as a server without
// backing store does: what a window over it uncovers is then exposed, for the program
// to paint again. (A virtual server with the composite extension keeps it instead.)
bool forgetCoveredContents (juce::Component& window);

// A plain window of the test's own connection over an area of the screen, filled with
// a colour, until it goes (as a dialog of another program would be). What it uncovers
// is reported to the program's windows as the server reports it, not through the
// toolkit's own connection.
class ScopedCover
{
public:
    ScopedCover (juce::Rectangle<int> screenArea, juce::Colour colour);
    ~ScopedCover();

    bool isShown() const noexcept { return window != 0; }

    // Gives the cover the X focus, as another program's window takes it when clicked.
    bool takeFocus();

private:
    unsigned long window = 0;

    JUCE_DECLARE_NON_COPYABLE (ScopedCover)
};

// The pixels the screen shows in an area, as the X server holds them (what a user
// sees, windows of other programs and stale paint included).
juce::Image grabScreen (juce::Rectangle<int> area);

// The same for an area of a window in its own coordinates: what the server shows of
// the window there, whatever the toolkit believes of its place on the screen.
juce::Image grabWindow (juce::Component& window, juce::Rectangle<int> area);

// Whether a settings manager holds the screen's XSETTINGS selection: the toolkit then
// reads the theme and the scale from it instead of asking helper programs.
bool hasSettingsManager();

} // namespace corvane::test::x11

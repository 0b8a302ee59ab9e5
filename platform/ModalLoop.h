#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane::platform
{
// The framework's modal loop looks for input every millisecond while it waits, a
// thousand wake-ups a second for as long as a dialog waits for a person. This one
// sleeps until the window system, a posted message or a timer has something for it.

// Runs the modal state of the component (entered here, taking the focus, when it is
// not modal yet) until it ends, and answers its result; 0 when the application is
// asked to quit meanwhile. Message thread only. The keyboard focus goes back to the
// component that had it, as with the framework's loop.
int runModalLoop (juce::Component& component);

// Waits for the next event of the message loop (input, a posted message, a timer's
// turn) and dispatches everything that is ready. Message thread only.
void waitForAndDispatchEvents();

} // namespace corvane::platform

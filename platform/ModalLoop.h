#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane::platform
{
// The framework's modal loop looks for input every millisecond while it waits, a
// thousand wake-ups a second for as long as a dialog waits for a person. This one
// sleeps until the window system, a posted message or a timer has something for it.
//
// The framework's loop is also unsafe inside a callback that its own loop dispatches,
// where every dialog and question of the program is shown from: its dispatch walks a
// list of the ready callbacks that a dispatch inside it clears and fills again, so once
// more descriptors are ready than that list held, the outer dispatch goes on in freed
// memory. This one keeps its own list on its stack and calls each callback by its
// descriptor.

// Runs the modal state of the component (entered here, taking the focus, when it is
// not modal yet) until it ends, and answers its result; 0 when the application is
// asked to quit meanwhile. Message thread only. The keyboard focus goes back to the
// component that had it, as with the framework's loop.
int runModalLoop (juce::Component& component);

// Waits for the next event of the message loop (input, a posted message, a timer's
// turn) and dispatches everything that is ready. Message thread only.
void waitForAndDispatchEvents();

} // namespace corvane::platform

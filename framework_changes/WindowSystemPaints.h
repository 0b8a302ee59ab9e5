#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
// A window paints into shared memory that the X server copies; until the server says
// a copy is done the toolkit paints nothing more into that window. Counts off the
// copies the server has reported done (they may wait in the X library's queue, where
// the display connection shows nothing to read). Nothing without X.
void takeFinishedWindowSystemPaints (juce::ComponentPeer& peer);

// Sends what the toolkit has written to the display connection. A paint goes out only
// with the next request that waits for the server or the next read of the connection:
// without this, a frame after which the program sleeps reaches the screen with the
// toolkit's backstop a second later. Nothing without X.
void sendWindowSystemRequests();

// Whether the window has paints the server has not reported done.
bool hasUnfinishedWindowSystemPaints (juce::ComponentPeer& peer);

// Handles the window system's events that wait in the X library's queue. The toolkit
// reads them from the display connection whenever it waits for a reply (destroying a
// window waits for the server, and the areas that window uncovers are reported in that
// time); the connection then shows nothing to read, and the message loop, which waits
// on it, would leave them until the next input. True when there were any.
bool dispatchQueuedWindowSystemEvents();

// Keeps every loop that waits on the run loop's descriptors (the framework's message
// loop and modal loops, the program's own) from sleeping on events the X library has
// already read. Whatever reads the display connection outside the toolkit's handler of
// it (a round trip, a flush, the check for finished paints, in a timer, a frame or a
// dialog) leaves what it read in that queue, where the connection's descriptor shows
// nothing: a key could then wait for the next input. Each event the X library queues
// makes a descriptor of ours readable, whose callback hands the queue to the toolkit.
// Once for the display connection, which it then serves for good. Nothing without X.
void watchQueuedWindowSystemEvents();

// Dispatches those events and paints what every window has waiting now, instead of at
// the next frame: what a closed window uncovered is on the screen again before the
// work that follows begins.
void paintUncoveredAreasNow();

} // namespace corvane

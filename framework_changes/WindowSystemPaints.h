#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
// A window paints into shared memory that the X server copies; until the server says
// a copy is done the toolkit paints nothing more into that window. Counts off the
// copies the server has reported done (they may wait in the X library's queue, where
// the display connection shows nothing to read). Nothing without X.
void takeFinishedWindowSystemPaints (juce::ComponentPeer& peer);

} // namespace corvane

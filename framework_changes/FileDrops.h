#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
// A window of the framework remembers the component that a refused file drag was
// last over and does not ask again while later drags arrive over that same
// component, so after one refused drop every later drop there was ignored. A target
// that refuses a drag calls this: once the current message is handled, the window
// forgets the drag, and the next drag position asks the targets again.
void forgetRefusedFileDrag (juce::Component& target, const juce::StringArray& files);

} // namespace corvane

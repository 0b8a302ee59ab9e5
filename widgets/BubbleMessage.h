#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
// Shows a short white-text speech bubble at the target's top-left corner plus
// offset, inside the main component, for the given time; a click removes it.
void showBubbleMessage (juce::Component* target, juce::AttributedString text, juce::Point<float> offset, int milliseconds);

} // namespace corvane

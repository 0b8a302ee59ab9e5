#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
// Places a component from a layout expression such as
// "30, 34, left + parent.width - 300, top + parent.height - 150". The expression
// names siblings by their component ID and follows them when they move.
void setBoundsFromExpression (juce::Component& component, const juce::String& expression);

// Gives a component its literal name and the same text as component ID, so layout
// expressions and name-comparing listeners both find it.
void setComponentName (juce::Component& component, const juce::String& name);

} // namespace corvane

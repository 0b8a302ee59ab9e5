#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace corvane
{
// Places a component from a layout expression such as
// "30, 34, left + parent.width - 300, top + parent.height - 150". The expression
// names siblings by their component ID and follows them when they move; a scope
// that names no sibling makes its coordinate 0 until such a sibling appears.
// The text is kept in the component's properties (see getBoundsExpression) and
// survives later numeric setBounds calls.
void setBoundsFromExpression (juce::Component& component, const juce::String& expression);

// The last expression given to setBoundsFromExpression, or an empty string.
juce::String getBoundsExpression (const juce::Component& component);

// Gives a component its literal name and the same text as component ID, so layout
// expressions and name-comparing listeners both find it. Siblings whose
// expressions were waiting for this ID are placed again.
void setComponentName (juce::Component& component, const juce::String& name);

// Deletes a placed component and forgets it. Its expression is cleared first: it must
// not be evaluated against parents and siblings that are going too.
template <typename ComponentType>
void deleteLaidOut (ComponentType*& component)
{
    if (component != nullptr)
        component->setPositioner (nullptr);
    delete std::exchange (component, nullptr);
}

} // namespace corvane

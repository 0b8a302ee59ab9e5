#include "RelativeLayout.h"

namespace corvane
{
void setBoundsFromExpression (juce::Component& component, const juce::String& expression)
{
    juce::RelativeRectangle (expression).applyToComponent (component);
}

void setComponentName (juce::Component& component, const juce::String& name)
{
    component.setName (name);
    component.setComponentID (name);
}

} // namespace corvane

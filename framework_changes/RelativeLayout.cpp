/*
 * Keeps a component's layout expression as a property and lets JUCE's relative positioner resolve
 * it, with renames making the siblings resolve theirs again.
 */
#include "RelativeLayout.h"

namespace corvane
{
namespace
{
    const juce::Identifier boundsExpressionKey ("boundsExpression");

    void reapply (juce::Component& component)
    {
        if (auto* positioner = dynamic_cast<juce::RelativeCoordinatePositionerBase*> (component.getPositioner()))
            positioner->apply();
    }
} // namespace

void setBoundsFromExpression (juce::Component& component, const juce::String& expression)
{
    component.getProperties().set (boundsExpressionKey, expression);

    // Plain numbers such as "10, 10, 110, 40" set the bounds once and leave no positioner, so the
    // reapply below does nothing.
    juce::RelativeRectangle (expression).applyToComponent (component);

    // An unchanged expression keeps its positioner without resolving it; resolve
    // now so the call always places the component.
    reapply (component);
}

juce::String getBoundsExpression (const juce::Component& component)
{
    return component.getProperties()[boundsExpressionKey].toString();
}

void setComponentName (juce::Component& component, const juce::String& name)
{
    component.setName (name);
    component.setComponentID (name);

    // The ID has to be set before this loop, since siblings look it up while resolving; without a
    // parent there are none to place.
    if (auto* parent = component.getParentComponent())
        for (auto* sibling : parent->getChildren())
            if (sibling != &component)
                reapply (*sibling);
}

} // namespace corvane

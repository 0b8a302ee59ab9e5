#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
// What the toolkit asks of the application's main component. The main component
// registers itself with setToolkitHost; until one is registered the toolkit uses
// the framework's own modal state and has no main component.
class ToolkitHost
{
public:
    virtual ~ToolkitHost() = default;

    // The main component: default parent of value bubbles and messages.
    virtual juce::Component* getMainComponent() = 0;

    // Makes the component modal (no focus taken, not deleted on dismissal) and
    // disables the main controls; beep 1 lets blocked input sound the alert.
    virtual void enterModal (juce::Component* component, int beep) = 0;

    // Takes the component (when given) out of the modal state; returns the
    // component that is still modal, or null once none is.
    virtual juce::Component* exitModal (juce::Component* component) = 0;
};

void setToolkitHost (ToolkitHost* host);

juce::Component* getMainComponent();
void enterModal (juce::Component* component, int beep);
juce::Component* exitModal (juce::Component* component);

} // namespace corvane

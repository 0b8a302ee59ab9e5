#include "ToolkitHost.h"

namespace corvane
{
namespace
{
    ToolkitHost* currentHost = nullptr;
}

void setToolkitHost (ToolkitHost* host) { currentHost = host; }

juce::Component* getMainComponent()
{
    return currentHost != nullptr ? currentHost->getMainComponent() : nullptr;
}

void enterModal (juce::Component* component, int beep)
{
    if (currentHost != nullptr)
    {
        currentHost->enterModal (component, beep);
        return;
    }

    if (component != nullptr)
        component->enterModalState (false, nullptr, false);
}

juce::Component* exitModal (juce::Component* component)
{
    if (currentHost != nullptr)
        return currentHost->exitModal (component);

    if (component != nullptr && component->isCurrentlyModal (false))
        component->exitModalState (1);

    return juce::Component::getCurrentlyModalComponent();
}

} // namespace corvane

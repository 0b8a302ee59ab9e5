#include "ToolkitHost.h"

namespace corvane
{
namespace
{
    ToolkitHost* currentHost = nullptr;
}

juce::Component* ToolkitHost::getMainWindow()
{
    auto* main = getMainComponent();
    return main != nullptr ? main->getTopLevelComponent() : nullptr;
}

juce::String getRunningApplicationName()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        return app->getApplicationName();

    return "Corvane Black & White";
}

juce::String ToolkitHost::getProductName() const { return getRunningApplicationName(); }

void setToolkitHost (ToolkitHost* host) { currentHost = host; }

ToolkitHost* getToolkitHost() { return currentHost; }

juce::Component* getMainComponent()
{
    return currentHost != nullptr ? currentHost->getMainComponent() : nullptr;
}

juce::Component* getMainWindow()
{
    return currentHost != nullptr ? currentHost->getMainWindow() : nullptr;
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

int getModalBeepFlag() { return currentHost != nullptr ? currentHost->getModalBeepFlag() : 0; }

bool isQuitRequested() { return currentHost != nullptr && currentHost->isQuitRequested(); }

juce::String getProductName()
{
    return currentHost != nullptr ? currentHost->getProductName() : getRunningApplicationName();
}

SettingsFile* getUserSettings() { return currentHost != nullptr ? currentHost->getUserSettings() : nullptr; }

juce::Component* getPanelParentOrMainComponent()
{
    if (auto* host = getToolkitHost())
        if (auto* parent = host->getPanelParent())
            return parent;

    return getMainComponent();
}

void addToMainComponent (juce::Component& component)
{
    if (auto* main = getMainComponent())
        main->addAndMakeVisible (component);
}

} // namespace corvane

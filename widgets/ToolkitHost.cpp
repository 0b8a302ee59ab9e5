/*
 * Gives the toolkit one access point to the application: free functions that forward to the
 * registered host or, while there is none, fall back to plain JUCE behaviour or an empty answer.
 * setToolkitHost sets the pointer they share; it is not owned here and is read anew on each call,
 * so a change of host takes effect at once. Opens can also be held for the length of a component's
 * modal state.
 */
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

// Asks for the application's name directly; the free getProductName would come straight back here
// through the host.
juce::String ToolkitHost::getProductName() const { return getRunningApplicationName(); }

namespace
{
    void showFrameworkChooser (std::unique_ptr<juce::FileChooser>& holder, const juce::String& title, const juce::String& patterns, std::function<void (const juce::File&)> done)
    {
        // Replacing holder's content destroys a chooser still in it. The new one must stay there
        // until it answers, as its callback is lost with it.
        holder = std::make_unique<juce::FileChooser> (title, juce::File(), patterns);
        holder->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                             [whenDone = std::move (done)] (const juce::FileChooser& chooser)
                             {
                                 if (whenDone)
                                     whenDone (chooser.getResult()); });
    }
} // namespace

void ToolkitHost::chooseFileToOpen (std::unique_ptr<juce::FileChooser>& holder, const juce::String& title, const juce::String& patterns, std::function<void (const juce::File&)> done)
{
    showFrameworkChooser (holder, title, patterns, std::move (done));
}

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

    // The beep value is dropped on this path, which matches getModalBeepFlag answering 0 without a
    // host.
    if (component != nullptr)
        component->enterModalState (false, nullptr, false);
}

juce::Component* exitModal (juce::Component* component)
{
    if (currentHost != nullptr)
        return currentHost->exitModal (component);

    // Passing false also accepts a component that is modal beneath another. With A below B,
    // exitModal (B) ends B and returns A.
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

void chooseFileToOpen (std::unique_ptr<juce::FileChooser>& holder, const juce::String& title, const juce::String& patterns, std::function<void (const juce::File&)> done)
{
    if (currentHost != nullptr)
        currentHost->chooseFileToOpen (holder, title, patterns, std::move (done));
    else
        showFrameworkChooser (holder, title, patterns, std::move (done));
}

std::unique_ptr<OpensHold> holdOpens()
{
    return currentHost != nullptr ? currentHost->holdOpens() : nullptr;
}

namespace
{
    // Kept in the framework's record of a modal state, which deletes it once that state
    // has ended.
    class HoldWhileModal final : public juce::ModalComponentManager::Callback
    {
    public:
        // The hold is released by this object's destruction, not by modalStateFinished, which is
        // why that one is empty.
        explicit HoldWhileModal (std::unique_ptr<OpensHold> h) : hold (std::move (h)) {}
        void modalStateFinished (int) override {}

    private:
        std::unique_ptr<OpensHold> hold;
    };
} // namespace

void holdOpensWhileModal (juce::Component& component)
{
    // Call this after the component has become modal. Returning here avoids taking a hold that has
    // no modal state to last for.
    if (! component.isCurrentlyModal (false))
        return;

    // attachCallback takes ownership of the raw pointer. With no hold to keep, nothing is
    // attached.
    if (auto hold = holdOpens())
        juce::ModalComponentManager::getInstance()->attachCallback (&component, new HoldWhileModal (std::move (hold)));
}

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

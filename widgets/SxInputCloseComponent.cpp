/*
 * A pop-up that is modal once built; releasing a blocked click ends the modal state, tells the
 * callback, then deletes the object, so the callback must not delete it.
 */
#include "SxInputCloseComponent.h"

#include "widgets/ToolkitHost.h"

SxInputCloseComponent::SxInputCloseComponent (const juce::String& name) : SxComponent (name)
{
    corvane::enterModal (this, 0);
}

void SxInputCloseComponent::inputAttemptWhenModal()
{
    armModalReleaseHook (*this);
    juce::ModalComponentManager::getInstance()->bringModalComponentsToFront();
}

void SxInputCloseComponent::mouseUpAttemptWhenModal()
{
    corvane::exitModal (this);

    if (modalInputCallback != nullptr)
        modalInputCallback->modalInputAttempted (this);

    delete this;
}

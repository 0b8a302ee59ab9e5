/*
 * Gives toolkit components ownership of their children and, while one is modal, turns the release
 * of a blocked click into a callback.
 */
#include "SxComponent.h"

SxComponent::SxComponent (const juce::String& name)
{
    setName (name);
}

SxComponent::~SxComponent()
{
    deleteAllChildren();
}

void SxComponent::inputAttemptWhenModal()
{
    armModalReleaseHook (*this);
    juce::Component::inputAttemptWhenModal();
}

void SxComponent::mouseUpAttemptWhenModal()
{
    if (modalInputCallback != nullptr)
        modalInputCallback->modalInputAttempted (this);

    inputAttemptWhenModalElsewhere();
}

#pragma once

#include "widgets/SxComponent.h"

// A container that is modal from its construction and closes itself (deletes
// itself) when a click outside it is released. Always created with new.
class SxInputCloseComponent : public SxComponent
{
public:
    explicit SxInputCloseComponent (const juce::String& name);

    // Blocked presses do not beep: this pop-up closes on them instead.
    void inputAttemptWhenModal() override;
    void mouseUpAttemptWhenModal() override;
};

#pragma once

#include "framework_changes/ModalReleaseHook.h"
#include "widgets/SxCallbacks.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Base of the toolkit's panels and widgets. It owns its children: they are
// created with new, kept as raw pointers by subclasses, and deleted here.
// Subclass destructors call deleteAllChildren first, while they are still whole.
class SxComponent : public juce::Component,
                    public SxUpdateComponent,
                    public SxModelInputCallback,
                    public corvane::ModalReleaseHook
{
public:
    explicit SxComponent (const juce::String& name);
    ~SxComponent() override;

    void update() override {}

    // Blocked input while this is modal: the framework's response, and the
    // release of a blocked click is reported through mouseUpAttemptWhenModal.
    void inputAttemptWhenModal() override;

    // Tells modalInputCallback, when set, then inputAttemptWhenModalElsewhere.
    void mouseUpAttemptWhenModal() override;

    SxModelInputCallback* modalInputCallback = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxComponent)
};

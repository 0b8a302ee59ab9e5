#pragma once

#include "widgets/EaseComponentAnimator.h"
#include "widgets/SxPanelComponent.h"

#include <functional>

class SxRoundRectangleButton;

// The in-app newsletter sign-up: a 300 x 200 panel that slides down from the top
// of the main component and asks for an e-mail address. "Ok" or Return hands the
// address on through a posted SxEmailDialogPassMessage; "Cancel" or Escape closes
// without sending. The dialog deletes itself.
class SxEmailSignupDialog : public SxDialogPanelComponent,
                            public juce::Button::Listener,
                            public juce::ChangeListener
{
public:
    explicit SxEmailSignupDialog (std::function<void (const juce::String&)> addressEntered);
    ~SxEmailSignupDialog() override;

    bool keyPressed (const juce::KeyPress&) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // Longer than any usable address; keeps the request small.
    static constexpr int maximumAddressLength = 254;
    static constexpr const char* informationText =
        "Fill in email address to sign up for ZendriWorks Newsletters and new product announcements. (You can opt-out at any time)";

    std::function<void (const juce::String&)> addressEntered;
    EaseComponentAnimator animator;
    juce::TextEditor* informationBox = nullptr;
    juce::TextEditor* addressBox = nullptr;
    SxRoundRectangleButton* okButton = nullptr;
    SxRoundRectangleButton* cancelButton = nullptr;
    juce::Button* clickedButton = nullptr;

private:
    bool finished = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxEmailSignupDialog)
};

// Carries the typed address to the dialog's receiver on the message thread, then
// deletes the dialog.
class SxEmailDialogPassMessage : public juce::CallbackMessage
{
public:
    SxEmailDialogPassMessage (SxEmailSignupDialog* dialog, const juce::String& address);

    void messageCallback() override;

    juce::Component::SafePointer<SxEmailSignupDialog> dialog;
    juce::String address;
};

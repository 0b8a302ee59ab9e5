#pragma once

#include "widgets/SxSlideDownDialog.h"

#include <functional>

// The in-app newsletter sign-up: a 300 x 200 panel that slides down from the top
// of the main component and asks for an e-mail address. "Ok" or Return hands the
// address on through a posted SxEmailDialogPassMessage; "Cancel" or Escape closes
// without sending. The dialog deletes itself.
class SxEmailSignupDialog : public SxSlideDownDialog
{
public:
    explicit SxEmailSignupDialog (std::function<void (const juce::String&)> addressEntered);

    // Longer than any usable address; keeps the request small.
    static constexpr int maximumAddressLength = 254;
    static constexpr const char* informationText =
        "Fill in email address to sign up for ZendriWorks Newsletters and new product announcements. (You can opt-out at any time)";

    std::function<void (const juce::String&)> addressEntered;
    juce::TextEditor* informationBox = nullptr;
    juce::TextEditor* addressBox = nullptr;

private:
    juce::CallbackMessage* takeResult() override;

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

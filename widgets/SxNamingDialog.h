#pragma once

#include "widgets/SxSlideDownDialog.h"

// Asks for a short name in a 400 x 150 panel that slides down from the top of
// the main component. "Ok" or Return hands the name to the callback through a
// posted SxNameDialogPassMessage; "Cancel" or Escape closes without a call. The
// dialog deletes itself.
class SxNamingDialog : public SxSlideDownDialog
{
public:
    SxNamingDialog (const juce::String& name, SxNamingDialogCallback* callback, const juce::String& prompt);

    // Characters a name may hold, and its longest length.
    static constexpr const char* allowedCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_- ";
    static constexpr int maximumLength = 20;

    // Whether a typed name can be a file's base name: not blank, not "." or "..", no
    // control characters and no path separators.
    static bool isUsableName (const juce::String& name);
    // What the alert says of a name that is not usable, for a "preset" or a "project".
    static juce::String describeUnusableName (const juce::String& name, const juce::String& what);

    SxNamingDialogCallback* callback;
    juce::TextEditor* nameBox = nullptr;

private:
    juce::CallbackMessage* takeResult() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxNamingDialog)
};

// Carries the typed name to the callback on the message thread, then deletes the
// dialog.
class SxNameDialogPassMessage : public juce::CallbackMessage
{
public:
    SxNameDialogPassMessage (SxNamingDialog* dialog, const juce::String& name);

    void messageCallback() override;

    juce::Component::SafePointer<SxNamingDialog> dialog;
    juce::String name;
};

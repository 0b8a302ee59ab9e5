#pragma once

#include "widgets/EaseComponentAnimator.h"
#include "widgets/SxPanelComponent.h"

class SxRoundRectangleButton;

// Asks for a short name in a 400 x 150 panel that slides down from the top of
// the main component. "Ok" or Return hands the name to the callback through a
// posted SxNameDialogPassMessage; "Cancel" or Escape closes without a call. The
// dialog deletes itself.
class SxNamingDialog : public SxDialogPanelComponent,
                       public juce::Button::Listener,
                       public juce::ChangeListener
{
public:
    SxNamingDialog (const juce::String& name, SxNamingDialogCallback* callback, const juce::String& prompt);
    ~SxNamingDialog() override;

    bool keyPressed (const juce::KeyPress&) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // Characters a name may hold, and its longest length.
    static constexpr const char* allowedCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_- ";
    static constexpr int maximumLength = 20;

    SxNamingDialogCallback* callback;
    EaseComponentAnimator animator;
    juce::TextEditor* nameBox = nullptr;
    SxRoundRectangleButton* okButton = nullptr;
    SxRoundRectangleButton* cancelButton = nullptr;
    juce::Button* clickedButton = nullptr;

private:
    bool finished = false;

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

#pragma once

#include "SxComboBox.h"
#include "widgets/EaseComponentAnimator.h"
#include "widgets/SxPanelComponent.h"

#include <memory>

class SxRoundRectangleButton;
class SxScrollerLookAndFeel;
class SxImageComponent;
class SxLabel;

// A text-entry dialog that drops from the top of the main component. Done (or
// Return in a single-line editor) hands the text to the receiver; Cancel (or
// Escape) does not. Either way it lifts away and deletes itself.
class SxTextEditSimpleDialog : public SxDialogPanelComponent,
                               public juce::Button::Listener,
                               public juce::ChangeListener
{
public:
    SxTextEditSimpleDialog (const juce::String& name, SxNamingDialogCallback* callback, const juce::String& text, const juce::Font& font, bool multiLine);
    ~SxTextEditSimpleDialog() override;

    bool keyPressed (const juce::KeyPress&) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    bool isClosing() const noexcept { return closing; }

    EaseComponentAnimator animator;
    SxNamingDialogCallback* callback;
    juce::TextEditor* editor = nullptr;
    SxRoundRectangleButton* doneButton = nullptr;
    SxRoundRectangleButton* cancelButton = nullptr;

private:
    std::unique_ptr<SxScrollerLookAndFeel> scrollerLook;
    bool closing = false;
    bool finished = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxTextEditSimpleDialog)
};

// A message over its parent that fades in, stays, fades out and deletes itself;
// a click removes it at once.
class SxAlertFadeMessage : public SxComponent,
                           public juce::MultiTimer,
                           public SxControlChangedCallback
{
public:
    SxAlertFadeMessage (const juce::String& name, const juce::String& message, void* unused, int fadeMilliseconds, juce::Component* parent);
    ~SxAlertFadeMessage() override;

    void timerCallback (int timerId) override;
    void mouseDown (const juce::MouseEvent&) override;

    EaseComponentAnimator animator;
    int fadeDuration;
    void* unusedPointer;
    SxImageComponent* window = nullptr;
    juce::Label* label = nullptr;

private:
    void deleteSoon();

    bool gone = false;
};

// A captioned row that holds one or two tool buttons over a divider picture.
class SxToolHoldingComponent : public SxComponent
{
public:
    SxToolHoldingComponent (const juce::String& name, const juce::String& caption, juce::Component* firstTool, juce::Component* secondTool);
    ~SxToolHoldingComponent() override;

    virtual void toolsChanged() {}

    juce::Array<juce::Component*> tools;
    SxImageComponent* divider = nullptr;
    juce::Label* label = nullptr;
};

// A caption beside a combo box; the receiver hears of the user's picks.
class SxLabelComboBox : public SxComponent,
                        public juce::ComboBox::Listener
{
public:
    // A null receiver leaves the picks unreported.
    SxLabelComboBox (const juce::String& name, const juce::String& caption, SxComboBoxCallback* callback, int popupValue);
    ~SxLabelComboBox() override;

    virtual void addItem (const juce::String& text, int itemId);
    virtual void setSelectedId (int itemId);
    virtual int getSelectedItemIndex();

    void comboBoxChanged (juce::ComboBox*) override;

    SxComboBoxCallback* callback;
    SxComboBox* comboBox = nullptr;
    SxLabel* label = nullptr;
};

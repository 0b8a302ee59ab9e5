#pragma once

#include "EditableNumber.h"
#include "widgets/SxCallbacks.h"
#include "widgets/SxComponent.h"

class SxNewProjectWizard;

// A captioned tile of the project sizes that stays selected once clicked: while
// selected it ignores the mouse. A release outside a pressed tile chooses nothing
// and keeps the pressed look until the next press or drag. Clicks on it leave the
// keyboard focus where it is.
class SxNewProjectImageSizeButton : public SxComponent
{
public:
    SxNewProjectImageSizeButton (const juce::String& caption, SxControlChangedCallback* receiver);
    ~SxNewProjectImageSizeButton() override;

    virtual void setSelected (bool shouldBeSelected, bool repaintNow);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    bool selected = false;
    bool pressed = false;
    SxControlChangedCallback* receiver;
    juce::Label* label = nullptr;
};

// The width or height of a custom project size: the number in a label that turns
// into an editor of at most four digits and signs when clicked. Return commits; so
// does a focus loss, unless a preset size was chosen just before (the wizard's
// flag, cleared by every focus loss).
class SxNewProjectTextBoxItem : public SxLabelEditorBox,
                                public juce::Button::Listener
{
public:
    SxNewProjectTextBoxItem (const juce::String& text, SxControlChangedCallback* receiver);

    virtual void setUp() {}
    virtual void buildBox();

    void mouseUp (const juce::MouseEvent&) override { startEditing(); }
    void buttonClicked (juce::Button*) override {}
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    // Set by the wizard after construction.
    SxNewProjectWizard* wizard = nullptr;
    SxControlChangedCallback* receiver;

private:
    void commit();
};

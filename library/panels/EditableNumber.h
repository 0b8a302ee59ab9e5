#pragma once

#include "widgets/SxCallbacks.h"
#include "widgets/SxComponent.h"

class SxColorComponent;
class SxLabel;

// A right-aligned whole number that turns into a one-line editor when clicked.
// Return or leaving the editor hands the typed text and its value, clamped to
// the range, to the callback; the label keeps the text as typed.
class EditableNumber : public SxComponent,
                       public juce::Button::Listener,
                       public juce::TextEditor::Listener
{
public:
    // A null callback leaves the edits unreported.
    EditableNumber (const juce::String& text, EditableNumberCallback* callback);
    ~EditableNumber() override;

    // Keeps the whole parts of both limits.
    virtual void setRange (double minimum, double maximum);
    virtual void buttonHook (juce::Button*) {}
    // The editor's text as a whole number, clamped to the range.
    virtual int getValue();

    void startEditing();
    bool isEditing() const noexcept { return editing; }

    void mouseUp (const juce::MouseEvent&) override;
    void buttonClicked (juce::Button* button) override { buttonHook (button); }
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    juce::String text;
    EditableNumberCallback* callback;
    SxColorComponent* background = nullptr;
    SxColorComponent* editHighlight = nullptr;
    SxLabel* label = nullptr;
    juce::TextEditor* editor = nullptr;
    int minimum = -100;
    int maximum = 100;

private:
    void finishEditing (bool returnPressed);

    bool editing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditableNumber)
};

// The same box that never starts editing.
class NonEditableNumber : public EditableNumber
{
public:
    using EditableNumber::EditableNumber;

    void mouseUp (const juce::MouseEvent&) override {}
};

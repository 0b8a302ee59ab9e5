#pragma once

#include "widgets/SxCallbacks.h"
#include "widgets/SxComponent.h"

class SxColorComponent;
class SxLabel;

// A number shown as a label over a grey box that turns into a one-line editor
// when clicked: at most four characters of "0123456789+-", selected when it takes
// the focus. The typed text stays in the label when the edit ends; what an end
// reports is the subclass's.
class SxLabelEditorBox : public SxComponent,
                         public juce::TextEditor::Listener
{
public:
    ~SxLabelEditorBox() override;

    // Shows the highlight and the editor with the label's text, and focuses it.
    void startEditing();
    bool isEditing() const noexcept { return editing; }

    juce::String text;
    SxColorComponent* background = nullptr;
    SxColorComponent* editHighlight = nullptr;
    SxLabel* label = nullptr;
    juce::TextEditor* editor = nullptr;

protected:
    explicit SxLabelEditorBox (const juce::String& text);

    // The children, filling the box; notify sends the editor's change messages for
    // the texts the box sets itself.
    void buildParts (juce::uint32 backgroundColour, juce::Justification justification, const juce::String& editorName, bool notify);

    // Puts the typed text into the label and hides the editor. False when no edit
    // was running: hiding the editor takes its focus away, and that ends nothing twice.
    bool endEditing();

private:
    bool notifyEditor = false;
    bool editing = false;
};

// A right-aligned whole number that turns into a one-line editor when clicked.
// Return or leaving the editor hands the typed text and its value, clamped to
// the range, to the callback; the label keeps the text as typed.
class EditableNumber : public SxLabelEditorBox,
                       public juce::Button::Listener
{
public:
    // A null callback leaves the edits unreported.
    EditableNumber (const juce::String& text, EditableNumberCallback* callback);

    // Keeps the whole parts of both limits.
    virtual void setRange (double minimum, double maximum);
    virtual void buttonHook (juce::Button*) {}
    // The editor's text as a whole number, clamped to the range.
    virtual int getValue();

    void mouseUp (const juce::MouseEvent&) override;
    void buttonClicked (juce::Button* button) override { buttonHook (button); }
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    EditableNumberCallback* callback;
    int minimum = -100;
    int maximum = 100;

private:
    void finishEditing (bool returnPressed);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditableNumber)
};

// The same box that never starts editing.
class NonEditableNumber : public EditableNumber
{
public:
    using EditableNumber::EditableNumber;

    void mouseUp (const juce::MouseEvent&) override {}
};

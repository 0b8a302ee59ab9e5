#include "EditableNumber.h"

#include "framework_changes/RelativeLayout.h"
#include "widgets/ColourBytes.h"
#include "widgets/SxColorComponent.h"
#include "widgets/SxLabel.h"

using corvane::setBoundsFromExpression;

namespace
{
constexpr const char* fullSize = "0, 0, left + parent.width, top + parent.height";
} // namespace

EditableNumber::EditableNumber (const juce::String& initialText, EditableNumberCallback* receiver)
    : SxComponent ({}), text (initialText), callback (receiver)
{
    background = new SxColorComponent();
    background->setColour (corvane::argbBytes (255, 65, 65, 65));
    addAndMakeVisible (background);
    setBoundsFromExpression (*background, fullSize);

    editHighlight = new SxColorComponent();
    editHighlight->setColour (0xffffffff);
    addChildComponent (editHighlight);
    setBoundsFromExpression (*editHighlight, fullSize);

    label = new SxLabel ({}, {});
    label->setText (text, juce::dontSendNotification);
    addAndMakeVisible (label);
    setBoundsFromExpression (*label, fullSize);
    label->setFont (juce::Font (12.0f));
    label->setJustificationType (juce::Justification::right);
    label->setColour (juce::Label::textColourId, juce::Colour (255, 255, 255));
    label->addMouseListener (this, true);

    editor = new juce::TextEditor ("EditableNumberTextEditor");
    addChildComponent (editor);
    setBoundsFromExpression (*editor, fullSize);
    editor->setMultiLine (false);
    editor->addListener (this);
    editor->setBorder ({});
    editor->setText (text, false);
    editor->setFont (juce::Font (12.0f));
    editor->applyFontToAllText (juce::Font (12.0f));
    editor->setSelectAllWhenFocused (true);
    editor->setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (4, "0123456789+-"), true);
}

EditableNumber::~EditableNumber()
{
    editing = false;
    editor->removeListener (this);
    label->removeMouseListener (this);

    for (auto* child : getChildren())
        child->setPositioner (nullptr);

    deleteAllChildren();
}

void EditableNumber::setRange (double newMinimum, double newMaximum)
{
    minimum = (int) newMinimum;
    maximum = (int) newMaximum;
}

int EditableNumber::getValue()
{
    const int value = editor->getText().getIntValue();

    if (value < minimum)
        return minimum;

    if (value > maximum)
        return maximum;

    return value;
}

void EditableNumber::mouseUp (const juce::MouseEvent&) { startEditing(); }

void EditableNumber::startEditing()
{
    editHighlight->setVisible (true);
    editor->setText (label->getText(), false);
    editor->setVisible (true);
    editing = true;

    if (editor->isShowing())
        editor->grabKeyboardFocus();
}

void EditableNumber::finishEditing (bool returnPressed)
{
    // Hiding the editor takes its focus away: one end per edit.
    if (! editing)
        return;

    editing = false;
    const auto typed = editor->getText();
    label->setText (typed, juce::dontSendNotification);
    editor->setVisible (false);
    const int value = getValue();
    const juce::Component::SafePointer<juce::Component> self (this);

    if (callback != nullptr)
    {
        if (returnPressed)
            callback->numberEntered (typed, value);
        else
            callback->numberEditFinished (typed, value);
    }

    if (self != nullptr)
        editHighlight->setVisible (false);
}

void EditableNumber::textEditorReturnKeyPressed (juce::TextEditor&) { finishEditing (true); }

void EditableNumber::textEditorFocusLost (juce::TextEditor&) { finishEditing (false); }

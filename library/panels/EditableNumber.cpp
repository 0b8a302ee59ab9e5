/*
 * Implements a number box that swaps between a label and a text editor stacked on the same area.
 * The base constructor leaves the child pointers null, so buildParts has to run before a method
 * that uses them. A click leads to startEditing; Return or a loss of focus leads to finishEditing,
 * which lets endEditing close the editor and then reports the typed text and the clamped value.
 */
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

SxLabelEditorBox::SxLabelEditorBox (const juce::String& initialText) : SxComponent ({}), text (initialText) {}

void SxLabelEditorBox::buildParts (juce::uint32 backgroundColour, juce::Justification justification, const juce::String& editorName, bool notify)
{
    notifyEditor = notify;

    background = new SxColorComponent();
    background->setColour (backgroundColour);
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
    label->setJustificationType (justification);
    label->setColour (juce::Label::textColourId, juce::Colour (255, 255, 255));
    // The label covers the box and receives the clicks, so the box listens to it to get mouseUp.
    label->addMouseListener (this, true);

    editor = new juce::TextEditor (editorName);
    addChildComponent (editor);
    setBoundsFromExpression (*editor, fullSize);
    editor->setMultiLine (false);
    editor->addListener (this);
    editor->setBorder ({});
    editor->setText (text, notify);
    editor->setFont (juce::Font (12.0f));
    // setFont styles only text inserted afterwards, so the text set above is restyled here.
    editor->applyFontToAllText (juce::Font (12.0f));
    editor->setSelectAllWhenFocused (true);
    // Signs may stand anywhere: "12+3" can be typed, and getValue then reads the leading 12.
    editor->setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (4, "0123456789+-"), true);
}

SxLabelEditorBox::~SxLabelEditorBox()
{
    editing = false;

    if (editor != nullptr)
        editor->removeListener (this);

    if (label != nullptr)
        label->removeMouseListener (this);

    for (auto* child : getChildren())
        child->setPositioner (nullptr);

    deleteAllChildren();
}

void SxLabelEditorBox::startEditing()
{
    editHighlight->setVisible (true);
    editor->setText (label->getText(), notifyEditor);
    editor->setVisible (true);
    editing = true;

    if (editor->isShowing())
        editor->grabKeyboardFocus();
}

bool SxLabelEditorBox::endEditing()
{
    if (! editing)
        return false;

    // Has to drop before the editor is hidden, so that a focus-lost call arriving from setVisible
    // finds no edit to end.
    editing = false;
    label->setText (editor->getText(), juce::dontSendNotification);
    editor->setVisible (false);
    return true;
}

//==============================================================================
EditableNumber::EditableNumber (const juce::String& initialText, EditableNumberCallback* receiver)
    : SxLabelEditorBox (initialText), callback (receiver)
{
    buildParts (corvane::argbBytes (255, 65, 65, 65), juce::Justification::right, "EditableNumberTextEditor", false);
}

void EditableNumber::setRange (double newMinimum, double newMaximum)
{
    // The casts cut toward zero: -2.7 becomes -2 and 99.9 becomes 99. The shown text stays as it
    // is, even if it now lies outside the range.
    minimum = (int) newMinimum;
    maximum = (int) newMaximum;
}

int EditableNumber::getValue()
{
    // Empty text or a lone sign reads as 0 before clamping. With the initial limits "999" gives
    // 100 and "-999" gives -100.
    const int value = editor->getText().getIntValue();

    if (value < minimum)
        return minimum;

    if (value > maximum)
        return maximum;

    return value;
}

void EditableNumber::mouseUp (const juce::MouseEvent&) { startEditing(); }

void EditableNumber::finishEditing (bool returnPressed)
{
    if (! endEditing())
        return;

    const auto typed = label->getText();
    const int value = getValue();
    // The callback may delete this box, so the highlight is touched afterwards only if the box
    // still exists.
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

/*
 * Draws the project size tiles, handles their mouse input, and decides when a typed width or
 * height counts as entered. A release inside a pressed tile selects it and reports it to the
 * receiver, which has to deselect the other tiles. A number box copies typing into its label, and
 * Return or a focus loss ends the edit and can report the box. The wizard reads the number from
 * the label, so the label has to be current before that report.
 */
#include "SxNewProjectSizeControls.h"

#include "SxNewProjectWizard.h"
#include "framework_changes/RelativeLayout.h"
#include "widgets/ColourBytes.h"
#include "widgets/SxColorComponent.h"
#include "widgets/SxLabel.h"

namespace
{
const juce::Colour tileColour (81, 196, 212);
} // namespace

SxNewProjectImageSizeButton::SxNewProjectImageSizeButton (const juce::String& caption, SxControlChangedCallback* changeReceiver)
    : SxComponent ({}), receiver (changeReceiver)
{
    // A number box being edited keeps its focus while a tile is chosen.
    setMouseClickGrabsKeyboardFocus (false);

    label = new juce::Label ("sxNewProjectImageSizeButtonLabel", caption);
    label->setFont (juce::Font (12.0f));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setJustificationType (juce::Justification::centred);
    label->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
    corvane::setBoundsFromExpression (*label, "0, 0, left + parent.width, top + parent.height");
}

SxNewProjectImageSizeButton::~SxNewProjectImageSizeButton()
{
    label->setPositioner (nullptr);
    deleteAllChildren();
}

void SxNewProjectImageSizeButton::setSelected (bool shouldBeSelected, bool repaintNow)
{
    selected = shouldBeSelected;

    if (repaintNow)
        repaint();
}

void SxNewProjectImageSizeButton::paint (juce::Graphics& g)
{
    juce::Path outline;
    outline.addRectangle (0.0f, 0.0f, (float) getWidth(), (float) getHeight());

    if (pressed)
    {
        g.setColour (juce::Colour (80, 80, 80));
        g.fillPath (outline);
    }

    // Painted after the pressed grey, so a tile with both flags set looks selected.
    if (selected)
    {
        g.setColour (tileColour);
        g.fillPath (outline);
    }

    // The stroke is centred on the tile's edge, so about 1.5 of its 3 px lie inside the bounds and
    // show.
    g.setColour (tileColour);
    g.strokePath (outline, juce::PathStrokeType (3.0f));
}

void SxNewProjectImageSizeButton::mouseDown (const juce::MouseEvent&)
{
    if (selected)
        return;

    pressed = true;
    repaint();
}

void SxNewProjectImageSizeButton::mouseDrag (const juce::MouseEvent& e)
{
    if (selected)
        return;

    // Worked out anew on each drag: leaving the tile drops the pressed look, coming back restores
    // it.
    const auto p = e.getEventRelativeTo (this).position;
    pressed = p.x >= 0.0f && p.x <= (float) getWidth() && p.y >= 0.0f && p.y <= (float) getHeight();
    repaint();
}

void SxNewProjectImageSizeButton::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.getEventRelativeTo (this).position;
    const bool inside = p.x >= 0.0f && p.x <= (float) getWidth() && p.y >= 0.0f && p.y <= (float) getHeight();

    if (selected || ! pressed || ! inside)
        return;

    // Both flags are settled before the receiver is told, since it may change this tile's
    // selection again during the call.
    setSelected (true, false);
    pressed = false;
    repaint();

    if (receiver != nullptr)
        receiver->controlChanged (this);
}

//==============================================================================
SxNewProjectTextBoxItem::SxNewProjectTextBoxItem (const juce::String& initialText, SxControlChangedCallback* changeReceiver)
    : SxLabelEditorBox (initialText), receiver (changeReceiver)
{
}

void SxNewProjectTextBoxItem::buildBox()
{
    buildParts (corvane::argbBytes (255, 77, 77, 77), juce::Justification::centred, "SxNewProjectTextBoxItemTextEditor", true);
}

void SxNewProjectTextBoxItem::textEditorTextChanged (juce::TextEditor& changed)
{
    label->setText (changed.getText(), juce::dontSendNotification);
    editHighlight->setVisible (false);
}

void SxNewProjectTextBoxItem::commit()
{
    // The receiver may delete this box during the call, so the highlight is touched only if the
    // box still exists.
    const SafePointer<SxNewProjectTextBoxItem> self (this);

    if (receiver != nullptr)
        receiver->controlChanged (this);

    if (self != nullptr)
        editHighlight->setVisible (false);
}

void SxNewProjectTextBoxItem::textEditorReturnKeyPressed (juce::TextEditor&)
{
    if (endEditing())
        commit();
    else
        editHighlight->setVisible (false);
}

void SxNewProjectTextBoxItem::textEditorFocusLost (juce::TextEditor&)
{
    // The flag is read before it is cleared. After a click on a preset tile, a commit here would
    // make the wizard store the typed numbers and switch back to Custom.
    const bool ended = endEditing();
    const bool presetChosen = wizard != nullptr && wizard->presetSizeChosen;

    if (wizard != nullptr)
        wizard->presetSizeChosen = false;

    if (ended && ! presetChosen)
        commit();
    else
        editHighlight->setVisible (false);
}

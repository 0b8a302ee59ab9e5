/*
 * Builds two short-lived windows that animate and delete themselves, and two rows that join a
 * caption with tools or a combo box. The text dialog slides down from above and becomes modal; Ok,
 * Cancel, Return and Escape all run through buttonClicked, which lifts it away, and the end of
 * that animation ends the modal state and queues the deletion. The fading message is driven by
 * three timers in turn, and a click cuts them short. Both windows set a flag before queuing their
 * deletion, so it is queued once.
 */
#include "SxSmallDialogs.h"

#include "DeferredDelete.h"
#include "framework_changes/RelativeLayout.h"
#include "widgets/ColourBytes.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxLabel.h"
#include "widgets/SxScrollerLookAndFeel.h"
#include "widgets/ToolkitHost.h"

using corvane::argbBytes;
using corvane::deleteAsync;
using corvane::setBoundsFromExpression;

namespace
{
const juce::Colour captionColour (250, 250, 250);
} // namespace

//==============================================================================
SxTextEditSimpleDialog::SxTextEditSimpleDialog (const juce::String& name, SxNamingDialogCallback* receiver, const juce::String& text, const juce::Font& font, bool multiLine)
    : callback (receiver)
{
    corvane::setComponentName (*this, name);
    corvane::addToMainComponent (*this);
    // The size comes first because the expression uses the dialog's own width: with a parent 1000
    // wide the left edge is 500 - 200 = 300. A top of -201 hides the whole height of 200 above the
    // parent.
    setSize (400, 200);
    setBoundsFromExpression (*this, "(parent.width / 2) - (width / 2), -201, left+400, top+200");
    setTitle ({});
    buildPanel();

    auto* prompt = new juce::Label ("savePresetLabel", "Edit Text");
    prompt->setFont (juce::Font (12.0f));
    prompt->setColour (juce::Label::textColourId, captionColour);
    addAndMakeVisible (prompt);
    prompt->setSize (190, 23);
    prompt->setCentreRelative (0.5f, 0.212f);
    prompt->setJustificationType (juce::Justification::centred);
    prompt->setInterceptsMouseClicks (false, false);

    editor = new juce::TextEditor ("SxTextEditSimpleDialogEditor");
    // Set first: the editor colours its text with the look in force when the text goes in.
    scrollerLook = std::make_unique<SxScrollerLookAndFeel>();
    editor->setLookAndFeel (scrollerLook.get());
    addAndMakeVisible (editor);
    setBoundsFromExpression (*editor, "parent.width / 2 - (370 / 2), 50, left+370, top+86");
    editor->setTextToShowWhenEmpty ("Bubble Text....", juce::Colour (0xff696969));
    editor->setMultiLine (multiLine, true);
    editor->setText (text, false);
    // A single-line editor hands Return to the dialog, which confirms.
    editor->setReturnKeyStartsNewLine (multiLine);
    editor->setEscapeAndReturnKeysConsumed (false);
    editor->setTooltip ("Type text here.");
    // setFont reaches only text added later, so the text already in place gets the font
    // separately.
    editor->setFont (font);
    editor->applyFontToAllText (font);
    editor->moveCaretToEnd();
    editor->setScrollBarThickness (10);

    // The editor spans y 50 to 136, so the buttons start at 148. They stand 10 apart around the
    // middle: Cancel from 124 to 195, Ok from 205 to 276.
    const int buttonY = editor->getBottom() + 12;

    doneButton = new SxRoundRectangleButton ("SxTextEditSimpleDialogDoneButton", "Ok", {}, 3, argbBytes (255, 79, 195, 212), argbBytes (255, 79, 195, 212), argbBytes (255, 81, 196, 212), argbBytes (255, 61, 176, 192));
    doneButton->setBounds (getWidth() / 2 + 5, buttonY, 71, 22);
    addAndMakeVisible (doneButton);
    doneButton->addListener (this);

    cancelButton = new SxRoundRectangleButton ("cancelSxTextEditSimpleDialogDoneButton", "Cancel", {}, 3, argbBytes (255, 75, 75, 75), argbBytes (255, 75, 75, 75), argbBytes (255, 79, 195, 212), argbBytes (255, 59, 59, 59));
    cancelButton->setBounds (getWidth() / 2 - 76, buttonY, 71, 22);
    addAndMakeVisible (cancelButton);
    cancelButton->addListener (this);

    setPositioner (nullptr);
    // Moves from y = -201 to -201 + 200 - 24 = -25, so the dialog stops with its top 25 pixels
    // still above the parent.
    animator.animateComponent (this, getBounds().withY (getY() + getHeight() - 24), 1.0f, 450, false, 0.0, 0.0, 10);
    corvane::enterModal (this, 1);

    if (editor->isShowing())
        editor->grabKeyboardFocus();
}

SxTextEditSimpleDialog::~SxTextEditSimpleDialog()
{
    // The listener goes before the animations are cancelled, so that no message from the animator
    // reaches a half-destroyed dialog.
    animator.removeChangeListener (this);
    animator.cancelAllAnimations (false);

    if (! closing)
        corvane::exitModal (this);

    editor->setLookAndFeel (nullptr);
    editor->setPositioner (nullptr);
    deleteAllChildren();
}

bool SxTextEditSimpleDialog::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        // Keys take the same way as clicks, so the checks for a running animation hold for them
        // too.
        buttonClicked (cancelButton);
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::returnKey))
    {
        buttonClicked (doneButton);
        return true;
    }

    return false;
}

void SxTextEditSimpleDialog::buttonClicked (juce::Button* button)
{
    // Clicks and keys have no effect during the 450 ms slide in, nor after the first accepted one.
    if (closing || animator.isAnimating (this))
        return;

    closing = true;
    setPositioner (nullptr);
    // From the resting y of -25 this goes to -25 - 200 - 47 = -272, so the bottom edge ends at
    // -72, out of sight.
    animator.animateComponent (this, getBounds().withY (getY() - getHeight() - 47), 1.0f, 400, false, 0.5, 0.5, 9);
    // Listening only now: the start of the lift sent nothing, so the next
    // message is its end.
    animator.addChangeListener (this);

    juce::Component::unfocusAllComponents();

    // Cancel reports nothing. The dialog still exists when the call is made, and closing is
    // already set, so a second confirmation from inside it is ignored.
    if (callback != nullptr && button == doneButton)
        callback->nameEntered (editor->getText(), this);
}

void SxTextEditSimpleDialog::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (finished)
        return;

    finished = true;
    animator.removeChangeListener (this);
    corvane::exitModal (this);
    // The animator sending this message is a member of the dialog, so the dialog cannot be deleted
    // inside the call.
    deleteAsync (this);
}

//==============================================================================
SxAlertFadeMessage::SxAlertFadeMessage (const juce::String& name, const juce::String& message, void* unused, int fadeMilliseconds, juce::Component* parent)
    : SxComponent (name), fadeDuration (fadeMilliseconds), unusedPointer (unused)
{
    if (parent != nullptr)
        parent->addAndMakeVisible (this);
    else
        corvane::addToMainComponent (*this);

    // Covers the whole parent, not just the picture, so a click beside the picture also ends the
    // message.
    setBoundsFromExpression (*this, "0, 0, left + parent.width, top + parent.height");
    setAlpha (0.0f);

    const auto picture = corvane::getInterfaceImageOrStandIn ("activity-window2", 472, 338, juce::Colour (0xe0202020), corvane::StandIn::rounded);
    window = new SxImageComponent ({});
    window->setImage (picture, juce::RectanglePlacement::stretchToFit);
    addAndMakeVisible (window);
    // Shown at half its pixel size: 472 by 338 becomes 236 by 169. The size has to be set before
    // the centring, which uses it.
    window->setSize (picture.getWidth() / 2, picture.getHeight() / 2);
    window->setCentreRelative (0.5f, 0.45f);

    label = new juce::Label ("SxAlertFadeMessageLabel", message);
    label->setFont (juce::Font (26.0f));
    label->setColour (juce::Label::textColourId, captionColour);
    window->addAndMakeVisible (label);
    label->setSize (190, 40);
    label->setCentreRelative (0.5f, 0.5f);
    label->setJustificationType (juce::Justification::centred);

    // The fade starts from the first timer call, after the constructor has returned.
    startTimer (1, 1);
}

SxAlertFadeMessage::~SxAlertFadeMessage()
{
    stopTimer (1);
    stopTimer (2);
    stopTimer (3);
    animator.cancelAllAnimations (false);
    // The picture component does not delete its caption.
    delete label;
    setPositioner (nullptr);
    deleteAllChildren();
}

void SxAlertFadeMessage::timerCallback (int timerId)
{
    stopTimer (timerId);

    if (gone)
        return;

    if (timerId == 1)
    {
        animator.fadeIn (this, fadeDuration);
        // With a fade of 500 ms this waits 2000 ms: 500 to appear and 1500 in full view. Another
        // 500 to fade out follow before the deletion.
        startTimer (2, fadeDuration + 1500);
    }
    else if (timerId == 2)
    {
        animator.fadeOut (this, fadeDuration);
        startTimer (3, fadeDuration);
    }
    else if (timerId == 3)
    {
        deleteSoon();
    }
}

void SxAlertFadeMessage::mouseDown (const juce::MouseEvent&)
{
    stopTimer (1);
    stopTimer (2);
    stopTimer (3);
    deleteSoon();
}

void SxAlertFadeMessage::deleteSoon()
{
    // A click and the last timer both lead here; the flag keeps the deletion from being queued
    // twice.
    if (gone)
        return;

    // Gone from sight at once; the object goes on the next message.
    gone = true;
    setVisible (false);
    deleteAsync (this);
}

//==============================================================================
SxToolHoldingComponent::SxToolHoldingComponent (const juce::String& name, const juce::String& caption, juce::Component* firstTool, juce::Component* secondTool)
    : SxComponent (name)
{
    // Without a first tool the row stays empty, and a second one is not taken over either.
    if (firstTool == nullptr)
        return;

    setBoundsFromExpression (*this, "0, 0, left + parent.width, top + 50");
    tools.add (firstTool);

    if (secondTool != nullptr)
        tools.add (secondTool);

    label = new juce::Label ("SxLabelSliderLabel", caption);
    label->setFont (juce::Font (12.0f));
    label->setColour (juce::Label::textColourId, captionColour);
    label->setBounds (0, 0, 190, 23);
    label->setJustificationType (juce::Justification::left);
    label->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);

    const char* dividerName = secondTool != nullptr ? "tool_divider_2or4" : "tool_divider_1";
    divider = new SxImageComponent ({});
    divider->setImage (corvane::getInterfaceImageOrStandIn (dividerName, 502, 94, juce::Colour (0xff3a3a3a)), juce::RectanglePlacement::stretchToFit);
    divider->imagePath = dividerName;
    addAndMakeVisible (divider);
    setBoundsFromExpression (*divider, "5, 15, left + 251, top + 47");

    divider->addAndMakeVisible (firstTool);

    if (secondTool == nullptr)
    {
        setBoundsFromExpression (*firstTool, "100, 0, left + 50, top + 30");
        return;
    }

    divider->addAndMakeVisible (secondTool);
    // The expressions measure from the picture, the tools' parent, and not from the row. At its
    // width of 251 the centres lie at about 96.6 and 153.1, so the tools span about 72 to 122 and
    // 128 to 178.
    setBoundsFromExpression (*firstTool, "parent.width * 0.385 - (50 / 2), 0, left + 50, top + 30");
    setBoundsFromExpression (*secondTool, "parent.width * 0.61 - (50 / 2), 0, left + 50, top + 30");
}

SxToolHoldingComponent::~SxToolHoldingComponent()
{
    // The tools sit inside the picture component, which does not delete them.
    for (auto* tool : tools)
    {
        tool->setPositioner (nullptr);
        delete tool;
    }

    if (divider != nullptr)
        divider->setPositioner (nullptr);

    deleteAllChildren();
}

//==============================================================================
SxLabelComboBox::SxLabelComboBox (const juce::String& name, const juce::String& caption, SxComboBoxCallback* receiver, int popupValue)
    : SxComponent (name), callback (receiver)
{
    setBoundsFromExpression (*this, "0, 0, left + parent.width, top + 20");

    label = new SxLabel ("SxLabelSliderLabel", caption);
    label->setFont (juce::Font (12.0f));
    label->setColour (juce::Label::textColourId, captionColour);
    label->setBounds (0, 1, 190, 23);
    label->setJustificationType (juce::Justification::left);
    label->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);

    comboBox = new SxComboBox (name, popupValue, false);
    comboBox->setColour (juce::PopupMenu::backgroundColourId, juce::Colour (65, 65, 65));
    addAndMakeVisible (comboBox);
    setBoundsFromExpression (*comboBox, "0, 0, left + parent.width, top + 24");
    // The caption's width goes in as a number, measured after its font is set, so a later caption
    // would not move the box. With 60 pixels of text the box starts at 65 and, since left cancels
    // out, ends at the row's right edge.
    setBoundsFromExpression (*comboBox, juce::String (label->getTextWidth()) + " + 5, 0, left + parent.width - left, top + parent.height");
    comboBox->addListener (this);
}

SxLabelComboBox::~SxLabelComboBox()
{
    comboBox->removeListener (this);
    comboBox->setPositioner (nullptr);
    deleteAllChildren();
}

void SxLabelComboBox::addItem (const juce::String& text, int itemId)
{
    // The framework ignores these, with an assertion.
    if (text.isEmpty() || itemId == 0)
        return;

    comboBox->addItem (text, itemId);
}

// The notification is synchronous, so a changed selection reaches callback before this call
// returns.
void SxLabelComboBox::setSelectedId (int itemId) { comboBox->setSelectedId (itemId, juce::sendNotificationSync); }

// Counts from 0 and gives -1 when no item is selected; this is a position, not the id passed to
// addItem.
int SxLabelComboBox::getSelectedItemIndex() { return comboBox->getSelectedItemIndex(); }

void SxLabelComboBox::comboBoxChanged (juce::ComboBox* box)
{
    if (callback != nullptr)
        callback->comboBoxChanged (box);
}

/*
 * Builds the sign-up panel and passes the typed address on. Confirming does not call the receiver
 * directly: takeResult packs the address into a message, and its callback later runs the receiver
 * and deletes the dialog. The message watches the dialog through a safe pointer, since the dialog
 * may be gone before the message arrives.
 */
#include "EmailSignupDialog.h"

#include "framework_changes/RelativeLayout.h"

SxEmailSignupDialog::SxEmailSignupDialog (std::function<void (const juce::String&)> receiver)
    : addressEntered (std::move (receiver))
{
    placeAboveMainComponent ("EmailSignup", 300, 200);

    informationBox = new juce::TextEditor ("savePresetLabel");
    informationBox->setMultiLine (true, true);
    informationBox->setReadOnly (true);
    informationBox->setCaretVisible (false);
    informationBox->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    informationBox->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    informationBox->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    informationBox->setColour (juce::TextEditor::textColourId, juce::Colours::white);
    informationBox->setFont (juce::Font (14.0f));
    informationBox->setText (informationText, false);
    informationBox->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (informationBox);
    corvane::setBoundsFromExpression (*informationBox, "20, 35, left+245, top+55");

    addressBox = new juce::TextEditor ("presetNameBox");
    addAndMakeVisible (addressBox);
    addressBox->setSize (150, 25);
    // The size is set first because the expression reads the box's own width: in a panel 300 wide,
    // 300 / 2 - 150 / 2 puts the left edge at 75.
    corvane::setBoundsFromExpression (*addressBox, "parent.width / 2 - (width / 2), 100, left+150, top+25");
    // Lets Return and Escape pass through the text box to the dialog.
    addressBox->setEscapeAndReturnKeysConsumed (false);
    addressBox->setInputRestrictions (maximumAddressLength);

    addOkAndCancelButtons (addressBox->getBottom() + 12);
    slideIn (*addressBox);
}

juce::CallbackMessage* SxEmailSignupDialog::takeResult()
{
    // The text is copied into the message before the pointer to the box is cleared.
    auto* message = new SxEmailDialogPassMessage (this, addressBox->getText());
    informationBox = addressBox = nullptr;
    return message;
}

//==============================================================================
SxEmailDialogPassMessage::SxEmailDialogPassMessage (SxEmailSignupDialog* d, const juce::String& a) : dialog (d), address (a) {}

void SxEmailDialogPassMessage::messageCallback()
{
    auto* d = dialog.getComponent();
    if (d == nullptr)
        return;

    SxSlideDownDialog::returnFocusToDocument();

    if (d->addressEntered)
        d->addressEntered (address);

    // Asked again because the receiver may have deleted the dialog meanwhile; deleting null does
    // nothing.
    delete dialog.getComponent();
}

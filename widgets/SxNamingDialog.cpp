/*
 * Asks for a name in a slide-down dialog and hands it to a callback. takeResult() packs the typed
 * text into a message, and that message, when delivered, reports the name and deletes the dialog.
 */
#include "SxNamingDialog.h"

#include "framework_changes/RelativeLayout.h"

bool SxNamingDialog::isUsableName (const juce::String& name)
{
    // Blanks alone count as empty, and the two dot names mean directories in a path.
    if (name.trim().isEmpty() || name == "." || name == "..")
        return false;

    // Control characters and both path separators are refused, so "a/b" fails while "a b" passes.
    for (auto c : name)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\')
            return false;

    return true;
}

juce::String SxNamingDialog::describeUnusableName (const juce::String& name, const juce::String& what)
{
    if (name.trim().isEmpty())
        return "Please type a name for the " + what + ".";

    return "\"" + name + "\" cannot be used as the name of a " + what + ".";
}

SxNamingDialog::SxNamingDialog (const juce::String& name, SxNamingDialogCallback* receiver, const juce::String& prompt)
    : callback (receiver)
{
    placeAboveMainComponent (name, 400, 150);

    auto* promptLabel = new juce::Label ("savePresetLabel", prompt);
    promptLabel->setFont (juce::Font (12.0f));
    promptLabel->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    addAndMakeVisible (promptLabel);
    promptLabel->setSize (190, 23);
    promptLabel->setCentreRelative (0.5f, 0.3f);
    promptLabel->setJustificationType (juce::Justification::centred);
    promptLabel->setInterceptsMouseClicks (false, false);

    nameBox = new juce::TextEditor ("presetNameBox");
    addAndMakeVisible (nameBox);
    nameBox->setSize (150, 25);
    // Centres the box: in a parent 400 wide it spans 125 to 275, from y 60 to 85.
    corvane::setBoundsFromExpression (*nameBox, "parent.width / 2 - (width / 2), 60, left+150, top+25");
    // Lets Return and Escape travel on from the text box to the dialog.
    nameBox->setEscapeAndReturnKeysConsumed (false);
    nameBox->setInputRestrictions (maximumLength, allowedCharacters);

    // The buttons hang off the box's lower edge, so the box must be placed first.
    addOkAndCancelButtons (nameBox->getBottom() + 12);
    slideIn (*nameBox);
}

juce::CallbackMessage* SxNamingDialog::takeResult()
{
    auto* message = new SxNameDialogPassMessage (this, nameBox->getText());
    // The text has been read by now; a second call would find no box.
    nameBox = nullptr;
    return message;
}

//==============================================================================
SxNameDialogPassMessage::SxNameDialogPassMessage (SxNamingDialog* d, const juce::String& n) : dialog (d), name (n) {}

void SxNameDialogPassMessage::messageCallback()
{
    auto* d = dialog.getComponent();

    // The dialog may have gone before delivery; then no name is reported.
    if (d == nullptr)
        return;

    SxSlideDownDialog::returnFocusToDocument();

    if (d->callback != nullptr)
        d->callback->nameEntered (name, d);

    // Reads the safe pointer again instead of using d, as the callback may have deleted the
    // dialog; deleting null does nothing.
    delete dialog.getComponent();
}

#include "EmailSignupDialog.h"

#include "framework_changes/RelativeLayout.h"
#include "widgets/ColourBytes.h"
#include "widgets/SxImageComponents.h"
#include "widgets/ToolkitHost.h"

using corvane::argbBytes;

SxEmailSignupDialog::SxEmailSignupDialog (std::function<void (const juce::String&)> receiver)
    : addressEntered (std::move (receiver))
{
    corvane::setComponentName (*this, "EmailSignup");

    corvane::addToMainComponent (*this);
    setSize (300, 200);
    corvane::setBoundsFromExpression (*this, "(parent.width / 2) - (width / 2), -201, left+300, top+200");

    setTitle ({});
    buildPanel();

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
    corvane::setBoundsFromExpression (*addressBox, "parent.width / 2 - (width / 2), 100, left+150, top+25");
    addressBox->setEscapeAndReturnKeysConsumed (false);
    addressBox->setInputRestrictions (maximumAddressLength);

    const auto buttonY = addressBox->getBottom() + 12;

    okButton = new SxRoundRectangleButton ("savePresetDoneButton", "Ok", {}, 3, argbBytes (255, 79, 195, 212), argbBytes (255, 79, 195, 212), argbBytes (255, 81, 196, 212), argbBytes (255, 61, 176, 192));
    okButton->addListener (this);
    okButton->setBounds (getWidth() / 2 + 5, buttonY, 71, 22);
    addAndMakeVisible (okButton);

    cancelButton = new SxRoundRectangleButton ("cancelPresetDoneButton", "Cancel", {}, 3, argbBytes (255, 75, 75, 75), argbBytes (255, 75, 75, 75), argbBytes (255, 79, 195, 212), argbBytes (255, 59, 59, 59));
    cancelButton->addListener (this);
    cancelButton->setBounds (getWidth() / 2 - 76, buttonY, 71, 22);
    addAndMakeVisible (cancelButton);

    setPositioner (nullptr);
    animator.animateComponent (this, getBounds().withY (getY() + getHeight() - 24), 1.0f, 450, false, 0.0, 0.0, 10);

    corvane::enterModal (this, 1);

    if (addressBox->isShowing())
        addressBox->grabKeyboardFocus();
}

SxEmailSignupDialog::~SxEmailSignupDialog()
{
    animator.removeChangeListener (this);
    animator.cancelAllAnimations (false);
    deleteAllChildren();
}

bool SxEmailSignupDialog::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        buttonClicked (cancelButton);
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::returnKey))
    {
        buttonClicked (okButton);
        return true;
    }

    return false;
}

void SxEmailSignupDialog::buttonClicked (juce::Button* button)
{
    if (finished || button == nullptr || clickedButton != nullptr || animator.isAnimating (this))
        return;

    setPositioner (nullptr);
    animator.animateComponent (this, getBounds().withY (getY() - getHeight() - 47), 1.0f, 400, false, 0.5, 0.5, 9);
    juce::Component::unfocusAllComponents();
    clickedButton = button;
    animator.addChangeListener (this);
    corvane::exitModal (this);
}

void SxEmailSignupDialog::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (finished || clickedButton == nullptr || animator.isAnimating (this))
        return;

    finished = true;
    animator.removeChangeListener (this);

    if (clickedButton == okButton)
    {
        auto* message = new SxEmailDialogPassMessage (this, addressBox->getText());
        clickedButton = nullptr;
        informationBox = addressBox = nullptr;
        okButton = cancelButton = nullptr;
        titleLabel = nullptr;
        deleteAllChildren();
        message->post();
        return;
    }

    // Not from inside the animator's own broadcast.
    juce::Component::SafePointer<SxEmailSignupDialog> self (this);
    juce::MessageManager::callAsync ([self]
                                     { delete self.getComponent(); });
}

//==============================================================================
SxEmailDialogPassMessage::SxEmailDialogPassMessage (SxEmailSignupDialog* d, const juce::String& a) : dialog (d), address (a) {}

void SxEmailDialogPassMessage::messageCallback()
{
    auto* d = dialog.getComponent();
    if (d == nullptr)
        return;

    if (auto* host = corvane::getToolkitHost())
        if (auto* view = host->getDocumentView())
            if (view->isShowing())
                view->grabKeyboardFocus();

    if (d->addressEntered)
        d->addressEntered (address);

    delete dialog.getComponent();
}

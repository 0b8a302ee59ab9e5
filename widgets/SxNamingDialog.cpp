#include "SxNamingDialog.h"

#include "framework_changes/RelativeLayout.h"
#include "widgets/ColourBytes.h"
#include "widgets/SxImageComponents.h"
#include "widgets/ToolkitHost.h"

using corvane::argbBytes;

SxNamingDialog::SxNamingDialog (const juce::String& name, SxNamingDialogCallback* receiver, const juce::String& prompt)
    : callback (receiver)
{
    corvane::setComponentName (*this, name);

    corvane::addToMainComponent (*this);
    setSize (400, 150);
    corvane::setBoundsFromExpression (*this, "(parent.width / 2) - (width / 2), -151, left+400, top+150");

    setTitle ({});
    buildPanel();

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
    corvane::setBoundsFromExpression (*nameBox, "parent.width / 2 - (width / 2), 60, left+150, top+25");
    nameBox->setEscapeAndReturnKeysConsumed (false);
    nameBox->setInputRestrictions (maximumLength, allowedCharacters);

    const auto buttonY = nameBox->getBottom() + 12;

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

    if (nameBox->isShowing())
        nameBox->grabKeyboardFocus();
}

SxNamingDialog::~SxNamingDialog()
{
    animator.removeChangeListener (this);
    animator.cancelAllAnimations (false);
    deleteAllChildren();
}

bool SxNamingDialog::keyPressed (const juce::KeyPress& key)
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

void SxNamingDialog::buttonClicked (juce::Button* button)
{
    if (finished || clickedButton != nullptr || animator.isAnimating (this))
        return;

    setPositioner (nullptr);
    animator.animateComponent (this, getBounds().withY (getY() - getHeight() - 47), 1.0f, 400, false, 0.5, 0.5, 9);
    juce::Component::unfocusAllComponents();
    clickedButton = button;
    animator.addChangeListener (this);
    corvane::exitModal (this);
}

void SxNamingDialog::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (finished || clickedButton == nullptr || animator.isAnimating (this))
        return;

    finished = true;
    animator.removeChangeListener (this);

    if (clickedButton->getName() == "savePresetDoneButton")
    {
        auto* message = new SxNameDialogPassMessage (this, nameBox->getText());
        clickedButton = nullptr;
        nameBox = nullptr;
        okButton = cancelButton = nullptr;
        titleLabel = nullptr;
        deleteAllChildren();
        message->post();
        return;
    }

    // Not from inside the animator's own broadcast.
    juce::Component::SafePointer<SxNamingDialog> self (this);
    juce::MessageManager::callAsync ([self]
                                     { delete self.getComponent(); });
}

//==============================================================================
SxNameDialogPassMessage::SxNameDialogPassMessage (SxNamingDialog* d, const juce::String& n) : dialog (d), name (n) {}

void SxNameDialogPassMessage::messageCallback()
{
    auto* d = dialog.getComponent();

    if (d == nullptr)
        return;

    if (auto* host = corvane::getToolkitHost())
        if (auto* view = host->getDocumentView())
            if (view->isShowing())
                view->grabKeyboardFocus();

    if (d->callback != nullptr)
        d->callback->nameEntered (name, d);

    delete dialog.getComponent();
}

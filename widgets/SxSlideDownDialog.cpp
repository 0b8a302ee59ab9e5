/*
 * Runs a modal panel through its life: placed above the main component, filled, slid in, slid out
 * and finished. buttonClicked starts the way out and records which button ended it;
 * changeListenerCallback waits for that slide to end and then acts on the button. clickedButton
 * and finished make sure each of these happens once.
 */
#include "SxSlideDownDialog.h"

#include "framework_changes/DesktopPointerPoll.h"
#include "framework_changes/RelativeLayout.h"
#include "widgets/ColourBytes.h"
#include "widgets/SxImageComponents.h"
#include "widgets/ToolkitHost.h"

using corvane::argbBytes;

SxSlideDownDialog::~SxSlideDownDialog()
{
    // Unhooked first, so that nothing the cancelling may broadcast reaches changeListenerCallback
    // during destruction.
    animator.removeChangeListener (this);
    animator.cancelAllAnimations (false);
    deleteChildren();
}

void SxSlideDownDialog::deleteChildren()
{
    // After "Ok" this runs twice, the second time from the destructor with those children already
    // gone.
    deleteAllChildren();

    // A text editor's going restarts the desktop's poll of the pointer. The panel has slid
    // out of sight by now: no frame is painted after it, and with the pointer outside the
    // windows no mouse event comes, that would stop the poll.
    corvane::DesktopPointerPollStop::stopPolling();
}

void SxSlideDownDialog::placeAboveMainComponent (const juce::String& name, int width, int height)
{
    corvane::setComponentName (*this, name);

    corvane::addToMainComponent (*this);
    setSize (width, height);
    // A height of 150 gives y -151, one pixel clear of the top edge.
    corvane::setBoundsFromExpression (*this, "(parent.width / 2) - (width / 2), " + juce::String (-height - 1) + ", left+" + juce::String (width) + ", top+" + juce::String (height));

    setTitle ({});
    buildPanel();
}

void SxSlideDownDialog::addOkAndCancelButtons (int y)
{
    okButton = new SxRoundRectangleButton ("savePresetDoneButton", "Ok", {}, 3, argbBytes (255, 79, 195, 212), argbBytes (255, 79, 195, 212), argbBytes (255, 81, 196, 212), argbBytes (255, 61, 176, 192));
    okButton->addListener (this);
    okButton->setBounds (getWidth() / 2 + 5, y, 71, 22);
    addAndMakeVisible (okButton);

    cancelButton = new SxRoundRectangleButton ("cancelPresetDoneButton", "Cancel", {}, 3, argbBytes (255, 75, 75, 75), argbBytes (255, 75, 75, 75), argbBytes (255, 79, 195, 212), argbBytes (255, 59, 59, 59));
    cancelButton->addListener (this);
    cancelButton->setBounds (getWidth() / 2 - 76, y, 71, 22);
    addAndMakeVisible (cancelButton);
}

void SxSlideDownDialog::slideIn (juce::Component& focus)
{
    // The layout expression could place the panel again during the slide, so it is dropped first.
    // With a height of 150 the panel goes from y -151 to -25, leaving its top 25 pixels out of
    // sight.
    setPositioner (nullptr);
    animator.animateComponent (this, getBounds().withY (getY() + getHeight() - 24), 1.0f, 450, false, 0.0, 0.0, 10);

    corvane::enterModal (this, 1);
    opensHold = corvane::holdOpens();

    if (focus.isShowing())
        focus.grabKeyboardFocus();
}

bool SxSlideDownDialog::keyPressed (const juce::KeyPress& key)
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

void SxSlideDownDialog::buttonClicked (juce::Button* button)
{
    // The null test covers keys pressed before the buttons exist. Clicks during the slide in are
    // dropped.
    if (finished || button == nullptr || clickedButton != nullptr || animator.isAnimating (this))
        return;

    setPositioner (nullptr);
    animator.animateComponent (this, getBounds().withY (getY() - getHeight() - 47), 1.0f, 400, false, 0.5, 0.5, 9);
    juce::Component::unfocusAllComponents();
    clickedButton = button;
    // Listening starts here, so the end of the slide in is not taken for the end of the dialog.
    animator.addChangeListener (this);
    corvane::exitModal (this);
}

void SxSlideDownDialog::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (finished || clickedButton == nullptr || animator.isAnimating (this))
        return;

    finished = true;
    animator.removeChangeListener (this);

    if (clickedButton == okButton)
    {
        // The result is read while the children still exist; they are deleted next, so the
        // pointers to them are cleared before that.
        auto* message = takeResult();
        clickedButton = nullptr;
        okButton = cancelButton = nullptr;
        titleLabel = nullptr;
        deleteChildren();
        message->post();
        return;
    }

    // Not from inside the animator's own broadcast.
    juce::Component::SafePointer<SxSlideDownDialog> self (this);
    // If the panel is deleted before this runs, the pointer is null and the delete does nothing.
    juce::MessageManager::callAsync ([self]
                                     { delete self.getComponent(); });
}

void SxSlideDownDialog::returnFocusToDocument()
{
    if (auto* host = corvane::getToolkitHost())
        if (auto* view = host->getDocumentView())
            if (view->isShowing())
                view->grabKeyboardFocus();
}

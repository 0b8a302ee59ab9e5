/*
 * Takes a modal panel through its life: parked just right of its parent, slid in, put to rest,
 * slid out and deleted. showPanel builds the children and starts the first timer, and
 * timerCallback carries the panel from step to step. The close button and a click elsewhere both
 * end in close(), which tells the callback, then starts the slide out and the deletion timer.
 * These paths share the flag closing, so the end runs once and a pending slide in is dropped.
 */
#include "SxSlideInComponent.h"

#include "framework_changes/RelativeLayout.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxPanelComponent.h"
#include "widgets/ToolkitHost.h"

using corvane::setBoundsFromExpression;

namespace
{
// Timer identifiers, not durations: the intervals are given to startTimer and are 100, 350 and
// 1000 ms.
constexpr int slideInTimer = 50;
constexpr int restTimer = 51;
constexpr int deleteTimer = 200;

} // namespace

SxSlideInComponent::SxSlideInComponent (const juce::String& name, SxSlideInComponentCallback* receiver)
    : SxComponent (name), callback (receiver)
{
}

SxSlideInComponent::~SxSlideInComponent()
{
    stopTimer (slideInTimer);
    stopTimer (restTimer);
    stopTimer (deleteTimer);
    animator.cancelAllAnimations (false);

    // close() has already left the modal state; this covers a panel deleted while still open.
    if (! closing && isCurrentlyModal (false))
        corvane::exitModal (this);

    if (closeButton != nullptr)
        closeButton->removeListener (this);

    setPositioner (nullptr);
    deleteAllChildren();
}

void SxSlideInComponent::showPanel (const juce::String& titleText, juce::Component* content, const juce::String& closeCaption)
{
    if (auto* parent = corvane::getPanelParentOrMainComponent())
        parent->addAndMakeVisible (this);
    else
        setVisible (true);

    setBoundsFromExpression (*this, "parent.width, 0, left + parent.width, top+parent.height");

    panel = corvane::addSlideInFrame (*this, titleText);

    inside = new SxComponent ("PanelInsideComponent");
    addAndMakeVisible (inside);
    setBoundsFromExpression (*inside, "0, 33, parent.width, parent.height - 33");

    if (content != nullptr)
        inside->addAndMakeVisible (content);

    closeButton = corvane::addSlideInCloseButton (*this, closeCaption, this);

    startTimer (slideInTimer, 100);
    corvane::enterModal (this, 0);
}

void SxSlideInComponent::timerCallback (int timerId)
{
    // A MultiTimer repeats until stopped, so stopping first makes each step run once.
    stopTimer (timerId);

    if (timerId == slideInTimer)
    {
        if (closing)
            return;

        corvane::slideInFromRight (animator, *this);
        // Leaves the 300 ms slide time to end before an expression sets the bounds again.
        startTimer (restTimer, 350);
    }
    else if (timerId == restTimer)
    {
        if (closing)
            return;

        const int parentWidth = getParentComponent() != nullptr ? getParentComponent()->getWidth() : 0;
        // The slide took the positioner off; this installs one again. With a parent 300 wide the
        // left edge is 300 - 300 = 0.
        setBoundsFromExpression (*this, "parent.width - " + juce::String (parentWidth) + ", 0, left + parent.width, top+parent.height");
    }
    else if (timerId == deleteTimer)
    {
        corvane::deletePanelSoon (*this);
    }
}

void SxSlideInComponent::closePanel() { close (false); }

void SxSlideInComponent::inputAttemptWhenModalElsewhere() { close (true); }

void SxSlideInComponent::close (bool dismissed)
{
    // The close button stays live while sliding out: later clicks are ignored.
    if (closing)
        return;

    // Set before the callback, so a closePanel() from inside it returns at once.
    closing = true;
    stopTimer (slideInTimer);
    stopTimer (restTimer);

    const juce::Component::SafePointer<SxSlideInComponent> self (this);

    if (callback != nullptr)
    {
        if (dismissed)
            callback->slideInDismissed (this);
        else
            callback->slideInClosed (this);
    }

    // The callback may have deleted the panel, and then no member can be touched.
    if (self == nullptr)
        return;

    corvane::slideOutToRight (animator, *this);
    // The slide out takes 500 ms, so it has ended when the deletion comes.
    startTimer (deleteTimer, 1000);
    corvane::exitModal (this);
}

void SxSlideInComponent::buttonClicked (juce::Button* button)
{
    if (button != nullptr && button->getName() == "closeButton")
        closePanel();
}

//==============================================================================
bool SxSlideInComponentDocumentActive::canModalEventBeSentToComponent (const juce::Component* target)
{
    // Compares with the view itself, so a component inside the view does not match.
    auto* host = corvane::getToolkitHost();
    return target != nullptr && host != nullptr && target == host->getDocumentView();
}

//==============================================================================
namespace corvane
{
SxPanelComponent* addSlideInFrame (juce::Component& panel, const juce::String& title)
{
    auto* frame = new SxPanelComponent (false, true);
    panel.addAndMakeVisible (frame);
    setBoundsFromExpression (*frame, "0, 0, left + parent.width, top + parent.height");
    frame->setTitle (title);
    frame->buildPanel();
    return frame;
}

SxThreeImageButton* addSlideInCloseButton (juce::Component& panel, const juce::String& caption, juce::Button::Listener* listener)
{
    auto* button = new SxThreeImageButton ("closeButton", caption, false);
    panel.addAndMakeVisible (button);
    setBoundsFromExpression (*button, "(parent.width / 2) - (100 / 2), parent.height - 30, left + 100, top + 23");
    button->addListener (listener);
    return button;
}

void slideInFromRight (EaseComponentAnimator& animator, juce::Component& panel)
{
    // With the positioner still in place, its expression could set the bounds again while the
    // animator moves the panel.
    panel.setPositioner (nullptr);
    animator.animateComponent (&panel, { 0, 0, panel.getWidth(), panel.getHeight() }, 1.0f, 300, false, 0.5, 0.5, 10);
}

void slideOutToRight (EaseComponentAnimator& animator, juce::Component& panel)
{
    panel.setPositioner (nullptr);
    // For a panel as wide as its parent, x = 301 at width 300 puts it wholly outside.
    animator.animateComponent (&panel, { panel.getWidth() + 1, 0, panel.getWidth(), panel.getHeight() }, 1.0f, 500, false, 0.5, 0.5, 10);
}

void deletePanelSoon (juce::Component& panel)
{
    // If the panel is deleted before the message arrives, the pointer is null and delete does
    // nothing.
    const juce::Component::SafePointer<juce::Component> self (&panel);
    juce::MessageManager::callAsync ([self]
                                     { delete self.getComponent(); });
}

} // namespace corvane

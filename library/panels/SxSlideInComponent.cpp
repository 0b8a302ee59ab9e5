#include "SxSlideInComponent.h"

#include "framework_changes/RelativeLayout.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxPanelComponent.h"
#include "widgets/ToolkitHost.h"

using corvane::setBoundsFromExpression;

namespace
{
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

    panel = new SxPanelComponent (false, true);
    addAndMakeVisible (panel);
    setBoundsFromExpression (*panel, "0, 0, left + parent.width, top + parent.height");
    panel->setTitle (titleText);
    panel->buildPanel();

    inside = new SxComponent ("PanelInsideComponent");
    addAndMakeVisible (inside);
    setBoundsFromExpression (*inside, "0, 33, parent.width, parent.height - 33");

    if (content != nullptr)
        inside->addAndMakeVisible (content);

    closeButton = new SxThreeImageButton ("closeButton", closeCaption, false);
    addAndMakeVisible (closeButton);
    setBoundsFromExpression (*closeButton, "(parent.width / 2) - (100 / 2), parent.height - 30, left + 100, top + 23");
    closeButton->addListener (this);

    startTimer (slideInTimer, 100);
    corvane::enterModal (this, 0);
}

void SxSlideInComponent::timerCallback (int timerId)
{
    stopTimer (timerId);

    if (timerId == slideInTimer)
    {
        if (closing)
            return;

        setPositioner (nullptr);
        animator.animateComponent (this, { 0, 0, getWidth(), getHeight() }, 1.0f, 300, false, 0.5, 0.5, 10);
        startTimer (restTimer, 350);
    }
    else if (timerId == restTimer)
    {
        if (closing)
            return;

        const int parentWidth = getParentComponent() != nullptr ? getParentComponent()->getWidth() : 0;
        setBoundsFromExpression (*this, "parent.width - " + juce::String (parentWidth) + ", 0, left + parent.width, top+parent.height");
    }
    else if (timerId == deleteTimer)
    {
        // Not from inside our own timer callback.
        juce::Component::SafePointer<SxSlideInComponent> self (this);
        juce::MessageManager::callAsync ([self]
                                         { delete self.getComponent(); });
    }
}

void SxSlideInComponent::closePanel() { close (false); }

void SxSlideInComponent::inputAttemptWhenModalElsewhere() { close (true); }

void SxSlideInComponent::close (bool dismissed)
{
    // The close button stays live while sliding out: later clicks are ignored.
    if (closing)
        return;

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

    if (self == nullptr)
        return;

    setPositioner (nullptr);
    animator.animateComponent (this, { getWidth() + 1, 0, getWidth(), getHeight() }, 1.0f, 500, false, 0.5, 0.5, 10);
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
    auto* host = corvane::getToolkitHost();
    return target != nullptr && host != nullptr && target == host->getDocumentView();
}

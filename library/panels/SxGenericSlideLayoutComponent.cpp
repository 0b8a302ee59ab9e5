/*
 * Slides a panel with a scrolling list of controls in from the right edge of the main component
 * and out again. buildSlidePanel puts the panel together once and leaves it without a parent; a
 * click on the open button attaches it, animates it and makes it modal. Closing only starts the
 * way back: timers as long as the slide then park the panel, detach it and end the modal state.
 * The open button's name records which way its next click goes, and both directions are refused
 * while a slide runs.
 */
#include "SxGenericSlideLayoutComponent.h"

#include "framework_changes/RelativeLayout.h"
#include "widgets/ImageListParts.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxCheckbox.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxLayoutController.h"
#include "widgets/SxScroller.h"
#include "widgets/ToolkitHost.h"

using corvane::setBoundsFromExpression;

namespace
{
const char* const parkedBounds = "parent.width + 1, 0, left + parent.width + 50, top+parent.height";
// In a parent 1000 wide this runs from 744 to 1050: 256 pixels show and the other 50 hang over the
// right edge. The bottom lies one pixel below presetControlComponent's top.
const char* const openBounds = "parent.width - 256, 34, left + 256 + 50, top + presetControlComponent.top - top + 1";
const char* const arrivingBounds = "parent.width + 1, 34, left + 256 + 50, top + presetControlComponent.top - top + 1";
} // namespace

SxGenericSlideLayoutComponentModalContainer::SxGenericSlideLayoutComponentModalContainer (const juce::String& name, SxGenericSlideLayoutComponent* ownerToClose)
    : juce::Component (name), owner (ownerToClose)
{
}

// The children are plain pointers owned by this container; a JUCE component only detaches its
// children when it is destroyed.
SxGenericSlideLayoutComponentModalContainer::~SxGenericSlideLayoutComponentModalContainer() { deleteAllChildren(); }

void SxGenericSlideLayoutComponentModalContainer::inputAttemptWhenModal()
{
    // No beep: the release of the click closes the panel.
    armModalReleaseHook (*this);
}

void SxGenericSlideLayoutComponentModalContainer::mouseUpAttemptWhenModal()
{
    if (owner != nullptr)
        owner->closePanel();
}

//==============================================================================
SxGenericSlideLayoutComponent::SxGenericSlideLayoutComponent (const juce::String& name, const juce::String& buttonCaption)
    : SxComponent (name), caption (buttonCaption), controller (std::make_unique<SxLayoutController> (5))
{
    layoutController = controller.get();
    setBoundsFromExpression (*layoutController, "10, 0, left + parent.width - 12, top + parent.height");
}

SxGenericSlideLayoutComponent::~SxGenericSlideLayoutComponent()
{
    for (int id : { pinTimerId, parkTimerId, exitModalTimerId })
        stopTimer (id);

    animator.cancelAllAnimations (false);

    // The container may be open over the main component: it leaves the modal
    // state and the component tree before it goes, so nothing calls back here.
    if (slideContainer != nullptr)
    {
        slideContainer->owner = nullptr;

        if (slideContainer->isCurrentlyModal (false))
            corvane::exitModal (slideContainer.get());

        if (auto* parent = slideContainer->getParentComponent())
            parent->removeChildComponent (slideContainer.get());
    }

    if (scroller != nullptr)
        scroller->removeMouseListener (this);

    // controller owns this component, so it has to leave the tree before the children are deleted,
    // or it would be deleted twice.
    if (layoutController->getParentComponent() != nullptr)
        layoutController->getParentComponent()->removeChildComponent (layoutController);

    slideContainer.reset();
    deleteAllChildren();
}

bool SxGenericSlideLayoutComponent::isSliding() const { return slideContainer != nullptr && animator.isAnimating (slideContainer.get()); }

void SxGenericSlideLayoutComponent::saveViewPosition()
{
    if (scroller == nullptr)
        return;

    savedViewX = scroller->getViewPositionX();
    savedViewY = scroller->getViewPositionY();
}

void SxGenericSlideLayoutComponent::openPanel()
{
    if (openButton != nullptr)
        buttonClicked (openButton);
}

void SxGenericSlideLayoutComponent::buildSlidePanel()
{
    // The scroller marks a finished build: later calls skip the construction and only detach the
    // container.
    if (scroller == nullptr)
    {
        setInterceptsMouseClicks (false, true);
        scroller = new SxScroller ("ImageListScroller");
        scroller->addMouseListener (this, true);
        scroller->setComponentID ("scrollerComponent");
        scroller->setInterceptsMouseClicks (true, true);

        if (openButton == nullptr)
        {
            openButton = new SxThreeImageButton ("ImageButtonClosed", {}, false);
            openButton->addListener (this);
            addAndMakeVisible (openButton);
            setBoundsFromExpression (*openButton, "8, 0, left + parent.width - 8, top + parent.height");
            auto* label = corvane::addCentredButtonCaption (*openButton, "randomButtonButtonLabel", caption, 0.5f);
            setBoundsFromExpression (*label, "(parent.width / 2) - 95, (parent.height / 2) - 11, left + 190, top + 23");
        }

        if (slideContainer != nullptr)
            slideContainer->deleteAllChildren();

        slideContainer = std::make_unique<SxGenericSlideLayoutComponentModalContainer> ("slideComponent", this);

        // Attached for now because the bounds expressions need a parent to measure against; the
        // end of this method takes it off again.
        if (auto* parent = corvane::getPanelParentOrMainComponent())
            parent->addAndMakeVisible (*slideContainer);

        slideContainer->toFront (false);
        setBoundsFromExpression (*slideContainer, parkedBounds);

        corvane::PopupFrameStyle frame;
        frame.overhang = overhang;
        frame.titleBounds = "0, 3, left + parent.width-45, top + 23";
        corvane::buildPopupFrame (*slideContainer, frame, title);
        slideContainer->addAndMakeVisible (scroller);
        setBoundsFromExpression (*scroller, "0, 35, left + parent.width - 50, parent.height - 71");

        insideComponent = new juce::Component ("insideComponent");
        // Ten pixels narrower than the scroller, to leave room for the scroll bar set up below.
        // The height of 10000 is provisional and gives way to the content height once relayout has
        // run.
        insideComponent->setSize (scroller->getWidth() - 10, 10000);
        insideComponent->setVisible (true);
        insideComponent->addAndMakeVisible (layoutController);

        cancelButton = corvane::makePopupCloseButton (this, corvane::getInterfaceImage ("butn_blu-dialog-r"), corvane::getInterfaceImage ("butn_blu-dialog-r-down"), true, 0.5f);
        slideContainer->addAndMakeVisible (cancelButton);
        cancelButton->setSize (92, 31);
        // The extra 25 is half of the 50 pixel overhang and centres the button in the visible
        // part: at a container width of 306 it runs from 153 - 46 - 25 = 82 to 174, around 128.
        setBoundsFromExpression (*cancelButton, "(parent.width / 2) - (width / 2) - 25, parent.height - 31 - 30 + 1, left + 92, top + 31");

        autoCloseCheckbox = corvane::makeAutoCloseCheckbox (this);
        autoCloseCheckbox->button->setTooltip ("Checking this box turns auto-close off and keeps the content panel open. When you are done choosing content, use the 'Close' button or click outside the panel.");
        slideContainer->addAndMakeVisible (autoCloseCheckbox);
        setBoundsFromExpression (*autoCloseCheckbox, "(parent.width / 2) - (width / 2) + 4, parent.height - 31 + 7, left + 160, top + 14");

        layoutController->relayout();
        insideComponent->setSize (insideComponent->getWidth(), layoutController->getContentHeight());

        if (insideFillsScroller)
            setBoundsFromExpression (*insideComponent, "0, 0, left + parent.width, top + parent.height");

        scroller->setScrollBarsShown (true, false);
        scroller->horizontal = false;
        scroller->setScrollBarThickness (10);
        scroller->setViewedComponent (insideComponent, true);
        saveViewPosition();
        insideComponent->addMouseListener (scroller, true);
    }

    if (slideContainer != nullptr)
        if (auto* parent = slideContainer->getParentComponent())
            parent->removeChildComponent (slideContainer.get());
}

void SxGenericSlideLayoutComponent::buttonClicked (juce::Button* button)
{
    const auto name = button->getName();

    if (name == "ImageButtonClosed")
    {
        auto* main = corvane::getMainComponent();

        if (slideContainer == nullptr || main == nullptr || isSliding())
            return;

        main->addAndMakeVisible (*slideContainer);
        setBoundsFromExpression (*slideContainer, arrivingBounds);
        // Without its positioner the container is free to move; otherwise the expression could put
        // it back during the slide. The pin timer sets expression bounds again at the end.
        slideContainer->setPositioner (nullptr);
        const auto from = slideContainer->getBounds();
        // The extra pixel makes up for the start at parent.width + 1: with a visibleWidth of 256,
        // 1001 - 257 = 744, which is where openBounds holds it.
        animator.animateComponent (slideContainer.get(), from.translated (-(visibleWidth + 1), 0), 1.0f, slideMs, false, 0.5, 0.5, 10);

        if (scroller != nullptr)
            scroller->setViewPosition (savedViewX, savedViewY);

        startTimer (pinTimerId, slideMs);
        // A park still pending from an earlier close would take the container away just after it
        // opened.
        stopTimer (parkTimerId);
        openButton->setName ("ImageButtonOpened");
        corvane::enterModal (slideContainer.get(), 0);

        if (autoCloseCheckbox != nullptr)
            autoCloseCheckbox->setChecked (corvane::readShouldCloseImageList());

        open = true;
        return;
    }

    if (name == "ImageButtonOpened" || name == "ImageListCancel")
    {
        closePanel();
        return;
    }

    // A button of the owner's controls.
    saveViewPosition();

    if (autoCloseCheckbox != nullptr && corvane::readShouldCloseImageList())
    {
        closePanel();
        open = false;
    }
}

void SxGenericSlideLayoutComponent::closePanel()
{
    // No parent means the panel is already parked, so a second close is ignored.
    if (slideContainer == nullptr || slideContainer->getParentComponent() == nullptr || isSliding())
        return;

    // However the panel closes, it opens again where it was left.
    saveViewPosition();

    slideContainer->setPositioner (nullptr);
    const auto from = slideContainer->getBounds();
    // Moves from the current bounds: starting at 744, a visibleWidth of 256 ends at 1000, the
    // first column outside a parent 1000 wide.
    animator.animateComponent (slideContainer.get(), from.translated (visibleWidth, 0), 1.0f, slideMs, false, 0.5, 0.5, 9);
    startTimer (parkTimerId, slideMs);
    // The modal state lasts through the slide; a click outside meanwhile still reaches closePanel,
    // which isSliding turns away.
    startTimer (exitModalTimerId, slideMs);
    // A late pin would snap the closing panel back to its open place.
    stopTimer (pinTimerId);

    if (openButton != nullptr)
        openButton->setName ("ImageButtonClosed");

    open = false;
}

void SxGenericSlideLayoutComponent::timerCallback (int timerID)
{
    // These timers repeat until stopped, so stopping here makes each one fire once per start.
    stopTimer (timerID);

    if (slideContainer == nullptr)
        return;

    switch (timerID)
    {
        case pinTimerId:
            // openBounds is measured from the parent, so a detached container is left alone.
            if (slideContainer->getParentComponent() != nullptr)
                setBoundsFromExpression (*slideContainer, openBounds);
            break;

        case parkTimerId:
            // Set before the removal below, while there is still a parent to measure from.
            setBoundsFromExpression (*slideContainer, parkedBounds);

            if (auto* main = corvane::getMainComponent())
                main->removeChildComponent (slideContainer.get());
            break;

        case exitModalTimerId:
            corvane::exitModal (slideContainer.get());
            break;

        default:
            break;
    }
}

void SxGenericSlideLayoutComponent::controlChanged (juce::Component* source)
{
    // Only the checkbox counts here. The setting is written at once, and buttonClicked reads it
    // back on the next click.
    if (source != nullptr && source == autoCloseCheckbox)
        corvane::writeShouldCloseImageList (autoCloseCheckbox->isChecked());
}

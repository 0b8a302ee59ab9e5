/*
 * Keeps a scrollable column of rows and passes update() on to those that are bound to a model. The
 * nesting is scroller, inside, controller: the controller arranges the rows, while this class
 * sizes inside and the controller to the content height. Row calls register the control here, then
 * hand it to the controller. After changing rows, call relayout() or relayoutAnimated() to fit the
 * column to them.
 */
#include "SxLayoutComponent.h"

#include "framework_changes/RelativeLayout.h"

#include <algorithm>

SxLayoutComponent::SxLayoutComponent (bool fullWidthToUse, bool showScrollBarToUse)
    : SxComponent ({}), fullWidth (fullWidthToUse), showScrollBar (showScrollBarToUse)
{
    build (10, 10);
}

SxLayoutComponent::~SxLayoutComponent()
{
    // The animator may still be moving inside and the controller, so it is stopped before they are
    // deleted.
    animator.cancelAllAnimations (false);
    deleteAllChildren();
}

void SxLayoutComponent::registerUpdate (juce::Component* control)
{
    // Controls that are not an SxUpdateComponent are skipped here but still take their place in
    // the layout.
    if (auto* bound = dynamic_cast<SxUpdateComponent*> (control))
        updateComponents.push_back (bound);
}

void SxLayoutComponent::childrenChanged()
{
    // Stands in for an addAndMakeVisible override: each new child that is a
    // bound row is registered once, in the order it arrived.
    for (auto* child : getChildren())
    {
        if (seenChildren.contains (child))
            continue;

        seenChildren.add (child);
        registerUpdate (child);
    }

    // A child that has left is forgotten, so adding it again registers it again, and a new child
    // at a reused address is not mistaken for the old one.
    seenChildren.removeIf ([this] (juce::Component* c)
                           { return ! getChildren().contains (c); });
}

void SxLayoutComponent::build (int spacing, int topMargin)
{
    animator.cancelAllAnimations (false);

    if (scroller != nullptr)
    {
        // The controller and its rows live inside the scroller's viewed component.
        removeChildComponent (scroller);
        // The scroller was given ownership of inside, and inside deletes its own children, so the
        // controller goes too. All three pointers are therefore cleared together.
        delete scroller;
        scroller = nullptr;
        inside = nullptr;
        controller = nullptr;
    }

    // Rows of the old column may be gone by now, and update() would call through their stale
    // pointers.
    updateComponents.clear();

    scroller = new SxScroller ("SxLayoutComponentScroller");
    scroller->addMouseListener (this, true);
    scroller->setInterceptsMouseClicks (true, true);
    addAndMakeVisible (scroller);
    corvane::setBoundsFromExpression (*scroller, "0, 0, left + parent.width, top +parent.height");

    scroller->setScrollBarsShown (true, false);
    scroller->setScrollBarThickness (10);
    scroller->horizontal = false;

    if (! showScrollBar)
    {
        scroller->setScrollBarsShown (false, false);
        scroller->dragScrolling = false;
    }

    inside = new SxComponent ("SxLayoutComponentScrollerInsideComponent");
    scroller->setViewedComponent (inside, true);
    inside->addMouseListener (scroller, true);

    controller = new SxLayoutController (spacing);
    controller->topMargin = topMargin;
    inside->addAndMakeVisible (controller);

    updateContentSize();
}

void SxLayoutComponent::update()
{
    // The list must not change during this loop, so a row's update() must not add or remove
    // controls here.
    for (auto* bound : updateComponents)
        bound->update();
}

void SxLayoutComponent::addControl (SxComponent* control, bool keepOwnBounds)
{
    registerUpdate (control);
    controller->addControl (control, keepOwnBounds);
}

void SxLayoutComponent::appendControl (juce::Component* control, bool keepOwnBounds)
{
    registerUpdate (control);
    controller->append (control, keepOwnBounds);
}

void SxLayoutComponent::addTwoColumns (juce::Component* left, juce::Component* right, bool keepOwnBounds)
{
    registerUpdate (left);
    registerUpdate (right);
    controller->addTwoColumns (left, right, keepOwnBounds);
}

void SxLayoutComponent::insertAfter (juce::Component* control, juce::Component* anchor, bool keepOwnBounds)
{
    registerUpdate (control);
    registerUpdate (anchor);
    controller->insertAfter (control, anchor, keepOwnBounds);
}

void SxLayoutComponent::insertBefore (juce::Component* control, juce::Component* anchor, bool keepOwnBounds)
{
    registerUpdate (control);
    controller->insertBefore (control, anchor, keepOwnBounds);
}

void SxLayoutComponent::insertAtTop (juce::Component* control, bool keepOwnBounds)
{
    registerUpdate (control);
    controller->insertAtTop (control, keepOwnBounds);
}

void SxLayoutComponent::removeControl (juce::Component* control)
{
    // Removes each entry for the control, as the list may hold it more than once.
    if (auto* bound = dynamic_cast<SxUpdateComponent*> (control))
        updateComponents.erase (std::remove (updateComponents.begin(), updateComponents.end(), bound), updateComponents.end());

    controller->remove (control);
}

void SxLayoutComponent::clearControls() { controller->clear(); }

void SxLayoutComponent::setSpaceBefore (juce::Component* control, int pixels) { controller->setSpaceBefore (control, pixels); }

void SxLayoutComponent::setSpaceAfter (juce::Component* control, int pixels) { controller->setSpaceAfter (control, pixels); }

void SxLayoutComponent::relayout()
{
    controller->relayout();
    updateContentSize();
}

void SxLayoutComponent::updateContentSize()
{
    // Comes first because layoutContents takes the column's height from the controller's
    // contentHeight.
    controller->computeContentHeight (true);
    layoutContents();
}

void SxLayoutComponent::layoutContents()
{
    if (scroller == nullptr)
        return;

    // A positioner left in place could later override the bounds set here.
    inside->setPositioner (nullptr);
    controller->setPositioner (nullptr);
    const int height = controller->contentHeight + 5;

    if (fullWidth)
    {
        inside->setSize (scroller->getWidth(), height);
        controller->setBounds (0, 0, inside->getWidth(), inside->getHeight());
    }
    else
    {
        // With a scroller 300 px wide, inside gets 292 and the controller 279 starting at x = 5,
        // which leaves 8 px free on its right.
        inside->setSize (scroller->getWidth() - 8, height);
        controller->setBounds (5, 0, inside->getWidth() - 13, inside->getHeight());
    }
}

// Growing and shrinking differ: a column that must grow gets its new height at once, so the moving
// rows have room, while one that shrinks closes up gradually.
void SxLayoutComponent::relayoutAnimated (int durationMs, bool animatePositions)
{
    animator.cancelAllAnimations (false);
    controller->startAnimatedRelayout (durationMs, animatePositions);

    if (scroller == nullptr)
        return;

    const int content = controller->computeContentHeight (true);
    inside->setPositioner (nullptr);
    controller->setPositioner (nullptr);

    // With inside at 305, content of 400 needs 405 and is laid out directly; content of 200 goes
    // on to animate down to 205. A zero duration skips the animation in both cases.
    if (inside->getHeight() < content + 5 || durationMs == 0)
    {
        updateContentSize();
        return;
    }

    // Shrinking: the column keeps its height until the rows have moved up.
    const int width = fullWidth ? scroller->getWidth() : scroller->getWidth() - 8;
    // The width takes effect immediately; only the height is animated.
    inside->setSize (width, inside->getHeight());
    const juce::Rectangle<int> controllerBounds = fullWidth ? juce::Rectangle<int> (0, 0, width, inside->getHeight())
                                                            : juce::Rectangle<int> (5, 0, width - 13, inside->getHeight());
    controller->setBounds (controllerBounds);

    const int target = content + 5;
    // Runs 400 ms longer than the rows' own animation, so the bottom edge does not cut off rows
    // still on their way up. Both components share target height and duration to stay in step.
    animator.animateComponent (inside, inside->getBounds().withHeight (target), 1.0f, durationMs + 400, false, 0.5, 0.5, 9);
    animator.animateComponent (controller, controllerBounds.withHeight (target), 1.0f, durationMs + 400, false, 0.5, 0.5, 9);
}

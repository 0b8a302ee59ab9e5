/*
 * Stacks rows by walking a running y down from topMargin and adding each row's height and gaps.
 * relayout() does this at once and rebuilds the child list. The animated path runs from
 * queueVisibility() through startAnimatedRelayout() into a chain of one-shot timers that move
 * rows, fade them in and finally drop the bookkeeping. Both paths leave the total in
 * contentHeight, and computeContentHeight() measures nested columns and controllers on the way.
 */
#include "SxLayoutController.h"

#include "framework_changes/RelativeLayout.h"
#include "widgets/SxLayoutComponent.h"
#include "widgets/SxSlider.h"

#include <algorithm>

using corvane::getBoundsExpression;
using corvane::setBoundsFromExpression;

namespace
{
// Two chains use these: layoutBeforeFadeInTimer, fadeInTimer, cleanUpTimer when something has to
// appear, and layoutTimer, cleanUpTimer otherwise. Each step starts the next one from
// timerCallback().
enum TimerIds
{
    unusedTimer = 100,
    layoutBeforeFadeInTimer = 105,
    fadeInTimer = 106,
    layoutTimer = 110,
    cleanUpTimer = 120
};

// Left, top, right and bottom of a full-width row. With y 55 and height 45 it becomes "0, 55, left
// + parent.width, top + 45", so the width stays tied to the parent and not to a number.
const juce::String rowExpression ("0, %d, left + parent.width, top + %d");
} // namespace

SxLayoutController::SxLayoutController (int spacingToUse) : spacing (spacingToUse) {}

SxLayoutController::~SxLayoutController()
{
    // Animations and timers end first, so that neither works on controls while they are being
    // deleted.
    animator.cancelAllAnimations (false);

    for (int id : { unusedTimer, layoutBeforeFadeInTimer, fadeInTimer, layoutTimer, cleanUpTimer })
        stopTimer (id);

    // Only controls that are children at this moment are deleted. Each watched one reports through
    // componentBeingDeleted() and leaves the watched list, so the loop below touches survivors
    // only; they must not keep a listener that no longer exists.
    deleteAllChildren();

    for (auto* c : watched)
        c->removeComponentListener (this);
}

// Uses find() and not operator[], so a query adds no entry; a control without a mark reads as 0.
int SxLayoutController::lookUp (const Marks& marks, juce::Component* control)
{
    auto found = marks.find (control);
    return found != marks.end() ? found->second : 0;
}

// Registers at most once per control. The marks are keyed by plain address, so whoever sets one
// calls this first to have it erased when the control dies.
void SxLayoutController::watch (juce::Component* control)
{
    if (control != nullptr && std::find (watched.begin(), watched.end(), control) == watched.end())
    {
        control->addComponentListener (this);
        watched.push_back (control);
    }
}

void SxLayoutController::componentBeingDeleted (juce::Component& component)
{
    auto* c = &component;
    spaceBefore.erase (c);
    spaceAfter.erase (c);
    keepOwnBounds.erase (c);
    watched.erase (std::remove (watched.begin(), watched.end(), c), watched.end());
    hidden.erase (std::remove (hidden.begin(), hidden.end(), c), hidden.end());
    // Also sweeps out rows whose safe pointer has already gone null.
    controls.erase (std::remove_if (controls.begin(), controls.end(), [c] (const auto& p)
                                    { return p.getComponent() == c || p == nullptr; }),
                    controls.end());
}

juce::Array<juce::Component*> SxLayoutController::getControls() const
{
    juce::Array<juce::Component*> result;
    for (auto& c : controls)
        if (c != nullptr)
            result.add (c.getComponent());
    return result;
}

// Gives the first match, or -1, which the insert methods turn into "at the end".
int SxLayoutController::indexOf (juce::Component* control) const
{
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i].getComponent() == control)
            return (int) i;
    return -1;
}

void SxLayoutController::insertAt (int index, juce::Component* control, bool keep)
{
    if (control == nullptr)
        return;

    watch (control);
    // Out-of-range positions are clamped: index 7 in a list of three rows becomes 3, the end.
    index = juce::jlimit (0, (int) controls.size(), index);
    controls.insert (controls.begin() + index, control);

    if (keep)
        keepOwnBounds[control] = 1;
}

void SxLayoutController::appendTagged (juce::Component* control) { append (control, false); }

void SxLayoutController::append (juce::Component* control, bool keep) { insertAt ((int) controls.size(), control, keep); }

// Takes the control off the list without deleting it. It stays a child until the next relayout()
// rebuilds the children.
void SxLayoutController::remove (juce::Component* control)
{
    controls.erase (std::remove_if (controls.begin(), controls.end(), [control] (const auto& p)
                                    { return p.getComponent() == control; }),
                    controls.end());
}

void SxLayoutController::addControl (juce::Component* control, bool keep)
{
    if (control == nullptr)
        return;

    // An old positioner could put its own bounds back over the size set below.
    control->setPositioner (nullptr);

    // A control without a height gets 45, since a row of height 0 would not be seen.
    if (control->getHeight() == 0)
        control->setSize (getWidth(), 45);

    control->setSize (getWidth(), control->getHeight());
    append (control, keep);
}

// Both controls must exist and have their final heights, because the heights are written into the
// expressions as numbers here.
void SxLayoutController::addTwoColumns (juce::Component* left, juce::Component* right, bool keep)
{
    auto* row = new SxLayoutControllerCombinedComponent();
    // Owned from the start, so a row that is never laid out is not lost.
    addChildComponent (row);
    // The width is provisional, as layout stretches the row. The columns follow because their
    // expressions refer to parent.width: in a row 400 wide, left spans 0 to 195 and right 205 to
    // 400, a gap of 10.
    row->setSize (253, juce::jmax (left->getHeight(), right->getHeight()));
    row->addAndMakeVisible (left);
    row->addAndMakeVisible (right);
    setBoundsFromExpression (*left, juce::String::formatted ("0, 0, left + (parent.width/2) - 5, top + %d", left->getHeight()));
    setBoundsFromExpression (*right, juce::String::formatted ("(parent.width/2) + 5, 0, left + parent.width - left, top + %d", right->getHeight()));
    append (row, keep);
}

void SxLayoutController::addThreeColumns (juce::Component* first, juce::Component* second, juce::Component* third, bool keep)
{
    auto* row = new SxLayoutControllerCombinedComponent();
    addChildComponent (row);
    row->setSize (253, juce::jmax (first->getHeight(), second->getHeight(), third->getHeight()));
    row->addAndMakeVisible (first);
    row->addAndMakeVisible (second);
    row->addAndMakeVisible (third);
    // In a row 300 wide the columns span 0 to 105, 105 to 200 and 200 to 300. Each starts 10 below
    // the row's top and is 34 high, whatever its height was before.
    setBoundsFromExpression (*first, "0, 10, left + parent.width - (parent.width / 3 * 2) + 5, top + 34");
    setBoundsFromExpression (*second, "5 + (parent.width / 3), 10, left + parent.width - 5 - (parent.width / 3 * 2), top +\t34");
    setBoundsFromExpression (*third, "(parent.width / 3 * 2), 10, left + parent.width - (parent.width / 3 * 2), top + 34");
    append (row, keep);
}

void SxLayoutController::insertAfter (juce::Component* control, juce::Component* anchor, bool keep)
{
    const int index = indexOf (anchor);
    // An unknown anchor puts the control at the end; insertBefore() does the same.
    insertAt (index < 0 ? (int) controls.size() : index + 1, control, keep);
}

void SxLayoutController::insertBefore (juce::Component* control, juce::Component* anchor, bool keep)
{
    const int index = indexOf (anchor);
    insertAt (index < 0 ? (int) controls.size() : index, control, keep);
}

void SxLayoutController::insertAtTop (juce::Component* control, bool keep) { insertAt (0, control, keep); }

void SxLayoutController::clear()
{
    controls.clear();
    spaceBefore.clear();
    spaceAfter.clear();
}

void SxLayoutController::setSpaceBefore (juce::Component* control, int pixels)
{
    if (control == nullptr)
        return;
    watch (control);
    spaceBefore[control] = pixels;
}

void SxLayoutController::setSpaceAfter (juce::Component* control, int pixels)
{
    if (control == nullptr)
        return;
    watch (control);
    spaceAfter[control] = pixels;
}

juce::Component* SxLayoutController::findControl (const juce::String& name)
{
    for (auto& c : controls)
        if (c != nullptr && c->getName() == name)
            return c.getComponent();
    return nullptr;
}

SxSlider* SxLayoutController::findSlider (const juce::String& name)
{
    // A control with the right name but another type does not end the search, unlike in
    // findControl().
    for (auto& c : controls)
        if (c != nullptr && c->getName() == name)
            if (auto* slider = dynamic_cast<SxSlider*> (c.getComponent()))
                return slider;
    return nullptr;
}

// Example with topMargin 0, spacing 10 and two rows 45 high: they land at y 0 and 55, and
// contentHeight is 100. A space of 5 before the second row moves it to 60 and makes the total 105.
void SxLayoutController::relayout()
{
    // Detaches without deleting, and the loop adds back just what is still listed. A control taken
    // off the list earlier is therefore no longer a child, and the destructor will not delete it.
    removeAllChildren();
    // Called for its effect on nested columns, which update their content size here before their
    // heights are read below; the total it stores is replaced at the end.
    computeContentHeight (true);
    int y = topMargin;
    const auto list = getControls();

    for (int i = 0; i < list.size(); ++i)
    {
        auto* control = list.getUnchecked (i);
        // Remembered ahead of the space before, so that going back to it undoes the row's gaps as
        // well as its height.
        const int rowTop = y;
        addAndMakeVisible (control);

        y += getSpaceBefore (control);
        control->setTopLeftPosition (0, y);

        const auto expression = getBoundsExpression (*control);

        // The mark alone is not enough: a control without a bounds expression is laid out as a
        // full-width row.
        if (keepsOwnBounds (control) && expression.isNotEmpty())
        {
            juce::StringArray tokens;
            tokens.addTokens (expression, ",", {});

            // Only the top is replaced: "10, 0, left + 150, top + 25" at y 55 gets 55 as its
            // second part. Anything that does not split into four parts keeps the position set
            // above.
            if (tokens.size() == 4)
                setBoundsFromExpression (*control, juce::String::formatted (tokens[0] + ", %d, " + tokens[2] + ", " + tokens[3], y, control->getHeight()));
        }
        else
        {
            control->setPositioner (nullptr);

            if (control->getHeight() == 0)
                control->setSize (control->getWidth(), 45);

            setBoundsFromExpression (*control, juce::String::formatted (rowExpression, y, control->getHeight()));
        }

        // Read after the bounds are set, since the height may have changed on the way.
        y += control->getHeight();

        // The last row adds neither spacing nor its space after, so the content ends at its lower
        // edge.
        if (i != list.size() - 1)
            y += spacing + getSpaceAfter (control);

        // A transparent row keeps its place in the list but takes no room.
        if (control->getAlpha() == 0.0f)
            y = rowTop;
    }

    contentHeight = y;
}

// Measures without moving this controller's rows, and stores the result as well as returning it.
// With skipHidden, controls marked by queueVisibility() as going away add neither height nor gaps.
int SxLayoutController::computeContentHeight (bool skipHidden)
{
    int y = topMargin;
    const auto list = getControls();

    for (int i = 0; i < list.size(); ++i)
    {
        auto* control = list.getUnchecked (i);

        if (skipHidden && std::find (hidden.begin(), hidden.end(), control) != hidden.end())
            continue;

        y += getSpaceBefore (control);

        if (auto* column = dynamic_cast<SxLayoutComponent*> (control))
        {
            if (column->controller != nullptr && ! column->controller->getControls().isEmpty())
            {
                // The nested column has to update before its contentHeight is read. A column
                // without rows counts with its component height instead.
                column->updateContentSize();
                y += column->controller->contentHeight;
            }
            else
            {
                y += column->getHeight();
            }
        }
        else if (auto* nested = dynamic_cast<SxLayoutController*> (control))
        {
            y += nested->computeContentHeight (true);
        }
        else
        {
            y += control->getHeight();
        }

        if (i != list.size() - 1)
            y += spacing + getSpaceAfter (control);
    }

    contentHeight = y;
    return y;
}

bool SxLayoutController::isShowing (juce::Component* control) const
{
    return control != nullptr && control->isVisible() && control->getAlpha() > 0.0f;
}

bool SxLayoutController::isQueued (const std::vector<VisibilityEntry*>& list, juce::Component* control) const
{
    return std::any_of (list.begin(), list.end(), [control] (auto* e)
                        { return e->control.getComponent() == control; });
}

// Tells whether a row will have room once the queued changes are done, not whether it can be seen
// now. A control fading in counts although its alpha is still 0, and one fading out does not.
bool SxLayoutController::countsInLayout (juce::Component* control) const
{
    if (dynamic_cast<SxLayoutControllerCombinedComponent*> (control) != nullptr)
    {
        bool anyShowing = false, anyHiding = false, anyComing = false;

        for (auto* child : control->getChildren())
        {
            anyShowing = anyShowing || isShowing (child);
            anyHiding = anyHiding || isQueued (hiding, child);
            anyComing = anyComing || isQueued (showing, child);
        }

        // A combined row is judged by its children: one child on its way out drops the row, unless
        // another child is coming in.
        return (anyShowing && ! anyHiding) || anyComing;
    }

    return (isShowing (control) && ! isQueued (hiding, control)) || isQueued (showing, control);
}

void SxLayoutController::animateToLayout (int durationMs, int easing)
{
    computeContentHeight (true);
    int y = topMargin;

    for (auto* control : getControls())
    {
        // Rows on their way out are not moved; they fade where they stand while the others close
        // up.
        if (! countsInLayout (control))
            continue;

        y += getSpaceBefore (control);
        juce::Rectangle<int> target;

        if (keepsOwnBounds (control) && getBoundsExpression (*control).isNotEmpty())
        {
            // Only y changes for a control that keeps its own bounds.
            target = { control->getX(), y, control->getWidth(), control->getHeight() };
        }
        else
        {
            control->setPositioner (nullptr);

            if (control->getHeight() == 0)
                control->setSize (control->getWidth(), 45);

            target = { 0, y, getWidth(), control->getHeight() };
        }

        // At 5 ms or less the rows jump to their places without the animator.
        if (durationMs <= 5)
            control->setBounds (target);
        else
            animator.animateComponent (control, target, control->getAlpha(), durationMs, false, 0.5, 0.5, easing);

        y += control->getHeight() + getSpaceAfter (control) + spacing;
    }

    contentHeight = y;
}

int SxLayoutController::relayoutDelay() const
{
    // From 300 ms on, the next step starts before the current one has ended: 200 gives 200, 300
    // gives 50, 1000 gives 750.
    return animationDuration < 300 ? animationDuration : animationDuration - 250;
}

void SxLayoutController::startAnimatedRelayout (int durationMs, bool animatePositions)
{
    // A new call replaces a sequence still under way. Its queued entries remain until the clean-up
    // step, so they are sorted again below together with the new ones.
    for (int id : { unusedTimer, layoutBeforeFadeInTimer, fadeInTimer, layoutTimer, cleanUpTimer })
        stopTimer (id);

    animationDuration = durationMs;
    const int delay = relayoutDelay();

    // animatePositions matters only here; with changes queued, the rows are moved in any case.
    if (visibilityQueue.empty())
    {
        if (animatePositions)
            startTimer (layoutTimer, delay);
        return;
    }

    showing.clear();
    hiding.clear();

    for (auto& entry : visibilityQueue)
    {
        auto* c = entry->control.getComponent();

        if (c == nullptr)
            continue;

        // Entries already in the wanted state go into neither list.
        if (entry->visible && ! isShowing (c))
        {
            showing.push_back (entry.get());
            // Starts the fade from nothing; the showing list still reserves the row's room
            // meanwhile.
            c->setAlpha (0.0f);
        }
        else if (! entry->visible && isShowing (c))
        {
            hiding.push_back (entry.get());
        }
    }

    if (durationMs <= 5)
    {
        for (auto& entry : visibilityQueue)
            if (auto* c = entry->control.getComponent())
                c->setAlpha (entry->visible ? 1.0f : 0.0f);

        animateToLayout (0, 9);
        return;
    }

    if (! hiding.empty())
        for (auto& entry : visibilityQueue)
            if (! entry->visible)
                animator.fadeOut (entry->control.getComponent(), durationMs);

    // With 300 ms and changes both ways, the fade-out starts now, rows move at 250, the fade-in
    // starts at 300 and the bookkeeping goes at 350. With nothing to hide, the move starts after 1
    // ms.
    if (! showing.empty())
        startTimer (layoutBeforeFadeInTimer, hiding.empty() ? 1 : durationMs - 50);
    else
        startTimer (layoutTimer, delay + 5);
}

// Only records the wish; nothing changes on screen until startAnimatedRelayout() runs.
void SxLayoutController::queueVisibility (juce::Component* control, bool visible)
{
    if (control == nullptr)
        return;

    // Noted even if the control is already out of sight, so that height sums leave it out until
    // the clean-up step.
    if (! visible)
        hidden.push_back (control);

    if (isShowing (control) != visible)
    {
        watch (control);
        visibilityQueue.push_back (std::make_unique<VisibilityEntry> (VisibilityEntry { control, visible }));
    }
}

void SxLayoutController::timerCallback (int timerID)
{
    // Multi-timers repeat until stopped, and each step must run once.
    stopTimer (timerID);
    const int delay = relayoutDelay();

    switch (timerID)
    {
        case layoutBeforeFadeInTimer:
            animateToLayout (animationDuration, 10);
            startTimer (fadeInTimer, delay);
            break;

        case fadeInTimer:
            for (auto& entry : visibilityQueue)
            {
                if (! entry->visible)
                    continue;

                if (auto* c = entry->control.getComponent())
                {
                    if (animationDuration > 0)
                        animator.fadeIn (c, animationDuration);
                    else
                        c->setAlpha (1.0f);
                }
            }
            startTimer (cleanUpTimer, delay);
            break;

        case layoutTimer:
            animateToLayout (animationDuration, 9);
            startTimer (cleanUpTimer, delay);
            break;

        case cleanUpTimer:
            // showing and hiding point at entries owned by visibilityQueue, so they are emptied
            // before it.
            showing.clear();
            hiding.clear();
            visibilityQueue.clear();
            hidden.clear();
            break;

        default:
            break;
    }
}

/*
 * Keeps an ordered list of controls and turns it into positions, at once or in timed steps.
 * Callers first edit the list and its marks, which places no row yet, and then call relayout(), or
 * queue visibility changes and call startAnimatedRelayout(). The list holds safe pointers, while
 * the marks are keyed by plain address and rely on the component listener to be cleared when a
 * control is deleted.
 */
#pragma once

#include "widgets/EaseComponentAnimator.h"
#include "widgets/SxComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <vector>

class SxSlider;

// The holder of one row of two or three controls side by side.
class SxLayoutControllerCombinedComponent : public SxComponent
{
public:
    // A type of its own lets countsInLayout() recognise such a row by dynamic_cast and judge it by
    // its children.
    SxLayoutControllerCombinedComponent() : SxComponent ({}) {}
};

// Stacks its controls top to bottom at full width, with a fixed spacing and
// optional extra space before and after single controls. Controls become its
// children when it lays them out. The per-control marks are dropped when a
// control is deleted, so a later control at the same address starts clean.
class SxLayoutController : public juce::Component,
                           public juce::MultiTimer,
                           private juce::ComponentListener
{
public:
    explicit SxLayoutController (int spacing);
    ~SxLayoutController() override;

    virtual void appendTagged (juce::Component* control);
    virtual void append (juce::Component* control, bool keepOwnBounds);
    virtual void remove (juce::Component* control);
    // Unlike append(), this also clears the control's positioner and sets its width, so the
    // controller should have its own width by then.
    virtual void addControl (juce::Component* control, bool keepOwnBounds);
    virtual void addTwoColumns (juce::Component* left, juce::Component* right, bool keepOwnBounds);
    virtual void addThreeColumns (juce::Component* first, juce::Component* second, juce::Component* third, bool keepOwnBounds);
    virtual void insertAfter (juce::Component* control, juce::Component* anchor, bool keepOwnBounds);
    virtual void insertBefore (juce::Component* control, juce::Component* anchor, bool keepOwnBounds);
    virtual void insertAtTop (juce::Component* control, bool keepOwnBounds);
    virtual void clear();
    virtual void setSpaceBefore (juce::Component* control, int pixels);
    virtual void setSpaceAfter (juce::Component* control, int pixels);
    virtual SxSlider* findSlider (const juce::String& name);
    virtual juce::Component* findControl (const juce::String& name);
    virtual void relayout();
    // Updates contentHeight as a side effect, so it is not a pure query.
    virtual int computeContentHeight (bool skipHidden);

    // A duration of 5 ms or less applies the queued changes at once, without timers.
    void startAnimatedRelayout (int durationMs, bool animatePositions);
    void queueVisibility (juce::Component* control, bool visible);
    void animateToLayout (int durationMs, int easing);

    void paint (juce::Graphics&) override {}
    void timerCallback (int timerID) override;

    // The controls in display order (deleted ones drop out).
    juce::Array<juce::Component*> getControls() const;
    int getContentHeight() const { return contentHeight; }
    int getSpaceBefore (juce::Component* control) const { return lookUp (spaceBefore, control); }
    int getSpaceAfter (juce::Component* control) const { return lookUp (spaceAfter, control); }
    bool keepsOwnBounds (juce::Component* control) const { return lookUp (keepOwnBounds, control) != 0; }

    int topMargin = 0;
    // The constructor replaces this default with its argument.
    int spacing = 10;
    // Holds the result of whichever layout or measuring pass ran last, and 0 before the first.
    int contentHeight = 0;
    EaseComponentAnimator animator;
    // The duration given to the latest startAnimatedRelayout(), kept for the timer steps that
    // follow it.
    int animationDuration = 300;

private:
    struct VisibilityEntry
    {
        // Goes null if the control is deleted while its change is waiting, so timer steps check it
        // before use.
        juce::Component::SafePointer<juce::Component> control;
        bool visible = false;
    };

    using Marks = std::map<juce::Component*, int>;

    static int lookUp (const Marks& marks, juce::Component* control);
    void insertAt (int index, juce::Component* control, bool keepOwnBounds);
    void watch (juce::Component* control);
    void componentBeingDeleted (juce::Component& component) override;
    int indexOf (juce::Component* control) const;
    bool isShowing (juce::Component* control) const;
    bool isQueued (const std::vector<VisibilityEntry*>& list, juce::Component* control) const;
    bool countsInLayout (juce::Component* control) const;
    int relayoutDelay() const;

    std::vector<juce::Component::SafePointer<juce::Component>> controls;
    // In keepOwnBounds any value but 0 means yes; the other two hold pixels.
    Marks spaceBefore, spaceAfter, keepOwnBounds;
    std::vector<juce::Component*> watched;
    // Owns its entries through pointers, so their addresses hold when the vector grows and the two
    // lists below can refer to them.
    std::vector<std::unique_ptr<VisibilityEntry>> visibilityQueue;
    std::vector<VisibilityEntry*> showing, hiding;
    // Controls queued to disappear, left out by computeContentHeight (true).
    std::vector<juce::Component*> hidden;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLayoutController)
};

/*
 * Offers the row operations of an SxLayoutController on a component that can itself be a row of
 * another controller. When it is nested that way, the outer controller reaches in through the
 * public controller member and updateContentSize() to learn how tall the column is.
 */
#pragma once

#include "widgets/EaseComponentAnimator.h"
#include "widgets/SxComponent.h"
#include "widgets/SxLayoutController.h"
#include "widgets/SxScroller.h"

#include <vector>

// The scrolling column in which a panel shows its rows: an SxScroller whose
// viewed component holds an SxLayoutController. Rows bound to model values are
// remembered and refreshed by update().
class SxLayoutComponent : public SxComponent
{
public:
    SxLayoutComponent (bool fullWidth, bool showScrollBar);
    ~SxLayoutComponent() override;

    virtual void layoutContents();
    virtual void relayoutAnimated (int durationMs, bool animatePositions);
    virtual void build (int spacing, int topMargin);
    virtual void relayout();
    // An enclosing SxLayoutController calls this on a nested column that has rows and reads
    // controller->contentHeight straight afterwards, so that value has to be current on return.
    virtual void updateContentSize();
    virtual void appendControl (juce::Component* control, bool keepOwnBounds);
    virtual void removeControl (juce::Component* control);
    virtual void addControl (SxComponent* control, bool keepOwnBounds);
    virtual void addTwoColumns (juce::Component* left, juce::Component* right, bool keepOwnBounds);
    virtual void insertAfter (juce::Component* control, juce::Component* anchor, bool keepOwnBounds);
    virtual void insertBefore (juce::Component* control, juce::Component* anchor, bool keepOwnBounds);
    virtual void insertAtTop (juce::Component* control, bool keepOwnBounds);
    virtual void clearControls();
    virtual void setSpaceBefore (juce::Component* control, int pixels);
    virtual void setSpaceAfter (juce::Component* control, int pixels);

    void update() override;

    void paint (juce::Graphics&) override {}
    // A change of size starts no layout from here.
    void resized() override {}
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}

    bool fullWidth;
    EaseComponentAnimator animator;
    // Plain pointers: they do not own the rows and do not turn null when a row is deleted.
    std::vector<SxUpdateComponent*> updateComponents;
    // May be null: SxLayoutController::computeContentHeight() tests for that and then uses this
    // component's own height.
    SxLayoutController* controller = nullptr;
    SxScroller* scroller = nullptr;
    SxComponent* inside = nullptr;
    bool showScrollBar;

protected:
    // Children added directly that are bound rows are refreshed by update() too.
    void childrenChanged() override;

private:
    void registerUpdate (juce::Component* control);
    juce::Array<juce::Component*> seenChildren;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLayoutComponent)
};

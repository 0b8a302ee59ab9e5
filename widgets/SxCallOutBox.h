#pragma once

#include "framework_changes/ModalReleaseHook.h"
#include "widgets/SxCallbacks.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The toolkit's pop-up bubble: a rounded box whose arrow points at a target area,
// holding a content component that stays its opener's. Its opener makes it modal
// through the main component. A click released outside, Escape, or the box
// ceasing to show dismisses it: it leaves the modal state, hides, and tells
// dismissListener once. The opener deletes it afterwards (possibly from inside
// that call).
class SxCallOutBox : public juce::Component,
                     public SxControlChangedCallback,
                     public corvane::ModalReleaseHook,
                     private juce::ComponentMovementWatcher
{
public:
    // The sides of the target the box may open on, combined as flags.
    enum Side
    {
        below = 1,
        right = 2,
        left = 4,
        above = 8,
        belowOrAbove = below | above,
        rightOrLeft = right | left,
        anySide = below | right | left | above
    };

    // targetArea is in the parent's coordinates. With a parent the box adds itself
    // to it and stays inside its bounds; without one it goes on the desktop.
    // verticalOnly limits the placement to below or above the target.
    SxCallOutBox (juce::Component& content, const juce::Rectangle<int>& targetArea, juce::Component* parent, bool verticalOnly);
    // The same with the allowed sides and the arrow's length given (0: no arrow,
    // the border stays).
    SxCallOutBox (juce::Component& content, const juce::Rectangle<int>& targetArea, juce::Component* parent, int sides, float arrowSize);
    ~SxCallOutBox() override;

    // Places the box at the best allowed side of the target within the area;
    // on a tie the earlier of below, right, left and above wins.
    virtual void updatePosition (const juce::Rectangle<int>& newTargetArea, const juce::Rectangle<int>& newAvailableArea);
    // The same with the stored target and available areas.
    virtual void refreshPosition();

    // Leaves the modal state, hides and reports, once. Nothing is touched after
    // the report, which may delete the box.
    void dismiss();

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    bool canModalEventBeSentToComponent (const juce::Component* target) override;
    void inputAttemptWhenModal() override;
    void mouseUpAttemptWhenModal() override;
    void childBoundsChanged (juce::Component*) override;
    bool hitTest (int x, int y) override;

    juce::Component* getContent() const { return content.getComponent(); }
    juce::Point<float> getArrowTip() const { return arrowTip; }
    // The bubble with its arrow, in the box's coordinates; subclasses paint it their way.
    const juce::Path& getOutline() const noexcept { return outline; }

    SxControlChangedCallback* dismissListener = nullptr;
    float fillOpacity = 1.0f;
    bool dismissed = false;
    bool passDocumentClicks = false;
    const int sides;
    const float arrowSize;

    static constexpr float defaultArrowSize = 16.0f;
    static constexpr int borderSpace = 20;

private:
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override;

    void refreshPath();

    juce::Component::SafePointer<juce::Component> content;
    juce::Rectangle<int> targetArea, availableArea;
    juce::Point<float> arrowTip;
    juce::Path outline;
    bool constructed = false;
    bool dismissalPending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxCallOutBox)
};

// An opener's hold on its call-out box. The box also sits among its parent's
// children, and a parent that deletes its children may delete it first; then
// the hold simply finds it gone.
class SxCallOutBoxHolder
{
public:
    SxCallOutBoxHolder() = default;
    ~SxCallOutBoxHolder() { reset(); }

    void reset (SxCallOutBox* newBox = nullptr)
    {
        auto* old = box.getComponent();
        box = newBox;

        if (old != newBox)
            delete old;
    }

    SxCallOutBox* get() const { return box.getComponent(); }
    SxCallOutBox* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator== (std::nullptr_t) const { return get() == nullptr; }
    bool operator!= (std::nullptr_t) const { return get() != nullptr; }

private:
    juce::Component::SafePointer<SxCallOutBox> box;

    JUCE_DECLARE_NON_COPYABLE (SxCallOutBoxHolder)
};

#pragma once

#include "widgets/Easing.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// One running animation of one component: bounds and alpha follow an easing
// curve of the elapsed time.
class EaseComponentAnimatorAnimationTask
{
public:
    explicit EaseComponentAnimatorAnimationTask (juce::Component* component);
    virtual ~EaseComponentAnimatorAnimationTask();

    virtual void reset (const juce::Rectangle<int>& finalBounds, float finalAlpha, int milliseconds, bool useProxy, int easing);

    // Advances by elapsedMs; false once the task has reached its end (it is then
    // at its final destination).
    virtual bool useTimeslice (int elapsedMs);
    virtual void moveToFinalDestination();

    // Shown in the component's place while it moves.
    class ProxyComponent : public juce::Component
    {
    public:
        explicit ProxyComponent (juce::Component& source);
        void paint (juce::Graphics&) override;

    private:
        juce::Image snapshot;
    };

    juce::WeakReference<juce::Component> component;
    // A child of the component's parent; the parent may delete it first.
    juce::Component::SafePointer<juce::Component> proxy;
    juce::Rectangle<int> destination;
    double destinationAlpha = 1.0;
    juce::int32 elapsed = 0;
    juce::int32 total = 1;
    double startLeft = 0, startTop = 0, startRight = 0, startBottom = 0;
    double startAlpha = 1.0;
    bool isMoving = false;
    bool isChangingAlpha = false;
    juce::int32 easing = 0;

protected:
    // The bounds at the current elapsed time.
    virtual juce::Rectangle<int> easedBounds() const;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (EaseComponentAnimatorAnimationTask)
    JUCE_DECLARE_NON_COPYABLE (EaseComponentAnimatorAnimationTask)
};

// Moves, resizes and fades components along one of the easing curves, ticking
// every 10 ms. Sends a change message when a task is added, ends or is cancelled.
class EaseComponentAnimator : public juce::ChangeBroadcaster,
                              public juce::Timer
{
public:
    using Clock = std::function<juce::uint32()>;

    EaseComponentAnimator();
    ~EaseComponentAnimator() override;

    // Starts or restarts the animation of one component. The speeds are accepted
    // for callers written for the framework's animator and do not shape the motion.
    virtual void animateComponent (juce::Component* component, const juce::Rectangle<int>& finalBounds, float finalAlpha, int milliseconds, bool useProxy, double startSpeed, double endSpeed, int easing);

    void fadeOut (juce::Component* component, int milliseconds);
    void fadeIn (juce::Component* component, int milliseconds);
    void cancelAnimation (juce::Component* component, bool moveToFinalPosition);
    void cancelAllAnimations (bool moveToFinalPositions);
    juce::Rectangle<int> getComponentDestination (juce::Component* component);
    bool isAnimating (juce::Component* component) const;
    bool isAnimating() const;

    // The millisecond counter the animation steps by; tests give their own.
    void setClock (Clock newClock);

    void timerCallback() override;

protected:
    EaseComponentAnimatorAnimationTask* findTaskFor (juce::Component* component) const;
    void startTicking();

    juce::OwnedArray<EaseComponentAnimatorAnimationTask> tasks;
    juce::uint32 lastTime = 0;
    Clock clock;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (EaseComponentAnimator)
    JUCE_DECLARE_NON_COPYABLE (EaseComponentAnimator)
};

// A task whose component always reaches down to the top of a linked component.
class EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask : public EaseComponentAnimatorAnimationTask
{
public:
    EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask (juce::Component* component, juce::Component* linked);

    void moveToFinalDestination() override;

    juce::Component::SafePointer<juce::Component> linkedComponent;

protected:
    juce::Rectangle<int> easedBounds() const override;
};

class EaseComponentAnimatorLinkedBottomToTopComponent : public EaseComponentAnimator
{
public:
    // As animateComponent, with the component's bottom edge kept at the linked
    // component's top. The component's layout expression stays in force.
    virtual void animateLinkedComponent (juce::Component* component, const juce::Rectangle<int>& finalBounds, float finalAlpha, int milliseconds, bool useProxy, double startSpeed, double endSpeed, int easing, juce::Component* linked);

    juce::Component::SafePointer<juce::Component> linkedComponent;
};

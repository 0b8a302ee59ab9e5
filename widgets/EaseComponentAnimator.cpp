/*
 * Animates the bounds and alpha of components from one shared 10 ms timer. A request finds or
 * creates the component's task and calls reset, which records the start state. Each tick then
 * passes the elapsed milliseconds to useTimeslice, which sets eased values until the time is used
 * up and then applies the exact end state. Setting bounds can run listener code that cancels tasks
 * or deletes the animator, so weak references are held across those calls and tested before
 * members are touched again. The linked variants take the bottom edge from another component.
 */
#include "EaseComponentAnimator.h"

#include <cmath>

using corvane::easeValue;

//==============================================================================
EaseComponentAnimatorAnimationTask::ProxyComponent::ProxyComponent (juce::Component& source)
{
    // The picture is taken while the source is still visible: reset hides the source after this
    // constructor returns.
    snapshot = source.createComponentSnapshot (source.getLocalBounds(), true, 1.0f);
    setWantsKeyboardFocus (false);
    setBounds (source.getBounds());
    setTransform (source.getTransform());
    setAlpha (source.getAlpha());
    setInterceptsMouseClicks (false, false);

    // The proxy becomes a sibling of the source, so the same bounds and transform put it in the
    // same place. A source that is its own desktop window gets a proxy window with the same style
    // flags.
    if (auto* parent = source.getParentComponent())
        parent->addAndMakeVisible (this);
    else if (source.isOnDesktop() && source.getPeer() != nullptr)
        addToDesktop (source.getPeer()->getStyleFlags() | juce::ComponentPeer::windowIgnoresKeyPresses);

    setVisible (true);
    toBehind (&source);
}

void EaseComponentAnimatorAnimationTask::ProxyComponent::paint (juce::Graphics& g)
{
    g.setOpacity (1.0f);
    g.drawImage (snapshot, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

//==============================================================================
EaseComponentAnimatorAnimationTask::EaseComponentAnimatorAnimationTask (juce::Component* c) : component (c) {}

EaseComponentAnimatorAnimationTask::~EaseComponentAnimatorAnimationTask()
{
    // A parent component does not own its children, so the task deletes the proxy itself. The safe
    // pointer is already null if the proxy was deleted elsewhere.
    proxy.deleteAndZero();
}

// Start values come from the component, not from an earlier proxy. Without a proxy a restart
// carries on from where the component stands; with one the component has not moved yet, so the new
// run begins at its old bounds.
void EaseComponentAnimatorAnimationTask::reset (const juce::Rectangle<int>& finalBounds, float finalAlpha, int milliseconds, bool useProxy, int newEasing)
{
    auto* c = component.get();
    jassert (c != nullptr);

    elapsed = 0;
    // At least 1, because useTimeslice and easeValue divide by it. A duration of 0 ends at the
    // first tick that has a millisecond or more to add.
    total = milliseconds < 2 ? 1 : milliseconds;
    destination = finalBounds;
    destinationAlpha = finalAlpha;
    isMoving = finalBounds != c->getBounds();
    isChangingAlpha = finalAlpha != c->getAlpha();
    startLeft = c->getX();
    startTop = c->getY();
    startRight = c->getRight();
    startBottom = c->getBottom();
    startAlpha = c->getAlpha();
    easing = newEasing;

    proxy.deleteAndZero();

    if (useProxy)
        proxy = new ProxyComponent (*c);

    // Hidden after the snapshot is taken; moveToFinalDestination shows the component again if the
    // end alpha is above 0.
    c->setVisible (! useProxy);
}

// Eases the four edges separately and derives the size from them. Left and top are cut to whole
// pixels, right and bottom are rounded up, so for positive coordinates the result covers the exact
// rectangle: edges at 2.5 and 12.5 give x 2 and width 11.
juce::Rectangle<int> EaseComponentAnimatorAnimationTask::easedBounds() const
{
    const auto t = (float) elapsed;
    const auto d = (float) total;
    const auto ease = [&] (double from, int to)
    { return easeValue (easing, t, (float) from, (float) to - (float) from, d); };

    const int x = (int) ease (startLeft, destination.getX());
    const int y = (int) ease (startTop, destination.getY());
    const int right = (int) std::ceil (ease (startRight, destination.getRight()));
    const int bottom = (int) std::ceil (ease (startBottom, destination.getBottom()));
    return { x, y, right - x, bottom - y };
}

// Moves the proxy if there is one, else the component. It falls through to the final state when
// the time is up, when the target is gone, or when a move without an alpha change has already
// rounded to its destination.
bool EaseComponentAnimatorAnimationTask::useTimeslice (int elapsedMs)
{
    auto* target = proxy != nullptr ? proxy.getComponent() : component.get();

    if (target != nullptr)
    {
        elapsed += elapsedMs;
        const double progress = elapsed / (double) total;

        if (progress >= 0.0 && progress < 1.0)
        {
            const juce::WeakReference<EaseComponentAnimatorAnimationTask> self (this);
            bool busy = false;

            if (isMoving)
            {
                auto bounds = easedBounds();

                if (bounds != destination)
                {
                    target->setBounds (bounds);
                    busy = true;
                }

                // Listeners of the move may have cancelled this task.
                if (self == nullptr)
                    return false;
            }

            if (isChangingAlpha)
            {
                // Looked up again, since the setBounds above may have led to the proxy or the
                // component being deleted.
                if (auto* t = proxy != nullptr ? proxy.getComponent() : component.get())
                    t->setAlpha (easeValue (easing, (float) elapsed, (float) startAlpha, (float) (destinationAlpha - startAlpha), (float) total));
                return true;
            }

            if (busy)
                return true;
        }
    }

    moveToFinalDestination();
    return false;
}

void EaseComponentAnimatorAnimationTask::moveToFinalDestination()
{
    if (auto* c = component.get())
    {
        const juce::WeakReference<EaseComponentAnimatorAnimationTask> self (this);
        c->setAlpha ((float) destinationAlpha);
        c->setBounds (destination);

        // A proxy means that reset hid the component, so visibility is settled here; a fade to 0
        // leaves it hidden. Self is tested first because component and proxy are members of a task
        // that setBounds may have ended.
        if (self != nullptr && component != nullptr && proxy != nullptr)
            component->setVisible (destinationAlpha > 0.0);
    }
}

//==============================================================================
EaseComponentAnimator::EaseComponentAnimator() : clock ([]
                                                        { return juce::Time::getMillisecondCounter(); }) {}

EaseComponentAnimator::~EaseComponentAnimator()
{
    stopTimer();
    tasks.clear();
}

void EaseComponentAnimator::setClock (Clock newClock) { clock = std::move (newClock); }

EaseComponentAnimatorAnimationTask* EaseComponentAnimator::findTaskFor (juce::Component* component) const
{
    for (int i = tasks.size(); --i >= 0;)
        if (tasks.getUnchecked (i)->component.get() == component)
            return tasks.getUnchecked (i);

    return nullptr;
}

void EaseComponentAnimator::startTicking()
{
    if (! isTimerRunning())
    {
        // Set when the timer starts and not for later tasks: moving lastTime while ticking would
        // lose time for the animations already running.
        lastTime = clock();
        startTimer (10);
    }
}

void EaseComponentAnimator::animateComponent (juce::Component* component, const juce::Rectangle<int>& finalBounds, float finalAlpha, int milliseconds, bool useProxy, double, double, int easing)
{
    if (component == nullptr)
        return;

    // A positioner left in place could lay the component out again in the middle of the motion.
    component->setPositioner (nullptr);

    auto* task = findTaskFor (component);

    if (task == nullptr)
    {
        task = tasks.add (new EaseComponentAnimatorAnimationTask (component));
        sendChangeMessage();
    }

    task->reset (finalBounds, finalAlpha, milliseconds, useProxy, easing);
    startTicking();
}

void EaseComponentAnimator::fadeOut (juce::Component* component, int milliseconds)
{
    if (component == nullptr)
        return;

    // The proxy does the fading, so the component itself can be hidden at once. Passing the
    // current destination keeps a running move heading for the same place.
    if (component->isShowing() && milliseconds > 0)
        animateComponent (component, getComponentDestination (component), 0.0f, milliseconds, true, 1.0, 1.0, 1);

    component->setVisible (false);
}

void EaseComponentAnimator::fadeIn (juce::Component* component, int milliseconds)
{
    if (component == nullptr || (component->isVisible() && component->getAlpha() == 1.0f))
        return;

    // Alpha drops to 0 before the component becomes visible, so it does not flash at its old
    // strength.
    component->setAlpha (0.0f);
    component->setVisible (true);
    animateComponent (component, getComponentDestination (component), 1.0f, milliseconds, false, 1.0, 1.0, 0);
}

void EaseComponentAnimator::cancelAnimation (juce::Component* component, bool moveToFinalPosition)
{
    if (auto* task = findTaskFor (component))
    {
        if (moveToFinalPosition)
            task->moveToFinalDestination();

        // removeObject searches for the pointer, so it does nothing if code run by the move has
        // already removed the task.
        tasks.removeObject (task);
        sendChangeMessage();
    }
}

void EaseComponentAnimator::cancelAllAnimations (bool moveToFinalPositions)
{
    if (tasks.isEmpty())
        return;

    if (moveToFinalPositions)
    {
        // Moving a component may run code that touches this list.
        juce::Array<juce::WeakReference<EaseComponentAnimatorAnimationTask>> running;
        for (auto* task : tasks)
            running.add (task);

        for (int i = running.size(); --i >= 0;)
            if (auto* task = running.getReference (i).get())
                task->moveToFinalDestination();
    }

    tasks.clear();
    sendChangeMessage();
}

juce::Rectangle<int> EaseComponentAnimator::getComponentDestination (juce::Component* component)
{
    if (auto* task = findTaskFor (component))
        return task->destination;

    return component != nullptr ? component->getBounds() : juce::Rectangle<int>();
}

bool EaseComponentAnimator::isAnimating (juce::Component* component) const { return findTaskFor (component) != nullptr; }

bool EaseComponentAnimator::isAnimating() const { return ! tasks.isEmpty(); }

void EaseComponentAnimator::timerCallback()
{
    const auto now = clock();

    if (lastTime == 0 || lastTime == now)
        lastTime = now;

    // The unsigned subtraction stays right when the counter wraps: from 4294967291 to 5 it gives
    // 10.
    const auto elapsedMs = (int) (now - lastTime);
    const juce::WeakReference<EaseComponentAnimator> self (this);

    // Going backwards keeps the lower indexes valid when the current task is removed. Tasks added
    // by callbacks land at the end and wait for the next tick.
    for (int i = tasks.size(); --i >= 0;)
    {
        if (i >= tasks.size())
            continue;

        auto* task = tasks.getUnchecked (i);
        const juce::WeakReference<EaseComponentAnimatorAnimationTask> taskRef (task);
        const bool running = task->useTimeslice (elapsedMs);

        // A moved component's owner may delete this animator or cancel the task.
        if (self == nullptr)
            return;

        if (! running && taskRef != nullptr)
        {
            tasks.removeObject (task);
            sendChangeMessage();
        }
    }

    // Uses the reading from the start of the tick, so time spent in the loop counts towards the
    // next one.
    lastTime = now;

    if (tasks.isEmpty())
        stopTimer();
}

//==============================================================================
EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask::EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask (juce::Component* c, juce::Component* linked)
    : EaseComponentAnimatorAnimationTask (c), linkedComponent (linked)
{
}

// The bottom edge is the linked component's present top, so the two stay joined while both move.
// getY() is relative to the linked component's parent, so both need the same parent. If the linked
// component is gone, the bottom is eased like the other edges.
juce::Rectangle<int> EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask::easedBounds() const
{
    const auto t = (float) elapsed;
    const auto d = (float) total;
    const auto ease = [&] (double from, int to)
    { return easeValue (easing, t, (float) from, (float) to - (float) from, d); };

    const int x = (int) ease (startLeft, destination.getX());
    const int y = (int) ease (startTop, destination.getY());
    const int right = (int) ease (startRight, destination.getRight());
    const int bottom = linkedComponent != nullptr ? linkedComponent->getY() : (int) ease (startBottom, destination.getBottom());
    return { x, y, right - x, bottom - y };
}

void EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask::moveToFinalDestination()
{
    if (auto* c = component.get())
    {
        const juce::WeakReference<EaseComponentAnimatorAnimationTask> self (this);
        // The linked top replaces the destination's own bottom: with y 100, height 50 and a linked
        // top at 180, the final height is 80.
        const int bottom = linkedComponent != nullptr ? linkedComponent->getY() : destination.getBottom();
        c->setAlpha ((float) destinationAlpha);
        c->setBounds (destination.getX(), destination.getY(), destination.getWidth(), bottom - destination.getY());

        if (self != nullptr && component != nullptr && proxy != nullptr)
            component->setVisible (destinationAlpha > 0.0);
    }
}

void EaseComponentAnimatorLinkedBottomToTopComponent::animateLinkedComponent (juce::Component* component, const juce::Rectangle<int>& finalBounds, float finalAlpha, int milliseconds, bool useProxy, double, double, int easing, juce::Component* linked)
{
    if (component == nullptr)
        return;

    linkedComponent = linked;
    auto* task = findTaskFor (component);

    if (task == nullptr)
    {
        task = tasks.add (new EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask (component, linked));
        sendChangeMessage();
    }
    else if (auto* linkedTask = dynamic_cast<EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask*> (task))
    {
        // A running linked task is reused and follows the new component from its next tick.
        linkedTask->linkedComponent = linked;
    }

    task->reset (finalBounds, finalAlpha, milliseconds, useProxy, easing);
    startTicking();
}

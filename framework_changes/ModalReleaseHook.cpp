/*
 * Polls every 10 ms after a blocked press until no mouse source is dragging, then calls the hook
 * if the component still exists and is still modal. Arming again during a watch restarts the same
 * timer, so overlapping presses end in one call.
 */
#include "ModalReleaseHook.h"

namespace corvane
{
class ModalReleaseHook::Watcher : private juce::Timer
{
public:
    explicit Watcher (ModalReleaseHook& o) : owner (o) {}

    void arm (juce::Component& self)
    {
        component = &self;
        startTimer (10);
    }

private:
    void timerCallback() override
    {
        if (component == nullptr)
        {
            stopTimer();
            return;
        }

        if (juce::Desktop::getInstance().getNumDraggingMouseSources() > 0)
            return;

        stopTimer();

        // Something else may have ended the modal state meanwhile. Passing false also accepts a
        // modal component that is not the foremost one.
        if (! component->isCurrentlyModal (false))
            return;

        // The hook may delete the component and with it this watcher, so nothing
        // here is touched after the call.
        auto& hook = owner;
        hook.mouseUpAttemptWhenModal();
    }

    ModalReleaseHook& owner;
    juce::Component::SafePointer<juce::Component> component;
};

ModalReleaseHook::ModalReleaseHook() = default;
ModalReleaseHook::~ModalReleaseHook() = default;

void ModalReleaseHook::armModalReleaseHook (juce::Component& self)
{
    if (juce::Desktop::getInstance().getNumDraggingMouseSources() == 0)
        return;

    if (watcher == nullptr)
        watcher = std::make_unique<Watcher> (*this);

    watcher->arm (self);
}

} // namespace corvane

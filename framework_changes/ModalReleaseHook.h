#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace corvane
{
// JUCE drops the release of a click whose press a modal component blocked. Pop-ups
// that close on a click outside need that release, so a modal component mixes this
// in and calls armModalReleaseHook from its inputAttemptWhenModal override: once
// every mouse button is up, mouseUpAttemptWhenModal runs on it, once per click.
// The blocked press and release reach nothing else.
class ModalReleaseHook
{
public:
    ModalReleaseHook();
    virtual ~ModalReleaseHook();

    // Raised on the modal component after a blocked click has been released. It
    // may delete the component.
    virtual void mouseUpAttemptWhenModal() { inputAttemptWhenModalElsewhere(); }

    // The same notification under its other name; override either one.
    virtual void inputAttemptWhenModalElsewhere() {}

protected:
    // Starts watching for the release of the press that is being blocked. Does
    // nothing when no mouse button is down (focus moves and key presses also count
    // as blocked input).
    void armModalReleaseHook (juce::Component& self);

private:
    class Watcher;
    std::unique_ptr<Watcher> watcher;

    JUCE_DECLARE_NON_COPYABLE (ModalReleaseHook)
};

} // namespace corvane

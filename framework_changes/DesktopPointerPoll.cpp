#include "DesktopPointerPoll.h"

#include "FrameworkVersion.h"

// Relies on: juce::Desktop being a juce::Timer (a private base) whose only work is
// that poll (Desktop::timerCallback making up mouse moves for the global mouse
// listeners), restarted by resetTimer and sendMouseMove. Stopping it loses nothing
// else. Check juce_Desktop.cpp before raising the version here.
static_assert (CORVANE_FRAMEWORK_IS_7_0_5, "Check what DesktopPointerPoll.cpp relies on in juce::Desktop's timer, then raise this version");

namespace corvane
{
namespace
{
    juce::Timer& desktopTimer()
    {
        // A cast to a private base is what the explicit type conversion allows.
        return (juce::Timer&) juce::Desktop::getInstance();
    }
} // namespace

DesktopPointerPollStop::DesktopPointerPollStop()
{
    jassert (current == nullptr);
    current = this;
    juce::Desktop::getInstance().addGlobalMouseListener (this);
    stopPolling();
}

DesktopPointerPollStop::~DesktopPointerPollStop()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    if (current == this)
        current = nullptr;
}

void DesktopPointerPollStop::stopPolling()
{
    if (current != nullptr)
        desktopTimer().stopTimer();
}

bool DesktopPointerPollStop::isDesktopPolling()
{
    return desktopTimer().isTimerRunning();
}

} // namespace corvane

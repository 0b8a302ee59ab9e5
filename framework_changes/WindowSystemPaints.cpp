// The toolkit's window-system class is declared with the X headers only; this file,
// and no other, is compiled with them (and without the shared precompiled header).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "WindowSystemPaints.h"

#include "FrameworkVersion.h"

// The framework's declaration of its run loop's descriptor callbacks (see
// platform/ModalLoop.cpp).
#include <juce_events/native/juce_linux_EventLoopInternal.h>

// Relies on, in the X11 windowing: XWindowSystem's count of a window's paints the
// server has not reported done (processPendingPaintsForWindow,
// getNumPaintsPendingForWindow), and the X connection's descriptor callback taking
// every event queued in the X library, as invokeEventLoopCallbackForFd runs it.
static_assert (CORVANE_FRAMEWORK_IS_7_0_5, "Check what WindowSystemPaints.cpp relies on in the framework's windowing, then raise this version");

namespace corvane
{
void takeFinishedWindowSystemPaints (juce::ComponentPeer& peer)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem != nullptr && windowSystem->getDisplay() != nullptr && peer.getNativeHandle() != nullptr)
        windowSystem->processPendingPaintsForWindow ((::Window) peer.getNativeHandle());
}

void sendWindowSystemRequests()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    juce::X11Symbols::getInstance()->xFlush (windowSystem->getDisplay());
}

bool hasUnfinishedWindowSystemPaints (juce::ComponentPeer& peer)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr && windowSystem->getDisplay() != nullptr && peer.getNativeHandle() != nullptr
           && windowSystem->getNumPaintsPendingForWindow ((::Window) peer.getNativeHandle()) > 0;
}

bool dispatchQueuedWindowSystemEvents()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return false;

    int queued = 0;
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        queued = juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready);
    }

    if (queued <= 0)
        return false;

    // The toolkit's own handler of the connection, which takes every queued event.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (juce::X11Symbols::getInstance()->xConnectionNumber (display));
    return true;
}

void paintUncoveredAreasNow()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return;

    // The server has then done what was asked of it, and reported what it uncovered.
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xSync (windowSystem->getDisplay(), False);
    }
    dispatchQueuedWindowSystemEvents();

    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
    {
        if (auto* peer = juce::ComponentPeer::getPeer (i))
        {
            takeFinishedWindowSystemPaints (*peer);
            peer->performAnyPendingRepaintsNow();
        }
    }
    sendWindowSystemRequests();

    // The paints read the connection too.
    dispatchQueuedWindowSystemEvents();
}

} // namespace corvane

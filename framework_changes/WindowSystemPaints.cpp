// The toolkit's window-system class is declared with the X headers only; this file,
// and no other, is compiled with them (and without the shared precompiled header).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "WindowSystemPaints.h"

#include "FrameworkVersion.h"

// The framework's declaration of its run loop's descriptor callbacks (see
// platform/ModalLoop.cpp).
#include <juce_events/native/juce_linux_EventLoopInternal.h>

// The X library's hooks for its extensions: the converter of each event type from the
// form the server sends it in.
#include <X11/Xlibint.h>

#include <sys/eventfd.h>

#include <atomic>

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

namespace
{
    // Whichever call reads it, every event the X library queues passes the converter of
    // its type from the server's form: the core types' converters are wrapped, so each
    // such event rings. Extension events (a paint's completion) do not: the pacer's
    // frames look for those in the queue themselves.
    class QueuedEventsBell
    {
    public:
        static QueuedEventsBell& get()
        {
            static QueuedEventsBell bell;
            return bell;
        }

        void watch (::Display* display)
        {
            if (fd < 0 || display == watched)
                return;

            const juce::XWindowSystemUtilities::ScopedXLock lock;
            watched = display;
            for (int type = firstEventType; type < LASTEvent; ++type)
                converters[type] = XESetWireToEvent (display, type, &convertAndRing);
        }

    private:
        using Converter = Bool (*) (::Display*, XEvent*, xEvent*);
        // KeyPress, a name the framework's headers take back.
        static constexpr int firstEventType = 2;

        QueuedEventsBell() : fd (::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC))
        {
            // Registered for the rest of the process, as the loop itself lives.
            if (fd >= 0)
                juce::LinuxEventLoop::registerFdCallback (fd, [this] (int)
                                                          { answer(); });
        }

        static Bool convertAndRing (::Display* display, XEvent* event, xEvent* wire)
        {
            auto& bell = get();
            const auto queued = bell.converters[wire->u.u.type & 0x7f](display, event, wire);
            if (queued != False && ! bell.rung.exchange (true))
                ::eventfd_write (bell.fd, 1);
            return queued;
        }

        void answer()
        {
            // Taken down first: whatever the toolkit queues while it handles these rings again.
            eventfd_t count = 0;
            [[maybe_unused]] const auto ignored = ::eventfd_read (fd, &count);
            rung = false;
            dispatchQueuedWindowSystemEvents();
        }

        const int fd;
        ::Display* watched = nullptr;
        Converter converters[LASTEvent] {};
        std::atomic<bool> rung { false };
    };
} // namespace

void watchQueuedWindowSystemEvents()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem != nullptr && windowSystem->getDisplay() != nullptr)
        QueuedEventsBell::get().watch (windowSystem->getDisplay());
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

#include "TerminationRequests.h"

#include "SignalDefaults.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>

#include <sys/eventfd.h>
#include <unistd.h>

namespace corvane::platform
{
namespace
{
    constexpr int requestSignals[] = { SIGTERM, SIGINT, SIGHUP };
    // The requests an inherited "ignore" keeps away.
    constexpr int ignorableSignals[] = { SIGINT, SIGHUP };
    // The grace runs out as this signal, from a timer of the process.
    constexpr int graceSignal = SIGALRM;

    volatile std::sig_atomic_t requested = 0; // a request waits for the message thread
    volatile std::sig_atomic_t firstSignal = 0; // 0 until a request came
    int requestFd = -1;

    bool inheritedNoted = false;
    sigset_t inheritedIgnores;

    // Set up before the handlers are installed, read by them only.
    timer_t graceTimer {};
    bool haveGraceTimer = false;
    itimerspec graceTime {};

    // Whether the grace may end the program, changed by the grace's handler and by
    // placeUncutByTheGrace on whatever thread each runs.
    enum GraceState : int
    {
        graceOpen,
        graceHeld, // a placing runs
        graceDue, // a placing runs, and the grace ran out meanwhile
        graceEnding, // the grace is ending the program
        graceWithdrawn // something was placed: the grace ends nothing any more
    };
    std::atomic<int> graceState { graceOpen };
    static_assert (std::atomic<int>::is_always_lock_free, "the grace's state is shared with a signal handler");

    void disarmGrace()
    {
        if (haveGraceTimer)
        {
            const itimerspec disarmed = {};
            timer_settime (graceTimer, 0, &disarmed, nullptr);
        }
    }

    extern "C" void onTerminationSignal (int signalNumber)
    {
        if (firstSignal != 0)
        {
            endWithDefaultAction (signalNumber);
            return;
        }

        firstSignal = signalNumber;
        requested = 1;

        const int saved = errno;
        if (requestFd >= 0)
        {
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write (requestFd, &one, sizeof (one));
        }
        if (haveGraceTimer)
            timer_settime (graceTimer, 0, &graceTime, nullptr);
        errno = saved;
    }

    extern "C" void onGraceOver (int)
    {
        if (requested == 0)
            return;

        // A placing under way is let finish; should it fail, it ends the program itself.
        for (int state = graceState.load();;)
        {
            if (state == graceOpen && graceState.compare_exchange_weak (state, graceEnding))
            {
                endWithDefaultAction (firstSignal);
                return;
            }
            if (state == graceHeld && graceState.compare_exchange_weak (state, graceDue))
                return;
            if (state != graceOpen && state != graceHeld)
                return;
        }
    }

    void install (int signalNumber, void (*handler) (int))
    {
        struct sigaction action = {};
        action.sa_handler = handler;
        // One handler at a time: a request and the grace never interleave.
        sigemptyset (&action.sa_mask);
        for (int s : requestSignals)
            sigaddset (&action.sa_mask, s);
        sigaddset (&action.sa_mask, graceSignal);
        action.sa_flags = SA_RESTART;
        sigaction (signalNumber, &action, nullptr);
    }

    void installHandlers()
    {
        install (graceSignal, onGraceOver);
        for (int signalNumber : requestSignals)
        {
            // An inherited ignore is put back where the toolkit took the signal over since.
            const bool ignored = sigismember (&inheritedIgnores, signalNumber) == 1;
            install (signalNumber, ignored ? SIG_IGN : onTerminationSignal);
        }
    }

    // Ends the hold of placeUncutByTheGrace, also when its placing throws.
    class GraceHold
    {
    public:
        ~GraceHold()
        {
            if (placed)
            {
                graceState = graceWithdrawn;
                disarmGrace();
                return;
            }

            for (int state = graceHeld; state == graceHeld || state == graceDue;)
            {
                const int next = state == graceDue ? graceEnding : graceOpen;
                if (graceState.compare_exchange_weak (state, next))
                {
                    if (next == graceEnding)
                        endWithDefaultAction (firstSignal);
                    return;
                }
            }
        }

        bool placed = false;
    };

    void noteInheritedSignalIgnores() noexcept
    {
        if (inheritedNoted)
            return;
        inheritedNoted = true;

        sigemptyset (&inheritedIgnores);
        for (int signalNumber : ignorableSignals)
        {
            struct sigaction current = {};
            if (sigaction (signalNumber, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN)
                sigaddset (&inheritedIgnores, signalNumber);
        }
    }
} // namespace

void installTerminationHandler (std::chrono::milliseconds grace)
{
    noteInheritedSignalIgnores();

    if (requestFd < 0)
        requestFd = ::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);

    if (! haveGraceTimer)
    {
        sigevent event = {};
        event.sigev_notify = SIGEV_SIGNAL;
        event.sigev_signo = graceSignal;
        haveGraceTimer = timer_create (CLOCK_MONOTONIC, &event, &graceTimer) == 0;
    }

    // Never 0, which would disarm the timer instead.
    const auto nanoseconds = std::max<long long> (1, std::chrono::duration_cast<std::chrono::nanoseconds> (grace).count());
    graceTime = {};
    graceTime.it_value.tv_sec = (time_t) (nanoseconds / 1000000000);
    graceTime.it_value.tv_nsec = (long) (nanoseconds % 1000000000);

    installHandlers();
}

void keepTerminationHandlerThrough (const std::function<void()>& setUp)
{
    sigset_t held, before;
    sigemptyset (&held);
    for (int s : requestSignals)
        sigaddset (&held, s);
    pthread_sigmask (SIG_BLOCK, &held, &before);

    setUp();

    installHandlers();
    pthread_sigmask (SIG_SETMASK, &before, nullptr);
}

int terminationRequestDescriptor()
{
    return requestFd;
}

bool takeTerminationRequest()
{
    if (requestFd >= 0)
    {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto got = ::read (requestFd, &count, sizeof (count));
    }

    if (requested == 0)
        return false;

    requested = 0;
    disarmGrace();
    return true;
}

bool placeUncutByTheGrace (const std::function<bool()>& place)
{
    for (int state = graceOpen; ! graceState.compare_exchange_weak (state, graceHeld);)
    {
        // The grace's handler is ending the program on another thread.
        if (state == graceEnding)
            for (;;)
                ::pause();

        // Withdrawn already, or within another placing: nothing for this one to hold.
        if (state != graceOpen)
            return place();
    }

    GraceHold hold;
    hold.placed = place();
    return hold.placed;
}

void endAsRequested() noexcept
{
    endWithDefaultAction (firstSignal != 0 ? (int) firstSignal : SIGTERM);
}

std::chrono::nanoseconds terminationGraceLeft()
{
    itimerspec left = {};
    if (! haveGraceTimer || timer_gettime (graceTimer, &left) != 0)
        return {};
    return std::chrono::seconds (left.it_value.tv_sec) + std::chrono::nanoseconds (left.it_value.tv_nsec);
}

} // namespace corvane::platform

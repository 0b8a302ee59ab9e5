#pragma once

#include "TempHome.h"

#include <juce_events/juce_events.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace corvane::test
{
// Descriptors of a test's own in the framework's run loop, registered as the program
// registers its own (the termination request, the loop's wake-up): each is readable once
// rung, until its callback has read it. whenRead is told how many have been read so far.
// Message thread only.
class RunLoopDescriptors
{
public:
    explicit RunLoopDescriptors (int count, std::function<void (int read)> whenRead = {}) : onRead (std::move (whenRead))
    {
        for (int i = 0; i < count; ++i)
        {
            const int fd = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
            if (fd < 0)
                break;
            fds.push_back (fd);
            juce::LinuxEventLoop::registerFdCallback (fd, [this] (int ready)
                                                      {
                                                          eventfd_t value = 0;
                                                          if (::eventfd_read (ready, &value) != 0)
                                                              return;
                                                          ++read;
                                                          if (onRead)
                                                              onRead (read); });
        }
    }

    ~RunLoopDescriptors()
    {
        for (const int fd : fds)
        {
            juce::LinuxEventLoop::unregisterFdCallback (fd);
            ::close (fd);
        }
    }

    // True when every one of them is readable now.
    bool ring() const
    {
        for (const int fd : fds)
            if (::eventfd_write (fd, 1) != 0)
                return false;
        return ! fds.empty();
    }

    int first() const { return fds.empty() ? -1 : fds.front(); }

    int read = 0;

private:
    std::vector<int> fds;
    std::function<void (int)> onRead;

    JUCE_DECLARE_NON_COPYABLE (RunLoopDescriptors)
};

// Registers and rings more descriptors than the run loop has ever had ready at once (a test
// program has a handful: the message queue, the display connection, the queued events'
// bell, a test's own), so the next turn of a loop that gathers its ready callbacks in one
// list finds more than that list ever held. allRead runs once every one has been read.
inline std::unique_ptr<RunLoopDescriptors> ringMoreThanEverReady (std::function<void()> allRead)
{
    constexpr int count = 64;
    auto descriptors = std::make_unique<RunLoopDescriptors> (count, [then = std::move (allRead)] (int read)
                                                             {
                                                                 if (read == count && then)
                                                                     then(); });
    return descriptors->ring() ? std::move (descriptors) : nullptr;
}

// Runs work inside a descriptor's callback that the framework's own message loop
// dispatches, as the program handles a posted message, a key or a click, with a second
// descriptor ready in the same turn, whose callback that dispatch calls after it. True once
// work has returned and the second descriptor has been read.
inline bool runInsideADispatch (const std::function<void()>& work)
{
    bool worked = false;
    RunLoopDescriptors inside (1, [&] (int)
                               {
                                   work();
                                   worked = true; });
    // Numbered after it (a new descriptor takes the lowest free number): the dispatch
    // calls the ready callbacks in the order of their descriptors.
    RunLoopDescriptors after (1);
    if (inside.first() < 0 || after.first() < inside.first() || ! inside.ring() || ! after.ring())
        return false;

    return runMessageLoopUntil ([&]
                                { return worked && after.read == 1; },
                                hangGuardMs,
                                "the work and the descriptor after it to be dispatched");
}

} // namespace corvane::test

#pragma once

#include "platform/ModalLoop.h"

#include <juce_events/juce_events.h>

#include <fstream>
#include <memory>
#include <string>

namespace corvane::test
{
// How often the calling thread went to sleep of its own accord, each sleep ending in a
// wake-up. Times the kernel took the processor from it while it ran are not counted: a
// busy machine adds those to a thread that does the same work.
inline long long timesThisThreadWoke()
{
    std::ifstream in ("/proc/thread-self/status");
    std::string line;
    const std::string key = "voluntary_ctxt_switches:";
    while (std::getline (in, line))
        if (line.compare (0, key.size(), key) == 0)
            return std::stoll (line.substr (key.size()));
    return 0;
}

// Lets the program run for a span as time goes (a one-shot framework timer ends it),
// the message thread waiting for each event as the program's own loops do, and
// answers how often it was woken meanwhile: a timer anywhere in the program that
// polls shows in it. Message thread only.
inline long long countMessageThreadWakeUps (int spanMs)
{
    auto over = std::make_shared<bool> (false);
    juce::Timer::callAfterDelay (spanMs, [over]
                                 { *over = true; });
    const auto before = timesThisThreadWoke();
    while (! *over)
        corvane::platform::waitForAndDispatchEvents();
    return timesThisThreadWoke() - before;
}

} // namespace corvane::test

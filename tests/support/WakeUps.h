#pragma once

#include "platform/ModalLoop.h"

#include <juce_events/juce_events.h>

#include <fstream>
#include <memory>

namespace corvane::test
{
// How often the kernel has put the calling thread to run (the third figure of its
// schedstat): a thread that sleeps between events counts one a wake-up.
inline long long timesThisThreadRan()
{
    std::ifstream in ("/proc/thread-self/schedstat");
    long long onCpu = 0, waiting = 0, runs = 0;
    in >> onCpu >> waiting >> runs;
    return runs;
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
    const auto before = timesThisThreadRan();
    while (! *over)
        corvane::platform::waitForAndDispatchEvents();
    return timesThisThreadRan() - before;
}

} // namespace corvane::test

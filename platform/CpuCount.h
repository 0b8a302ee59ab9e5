#pragma once

#include "platform/ControlGroups.h"

// The number of processors the program's work is spread over: those the process may
// run on, asked of the system once and kept for the process.
namespace corvane
{
// The processors this process may run on: those its affinity allows (sched_getaffinity:
// taskset, a container's CPU set), and no more than its control groups' CPU quota gives
// (rounded up); at least 1. Asked once; the row pool's threads follow it.
int getUsableCpuCount() noexcept;

// The same, asked now of the given control groups.
int countUsableCpus (const platform::ControlGroupFiles& files) noexcept;

// getUsableCpuCount, unless a ScopedCpuCountOverride is alive.
int getCpuCount() noexcept;

// While alive, getCpuCount answers the given count (at least 1): lets tests choose how
// many bands the band drivers split a picture into.
class ScopedCpuCountOverride
{
public:
    explicit ScopedCpuCountOverride (int count) noexcept;
    ~ScopedCpuCountOverride();
    ScopedCpuCountOverride (const ScopedCpuCountOverride&) = delete;
    ScopedCpuCountOverride& operator= (const ScopedCpuCountOverride&) = delete;

private:
    int previous;
};

} // namespace corvane

#pragma once

#include "MinidumpWriter.h"

namespace corvane::platform
{
// Holds every thread of another process still with ptrace, all but one of them, and
// reads their registers; the threads go on when this is destroyed (or when this
// process ends). Threads that end or cannot be traced are left out. Meant for the
// helper process of the crash handler: async-signal-safe, static storage, one
// instance at a time.
class ThreadStopper
{
public:
    ThreadStopper (pid_t processId, pid_t threadToLeave);
    ~ThreadStopper();

    const StoppedThread* threads() const;
    int count() const;

private:
    ThreadStopper (const ThreadStopper&) = delete;
    ThreadStopper& operator= (const ThreadStopper&) = delete;
};

} // namespace corvane::platform

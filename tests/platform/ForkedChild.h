#pragma once

#include "support/TempHome.h"

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane::test
{
// Runs body in a forked child (without core files), which ends with _exit (0) if the
// body returns. The destructor kills a child that is still running.
class ForkedChild
{
public:
    explicit ForkedChild (const std::function<void()>& body)
    {
        childPid = fork();

        if (childPid == 0)
        {
            const rlimit noCore { 0, 0 };
            setrlimit (RLIMIT_CORE, &noCore);
            body();
            _exit (0);
        }
    }

    ~ForkedChild()
    {
        if (isRunning())
        {
            kill (childPid, SIGKILL);
            waitpid (childPid, &exitStatus, 0);
        }
    }

    pid_t pid() const { return childPid; }
    int status() const { return exitStatus; }

    bool isRunning()
    {
        if (childPid <= 0 || ended)
            return false;

        ended = waitpid (childPid, &exitStatus, WNOHANG) == childPid;
        return ! ended;
    }

    // True once the child has ended, false when it still runs after the suite's hang guard.
    bool waitForEnd()
    {
        return waitUntil ([this]
                          { return ! isRunning(); })
               && ended;
    }

private:
    pid_t childPid = -1;
    int exitStatus = 0;
    bool ended = false;

    ForkedChild (const ForkedChild&) = delete;
    ForkedChild& operator= (const ForkedChild&) = delete;
};

} // namespace corvane::test

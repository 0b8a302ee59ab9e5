#pragma once

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <poll.h>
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

// A pipe from a forked child to the test: the child says what it reached.
class Reports
{
public:
    Reports() { EXPECT_EQ (::pipe (fds), 0); }
    ~Reports()
    {
        ::close (fds[0]);
        if (fds[1] >= 0)
            ::close (fds[1]);
    }

    void send (char what) { [[maybe_unused]] const auto written = ::write (fds[1], &what, 1); }

    // Once the child is forked the test keeps no writing end: a child that ended without
    // its report ends the reports at once instead of after the hang guard.
    void forked()
    {
        ::close (fds[1]);
        fds[1] = -1;
    }

    // The next report, or 0 when none comes within the hang guard or the child ended.
    char next()
    {
        pollfd readable { fds[0], POLLIN, 0 };
        char what = 0;
        if (::poll (&readable, 1, hangGuardMs) == 1 && ::read (fds[0], &what, 1) == 1)
            return what;
        return 0;
    }

private:
    int fds[2] = { -1, -1 };

    Reports (const Reports&) = delete;
    Reports& operator= (const Reports&) = delete;
};

} // namespace corvane::test

#include "platform/TerminationRequests.h"
#include "ForkedChild.h"

#include <gtest/gtest.h>

#include <poll.h>

using namespace corvane;
using namespace std::chrono_literals;

namespace
{
// A pipe from a forked child to the test: the child says what it reached.
class Reports
{
public:
    Reports() { EXPECT_EQ (::pipe (fds), 0); }
    ~Reports()
    {
        ::close (fds[0]);
        ::close (fds[1]);
    }

    void send (char what) { [[maybe_unused]] const auto written = ::write (fds[1], &what, 1); }

    // The next report, or 0 when none comes within the hang guard.
    char next()
    {
        pollfd readable { fds[0], POLLIN, 0 };
        char what = 0;
        if (::poll (&readable, 1, test::hangGuardMs) == 1 && ::read (fds[0], &what, 1) == 1)
            return what;
        return 0;
    }

private:
    int fds[2] = { -1, -1 };
};

// Blocks until a request has come: the program's message loop waits for the same.
void waitForARequest()
{
    pollfd readable { platform::terminationRequestDescriptor(), POLLIN, 0 };
    while (::poll (&readable, 1, -1) != 1)
    {
    }
}

// What a message thread does that is busy with something else: it never comes back.
[[noreturn]] void stayBusy()
{
    for (;;)
        ::pause();
}

bool endedBy (test::ForkedChild& child, int signalNumber)
{
    return child.waitForEnd() && WIFSIGNALED (child.status()) && WTERMSIG (child.status()) == signalNumber;
}
} // namespace

// Whatever the message thread does, a second request ends the program at once, as the
// signal itself would, whichever of the three signals it is.
TEST (TerminationRequests, ASecondRequestEndsABusyProgramAtOnce)
{
    for (const int signalNumber : { SIGTERM, SIGINT, SIGHUP })
    {
        Reports reports;
        test::ForkedChild child ([&]
                                 {
                                     platform::installTerminationHandler (24h);
                                     reports.send ('i');
                                     waitForARequest();
                                     reports.send ('r');
                                     stayBusy(); });

        ASSERT_EQ (reports.next(), 'i') << signalNumber;
        ::kill (child.pid(), signalNumber);
        ASSERT_EQ (reports.next(), 'r') << signalNumber;
        EXPECT_TRUE (child.isRunning()) << signalNumber;

        ::kill (child.pid(), signalNumber);
        EXPECT_TRUE (endedBy (child, signalNumber)) << signalNumber;
    }
}

// A first request nobody takes up ends the program once its grace is over; one the
// message thread took up is not ended by it (the grace's signal, sent here at once,
// stands for a grace that ran out after the request was taken).
TEST (TerminationRequests, TheGraceEndsOnlyARequestNobodyTookUp)
{
    {
        Reports reports;
        test::ForkedChild busy ([&]
                                {
                                    platform::installTerminationHandler (1ms);
                                    reports.send ('i');
                                    stayBusy(); });
        ASSERT_EQ (reports.next(), 'i');
        ::kill (busy.pid(), SIGHUP);
        EXPECT_TRUE (endedBy (busy, SIGHUP));
    }

    Reports reports;
    test::ForkedChild taking ([&]
                              {
                                  platform::installTerminationHandler (24h);
                                  reports.send ('i');
                                  waitForARequest();
                                  if (! platform::takeTerminationRequest() || platform::takeTerminationRequest())
                                      _exit (3);
                                  ::raise (SIGALRM);
                                  reports.send ('s'); });
    ASSERT_EQ (reports.next(), 'i');
    ::kill (taking.pid(), SIGTERM);
    EXPECT_EQ (reports.next(), 's');
    ASSERT_TRUE (taking.waitForEnd());
    EXPECT_TRUE (WIFEXITED (taking.status()) && WEXITSTATUS (taking.status()) == 0) << taking.status();
}

#include "platform/TerminationRequests.h"
#include "ForkedChild.h"

#include <gtest/gtest.h>

#include <chrono>
#include <poll.h>
#include <string>

using namespace corvane;
using namespace std::chrono_literals;

namespace
{
// The three signals as a program started from a terminal has them, however the test
// itself was started (nohup, a shell's `&` leave some ignored): for each forked child.
void startAsFromATerminal()
{
    for (const int signalNumber : { SIGTERM, SIGINT, SIGHUP })
        ::signal (signalNumber, SIG_DFL);
}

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
// signal itself would, whichever of the three signals it is, and whether or not the
// first was taken up already.
TEST (TerminationRequests, ASecondRequestEndsABusyProgramAtOnce)
{
    for (const bool firstTaken : { false, true })
    {
        for (const int signalNumber : { SIGTERM, SIGINT, SIGHUP })
        {
            SCOPED_TRACE ((firstTaken ? "the first taken up, signal " : "the first waiting, signal ") + std::to_string (signalNumber));
            test::Reports reports;
            test::ForkedChild child ([&]
                                     {
                                         startAsFromATerminal();
                                         platform::installTerminationHandler (24h);
                                         reports.send ('i');
                                         waitForARequest();
                                         if (firstTaken && ! platform::takeTerminationRequest())
                                             _exit (3);
                                         reports.send ('r');
                                         // A second request taken as a first would wake it.
                                         if (firstTaken)
                                         {
                                             waitForARequest();
                                             _exit (4);
                                         }
                                         stayBusy(); });
            reports.forked();

            ASSERT_EQ (reports.next(), 'i');
            ::kill (child.pid(), signalNumber);
            ASSERT_EQ (reports.next(), 'r');
            EXPECT_TRUE (child.isRunning());

            ::kill (child.pid(), signalNumber);
            EXPECT_TRUE (endedBy (child, signalNumber)) << child.status();
        }
    }
}

// A first request nobody takes up ends the program once its grace is over; one the
// message thread took up is not ended by it (the grace's signal, sent here at once,
// stands for a grace that ran out after the request was taken).
TEST (TerminationRequests, TheGraceEndsOnlyARequestNobodyTookUp)
{
    {
        // The grace runs for what it was asked once the request came: not for the
        // default's 5 s, nor in another unit (read off the grace's timer, so a loaded
        // machine cannot make it look longer).
        constexpr auto grace = 1h;
        test::Reports reports;
        test::ForkedChild busy ([&]
                                {
                                    startAsFromATerminal();
                                    platform::installTerminationHandler (grace);
                                    reports.send (platform::terminationGraceLeft() == 0ns ? 'i' : 'x');
                                    waitForARequest();
                                    const auto left = platform::terminationGraceLeft();
                                    reports.send (left > grace - 10min && left <= grace ? 'g' : 'x');
                                    stayBusy(); });
        reports.forked();
        ASSERT_EQ (reports.next(), 'i');
        ::kill (busy.pid(), SIGHUP);
        EXPECT_EQ (reports.next(), 'g');
        ::kill (busy.pid(), SIGKILL);
        EXPECT_TRUE (endedBy (busy, SIGKILL));
    }

    {
        // And then ends it, not before.
        constexpr auto grace = 200ms;
        test::Reports reports;
        test::ForkedChild busy ([&]
                                {
                                    startAsFromATerminal();
                                    platform::installTerminationHandler (grace);
                                    reports.send ('i');
                                    stayBusy(); });
        reports.forked();
        ASSERT_EQ (reports.next(), 'i');
        const auto sent = std::chrono::steady_clock::now();
        ::kill (busy.pid(), SIGHUP);
        EXPECT_TRUE (endedBy (busy, SIGHUP));
        EXPECT_GE (std::chrono::steady_clock::now() - sent, grace);
    }

    test::Reports reports;
    test::ForkedChild taking ([&]
                              {
                                  startAsFromATerminal();
                                  platform::installTerminationHandler (24h);
                                  reports.send ('i');
                                  waitForARequest();
                                  if (! platform::takeTerminationRequest() || platform::takeTerminationRequest())
                                      _exit (3);
                                  ::raise (SIGALRM);
                                  reports.send ('s'); });
    reports.forked();
    ASSERT_EQ (reports.next(), 'i');
    ::kill (taking.pid(), SIGTERM);
    EXPECT_EQ (reports.next(), 's');
    ASSERT_TRUE (taking.waitForEnd());
    EXPECT_TRUE (WIFEXITED (taking.status()) && WEXITSTATUS (taking.status()) == 0) << taking.status();
}

// A hang-up or an interrupt the program was started with ignored (nohup, a shell's `&`)
// stays ignored: the program lives on, and a later SIGTERM is its first request. SIGTERM
// itself is taken whatever it was.
TEST (TerminationRequests, AnInheritedIgnoreOfHangUpsAndInterruptsIsKept)
{
    const struct
    {
        int ignored;
        bool kept;
        int second; // a request after the first, which ends the program
    } cases[] = { { SIGHUP, true, SIGINT }, { SIGINT, true, SIGHUP }, { SIGTERM, false, SIGHUP } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ignored);
        test::Reports reports;
        test::ForkedChild child ([&]
                                 {
                                     startAsFromATerminal();
                                     ::signal (c.ignored, SIG_IGN);
                                     platform::installTerminationHandler (24h);
                                     reports.send ('i');
                                     waitForARequest();
                                     if (! platform::takeTerminationRequest())
                                         _exit (3);
                                     reports.send ('r');
                                     stayBusy(); });
        reports.forked();

        ASSERT_EQ (reports.next(), 'i');
        ::kill (child.pid(), c.ignored);
        if (c.kept)
            ::kill (child.pid(), SIGTERM);
        EXPECT_EQ (reports.next(), 'r');

        // The other two are requests still.
        ::kill (child.pid(), c.second);
        EXPECT_TRUE (endedBy (child, c.second)) << child.status();
    }
}

namespace
{
volatile std::sig_atomic_t toolkitTookAnInterrupt = 0;

extern "C" void onToolkitsInterrupt (int)
{
    toolkitTookAnInterrupt = 1;
}

// What the toolkit's message manager does as it is made: it takes SIGINT for itself.
void takeInterruptsLikeTheToolkit()
{
    struct sigaction action = {};
    action.sa_handler = onToolkitsInterrupt;
    sigemptyset (&action.sa_mask);
    sigaction (SIGINT, &action, nullptr);
}
} // namespace

// The toolkit takes SIGINT over while it is set up: once that is done, an interrupt is a
// request again (one that came in the middle of it too), and one the program was started
// ignoring is ignored again.
TEST (TerminationRequests, TheToolkitsSetUpLeavesTheProgramsHandlersInForce)
{
    const struct
    {
        const char* what;
        bool duringSetUp, inheritedIgnore;
        char reported; // 'r': a request, 'k': kept ignored
    } cases[] = {
        { "an interrupt during the set-up", true, false, 'r' },
        { "an interrupt after it", false, false, 'r' },
        { "an interrupt ignored from the start", false, true, 'k' },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        test::Reports reports;
        test::ForkedChild child ([&]
                                 {
                                     startAsFromATerminal();
                                     if (c.inheritedIgnore)
                                         ::signal (SIGINT, SIG_IGN);
                                     platform::installTerminationHandler (24h);
                                     platform::keepTerminationHandlerThrough ([&]
                                                                              {
                                                                                  takeInterruptsLikeTheToolkit();
                                                                                  if (c.duringSetUp)
                                                                                      ::raise (SIGINT); });
                                     if (! c.duringSetUp)
                                         ::raise (SIGINT);

                                     struct sigaction now = {};
                                     sigaction (SIGINT, nullptr, &now);
                                     const bool request = platform::takeTerminationRequest();
                                     if (c.inheritedIgnore)
                                         reports.send (now.sa_handler == SIG_IGN && ! request ? 'k' : 'x');
                                     else
                                         reports.send (request ? 'r' : (toolkitTookAnInterrupt != 0 ? 't' : 'x')); });
        reports.forked();

        EXPECT_EQ (reports.next(), c.reported) << "t: the toolkit's handler took the interrupt";
        EXPECT_TRUE (child.waitForEnd()) << "waited for the child's end";
    }
}

// Something placed under the grace's hold (a batch's picture under its name) is never cut
// short by it: a grace that runs out meanwhile waits, and once it is in place the grace
// ends nothing any more. A placing that fails lets the grace end the program, at once
// when it ran out meanwhile. (The grace's signal, raised by the child, stands for a grace
// that runs out then.)
TEST (TerminationRequests, TheGraceNeverEndsTheProgramOnceSomethingIsPlaced)
{
    const struct
    {
        const char* what;
        bool requestFirst, graceDuring, placed;
        const char* reported; // what the child says before it ends
        bool endedBySignal;
    } cases[] = {
        { "the grace runs out while it is placed", true, true, true, "pa", false },
        { "the grace runs out while a placing fails", true, true, false, "", true },
        { "a placing that fails", true, false, false, "f", true },
        { "a request after the placing", false, false, true, "pa", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        test::Reports reports;
        test::ForkedChild child ([&]
                                 {
                                     startAsFromATerminal();
                                     platform::installTerminationHandler (24h);
                                     reports.send ('i');
                                     if (c.requestFirst)
                                         waitForARequest();
                                     const bool placed = platform::placeUncutByTheGrace ([&]
                                                                                         {
                                                                                             if (c.graceDuring)
                                                                                                 ::raise (SIGALRM);
                                                                                             return c.placed; });
                                     reports.send (placed ? 'p' : 'f');
                                     if (! c.requestFirst)
                                         waitForARequest();
                                     ::raise (SIGALRM);
                                     reports.send ('a'); });
        reports.forked();

        ASSERT_EQ (reports.next(), 'i') << "waited for the child's start";
        if (c.requestFirst)
            ::kill (child.pid(), SIGTERM);
        std::string said;
        for (char what; (what = reports.next()) != 0;)
        {
            said += what;
            if (what == 'p' && ! c.requestFirst)
                ::kill (child.pid(), SIGTERM);
        }
        EXPECT_EQ (said, c.reported);

        if (c.endedBySignal)
            EXPECT_TRUE (endedBy (child, SIGTERM)) << child.status();
        else
        {
            ASSERT_TRUE (child.waitForEnd()) << "waited for the child's end";
            EXPECT_TRUE (WIFEXITED (child.status()) && WEXITSTATUS (child.status()) == 0) << child.status();
        }
    }
}

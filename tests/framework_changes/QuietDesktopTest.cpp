#include "framework_changes/QuietDesktop.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cerrno>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using corvane::quiet_desktop_detail::ForkFunction;

namespace
{
// The exit code of a child made through forkWith that ends at once with code, or -1.
int exitCodeOfChild (ForkFunction forkWith, int code)
{
    const pid_t child = forkWith();
    if (child == 0)
        ::_exit (code);

    int status = 0;
    if (child < 0 || ::waitpid (child, &status, 0) != child)
        return -1;
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

pid_t programsFork()
{
    return ::fork();
}
} // namespace

// The toolkit starts its programs through the program's fork, which refuses them on the
// thread that makes the desktop, and only while it does: after a throw too.
TEST (QuietDesktop, ProcessesAreRefusedOnThisThreadOnlyWhileTheWorkRuns)
{
    bool toolkitStarted = true;
    pid_t refused = 0;
    int refusal = 0, otherThreads = -1;

    EXPECT_THROW (corvane::withProcessesRefused ([&]
                                                 {
                                                     juce::ChildProcess helper;
                                                     toolkitStarted = helper.start ("/bin/true");

                                                     refused = ::fork();
                                                     if (refused == 0)
                                                         ::_exit (0);
                                                     refusal = errno;

                                                     std::thread other ([&]
                                                                        { otherThreads = exitCodeOfChild (programsFork, 3); });
                                                     other.join();

                                                     throw std::runtime_error ("the desktop could not be made"); }),
                  std::runtime_error);

    EXPECT_FALSE (toolkitStarted) << "the toolkit no longer starts its programs through fork";
    EXPECT_EQ (refused, -1);
    EXPECT_EQ (refusal, EAGAIN);
    EXPECT_EQ (otherThreads, 3);

    EXPECT_EQ (exitCodeOfChild (programsFork, 7), 7);
    juce::ChildProcess helper;
    ASSERT_TRUE (helper.start (juce::StringArray { "/bin/sh", "-c", "exit 5" }));
    ASSERT_TRUE (helper.waitForProcessToFinish (corvane::test::hangGuardMs));
    EXPECT_EQ (helper.getExitCode(), 5u);
}

// Where the dynamic linker finds no fork behind the program's, the C library's serves.
TEST (QuietDesktop, WithoutAForkFoundBehindItTheLibrarysServes)
{
    const auto fallback = corvane::quiet_desktop_detail::forkBehind (nullptr);
    ASSERT_NE (fallback, nullptr);
    EXPECT_EQ (exitCodeOfChild (fallback, 9), 9);

    EXPECT_EQ (corvane::quiet_desktop_detail::forkBehind (&programsFork), &programsFork);
}

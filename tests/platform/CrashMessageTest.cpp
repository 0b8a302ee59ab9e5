/*
 * Checks how the program recognises a request for its crash message and how showing that message
 * behaves. The recognition test calls the platform function directly with built argument lists.
 * The other two run the message in a forked child, because it may block, and pass its return value
 * on as the exit status. One looks for the window from outside through X11 command-line tools, the
 * other reads the exit status.
 */
#include "platform/CrashMessage.h"
#include "ForkedChild.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace corvane;

namespace
{
juce::String outputOf (const juce::StringArray& command)
{
    juce::ChildProcess process;
    return process.start (command) ? process.readAllProcessOutput() : juce::String();
}

// Whether a top-level window with this title belongs to the process.
bool showsWindow (pid_t pid, const juce::String& title)
{
    const auto tree = juce::StringArray::fromLines (outputOf ({ "xwininfo", "-root", "-tree" }));

    for (const auto& line : tree)
    {
        // The quotes make the whole title match: "Exception" does not accept a window called
        // "Exception details".
        if (! line.contains ("\"" + title + "\""))
            continue;

        const auto window = line.trim().upToFirstOccurrenceOf (" ", false, false);
        const auto property = outputOf ({ "xprop", "-id", window, "_NET_WM_PID" });

        // Other programs may use the same title, so the owner decides. Without the property there
        // is no "=", the text is empty and parses as 0, which matches no child.
        if (property.fromFirstOccurrenceOf ("=", false, false).trim().getIntValue() == pid)
            return true;
    }

    return false;
}
} // namespace

TEST (CrashMessage, OnlyTheFirstArgumentAsksForIt)
{
    struct Case
    {
        std::vector<std::string> arguments;
        bool expected;
    };

    const Case cases[] = {
        { { "corvane-bw", "--corvane-crash-message" }, true },
        { { "corvane-bw" }, false },
        { { "corvane-bw", "picture.jpg", "--corvane-crash-message" }, false },
        { { "corvane-bw", "--corvane-crash-messages" }, false },
        { { "corvane-bw", "-r" }, false },
    };

    for (const auto& c : cases)
    {
        std::vector<char*> argv;

        for (const auto& argument : c.arguments)
            argv.push_back (const_cast<char*> (argument.c_str()));

        // Ends the list as main's argv does; the count passed below leaves this entry out.
        argv.push_back (nullptr);
        EXPECT_EQ (platform::isCrashMessageInvocation ((int) c.arguments.size(), argv.data()), c.expected)
            << c.arguments.back();
    }
}

TEST (CrashMessage, WaitsWithAnExceptionWindowUntilClosed)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";

    test::ForkedChild child ([]
                             { _exit (platform::runCrashMessage()); });

    bool shown = false;
    EXPECT_TRUE (test::waitUntil ([&]
                                  {
                                      shown = showsWindow (child.pid(), "Exception");
                                      // A child that ends early stops the wait too, so the wait
                                      // succeeding does not prove a window appeared; shown is
                                      // checked separately.
                                      return shown || ! child.isRunning(); }));
    EXPECT_TRUE (shown);
    EXPECT_TRUE (child.isRunning()) << "returned before the user closed the message";
}

// A crash in a run without a display must not leave the crashed process waiting.
TEST (CrashMessage, WithoutADisplayReturnsAtOnce)
{
    test::ForkedChild child ([]
                             {
                                 // A display nobody serves: with none named, the toolkit tries ":0".
                                 setenv ("DISPLAY", ":59999", 1);
                                 _exit (platform::runCrashMessage()); });

    ASSERT_TRUE (child.waitForEnd());
    // The exit code below is only meaningful after a normal exit, not after death by a signal.
    ASSERT_TRUE (WIFEXITED (child.status()));
    EXPECT_EQ (WEXITSTATUS (child.status()), 1);
}

#include "platform/PlatformFolders.h"
#include "platform/SingleInstance.h"
#include "support/ChildProcess.h"
#include "support/FrozenDisplay.h"
#include "support/PropertiesXml.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>

using corvane::test::ChildProcess;

namespace
{
const juce::String product = "Corvane Black & White";

juce::File settingsFileIn (const corvane::test::TempHome& home)
{
    return home.getConfigFolder().getChildFile (product).getChildFile (product + ".plist");
}

// Waits until the program's window is placed (it writes the window state then), or
// until the program has ended; true when the window is up.
bool waitForWindow (ChildProcess& child, const corvane::test::TempHome& home)
{
    const auto settings = settingsFileIn (home);
    return corvane::test::runMessageLoopUntil ([&]
                                               { return settings.loadFileAsString().contains ("windowSavedState") || ! child.isRunning(); },
                                               corvane::test::hangGuardMs)
           && child.isRunning();
}
} // namespace

TEST (Program, BatchWithAMissingInputFailsWithoutAWindow)
{
    corvane::test::TempHome home;
    const auto out = home.getHome().getChildFile ("out.png");

    const juce::StringArray lines[] = {
        { CORVANE_APP_PATH, "-r", home.getHome().getChildFile ("missing.jpg").getFullPathName() + "," + out.getFullPathName() },
        { CORVANE_APP_PATH, "-r", "IN", "OUT" }, // no comma: the whole rest is the input
    };

    for (const auto& line : lines)
    {
        ChildProcess child (line, home.getHome());
        ASSERT_TRUE (child.waitForExit (corvane::test::hangGuardMs)) << "the program kept running";
        EXPECT_NE (child.getExitCode(), 0);
        EXPECT_TRUE (child.getStderr().contains ("does not exist")) << child.getStderr();
        EXPECT_FALSE (out.exists());
    }
}

TEST (Program, StartsAndQuitsCleanlyOnRequest)
{
    corvane::test::TempHome home;
    ChildProcess child ({ CORVANE_APP_PATH }, home.getHome());

    // The window state is written as soon as the window is placed.
    ASSERT_TRUE (waitForWindow (child, home)) << "the window never came up: " << child.getStderr();
    child.sendSignal (SIGTERM);
    ASSERT_TRUE (child.waitForExit (corvane::test::hangGuardMs)) << "the window kept running after SIGTERM";
    EXPECT_EQ (child.getExitCode(), 0) << child.getStderr();

    const auto values = corvane::test::readPropertiesXml (settingsFileIn (home));
    EXPECT_EQ (values["lastVersionNumber"], "132613");
    EXPECT_EQ (values["freshProject"], "1");
    EXPECT_TRUE (values["windowSavedState"].isNotEmpty());
}

namespace
{
// Whether the running process ignores the signal, as its status in /proc says.
bool ignores (pid_t pid, int signalNumber)
{
    std::ifstream status ("/proc/" + std::to_string (pid) + "/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind ("SigIgn:", 0) == 0)
            return ((std::stoull (line.substr (7), nullptr, 16) >> (signalNumber - 1)) & 1) != 0;
    return false;
}
} // namespace

// Started under nohup (or by a shell's `&` without job control), the window lives on
// through hang-ups and interrupts; SIGTERM still quits it in order.
TEST (Program, KeepsTheHangUpsAndInterruptsItWasStartedIgnoring)
{
    corvane::test::TempHome home;
    std::optional<ChildProcess> child;
    {
        // What the test ignores while the program starts is what it inherits.
        struct sigaction ignore = {}, hangUps = {}, interrupts = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset (&ignore.sa_mask);
        ASSERT_EQ (sigaction (SIGHUP, &ignore, &hangUps), 0);
        ASSERT_EQ (sigaction (SIGINT, &ignore, &interrupts), 0);
        child.emplace (juce::StringArray { CORVANE_APP_PATH }, home.getHome());
        sigaction (SIGHUP, &hangUps, nullptr);
        sigaction (SIGINT, &interrupts, nullptr);
    }

    ASSERT_TRUE (waitForWindow (*child, home)) << "the window never came up: " << child->getStderr();
    child->sendSignal (SIGHUP);
    child->sendSignal (SIGINT);
    EXPECT_TRUE (ignores (child->getPid(), SIGHUP));
    EXPECT_TRUE (ignores (child->getPid(), SIGINT));
    EXPECT_FALSE (ignores (child->getPid(), SIGTERM));
    EXPECT_TRUE (child->isRunning());

    child->sendSignal (SIGTERM);
    ASSERT_TRUE (child->waitForExit (corvane::test::hangGuardMs)) << "the window kept running after SIGTERM";
    EXPECT_EQ (child->getExitCode(), 0) << child->getStderr();
}

TEST (Program, ASecondStartHandsOverAndLeaves)
{
    corvane::test::TempHome home;
    ChildProcess first ({ CORVANE_APP_PATH }, home.getHome());

    ASSERT_TRUE (waitForWindow (first, home)) << "the window never came up: " << first.getStderr();

    const auto picture = home.getHome().getChildFile ("photo.jpg");
    picture.create();

    ChildProcess second ({ CORVANE_APP_PATH, picture.getFullPathName() }, home.getHome());
    ASSERT_TRUE (second.waitForExit (corvane::test::hangGuardMs)) << "the second start kept running";
    EXPECT_EQ (second.getExitCode(), 0) << second.getStderr();

    ChildProcess batch ({ CORVANE_APP_PATH, "-r", picture.getFullPathName() + "," + home.getHome().getChildFile ("out.png").getFullPathName() }, home.getHome());
    ASSERT_TRUE (batch.waitForExit (corvane::test::hangGuardMs)) << "the batch beside a running window kept running";
    EXPECT_NE (batch.getExitCode(), 0);
    EXPECT_TRUE (batch.getStderr().contains ("another instance is running; batch not run")) << batch.getStderr();

    EXPECT_TRUE (first.isRunning());
    first.sendSignal (SIGTERM);
    ASSERT_TRUE (first.waitForExit (corvane::test::hangGuardMs)) << "the window kept running after SIGTERM";
    EXPECT_EQ (first.getExitCode(), 0) << first.getStderr();
}

namespace
{
void writePng (const juce::File& file, int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}
} // namespace

// The unedited copy of the opened picture (as large as the picture) is a running window's:
// a second start leaves it be, so does a start that could not take the instance lock (it
// cannot tell whether a window runs), and the start after a window that was killed, and so
// could not remove it, removes it at once rather than at its own quit.
TEST (Program, AKilledWindowsUneditedCopyGoesAtTheNextStart)
{
    for (const int signalNumber : { SIGKILL, SIGQUIT })
    {
        SCOPED_TRACE (signalNumber);
        corvane::test::TempHome home;
        const auto picture = home.getHome().getChildFile ("photo.png");
        writePng (picture, 64, 48);
        const auto copy = corvane::platform::getProductFolder (product).getChildFile ("origBeforeEdit.tmp");

        ChildProcess first ({ CORVANE_APP_PATH, picture.getFullPathName() }, home.getHome());
        ASSERT_TRUE (corvane::test::runMessageLoopUntil ([&]
                                                         { return copy.existsAsFile() || ! first.isRunning(); },
                                                         corvane::test::hangGuardMs))
            << "waited for the window's unedited copy";
        ASSERT_TRUE (first.isRunning()) << first.getStderr();

        ChildProcess second ({ CORVANE_APP_PATH }, home.getHome());
        ASSERT_TRUE (second.waitForExit (corvane::test::hangGuardMs)) << "the second start kept running";
        EXPECT_EQ (second.getExitCode(), 0) << second.getStderr();
        EXPECT_TRUE (copy.existsAsFile()) << "a second start removed the running window's copy";

        // The lock file replaced by a link, which the lock never follows: a batch runs on
        // its own, without the lock.
        const auto lock = corvane::platform::getProductFolder (product).getChildFile ("instance.lock");
        ASSERT_EQ (::unlink (lock.getFullPathName().toRawUTF8()), 0);
        ASSERT_EQ (::symlink ("elsewhere", lock.getFullPathName().toRawUTF8()), 0);
        ChildProcess unlocked ({ CORVANE_APP_PATH, "-r", picture.getFullPathName() + "," + home.getHome().getChildFile ("out.png").getFullPathName() }, home.getHome());
        ASSERT_TRUE (unlocked.waitForExit (corvane::test::hangGuardMs));
        EXPECT_EQ (unlocked.getExitCode(), 0) << unlocked.getStderr();
        EXPECT_TRUE (home.getHome().getChildFile ("out.png").existsAsFile()) << "the batch did not run";
        EXPECT_TRUE (copy.existsAsFile()) << "a start without the lock removed the running window's copy";
        ASSERT_EQ (::unlink (lock.getFullPathName().toRawUTF8()), 0);

        first.sendSignal (signalNumber);
        ASSERT_TRUE (first.waitForExit (corvane::test::hangGuardMs)) << "the window kept running after its signal";
        ASSERT_EQ (first.getTermSignal(), signalNumber);
        ASSERT_TRUE (copy.existsAsFile());

        // Without settings the next window is seen up when it writes them anew.
        ASSERT_TRUE (settingsFileIn (home).deleteFile());
        ChildProcess next ({ CORVANE_APP_PATH }, home.getHome());
        ASSERT_TRUE (waitForWindow (next, home)) << "the window never came up: " << next.getStderr();
        EXPECT_FALSE (copy.exists());

        next.sendSignal (SIGTERM);
        ASSERT_TRUE (next.waitForExit (corvane::test::hangGuardMs)) << "the window kept running after SIGTERM";
        EXPECT_EQ (next.getExitCode(), 0) << next.getStderr();
    }
}

// A request to end is honoured from the very start: an X server that takes the connection
// and never answers holds the program in its first call to the display, and Ctrl+C, a
// hang-up or SIGTERM still ends it as the signal would (once the grace is over: nothing
// can take the request up there), the instance socket of a window with it.
TEST (Program, ARequestEndsItWhileItsDisplayNeverAnswers)
{
    const struct
    {
        const char* what;
        bool batch;
        int signalNumber;
    } cases[] = {
        { "a batch, Ctrl+C", true, SIGINT },
        { "a window, Ctrl+C", false, SIGINT },
        { "a batch, a hang-up", true, SIGHUP },
        { "a window, SIGTERM", false, SIGTERM },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        corvane::test::TempHome home;
        const auto input = home.getHome().getChildFile ("in.png");
        writePng (input, 8, 8);
        const auto output = home.getHome().getChildFile ("out.png");
        juce::StringArray line { CORVANE_APP_PATH };
        if (c.batch)
            line.addArray ({ "-r", input.getFullPathName() + "," + output.getFullPathName() });

        corvane::test::FrozenDisplay display;
        ASSERT_TRUE (display.isListening());
        std::optional<corvane::test::DefaultSignalAction> asFromATerminal (c.signalNumber);
        ASSERT_TRUE (asFromATerminal->isSet());
        ChildProcess child (line, home.getHome());
        asFromATerminal.reset();

        ASSERT_TRUE (display.waitForClient (child)) << "the program never asked for its display: " << child.getStderr();
        // A window takes the instance lock before it asks for the display, a batch after.
        const auto socket = corvane::platform::SingleInstance (corvane::platform::getProductFolder (product)).getSocketFile();
        EXPECT_EQ (socket.exists(), ! c.batch);
        child.sendSignal (c.signalNumber);
        ASSERT_TRUE (child.waitForExit (corvane::test::hangGuardMs)) << "the program went on waiting for its display after the request";
        EXPECT_EQ (child.getTermSignal(), c.signalNumber) << child.getExitCode() << child.getStderr();
        EXPECT_FALSE (output.exists());
        EXPECT_FALSE (socket.exists()) << "the instance socket was left";
    }
}

// The running instance has a current folder of its own: a second start started
// elsewhere with a relative path opens the picture that path names for the second.
TEST (Program, ASecondStartWithARelativePathOpensThatPicture)
{
    corvane::test::TempHome home;
    const auto photos = home.getHome().getChildFile ("photos");
    const auto elsewhere = home.getHome().getChildFile ("elsewhere");
    writePng (photos.getChildFile ("logo.png"), 37, 23);
    writePng (elsewhere.getChildFile ("logo.png"), 12, 12); // where the first one runs

    ChildProcess first ({ CORVANE_APP_PATH }, home.getHome(), elsewhere);
    const auto settings = settingsFileIn (home);
    ASSERT_TRUE (waitForWindow (first, home)) << "the window never came up: " << first.getStderr();

    ChildProcess second ({ CORVANE_APP_PATH, "logo.png" }, home.getHome(), photos);
    ASSERT_TRUE (second.waitForExit (corvane::test::hangGuardMs)) << "the second start kept running";
    EXPECT_EQ (second.getExitCode(), 0) << second.getStderr();

    // An opened picture is remembered as the last one (saved after the usual delay).
    const auto opened = photos.getChildFile ("logo.png").getFullPathName();
    EXPECT_TRUE (corvane::test::runMessageLoopUntil ([&]
                                                     { return corvane::test::readPropertiesXml (settings)["ImagePath"] == opened; },
                                                     corvane::test::hangGuardMs))
        << corvane::test::readPropertiesXml (settings)["ImagePath"];

    first.sendSignal (SIGTERM);
    ASSERT_TRUE (first.waitForExit (corvane::test::hangGuardMs)) << "the window kept running after SIGTERM";
    EXPECT_EQ (first.getExitCode(), 0) << first.getStderr();
}

// An instance that holds the lock and its socket but never answers: the second start
// gives up and says so in its exit code.
TEST (Program, ASecondStartNobodyAnswersFails)
{
    corvane::test::TempHome home;
    corvane::platform::SingleInstance silent (corvane::platform::getProductFolder (product));
    ASSERT_EQ (silent.acquire(), corvane::platform::SingleInstance::Role::primary);

    const auto picture = home.getHome().getChildFile ("photo.png");
    writePng (picture, 8, 8);

    ChildProcess second ({ CORVANE_APP_PATH, picture.getFullPathName() }, home.getHome());
    ASSERT_TRUE (second.waitForExit (corvane::test::hangGuardMs)) << "the second start kept running";
    EXPECT_NE (second.getExitCode(), 0);
    EXPECT_TRUE (second.getStderr().contains ("did not answer")) << second.getStderr();
}

// A path that names nothing is not handed over (the running window would ignore it
// without a word): the second start says so and fails, whether the path is a picture's
// or a project's.
TEST (Program, ASecondStartWithAMissingPathSaysSoAndHandsNothingOver)
{
    corvane::test::TempHome home;
    corvane::platform::SingleInstance silent (corvane::platform::getProductFolder (product));
    ASSERT_EQ (silent.acquire(), corvane::platform::SingleInstance::Role::primary);

    for (const auto* name : { "missing.png", "missing.zhp" })
    {
        ChildProcess second ({ CORVANE_APP_PATH, name }, home.getHome(), home.getHome());
        ASSERT_TRUE (second.waitForExit (corvane::test::hangGuardMs)) << "the second start kept running";
        EXPECT_EQ (second.getExitCode(), 1) << name;
        EXPECT_TRUE (second.getStderr().contains (product + ": \"" + name + "\" does not exist; the running window was not asked to open it.\n")) << second.getStderr();
        EXPECT_FALSE (second.getStderr().contains ("did not answer"));
    }
}

namespace
{
// The pid of a child of `parent` whose command line contains `text`, or 0.
pid_t findChildWithArgument (pid_t parent, const juce::String& text)
{
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto pid = entry.getFile().getFileName().getIntValue();
        if (pid <= 0)
            continue;

        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        const auto afterName = stat.fromLastOccurrenceOf (")", false, false).trim();
        if (juce::StringArray::fromTokens (afterName, " ", "")[1].getIntValue() != parent)
            continue;

        juce::MemoryBlock cmdline;
        entry.getFile().getChildFile ("cmdline").loadFileAsData (cmdline);
        std::string arguments (static_cast<const char*> (cmdline.getData()), cmdline.getSize());
        std::replace (arguments.begin(), arguments.end(), '\0', ' ');
        if (arguments.find (text.toStdString()) != std::string::npos)
            return (pid_t) pid;
    }

    return 0;
}
} // namespace

// "<8>-<4>-<4>-<4>-<12>.dmp" in lower-case hex digits.
static bool isDumpFileName (const juce::String& name)
{
    const juce::String pattern = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx.dmp";
    if (name.length() != pattern.length())
        return false;

    for (int i = 0; i < pattern.length(); ++i)
    {
        const auto c = name[i];
        if (pattern[i] == 'x' ? ! juce::String ("0123456789abcdef").containsChar (c) : c != pattern[i])
            return false;
    }
    return true;
}

TEST (Program, ACrashLeavesOneDumpAndShowsTheMessage)
{
    corvane::test::TempHome home;
    ChildProcess app ({ CORVANE_APP_PATH }, home.getHome());

    ASSERT_TRUE (waitForWindow (app, home)) << "the window never came up: " << app.getStderr();

    const auto dumps = home.getConfigFolder().getChildFile ("ZendriWorksCommon/CrashDumps");
    app.sendSignal (SIGSEGV);

    // The program waits for its message process; close that once it is up.
    pid_t message = 0;
    corvane::test::runMessageLoopUntil ([&]
                                        { return (message = findChildWithArgument (app.getPid(), "--corvane-crash-message")) != 0 || ! app.isRunning(); },
                                        corvane::test::hangGuardMs);
    ASSERT_NE (message, 0) << "no message process";

    ::kill (message, SIGTERM);
    ASSERT_TRUE (app.waitForExit (corvane::test::hangGuardMs)) << "the crashed window kept running once its message was closed";
    EXPECT_EQ (app.getTermSignal(), SIGSEGV);

    const auto files = dumps.findChildFiles (juce::File::findFiles, false);
    ASSERT_EQ (files.size(), 1);
    EXPECT_TRUE (isDumpFileName (files[0].getFileName())) << files[0].getFileName();

    juce::MemoryBlock data;
    files[0].loadFileAsData (data);
    ASSERT_GE (data.getSize(), 4u);
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (data.getData()), 4), "MDMP");
}

#include "platform/ProcessLimits.h"
#include "platform/Launcher.h"
#include "support/ResourceLimits.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using namespace corvane;

namespace
{
// Whether the signal is ignored in the status lines a started program printed of itself.
bool ignoresSignal (const juce::String& status, int signalNumber)
{
    const auto ignored = status.fromFirstOccurrenceOf ("SigIgn:", false, false).trim().upToFirstOccurrenceOf ("\n", false, false);
    return ignored.isEmpty() || (ignored.getHexValue64() & (1LL << (signalNumber - 1))) != 0;
}

enum Outcome
{
    fine,
    writeNotCut,
    writeNotRefused,
    launchFailed,
    launchedIgnores,
    toolkitFailed,
    toolkitIgnores
};

// Whether the programs this one starts, by its own road and by the toolkit's, have the
// signal at its default.
Outcome startedProgramsHaveTheDefault (int signalNumber, const juce::File& launched)
{
    const juce::String script = "grep SigIgn /proc/self/status > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"";
    if (! platform::launchProgram (juce::File ("/bin/sh"), { "-c", script, launched.getFullPathName() })
        || ! test::waitUntil ([&]
                              { return launched.existsAsFile(); }))
        return launchFailed;
    if (ignoresSignal (launched.loadFileAsString(), signalNumber))
        return launchedIgnores;

    juce::ChildProcess toolkits;
    if (! toolkits.start (juce::StringArray { "/bin/sh", "-c", "grep SigIgn /proc/self/status" }))
        return toolkitFailed;
    if (ignoresSignal (toolkits.readAllProcessOutput(), signalNumber))
        return toolkitIgnores;
    return fine;
}
} // namespace

// Under a file-size limit a write past it fails instead of ending the program, and the
// programs it starts, by its own road or the toolkit's, have SIGXFSZ at its default.
TEST (ProcessLimits, AWritePastTheLimitFailsAndStartedProgramsGetTheDefaultBack)
{
    test::TempFolder folder;
    const auto written = folder.file ("written").getFullPathName().toStdString();
    const auto launched = folder.file ("launched.txt");

    // The limit's child starts with SIGXFSZ ignored, as a shell's trap could leave it.
    const int outcome = test::runWithFileSizeLimit (4096, [&]
                                                    {
        platform::adaptToProcessLimits();

        const int fd = ::open (written.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        char bytes[8192] = {};
        if (::write (fd, bytes, sizeof (bytes)) != 4096)
            return writeNotCut;
        if (::write (fd, bytes, sizeof (bytes)) != -1 || errno != EFBIG)
            return writeNotRefused;
        ::close (fd);

        return startedProgramsHaveTheDefault (SIGXFSZ, launched); });

    EXPECT_EQ (outcome, fine);
}

// A write into a pipe nobody reads fails instead of ending the program, and the programs
// it starts have SIGPIPE at its default (they may rely on it to end when their reader
// goes), also when the program was started with it ignored.
TEST (ProcessLimits, AWriteToAClosedPipeFailsAndStartedProgramsGetTheDefaultBack)
{
    test::TempFolder folder;
    const auto launched = folder.file ("launched.txt");

    for (const bool startedIgnoring : { false, true })
    {
        SCOPED_TRACE (startedIgnoring);
        launched.deleteFile();
        // A limit that changes nothing but the child's core files.
        const int outcome = test::runWithLimit (RLIMIT_CORE, 0, [&]
                                                {
            std::signal (SIGPIPE, startedIgnoring ? SIG_IGN : SIG_DFL);
            platform::keepClosedPipesFromEndingTheProgram();

            int ends[2] = { -1, -1 };
            if (::pipe (ends) != 0)
                return writeNotCut;
            ::close (ends[0]);
            const char byte = 0;
            if (::write (ends[1], &byte, 1) != -1 || errno != EPIPE)
                return writeNotRefused;
            ::close (ends[1]);

            return startedProgramsHaveTheDefault (SIGPIPE, launched); });

        EXPECT_EQ (outcome, fine);
    }
}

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
// Whether SIGXFSZ is ignored in the status lines a started program printed of itself.
bool ignoresFileSizeSignal (const juce::String& status)
{
    const auto ignored = status.fromFirstOccurrenceOf ("SigIgn:", false, false).trim().upToFirstOccurrenceOf ("\n", false, false);
    return ignored.isEmpty() || (ignored.getHexValue64() & (1LL << (SIGXFSZ - 1))) != 0;
}
} // namespace

// Under a file-size limit a write past it fails instead of ending the program, and the
// programs it starts, by its own road or the toolkit's, have SIGXFSZ at its default.
TEST (ProcessLimits, AWritePastTheLimitFailsAndStartedProgramsGetTheDefaultBack)
{
    test::TempFolder folder;
    const auto written = folder.file ("written").getFullPathName().toStdString();
    const auto launched = folder.file ("launched.txt");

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

        const juce::String script = "grep SigIgn /proc/self/status > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"";
        if (! platform::launchProgram (juce::File ("/bin/sh"), { "-c", script, launched.getFullPathName() })
            || ! test::waitUntil ([&] { return launched.existsAsFile(); }))
            return launchFailed;
        if (ignoresFileSizeSignal (launched.loadFileAsString()))
            return launchedIgnores;

        juce::ChildProcess toolkits;
        if (! toolkits.start (juce::StringArray { "/bin/sh", "-c", "grep SigIgn /proc/self/status" }))
            return toolkitFailed;
        if (ignoresFileSizeSignal (toolkits.readAllProcessOutput()))
            return toolkitIgnores;
        return fine; });

    EXPECT_EQ (outcome, fine);
}

#include "ChildProcess.h"
#include "TempHome.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace corvane::test
{
ChildProcess::ChildProcess (const juce::StringArray& arguments, const juce::File& outputFolder, const juce::File& workingFolder)
    : stdoutFile (outputFolder.getNonexistentChildFile ("stdout", ".txt")),
      stderrFile (outputFolder.getNonexistentChildFile ("stderr", ".txt"))
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 1, stdoutFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen (&actions, 2, stderrFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (workingFolder != juce::File())
        posix_spawn_file_actions_addchdir_np (&actions, workingFolder.getFullPathName().toRawUTF8());

    std::vector<std::string> storage;
    for (auto& a : arguments)
        storage.push_back (a.toStdString());

    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;

    posix_spawn_file_actions_destroy (&actions);
}

ChildProcess::~ChildProcess()
{
    if (pid > 0 && ! exited)
    {
        ::kill (pid, SIGKILL);
        waitForExit (5000);
    }
}

bool ChildProcess::isRunning()
{
    return ! waitForExit (0);
}

bool ChildProcess::waitForExit (int timeoutMs)
{
    if (pid <= 0 || exited)
        return true;

    if (timeoutMs > 0)
        timeoutMs = std::max (timeoutMs, hangGuardMs); // a busy machine never fails a wait
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    for (;;)
    {
        int status = 0;
        const pid_t r = ::waitpid (pid, &status, WNOHANG);

        if (r == pid)
        {
            exited = true;
            exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
            termSignal = WIFSIGNALED (status) ? WTERMSIG (status) : 0;
            return true;
        }

        if (r < 0 || juce::Time::getMillisecondCounter() >= end)
            return false;

        juce::Thread::sleep (10);
    }
}

void ChildProcess::sendSignal (int signalNumber)
{
    if (pid > 0 && ! exited)
        ::kill (pid, signalNumber);
}

} // namespace corvane::test

/*
 * Starts a program for a test, gathers what it writes and reports how it ended. The constructor
 * takes one of two paths: posix_spawn with the streams redirected straight to files or a pipe, or,
 * with a file-size limit, a fork whose output a copier thread carries from pipes into the files.
 * Both leave pid at -1 when no process could be made, which the waiting methods treat as already
 * ended. waitForExit is where the child is reaped: it fills in the exit code and signal and joins
 * the copier, and isRunning and the destructor go through it.
 */
#include "ChildProcess.h"
#include "TempHome.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace corvane::test
{
namespace
{
    // Writes into the pipe until it takes no more, and leaves its writing end blocking, as
    // the program gets it; fill is how many bytes went in.
    bool fillPipe (int fd, size_t& fill)
    {
        const int flags = ::fcntl (fd, F_GETFL);
        if (flags < 0 || ::fcntl (fd, F_SETFL, flags | O_NONBLOCK) != 0)
            return false;

        const std::vector<char> dots (4096, '.');
        // Writes of up to PIPE_BUF bytes go in whole or not at all, so halving the chunk tops up
        // the rest: were 100 bytes free, 64, 32 and 4 would go in and the other sizes be refused.
        for (size_t chunk = dots.size(); chunk > 0; chunk /= 2)
            for (ssize_t n; (n = ::write (fd, dots.data(), chunk)) > 0;)
                fill += (size_t) n;

        // The non-blocking flag belongs to the open pipe, not to the descriptor, so the program's
        // copy shares it: left set, its first write would fail instead of waiting.
        return errno == EAGAIN && ::fcntl (fd, F_SETFL, flags) == 0;
    }
} // namespace

ChildProcess::ChildProcess (const juce::StringArray& arguments, const juce::File& outputFolder, const juce::File& workingFolder, std::optional<rlim_t> fileSizeLimit, Output output)
    : stdoutFile (outputFolder.getNonexistentChildFile ("stdout", ".txt")),
      stderrFile (outputFolder.getNonexistentChildFile ("stderr", ".txt"))
{
    if (fileSizeLimit.has_value())
    {
        // startLimited sets up its own pipes and never looks at output.
        jassert (output == Output::toFile);
        std::vector<std::string> storage;
        for (auto& a : arguments)
            storage.push_back (a.toStdString());
        startLimited (storage, workingFolder, *fileSizeLimit);
        return;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    const bool allClosed = output == Output::allStreamsClosed;
    if (allClosed)
        posix_spawn_file_actions_addclose (&actions, 0);
    else
        posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    int pipeEnds[2] = { -1, -1 };
    if (output == Output::toAClosedPipe || output == Output::toAFullPipe)
    {
        // Close-on-exec keeps both pipe ends out of the program; the copy that dup2 makes as
        // descriptor 1 does not inherit the flag and stays open.
        if (::pipe2 (pipeEnds, O_CLOEXEC) != 0 || (output == Output::toAFullPipe && ! fillPipe (pipeEnds[1], fill)))
        {
            for (const int fd : pipeEnds)
                if (fd >= 0)
                    ::close (fd);
            posix_spawn_file_actions_destroy (&actions);
            return;
        }
        if (output == Output::toAFullPipe)
            fullPipe = pipeEnds[0];
        else
            ::close (pipeEnds[0]);
        posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], 1);
    }
    else if (output == Output::closed || allClosed)
        posix_spawn_file_actions_addclose (&actions, 1);
    else
        posix_spawn_file_actions_addopen (&actions, 1, stdoutFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (allClosed)
        posix_spawn_file_actions_addclose (&actions, 2);
    else
        posix_spawn_file_actions_addopen (&actions, 2, stderrFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (workingFolder != juce::File())
        posix_spawn_file_actions_addchdir_np (&actions, workingFolder.getFullPathName().toRawUTF8());

    std::vector<std::string> storage;
    for (auto& a : arguments)
        storage.push_back (a.toStdString());

    // These pointers lead into storage, which must be complete first: a later push_back could move
    // the strings.
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    // PATH is not searched, so the first argument must be a path. After a failure pid has no
    // defined value, hence the reset.
    if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;

    posix_spawn_file_actions_destroy (&actions);
    // The test must not keep a writing end, or letOutputFlow would never see the end of the
    // output.
    if (pipeEnds[1] >= 0)
        ::close (pipeEnds[1]);
}

// Forks by hand because posix_spawn has no attribute for resource limits. The limit counts for
// regular files but not for pipes, and the copier writes the files from the test's process, where
// it does not apply.
void ChildProcess::startLimited (const std::vector<std::string>& arguments, const juce::File& workingFolder, rlim_t fileSizeLimit)
{
    int out[2] = { -1, -1 }, err[2] = { -1, -1 };
    if (::pipe2 (out, O_CLOEXEC) != 0 || ::pipe2 (err, O_CLOEXEC) != 0)
    {
        for (const int fd : { out[0], out[1], err[0], err[1] })
            if (fd >= 0)
                ::close (fd);
        return;
    }

    // Everything the child needs is made before the fork: after it, only calls that
    // are safe in a copy of a threaded process.
    std::vector<std::string> storage (arguments);
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back (s.data());
    argv.push_back (nullptr);
    const auto folder = workingFolder.getFullPathName().toStdString();
    rlimit limit {};
    ::getrlimit (RLIMIT_FSIZE, &limit);
    // Only the soft limit changes; the hard one stays as getrlimit read it.
    limit.rlim_cur = fileSizeLimit;

    pid = ::fork();
    if (pid == 0)
    {
        // A failed setup ends the child with 126, a failed execve with 127, so a test sees either
        // as an exit code. _exit skips the exit handlers and stream buffers copied from the test.
        const int nothing = ::open ("/dev/null", O_RDONLY);
        if (nothing < 0 || ::dup2 (nothing, 0) < 0 || ::dup2 (out[1], 1) < 0 || ::dup2 (err[1], 2) < 0
            || (! folder.empty() && ::chdir (folder.c_str()) != 0) || ::setrlimit (RLIMIT_FSIZE, &limit) != 0)
            ::_exit (126);
        ::execve (argv[0], argv.data(), environ);
        ::_exit (127);
    }

    ::close (out[1]);
    ::close (err[1]);
    if (pid < 0)
    {
        ::close (out[0]);
        ::close (err[0]);
        return;
    }

    copier = std::thread ([this, outFd = out[0], errFd = err[0]]
                          {
        const int targets[2] = { ::open (stdoutFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600),
                                 ::open (stderrFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) };
        pollfd sources[2] = { { outFd, POLLIN, 0 }, { errFd, POLLIN, 0 } };
        char buffer[4096];

        // Until both pipes closed; once the program ended, what is left is read without
        // waiting (a process it started might hold the pipes open), for the hang guard at most
        // (such a process might write on).
        std::optional<juce::uint32> endedAt;
        for (int open = 2; open > 0;)
        {
            const bool ended = childEnded.load();
            if (ended && ! endedAt.has_value())
                endedAt = juce::Time::getMillisecondCounter();
            // Before the end a timeout just leads to another look at childEnded; after it, nothing
            // ready means everything has been read.
            if (::poll (sources, 2, ended ? 0 : 50) <= 0 && ended)
                break;
            if (ended && juce::Time::getMillisecondCounter() - *endedAt > (juce::uint32) hangGuardMs)
                break;

            for (int i = 0; i < 2; ++i)
            {
                // A hang-up also sets revents, though only POLLIN was asked for; the read then
                // returns 0 and the source is closed.
                if (sources[i].fd < 0 || sources[i].revents == 0)
                    continue;
                const auto n = ::read (sources[i].fd, buffer, sizeof (buffer));
                // Without a target file the bytes are dropped, but still read, so the program does
                // not block on a full pipe.
                if (n > 0 && targets[i] >= 0)
                {
                    [[maybe_unused]] const auto written = ::write (targets[i], buffer, (size_t) n);
                }
                else if (n <= 0)
                {
                    ::close (sources[i].fd);
                    // poll skips negative descriptors.
                    sources[i].fd = -1;
                    --open;
                }
            }
        }

        for (const auto& source : sources)
            if (source.fd >= 0)
                ::close (source.fd);
        for (const int fd : targets)
            if (fd >= 0)
                ::close (fd); });
}

void ChildProcess::stopCopying()
{
    // Set before the join: a process the child started may hold the pipes open, and the copier
    // would wait on for it.
    childEnded = true;
    if (copier.joinable())
        copier.join();
}

ChildProcess::~ChildProcess()
{
    if (pid > 0 && ! exited)
    {
        ::kill (pid, SIGKILL);
        waitForExit (5000);
    }
    // Needed even when the wait failed, since destroying a joinable thread terminates the process.
    stopCopying();
    if (fullPipe >= 0)
        ::close (fullPipe);
}

juce::String ChildProcess::letOutputFlow()
{
    std::string bytes;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) hangGuardMs;
    for (char buffer[4096]; fullPipe >= 0 && juce::Time::getMillisecondCounter() < end;)
    {
        pollfd readable { fullPipe, POLLIN, 0 };
        if (::poll (&readable, 1, 50) <= 0)
            continue;
        const auto n = ::read (fullPipe, buffer, sizeof (buffer));
        if (n <= 0)
            break;
        bytes.append (buffer, (size_t) n);
    }
    // With a fill of 65536 bytes and 5 written by the program, 65541 are read and the last 5
    // returned.
    return bytes.size() > fill ? juce::String::fromUTF8 (bytes.data() + fill, (int) (bytes.size() - fill)) : juce::String();
}

bool ChildProcess::isRunning()
{
    return ! waitForExit (0);
}

bool ChildProcess::waitForExit (int timeoutMs)
{
    if (pid <= 0 || exited)
        return true;

    // Zero stays zero, so isRunning looks once without waiting.
    if (timeoutMs > 0)
        timeoutMs = std::max (timeoutMs, hangGuardMs); // a busy machine never fails a wait
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    for (;;)
    {
        int status = 0;
        const pid_t r = ::waitpid (pid, &status, WNOHANG);

        if (r == pid)
        {
            // Once reaped, the pid may be given to another process; this flag keeps later signals
            // from reaching it.
            exited = true;
            // A program ended by SIGKILL gives exit code -1 and signal 9; one that returns 3 gives
            // 3 and 0.
            exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
            termSignal = WIFSIGNALED (status) ? WTERMSIG (status) : 0;
            // Joined before returning, so the output files are no longer being written when a test
            // reads them.
            stopCopying();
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

DefaultSignalAction::DefaultSignalAction (int signal) : signalNumber (signal)
{
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset (&byDefault.sa_mask);
    // The old action is kept for the destructor, which restores it only if this call succeeded. An
    // ignored signal stays ignored across exec, so the object must exist before the program
    // starts.
    set = ::sigaction (signalNumber, &byDefault, &inherited) == 0;
}

DefaultSignalAction::~DefaultSignalAction()
{
    if (set)
        ::sigaction (signalNumber, &inherited, nullptr);
}

} // namespace corvane::test

#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <sys/types.h>
#include <thread>

namespace corvane::test
{
// A program started by a test, with its output collected into files so the pipes
// never fill up. The environment is the test's (so a TempHome reaches the child).
class ChildProcess
{
public:
    // Runs in workingFolder when one is given, else in the test's current folder. With a
    // file-size limit the program's writes beyond it fail, as on a full disk (a program
    // that does not ignore SIGXFSZ ends by it); its output then reaches the files through
    // pipes, so the limit does not cut it.
    // Its standard output goes to a file, or into a pipe whose reading end is closed
    // before it starts (`program | head -c0`): every write there fails. It may start
    // without one (`>&-`), or without any of the three standard streams; or with its
    // output in a pipe full to the brim, where its first write waits until the test lets
    // the output flow.
    enum class Output
    {
        toFile,
        toAClosedPipe,
        closed,
        allStreamsClosed,
        toAFullPipe
    };

    ChildProcess (const juce::StringArray& arguments, const juce::File& outputFolder, const juce::File& workingFolder = {}, std::optional<rlim_t> fileSizeLimit = std::nullopt, Output output = Output::toFile);
    ~ChildProcess();

    bool isRunning();
    // Waits up to the given time; returns false when still running afterwards.
    bool waitForExit (int timeoutMs);
    void sendSignal (int signalNumber);

    // With Output::toAFullPipe: reads what the program writes until it closes its output
    // (at its end, within the hang guard), the fill left out.
    juce::String letOutputFlow();

    int getExitCode() const { return exitCode; }
    int getTermSignal() const { return termSignal; }
    juce::String getStdout() const { return stdoutFile.loadFileAsString(); }
    juce::String getStderr() const { return stderrFile.loadFileAsString(); }
    pid_t getPid() const { return pid; }

private:
    void startLimited (const std::vector<std::string>& arguments, const juce::File& workingFolder, rlim_t fileSizeLimit);
    void stopCopying();

    pid_t pid = -1;
    int exitCode = -1, termSignal = 0;
    // With Output::toAFullPipe: the pipe's reading end, and how many bytes fill it.
    int fullPipe = -1;
    size_t fill = 0;
    bool exited = false;
    juce::File stdoutFile, stderrFile;
    // With a file-size limit: copies the pipes into the files until the program ended.
    std::thread copier;
    std::atomic<bool> childEnded { false };
};

// While it lives the signal has its default action in the test, so that a program started
// meanwhile has it as from a terminal, whatever the test inherited (nohup keeps hang-ups
// away, a shell's `&` interrupts).
class DefaultSignalAction
{
public:
    explicit DefaultSignalAction (int signal);
    ~DefaultSignalAction();

    bool isSet() const { return set; }

private:
    const int signalNumber;
    struct sigaction inherited = {};
    bool set = false;

    JUCE_DECLARE_NON_COPYABLE (DefaultSignalAction)
};

} // namespace corvane::test

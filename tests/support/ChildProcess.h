#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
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
    // before it starts (`program | head -c0`): every write there fails.
    enum class Output
    {
        toFile,
        toAClosedPipe
    };

    ChildProcess (const juce::StringArray& arguments, const juce::File& outputFolder, const juce::File& workingFolder = {}, std::optional<rlim_t> fileSizeLimit = std::nullopt, Output output = Output::toFile);
    ~ChildProcess();

    bool isRunning();
    // Waits up to the given time; returns false when still running afterwards.
    bool waitForExit (int timeoutMs);
    void sendSignal (int signalNumber);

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
    bool exited = false;
    juce::File stdoutFile, stderrFile;
    // With a file-size limit: copies the pipes into the files until the program ended.
    std::thread copier;
    std::atomic<bool> childEnded { false };
};

} // namespace corvane::test

#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace corvane::test
{
// A program started by a test, with its output collected into files so the pipes
// never fill up. The environment is the test's (so a TempHome reaches the child).
class ChildProcess
{
public:
    // Runs in workingFolder when one is given, else in the test's current folder.
    ChildProcess (const juce::StringArray& arguments, const juce::File& outputFolder, const juce::File& workingFolder = {});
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
    pid_t pid = -1;
    int exitCode = -1, termSignal = 0;
    bool exited = false;
    juce::File stdoutFile, stderrFile;
};

} // namespace corvane::test

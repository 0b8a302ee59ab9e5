#pragma once

#include <juce_core/juce_core.h>

namespace corvane::platform
{
// The first argument that makes the program show the crash message instead of starting.
inline constexpr const char* crashMessageArgument = "--corvane-crash-message";

struct CrashHandlerOptions
{
    juce::File dumpFolder; // empty: getCrashDumpFolder()
    juce::String messageProgram; // absolute path; empty: this executable
    juce::StringArray messageArguments { crashMessageArgument };
    bool showMessage = true; // false when nobody is there to close it, as in a batch
};

// On SIGSEGV, SIGBUS, SIGFPE, SIGILL or SIGABRT: writes "<guid>.dmp" into the dump folder
// with every thread of the process, runs the message program (argv[0] is its path, then
// messageArguments) and waits for it, then ends the process with the signal's default
// action, so a parent sees the signal (a shell reports 128 + the signal). Without
// showMessage, without DISPLAY, or when the message program fails (it finds no display),
// one line on standard error names the dump instead. Dumps stay on the disk.
// Call it first thing, on the main thread (it gets the alternate signal stack). Returns
// false when the dump folder cannot be made or opened; the crash is still reported then.
bool installCrashHandler (const CrashHandlerOptions& options = {});

} // namespace corvane::platform

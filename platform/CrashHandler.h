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
};

// On SIGSEGV, SIGBUS, SIGFPE, SIGILL or SIGABRT: writes "<guid>.dmp" into the dump folder,
// runs the message program (argv[0] is its path, then messageArguments) and waits for
// it, then ends the process with the signal's default action. Dumps stay on the disk.
// Call it first thing, on the main thread (it gets the alternate signal stack). Returns
// false when the dump folder cannot be made or opened; the message is still shown then.
bool installCrashHandler (const CrashHandlerOptions& options = {});

} // namespace corvane::platform

#include "app/CorvaneBWApp.h"
#include "platform/CrashMessage.h"
#include "platform/ProcessLimits.h"
#include "platform/StandardStreams.h"
#include "platform/TerminationRequests.h"

int main (int argc, char* argv[])
{
    corvane::platform::fillClosedStandardStreams();
    // Before the toolkit's message manager takes SIGINT over.
    corvane::platform::noteInheritedSignalIgnores();
    corvane::platform::adaptToProcessLimits();
    corvane::platform::keepClosedPipesFromEndingTheProgram();

    // The crash handler re-runs the program to show its message from a sound process.
    if (corvane::platform::isCrashMessageInvocation (argc, argv))
        return corvane::platform::runCrashMessage();

    juce::JUCEApplicationBase::createInstance = &createApplicationInstance;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}

#include "app/CorvaneBWApp.h"
#include "platform/CrashMessage.h"
#include "platform/ProcessLimits.h"
#include "platform/StandardStreams.h"
#include "platform/TerminationRequests.h"

#include <optional>

int main (int argc, char* argv[])
{
    corvane::platform::fillClosedStandardStreams();
    corvane::platform::adaptToProcessLimits();
    corvane::platform::keepClosedPipesFromEndingTheProgram();

    // The crash handler re-runs the program to show its message from a sound process.
    if (corvane::platform::isCrashMessageInvocation (argc, argv))
        return corvane::platform::runCrashMessage();

    corvane::platform::installTerminationHandler();

    juce::JUCEApplicationBase::createInstance = &createApplicationInstance;

    // The toolkit is set up here, and not only by its application main below, so that the
    // program's own handlers are back once it has taken SIGINT.
    std::optional<juce::ScopedJuceInitialiser_GUI> toolkit;
    corvane::platform::keepTerminationHandlerThrough ([&]
                                                      { toolkit.emplace(); });
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}

#include "app/CorvaneBWApp.h"
#include "platform/CrashMessage.h"

int main (int argc, char* argv[])
{
    // The crash handler re-runs the program to show its message from a sound process.
    if (corvane::platform::isCrashMessageInvocation (argc, argv))
        return corvane::platform::runCrashMessage();

    juce::JUCEApplicationBase::createInstance = &createApplicationInstance;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}

/*
 * Shows the crash message as a one-window JUCE application. runCrashMessage registers the factory
 * and enters JUCE's main, which calls initialise, dispatches events until quit, then calls
 * shutdown and returns the application's return value.
 */
#include "CrashMessage.h"

#include "MessageBoxes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>

namespace corvane::platform
{
namespace
{
    // Runs as a JUCE application of its own, so JUCE sets up X11 as it does for the
    // real program (its error handlers included).
    class CrashMessageApplication final : public juce::JUCEApplicationBase
    {
    public:
        const juce::String getApplicationName() override { return "Exception"; }
        const juce::String getApplicationVersion() override { return "1.0"; }
        // With true, JUCE does not look for a running instance to pass the command line to, so
        // several messages can be open together.
        bool moreThanOneInstanceAllowed() override { return true; }

        void initialise (const juce::String&) override
        {
            if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            {
                // Must be set before quit; a non-zero exit status makes the crash handler print
                // its line on standard error instead.
                setApplicationReturnValue (1);
                quit();
                return;
            }

            window = createMessageBox ("Exception", "The Application has encountered an error and will now close.", MessageIcon::error, { "OK" });
            // The final false leaves deletion to the unique_ptr; with true, JUCE would delete the
            // window on dismissal and shutdown's reset would delete it again.
            window->enterModalState (true, juce::ModalCallbackFunction::create ([] (int)
                                                                                { quit(); }),
                                     false);
        }

        void shutdown() override { window.reset(); }
        void systemRequestedQuit() override { quit(); }
        void anotherInstanceStarted (const juce::String&) override {}
        void suspended() override {}
        void resumed() override {}
        void unhandledException (const std::exception*, const juce::String&, int) override {}

    private:
        std::unique_ptr<juce::AlertWindow> window;
    };
} // namespace

bool isCrashMessageInvocation (int argc, char* argv[])
{
    return argc >= 2 && argv[1] != nullptr && std::strcmp (argv[1], crashMessageArgument) == 0;
}

int runCrashMessage()
{
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase*
    { return new CrashMessageApplication(); };
    return juce::JUCEApplicationBase::main();
}

} // namespace corvane::platform

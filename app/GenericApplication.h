#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class GenericAppComponent;
class ZendriMainWindow;

namespace corvane
{
class PictureLoadAhead;
class DesktopPointerPollStop;
class RepaintPacer;
} // namespace corvane

namespace corvane::platform
{
class SingleInstance;
}

// What every product of the code base does as an application: one instance per user,
// the crash handler first, the main window, and an orderly shut-down.
class GenericApplication : public juce::JUCEApplication
{
public:
    GenericApplication();
    ~GenericApplication() override;

    static GenericApplication* getGenericInstance();

    const juce::String getApplicationName() override { return "GenericApp"; }
    const juce::String getApplicationVersion() override { return "2.6.5"; }
    // JUCE's own hand-over does nothing on Linux; the application keeps its own.
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;
    void suspended() override {}
    void resumed() override;
    void unhandledException (const std::exception*, const juce::String&, int) override {}

    virtual GenericAppComponent* createMainComponent();

    // A batch run has nobody to close the crash message; it reports on standard error.
    static bool crashMessageWanted (const juce::String& commandLine);

    ZendriMainWindow* getMainWindow() const { return mainWindow.get(); }

    // Whether this start is a "-r" batch run. A batch shows nothing on screen: its
    // window stays hidden, so nothing is painted and no font is loaded for it.
    bool isBatchRun() const { return batchRun; }

    // Set by the main window once it has made the component; not owned.
    GenericAppComponent* mainComponent = nullptr;

    // A batch's input, loading since the start; null without a batch.
    corvane::PictureLoadAhead* getBatchInputLoad() const { return batchInput.get(); }

private:
    class TerminationWatcher;

    bool handOverToRunningInstance (const juce::String& commandLine);
    // A termination signal the message thread took up.
    void terminationRequested();

    juce::String commandLine;
    bool batchRun = false;
    std::unique_ptr<corvane::RepaintPacer> repaintPacer;
    std::unique_ptr<corvane::DesktopPointerPollStop> pointerPollStop;
    std::unique_ptr<ZendriMainWindow> mainWindow;
    std::unique_ptr<TerminationWatcher> terminationWatcher;
    std::unique_ptr<corvane::platform::SingleInstance> singleInstance;
    std::unique_ptr<juce::LookAndFeel> batchLookAndFeel;
    std::unique_ptr<corvane::PictureLoadAhead> batchInput;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericApplication)
};

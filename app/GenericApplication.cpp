#include "GenericApplication.h"

#include "app/CommandLine.h"
#include "app/GenericAppComponent.h"
#include "app/PictureLoadAhead.h"
#include "app/PictureSaving.h"
#include "app/ZendriMainWindow.h"
#include "framework_changes/DesktopPointerPoll.h"
#include "framework_changes/MessageLoopQuit.h"
#include "framework_changes/QuietDesktop.h"
#include "framework_changes/RepaintPacer.h"
#include "platform/CrashHandler.h"
#include "platform/PlatformFolders.h"
#include "platform/ReplacingFile.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationRequests.h"
#include "widgets/InterfaceImages.h"

#include <iostream>

namespace
{
GenericApplication* applicationInstance = nullptr;

// What a batch measures its hidden window's text with: every character half an em
// wide, no outline. The system's fonts are never scanned or loaded for a run that
// shows nothing.
class PlaceholderTypeface : public juce::CustomTypeface
{
public:
    PlaceholderTypeface() { setCharacteristics ("Placeholder", 0.8f, false, false, ' '); }

    bool loadGlyphIfPossible (juce::juce_wchar character) override
    {
        addGlyph (character, {}, 0.5f);
        return true;
    }
};

class BatchLookAndFeel : public juce::LookAndFeel_V4
{
public:
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override { return typeface; }

private:
    juce::Typeface::Ptr typeface { new PlaceholderTypeface() };
};

// Whether a batch's output passes the checks its save makes before the input is read (a
// name without extension takes the input's): an output they refuse is refused before
// anything is decoded for it.
bool outputMayBeWritten (const corvane::BatchCommand& batch)
{
    const auto folder = juce::File::getCurrentWorkingDirectory();
    const auto extension = folder.getChildFile (batch.inputPath).getFileExtension();
    return batch.outputPath.isNotEmpty()
           && corvane::checkNewPicturePath (batch.outputPath, folder, extension).result == corvane::NewPictureCheck::Result::writable;
}

} // namespace

// The message loop wakes for a termination request, which makes a descriptor readable
// (also one that came before the loop ran); nothing asks for it in between. The modal
// loops of the program's long work (a save's render) wake for it too.
class GenericApplication::TerminationWatcher
{
public:
    explicit TerminationWatcher (GenericApplication& a) : app (a), fd (corvane::platform::terminationRequestDescriptor())
    {
        if (fd >= 0)
            juce::LinuxEventLoop::registerFdCallback (fd, [this] (int)
                                                      {
                                                          if (corvane::platform::takeTerminationRequest())
                                                              app.terminationRequested(); });
    }

    ~TerminationWatcher()
    {
        if (fd >= 0)
            juce::LinuxEventLoop::unregisterFdCallback (fd);
    }

private:
    GenericApplication& app;
    const int fd;
};

GenericApplication::GenericApplication()
{
    // Before anything else exists, so a crash anywhere after this leaves a dump.
    corvane::platform::CrashHandlerOptions crashOptions;
    crashOptions.showMessage = crashMessageWanted (getCommandLineParameters());
    corvane::platform::installCrashHandler (crashOptions);
    applicationInstance = this;

    // A batch paints nothing: it needs neither the theme nor the scale of the desktop.
    const auto batch = corvane::parseBatchCommandLine (getCommandLineParameters());
    if (! batch.isBatch)
        return;
    corvane::makeDesktopWithoutHelperProcesses();

    // A batch's input is decoded from here on, while the window and the effects are made:
    // the decode is the longest part of a batch's start. Without a display the batch
    // cannot run, and initialise says so; the input is not read for nothing (a large one
    // takes gigabytes), nor for an output the batch will refuse. Should the batch not run
    // for another reason, the load is waited for.
    if (batch.inputPath.isNotEmpty() && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr
        && outputMayBeWritten (batch))
    {
        batchInput = std::make_unique<corvane::PictureLoadAhead>();
        batchInput->start (juce::File::getCurrentWorkingDirectory().getChildFile (batch.inputPath));
    }
}

GenericApplication::~GenericApplication()
{
    mainWindow.reset();

    if (batchLookAndFeel != nullptr)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        batchLookAndFeel.reset();
        corvane::useBlankInterfaceImages (false);
    }

    if (applicationInstance == this)
        applicationInstance = nullptr;
}

GenericApplication* GenericApplication::getGenericInstance()
{
    return applicationInstance;
}

bool GenericApplication::crashMessageWanted (const juce::String& line)
{
    return ! corvane::parseBatchCommandLine (line).isBatch;
}

GenericAppComponent* GenericApplication::createMainComponent()
{
    if (mainComponent != nullptr)
        return mainComponent;

    return new GenericAppComponent();
}

bool GenericApplication::handOverToRunningInstance (const juce::String& line)
{
    using corvane::platform::SingleInstance;

    singleInstance = std::make_unique<SingleInstance> (corvane::platform::getProductFolder (getApplicationName()));

    switch (singleInstance->acquire())
    {
        case SingleInstance::Role::primary:
            singleInstance->startListening ([this] (const juce::String& handedOver)
                                            { anotherInstanceStarted (handedOver); });
            return false;

        case SingleInstance::Role::secondary:
        {
            // The running window ignores a path it cannot open without a word: a name that
            // does not exist is told here, and nothing is handed over.
            const auto handed = corvane::commandLineForHandOver (line, juce::File::getCurrentWorkingDirectory());
            if (handed.isNotEmpty() && ! corvane::parseBatchCommandLine (handed).isBatch
                && ! juce::File (corvane::cleanCommandLinePath (handed)).exists())
            {
                std::cerr << getApplicationName() << ": \"" << corvane::cleanCommandLinePath (line) << "\" does not exist; the running window was not asked to open it." << std::endl;
                setApplicationReturnValue (1);
            }
            else if (! singleInstance->sendToPrimary (handed))
            {
                std::cerr << getApplicationName() << ": another instance is running but did not answer." << std::endl;
                setApplicationReturnValue (1);
            }

            singleInstance.reset();
            return true;
        }

        case SingleInstance::Role::failed:
            break;
    }

    // Without a usable lock the program still runs, on its own.
    singleInstance.reset();
    return false;
}

void GenericApplication::initialise (const juce::String& line)
{
    commandLine = line;

    // Before anything else, so a request that came during the start (main took it) still
    // ends in an orderly quit.
    terminationWatcher = std::make_unique<TerminationWatcher> (*this);
    const auto batch = corvane::parseBatchCommandLine (line);
    batchRun = batch.isBatch;

    if (handOverToRunningInstance (line))
    {
        if (batch.isBatch)
        {
            std::cerr << "another instance is running; batch not run" << std::endl;
            setApplicationReturnValue (1);
        }

        quit();
        return;
    }

    // What writes killed in an earlier run left in the program's own folders (presets lie
    // two levels down); the folders of other files go when they are next written.
    const auto productFolder = corvane::platform::getProductFolder (getApplicationName());
    corvane::platform::removeDeadTemporaries (productFolder, 3);

    // The unedited copy of a window that was killed (as large as its picture): a copy is
    // only ever a running window's, and none runs while this start holds the instance
    // lock. Without the lock another may run, and its copy stays.
    if (singleInstance != nullptr)
        productFolder.getChildFile (GenericAppComponent::originalPictureFileName).deleteFile();

    // A script waiting on a batch run must not be left with an idle window.
    if (batch.isBatch && ! juce::File::getCurrentWorkingDirectory().getChildFile (batch.inputPath).exists())
    {
        std::cerr << getApplicationName() << ": the input \"" << batch.inputPath << "\" does not exist; nothing was rendered." << std::endl;
        setApplicationReturnValue (2);
        quit();
        return;
    }

    // Without an X server the window cannot be made (the toolkit has no display to
    // size it from): say so instead of crashing.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        std::cerr << getApplicationName() << ": no display is available; start it under an X server"
                  << (batch.isBatch ? " (for a batch, through a virtual one: xvfb-run -a)" : "")
                  << "." << std::endl;
        setApplicationReturnValue (3);
        quit();
        return;
    }

    juce::Desktop::getInstance().setOrientationsEnabled (juce::Desktop::upright);

    if (batchRun)
    {
        batchLookAndFeel = std::make_unique<BatchLookAndFeel>();
        juce::LookAndFeel::setDefaultLookAndFeel (batchLookAndFeel.get());

        // Nothing is painted, so no artwork is decoded either.
        corvane::useBlankInterfaceImages (true);
    }

    // Before the window, which takes the toolkit's repaint rate when it is made.
    if (! batchRun)
    {
        repaintPacer = std::make_unique<corvane::RepaintPacer>();
        pointerPollStop = std::make_unique<corvane::DesktopPointerPollStop>();
    }

    mainWindow = std::make_unique<ZendriMainWindow>();

    if (repaintPacer != nullptr)
        repaintPacer->watchDesktopWindows();

    if (mainComponent != nullptr)
        mainWindow->setName (mainComponent->getProductName());

    mainWindow->handleCommandLine (line);

    // Runs after every message queued so far, so a picture named on the command
    // line has been handed over by then.
    juce::MessageManager::callAsync ([]
                                     {
                                         if (auto* app = getGenericInstance())
                                             if (app->mainComponent != nullptr)
                                                 app->mainComponent->initialisationComplete(); });
}

void GenericApplication::shutdown()
{
    terminationWatcher.reset();
    singleInstance.reset();

    if (mainComponent != nullptr)
        mainComponent->shutdown();
}

void GenericApplication::anotherInstanceStarted (const juce::String& line)
{
    if (mainWindow != nullptr)
        mainWindow->openFromCommandLine (line);
}

void GenericApplication::terminationRequested()
{
    // A batch asked to end before its save is over ends at once, as the signal would: its
    // render cannot be stopped half way, and a quit would only come once it had written
    // the picture nobody wants any more. Nothing of it is being written meanwhile (its
    // write keeps the message thread from taking requests; the grace ends that one).
    if (batchRun && (mainComponent == nullptr || ! mainComponent->isBatchSaveOver()))
    {
        corvane::platform::endAsRequested();
        return;
    }

    systemRequestedQuit();
}

void GenericApplication::systemRequestedQuit()
{
    if (mainComponent == nullptr || mainComponent->canQuit())
        corvane::quitMessageLoop();
}

void GenericApplication::resumed()
{
    if (mainComponent != nullptr)
        mainComponent->applicationResumed();
}

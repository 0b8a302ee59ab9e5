/*
 * Brings the main component up, runs its deferred work and takes it down. initialiseSettings opens
 * the settings, makes the layer stack and the document, and installs the presets;
 * initialisationComplete later tells the failures collected on the way and either readies the
 * window or runs the batch and ends the message loop. Work that has to wait arrives in
 * timerCallback, keyed by timer id. Effect layers belong to ownedEffects, while the app list, the
 * prototype registry and the stack borrow them, so tear-down must clear the borrowers first.
 * Failures end in an alert or, for a batch or without a window, on stderr.
 */
#include "GenericAppComponent.h"

#include "app/GenericAppDocument.h"
#include "app/OriginalPictureFile.h"
#include "app/PresetThumbnailThread.h"
#include "app/RenderThread.h"
#include "app/ThreadedActivityWindow.h"
#include "effects/FactoryPresetFolders.h"
#include "effects/Layer.h"
#include "effects/LayerFactory.h"
#include "effects/LayerManager.h"
#include "effects/StaticImageLayer.h"
#include "framework_changes/MessageLoopQuit.h"
#include "framework_changes/RelativeLayout.h"
#include "framework_changes/SettingsFile.h"
#include "platform/MessageBoxes.h"
#include "platform/PlatformFolders.h"
#include "presets/PresetManager.h"
#include "widgets/SxActivityContainer.h"
#include "widgets/SxAlertComponent.h"
#include "widgets/SxMainLookAndFeel.h"
#include "widgets/SxNamingDialog.h"

#include <iostream>
#include <utility>

GenericAppComponent* GenericAppComponent::instance = nullptr;

// Hands this component to the toolkit host and to the two settings notices, which outlive the
// constructor; the destructor has to take them back.
GenericAppComponent::GenericAppComponent()
    : originalPictureCopy (std::make_unique<corvane::OriginalPictureFile>())
{
    instance = this;

    // The commands are registered by installCommands, once the product's answers hold.
    commandManager = std::make_unique<juce::ApplicationCommandManager>();
    setApplicationCommandManagerToWatch (commandManager.get());

    // The true asks for the mouse events of nested children too, not just those on this
    // component's own surface.
    addMouseListener (this, true);
    corvane::setToolkitHost (this);

    lookAndFeel = std::make_unique<SxMainLookAndFeel>();
    setLookAndFeel (lookAndFeel.get());

    corvane::setSaveFailureNotice ([this] (const juce::File& file, int errorNumber)
                                   { settingsNotSaved (file, errorNumber); });
    corvane::setReadFailureNotice ([this] (const juce::File& file, int errorNumber)
                                   { settingsNotRead (file, errorNumber); });
}

// Goes down by dependency: threads, timers, interface, stack, effect layers, then the global
// hooks. Keep this order when adding a member that a thread, a child or the stack uses.
GenericAppComponent::~GenericAppComponent()
{
    // Worker threads must be gone before the children and the stack they use.
    GenericAppComponent::shutdown();

    stopTimer (applyPresetTimerId);
    stopTimer (switchEffectTimerId);
    stopTimer (initialisationTimerId);
    stopTimer (presetPreviewsTimerId);
    stopTimer (idleTimerId);
    stopTimer (fitPictureTimerId);
    stopTimer (focusDocumentTimerId);
    stopTimer (effectPanelClosedTimerId);
    stopTimer (effectPanelOpenedTimerId);
    stopTimer (preferencesClosedTimerId);

    hideActivityOverlay();
    deleteUserInterface();

    // Layout expressions would be evaluated once more while the children go.
    for (auto* child : getChildren())
        child->setPositioner (nullptr);
    if (document != nullptr)
        for (auto* child : document->getChildren())
            child->setPositioner (nullptr);

    deleteAllChildren();
    // The document was one of the children just deleted, so its pointer is cleared before later
    // code can test it.
    document = nullptr;

    // The stack holds the current effect without owning it.
    if (layerManager != nullptr)
    {
        // An owned effect still in the stack leaves it here, so that ownedEffects remains its one
        // deleter.
        for (auto& effectLayer : ownedEffects)
            layerManager->detachLayer (effectLayer.get());

        layerManager.reset();
    }

    // addEffect gave the registry plain pointers; they are withdrawn while the layers still exist.
    for (auto& effectLayer : ownedEffects)
        corvane::unregisterLayerPrototype (effectLayer.get());
    ownedEffects.clear();

    setApplicationCommandManagerToWatch (nullptr);
    removeKeyListener (commandManager->getKeyMappings());
    removeMouseListener (this);
    setLookAndFeel (nullptr);

    // Clears the global hooks only while they are this component's. If another one has since
    // become the instance, its hooks stay.
    if (instance == this)
    {
        corvane::setToolkitHost (nullptr);
        corvane::setEffectPresetsProduct ({});
        // The settings file saves once more as it goes, after this component.
        corvane::setSaveFailureNotice ({});
        corvane::setReadFailureNotice ({});
        instance = nullptr;
    }
}

GenericAppComponent* GenericAppComponent::getInstance()
{
    return instance;
}

// The destructor calls this again, so every step must bear repeating. The threads end before the
// settings are saved, so that what they still change or write comes before the last save.
void GenericAppComponent::shutdown()
{
    stopTimer (initialisationTimerId);
    stopPresetPreviews();
    stopRenderThread();

    // An activity window's work ends on its own; it may be writing a file.
    if (runningActivity != nullptr)
        runningActivity->waitForThreadToExit (-1);

    waitForOriginalPictureFile();

    // Set before the save: a failure reported through settingsNotSaved during it is then dropped
    // for the main settings, and reportFinalSaveFailure tells it once.
    shuttingDown = true;
    if (settings != nullptr && ! settings->saveIfNeeded())
        reportFinalSaveFailure();

    // The batch's exit code was set before this last save, so a loss found here has to turn a 0
    // into a 1.
    if (batchRequested && batchSettingsLost)
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->setApplicationReturnValue (1);
}

void GenericAppComponent::reportFinalSaveFailure()
{
    // Called again by the destructor's shutdown.
    if (finalSaveReported)
        return;
    finalSaveReported = true;

    auto text = corvane::describeSaveFailure (settings->getFile(), settings->getSaveError());
    if (batchRequested)
    {
        batchSettingsLost = true;
        // Tells a script that the non-zero exit code concerns the settings and not the picture.
        if (batchPictureWritten)
            text << " The picture was written.";
    }

    // The window is going: nobody would see an alert.
    reportBatchFailure (text);
}

void GenericAppComponent::settingsNotSaved (const juce::File& file, int errorNumber)
{
    // A notice can arrive while the settings file is still being opened and the pointer is null;
    // it then does not count as the main file's.
    const bool mainSettings = settings != nullptr && file == settings->getFile();
    if (mainSettings && shuttingDown)
        return;

    tellOnceStarted ({ "Settings", corvane::describeSaveFailure (file, errorNumber), file });
}

void GenericAppComponent::settingsNotRead (const juce::File& file, int errorNumber)
{
    // Told in a batch too: the last save at shut-down only says they were not saved.
    tellOnceStarted ({ "Settings", corvane::describeReadFailure (file, errorNumber), {} });
}

void GenericAppComponent::tellOnceStarted (const LateFailure& failure)
{
    if (startUpDone)
        tellFailure (failure);
    else
        lateFailures.push_back (failure);
}

void GenericAppComponent::tellFailure (const LateFailure& failure)
{
    // Only a failed save carries a file. A failed read has none, so it is told without marking the
    // batch's settings as lost.
    if (batchRequested && failure.settingsFile != juce::File())
    {
        // A batch's main settings are saved last at shut-down, which tells of that save.
        if (settings != nullptr && failure.settingsFile == settings->getFile())
            return;
        batchSettingsLost = true;
    }

    showFailure (failure.title, failure.message);
}

void GenericAppComponent::presetsNotInstalled()
{
    const auto root = corvane::getEffectPresetsRoot();
    const LateFailure failure { "Presets",
                                "The factory presets could not all be installed in \"" + root.getFullPathName()
                                    + "\". They will be installed again at the next start.",
                                {} };
    if (startUpDone)
        tellFailure (failure);
    else
        presetsIncomplete = true; // once, however many installs of the start-up failed
}

void GenericAppComponent::initialiseSettings()
{
    settings = corvane::openMainSettingsFile (getProductName());
    corvane::setEffectPresetsProduct (getProductName());

    useImageLocation = corvane::settings::useImageLocation.read (*settings);
    // Read before the current version is written at the end of this method, because the data reset
    // and installFactoryPresets compare the old number.
    lastVersion = corvane::settings::lastVersionNumber.read (*settings);
    currentVersion = corvane::currentVersionNumber;

    // A product may wipe its data folder once after a version change (none does yet).
    if (getDataResetVersion() != -1 && lastVersion < getDataResetVersion())
        clearUserDataFolder();

    layerManager = std::make_unique<LayerManager>();
    layerManager->setCallback (this);

    // The effects have to be in the app list before installFactoryPresets walks it below.
    createEffects();

    auto* view = new GenericAppDocument();
    document = view;
    addAndMakeVisible (view);
    view->toFront (false);
    // The last two terms are the right and bottom edges. In a parent of 1300 x 900 the view runs
    // from 30 to 1030 and from 34 to 784, which leaves 270 at the right and 116 below for the
    // panels.
    corvane::setBoundsFromExpression (*view, "30, 34, left+parent.width - 300, top+parent.height - 150");

    ColorHistoryAddon::load();

    // The version is recorded only once the factory presets are in place, so a failed
    // install is tried again at the next start.
    if (installFactoryPresets())
        corvane::settings::lastVersionNumber.write (*settings, currentVersion);
    else
        presetsNotInstalled();

    // A memory limit in the environment that sets nothing is told once the start-up is over.
    if (const auto problem = corvane::getMemoryLimitProblem(); problem.isNotEmpty())
        lateFailures.push_back ({ "Memory", problem, {} });
}

// Returns false when any effect's install failed, which keeps the old version number in the
// settings and so brings the next start here again.
bool GenericAppComponent::installFactoryPresets()
{
    const int rebuildVersion = getPresetRebuildVersion();
    // With a rebuild version of 134400, a last version of 134000 and a current one of 134500 this
    // is true. Once 134500 is recorded it is false, so the rewrite happens once. A rebuild version
    // of -1 turns it off.
    const bool versionChanged = rebuildVersion != -1 && lastVersion < rebuildVersion && lastVersion < currentVersion;

    // With several layers the product's hook does the work and reports nothing back, so the
    // install counts as done.
    if (isMultiLayerMode())
    {
        multiLayerPresetHook (versionChanged);
        return true;
    }

    bool allInstalled = true;
    for (auto& app : apps)
    {
        for (auto* effectLayer : app.effects)
        {
            // Effects without stored presets get them even when the version is unchanged. The
            // install call stands left of the && so that it still runs for the effects after one
            // that failed.
            if (! effectLayer->hasStoredPresets() || versionChanged)
                allInstalled = effectLayer->installFactoryPresets() && allInstalled;
        }
    }

    return allInstalled;
}

// The second half of the start-up, run on the message thread by timer 1000 or, in a batch,
// directly. It expects initialiseSettings to have run.
void GenericAppComponent::initialisationComplete()
{
    setWantsKeyboardFocus (true);
    // A batch's window is never shown: nothing there can take the focus.
    if (isShowing())
        grabKeyboardFocus();

    if (auto* window = getTopLevelComponent())
        window->toFront (true);

    restorePanels();

    startupFlag = true;

    // Raised before the held-back failures are told: otherwise presetsNotInstalled would only set
    // its flag again. The exchanges empty flag and list first, so nothing is told twice.
    startUpDone = true;
    if (std::exchange (presetsIncomplete, false))
        presetsNotInstalled();
    for (const auto& failure : std::exchange (lateFailures, {}))
        tellFailure (failure);

    // Comes after the late failures, since telling them can set batchSettingsLost, which the exit
    // code below reads.
    if (batchRequested)
    {
        const bool done = processBatchRequest();
        batchSaveOver = true;
        batchPictureWritten = done;
        // Zero needs all three: the picture written, no settings lost and the picture's name told.
        // shutdown may still change it to 1.
        juce::JUCEApplicationBase::getInstance()->setApplicationReturnValue (done && ! batchSettingsLost && ! batchNameUntold ? 0 : 1);
        corvane::quitMessageLoop();
        return;
    }

    // The idle timer's callback only stops it; a host session waits longer.
    startTimer (idleTimerId, isHostMode (0) ? 3000 : 10000);

    if (settings != nullptr)
        lastNotifyValue = corvane::settings::lastNotifyValue.read (*settings);
}

// Notes the wish to quit even when it refuses. A host session returns before the unedited copy is
// deleted, so the crop can still read that copy while the session goes on.
bool GenericAppComponent::canQuit()
{
    quitRequested = true;

    if (hostMode != 0)
        return false;

    originalPictureCopy->forget();
    getOriginalPictureFile().deleteFile();
    return true;
}

juce::File GenericAppComponent::getOriginalPictureFile() const
{
    return corvane::platform::getProductFolder (getProductName()).getChildFile (originalPictureFileName);
}

void GenericAppComponent::waitForOriginalPictureFile()
{
    originalPictureCopy->waitUntilWritten();
}

// Asking uses up the suppression: the first call after suppressOverlayOnce is set answers false,
// the next one true. Ask once for each overlay and keep the answer.
bool GenericAppComponent::shouldShowBusyOverlay()
{
    if (suppressOverlayOnce)
    {
        suppressOverlayOnce = false;
        return false;
    }

    return true;
}

//==============================================================================
juce::String GenericAppComponent::getCurrentAppName() const
{
    // The check accepts 0 up to size - 1, so an empty list gives an empty name although currentApp
    // starts at 0.
    return juce::isPositiveAndBelow (currentApp, (int) apps.size()) ? apps[(size_t) currentApp].name : juce::String();
}

juce::Image GenericAppComponent::getCurrentAppIcon() const
{
    return juce::isPositiveAndBelow (currentApp, (int) apps.size()) ? apps[(size_t) currentApp].icon : juce::Image();
}

const GenericAppComponent::App* GenericAppComponent::getCurrentApp() const
{
    return juce::isPositiveAndBelow (currentApp, (int) apps.size()) ? &apps[(size_t) currentApp] : nullptr;
}

// The new entry becomes the current one, so effects added afterwards go into it.
void GenericAppComponent::addApp (const juce::String& name, const juce::Image& icon)
{
    apps.push_back ({ {}, name, icon });
    currentApp = (int) apps.size() - 1;
}

// The app list and the registry get the plain pointer first, since it is null in effectLayer after
// the move. Ownership ends in ownedEffects, which must keep the layer for as long as both refer to
// it.
void GenericAppComponent::addEffect (std::unique_ptr<Layer> effectLayer)
{
    jassert (effectLayer != nullptr);

    // The first effect makes an app named after the product, so the index below is valid without a
    // call to addApp.
    if (apps.empty())
        addApp (getProductName(), corvane::applicationIconImage().rescaled (128, 128, juce::Graphics::mediumResamplingQuality));

    corvane::registerLayerPrototype (effectLayer.get());
    apps[(size_t) currentApp].effects.push_back (effectLayer.get());
    ownedEffects.push_back (std::move (effectLayer));
}

// The picture layer sits at the bottom of the stack, index 0; the result is null without a stack
// or when another kind of layer is there.
StaticImageLayer* GenericAppComponent::getPictureLayer() const
{
    return layerManager != nullptr ? dynamic_cast<StaticImageLayer*> (layerManager->getLayer (0)) : nullptr;
}

Layer* GenericAppComponent::getEffectLayer() const
{
    return layerManager != nullptr ? layerManager->getEffectLayer() : nullptr;
}

// Only stores the request: initialisationComplete carries it out. From here on the flag also sends
// failures to stderr, so it should be set before work that may fail.
void GenericAppComponent::recordBatchRequest (const corvane::BatchCommand& command)
{
    batchRequested = command.isBatch;
    batchInputPath = command.inputPath;
    batchOutputPath = command.outputPath;
}

juce::Component* GenericAppComponent::getDocumentView()
{
    return document;
}

void GenericAppComponent::refreshControls()
{
    enableMainControls();

    if (isShowing())
        grabKeyboardFocus();

    if (document != nullptr)
        document->repaint();
}

// Returns at once in every case. Code after a call must not assume that the user has read or
// closed the alert.
void GenericAppComponent::showFailure (const juce::String& title, const juce::String& message)
{
    if (batchRequested)
    {
        reportBatchFailure (message);
        return;
    }

    // Nobody could see or close an alert without a window on screen.
    if (getPeer() == nullptr)
    {
        reportBatchFailure (message);
        return;
    }

    // The alert adds itself on top of this component, slides in and deletes itself
    // once dismissed; nothing waits for it.
    new SxAlertComponent (failureAlertName, title, message, nullptr);
}

void GenericAppComponent::reportBatchFailure (const juce::String& message) const
{
    // endl flushes, so the line is out even when the process ends right after it.
    std::cerr << getProductName() << ": " << message << std::endl;
}

//==============================================================================
void GenericAppComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (120, 120, 120));
}

void GenericAppComponent::repaintView()
{
    if (document != nullptr)
        document->repaint();
}

std::vector<int> GenericAppComponent::getRunningTimerIds() const
{
    // An id that is not listed here is never reported as running, so a new deferred-work timer
    // needs an entry.
    static constexpr int table[] = {
        effectPanelClosedTimerId,
        effectPanelOpenedTimerId,
        applyPresetTimerId,
        randomEffectTimerId,
        switchEffectTimerId,
        projectSaveTimerId,
        GenericAppComponentLayers::hostSettingsTimerId,
        placeNamingDialogTimerId,
        rebuildPresetPanelTimerId,
        savePresetDialogTimerId,
        layerPresetDialogTimerId,
        preferencesClosedTimerId,
        initialisationTimerId,
        saveImageChoiceTimerId,
        saveProjectChoiceTimerId,
        saveImageTimerId,
        presetPreviewsTimerId,
        defaultSettingsMessageTimerId,
        idleTimerId,
        fitPictureTimerId,
        GenericAppComponentLayers::hostImageTimerId,
        focusDocumentTimerId
    };

    std::vector<int> running;
    for (const int id : table)
        if (isTimerRunning (id))
            running.push_back (id);
    return running;
}

bool GenericAppComponent::isAnimatingPanels() const
{
    return panelAnimator.isAnimating() || effectPanelAnimator.isAnimating() || arrowAnimator.isAnimating();
}

// JUCE timers repeat until stopped, so one-time work stops its timer here or in the method it
// calls. Stopping comes before the work: the work may then arm the same id again without losing
// it.
void GenericAppComponent::timerCallback (int timerId)
{
    switch (timerId)
    {
        case initialisationTimerId:
            stopTimer (timerId);
            // Named with its class on purpose. A virtual call would reach the override in
            // GenericAppComponentLayers, which starts this timer again, and the start-up would
            // never finish.
            GenericAppComponent::initialisationComplete();
            break;

        case presetPreviewsTimerId:
            if (! rendersPresetThumbnails())
            {
                stopTimer (timerId);
                break;
            }

            // Starts once there is a picture, the browser is open and no render runs;
            // until then it waits for one of them to change (resumePresetPreviews).
            stopTimer (timerId);
            presetPanelOpen = isPresetPanelOpen();
            // Waiting means that at least one of the three conditions fails. The timer is already
            // stopped, so the flag is what tells resumeWaitingPresetPreviews to arm it again.
            presetPreviewsWaiting = ! (workingPicture != nullptr && presetPanelOpen && ! busy);
            if (! presetPreviewsWaiting)
                startPresetPreviews();
            break;

        case randomEffectTimerId:
            randomEffectTimerFired();
            break;

        // Preset applying: stopped inside, before it decides.
        case applyPresetTimerId:
            applyChosenPreset();
            break;

        case switchEffectTimerId:
            switchEffectTimerFired();
            break;

        case fitPictureTimerId:
            stopTimer (timerId);
            // The document may have gone between arming the timer and its firing.
            if (document != nullptr)
                document->fitInWindow (false);
            break;

        case effectPanelClosedTimerId:
            stopTimer (timerId);
            effectPanelClosed();
            break;

        case effectPanelOpenedTimerId:
            stopTimer (timerId);
            effectPanelOpened();
            break;

        case preferencesClosedTimerId:
            stopTimer (timerId);
            removePreferencesPanel();
            break;

        case rebuildPresetPanelTimerId:
            stopTimer (timerId);
            // The panel is looked up when the timer fires, as it may not be built or may have been
            // taken down meanwhile.
            if (auto* panel = getPresetPanel())
                panel->buildPanel();
            break;

        case savePresetDialogTimerId:
            stopTimer (timerId);
            showSavePresetDialog();
            break;

        case placeNamingDialogTimerId:
            stopTimer (timerId);
            // The dialog deletes itself when it closes: only one still shown is placed.
            if (auto* dialog = namingDialog.getComponent(); dialog != nullptr && getIndexOfChildComponent (dialog) >= 0)
                corvane::setBoundsFromExpression (*dialog, "(parent.width / 2) - (width / 2), 5, left+600, top+200");
            break;

        // Both ids lead to the same save; stopping by the id that fired leaves the other one
        // alone.
        case saveImageChoiceTimerId:
        case saveImageTimerId:
            stopTimer (timerId);
            saveImage();
            break;

        case saveProjectChoiceTimerId:
            stopTimer (timerId);
            saveProject();
            break;

        case defaultSettingsMessageTimerId:
            stopTimer (timerId);
            corvane::platform::showMessageBox ("Default Settings",
                                               "Your current layers and effects have been saved as a default setting. The next time you open an image these settings will be applied automatically",
                                               corvane::platform::MessageIcon::none);
            break;

        // Presets and projects as container files
        case layerPresetDialogTimerId:
            stopTimer (timerId);
            saveSelectedLayersAsPreset();
            break;

        case projectSaveTimerId:
            stopTimer (timerId);
            saveChosenProject();
            break;

        case focusDocumentTimerId:
            stopTimer (timerId);
            // Only while the keys are still this component's: a dialog opened meanwhile keeps them.
            if (document != nullptr && document->isShowing() && juce::Component::getCurrentlyModalComponent() == nullptr)
                if (auto* focused = juce::Component::getCurrentlyFocusedComponent(); focused == nullptr || focused == this)
                    document->grabKeyboardFocus();
            break;

        // Stops ids without a case, such as idleTimerId, which would otherwise fire for the rest
        // of the run.
        default:
            stopTimer (timerId);
            break;
    }
}

//==============================================================================
GenericAppComponentLayers::GenericAppComponentLayers() = default;
GenericAppComponentLayers::~GenericAppComponentLayers() = default;

// Puts the base class's step off by 100 ms in a window run. A batch calls it directly, as the last
// statement, because that step renders, saves and ends the message loop.
void GenericAppComponentLayers::initialisationComplete()
{
    // A batch shows nothing and starts at once: its decode has been running since the
    // start, and the wait would only delay the render.
    if (! isBatchRequested())
        startTimer (initialisationTimerId, 100);

    // Due well after the 100 ms timer above, so the base step normally comes before the host's
    // picture is loaded.
    if (isExchangeHost())
        startTimer (hostImageTimerId, 325);

    // The share menu's panel and the search for the maker's other programs.
    if (sendToAppController == nullptr)
        sendToAppController = std::make_unique<SxProShareSendToAppController> (getSendToProgramsFolder());
    createShareController();

    if (isBatchRequested())
        GenericAppComponent::initialisationComplete();
}

#include "GenericAppComponent.h"

#include "app/SettingsFile.h"
#include "platform/PlatformFolders.h"

#include <iostream>

GenericAppComponent* GenericAppComponent::instance = nullptr;

GenericAppComponent::GenericAppComponent()
{
    instance = this;

    commandManager = std::make_unique<juce::ApplicationCommandManager>();
    commandManager->registerAllCommandsForTarget (this);
    if (auto* app = juce::JUCEApplication::getInstance())
        commandManager->registerAllCommandsForTarget (app);
    setApplicationCommandManagerToWatch (commandManager.get());

    addMouseListener (this, true);
}

GenericAppComponent::~GenericAppComponent()
{
    // Worker threads must be gone before the children they report to.
    GenericAppComponent::shutdown();

    deleteAllChildren();
    setApplicationCommandManagerToWatch (nullptr);
    removeMouseListener (this);
    setLookAndFeel (nullptr);

    if (instance == this)
        instance = nullptr;
}

GenericAppComponent* GenericAppComponent::getInstance()
{
    return instance;
}

void GenericAppComponent::shutdown()
{
    stopTimer (initialisationTimerId);

    if (settings != nullptr)
        settings->saveIfNeeded();
}

void GenericAppComponent::initialiseSettings()
{
    settings = corvane::openMainSettingsFile (getProductName());

    useImageLocation = corvane::settings::useImageLocation.read (*settings);
    lastVersion = corvane::settings::lastVersionNumber.read (*settings);
    currentVersion = corvane::currentVersionNumber;
    corvane::settings::lastVersionNumber.write (*settings, currentVersion);

    createEffects();
}

void GenericAppComponent::buildUserInterface()
{
}

void GenericAppComponent::initialisationComplete()
{
    setWantsKeyboardFocus (true);
    grabKeyboardFocus();

    if (auto* window = getTopLevelComponent())
        window->toFront (true);

    startupFlag = true;

    if (batchRequested)
    {
        const bool done = processBatchRequest();
        juce::JUCEApplicationBase::getInstance()->setApplicationReturnValue (done ? 0 : 1);
        juce::JUCEApplicationBase::quit();
        return;
    }

    if (isHostMode (0) && settings != nullptr)
        lastNotifyValue = corvane::settings::lastNotifyValue.read (*settings);
}

bool GenericAppComponent::processBatchRequest()
{
    std::cerr << "Corvane Black & White: batch rendering is not available in this build." << std::endl;
    return false;
}

bool GenericAppComponent::canQuit()
{
    quitRequested = true;

    if (hostMode != 0)
        return false;

    corvane::platform::getProductFolder (getProductName()).getChildFile ("origBeforeEdit.tmp").deleteFile();
    return true;
}

bool GenericAppComponent::shouldShowBusyOverlay()
{
    if (suppressOverlayOnce)
    {
        suppressOverlayOnce = false;
        return false;
    }

    return true;
}

juce::String GenericAppComponent::getCurrentAppName() const
{
    return juce::isPositiveAndBelow (currentApp, (int) apps.size()) ? apps[(size_t) currentApp].name : juce::String();
}

juce::Image GenericAppComponent::getCurrentAppIcon() const
{
    return juce::isPositiveAndBelow (currentApp, (int) apps.size()) ? apps[(size_t) currentApp].icon : juce::Image();
}

void GenericAppComponent::addApp (const juce::String& name, const juce::Image& icon)
{
    apps.push_back ({ {}, name, icon });
    currentApp = (int) apps.size() - 1;
}

void GenericAppComponent::recordBatchRequest (const corvane::BatchCommand& command)
{
    batchRequested = command.isBatch;
    batchInputPath = command.inputPath;
    batchOutputPath = command.outputPath;
}

void GenericAppComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (120, 120, 120));
}

void GenericAppComponent::timerCallback (int timerId)
{
    stopTimer (timerId);

    if (timerId == initialisationTimerId)
        GenericAppComponent::initialisationComplete();
}

//==============================================================================
GenericAppComponentLayers::GenericAppComponentLayers() = default;
GenericAppComponentLayers::~GenericAppComponentLayers() = default;

void GenericAppComponentLayers::initialisationComplete()
{
    startTimer (initialisationTimerId, 100);
}

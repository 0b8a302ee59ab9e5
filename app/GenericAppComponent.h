#pragma once

#include "app/CommandLine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class Layer;

// The hub of the application: the content of the main window. It owns the settings
// file and, as the program grows, the layer stack, the document view, undo and the
// worker threads. Product-dependent questions are its virtual operations; the product
// class overrides the answers that differ.
class GenericAppComponent : public juce::ImageComponent,
                            public juce::MultiTimer,
                            public juce::Button::Listener,
                            public juce::MenuBarModel,
                            public juce::ApplicationCommandTarget
{
public:
    GenericAppComponent();
    ~GenericAppComponent() override;

    // The one main component while it exists; null before and after.
    static GenericAppComponent* getInstance();

    //==============================================================================
    // Life cycle
    // Stops every worker thread, waiting without a limit, and saves the settings.
    virtual void shutdown();
    // Settings file, version keys; the product adds its own steps.
    virtual void initialiseSettings();
    // Runs once the message loop has started (after the window and command line).
    virtual void initialisationComplete();
    virtual void buildUserInterface();
    virtual void setUpToolTips() {}
    virtual bool canQuit();
    virtual void createEffects() {}
    // Carries out a recorded "-r" request; false when it could not be done.
    virtual bool processBatchRequest();

    //==============================================================================
    // Product switches
    virtual juce::String getHashtag() const { return {}; }
    virtual int getPresetRebuildVersion() const { return -1; }
    virtual int getDataResetVersion() const { return -1; }
    virtual bool presetPanelBesideEffectPanel() const { return false; }
    virtual juce::String getProductId() const { return getProductName(); }
    virtual juce::StringArray getPresetPackNames() const { return {}; }
    virtual bool keepsRandomizeButtonInMultiLayer() const { return false; }
    virtual void applicationHook() {}
    virtual void applicationResumed() {}
    virtual bool supportsHostMode() const { return false; }
    virtual bool isHostMode (int kind) const { return kind == 0 ? hostMode == 0 : hostMode == kind; }
    virtual bool isMultiLayerMode() const { return false; }
    virtual bool canSaveLayersAsDefaults() const { return false; }
    virtual bool supportsProjects() const { return false; }
    virtual bool offersNewProject() const { return false; }
    virtual void multiLayerPresetHook (bool) {}
    virtual bool usesPresetCategories() const { return false; }
    virtual int getMaxLayerCount() const { return 10; }
    virtual bool showsCropButton() const { return true; }
    virtual bool getStartupFlag() const { return startupFlag; }
    virtual juce::String getProductName() const { return "Generic App"; }
    virtual juce::String getMakerName() const { return "ZendriWorks"; }
    virtual juce::String getBundleIdentifier() const { return "com.zendriworks.genericapp"; }
    virtual bool offersRevealPresetFolder() const { return false; }
    virtual bool cropClearsLayers() const { return isMultiLayerMode(); }
    virtual bool usesBackgroundColourSetting() const { return true; }
    virtual juce::String getProjectFileExtension() const { return "zhp"; }
    virtual bool shouldShowBusyOverlay();
    virtual bool rendersPresetThumbnails() const { return false; }
    virtual bool supportsManualRedraw() const { return false; }
    virtual bool downscalesOnOpen() const { return false; }
    virtual int getMaxImageDimension() const { return 4096; }
    virtual juce::Rectangle<float> getMaxImageBounds() const { return { 0.0f, 0.0f, 3199.0f, 3199.0f }; }
    virtual juce::Rectangle<float> getWorkingPictureBounds() const { return { 0.0f, 0.0f, 1300.0f, 1300.0f }; }
    virtual bool usesBoxAverageForWorkingPicture() const { return false; }
    virtual bool sharpensWorkingPicture() const { return false; }
    virtual bool showsOriginalButton() const { return true; }
    virtual bool usesToolTabs() const { return false; }
    virtual bool handlesInfoButtonItself() const { return false; }
    virtual void openInfoPage() {}
    virtual bool offersSecondProductTips() const { return false; }
    virtual void openSecondProductTips (bool) {}
    virtual bool rerendersPreviewAfterFullRender() const { return true; }
    virtual void projectPictureHook() {}
    // Opening pictures and projects; the document view fills these in.
    virtual void openFile (const juce::File&, bool /*fitToWindowLater*/) {}
    virtual void openProject (const juce::File&) {}
    virtual void openFileList (const juce::StringArray&) {}
    virtual void chooseAndOpenProject() {}
    virtual void saveProject() {}
    virtual void startNewProject (bool) {}

    //==============================================================================
    // The app list: one entry per app with its effect layers.
    struct App
    {
        std::vector<Layer*> effects;
        juce::String name;
        juce::Image icon;
    };

    virtual juce::String getCurrentAppName() const;
    virtual juce::Image getCurrentAppIcon() const;
    virtual int getCurrentAppIndex() const { return currentApp; }
    virtual const std::vector<App>& getApps() const { return apps; }
    void addApp (const juce::String& name, const juce::Image& icon);

    //==============================================================================
    juce::PropertiesFile* getUserSettings() const { return settings.get(); }
    juce::ApplicationCommandManager& getCommandManager() { return *commandManager; }

    void recordBatchRequest (const corvane::BatchCommand& command);
    bool isBatchRequested() const { return batchRequested; }
    const juce::String& getBatchInputPath() const { return batchInputPath; }
    const juce::String& getBatchOutputPath() const { return batchOutputPath; }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void timerCallback (int timerId) override;
    void buttonClicked (juce::Button*) override {}

    juce::StringArray getMenuBarNames() override { return {}; }
    juce::PopupMenu getMenuForIndex (int, const juce::String&) override { return {}; }
    void menuItemSelected (int, int) override {}

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>&) override {}
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override {}
    bool perform (const InvocationInfo&) override { return false; }

    // Ids of the deferred-work timers.
    enum TimerIds
    {
        initialisationTimerId = 1000,
    };

protected:
    int hostMode = 0;
    bool quitRequested = false;
    int lastVersion = 0;
    int currentVersion = 0;
    bool useImageLocation = true;
    bool batchRequested = false;
    juce::String batchInputPath, batchOutputPath;
    bool startupFlag = true;
    bool busy = false;
    bool suppressOverlayOnce = false;
    bool noRender = false;
    int lastNotifyValue = 0;

    std::vector<App> apps;
    int currentApp = 0;

    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<juce::ApplicationCommandManager> commandManager;
    std::unique_ptr<juce::LookAndFeel> lookAndFeel;

private:
    static GenericAppComponent* instance;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericAppComponent)
};

// The shared base of the products that can hold several layers.
class GenericAppComponentLayers : public GenericAppComponent
{
public:
    GenericAppComponentLayers();
    ~GenericAppComponentLayers() override;

    void initialisationComplete() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericAppComponentLayers)
};

#pragma once

#include "app/CommandLine.h"
#include "app/HostExchange.h"
#include "app/KeyboardFocusReturn.h"
#include "app/NotificationService.h"
#include "app/ShareMenu.h"
#include "app/ShareToProgram.h"
#include "app/SxUndo.h"
#include "effects/LayerCallbacks.h"
#include "framework_changes/QuietTooltips.h"
#include "framework_changes/SettingsFile.h"
#include "image/PictureMemory.h"
#include "image/SxImageRgbaBytes.h"
#include "platform/MakerSite.h"
#include "platform/MessageBoxes.h"
#include "presets/CropPanel.h"
#include "presets/LayerControllerDelegate.h"
#include "presets/PresetManagerCallback.h"
#include "widgets/ColorHistoryAddon.h"
#include "widgets/EaseComponentAnimator.h"
#include "widgets/SxCallOutBox.h"
#include "widgets/SxCallbacks.h"
#include "widgets/SxPopoverComboBox.h"
#include "widgets/ToolkitHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class GenericAppComponentStretchableLayoutResizerBar;
class GenericAppDocument;
class Layer;
class LayerManager;
class PresetManager;
class RenderPresetImagePreviewsThread;
class RenderThread;
class StaticImageLayer;
class SxActivityContainer;
class SxCheckbox;
class SxColorComponent;
class SxComponent;
class SxLabel;
class SxMainLookAndFeel;
class SxMainMenuButton;
class SxMainTabController;
class SxRoundRectangleButton;
class SxTabSegmentController;
class SxToolTabController;
class ThreadedActivityWindow;

namespace corvane
{
class OriginalPictureFile;
enum class PictureWriteResult;
struct NewPictureCheck;
} // namespace corvane

// The hub of the application: the content of the main window. It owns the settings
// file, the layer stack, the document view and the worker threads, opens and saves
// the picture and runs the render road. Product-dependent questions are its virtual
// operations; the product class overrides the answers that differ.
//
// The framework's settable tooltip client comes with its image-component base (a
// second one would make the tooltip window's lookup ambiguous).
//
// Threads: everything runs on the message thread except the render thread's pass and
// an activity window's work, which only touch the layer stack and report back through
// posted messages (the render) or by returning from the modal loop (activity windows).
class GenericAppComponent : public juce::ImageComponent,
                            public LayerManagerCallback,
                            public LayerCallback,
                            public juce::MultiTimer,
                            public juce::Button::Listener,
                            public juce::FileDragAndDropTarget,
                            public juce::MenuBarModel,
                            public juce::ApplicationCommandTarget,
                            public corvane::ToolkitHost,
                            public ColorHistoryAddon,
                            public PresetManagerCallback,
                            public LayerControllerDelegate,
                            public juce::ComponentListener,
                            public SxControlChangedCallback,
                            public SxNamingDialogCallback,
                            public SegmentControllerCallback,
                            public SxModelInputCallback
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
    // Settings file, version keys, layer stack, effects, document view, factory presets.
    virtual void initialiseSettings();
    // Runs once the message loop has started (after the window and command line).
    virtual void initialisationComplete();
    virtual void buildUserInterface();
    virtual void setUpToolTips() {}
    // The interface build's notification object, at "0, 0, 0, 0" and reporting to
    // this component; the shell that has the service makes it.
    virtual void createNotificationObject() {}
    virtual bool canQuit();
    virtual void createEffects() {}
    // Writes the built-in presets of every effect again; false when any effect's set
    // did not end up in its folder.
    bool rebuildFactoryPresets() override;
    // Carries out a recorded "-r" request; false when it could not be done (the
    // reason is on stderr).
    virtual bool processBatchRequest();

    //==============================================================================
    // Product switches
    virtual juce::String getHashtag() const { return {}; }
    virtual int getPresetRebuildVersion() const { return -1; }
    virtual int getDataResetVersion() const { return -1; }
    virtual bool presetPanelBesideEffectPanel() const { return false; }
    virtual juce::String getProductId() const { return getProductName(); }
    virtual juce::StringArray getPresetPackNames() const { return {}; }
    // A preset file in its XML form; an empty set when the file is not XML.
    virtual SxPropertySet loadPropertySetFromXmlFile (const juce::File& file);
    // The lines of a preset file in the plain-text form; empty for XML or an empty file.
    virtual juce::StringArray loadPropertySetFromFile (const juce::File& file);
    virtual bool keepsRandomizeButtonInMultiLayer() const { return false; }
    virtual void applicationHook() {}
    virtual void applicationResumed() {}
    virtual bool supportsHostMode() const { return false; }
    // Kind 1: any host that hands pictures over (1, 2, 3, 4, 8, 9, 10); kind 7: modes
    // 5, 6, 7; any other kind: that mode (0 = stand-alone).
    bool isHostMode (int kind) const override
    {
        if (kind == 1)
            return hostMode == 1 || hostMode == 2 || hostMode == 3 || hostMode == 4 || hostMode == 8 || hostMode == 9 || hostMode == 10;
        if (kind == 7)
            return hostMode >= 5 && hostMode <= 7;
        return hostMode == kind;
    }
    bool isMultiLayerMode() const override { return false; }
    virtual bool canSaveLayersAsDefaults() const { return false; }
    virtual bool supportsProjects() const { return false; }
    virtual bool offersNewProject() const { return false; }
    virtual void multiLayerPresetHook (bool) {}
    virtual bool usesPresetCategories() const { return false; }
    int getMaxLayerCount() const override { return 10; }
    virtual bool showsCropButton() const { return true; }
    virtual bool getStartupFlag() const { return startupFlag; }
    juce::String getProductName() const override { return "Generic App"; }
    virtual juce::String getMakerName() const { return "ZendriWorks"; }
    virtual juce::String getBundleIdentifier() const { return "com.zendriworks.genericapp"; }
    virtual bool offersRevealPresetFolder() const { return false; }
    virtual bool cropClearsLayers() const { return isMultiLayerMode(); }
    virtual bool usesBackgroundColourSetting() const { return true; }
    juce::String getProjectFileExtension() const override { return "zhp"; }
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
    bool usesToolTabs() const override { return false; }
    // A decoration tool switches the tool tab row with its selection.
    void setToolTabsEnabled (bool enabled) override;
    virtual bool handlesInfoButtonItself() const { return false; }
    virtual void openInfoPage() {}
    virtual bool offersSecondProductTips() const { return false; }
    virtual void openSecondProductTips (bool) {}
    virtual bool rerendersPreviewAfterFullRender() const { return true; }
    virtual void projectPictureHook() {}
    virtual bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    // Opens a picture; false (with the user told, or stderr in a batch) when it could
    // not be read, leaving the current picture as it was, and false when it waits for
    // its turn (see opensWait).
    virtual bool openFile (const juce::File& file, bool fitToWindowLater);
    // Asks to save unsaved changes first; a file that cannot be used changes nothing.
    void openProject (const juce::File& file) override;
    // True from a save's start (its render, or a project's chooser) through its dialog to
    // the end of its write, for every activity window's work, while an open asks whether
    // to save unsaved changes and saves them, and while a state whose answer acts on the
    // picture or its settings is up (holdOpens): the workers read the pictures, what a
    // save writes is the picture it was started for, the question and its save belong to
    // their open, and an answer to the picture it was asked over. An open asked for
    // meanwhile (picture or project, from any road) waits and is carried out once they
    // are over; of several, the last asked for.
    bool opensWait() const noexcept { return openWaits > 0 || projectSaveChosen; }
    // Held by the crop panel, the preferences panel, the share menu, the toolkit's
    // call-outs and slide-down boxes and a canvas tool's press, each while it is up.
    std::unique_ptr<corvane::OpensHold> holdOpens() override { return std::make_unique<OpensWait> (*this); }
    // Files the desktop hands the application: dropped, nothing is opened.
    virtual void openFileList (const juce::StringArray&) {}
    virtual void chooseAndOpenPicture();
    virtual void chooseAndOpenProject() {}
    // The working picture is sharpened once it is made (off here).
    void sharpenWorkingPicture (SxImageRgbaBytes& picture) const;
    static constexpr double workingSharpenSigma = 0.65, workingSharpenAmount = 0.65;
    virtual void saveProject() {}
    virtual void startNewProject (bool) {}
    // Starts over with fullPicture: a working picture made from it (or the one given, made
    // from it already), the stack set up for it and rendered. False, everything as it was,
    // when the working picture's memory could not be had (the user is told).
    virtual bool setUpNewImage (bool resetToDefaults, corvane::Retained<SxImageRgbaBytes> working = {});
    // The working picture for a full one, sharpened where the product does that; null
    // when its memory could not be had.
    corvane::Retained<SxImageRgbaBytes> makeWorkingPicture (const SxImageRgbaBytes& full) const;
    virtual void showFirstEffect();
    // Renders at full resolution and writes the picture; false when nothing was written.
    virtual bool saveImage();
    virtual void renderFullResolution();
    // The save chooser, starting at the suggested file; an invalid File when cancelled.
    virtual juce::File chooseImageSaveFile (const juce::File& suggested);
    // Writes a saved picture (not a batch's) with the opened file's properties and
    // resolution; runs on the save's worker, behind the card. A failed write leaves its
    // errno in writeError.
    virtual corvane::PictureWriteResult writeSavedPicture (SxImageRgbaBytes& picture, const juce::File& target, int* writeError);
    virtual void refreshControls();
    virtual void setDocumentImage (SxImageRgbaBytes* image);
    virtual void checkNotifications() {}
    virtual bool asksToSaveBeforeOpening() const { return false; }
    // Step through the undo history; nothing happens when there is no state to go to.
    virtual void undo();
    virtual void redo();
    const SxUndo& getUndoHistory() const noexcept { return undoHistory; }

    //==============================================================================
    // The render road
    void layersChanged (bool showOverlay, const SxPixelRect* region) override;
    void redrawRequested (bool showOverlay, const SxPixelRect* region) override;
    float getRenderScale() override;
    virtual void requestRender();
    // Renders what is still marked and shows it; false, the view as it was, when memory
    // ran out (the caller tells the user: reportPreviewOutOfMemory).
    virtual bool fetchRenderedImage();
    void reportPreviewOutOfMemory();
    virtual void renderComplete();
    void renderRegionNow (float x1, float y1, float x2, float y2, bool flag) override;
    void showActivityOverlay (const juce::String& message, bool animate, bool show) override;
    void hideActivityOverlay() override;
    bool isRendering() const noexcept { return renderThread != nullptr; }
    // True while the effect or preset panel slides, which moves everything laid out beside them.
    bool arePanelsSliding() const;
    // The completion message of a render thread; ignored when it is not the current one.
    void renderPreviewCompleted (RenderThread* thread);
    bool isBusy() const override { return busy; }

    // The host's selection (host modes): 255 where the edit shows. At the picture's size
    // as the host sent it; null without a host.
    virtual SxImageAlphaByte* getHostMask() const { return nullptr; }
    // The same at the working picture's size; null outside host mode.
    SxImageAlphaByte* getWorkingHostMask() const noexcept { return workingHostMask.get(); }
    // result := original with rendered laid over it through the mask, inside region
    // (null: the whole picture), keeping the original's alpha. The three pictures and
    // the mask have one size.
    static void combineWithHostSelection (SxImageRgbaBytes& result, const SxImageRgbaBytes& original, const SxImageRgbaBytes& rendered, const SxImageAlphaByte& mask, const SxPixelRect* region = nullptr);

    //==============================================================================
    // LayerCallback
    SxImageRgbaBytes* getSourceImage() override { return workingPicture.get(); }
    SxImageRgbaBytes* getDisplayImage() override { return fullPicture.get(); }
    void repaintView() override;
    // Records an undo state of the current effect and marks the work as changed
    // from the second state after an open or a save on.
    void layerSettingsChanged() override;

    //==============================================================================
    // Effects
    virtual void showEffectControls (int effectIndex, bool notify);
    virtual int pickRandomEffectIndex();
    virtual void selectRandomEffect();
    // The preset thumbnails of the current effect, rendered from the working picture
    // (restarted by timer 3005). Stopping waits for the preset being rendered.
    virtual void startPresetPreviews();
    virtual void stopPresetPreviews();
    RenderPresetImagePreviewsThread* getPresetPreviewThread() const noexcept { return previewThread.get(); }
    // Timer 300's work: the chosen preset file goes into the current effect (with
    // several layers: a layer preset replaces the stack, an effect preset's layers go
    // on top, unless that passes the layer limit).
    void applyChosenPreset();
    // Several layers: a random preset of a random preset pack of the content pack
    // applied as timer 300 applies an effect preset. Nothing without pack names.
    virtual void applyEffectPresetsFolder();
    // The alert of a preset that would pass the layer limit.
    static constexpr const char* tooManyLayersAlertName = "ExceededLayers";
    const juce::File& getChosenPresetFile() const noexcept { return presetFile; }
    // Presets of this size and more are applied 100 ms after the click.
    static constexpr juce::int64 synchronousPresetLimitKb = 5000;

    //==============================================================================
    // Modal state of the main controls
    void enterModal (juce::Component* component, int allowAlertSound) override;
    juce::Component* exitModal (juce::Component* component) override;
    // Draws the main window's menu bar again (after the modal state changed).
    void repaintMenuBar();
    juce::Component* getMainComponent() override { return this; }
    // 1 while blocked input may sound the alert: set by enterModal, cleared while
    // another component stays modal after an exitModal.
    int getModalBeepFlag() override { return alertSoundAllowed ? 1 : 0; }
    bool isQuitRequested() override { return quitRequested; }
    juce::Component* getDocumentView() override;
    void setUseImageLocation (bool use) override { useImageLocation = use; }
    virtual void enableMainControls();
    virtual void disableMainControls();
    bool areMainControlsEnabled() const noexcept { return controlsEnabled; }

    // A failure the user must hear of: the toolkit's alert panel, centred at the top
    // of this component (named failureAlertName). In a batch run, or with no window
    // on screen, the text goes to stderr instead.
    void showFailure (const juce::String& title, const juce::String& message) override;
    // A render or write of the open picture (of the size given) that found too little
    // memory, in the words a picture refused at its opening gets.
    void reportOutOfMemory (juce::Point<int> pictureSize);
    static constexpr const char* failureAlertName = "failureAlert";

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
    // The entry at currentApp; null before the first effect is added.
    const App* getCurrentApp() const;
    void addApp (const juce::String& name, const juce::Image& icon);

    //==============================================================================
    // PresetManagerCallback
    bool presetChosen (const juce::File& preset) override;
    void presetDeleted (const juce::File& preset) override;
    void randomizeEffect() override;
    void effectTileChosen (int effectIndex) override;
    std::vector<juce::Image> getAppIcons() override;
    std::vector<juce::String> getAppNames() override;
    void selectApp (int index, bool a, bool b) override;
    void selectAppByName (const juce::String& name, bool a, bool b) override;
    void categoryChosen() override;
    std::vector<Layer*> getCurrentAppEffects() override;
    Layer* getCurrentEffectLayer() override { return getEffectLayer(); }
    // The preset panel (found by its component ID); null before it is built.
    PresetManager* getPresetPanel() const;
    // The panel counts as closed while its top edge is at or below the bottom edge.
    bool isPresetPanelOpen() const;
    // Arms timer 3005 again when it waits for a picture, the browser or a render's end.
    void resumeWaitingPresetPreviews();
    // A new working picture: the previews of the last one go, and timer 3005 renders
    // every preset again from the new one.
    void renderPresetPreviewsAnew();
    // Timer 301 picks and randomises an effect; timer 302 shows the effect held in
    // queuedEffectIndex. Nothing arms them in this product.
    static constexpr int randomEffectTimerId = 301;
    inline static int queuedEffectIndex = 0;
    void randomEffectTimerFired();
    // A random effect of the app becomes current, every layer gets random settings.
    void showRandomEffectRandomized();
    void switchEffectTimerFired();

    //==============================================================================
    // Panels
    // Hide Panels: both panels back when both are out of view, else each one in view out.
    virtual void togglePanels();

    //==============================================================================
    // Main user interface and control dispatch
    // Every button and widget of the main interface ends here; dispatches by identity,
    // then by component name.
    void buttonClicked (juce::Button* button) override;
    void controlChanged (juce::Component* source) override;
    void showToolTips() override;
    void hideToolTips() override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    // Makes the tool the active one (none for null); the current effect may refuse it.
    void activateTool (SxTool* tool) override;
    SxTool* getActiveTool() const noexcept { return activeTool; }
    SxTool* getPanTool() override { return panTool; }
    std::vector<SxTool*> getTools() override { return toolButtons; }
    // The document view shows the working picture (true) or the stack's result.
    virtual void showOriginal (bool show);
    bool isShowingOriginal() const noexcept { return showingOriginal; }
    void beginPanelSession (juce::Component* panel);
    void endPanelSession();
    void quitApplication();
    // Adds a child just below the top bar, so the bar and its shadow stay on top.
    void addBehindTopBar (juce::Component& child);
    SxMainLookAndFeel& getMainLookAndFeel() noexcept { return *lookAndFeel; }
    corvane::QuietTooltipWindow* getTooltipWindow() const noexcept { return tooltipWindow.get(); }
    SxColorComponent* getEffectControlPanel() const noexcept { return effectControlPanel; }
    // The current state of a key; tests hold keys through it.
    virtual bool isKeyCurrentlyDown (int keyCode) const;

    //==============================================================================
    corvane::SettingsFile* getUserSettings() override { return settings.get(); }
    LayerManager* getLayerManager() const noexcept { return layerManager.get(); }
    GenericAppDocument* getDocument() const noexcept { return document; }
    StaticImageLayer* getPictureLayer() const;
    Layer* getEffectLayer() const;
    SxImageRgbaBytes* getFullPicture() const noexcept { return fullPicture.get(); }
    SxImageRgbaBytes* getWorkingPicture() const noexcept { return workingPicture.get(); }
    SxImageRgbaBytes* getRenderedPicture() const noexcept { return renderedPicture; }
    const juce::File& getPictureFile() const noexcept { return pictureFile; }
    juce::Point<float> getPictureResolution() const noexcept { return { pictureResolutionX, pictureResolutionY }; }
    // Adds an effect layer to the current app (the first call makes the app).
    void addEffect (std::unique_ptr<Layer> effect);
    juce::ApplicationCommandManager& getCommandManager() { return *commandManager; }

    void recordBatchRequest (const corvane::BatchCommand& command);
    bool isBatchRequested() const { return batchRequested; }
    const juce::String& getBatchInputPath() const { return batchInputPath; }
    const juce::String& getBatchOutputPath() const { return batchOutputPath; }
    // Whether the batch has ended its save, the picture written or not.
    bool isBatchSaveOver() const noexcept { return batchSaveOver; }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void timerCallback (int timerId) override;

    //==============================================================================
    // Menus, commands, preferences and the layers panel's delegate
    enum CommandIds
    {
        getPhotoCommand = 0x2011,
        openProjectCommand = 0x5000,
        savePresetCommand = 0x2000,
        savePhotoCommand = 0x2001,
        saveProjectCommand = 0x5001,
        newProjectCommand = 0x5002,
        preferencesCommand = 0x2010,
        printCommand = 0x2012,
        undoCommand = 0x2002,
        redoCommand = 0x2003,
        cutCommand = 0x2004,
        copyCommand = 0x2005,
        pasteCommand = 0x2006,
        pasteAndMatchStyleCommand = 0x2007,
        deleteCommand = 0x2008,
        selectAllCommand = 0x2009,
        zoomInCommand = 0x3001,
        zoomOutCommand = 0x3002,
        fitInWindowCommand = 0x3003,
        actualSizeCommand = 0x3004,
        hidePanelsCommand = 0x3005,
        aboutCommand = 0x4008,
        productInfoCommand = 0x4001,
        productTipsCommand = 0x4004,
        secondProductTipsCommand = 0x4007,
        productsPageCommand = 0x4002,
        checkForUpdatesCommand = 0x4005,
        revealPresetFolderCommand = 0x4006,
        saveDefaultsCommand = 0x4101,
        resetDefaultsCommand = 0x4102,
        penGestureCommand = 0x11101,
    };

    // Registers the commands of this component and of the application object and
    // lets the key mappings see this component's key presses. Called once the
    // product's answers are in place (the window does it after the settings step).
    virtual void installCommands();

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    // Commands run through the command manager.
    void menuItemSelected (int, int) override {}

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    // The preferences panel slides down from the top edge and is modal until closed.
    virtual void showPreferencesDialog();
    // Slides the preferences panel away; timer 601 then removes it. Nothing while it
    // is still moving.
    virtual void closePreferencesPanel();
    juce::Component* getPreferencesPanel() const noexcept { return preferencesPanel; }
    EaseComponentAnimator& getPanelAnimator() noexcept { return panelAnimator; }
    // At rest nothing of these runs: the ids of the timer table that are armed, and
    // whether one of the component's animators moves something.
    std::vector<int> getRunningTimerIds() const;
    bool isAnimatingPanels() const;

    // Ctrl+A: the active canvas tool gets it as a key press when nothing else is going on.
    virtual void selectAll();
    // Opens the system file browser on the folder of every effect's presets.
    virtual void revealPresetFolder();
    // Forgets the stored start-up layer settings.
    virtual void resetDefaultSettings();
    // Hooks of later work.
    void showSavePresetDialog() override;
    virtual void showAboutBox() {}
    void showProductInfo() override {}
    virtual void openProductsPage() {}
    // Stores the current effect's settings (every layer with several) as the settings
    // a newly opened picture starts with, then tells the user (timer 4001).
    virtual void saveStartupLayerSettings();

    // Puts the effect at index 1 of the stack (single-layer) or a copy of it on top
    // (multi-layer), marks it for a render and returns the layer now in the stack.
    virtual Layer* addLayerForEffect (Layer* effectLayer, bool notify);
    virtual juce::StringArray getExtraTextList() { return {}; }
    virtual void refreshExtraTextList();

    // LayerControllerDelegate
    Layer* createLayer (Layer* prototype) override;
    void layerSelected (Layer* layer) override;
    void updateLayerItems (const std::function<void (const juce::String&)>& addItem) override;
    void addLayerOfStyle (int index) override;
    void saveSelectedLayersAsPreset() override;
    // The layers panel's tool menu (GenericAppComponentLayersPanel.cpp).
    bool canSaveLayerDefaults() const override { return canSaveLayersAsDefaults(); }
    void saveLayerDefaults() override { saveStartupLayerSettings(); }
    void resetLayers() override { setUpNewImage (true); }
    void focusMainComponent() override;

    static constexpr int preferencesClosedTimerId = 601;

    // Ids of the deferred-work timers.
    enum TimerIds
    {
        effectPanelClosedTimerId = 100,
        effectPanelOpenedTimerId = 101,
        applyPresetTimerId = 300,
        placeNamingDialogTimerId = 400,
        switchEffectTimerId = 302,
        rebuildPresetPanelTimerId = 500,
        savePresetDialogTimerId = 512,
        layerPresetDialogTimerId = 513,
        initialisationTimerId = 1000,
        saveImageChoiceTimerId = 1100,
        saveProjectChoiceTimerId = 1101,
        saveImageTimerId = 3000,
        presetPreviewsTimerId = 3005,
        defaultSettingsMessageTimerId = 4001,
        idleTimerId = 8100,
        fitPictureTimerId = 8200,
        focusDocumentTimerId = 9000,
    };

    //==============================================================================
    // The crop (GenericAppComponentCrop.cpp)
    // The crop panel in its call-out box at the crop button, framing the unedited
    // picture (the opened one when its copy cannot be read); nothing without a picture.
    virtual void openCropPanel();
    // Cuts the panel's frame out of the unedited picture and starts over with it;
    // false, with the panel left open, for a frame under one pixel.
    virtual bool applyCrop();
    // Lets the panel and its box go without cropping.
    void closeCropPanel();
    CropController* getCropPanel() const noexcept { return cropPanel.get(); }
    SxCallOutBox* getCropCallOutBox() const noexcept { return cropCallOutBox.get(); }

    // The unedited copy of the opened picture, in the product folder.
    static constexpr const char* originalPictureFileName = "origBeforeEdit.tmp";
    juce::File getOriginalPictureFile() const;
    // The copy is written in the background: wait before reading it.
    void waitForOriginalPictureFile();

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
    bool hasPicture = false;
    bool presetPanelOpen = false;
    // Timer 3005 found no picture, a closed browser or a render running: it checks
    // again once one of them changes instead of asking ten times a second.
    bool presetPreviewsWaiting = false;
    bool controlsEnabled = false;
    bool alertSoundAllowed = true;

    std::vector<App> apps;
    int currentApp = 0;

    std::unique_ptr<corvane::SettingsFile> settings;
    std::unique_ptr<juce::ApplicationCommandManager> commandManager;
    // Takes the keyboard back when the focused control goes away.
    std::unique_ptr<corvane::KeyboardFocusReturn> focusReturn;
    // The main component's look, also given to the tooltip window.
    std::unique_ptr<SxMainLookAndFeel> lookAndFeel;

    std::unique_ptr<LayerManager> layerManager;
    // A child component, deleted with the others.
    GenericAppDocument* document = nullptr;

    corvane::Retained<SxImageRgbaBytes> fullPicture, workingPicture;
    // The last composite, owned by the layer stack (or hostPreviewPicture).
    SxImageRgbaBytes* renderedPicture = nullptr;
    // Host modes 2, 9 and 10: the host's selection at the working size, and the preview
    // combined through it (the render inside, the working picture outside).
    corvane::Retained<SxImageAlphaByte> workingHostMask;
    corvane::Retained<SxImageRgbaBytes> hostPreviewPicture;
    // Resamples the host's selection to the working picture's size (host mode only).
    void fitHostSelectionTo (const SxImageRgbaBytes& working);
    // The preview as shown: in host modes 2, 9 and 10 the render combined through the
    // working mask within region (null: all), else the render itself.
    SxImageRgbaBytes* throughHostSelection (SxImageRgbaBytes* rendered, const SxPixelRect* region);
    corvane::Retained<SxImageRgbaBytes> fullRenderPicture;
    juce::File pictureFile;
    float pictureResolutionX = 72.0f, pictureResolutionY = 72.0f;
    juce::NamedValueSet pictureProperties;
    // Left, top, right, bottom as fractions of the picture; empty until a picture opens.
    float cropFrame[4] = { 50000.0f, 50000.0f, -50000.0f, -50000.0f };
    int cropAspectMode = 0;

    // While the crop panel is open: the picture it frames, the panel and its box.
    corvane::Retained<SxImageRgbaBytes> cropSourcePicture;
    std::unique_ptr<CropController> cropPanel;
    SxCallOutBoxHolder cropCallOutBox;
    // The crop branch of the control dispatch; true when it took the source.
    bool cropControlChanged (juce::Component* source);

    std::unique_ptr<SxActivityContainer> activityOverlay;
    SxUndo undoHistory;

    // Held by a save, an activity's work, an open's question with its save and the
    // states of holdOpens (see opensWait); the last to end lets a waiting open go. One
    // that outlives the component ends nothing.
    class OpensWait final : public corvane::OpensHold
    {
    public:
        explicit OpensWait (GenericAppComponent& o) : owner (&o) { ++o.openWaits; }
        ~OpensWait() override
        {
            if (auto* o = owner.getComponent())
                o->openWaitEnded();
        }

    private:
        juce::Component::SafePointer<GenericAppComponent> owner;

        JUCE_DECLARE_NON_COPYABLE (OpensWait)
    };
    // A project file chosen in the save chooser whose write timer 303 has still to make.
    bool projectSaveChosen = false;

    // An open asked for, numbered in the order opens are asked.
    struct AskedOpen
    {
        juce::File file;
        bool project = false, fitToWindowLater = false;
        std::uint64_t number = 0;
    };
    AskedOpen askOpen (const juce::File& file, bool project, bool fitToWindowLater) { return { file, project, fitToWindowLater, ++opensAsked }; }
    // True when the open does not run now. While opens wait, or while an earlier one
    // waits for its turn, it is kept to run later in that one's place; when one asked
    // after it waits already, it gives way to that one. Only the last open asked waits,
    // so the window ends with it and nothing opens under a question or a save.
    bool holdsBack (const AskedOpen& open);
    // The opening itself, once the open's turn has come.
    bool openPictureNow (const juce::File& file, bool fitToWindowLater);

    //==============================================================================
    // Menus, commands and preferences
    // The preferences panel while it is shown; a child, deleted by timer 601.
    juce::Component::SafePointer<juce::Component> preferencesPanel;
    EaseComponentAnimator panelAnimator;
    // A panel that keeps the zoom commands usable while the main controls are off.
    juce::Component* modalPanel = nullptr;

    // Timer 601's work: the slid-away preferences panel leaves the modal state and goes.
    void removePreferencesPanel();

    // Main user interface (children deleted with the component unless said otherwise)
    std::unique_ptr<corvane::QuietTooltipWindow> tooltipWindow;
    SxColorComponent* topBar = nullptr;
    juce::Button* getPhotoButton = nullptr;
    juce::Button* savePhotoButton = nullptr;
    SxMainMenuButton *cropButton = nullptr, *undoButton = nullptr, *zoomInButton = nullptr, *zoomOutButton = nullptr, *redoButton = nullptr,
                     *originalButton = nullptr, *infoButton = nullptr, *productsButton = nullptr, *randomizeButton = nullptr;
    SxTool* panTool = nullptr;
    PresetManager* presetPanel = nullptr;
    SxColorComponent* effectControlPanel = nullptr;
    SxColorComponent* effectTitleBar = nullptr;
    SxLabel* effectTitleLabel = nullptr;
    SxTabSegmentController* tabSegmentController = nullptr;
    SxMainTabController* mainTabController = nullptr;
    juce::ImageButton* arrowRightButton = nullptr;
    juce::ImageButton* leftArrowButton = nullptr;
    SxColorComponent* subToolBar = nullptr;
    juce::Component* subToolInside = nullptr;
    std::vector<SxTool*> toolButtons;
    SxTool* activeTool = nullptr;
    bool showingOriginal = false;
    bool panelSessionActive = false;
    EaseComponentAnimatorLinkedBottomToTopComponent effectPanelAnimator;
    EaseComponentAnimator arrowAnimator;
    // Stand-ins whose names tell the preset panel which way to slide.
    std::unique_ptr<juce::ImageButton> presetUpButton, presetDownButton;

    void slideEffectPanelOut();
    void slideEffectPanelIn();
    void restorePanels();
    // The strip under the top bar: placed and shown while the tool holder has the
    // layer's tool panel, hidden otherwise.
    void showToolStrip();
    void deleteUserInterface();
    void detachTabPages();
    void effectPanelClosed();
    void effectPanelOpened();
    static void forgetSpacePan();
    bool presetPanelOutOfView() const;
    bool effectPanelOutOfView() const;

    //==============================================================================
    // Variants of the main interface that product switches turn on: the host modes'
    // apply button, manual redraw, the tool-tab strip, the preset panel beside the
    // effect panel and the split effect panel of the multi-layer configuration.
public:
    // With the split effect panel: lays out the layers panel, the splitter and the
    // effect part, and stores their proportions.
    void resized() override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    // The preset browser sliding open lets waiting preset previews start.
    void childBoundsChanged (juce::Component* child) override;
    // The layers panel of the split effect panel; a product that has one makes it
    // here. Without it the split panel keeps its first layout.
    virtual juce::Component* createLayerController();
    // The preset browser with categories, used when usesPresetCategories answers
    // true; without one the plain browser is built.
    virtual PresetManager* createCategoryPresetPanel();
    // Tells the layers panel that the stack changed; nothing without a panel.
    virtual void refreshLayerPanel();
    juce::StretchableLayoutManager& getLayerPanelLayout() noexcept { return layerPanelLayout; }

protected:
    juce::Component* layerController = nullptr;
    GenericAppComponentStretchableLayoutResizerBar* layerSplitter = nullptr;
    // The effect part of the split panel, under the splitter.
    SxComponent* effectPart = nullptr;
    juce::ImageButton* randomizeEffectButton = nullptr;
    SxCheckbox* renderingModeCheckbox = nullptr;
    SxRoundRectangleButton* renderButton = nullptr;
    SxToolTabController* toolTabController = nullptr;
    // With tool tabs the pan tool sits in the tool row, which does not own it.
    std::unique_ptr<SxTool> toolRowPanTool;
    // The layer's tool panel in the tool-tab layout: its tools move to the row.
    juce::Component* toolTabLayerPanel = nullptr;
    juce::StretchableLayoutManager layerPanelLayout;

    juce::Button* createHostApplyButton();
    void addManualRedrawControls();
    // The layout of a button of the middle group: offset for the plain top bar, the
    // other for the tool-tab layout.
    juce::String middleButtonExpression (const juce::String& offset, int toolTabOffset) const;
    juce::String presetPanelExpression() const;
    juce::String effectPanelExpression (bool open) const;
    void buildEffectPanelParts();
    void buildSplitEffectPanel();
    void buildToolTabStrip (const juce::String& topBarHeight);
    void showEffectToolTabs (Layer& effectLayer);
    void layOutLayerPanel (bool storeSizes);
    void deleteVariantParts();
    void manualRedrawToggled();
    // Hidden: artwork of the tool-tab layout that this layout gives no place.
    void addUnplacedToolTabArtwork();

    //==============================================================================
    // Presets and projects as container files (GenericAppComponentPresetFiles.cpp,
    // GenericAppComponentProjects.cpp)
public:
    void nameEntered (juce::String name, SxDialogPanelComponent* dialog) override;
    // Writes the current effect's settings (or the selected layers) with a thumbnail
    // of the render to "<name>.pre" (".prel") in the current effect's preset folder,
    // then removes a ".prel" (".pre") and ".jpg" of that name. Runs on the message
    // thread or an activity worker: it shows nothing. False when nothing was written.
    bool writePresetFile (const juce::String& name, bool layerPreset);
    // The folder the current effect's presets go to; invalid without an effect.
    juce::File getPresetSaveFolder() const;
    // A name that becomes a file name: not blank, no path separators, NUL or control
    // characters, not "." or "..".
    static bool isUsablePresetName (const juce::String& name);
    // Refuses (false) unless the product has a name and its folder lies directly in
    // the application-data folder.
    virtual bool clearUserDataFolder();

    // Writes the project container; false when nothing was written.
    bool writeProjectFile (const juce::File& target) override;
    void writeDocumentInfo (SxPropertySet& set) const;
    // The picture and resolutions of a project set, read without touching the current
    // ones; false when the set holds no usable picture.
    struct ProjectDocument
    {
        corvane::Retained<SxImageRgbaBytes> picture;
        float resolutionX = 72.0f, resolutionY = 72.0f;
    };
    static bool readDocumentInfo (const SxPropertySet& set, ProjectDocument& document);
    // Saves the project (in place, or through the save chooser and timer 303); with
    // openPending the file in "NeedsToLoadImagePath" opens once the save has worked.
    // Empty here: products with projects supply it.
    virtual void saveProjectThenOpen (bool /*openPending*/) {}
    // Timer 303's work: the chosen project file written behind the activity card.
    void saveChosenProject();
    static constexpr int projectSaveTimerId = 303;

    // Seams for the system dialogs (tests script them).
    virtual bool confirmReplacePreset (const juce::String& name);
    void beforeNativeQuestion() override;
    void afterNativeQuestion() override;
    virtual corvane::platform::Answer askToSaveChanges();
    virtual juce::File chooseProjectSaveFile (const juce::File& suggested);
    // The project chooser of "Open Project"; an invalid File when cancelled.
    virtual juce::File chooseProjectToOpen();

protected:
    // The naming dialog shown for a preset save; null once it has gone (it deletes
    // itself when it closes).
    juce::Component::SafePointer<SxNamingDialog> namingDialog;
    juce::File projectSaveTarget;
    bool openAfterProjectSave = false;

    // Asks whether to save unsaved work before the open, and saves it; true when the
    // opening goes on now (a save through the chooser opens the file once it is written).
    // Opens asked for meanwhile wait.
    bool saveChangesBeforeOpening (const AskedOpen& open);

    // A project write behind the activity card; true when the file was written.
    bool runProjectSave (const juce::File& target);
    // Marks the work saved and, when asked, carries out the pending open.
    void projectSaved (bool openPending);
    void openPendingFile();
    // On the message thread after a preset write (from either thread): reports a
    // failure, rebuilds the panel and restarts the thumbnails.
    void presetWritten (const juce::File& preset, bool written);
    // The preset strip renders the written preset's thumbnail again.
    virtual void forgetPresetPreview (const juce::File& preset);
    // Empties the stack (all) or all but the picture layer; the app list's effects
    // are detached, every other layer is deleted. The caller holds the stack lock.
    void clearLayerStack (bool all);
    // The effect panel lets go of the shown pages and every layer above the picture
    // takes its controls down.
    void releaseLayerControls();
    // A new picture layer of the working picture on the emptied stack; the app's
    // effects report to this component and, when told, take the picture.
    void startStackWithWorkingPicture (bool tellEffects);
    // Several layers: a layer preset's set replaces the stack, an effect preset's
    // layers go on top; a preset that would pass the layer limit changes nothing and
    // raises the "Too Many Layers" alert.
    void applyMultiLayerPreset (const SxPropertySet& set, bool layerPreset);
    void showTooManyLayersAlert();
    // Empties the tool holder under the top bar and puts the layer's tool panel, when
    // it has one, centred into it; false without a panel.
    bool placeLayerTools (Layer& layer);

private:
    friend class RenderThread;
    friend class RenderHiResActivityThread;
    friend class ThreadedActivityWindow;

    static GenericAppComponent* instance;

    std::unique_ptr<RenderThread> renderThread;
    // Preset previews: the thumbnail thread while it exists, and the last chosen preset.
    std::unique_ptr<RenderPresetImagePreviewsThread> previewThread;
    juce::File presetFile;
    // The activity window whose work is running, so shut-down can wait for it.
    ThreadedActivityWindow* runningActivity = nullptr;
    int openWaits = 0;
    std::uint64_t opensAsked = 0;
    // The one open that waits for its turn: the last asked of those held back.
    std::optional<AskedOpen> waitingOpen;
    // The number of the open whose file "NeedsToLoadImagePath" holds for after its save.
    std::uint64_t pendingOpenNumber = 0;
    void openWaitEnded();
    void openWaitingFile();
    // The effect layers of every app; the stack holds the current one without owning it.
    std::vector<std::unique_ptr<Layer>> ownedEffects;
    std::unique_ptr<corvane::OriginalPictureFile> originalPictureCopy;

    void finishRunningRender();
    // Applies the state now, or after the running render when one runs.
    void restoreUndoState (SxPropertySet state);
    void applyPendingUndoState();
    void applyUndoState (SxPropertySet state);
    // An undo or redo state that arrived while a render ran.
    std::optional<SxPropertySet> pendingUndoState;
    void stopRenderThread();
    void writeSettingsForOpenedPicture (const juce::File& file);
    // The unedited copy of the opened picture, written in the background; one that cannot
    // be written is said, and the picture is kept in memory for the crop instead.
    void writeOriginalPictureCopy();
    // The two roads of setUpNewImage once the working picture is made: the picture
    // layer and the app's effects (one effect at a time), or a new stack from the
    // stored start-up layers or the first effect (several layers).
    void setUpEffectForNewImage (corvane::Retained<SxImageRgbaBytes> working, bool resetToDefaults);
    void setUpLayersForNewImage (corvane::Retained<SxImageRgbaBytes> working);
    bool installFactoryPresets();
    void reportBatchFailure (const juce::String& message) const;

    // What could not be written is told once the start-up is over: an alert needs the
    // window on screen, a batch knows only then that it is one.
    struct LateFailure
    {
        juce::String title, message;
        juce::File settingsFile; // a settings file that could not be saved, else none
    };
    std::vector<LateFailure> lateFailures;
    bool startUpDone = false, presetsIncomplete = false;
    // The main settings' last save, at shut-down, is told by shutdown itself.
    bool shuttingDown = false, finalSaveReported = false;
    // A batch whose picture was written, and one that lost settings or could not tell the
    // name its picture took (non-zero exit).
    bool batchPictureWritten = false, batchSettingsLost = false, batchNameUntold = false;
    bool batchSaveOver = false;
    void settingsNotSaved (const juce::File& file, int errorNumber);
    void settingsNotRead (const juce::File& file, int errorNumber);
    void tellOnceStarted (const LateFailure& failure);
    void tellFailure (const LateFailure& failure);
    void presetsNotInstalled();
    void reportFinalSaveFailure();
    // The batch's output checked: its file with the final extension, before numbering; a
    // result other than writable, with the reason reported, when nothing could be written there.
    corvane::NewPictureCheck checkedBatchTarget();
    // A name typed without extension takes the one of the last picture path.
    juce::File withPictureExtension (const juce::File& target) const;
    // The road the picture takes to its save, which its memory is judged by.
    corvane::PictureRoad pictureRoad() const noexcept { return batchRequested ? corvane::PictureRoad::batch : corvane::PictureRoad::window; }
    void reportUnsupportedType (const juce::File& target);
    // errorNumber: the errno of what failed, told as platform::describeWriteError says it.
    void reportWriteFailure (const juce::File& target, int errorNumber);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericAppComponent)
};

// The shared base of the products that can hold several layers.
class GenericAppComponentLayers : public GenericAppComponent,
                                  public SxPopoverComboBoxCallback,
                                  public SxProShareDialogCallback,
                                  public SxAdvertisementCallback
{
public:
    GenericAppComponentLayers();
    ~GenericAppComponentLayers() override;

    void initialisationComplete() override;
    void setUpToolTips() override;
    // Called before the tooltips are set; the product's own.
    virtual void toolTipsHook() {}
    void controlChanged (juce::Component* source) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    bool openFile (const juce::File& file, bool fitToWindowLater) override;

    // Projects
    void saveProject() override;
    // "Open Project": the chosen project file goes to openProject; nothing on cancel.
    void chooseAndOpenProject() override;
    void saveProjectThenOpen (bool openPending) override;

    // Multi-layer: Ctrl+A selects every layer of the layers panel.
    void selectAll() override;

    // The open and save choices of products with projects.
    void itemChosen (SxPopoverComboBox* box, int index) override;
    SxPopoverComboBox* getOpenChoices() const noexcept { return openChoices.get(); }
    SxPopoverComboBox* getSaveChoices() const noexcept { return saveChoices.get(); }

    //==============================================================================
    // The share menu, sending the picture to another program, the maker's web pages,
    // the support mail, the newsletter request and the about box.
    void createShareController();
    // Shows the share menu in a call-out box at the anchor; nothing without the panel.
    void buildShareMenu (juce::Component* anchor);
    void shareItemChosen (int itemId) override;
    // Whether the share menu's "Save" section offers "Save Project" (off here).
    virtual bool showsProjectInShareMenu() const { return false; }
    // Share item 3, which has no row in any menu.
    virtual void shareItemHook() {}
    void shareDialogClosed() override;
    SxProShareController* getShareController() const noexcept { return shareController.get(); }
    SxCallOutBox* getShareCallOut() const noexcept { return shareCallOut.get(); }
    SxProShareSendToAppController* getSendToAppController() const noexcept { return sendToAppController.get(); }
    // The folder searched for the maker's other programs: "/opt/ZendriWorks Software".
    virtual juce::File getSendToProgramsFolder() const;
    // Renders at full size, writes "<picture name>.png" (numbered while taken) into the
    // pictures folder's "ZendriWorks" and starts the program with its path. False,
    // with the user told, when the file could not be written or the program not started.
    virtual bool sendPictureToProgram (const juce::File& program);
    juce::File getLastSentPicture() const { return lastSentPicture; }

    // Opens a web page or mail link through the launcher (no shell, http, https and
    // mailto only); false when it was refused or nothing could be started, and then
    // the user is shown the address, which is put on the clipboard.
    bool openUrl (const juce::String& url) override;
    // The product's information page; empty in the shared shell.
    virtual juce::String getProductInfoUrl() const { return {}; }
    void showProductInfo() override;
    void openProductsPage() override;
    void openSupportMail();
    void showAboutBox() override;
    static constexpr const char* aboutBoxName = "aboutBox";

    // Sends the sign-up request in the background; done (message thread) gets true
    // for a 2xx answer. A request still running is dropped.
    void sendNewsletterSignup (const juce::String& email, std::function<void (bool)> done = {});
    bool isNewsletterRequestRunning() const { return newsletterRequest != nullptr && newsletterRequest->isRunning(); }
    virtual int getNewsletterTimeoutMs() const { return 15000; }
    // The in-app sign-up panel (item 11); its address goes to sendNewsletterSignup.
    void showNewsletterSignupDialog();
    static constexpr const char* newsletterDialogName = "EmailSignup";
    juce::Component* findChildWithName (const juce::String& name) const;

    // Dumps of earlier crashes that were never offered: asks once (OK/Cancel) and,
    // with consent, sends the first in the background; done (message thread) gets
    // true for a 2xx answer. True when a report was sent off. Nothing calls it in
    // this product.
    bool offerCrashReports (std::function<void (bool)> done = {});
    virtual bool askToSendCrashReport();
    bool isCrashReportRunning() const { return crashReportRequest != nullptr && crashReportRequest->isRunning(); }

    // The notification service: built on first use, only while the switch is on
    // (off in this product; checkNotifications then does nothing).
    virtual bool supportsNotifications() const { return false; }
    void checkNotifications() override;
    void createNotificationObject() override;
    SxAdvertisementClass* getAdvertisement() const noexcept { return advertisement.get(); }

    //==============================================================================
    // Host exchange mode: the program as another application's editor, the picture
    // handed over in files. Off while supportsHostMode answers false (this product).
    void initialiseSettings() override;
    void timerCallback (int timerId) override;
    bool saveImage() override;
    // The text that names the host: the command line when it is "photoshop ", else
    // the parent process's executable path, else the command line.
    virtual juce::String getHostText() const;
    // The exchange files in the local application-data folder.
    void setUpExchangeFilePaths();
    // Exchange hosts (modes 2, 9, 10): without the flag and image files the process
    // ends with exit code 174; otherwise the host's name and replay flag are read.
    void readHostExchangeHeader();
    // Timer 8300's work: the host's picture becomes the opened picture. False, with
    // the user told, when the file is damaged; a missing file ends the process (174).
    bool loadHostExchangeImage();
    // The edited picture and the settings back to the host; then the session ends.
    bool writeBackToHost();
    // A host that asks for a replay: the settings of the action file are applied to
    // the picture and the result goes back at once, without the user.
    bool replayHostActions();
    // Ends the process with the code the host reads; tests record it instead.
    virtual void exitForHost (int exitCode);
    // The host has its picture back: the application quits.
    virtual void finishHostSession();
    static constexpr int hostImageTimerId = 8300;
    // Only a product that supports host mode touches the exchange files.
    bool isExchangeHost() const { return supportsHostMode() && (isHostMode (2) || isHostMode (9) || isHostMode (10)); }
    const juce::File& getImageExchangeFile() const noexcept { return imageFilePath; }
    const juce::File& getFlagExchangeFile() const noexcept { return flagFilePath; }
    const juce::File& getDataExchangeFile() const noexcept { return dataFilePath; }
    const juce::File& getActionExchangeFile() const noexcept { return actionFilePath; }
    const juce::String& getHostName() const noexcept { return hostName; }
    SxImageAlphaByte* getHostMask() const noexcept override { return hostMask.get(); }
    // The host's description of its picture and selection as read from the image file.
    const corvane::host::HostRecord& getHostRecord() const noexcept { return hostImage.record; }

    // External-editor hosts (modes 3, 4, 8) hand over the picture file itself, and the
    // edited picture goes back over it.
    bool isExternalEditorHost() const { return supportsHostMode() && (isHostMode (3) || isHostMode (4) || isHostMode (8)); }
    // Renders at full size and writes over the opened file in its own format; mode 8
    // then writes the settings container. False, with the user told, when nothing
    // could be written; the session goes on then.
    bool writeBackToPictureFile();
    // Mode 8's settings container: written with the picture, applied once after the
    // first render (timer 304). Nothing names it unless the product does.
    void setHostSettingsFile (const juce::File& file) { hostSettingsPath = file; }
    const juce::File& getHostSettingsFile() const noexcept { return hostSettingsPath; }
    static constexpr int hostSettingsTimerId = 304;
    void renderComplete() override;
    // Host mode: "Quit or Apply?" is asked first; only a chosen quit or a finished
    // write-back lets the application go.
    bool canQuit() override;
    void showQuitOrApplyAlert();
    juce::Component* getQuitAlert() const { return quitAlert.getComponent(); }
    static constexpr const char* quitAlertName = "pluginQuitAlert";
    // The quit alert's reports; true when the source was one of its own.
    bool hostAlertControlChanged (juce::Component* source);
    // Mode 8 with the save button turned into "Apply to Photo".
    void enterApplyMode();
    // The settings that go back with the picture: the current effect's, or the whole
    // stack's in the multi-layer configuration.
    void collectHostSettings (SxPropertySet& result) const;

private:
    std::int32_t hostReplayFlag = 0;
    juce::String hostName;
    juce::File imageFilePath, flagFilePath, dataFilePath, actionFilePath;
    juce::File hostSettingsPath;
    juce::Component::SafePointer<juce::Component> quitAlert;
    bool hostSettingsApplied = false;
    bool hostSessionOver = false;
    // The host's picture as it came, for the layout of the picture handed back.
    corvane::host::HostImage hostImage;
    corvane::Retained<SxImageAlphaByte> hostMask;

private:
    std::unique_ptr<SxAdvertisementClass> advertisement;
    std::unique_ptr<SxProShareController> shareController;
    SxCallOutBoxHolder shareCallOut;
    std::unique_ptr<SxProShareSendToAppController> sendToAppController;
    std::unique_ptr<corvane::maker::WebRequest> newsletterRequest, crashReportRequest;
    juce::File lastSentPicture;

private:
    std::unique_ptr<SxPopoverComboBox> openChoices, saveChoices;
    void showChoices (std::unique_ptr<SxPopoverComboBox>& box, const juce::String& name, const juce::String& first, const juce::String& second, juce::Component* target);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericAppComponentLayers)
};

// The splitter between the layers panel and the effect part of the split effect
// panel; moving it lays the panel out again through the owner.
class GenericAppComponentStretchableLayoutResizerBar : public juce::StretchableLayoutResizerBar
{
public:
    GenericAppComponentStretchableLayoutResizerBar (juce::StretchableLayoutManager* layoutToUse, int itemIndexInLayout, GenericAppComponent* ownerComponent);

    void paint (juce::Graphics&) override;
    void hasBeenMoved() override;

    GenericAppComponent* owner;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericAppComponentStretchableLayoutResizerBar)
};

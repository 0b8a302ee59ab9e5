#pragma once

#include "UiTestSupport.h"

#include "image/SxContainerFile.h"
#include "platform/PlatformFolders.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxNamingDialog.h"
#include "widgets/SxTabs.h"

namespace corvane::test
{
// The inverting effect with its level kept in its settings, so presets and projects
// carry it.
class LevelLayer : public InvertLayer
{
public:
    juce::String getClassName() const override { return "LevelLayer"; }
    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<LevelLayer>(); }

    void saveSettings (SxPropertySet& set, const LayerSettingsOptions& options) override
    {
        InvertLayer::saveSettings (set, options);
        set.setInt ("level", level.load());
    }

    void loadSettings (const SxPropertySet& set, const LayerSettingsOptions& options) override
    {
        InvertLayer::loadSettings (set, options);
        level.store (set.getIntValue ("level", 0));
    }

    bool installFactoryPresets() override
    {
        ++installs;
        return true;
    }

    int installs = 0;
};

// The product with its system dialogs scripted, optionally in the multi-layer
// configuration.
class ContainerComponent : public UiComponent
{
public:
    explicit ContainerComponent (bool multi) : multiLayer (multi) {}

    bool isMultiLayerMode() const override { return multiLayer; }
    void createEffects() override
    {
        auto layer = std::make_unique<LevelLayer>();
        effect = level = layer.get();
        addEffect (std::move (layer));
    }

    bool confirmReplacePreset (const juce::String& name) override
    {
        confirmations.add (name);
        return replaceAnswer;
    }

    corvane::platform::Answer askToSaveChanges() override
    {
        ++saveQuestions;
        return saveAnswer;
    }

    juce::File chooseProjectSaveFile (const juce::File& suggested) override
    {
        suggestedProject = suggested;
        ++projectChoosers;
        return projectTarget;
    }

    bool asksToSaveBeforeOpening() const override { return asksBeforeOpening; }

    void multiLayerPresetHook (bool rebuilt) override { hookCalls.add (rebuilt ? "rebuilt" : "start"); }

    SxNamingDialog* getNamingDialog() const { return namingDialog; }
    Layer* getPanelLayer() const { return mainTabController != nullptr ? mainTabController->layer : nullptr; }
    bool getFreshProject() { return corvane::settings::freshProject.read (*getUserSettings()); }
    void setFreshProject (bool fresh) { corvane::settings::freshProject.write (*getUserSettings(), fresh); }

    const bool multiLayer;
    LevelLayer* level = nullptr;
    bool replaceAnswer = true, asksBeforeOpening = false;
    juce::StringArray confirmations, hookCalls;
    corvane::platform::Answer saveAnswer = corvane::platform::Answer::no;
    int saveQuestions = 0, projectChoosers = 0;
    juce::File projectTarget, suggestedProject;
};

struct ContainerWindow
{
    explicit ContainerWindow (bool multiLayer = false)
        : window ("test", juce::Colours::black, juce::DocumentWindow::allButtons, true), component (multiLayer)
    {
        component.initialiseSettings();
        component.buildUserInterface();
        component.setUpToolTips();
        component.setSize (1024, 601);
        window.setContentNonOwned (&component, true);
        window.setVisible (true);
    }

    ~ContainerWindow()
    {
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);
        component.shutdown();
        window.clearContentComponent();
    }

    bool waitForRenders()
    {
        return runMessageLoopUntil ([this]
                                    { return ! component.isRendering(); },
                                    hangGuardMs);
    }

    // A picture of the given size (left half red, right half blue) opened and rendered
    // at the given level.
    bool openPicture (const TempFolder& folder, int level, int width = 300, int height = 200)
    {
        if (! component.openFile (writePicture (folder.file ("in.png"), width, height), false) || ! waitForRenders())
            return false;

        return setLevel (level);
    }

    bool setLevel (int level)
    {
        auto* effectLayer = component.getEffectLayer();
        dynamic_cast<InvertLayer&> (*effectLayer).level.store (level);
        component.getLayerManager()->invalidateFrom (effectLayer, true);
        component.layerSettingsChanged();
        return waitForRenders();
    }

    juce::DocumentWindow window;
    ContainerComponent component;
};

} // namespace corvane::test

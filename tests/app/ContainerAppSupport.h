#pragma once

#include "UiTestSupport.h"

#include "image/SxContainerFile.h"
#include "platform/PlatformFolders.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxLabel.h"
#include "widgets/SxNamingDialog.h"
#include "widgets/SxTabs.h"

#include <algorithm>
#include <vector>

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

// A second kept-level effect that brings a tool panel for the strip under the top bar.
class LevelToolLayer : public LevelLayer
{
public:
    juce::String getClassName() const override { return "LevelToolLayer"; }
    juce::String getTypeName() const override { return "With Tools"; }
    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<LevelToolLayer>(); }

    juce::Component* createTools() override
    {
        auto* panel = new juce::Component ("toolPanel");
        panel->setSize (370, 28);
        return panel;
    }
};

// The product with its system dialogs scripted, optionally in the multi-layer
// configuration. The whole configuration adds the stored default layers, projects
// in the open and save choices and a second effect with a tool panel.
class ContainerComponent : public UiComponent
{
public:
    explicit ContainerComponent (bool multi, bool whole = false) : multiLayer (multi || whole), wholeConfiguration (whole) {}

    bool isMultiLayerMode() const override { return multiLayer; }
    bool canSaveLayersAsDefaults() const override { return wholeConfiguration; }
    bool supportsProjects() const override { return wholeConfiguration; }
    void createEffects() override
    {
        auto layer = std::make_unique<LevelLayer>();
        effect = level = layer.get();
        addEffect (std::move (layer));

        if (wholeConfiguration)
            addEffect (std::make_unique<LevelToolLayer>());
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
        if (whileChoosingProject)
            whileChoosingProject();
        return projectTarget;
    }

    // On the project save's worker, before the file is written.
    bool writeProjectFile (const juce::File& target) override
    {
        if (beforeProjectWrite)
            beforeProjectWrite();
        return UiComponent::writeProjectFile (target);
    }

    bool asksToSaveBeforeOpening() const override { return asksBeforeOpening; }
    juce::StringArray getPresetPackNames() const override { return packNames; }

    void multiLayerPresetHook (bool rebuilt) override { hookCalls.add (rebuilt ? "rebuilt" : "start"); }

    // The timers running once a name from the naming dialog has been handled, before the
    // message loop could fire any of them.
    void nameEntered (juce::String name, SxDialogPanelComponent* dialog) override
    {
        UiComponent::nameEntered (name, dialog);
        timersAfterName = getRunningTimerIds();
    }
    bool runningAfterName (int timerId) const { return std::find (timersAfterName.begin(), timersAfterName.end(), timerId) != timersAfterName.end(); }

    SxNamingDialog* getNamingDialog() const { return namingDialog; }
    Layer* getPanelLayer() const { return mainTabController != nullptr ? mainTabController->layer : nullptr; }
    // The pages the effect panel shows, and the title over them.
    std::vector<SxMainTabComponent*> getShownPages() const
    {
        std::vector<SxMainTabComponent*> shown;
        if (mainTabController != nullptr)
            for (auto& page : mainTabController->pages)
                shown.push_back (page.getComponent());
        return shown;
    }
    juce::String getEffectTitle() const { return effectTitleLabel != nullptr ? effectTitleLabel->getText() : juce::String(); }
    // The tool panel in the strip under the top bar; null when it holds none.
    juce::Component* getShownTools() const { return subToolInside != nullptr && subToolInside->getNumChildComponents() > 0 ? subToolInside->getChildComponent (0) : nullptr; }
    juce::Component* getLayersPanel() const { return layerController; }
    bool getFreshProject() { return corvane::settings::freshProject.read (*getUserSettings()); }
    void setFreshProject (bool fresh) { corvane::settings::freshProject.write (*getUserSettings(), fresh); }

    const bool multiLayer, wholeConfiguration;
    LevelLayer* level = nullptr;
    bool replaceAnswer = true, asksBeforeOpening = false;
    juce::StringArray confirmations, hookCalls, packNames;
    corvane::platform::Answer saveAnswer = corvane::platform::Answer::no;
    int saveQuestions = 0, projectChoosers = 0;
    juce::File projectTarget, suggestedProject;
    std::function<void()> whileChoosingProject, beforeProjectWrite;
    std::vector<int> timersAfterName;
};

struct ContainerWindow
{
    explicit ContainerWindow (bool multiLayer = false, bool wholeConfiguration = false)
        : window ("test", juce::Colours::black, juce::DocumentWindow::allButtons, true), component (multiLayer, wholeConfiguration)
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

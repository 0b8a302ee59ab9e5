#pragma once

#include "presets/PresetImageListCategory.h"
#include "presets/PresetManager.h"
#include "widgets/SxCallbacks.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Preset categories: the sub-folders of the product's "EffectPresets" folder. With
// projects, a category named "Projects" comes first and holds project files.
namespace corvane::categories
{
inline constexpr const char* projectsName = "Projects";
inline constexpr const char* fallbackName = "User Presets";

// "<user application data>/<product>/EffectPresets".
juce::File getCategoryRoot (const juce::String& productName);

// The sub-folders of root, lower-cased names in natural order. With projects the
// "Projects" folder (created when missing) comes first, and only once.
juce::Array<juce::File> getCategoryFolders (const juce::File& root, bool projectsEnabled);

// The tile captions: the folder names, or the single fallback name without any.
juce::StringArray getCategoryNames (const juce::Array<juce::File>& folders);

// A stored tile index inside the tiles, or 0.
int validCategoryIndex (int stored, int tileCount);

// What a category's strip lists: its "*.pre*" files; in a folder named exactly
// "Projects" while projects are listed, its project files before them.
juce::Array<juce::File> findCategoryPresetFiles (const juce::File& folder, bool listsProjects, const juce::String& projectExtension);

// A click opens a file as a project only in a "Projects" folder with projects on and
// with the project extension; everything else is a preset.
bool opensAsProject (const juce::File& file, bool projectsEnabled, const juce::String& projectExtension);
} // namespace corvane::categories

// The preset panel of the category configuration: its tiles are the categories.
// The save button saves a project while the "Projects" category is current.
class PresetManagerCategory : public PresetManager,
                              public SxNamingDialogCallback
{
public:
    PresetManagerCategory();
    ~PresetManagerCategory() override;

    enum CategoryTimerIds
    {
        saveProjectTimerId = 1000,
        openProjectTimerId = 1001,
        projectNameAgainTimerId = 512,
    };

    // Categories are not chosen by effect name.
    void selectEffectTileByName (const juce::String&) override {}
    juce::String getCurrentEffectPresetFolder() override;
    std::vector<juce::String> getEffectNames() override;
    void buildPanel() override;
    void selectEffectTile (int index) override;
    virtual void selectCategoryByName (const juce::String& name);
    virtual void setProjectsEnabled (int shouldBeEnabled) { projectsEnabled = shouldBeEnabled; }

    void buttonClicked (juce::Button*) override;
    void timerCallback (int timerId) override;
    bool presetChosen (const juce::File& preset) override;
    void tileChosen (int index, PresetSegmentController* row, juce::Button* tile) override;
    void nameEntered (juce::String name, SxDialogPanelComponent* dialog) override;

    juce::File getCategoryRoot() const;
    juce::Array<juce::File> getCategoryFolders() const;
    // The folder of the current category.
    juce::File getCurrentCategoryFolder() const;
    // The strip's name: the current category.
    juce::String getCurrentCategory() const;
    PresetImageListCategory* getCategoryStrip() const;
    juce::Button* getChangeAppButton() const noexcept { return changeAppButton; }

    int projectsEnabled = 0;
    // The project the next save or open timer works on; one for all panels.
    inline static juce::File pendingProjectFile;

protected:
    PresetImageList* createStrip() override;
    bool buildsAppTiles() override { return false; }
    bool showsMultiLayerCaption() override { return false; }

private:
    void askForProjectName();
    juce::String productName() const;
    juce::String projectExtension() const;
    void scrollTileToCentre (int index);
    void adjustFirstBuild();

    juce::Button* changeAppButton = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManagerCategory)
};

#include "PresetCategories.h"

#include "framework_changes/SettingsFile.h"
#include "platform/PlatformFolders.h"
#include "presets/Confirm.h"
#include "presets/PresetSegmentController.h"
#include "widgets/SxNamingDialog.h"
#include "widgets/SxScroller.h"
#include "widgets/ToolkitHost.h"

#include <algorithm>

namespace corvane::categories
{
namespace
{
    bool sortsBefore (const juce::File& a, const juce::File& b)
    {
        return a.getFileName().toLowerCase().compareNatural (b.getFileName().toLowerCase()) < 0;
    }
} // namespace

juce::File getCategoryRoot (const juce::String& productName)
{
    return platform::getProductFolder (productName).getChildFile ("EffectPresets");
}

juce::Array<juce::File> getCategoryFolders (const juce::File& root, bool projectsEnabled)
{
    auto folders = root.findChildFiles (juce::File::findDirectories, false, "*");
    std::sort (folders.begin(), folders.end(), sortsBefore);

    if (projectsEnabled)
    {
        const auto projects = root.getChildFile (projectsName);
        folders.removeIf ([&] (const juce::File& f)
                          { return f.getFullPathName().equalsIgnoreCase (projects.getFullPathName()); });
        projects.createDirectory();
        folders.insert (0, projects);
    }

    return folders;
}

juce::StringArray getCategoryNames (const juce::Array<juce::File>& folders)
{
    juce::StringArray names;
    for (const auto& folder : folders)
        names.add (folder.getFileName());

    if (names.isEmpty())
        names.add (fallbackName);
    return names;
}

int validCategoryIndex (int stored, int tileCount)
{
    return juce::isPositiveAndBelow (stored, tileCount) ? stored : 0;
}

juce::Array<juce::File> findCategoryPresetFiles (const juce::File& folder, bool listsProjects, const juce::String& projectExtension)
{
    juce::Array<juce::File> files;
    if (! folder.isDirectory())
        return files;

    if (listsProjects && folder.getFileName() == projectsName && projectExtension.isNotEmpty())
        files.addArray (folder.findChildFiles (juce::File::findFiles, false, "*." + projectExtension));

    files.addArray (folder.findChildFiles (juce::File::findFiles, false, "*.pre*"));
    return files;
}

bool opensAsProject (const juce::File& file, bool projectsEnabled, const juce::String& projectExtension)
{
    return projectsEnabled && projectExtension.isNotEmpty()
           && file.getParentDirectory().getFileName() == projectsName
           && file.getFileExtension() == "." + projectExtension;
}
} // namespace corvane::categories

//==============================================================================
PresetManagerCategory::PresetManagerCategory() = default;

PresetManagerCategory::~PresetManagerCategory()
{
    stopTimer (saveProjectTimerId);
    stopTimer (openProjectTimerId);
    stopTimer (projectNameAgainTimerId);
}

juce::String PresetManagerCategory::productName() const
{
    return callback != nullptr ? callback->getProductName() : juce::String();
}

juce::String PresetManagerCategory::projectExtension() const
{
    return callback != nullptr ? callback->getProjectFileExtension() : juce::String();
}

juce::File PresetManagerCategory::getCategoryRoot() const
{
    return corvane::categories::getCategoryRoot (productName());
}

juce::Array<juce::File> PresetManagerCategory::getCategoryFolders() const
{
    return corvane::categories::getCategoryFolders (getCategoryRoot(), projectsEnabled != 0);
}

juce::File PresetManagerCategory::getCurrentCategoryFolder() const
{
    return getCategoryRoot().getChildFile (currentCategory);
}

juce::String PresetManagerCategory::getCurrentEffectPresetFolder()
{
    return getCurrentCategoryFolder().getFullPathName() + juce::File::getSeparatorString();
}

std::vector<juce::String> PresetManagerCategory::getEffectNames()
{
    std::vector<juce::String> names;
    for (const auto& name : corvane::categories::getCategoryNames (getCategoryFolders()))
        names.push_back (name);
    return names;
}

juce::Array<juce::File> PresetManagerCategory::findCurrentPresetFiles() const
{
    const bool listsProjects = callback != nullptr && callback->listsProjectsCategory();
    return corvane::categories::findCategoryPresetFiles (getCurrentCategoryFolder(), listsProjects, projectExtension());
}

void PresetManagerCategory::buildPanel()
{
    const bool firstBuild = getEffectTiles() == nullptr;
    PresetManager::buildPanel();

    if (! firstBuild)
        return;

    const auto names = getEffectNames();
    currentCategory = names.front();

    if (callback != nullptr && callback->isMultiLayerMode())
    {
        auto* settings = corvane::getUserSettings();
        const int stored = settings != nullptr ? corvane::settings::lastPresetCategory.read (*settings) : 0;
        selectEffectTile (corvane::categories::validCategoryIndex (stored, (int) names.size()));
    }
}

void PresetManagerCategory::selectEffectTile (int index)
{
    const auto names = getEffectNames();
    // Never a tile outside the row: a stale index falls back to the first category.
    index = corvane::categories::validCategoryIndex (index, (int) names.size());

    if (getEffectTiles() == nullptr)
        buildPanel();

    PresetManager::selectEffectTile (index);
    currentCategory = names[(size_t) index];
}

void PresetManagerCategory::selectCategoryByName (const juce::String& name)
{
    const auto names = getEffectNames();
    for (int i = 0; i < (int) names.size(); ++i)
        if (names[(size_t) i] == name)
            tileChosen (i, getEffectTiles(), getEffectTiles() != nullptr ? getEffectTiles()->getTile (i) : nullptr);
}

void PresetManagerCategory::tileChosen (int index, PresetSegmentController* row, juce::Button* tile)
{
    if (! acceptsTileChoices() || row == nullptr)
        return;

    if (row != getEffectTiles())
    {
        if (callback != nullptr)
            callback->selectApp (index, false, true);
        return;
    }

    if (tile != nullptr)
        if (auto* scroller = getTileScroller())
            scroller->scrollToAnimated ((int) ((float) tile->getX() + (float) tile->getWidth() * 0.5f - (float) scroller->getViewWidth() * 0.5f), 0, false, true);

    if (auto* settings = corvane::getUserSettings())
    {
        corvane::settings::lastPresetCategory.write (*settings, index);
        settings->save();
    }

    selectEffectTile (index);
    if (callback != nullptr)
        callback->categoryChosen();
}

bool PresetManagerCategory::presetChosen (const juce::File& preset)
{
    if (corvane::categories::opensAsProject (preset, projectsEnabled != 0, projectExtension()))
    {
        if (callback == nullptr)
            return false;

        // A project already loading takes the newest choice.
        pendingProjectFile = preset;
        if (isTimerRunning (openProjectTimerId))
            return true;

        callback->showActivityOverlay ("Loading Project...", true, true);
        startTimer (openProjectTimerId, 100);
        return true;
    }

    return PresetManager::presetChosen (preset);
}

void PresetManagerCategory::buttonClicked (juce::Button* button)
{
    if (button == nullptr || button->getName() != "addPresetButton")
    {
        PresetManager::buttonClicked (button);
        return;
    }

    if (isTimerRunning (saveProjectTimerId) || projectsEnabled == 0 || callback == nullptr)
        return;

    if (currentCategory == corvane::categories::projectsName)
        askForProjectName();
    else
        callback->showSavePresetDialog();
}

void PresetManagerCategory::askForProjectName()
{
    // The dialog shows and deletes itself.
    new SxNamingDialog ("PresetSaveDialog", this, "Save Project");
}

void PresetManagerCategory::nameEntered (juce::String name, SxNamingDialog*)
{
    if (callback == nullptr)
        return;

    const auto file = getCurrentCategoryFolder().getChildFile (name + "." + projectExtension());

    if (file.exists())
    {
        const auto question = "You already have a project named \"" + name + "\". Would you like to replace it?";
        if (! corvane::confirm ("Replace Project?", question))
        {
            startTimer (projectNameAgainTimerId, 400);
            return;
        }
    }

    pendingProjectFile = file;
    callback->showActivityOverlay ("Saving Project...", true, true);
    startTimer (saveProjectTimerId, 100);
}

void PresetManagerCategory::timerCallback (int timerId)
{
    switch (timerId)
    {
        case saveProjectTimerId:
            stopTimer (timerId);
            if (callback != nullptr)
            {
                callback->writeProjectFile (pendingProjectFile);
                callback->hideActivityOverlay();
            }
            buildPanel();
            break;

        case openProjectTimerId:
            stopTimer (timerId);
            if (callback != nullptr)
                callback->openProject (pendingProjectFile);
            break;

        case projectNameAgainTimerId:
            stopTimer (timerId);
            askForProjectName();
            break;

        default:
            PresetManager::timerCallback (timerId);
            break;
    }
}

/*
 * Shows the sub-folders of a product's preset folder as category tiles and lists the files of the
 * chosen one in the strip. The strip's name is the state: choosing a tile renames the strip and
 * rebuilds it, and the current category and its folder are read back from that name. Saving or
 * opening a project first parks the file in a static member and starts a short timer, whose tick
 * does the work. The tile row and the strip must exist before a tile is selected, so selecting
 * builds the panel when either is missing.
 */
#include "PresetCategories.h"

#include "framework_changes/RelativeLayout.h"
#include "framework_changes/SettingsFile.h"
#include "platform/FileMoves.h"
#include "platform/PlatformFolders.h"
#include "presets/Confirm.h"
#include "presets/PresetImageList.h"
#include "presets/PresetSegmentController.h"
#include "widgets/ColourBytes.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxNamingDialog.h"
#include "widgets/SxScroller.h"
#include "widgets/ToolkitHost.h"

#include <algorithm>

namespace corvane::categories
{
namespace
{
    // The preset strip's order, so the tiles read like the strips they open.
    bool sortsBefore (const juce::File& a, const juce::File& b)
    {
        // Only the last path part is compared, as the folders sorted here share one parent; "Set
        // 2" comes before "Set 10".
        return corvane::compareFileNamesNaturally (a.getFileName(), b.getFileName()) < 0;
    }
} // namespace

juce::File getCategoryRoot (const juce::String& productName)
{
    return platform::getProductFolder (productName).getChildFile ("EffectPresets");
}

juce::Array<juce::File> getCategoryFolders (const juce::File& root, bool projectsEnabled)
{
    // Not recursive: a folder inside a category is not a category itself.
    auto folders = root.findChildFiles (juce::File::findDirectories, false, "*");
    std::sort (folders.begin(), folders.end(), sortsBefore);

    if (projectsEnabled)
    {
        // The folder on disk may be spelled "projects". It is taken out of the sorted list
        // whatever its case, so that the insertion at 0 below does not show it twice.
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

    // The list is never empty, which createStrip relies on for front() and selectEffectTile for
    // index 0.
    if (names.isEmpty())
        names.add (fallbackName);
    return names;
}

int validCategoryIndex (int stored, int tileCount)
{
    // With 5 tiles, 4 stays 4, while 5 and -1 both become 0.
    return juce::isPositiveAndBelow (stored, tileCount) ? stored : 0;
}

juce::Array<juce::File> findCategoryPresetFiles (const juce::File& folder, bool listsProjects, const juce::String& projectExtension)
{
    juce::Array<juce::File> files;
    if (! platform::isFolder (folder))
        return files;

    // The folder name must match exactly, case included. Without a project extension the folder is
    // listed like every other category.
    if (listsProjects && folder.getFileName() == projectsName && projectExtension.isNotEmpty())
        files.addArray (folder.findChildFiles (juce::File::findFiles, false, "*." + projectExtension));

    // The trailing star also takes longer endings such as ".prel". Neither group of files is
    // sorted here.
    files.addArray (folder.findChildFiles (juce::File::findFiles, false, "*.pre*"));
    return files;
}

bool opensAsProject (const juce::File& file, bool projectsEnabled, const juce::String& projectExtension)
{
    // getFileExtension() returns the ending with its dot, so the dot is put before the configured
    // extension as well.
    return projectsEnabled && projectExtension.isNotEmpty()
           && file.getParentDirectory().getFileName() == projectsName
           && file.getFileExtension() == "." + projectExtension;
}
} // namespace corvane::categories

//==============================================================================
PresetManagerCategory::PresetManagerCategory() = default;

PresetManagerCategory::~PresetManagerCategory()
{
    // A save or open still waiting for its tick is dropped with the panel, and its file is then
    // neither written nor opened.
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
    // An empty extension turns project handling off further down: opensAsProject then refuses
    // every file and no project files are listed.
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

juce::String PresetManagerCategory::getCurrentCategory() const
{
    auto* shown = getStrip();
    return shown != nullptr ? shown->getName() : juce::String();
}

PresetImageListCategory* PresetManagerCategory::getCategoryStrip() const
{
    // Null when there is no strip or when it is of another class, so callers have to test the
    // result.
    return dynamic_cast<PresetImageListCategory*> (getStrip());
}

juce::File PresetManagerCategory::getCurrentCategoryFolder() const
{
    return getCategoryRoot().getChildFile (getCurrentCategory());
}

juce::String PresetManagerCategory::getCurrentEffectPresetFolder()
{
    // Ends in a separator, so a file name can be appended directly.
    return getCurrentCategoryFolder().getFullPathName() + juce::File::getSeparatorString();
}

std::vector<juce::String> PresetManagerCategory::getEffectNames()
{
    std::vector<juce::String> names;
    // The folders are read from disk on each call, so these names can be newer than the tiles
    // already built.
    for (const auto& name : corvane::categories::getCategoryNames (getCategoryFolders()))
        names.push_back (name);
    return names;
}

PresetImageList* PresetManagerCategory::createStrip()
{
    auto* made = new PresetImageListCategory ("presetImageList", false);
    // The root and the project rule are given once, here. A later change of category just renames
    // the strip and rebuilds it.
    made->setCategoryRoot (getCategoryRoot());
    made->setProjectListing (callback != nullptr && callback->listsProjectsCategory(), projectExtension());
    // The first category, or the fallback name when there is none.
    made->setName (getEffectNames().front());
    return made;
}

void PresetManagerCategory::buildPanel()
{
    // Once the panel stands, a further call only re-reads the files of the current category. The
    // tiles, the chosen category and the change-app button stay; the save timer uses this to show
    // a new project.
    if (getEffectTiles() != nullptr && getStrip() != nullptr)
    {
        getStrip()->rebuildList();
        return;
    }

    // The base class builds first, because adjustFirstBuild looks for its components by their IDs.
    PresetManager::buildPanel();
    adjustFirstBuild();

    if (callback != nullptr && callback->isMultiLayerMode())
    {
        auto* settings = corvane::getUserSettings();
        const int stored = settings != nullptr ? corvane::settings::lastPresetCategory.read (*settings) : 0;
        // Scrolling is left out for the first tile and for an index past the end. With 3
        // categories and a stored 7 nothing scrolls, and selectEffectTile falls back to tile 0.
        if (stored > 0 && stored < (int) getEffectNames().size())
            scrollTileToCentre (stored);
        selectEffectTile (stored);
    }
}

void PresetManagerCategory::adjustFirstBuild()
{
    auto* inside = findChildWithID ("mainInsideComponent");
    if (inside == nullptr)
        return;

    const bool appRow = hasAppRow();

    // The tile row leaves room for the change-app button instead of app tiles.
    if (auto* frame = inside->findChildWithID ("scrollerParent"))
        corvane::setBoundsFromExpression (*frame, (appRow ? "30, 0, left + parent.width-60, top + " : "60, 0, left + parent.width-60-150, top + ") + juce::String (tileRowHeight));

    for (auto* child : inside->getChildren())
    {
        auto* arrow = dynamic_cast<juce::ImageButton*> (child);
        if (arrow == nullptr)
            continue;

        const auto name = arrow->getName();
        const juce::String base = name == "leftArrowButton" ? "tool_arrowL" : (name == "rightArrowButton" ? "tool_arrowR" : "");
        // Other image buttons in the container keep the images they have.
        if (base.isEmpty())
            continue;

        const auto image = [] (const juce::String& imageName)
        { return corvane::getInterfaceImageOrStandIn (imageName, 48, 48, juce::Colour (0xff6a6a6a), corvane::StandIn::rounded); };
        const auto clear = juce::Colours::transparentBlack;
        arrow->setImages (false, true, true, image (base), 1.0f, clear, image (base + "-hover"), 1.0f, clear, image (base + "-down"), 1.0f, clear);
    }

    // The frame has just been given a new layout, and the widths compared next have to be the new
    // ones.
    resized();
    // The right arrow is shown only when the tiles fill the frame: in a frame 600 wide, tiles of
    // 600 show it and tiles of 599 hide it.
    if (auto* tiles = getEffectTiles())
        if (auto* frame = inside->findChildWithID ("scrollerParent"))
            if (auto* right = dynamic_cast<juce::Component*> (inside->findChildWithID ("rightArrowButton")))
                right->setVisible (tiles->getWidth() >= frame->getWidth());

    if (appRow)
    {
        auto* button = new SxRoundRectangleButton ("changeAppButton", "Change App", "Choose which application you would like to use.", 0, corvane::argbBytesFromHex (0xff4fc3d4), corvane::argbBytesFromHex (0xff818181), corvane::argbBytesFromHex (0xff313131), corvane::argbBytesFromHex (0xff3b3b3b));
        addAndMakeVisible (button);
        corvane::setBoundsFromExpression (*button, "50, 3, left + 120, top + 22");
        // The click arrives in buttonClicked, which hands every button except "addPresetButton" on
        // to the base class.
        button->addListener (this);
        // Off until the panel is switched on.
        button->setEnabled (false);
        changeAppButton = button;
        setFurtherButton (button);
    }
}

void PresetManagerCategory::scrollTileToCentre (int index)
{
    auto* tiles = getEffectTiles();
    auto* scroller = getTileScroller();
    auto* tile = tiles != nullptr ? tiles->getTile (index) : nullptr;

    // The target is the tile's centre less half the view: a tile at 400 that is 100 wide, in a
    // view of 300, scrolls to 450 - 150 = 300.
    if (tile != nullptr && scroller != nullptr)
        scroller->scrollToAnimated ((int) ((float) tile->getX() + (float) tile->getWidth() * 0.5f - (float) scroller->getViewWidth() * 0.5f), 0, false, true);
}

void PresetManagerCategory::selectEffectTile (int index)
{
    // In multi-layer mode buildPanel selects the stored category on its way; the index asked for
    // is then applied over it.
    if (getEffectTiles() == nullptr || getStrip() == nullptr)
        buildPanel();

    const auto names = getEffectNames();
    // Never a tile outside the row: a stale index falls back to the first category.
    index = corvane::categories::validCategoryIndex (index, (int) names.size());

    if (auto* tiles = getEffectTiles())
        tiles->selectTile (index);

    if (auto* shown = getStrip())
    {
        // The new name has to be set before the rebuild, since the name is what tells the strip
        // which category to list.
        shown->setName (names[(size_t) index]);
        shown->rebuildList();
    }
}

// Takes the same path as a click on the tile, so the choice is also stored and reported to the
// callback. The name must match exactly; an unknown one changes nothing.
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

    // The same callback serves the app tiles. In a row other than the category row the index means
    // an app, and no category is stored or selected.
    if (row != getEffectTiles())
    {
        if (callback != nullptr)
            callback->selectApp (index, false, true);
        return;
    }

    if (tile != nullptr)
        scrollTileToCentre (index);

    // The index stored here is what buildPanel reads back on the next first build in multi-layer
    // mode.
    if (auto* settings = corvane::getUserSettings())
    {
        corvane::settings::lastPresetCategory.write (*settings, index);
        settings->save();
    }

    // The strip is switched before the callback hears of it, so the callback already finds the new
    // category current.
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
        // The running timer is left alone, as the overlay is up already and the tick reads the
        // file only when it fires.
        if (isTimerRunning (openProjectTimerId))
            return true;

        callback->showActivityOverlay ("Loading Project...", true, true);
        // The tick comes on the message thread, so the delay of 100 ms gives the overlay a chance
        // to be painted before the loading starts.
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

    // A second click while a save waits is ignored, because its file would take the place of the
    // pending one.
    if (isTimerRunning (saveProjectTimerId) || projectsEnabled == 0 || callback == nullptr)
        return;

    if (getCurrentCategory() == corvane::categories::projectsName)
        askForProjectName();
    else
        callback->showSavePresetDialog();
}

void PresetManagerCategory::askForProjectName()
{
    // The dialog shows and deletes itself.
    new SxNamingDialog ("PresetSaveDialog", this, "Save Project");
}

void PresetManagerCategory::nameEntered (juce::String name, SxDialogPanelComponent*)
{
    if (callback == nullptr)
        return;

    // Tested before the name becomes part of a path. After the failure message the dialog is not
    // opened again.
    if (! SxNamingDialog::isUsableName (name))
    {
        callback->showFailure ("Save Project", SxNamingDialog::describeUnusableName (name, "project"));
        return;
    }

    const auto file = getCurrentCategoryFolder().getChildFile (name + "." + projectExtension());

    if (file.exists())
    {
        const auto question = "You already have a project named \"" + name + "\". Would you like to replace it?";
        // The two notifications enclose the question and both run whatever the answer, so the
        // early return has to stay below the second one.
        callback->beforeNativeQuestion();
        const bool replace = corvane::confirm ("Replace Project?", question);
        callback->afterNativeQuestion();

        if (! replace)
        {
            // Asked again from a timer, because this code still runs inside the call made by the
            // first dialog.
            startTimer (projectNameAgainTimerId, 400);
            return;
        }
    }

    // The name dialog's call returns before anything is written, so the file waits in the static
    // member for the tick.
    pendingProjectFile = file;
    callback->showActivityOverlay ("Saving Project...", true, true);
    startTimer (saveProjectTimerId, 100);
}

void PresetManagerCategory::timerCallback (int timerId)
{
    switch (timerId)
    {
        case saveProjectTimerId:
            // These timers repeat until stopped. Each case stops its own first, so the work is
            // done once per start.
            stopTimer (timerId);
            if (callback != nullptr)
            {
                const bool written = callback->writeProjectFile (pendingProjectFile);
                // The overlay goes whether or not the file was written, and before a failure is
                // shown.
                callback->hideActivityOverlay();
                if (! written)
                    callback->showFailure ("Save Project", "The project could not be saved as \"" + pendingProjectFile.getFullPathName() + "\".");
            }
            // Tiles and strip normally exist by now, so this just lists the files again and brings
            // in the saved project.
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

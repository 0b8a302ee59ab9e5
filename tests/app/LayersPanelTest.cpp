// The panels of the multi-layer and category configuration, shown by a product
// whose switches answer on: the layers panel with its rows, and the categories.

#include "UiTestSupport.h"

#include "presets/Confirm.h"
#include "presets/LayersPanel.h"
#include "presets/PresetCategories.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxLabel.h"
#include "widgets/SxScroller.h"

#include <gtest/gtest.h>

using namespace corvane::test;

namespace
{
// The product with every switch of the multi-layer configuration on.
class MultiLayerComponent : public UiComponent
{
public:
    bool isMultiLayerMode() const override { return true; }
    bool usesPresetCategories() const override { return true; }
    bool listsProjectsCategory() const override { return projects; }
    bool cropClearsLayers() const override { return true; }
    int getMaxLayerCount() const override { return 10; }

    LayerController& panel() const { return dynamic_cast<LayerController&> (*layerController); }

    bool projects = false;
};

struct MultiLayerWindow
{
    explicit MultiLayerWindow (bool projects = false, const std::function<void (corvane::SettingsFile&)>& beforeBuild = {})
        : window ("test", juce::Colours::black, juce::DocumentWindow::allButtons, true)
    {
        component.projects = projects;
        component.initialiseSettings();
        if (beforeBuild)
            beforeBuild (*component.getUserSettings());
        component.buildUserInterface();
        component.setUpToolTips();
        component.setSize (1024, 768);
        window.setContentNonOwned (&component, true);
        window.setVisible (true);
    }

    ~MultiLayerWindow()
    {
        component.shutdown();
        window.clearContentComponent();
    }

    bool waitForRenders()
    {
        return runMessageLoopUntil ([this]
                                    { return ! component.isRendering(); },
                                    hangGuardMs);
    }

    bool openPicture (const TempFolder& folder)
    {
        return component.openFile (writePicture (folder.file ("in.png"), 64, 48), false) && waitForRenders();
    }

    // Mouse input at a point of a component in the window, through the window's peer.
    void mouse (juce::Component& target, juce::Point<int> local, bool down, juce::int64 time)
    {
        const auto inWindow = window.getLocalPoint (&target, local).toFloat();
        juce::Desktop::setMousePosition (window.localPointToGlobal (inWindow).roundToInt());
        const auto mods = down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inWindow, mods, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    }

    // Slides the effect panel, and the layers panel on it, into view.
    bool openEffectPanel()
    {
        auto& panel = *component.findChildWithID ("effectControlComponent");
        if (panel.getX() >= component.getWidth())
            component.buttonClicked (dynamic_cast<juce::Button*> (component.findChildWithID ("leftArrowButton")));
        return runMessageLoopUntil ([&]
                                    { return panel.getRight() == component.getWidth(); });
    }

    // Adds layers of the first style until the stack holds count effect layers.
    void addLayersUpTo (int count)
    {
        auto& stack = *component.getLayerManager();
        while (stack.getNumLayers() - 1 < count)
            component.addLayerOfStyle (0);
        waitForRenders();
    }

    InvertLayer& effectAt (int stackIndex) { return dynamic_cast<InvertLayer&> (*component.getLayerManager()->getLayer (stackIndex)); }

    // The blue of the shown picture: the level of the topmost visible test effect.
    int shownBlue()
    {
        auto* shown = component.getDocument()->getDisplayedImage();
        return shown != nullptr ? shown->getLinePointer (0)->b : -1;
    }

    juce::DocumentWindow window;
    MultiLayerComponent component;
};

juce::StringArray layerNames (LayerManager& stack)
{
    juce::StringArray names;
    for (int i = 1; i < stack.getNumLayers(); ++i)
        names.add (stack.getLayer (i)->getLayerName());
    return names;
}

void nameLayers (LayerManager& stack)
{
    for (int i = 1; i < stack.getNumLayers(); ++i)
    {
        stack.getLayer (i)->setLayerName (juce::String::charToString ((juce::juce_wchar) ('A' + i - 1)));
        dynamic_cast<InvertLayer&> (*stack.getLayer (i)).level = 10 * i;
    }
}

SxPopoverComboBox::Item* itemNamed (SxPopoverComboBox& box, const juce::String& text)
{
    for (auto& item : box.items)
        if (item.text == text)
            return &item;
    return nullptr;
}
} // namespace

//==============================================================================
TEST (LayersPanel, RowsFollowTheStackUpToTheLimit)
{
    TempHome home;
    TempFolder folder;
    MultiLayerWindow ui;
    ASSERT_TRUE (ui.openPicture (folder));
    auto& panel = ui.component.panel();
    auto& stack = *ui.component.getLayerManager();

    EXPECT_EQ (panel.getComponentID(), "layerContainer");
    ASSERT_NE (panel.scroller, nullptr);
    ASSERT_EQ ((int) panel.getRows().size(), stack.getNumLayers() - 1);
    EXPECT_TRUE (panel.addLayerButton->isEnabled());

    ui.addLayersUpTo (9);
    EXPECT_TRUE (panel.addLayerButton->isEnabled());
    ui.addLayersUpTo (10);
    ASSERT_EQ (panel.getRows().size(), 10u);
    // The tenth layer fills the panel.
    EXPECT_FALSE (panel.addLayerButton->isEnabled());

    // One row per effect layer, in stack order, each 41 high; the top layer at the top.
    for (size_t i = 0; i < panel.getRows().size(); ++i)
    {
        auto* row = panel.getRows()[i];
        EXPECT_EQ (row->layer, stack.getLayer ((int) i + 1));
        EXPECT_EQ (row->getTotalHeight(), 41);
        if (i > 0)
        {
            EXPECT_LT (row->getY(), panel.getRows()[i - 1]->getY());
        }
    }

    // Removing one frees a place; the row below the removed one is selected.
    panel.selectRow (panel.getRows()[5], false, false);
    panel.controlChanged (panel.removeLayerButton);
    EXPECT_EQ (panel.getRows().size(), 9u);
    EXPECT_EQ (stack.getNumLayers(), 10);
    EXPECT_TRUE (panel.addLayerButton->isEnabled());
    EXPECT_TRUE (stack.getLayer (5)->isSelected());
    EXPECT_EQ (stack.getSelectedLayers().size(), 1u);
}

TEST (LayersPanel, SelectingRenamingAndHidingInTheRows)
{
    TempHome home;
    TempFolder folder;
    MultiLayerWindow ui;
    ASSERT_TRUE (ui.openPicture (folder));
    ui.addLayersUpTo (2);
    auto& panel = ui.component.panel();
    auto& stack = *ui.component.getLayerManager();
    nameLayers (stack);
    panel.update();
    ASSERT_EQ (panel.getRows().size(), 2u);
    auto* lower = panel.getRows()[0];
    auto* upper = panel.getRows()[1];

    // Ctrl toggles; the plain click on the sole selected row changes nothing.
    panel.selectRow (lower, false, false);
    panel.selectRow (upper, true, false);
    EXPECT_EQ (stack.getSelectedLayers().size(), 2u);
    panel.selectRow (upper, true, false);
    EXPECT_EQ (stack.getSelectedLayers(), std::vector<Layer*> { lower->layer });

    // The name edits only while the row is selected and is stored as free text.
    auto* label = lower->centreItem->label;
    EXPECT_TRUE (label->isEditableOnSingleClick());
    EXPECT_FALSE (upper->centreItem->label->isEditableOnSingleClick());
    label->setText ("../not a path", juce::sendNotificationSync);
    EXPECT_EQ (lower->layer->getLayerName(), "../not a path");

    // Hiding the top layer swaps its eye and renders the picture without it.
    stack.invalidateAll();
    ui.component.requestRender();
    ASSERT_TRUE (ui.waitForRenders());
    ASSERT_EQ (ui.shownBlue(), 20);
    auto* eye = upper->visibilityToggle;
    const auto shownBefore = eye->getNormalImage();
    upper->controlChanged (eye);
    EXPECT_FALSE (upper->layer->isVisible());
    EXPECT_FALSE (eye->getNormalImage() == shownBefore);
    ASSERT_TRUE (ui.waitForRenders());
    EXPECT_EQ (ui.shownBlue(), 10);
}

TEST (LayersPanel, DraggingARowRestacksTheLayers)
{
    TempHome home;
    TempFolder folder;
    MultiLayerWindow ui;
    ASSERT_TRUE (ui.openPicture (folder));
    ui.addLayersUpTo (3);
    auto& panel = ui.component.panel();
    auto& stack = *ui.component.getLayerManager();
    nameLayers (stack);
    stack.invalidateAll();
    ui.component.requestRender();
    ASSERT_TRUE (ui.waitForRenders());
    panel.update();
    panel.animator.cancelAllAnimations (true);
    ASSERT_EQ (layerNames (stack), juce::StringArray ("A", "B", "C"));
    ASSERT_EQ (ui.shownBlue(), 30);
    ASSERT_TRUE (ui.openEffectPanel());

    // The top row (C) taken by its grip band and dragged down past the next row.
    auto* top = panel.getRows().back();
    ASSERT_EQ (top->getY(), 0);
    auto& container = *panel.rowContainer;
    ui.mouse (container, { 100, 5 }, true, 1000);
    ui.mouse (container, { 100, 6 }, true, 1010);
    ui.mouse (container, { 100, 30 }, true, 1020);
    ui.mouse (container, { 100, 48 }, true, 1030);
    ui.mouse (container, { 100, 48 }, false, 1040);

    EXPECT_EQ (layerNames (stack), juce::StringArray ("A", "C", "B"));
    EXPECT_EQ (panel.getRows()[1]->layer->getLayerName(), "C");
    EXPECT_FALSE (panel.dragging && panel.dragHeader != nullptr);

    // After the delay the changed part of the stack renders again: B is on top now.
    ASSERT_TRUE (panel.isTimerRunning (LayerController::restackRenderTimerId));
    panel.timerCallback (LayerController::restackRenderTimerId);
    ASSERT_TRUE (ui.waitForRenders());
    EXPECT_EQ (ui.shownBlue(), 20);
}

TEST (LayersPanel, DuplicateNeedsExactlyOneRow)
{
    TempHome home;
    TempFolder folder;
    MultiLayerWindow ui;
    ASSERT_TRUE (ui.openPicture (folder));
    ui.addLayersUpTo (2);
    auto& panel = ui.component.panel();
    auto& stack = *ui.component.getLayerManager();
    nameLayers (stack);
    panel.update();

    const auto duplicateEnabled = [&]
    {
        panel.controlChanged (panel.duplicateLayerButton);
        auto* box = panel.getDuplicateChoices();
        jassert (box != nullptr);
        auto* item = itemNamed (*box, "Duplicate Layer");
        const bool enabled = item != nullptr && item->button->isEnabled();
        box->callOutBox.reset();
        ui.component.exitModal (nullptr);
        return enabled;
    };

    panel.selectRow (panel.getRows()[0], false, false);
    panel.selectRow (panel.getRows()[1], true, false);
    EXPECT_FALSE (duplicateEnabled());

    // With one row: a copy named after it sits directly above it.
    panel.selectRow (panel.getRows()[0], false, false);
    EXPECT_TRUE (duplicateEnabled());
    panel.itemChosen (panel.getDuplicateChoices(), 0);
    EXPECT_EQ (layerNames (stack), juce::StringArray ("A", "A copy", "B"));
    ASSERT_EQ (panel.getRows().size(), 3u);
    EXPECT_EQ (panel.getRows()[1]->layer, stack.getLayer (2));
    EXPECT_TRUE (stack.getLayer (2)->isSelected());

    // "Reset Layers?" asks first; Cancel keeps the layers.
    juce::StringArray asked;
    corvane::ScopedConfirmAnswerer answer ([&] (const juce::String& title, const juce::String&)
                                           {
                                               asked.add (title);
                                               return false; });
    panel.itemChosen (panel.getDuplicateChoices(), 1);
    EXPECT_EQ (asked, juce::StringArray ("Reset Layers?"));
    EXPECT_EQ (layerNames (stack), juce::StringArray ("A", "A copy", "B"));
}

TEST (LayersPanel, NothingWithoutAPicture)
{
    TempHome home;
    MultiLayerWindow ui;
    auto& panel = ui.component.panel();
    EXPECT_TRUE (panel.getRows().empty());
    panel.controlChanged (panel.addLayerButton);
    EXPECT_EQ (panel.getAddChoices(), nullptr);
    panel.controlChanged (panel.removeLayerButton);
    EXPECT_TRUE (panel.getRows().empty());
}

TEST (LayersPanel, CropAsksBeforeClearingTheLayers)
{
    for (const bool ok : { false, true })
    {
        SCOPED_TRACE (ok);
        TempHome home;
        TempFolder folder;
        MultiLayerWindow ui;
        ASSERT_TRUE (ui.openPicture (folder));
        auto* picture = ui.component.getFullPicture();

        juce::StringArray asked;
        corvane::ScopedConfirmAnswerer answer ([&] (const juce::String& title, const juce::String&)
                                               {
                                                   asked.add (title);
                                                   return ok; });
        ui.component.buttonClicked (dynamic_cast<juce::Button*> (ui.component.findChildWithID ("cropButton")));
        auto* crop = ui.component.getCropPanel();
        ASSERT_NE (crop, nullptr);
        crop->setCropFrame (0.0f, 0.0f, 0.5f, 0.5f, 0);
        crop->buttonClicked (crop->applyButton);

        EXPECT_EQ (asked, juce::StringArray ("Crop Image?"));
        EXPECT_EQ (ui.component.getCropPanel(), nullptr);
        EXPECT_EQ (ui.component.getFullPicture() == picture, ! ok);
        ASSERT_TRUE (ui.waitForRenders());
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    }
}

//==============================================================================
TEST (PresetCategories, TilesAreTheCategoryFolders)
{
    struct Case
    {
        bool projects;
        juce::StringArray folders;
        juce::StringArray tiles;
    };

    const Case cases[] = {
        { false, {}, { "User Presets" } },
        { false, { "b 10", "B 9", "a" }, { "a", "B 9", "b 10" } },
        // Projects first even when it would sort later, and created when missing.
        { true, { "Zebra", "Alpha" }, { "Projects", "Alpha", "Zebra" } },
        { true, { "Alpha", "Projects" }, { "Projects", "Alpha" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.folders.joinIntoString (","));
        TempFolder root;
        for (const auto& name : c.folders)
            root.file (name).createDirectory();

        const auto folders = corvane::categories::getCategoryFolders (root.get(), c.projects);
        EXPECT_EQ (corvane::categories::getCategoryNames (folders), c.tiles);
        if (c.projects)
        {
            EXPECT_TRUE (root.file ("Projects").isDirectory());
        }
    }

    EXPECT_EQ (corvane::categories::validCategoryIndex (99, 3), 0);
    EXPECT_EQ (corvane::categories::validCategoryIndex (-1, 3), 0);
    EXPECT_EQ (corvane::categories::validCategoryIndex (2, 3), 2);
}

TEST (PresetCategories, StripFilesAndWhatAClickOpens)
{
    TempFolder root;
    for (const auto& folder : { "Projects", "projects" })
    {
        root.file (folder).createDirectory();
        root.file (folder).getChildFile ("one.pre").replaceWithText ("x");
        root.file (folder).getChildFile ("two.zhp").replaceWithText ("x");
        root.file (folder).getChildFile ("two.jpg").replaceWithText ("x");
    }

    struct Case
    {
        const char* folder;
        bool listsProjects;
        juce::StringArray names;
    };

    const Case cases[] = {
        { "Projects", true, { "one.pre", "two.zhp" } },
        { "Projects", false, { "one.pre" } },
        // Only the exact name holds projects.
        { "projects", true, { "one.pre" } },
    };

    for (const auto& c : cases)
    {
        juce::StringArray names;
        for (const auto& f : corvane::categories::findCategoryPresetFiles (root.file (c.folder), c.listsProjects, "zhp"))
            names.add (f.getFileName());
        names.sort (true);
        EXPECT_EQ (names, c.names) << c.folder << " " << c.listsProjects;
    }

    using corvane::categories::opensAsProject;
    EXPECT_TRUE (opensAsProject (root.file ("Projects/two.zhp"), true, "zhp"));
    EXPECT_FALSE (opensAsProject (root.file ("Projects/one.pre"), true, "zhp"));
    EXPECT_FALSE (opensAsProject (root.file ("Projects/two.zhp"), false, "zhp"));
    EXPECT_FALSE (opensAsProject (root.file ("projects/two.zhp"), true, "zhp"));
}

TEST (PresetCategories, TheProductShowsItsCategories)
{
    struct Case
    {
        bool projects;
        int stored;
        juce::StringArray tiles;
    };

    const Case cases[] = {
        { false, 0, { "User Presets" } },
        // A stale stored choice falls back to the first tile.
        { false, 99, { "User Presets" } },
        { true, 99, { "Projects" } },
    };

    for (const auto& c : cases)
    {
        TempHome home;
        MultiLayerWindow ui (c.projects, [&] (corvane::SettingsFile& settings)
                             { corvane::settings::lastPresetCategory.write (settings, c.stored); });
        auto* panel = dynamic_cast<PresetManagerCategory*> (ui.component.getPresetPanel());
        ASSERT_NE (panel, nullptr);
        ASSERT_NE (panel->getEffectTiles(), nullptr);
        EXPECT_EQ (panel->getEffectTiles()->getCaptions(), c.tiles);
        EXPECT_EQ (panel->getEffectTiles()->getSelectedIndex(), 0);
        EXPECT_EQ (panel->getCurrentCategory(), c.tiles[0]);
    }
}

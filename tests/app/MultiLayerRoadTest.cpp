// The multi-layer configuration as a user goes through it: stored start-up layers,
// presets that add layers up to the limit or replace the stack, the layers panel
// showing each layer's controls, stored defaults and a project saved and reopened.

#include "ContainerAppSupport.h"

#include "effects/LayerStoredSets.h"
#include "framework_changes/SettingsFile.h"
#include "image/ContentPackBuilder.h"
#include "image/ContentPackOverride.h"
#include "image/SafeXml.h"
#include "image/SxContentPack.h"
#include "presets/LayersPanel.h"
#include "widgets/SxAlertComponent.h"

#include <gtest/gtest.h>

using namespace corvane::test;

namespace
{
// One layer as a test wants it stored. StackLayer below is the form read back from a live stack,
// so written and read values can be compared by class and level.
struct StoredLayer
{
    juce::String className;
    int level;
};

// The stored form of a stack: "LayerCount" layers from entry `first` on, each with its
// class and the level in its settings.
SxPropertySet storedLayers (const std::vector<StoredLayer>& layers, int first)
{
    // With one layer of level 33 and `first` 1, the set holds LayerCount 1, ClassName1,
    // EffectDictionary1 and SubLayerCount1. With `first` 0 the same keys end in 0. The tests
    // number effect presets and start-up layers from 1 and layer presets from 0.
    SxPropertySet set;
    set.setInt ("LayerCount", (int) layers.size());
    for (size_t i = 0; i < layers.size(); ++i)
    {
        const auto entry = juce::String ((int) i + first);
        set.setString ("ClassName" + entry, layers[i].className);
        SxPropertySet settings;
        settings.setInt ("level", layers[i].level);
        // The layer's settings are a property set of their own, written as XML text into one value
        // of the outer set, so the level cannot be read from the outer set directly.
        corvane::writeNestedSetAsXmlText (settings, set, "EffectDictionary" + entry);
        set.setInt ("SubLayerCount" + entry, 0);
    }
    return set;
}

// A set that gives no XML becomes an empty string instead of a null dereference.
juce::String xmlText (const SxPropertySet& set)
{
    const auto xml = set.toXml();
    return xml != nullptr ? corvane::xmlFileText (*xml) : juce::String();
}

// A preset in the XML form.
juce::File writePreset (const juce::File& file, const SxPropertySet& set)
{
    // Presets are placed in subfolders such as "EffectPresets" which do not exist yet in a fresh
    // temporary folder, so the folder has to be there before the text is written.
    file.getParentDirectory().createDirectory();
    file.replaceWithText (xmlText (set));
    return file;
}

// The layer's values are copied out, with no pointer to the layer. A list of these therefore stays
// comparable after an undo or a preset has rebuilt the stack.
struct StackLayer
{
    juce::String className;
    int level;
    bool operator== (const StackLayer&) const = default;
};

// Reads the stack from index 1 upwards. Index 0 is left out of the list, which is why the tests
// compare getNumLayers() - 1 with the number of effect layers.
std::vector<StackLayer> stackOf (LayerManager& stack)
{
    std::vector<StackLayer> layers;
    for (int i = 1; i < stack.getNumLayers(); ++i)
    {
        auto* layer = stack.getLayer (i);
        const auto* level = dynamic_cast<InvertLayer*> (layer);
        // A layer that is no InvertLayer gets level -1. No stored level here is negative, so such
        // a layer cannot pass for an expected one.
        layers.push_back ({ layer->getClassName(), level != nullptr ? level->level.load() : -1 });
    }
    return layers;
}

// A window with both constructor flags on, plus the steps a user takes. The steps that start
// rendering wait for it to end, so a test can look at the stack and the picture right after them.
struct Road : ContainerWindow
{
    Road() : ContainerWindow (true, true) {}

    bool open (const juce::File& picture)
    {
        // A failed open returns false at once, without waiting for renders.
        return component.openFile (writePicture (picture, 90, 70), false) && waitForRenders();
    }

    // The cast to a reference throws if the panel is of another class, so a test stops there
    // instead of going on with a wrong panel.
    LayerController& panel() { return dynamic_cast<LayerController&> (*component.getLayersPanel()); }
    LayerManager& stack() { return *component.getLayerManager(); }

    // The preset applied as the strip's click does: timer 300 does the work.
    bool choosePreset (const juce::File& preset)
    {
        // Both halves count: the preset must be accepted and its timer must be running. If either
        // fails, nothing is applied and the caller's ASSERT_TRUE stops the test.
        if (! component.presetChosen (preset) || ! component.isTimerRunning (GenericAppComponent::applyPresetTimerId))
            return false;
        // Calling the callback directly avoids waiting for the real timer.
        component.timerCallback (GenericAppComponent::applyPresetTimerId);
        return waitForRenders();
    }

    // The effect panel shows exactly this layer: its pages, its title and its tools.
    void expectPanelShows (Layer& layer)
    {
        EXPECT_EQ (component.getPanelLayer(), &layer);
        EXPECT_EQ (component.getShownPages(), layer.getTabPages());
        // Two empty page lists would be equal and the loop below would check nothing, so a layer
        // without pages has to fail here.
        EXPECT_FALSE (layer.getTabPages().empty());
        for (auto* page : layer.getTabPages())
            EXPECT_EQ (page->getParentComponent() != nullptr, true);
        EXPECT_EQ (component.getEffectTitle(), "ADJUST : " + layer.getTypeName());
        // LevelToolLayer is the class expected to bring tools. For another layer the panel must
        // show none, which also catches tools left over from the layer shown before.
        const bool hasTools = dynamic_cast<LevelToolLayer*> (&layer) != nullptr;
        EXPECT_EQ (component.getShownTools() != nullptr, hasTools) << layer.getTypeName();
    }
};

// Timer 4001's message box: its title, once it has been shown and closed.
juce::String defaultSettingsMessage (GenericAppComponent& component)
{
    // Stays empty if no box appears, so the caller's comparison with the title fails.
    juce::String title;
    // The driver has to exist before the callback below runs, since it is what reads the box and
    // closes it. The title is taken first, while the box is still open.
    ModalDriver<juce::AlertWindow> driver ([&] (juce::AlertWindow& box)
                                           {
                                               title = box.getName();
                                               box.exitModalState (0); });
    component.timerCallback (GenericAppComponent::defaultSettingsMessageTimerId);
    return title;
}
} // namespace

// One window goes through all the stages, and each stage starts from the stack the one before it
// left. Moving or removing a stage changes the layers and levels expected further down.
TEST (MultiLayerRoad, FromTheStoredLayersToTheReopenedProject)
{
    // The start-up layers it stores stay in a settings file of its own.
    TempHome home;
    // The home and the folder are declared before the window, so they are destroyed after it and
    // outlast anything the window does while closing.
    TempFolder folder;
    Road road;
    auto& component = road.component;
    auto& settings = *component.getUserSettings();

    // Start-up layers stored earlier: the picture opens with them, the top one selected.
    auto stored = storedLayers ({ { "LevelLayer", 11 }, { "LevelToolLayer", 22 } }, 1);
    // The index counts from 1, like the stored entries: 2 is the LevelToolLayer of level 22, the
    // upper one of the two.
    stored.setInt ("SelectedLayer", 2);
    // Written before the first picture is opened, because that opening is expected to pick the
    // layers up.
    corvane::settings::startupLayerSettings.write (settings, xmlText (stored));

    ASSERT_TRUE (road.open (folder.file ("first.png")));
    // This reference is used to the end of the test, across presets, an undo, a second picture and
    // a reopened project. It relies on the component keeping one LayerManager and changing only
    // the layers in it.
    auto& stack = road.stack();
    EXPECT_EQ (stackOf (stack), (std::vector<StackLayer> { { "LevelLayer", 11 }, { "LevelToolLayer", 22 } }));
    EXPECT_EQ (stack.getSelectedIndex(), 2);
    road.expectPanelShows (*stack.getLayer (2));
    EXPECT_EQ (road.panel().getRows().size(), 2u);
    // The blue value of the first pixel shows which layer was rendered last: it equals the top
    // layer's level, here 22, then 33 after the effect presets and 66 after the layer preset.
    EXPECT_EQ (component.getRenderedPicture()->getData()[0].b, 22);

    // An effect preset adds its layer on top, up to ten; the eleventh is refused.
    const auto effectPreset = writePreset (folder.file ("EffectPresets/Plus.pre"), storedLayers ({ { "LevelLayer", 33 } }, 1));
    // Starts from the two stored layers, so `count` is the number expected after each preset:
    // eight rounds, from 3 to 10.
    for (int count = 3; count <= 10; ++count)
    {
        ASSERT_TRUE (road.choosePreset (effectPreset)) << count;
        ASSERT_EQ (stack.getNumLayers() - 1, count);
        EXPECT_EQ (stackOf (stack).back(), (StackLayer { "LevelLayer", 33 }));
        EXPECT_EQ (stack.getSelectedIndex(), count);
        EXPECT_EQ (road.panel().getRows().size(), (size_t) count);
    }
    road.expectPanelShows (*stack.getLayer (10));
    EXPECT_EQ (component.getRenderedPicture()->getData()[0].b, 33);

    // Kept by value for two later checks: that the refused preset changed nothing, and that the
    // undo brings back exactly these levels.
    const auto tenLayers = stackOf (stack);
    // The eleventh preset is still accepted and its timer still runs, so choosePreset returns
    // true. The refusal shows in the unchanged stack and in the alert.
    ASSERT_TRUE (road.choosePreset (effectPreset));
    EXPECT_EQ (stackOf (stack), tenLayers);
    auto* alert = dynamic_cast<SxAlertComponent*> (component.findChildWithName (GenericAppComponent::tooManyLayersAlertName));
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (findDescendant<juce::Label> (*alert, [] (juce::Label& l)
                                            { return l.getName() == "SxAlertLabel"; })
                   ->getText(),
               "Too Many Layers");
    EXPECT_EQ (findDescendant<SxAlertPaintComponent> (*alert)->message, "Cannot add this as it will exceed the maximum number of layers.");
    {
        // The click is expected to delete the alert. The safe pointer then turns null, while the
        // plain pointer `alert` would dangle and must not be used after the click.
        juce::Component::SafePointer<juce::Component> alive (alert);
        // The click waits until the alert has finished moving in and its timer 1 has stopped, so
        // closing does not run into the opening.
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return ! alert->animator.isAnimating (alert) && ! alert->isTimerRunning (1); }));
        alert->buttonClicked (findDescendant<juce::ImageButton> (*alert));
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return alive == nullptr; }));
    }

    // Each row of the layers panel shows its own layer's controls and title.
    for (auto* row : road.panel().getRows())
    {
        // The row's own layer pointer is what the panel is compared with, so the check does not
        // depend on the order in which the rows list the stack.
        road.panel().selectRow (row, false, false);
        road.expectPanelShows (*row->layer);
    }

    // So does an undo there: the stack is rebuilt and its selected layer shown.
    road.panel().selectRow (road.panel().getRows()[1], false, false);
    auto* second = stack.getLayer (2);
    // The level goes from 22 to 44 behind the controls' back. The test therefore has to do their
    // part: mark the stack as changed from this layer on, then report the change so that there is
    // a step to undo.
    dynamic_cast<InvertLayer&> (*second).level = 44;
    stack.invalidateFrom (second, true);
    component.layerSettingsChanged();
    ASSERT_TRUE (road.waitForRenders());
    component.undo();
    ASSERT_TRUE (road.waitForRenders());
    // Layer 2 is back at 22. The layers are rebuilt by the undo, so `second` is not used from here
    // on and the selected layer is fetched anew.
    EXPECT_EQ (stackOf (stack), tenLayers);
    ASSERT_NE (stack.getSelectedLayer(), nullptr);
    road.expectPanelShows (*stack.getSelectedLayer());

    // A layer preset replaces the whole stack.
    const auto layerPreset = writePreset (folder.file ("Presets/Pair.prel"), storedLayers ({ { "LevelToolLayer", 55 }, { "LevelLayer", 66 } }, 0));
    // Ten layers become two. This preset numbers its entries from 0, and its first entry ends up
    // as layer 1 of the stack.
    ASSERT_TRUE (road.choosePreset (layerPreset));
    EXPECT_EQ (stackOf (stack), (std::vector<StackLayer> { { "LevelToolLayer", 55 }, { "LevelLayer", 66 } }));
    EXPECT_EQ (road.panel().getRows().size(), 2u);
    road.expectPanelShows (*stack.getLayer (2));
    EXPECT_EQ (component.getRenderedPicture()->getData()[0].b, 66);

    // "Define Current Settings as Defaults" stores them and says so; the next picture
    // starts with them.
    EXPECT_TRUE (component.getCommandManager().invokeDirectly (GenericAppComponent::saveDefaultsCommand, false));
    // Read back from the settings, not from the component, so this proves that the command stored
    // something that parses. The next picture shows that the content is right.
    const auto storedNow = corvane::parseUntrustedXml (corvane::settings::startupLayerSettings.read (settings));
    ASSERT_NE (storedNow, nullptr);
    EXPECT_EQ (storedNow->getTagName(), "startupLayerSettings");
    // The command only starts the timer for the message. The test fires it by hand in the next
    // step.
    EXPECT_TRUE (component.isTimerRunning (GenericAppComponent::defaultSettingsMessageTimerId));
    EXPECT_EQ (defaultSettingsMessage (component), "Default Settings");

    ASSERT_TRUE (road.open (folder.file ("second.png")));
    EXPECT_EQ (stackOf (stack), (std::vector<StackLayer> { { "LevelToolLayer", 55 }, { "LevelLayer", 66 } }));
    road.expectPanelShows (*stack.getLayer (2));

    // The project is saved, the work changed, and the project opened again through the
    // chooser brings the saved stack back.
    const auto project = folder.file ("Work.zhp");
    // The target is set beforehand, and the saved file is then looked for at exactly this path.
    component.projectTarget = project;
    component.saveProject();
    // Saving runs on a timer, so the file can be expected only once that timer has stopped.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! component.isTimerRunning (GenericAppComponent::projectSaveTimerId); }));
    ASSERT_TRUE (road.waitForRenders());
    ASSERT_TRUE (project.existsAsFile());

    // A third layer makes the stack differ from the saved one. Without it, a project that failed
    // to open would leave the same two layers and pass.
    ASSERT_TRUE (road.choosePreset (effectPreset));
    ASSERT_EQ (stack.getNumLayers() - 1, 3);

    // Declared before the driver, whose callback writes to them by reference.
    juce::String dialogTitle, offeredTypes;
    ModalDriver<juce::DialogWindow> driver ([&] (juce::DialogWindow& dialog)
                                            {
                                                dialogTitle = dialog.getName();
                                                // The type list, not the browser's folder box.
                                                if (auto* types = findDescendant<juce::ComboBox> (dialog, [] (juce::ComboBox& box)
                                                                                                  { return box.findParentComponentOfClass<juce::FileBrowserComponent>() == nullptr; }))
                                                    offeredTypes = types->getText();
                                                auto* browser = findDescendant<juce::FileBrowserComponent> (dialog);
                                                auto* open = findDescendant<juce::TextButton> (dialog, [] (juce::TextButton& b)
                                                                                               { return b.getButtonText() == "Open"; });
                                                // If the browser or the button is not found, the
                                                // dialog is closed with 0, so the test fails in its
                                                // checks instead of hanging in an open dialog.
                                                if (browser == nullptr || open == nullptr)
                                                {
                                                    dialog.exitModalState (0);
                                                    return;
                                                }
                                                // The name set next has no folder in it, so the
                                                // browser first has to point at the folder that
                                                // holds the project.
                                                browser->setRoot (project.getParentDirectory());
                                                browser->setFileName (project.getFileName());
                                                // triggerClick posts the click, so it is handled
                                                // after this callback has returned and not from
                                                // inside it.
                                                open->triggerClick(); });
    component.chooseAndOpenProject();
    // Tells a dialog that never came from one that was answered, before the results are looked at.
    ASSERT_TRUE (driver.acted());
    ASSERT_TRUE (road.waitForRenders());
    EXPECT_EQ (dialogTitle, "Image Selection");
    EXPECT_EQ (offeredTypes, "Project (*.zhp)");
    EXPECT_TRUE (component.failures.isEmpty()) << component.failures.joinIntoString ("\n");
    EXPECT_EQ (stackOf (stack), (std::vector<StackLayer> { { "LevelToolLayer", 55 }, { "LevelLayer", 66 } }));
    ASSERT_NE (stack.getSelectedLayer(), nullptr);
    road.expectPanelShows (*stack.getSelectedLayer());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

// Each case gets a fresh window and stack, so the cases do not depend on their order.
TEST (MultiLayerRoad, PresetFormsAndTheLayerLimit)
{
    // How the case's layers combine with the stack before it: put on top of it, put in its place,
    // or not used.
    enum Outcome
    {
        adds,
        replaces,
        unchanged
    };

    struct Case
    {
        const char* what;
        const char* fileName;
        juce::String text;
        int layersBefore;
        Outcome outcome;
        std::vector<StackLayer> layers;
        // Whether the "too many layers" alert must appear. It is separate from `unchanged`,
        // because a preset without layers and plain text leave the stack alone without an alert.
        bool refused;
    };

    // Just the settings, with no LayerCount and no class name. The class has to come from the
    // selected layer, which the first case expects to be a LevelToolLayer.
    SxPropertySet ownSettings;
    ownSettings.setInt ("level", 70);
    const auto two = xmlText (storedLayers ({ { "LevelLayer", 71 }, { "LevelToolLayer", 72 } }, 1));

    // The limit is ten and a preset goes in whole or not at all: 8 + 2 = 10 fits, while 9 + 2 = 11
    // adds neither layer. For a replacing preset its own count decides: one layer fits over nine,
    // and eleven are refused even over one.
    const std::vector<Case> cases {
        { "an effect's own settings: a layer of the selected layer's class", "Own.pre", xmlText (ownSettings), 2, adds, { { "LevelToolLayer", 70 } }, false },
        { "two stored layers onto eight", "Two.pre", two, 8, adds, { { "LevelLayer", 71 }, { "LevelToolLayer", 72 } }, false },
        { "two stored layers onto nine", "Two.pre", two, 9, unchanged, {}, true },
        { "a preset in a \"Layer_Presets\" folder replaces the stack", "Layer_Presets/Pair.pre", xmlText (storedLayers ({ { "LevelLayer", 73 } }, 0)), 9, replaces, { { "LevelLayer", 73 } }, false },
        { "a layer preset of eleven layers", "Many.prel", xmlText (storedLayers (std::vector<StoredLayer> (11, { "LevelLayer", 1 }), 0)), 1, unchanged, {}, true },
        { "a layer preset of no layers", "None.prel", xmlText (storedLayers ({}, 0)), 3, unchanged, {}, false },
        { "plain text", "Text.pre", "not a preset\n", 3, unchanged, {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempFolder folder;
        Road road;
        auto& stack = road.stack();
        ASSERT_TRUE (road.open (folder.file ("in.png")));
        while (stack.getNumLayers() - 1 < c.layersBefore)
            road.component.addLayerOfStyle (1);
        ASSERT_TRUE (road.waitForRenders());
        // Makes the selection definite, since the case with an effect's own settings depends on
        // which layer is selected.
        road.panel().selectRow (road.panel().getRows().back(), false, false);
        // Read from the stack and not written out in the table, because the added layers' levels
        // are not fixed by the test.
        const auto before = stackOf (stack);

        const auto preset = folder.file (c.fileName);
        ASSERT_TRUE (preset.getParentDirectory().createDirectory());
        ASSERT_TRUE (preset.replaceWithText (c.text));
        // Must hold for the refused and unreadable presets too: they are accepted as a choice, and
        // the difference shows only once they are applied.
        ASSERT_TRUE (road.choosePreset (preset));

        // Eight layers and two added give a list of ten, with the preset's layers last, so on top.
        // A replacing case starts from an empty list, and an unchanged one keeps `before` as it
        // is.
        auto expected = c.outcome == replaces ? std::vector<StackLayer>() : before;
        if (c.outcome != unchanged)
            expected.insert (expected.end(), c.layers.begin(), c.layers.end());
        EXPECT_EQ (stackOf (stack), expected);

        EXPECT_EQ (road.component.findChildWithName (GenericAppComponent::tooManyLayersAlertName) != nullptr, c.refused);
        if (c.outcome != unchanged)
            road.expectPanelShows (*stack.getSelectedLayer());
    }
}

TEST (MultiLayerRoad, ARandomEffectIsAPresetOfAPresetPack)
{
    // The pack offers one preset among other items.
    corvane::ContentPackBuilder builder (1);
    // One layer of level 81, a value that identifies the preset when it turns up on the stack.
    const auto presetText = xmlText (storedLayers ({ { "LevelToolLayer", 81 } }, 1));
    builder.addItem ("Looks", "Looks\\Warm.pre", juce::MemoryBlock (presetText.toRawUTF8(), presetText.getNumBytesAsUTF8()));
    // Sixteen zero bytes under a picture's name. The random choice has to pass this item over,
    // which leaves one candidate and makes the outcome predictable.
    builder.addItem ("Looks", "Looks\\Warm.jpg", juce::MemoryBlock (16, true));
    juce::TemporaryFile packFile (".bin");
    ASSERT_TRUE (builder.writeTo (packFile.getFile()));
    // Declared after the temporary file, so it is gone before that file is deleted.
    SxContentPack::ScopedPackFile pack (packFile.getFile());

    TempFolder folder;
    Road road;
    auto& component = road.component;
    ASSERT_TRUE (road.open (folder.file ("in.png")));
    const auto before = stackOf (road.stack());

    // Without pack names nothing happens.
    component.selectRandomEffect();
    ASSERT_TRUE (road.waitForRenders());
    EXPECT_EQ (stackOf (road.stack()), before);

    // The same name the items were added under. It is the one thing changed since the call that
    // did nothing.
    component.packNames = { "Looks" };
    component.selectRandomEffect();
    ASSERT_TRUE (road.waitForRenders());
    auto after = before;
    // The chosen effect goes on top of the layers already there, as an effect preset does.
    after.push_back ({ "LevelToolLayer", 81 });
    EXPECT_EQ (stackOf (road.stack()), after);
    road.expectPanelShows (*road.stack().getSelectedLayer());
    // The file keeps the item's last name part: "Looks\Warm.pre" is expected as Warm.pre in the
    // EffectPresets folder.
    EXPECT_EQ (component.getChosenPresetFile(), corvane::platform::getProductFolder (component.getProductName()).getChildFile ("EffectPresets/Warm.pre"));
}

TEST (MultiLayerRoad, StoredDefaultsOnlyWhileStoredAndSwitchedOn)
{
    const auto stored = xmlText (storedLayers ({ { "LevelToolLayer", 91 }, { "LevelToolLayer", 92 } }, 1));
    const std::vector<StackLayer> defaults { { "LevelToolLayer", 91 }, { "LevelToolLayer", 92 } };

    struct Case
    {
        const char* what;
        // `whole` becomes the window's second flag, and `reset` drops the stored layers again
        // before the picture is opened.
        bool whole, reset;
    };

    for (const auto& c : { Case { "stored and switched on", true, false }, Case { "reset first", true, true }, Case { "switched off", false, false } })
    {
        SCOPED_TRACE (c.what);
        // A new home for each case, so the defaults one case stores cannot reach the next.
        TempHome home;
        TempFolder folder;
        ContainerWindow window (true, c.whole);
        auto& component = window.component;
        // The layers are stored in all three cases, also the switched-off one, so there the flag
        // alone must keep them out.
        corvane::settings::startupLayerSettings.write (*component.getUserSettings(), stored);
        if (c.reset)
            component.resetDefaultSettings();

        ASSERT_TRUE (component.openFile (writePicture (folder.file ("in.png"), 40, 30), false) && window.waitForRenders());
        const auto layers = stackOf (*component.getLayerManager());
        if (c.whole && ! c.reset)
        {
            // Both the number and the levels matter: 91 and 92 can only come from the stored text.
            EXPECT_EQ (layers, defaults);
        }
        else
        {
            // The app's first effect, with its own random settings.
            ASSERT_EQ (layers.size(), 1u);
            EXPECT_EQ (layers.front().className, "LevelLayer");
        }

        // One undo state: the stack as the picture opened.
        EXPECT_EQ (component.getUndoHistory().getTopIndex(), 0);
    }
}

TEST (DefaultSettings, OneEffectStoresItsSettingsAndSaysSo)
{
    TempHome home;
    TempFolder folder;
    ContainerWindow window;
    auto& component = window.component;
    ASSERT_TRUE (window.openPicture (folder, 17));

    // Called directly, where the long test above goes through the command.
    component.saveStartupLayerSettings();
    const auto xml = corvane::parseUntrustedXml (corvane::settings::startupLayerSettings.read (*component.getUserSettings()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "startupLayerSettings");
    SxPropertySet set;
    set.fromXml (xml.get());
    // The level lies at the top of the set, with no LayerCount and no nested entry, unlike a
    // stored stack. The default of -1 would show a missing key.
    EXPECT_EQ (set.getIntValue ("level", -1), 17);
    EXPECT_EQ (component.getPresetPreviewThread(), nullptr);

    ASSERT_TRUE (component.isTimerRunning (GenericAppComponent::defaultSettingsMessageTimerId));
    EXPECT_EQ (defaultSettingsMessage (component), "Default Settings");
    // Showing the message also stops its timer, so it does not come a second time.
    EXPECT_FALSE (component.isTimerRunning (GenericAppComponent::defaultSettingsMessageTimerId));
}

TEST (MultiLayerRoad, AProjectChooserClosedWithoutAChoiceOpensNothing)
{
    TempFolder folder;
    Road road;
    auto& component = road.component;
    ASSERT_TRUE (road.open (folder.file ("in.png")));
    // The stack and the picture's file are both noted, since opening a project could change
    // either.
    const auto before = stackOf (road.stack());
    const auto picture = component.getPictureFile();

    ModalDriver<juce::DialogWindow> driver ([] (juce::DialogWindow& dialog)
                                            {
                                                auto* cancel = findDescendant<juce::TextButton> (dialog, [] (juce::TextButton& b)
                                                                                                 { return b.getButtonText() == "Cancel"; });
                                                // Without a Cancel button the dialog is still
                                                // closed, so the test cannot hang in it.
                                                if (cancel != nullptr)
                                                    cancel->triggerClick();
                                                else
                                                    dialog.exitModalState (0); });
    component.chooseAndOpenProject();
    EXPECT_TRUE (driver.acted());
    ASSERT_TRUE (road.waitForRenders());
    EXPECT_EQ (stackOf (road.stack()), before);
    EXPECT_EQ (component.getPictureFile(), picture);
    EXPECT_TRUE (component.failures.isEmpty()) << component.failures.joinIntoString ("\n");
    // Leaving the chooser without a choice must not ask whether to save the current work.
    EXPECT_EQ (component.saveQuestions, 0);
}

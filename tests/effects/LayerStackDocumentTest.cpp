/*
 * Saves layer stacks into property sets, loads them back and compares the stacks. Two layouts are
 * covered: a document numbers its entries from 1, in line with stack positions above the picture,
 * while a preset numbers the chosen layers from 0 and is added on top of the present stack. Undo
 * snapshots use the document layout plus an index naming the changed layer, which lets the load
 * restore that layer in place. The remaining tests cover bad selections, unknown classes, layer
 * limits and absurd counts.
 */
#include "LayerTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace corvane::test;

// Starts each test with the picture at index 0, so the first addStep() lands at index 1. The
// manager is declared last and therefore destroyed first, while the owner and picture it was given
// still exist.
class LayerStackDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerTestLayerClasses();
        manager.setCallback (&owner);
        manager.appendLayer (new StaticImageLayer (picture.get()));
    }

    // Hands the new layer to the manager and returns a plain pointer for checks. The pointer is
    // valid only until a load, clear or swap deletes the layer.
    StepLayer* addStep (float gain, const juce::String& name = {})
    {
        auto* layer = new StepLayer();
        layer->gain = gain;
        layer->setLayerName (name);
        manager.appendLayer (layer);
        return layer;
    }

    corvane::Retained<SxImageRgbaBytes> picture = makePicture (4, 3, 10);
    RecordingOwner owner;
    LayerManager manager;
};

TEST_F (LayerStackDocumentTest, DocumentKeysOfOneEffect)
{
    manager.selectLayer (addStep (0.5f), true);

    SxPropertySet set;
    manager.saveDocument (set, {});
    // The stack holds two layers but the count is 1: the picture is not stored, which is also why
    // there is no ClassName0.
    EXPECT_EQ (set.getValue ("LayerCount"), "1");
    EXPECT_EQ (set.getValue ("SelectedLayer"), "1");
    EXPECT_EQ (set.getValue ("ClassName1"), "StepLayer");
    EXPECT_EQ (set.getValue ("SubLayerCount1"), "0");
    EXPECT_FALSE (set.containsKey ("ClassName0"));

    // Each effect keeps its settings in a nested set named after its entry number. Values are
    // text, so 0.5f reads back as "0.5" and a true flag as "1".
    const auto settings = set.getPropertySet ("EffectDictionary1");
    EXPECT_EQ (settings.getValue ("gain"), "0.5");
    EXPECT_EQ (settings.getValue ("visible"), "1");
}

TEST_F (LayerStackDocumentTest, DocumentRoundTrip)
{
    // One third has no exact decimal form, so it shows how much precision the stored text keeps.
    auto* first = addStep (1.0f / 3.0f, "First");
    addStep (12.5f, "Second")->setVisible (false);
    auto* sub = new OtherStepLayer();
    sub->gain = 2.0f;
    first->addSubLayer (sub);
    manager.selectLayer (first, true);

    SxPropertySet set;
    manager.saveDocument (set, {});
    EXPECT_EQ (set.getValue ("SubLayerClassName1Sub0"), "OtherStepLayer");

    // Through the file form and back.
    SxPropertySet reread;
    reread.fromXml (set.toXml().get());

    // A second picture with the same size and value as the fixture's, because the document does
    // not carry the picture and the final comparison needs equal input.
    auto otherPicture = makePicture (4, 3, 10);
    LayerManager loaded;
    loaded.appendLayer (new StaticImageLayer (otherPicture.get()));
    loaded.appendLayer (new StepLayer()); // replaced by the load
    loaded.loadDocument (reread, &owner, {}, false);

    // The picture plus the two stored effects; the placeholder added before the load is gone.
    ASSERT_EQ (loaded.getNumLayers(), 3);
    auto* loadedFirst = dynamic_cast<StepLayer*> (loaded.getLayer (1));
    auto* loadedSecond = dynamic_cast<StepLayer*> (loaded.getLayer (2));
    ASSERT_NE (loadedFirst, nullptr);
    ASSERT_NE (loadedSecond, nullptr);
    // Six digits store 0.333333, about 3.3e-7 away from one third and so inside the 1e-6
    // tolerance.
    EXPECT_NEAR (loadedFirst->gain.load(), 1.0f / 3.0f, 1e-6f) << "six significant digits";
    EXPECT_EQ (loadedFirst->getLayerName(), "First");
    EXPECT_FLOAT_EQ (loadedSecond->gain.load(), 12.5f);
    EXPECT_FALSE (loadedSecond->isVisible());
    EXPECT_TRUE (loadedFirst->isSelected());
    EXPECT_EQ (loadedFirst->getLayerCallback(), &owner);
    EXPECT_EQ (loadedFirst->getManager(), &loaded);

    const auto subs = loadedFirst->getSubLayers();
    ASSERT_EQ (subs.size(), 1u);
    EXPECT_EQ (subs[0]->getClassName(), "OtherStepLayer");
    // The document has no entry for the parent link; the load must set it when it attaches the
    // sub-layer.
    EXPECT_EQ (subs[0]->getParent(), loadedFirst);
    EXPECT_FLOAT_EQ (static_cast<StepLayer*> (subs[0])->gain.load(), 2.0f);

    // The loaded stack renders like the saved one.
    manager.getLayer (2)->setVisible (false);
    EXPECT_TRUE (loaded.render (nullptr, false, false)->equals (manager.render (nullptr, false, false)));
}

TEST_F (LayerStackDocumentTest, FullLoadSelectionAndSkippedEntries)
{
    // One stored document and the stack it must produce. The expected layer count includes the
    // picture, and an expected selected index of 0 means that no effect is selected.
    struct Case
    {
        const char* name;
        int layerCount;
        int selected;
        std::vector<juce::String> classNames; // entries 1..n
        int expectedLayers;
        int expectedSelectedIndex;
    };

    // A stored selection counts only if it lies between 1 and the top layer; otherwise the top one
    // is picked. In the unknown-class case, entry 2 of 3 creates nothing, so OtherStepLayer moves
    // down from entry 3 to index 2 and, as the top layer, is selected.
    const Case cases[] = {
        { "nothing above the picture", 0, 1, {}, 1, 0 },
        { "stored selection", 2, 1, { "StepLayer", "StepLayer" }, 3, 1 },
        { "selection out of range picks the top", 2, 7, { "StepLayer", "StepLayer" }, 3, 2 },
        { "no selection picks the top", 2, -1, { "StepLayer", "StepLayer" }, 3, 2 },
        { "unknown class skipped", 3, 0, { "StepLayer", "NoSuchLayer", "OtherStepLayer" }, 3, 2 },
        { "class names are case-sensitive", 1, 1, { "steplayer" }, 1, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Removes what the previous case loaded but keeps the picture, so each case starts from
        // one layer.
        manager.clearLayers (false, true);

        SxPropertySet set;
        set.setInt ("LayerCount", c.layerCount);
        set.setInt ("SelectedLayer", c.selected);
        for (size_t i = 0; i < c.classNames.size(); ++i)
            set.setString ("ClassName" + juce::String ((int) i + 1), c.classNames[i]);

        manager.loadDocument (set, nullptr, {}, false);
        EXPECT_EQ (manager.getNumLayers(), c.expectedLayers);
        EXPECT_EQ (manager.getSelectedIndex(), c.expectedSelectedIndex);
    }
}

// Render counts show which layers were touched. The first pass brings each layer to 1, the edit
// brings the changed layer and the one above to 2, and the undo brings those two to 3 while the
// layer below stays at 1.
TEST_F (LayerStackDocumentTest, UndoStepReloadsOnlyTheChangedLayer)
{
    auto* below = addStep (1.0f);
    auto* changed = addStep (2.0f);
    auto* above = addStep (3.0f);
    manager.selectLayer (changed, true);
    manager.render (nullptr, false, false);

    const LayerSettingsOptions undoOptions { true, false, false };
    SxPropertySet snapshot;
    manager.saveDocument (snapshot, undoOptions);
    // The test adds this key itself, as saveDocument() is not told which layer the step belongs
    // to. Here it is 2, the index of the changed layer.
    snapshot.setInt ("ActiveUndoLayer", manager.getSelectedIndex());
    // One settings set for each of the three effects; the picture adds none.
    EXPECT_EQ (snapshot.getNumChildSets(), 3);

    changed->gain = 40.0f;
    // Passing false marks the layers without telling the owner, so the count taken below is not
    // affected by this edit.
    manager.invalidateFrom (changed, false);
    manager.render (nullptr, false, false);
    const auto changesBefore = owner.getNumChanges();

    manager.loadDocument (snapshot, &owner, undoOptions, false);

    // The same pointers as before the load: the layers were kept and only the settings of the
    // changed one were read back.
    EXPECT_EQ (manager.getLayer (1), below);
    EXPECT_EQ (manager.getLayer (2), changed);
    EXPECT_EQ (manager.getLayer (3), above);
    EXPECT_FLOAT_EQ (changed->gain.load(), 2.0f);
    EXPECT_EQ (owner.getNumChanges(), changesBefore + 1) << "the owner is asked to render";

    manager.render (nullptr, false, false);
    EXPECT_EQ (below->renders.load(), 1);
    EXPECT_EQ (changed->renders.load(), 3);
    EXPECT_EQ (above->renders.load(), 3) << "the layer above renders from the restored one";
}

// The in-place path needs the layer at the stored index to have the stored class. Here entry 1
// says StepLayer but the stack holds an OtherStepLayer, so the load has to rebuild the layer.
TEST_F (LayerStackDocumentTest, UndoAfterAClassChangeReloadsEverything)
{
    auto* effect = addStep (1.0f);
    manager.selectLayer (effect, true);

    const LayerSettingsOptions undoOptions { true, false, false };
    SxPropertySet snapshot;
    manager.saveDocument (snapshot, undoOptions);
    snapshot.setInt ("ActiveUndoLayer", 1);

    auto* other = new OtherStepLayer();
    // Passing true deletes the replaced layer, so the effect pointer must not be used from here
    // on. The check after the load fetches the layer from the manager instead.
    manager.setEffectLayer (other, true);
    manager.selectLayer (other, true);

    manager.loadDocument (snapshot, &owner, undoOptions, false);
    ASSERT_EQ (manager.getNumLayers(), 2);
    EXPECT_EQ (manager.getLayer (1)->getClassName(), "StepLayer");
    EXPECT_FLOAT_EQ (static_cast<StepLayer*> (manager.getLayer (1))->gain.load(), 1.0f);
}

TEST_F (LayerStackDocumentTest, PresetStoresSelectedLayersFromEntryZero)
{
    addStep (1.0f);
    auto* chosen = addStep (5.0f, "Chosen");
    auto* excluded = addStep (6.0f);
    excluded->setIncludedInPresets (false);
    // Passing true makes this the only selected layer. It sits at stack index 2 but is stored as
    // entry 0, since a preset numbers its own entries and ignores stack positions.
    manager.selectLayer (chosen, true);

    SxPropertySet preset;
    manager.savePreset (preset);
    EXPECT_EQ (preset.getValue ("LayerCount"), "1");
    EXPECT_EQ (preset.getValue ("ClassName0"), "StepLayer");
    EXPECT_EQ (preset.getValue ("SubLayerCount0"), "0");
    EXPECT_FALSE (preset.containsKey ("ClassName1"));
    EXPECT_FALSE (preset.containsKey ("SelectedLayer"));

    const auto layersBefore = manager.getNumLayers();
    EXPECT_TRUE (manager.loadPreset (preset, &owner));
    ASSERT_EQ (manager.getNumLayers(), layersBefore + 1);

    // The preset is appended, so the new layer takes the index that was the old layer count: 4,
    // above the picture and three effects.
    auto* added = static_cast<StepLayer*> (manager.getLayer (layersBefore));
    EXPECT_FLOAT_EQ (added->gain.load(), 5.0f);
    EXPECT_EQ (added->getLayerName(), "Chosen");
    EXPECT_TRUE (added->isSelected());
    EXPECT_FALSE (chosen->isSelected());
    EXPECT_EQ (owner.getNumChanges(), 1);
}

// The limit of 10 counts effects, not the picture. A preset that would pass it is refused as a
// whole: no layer is added and the owner is not notified. With 8 entries, 2 + 8 = 10 just fits and
// the stack ends at 11 with the picture.
TEST_F (LayerStackDocumentTest, PresetPastTheLayerLimitIsRefused)
{
    addStep (1.0f);
    addStep (2.0f);

    SxPropertySet preset;
    preset.setInt ("LayerCount", 9);
    for (int k = 0; k < 9; ++k)
        preset.setString ("ClassName" + juce::String (k), "StepLayer");

    EXPECT_FALSE (manager.loadPreset (preset, &owner)) << "2 + 9 > 10";
    EXPECT_EQ (manager.getNumLayers(), 3);
    EXPECT_EQ (owner.getNumChanges(), 0);

    preset.setInt ("LayerCount", 8);
    EXPECT_TRUE (manager.loadPreset (preset, &owner));
    EXPECT_EQ (manager.getNumLayers(), 11);
}

TEST_F (LayerStackDocumentTest, TheOwnerSetsTheLayerLimit)
{
    addStep (1.0f);
    addStep (2.0f);

    struct Case
    {
        int limit, stored;
        bool loads;
    };
    // The cases build on each other, so their order matters. With 2 effects present, 2 + 2 = 4
    // exceeds 3 and is refused, then fits 4 exactly. That leaves 4 effects, and a limit of -1
    // means no limit, so 4 + 9 = 13 still loads.
    for (const auto& c : { Case { 3, 2, false }, Case { 4, 2, true }, Case { -1, 9, true } })
    {
        SCOPED_TRACE ("limit " + std::to_string (c.limit) + ", stored " + std::to_string (c.stored));
        owner.maxLayers = c.limit;
        const auto before = manager.getNumLayers();

        SxPropertySet preset;
        preset.setInt ("LayerCount", c.stored);
        for (int k = 0; k < c.stored; ++k)
            preset.setString ("ClassName" + juce::String (k), "StepLayer");

        EXPECT_EQ (manager.loadPreset (preset, &owner), c.loads);
        EXPECT_EQ (manager.getNumLayers(), before + (c.loads ? c.stored : 0));
    }
}

TEST_F (LayerStackDocumentTest, HugeStoredCountsReturnPromptly)
{
    SxPropertySet set;
    set.setInt ("LayerCount", 2000000000);
    set.setString ("ClassName1", "StepLayer");
    set.setInt ("SubLayerCount1", 2000000000);
    set.setString ("SubLayerClassName1Sub0", "StepLayer");

    // Capped reads: the load walks at most a thousand entries, not two billion.
    EXPECT_FALSE (manager.loadPreset (set, &owner));
    // Entries without a class name create nothing, so only ClassName1 yields a layer: the picture
    // plus one.
    manager.loadDocument (set, &owner, {}, false);
    EXPECT_EQ (manager.getNumLayers(), 2);

    // A negative count acts like 0: the load still clears the effects and leaves the picture.
    SxPropertySet negative;
    negative.setInt ("LayerCount", -4);
    manager.loadDocument (negative, &owner, {}, false);
    EXPECT_EQ (manager.getNumLayers(), 1);
}

} // namespace

/*
 * Tests the undo history at two levels: SxUndo alone, fed numbered property sets, and the main
 * component, where a state carries an effect and its opacity. The first tests drive the history
 * with scripts of one-letter steps and compare what undo and redo hand out with a table. The
 * component tests open a small picture, which gives the history its first state, report finished
 * changes through settingsChanged, and wait for renders before reading the result. Render counts
 * show whether a step really restored something, since an unchanged opacity alone cannot tell.
 */
#include "AppTestSupport.h"

#include "app/SxUndo.h"
#include "framework_changes/SettingsFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corvane::test;

namespace
{
// A second effect whose type name a test can change, as if a later version had
// renamed it.
class RenamedLayer : public InvertLayer
{
public:
    juce::String getTypeName() const override { return typeName; }
    // The name in force when a state is recorded is the one a later restore has to find again, so
    // changing this field between recording and restoring orphans the state.
    juce::String typeName { "Second" };
};

SxPropertySet state (int number)
{
    SxPropertySet set;
    set.setInt ("state", number);
    return set;
}

// The number of a handed-out state; -1 for the empty set that means "nothing".
int numberOf (const SxPropertySet& set)
{
    // States are numbered from 0, so neither marker collides with a real one: -1 is an empty set,
    // while -2 shows a set that holds properties but lost its "state" entry.
    SxPropertySet copy (set);
    return copy.getAllProperties().size() == 0 ? -1 : copy.getIntValue ("state", -2);
}
} // namespace

TEST (Undo, HistoryOfFiveStates)
{
    // Steps: 'r' records the next state (numbered from 0, the state as opened),
    // 'u' undo, 'R' redo, 'x' reset. The results are those of undo and redo.
    struct Case
    {
        const char* name;
        std::string steps;
        std::vector<int> results;
        // Both are -1 before the first record. After a reset they differ: current is 0 while top
        // is -1, and the next record still lands at place 0.
        int current, top;
        std::vector<int> kept; // the states at places 0 .. top
        bool canUndo, canRedo;
    };

    // The history holds five states. With seven records, 0 to 6, states 0 and 1 drop out and
    // places 0 to 4 hold 2 to 6, so four undos give 5, 4, 3, 2 and the fifth gives nothing. A full
    // history also differs at its newest end: redo hands out the newest state again and canRedo
    // stays true, whereas with fewer than five it returns the empty set.
    const Case cases[] = {
        { "nothing recorded", "uR", { -1, -1 }, -1, -1, {}, false, false },
        { "undo right after opening does nothing", "ru", { -1 }, 0, 0, { 0 }, false, false },
        { "six changes keep the states after changes 2 to 6", "rrrrrrruuuuu", { 5, 4, 3, 2, -1 }, 0, 4, { 2, 3, 4, 5, 6 }, false, true },
        { "a change after undo abandons the redo tail", "rrrruurR", { 2, 1, -1 }, 2, 2, { 0, 1, 4 }, true, false },
        { "redo at the newest of fewer than five does nothing", "rrrR", { -1 }, 2, 2, { 0, 1, 2 }, true, false },
        { "redo at the newest of five hands it out again", "rrrrrRR", { 4, 4 }, 4, 4, { 0, 1, 2, 3, 4 }, true, true },
        { "undo and redo walk the history", "rrruuRRR", { 1, 0, 1, 2, -1 }, 2, 2, { 0, 1, 2 }, true, false },
        { "redo after undo from a full ring", "rrrrrrruR", { 5, 6 }, 4, 4, { 2, 3, 4, 5, 6 }, true, true },
        { "reset forgets every state", "rrxu", { -1 }, 0, -1, {}, false, false },
        { "reset then a new first state", "rrxru", { -1 }, 0, 0, { 2 }, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SxUndo undo;
        std::vector<int> results;
        // The numbering runs on through undo and reset, so a recorded state is never mistaken for
        // an earlier one: in "rrxru" the state after the reset is 2, not 0.
        int next = 0;

        for (auto step : c.steps)
        {
            if (step == 'r')
                undo.record (state (next++));
            else if (step == 'u')
                results.push_back (numberOf (undo.undo()));
            else if (step == 'R')
                results.push_back (numberOf (undo.redo()));
            else if (step == 'x')
                undo.reset();
        }

        EXPECT_EQ (results, c.results);
        EXPECT_EQ (undo.getCurrentIndex(), c.current);
        EXPECT_EQ (undo.getTopIndex(), c.top);
        EXPECT_EQ (undo.canUndo(), c.canUndo);
        EXPECT_EQ (undo.canRedo(), c.canRedo);

        std::vector<int> kept;
        // With top at -1 the loop does not run and kept stays empty, which is what the empty and
        // reset cases expect.
        for (int i = 0; i <= undo.getTopIndex(); ++i)
            kept.push_back (numberOf (undo.getSnapshot (i)));
        EXPECT_EQ (kept, c.kept);
    }
}

TEST (Undo, StatesAreCopiesWithTheirPicturesAndNestedSets)
{
    corvane::Retained<SxImageRgbaBytes> picture (new SxImageRgbaBytes (4, 3));
    SxPropertySet nested;
    nested.setString ("inner", "kept");

    SxPropertySet set = state (1);
    set.addImage (picture.get(), "mask");
    set.addChildSet (nested, "child");

    SxUndo undo;
    undo.record (set);
    // Undo hands out the state before the current one, so a second record is needed to get the
    // first one back.
    undo.record (state (2));

    // Changed after recording: if the history merely referred to the caller's set, undo would give
    // 99 instead of 1.
    set.setInt ("state", 99);

    const auto restored = undo.undo();
    EXPECT_EQ (numberOf (restored), 1);
    // Compares pointers: the restored set refers to the same picture object, not to a copy of its
    // pixels.
    EXPECT_EQ (restored.findImagePath ("mask"), picture.get());
    EXPECT_EQ (restored.getChildSet ("child").getValue ("inner"), "kept");
}

TEST (Undo, MainComponentRestoresTheEffectAndItsSettings)
{
    TempFolder folder;
    TestWindow test;
    auto& component = test.component;
    auto* first = component.effect;
    auto second = std::make_unique<RenamedLayer>();
    // The component takes ownership in addEffect, so this plain pointer is kept first for use in
    // the rest of the test.
    auto* renamed = second.get();
    component.addEffect (std::move (second));
    auto& settings = *component.getUserSettings();
    const auto& history = component.getUndoHistory();
    using namespace corvane::settings;

    ASSERT_TRUE (component.openFile (writePicture (folder.file ("in.png"), 64, 48), false));
    ASSERT_TRUE (test.waitForRenders());
    EXPECT_EQ (history.getCurrentIndex(), 0);
    EXPECT_TRUE (freshProject.read (settings));

    // Nothing before the state as opened.
    component.undo();
    EXPECT_EQ (history.getCurrentIndex(), 0);
    EXPECT_EQ (component.getEffectLayer(), first);

    // A finished change reported by the layer marks the work as changed.
    first->setOpacity (0.5f);
    first->settingsChanged();
    EXPECT_FALSE (freshProject.read (settings));
    EXPECT_EQ (freshProjectUndoCount.read (settings), 2);

    // Switches to the second effect. The history gets its third entry only once the change below
    // is reported, so it then holds first at 1.0, first at 0.5 and renamed at 0.25.
    component.showEffectControls (1, false);
    renamed->setOpacity (0.25f);
    renamed->settingsChanged();
    ASSERT_TRUE (test.waitForRenders());

    // The effect that must be showing after the step and the opacity it must have; 1.0, 0.5 and
    // 0.25 are exact in binary, so plain equality works.
    struct Step
    {
        char step;
        Layer* effect;
        float opacity;
    };

    const Step steps[] = {
        { 'u', first, 0.5f }, // back across the effect switch
        { 'u', first, 1.0f },
        { 'R', first, 0.5f },
        { 'R', renamed, 0.25f },
    };

    for (const auto& s : steps)
    {
        // Sums both effects because a step may cross the switch and render with either one.
        const int rendersBefore = first->renders.load() + renamed->renders.load();
        s.step == 'u' ? component.undo() : component.redo();
        ASSERT_TRUE (test.waitForRenders());
        EXPECT_EQ (component.getEffectLayer(), s.effect);
        EXPECT_EQ (s.effect->getOpacity(), s.opacity);
        EXPECT_GT (first->renders.load() + renamed->renders.load(), rendersBefore);
    }

    // Steps record nothing: the history still ends at the effect switch.
    EXPECT_EQ (history.getCurrentIndex(), 2);
    EXPECT_EQ (history.getTopIndex(), 2);

    // A state of an effect the app no longer has goes to the first effect.
    component.undo();
    // The state at place 2 was recorded under "Second". Once no effect has that name, redo falls
    // back to the first effect and still applies the recorded opacity, taking it from 0.5 to 0.25.
    renamed->typeName = "Renamed";
    component.redo();
    ASSERT_TRUE (test.waitForRenders());
    EXPECT_EQ (component.getEffectLayer(), first);
    EXPECT_EQ (first->getOpacity(), 0.25f);
}

TEST (Undo, MainComponentStepsThroughTheKeptStates)
{
    // Steps: 'c' a finished change (opacity 0.1, 0.2, ... in turn; the state as opened
    // has 1.0), 'u' undo, 'R' redo. Each undo and redo expects the opacity it leaves,
    // and whether it restored a state (rendered) or did nothing.
    struct Step
    {
        char step;
        float opacity = 0.0f;
        bool restored = false;
    };

    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };

    // The state as opened counts as one of the five. After six changes the places hold 0.2 to 0.6,
    // so the fourth undo reaches 0.2 and the fifth stays there. Five changes already fill the
    // history, which is why redo at the newest renders again there but not after two changes.
    const Case cases[] = {
        { "undo right after opening does nothing", { { 'u', 1.0f, false } } },
        { "six changes keep the states after changes 2 to 6",
          { { 'c' }, { 'c' }, { 'c' }, { 'c' }, { 'c' }, { 'c' }, { 'u', 0.5f, true }, { 'u', 0.4f, true }, { 'u', 0.3f, true }, { 'u', 0.2f, true }, { 'u', 0.2f, false } } },
        { "a change after undo abandons the redo tail", { { 'c' }, { 'c' }, { 'u', 0.1f, true }, { 'u', 1.0f, true }, { 'c' }, { 'R', 0.3f, false } } },
        { "redo at the newest of fewer than five does nothing", { { 'c' }, { 'c' }, { 'R', 0.2f, false } } },
        { "redo at the newest of five applies it again", { { 'c' }, { 'c' }, { 'c' }, { 'c' }, { 'c' }, { 'R', 0.5f, true }, { 'R', 0.5f, true } } },
    };

    TempFolder folder;
    TestWindow test;
    auto& component = test.component;
    auto* effect = component.effect;
    const auto picture = writePicture (folder.file ("in.png"), 64, 48);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Set before opening, so that the first recorded state has opacity 1.0 whatever the
        // previous case left behind; opening then restarts the history at place 0.
        effect->setOpacity (1.0f);
        ASSERT_TRUE (component.openFile (picture, false));
        ASSERT_TRUE (test.waitForRenders());
        ASSERT_EQ (component.getUndoHistory().getCurrentIndex(), 0);

        int changes = 0;
        for (const auto& s : c.steps)
        {
            if (s.step == 'c')
            {
                // The counter does not go back with undo: after two changes and two undos the next
                // change is 0.3, which tells it apart from the abandoned 0.1 and 0.2.
                effect->setOpacity ((float) ++changes / 10.0f);
                effect->settingsChanged();
                continue;
            }

            const int rendersBefore = effect->renders.load();
            s.step == 'u' ? component.undo() : component.redo();
            ASSERT_TRUE (test.waitForRenders());
            EXPECT_FLOAT_EQ (effect->getOpacity(), s.opacity) << s.step;
            EXPECT_EQ (effect->renders.load() > rendersBefore, s.restored) << s.step;
        }
    }
}

TEST (Undo, StepDuringARunningRenderIsAppliedAfterIt)
{
    TempFolder folder;
    TestWindow test;
    auto& component = test.component;
    auto* effect = component.effect;

    ASSERT_TRUE (component.openFile (writePicture (folder.file ("in.png"), 64, 48), false));
    ASSERT_TRUE (test.waitForRenders());
    effect->setOpacity (0.5f);
    effect->settingsChanged();

    struct Case
    {
        const char* name;
        std::string steps; // pressed while the render is held
        float opacity;
    };

    // The cases share one history of two states, 1.0 and 0.5, and depend on their order: the first
    // leaves it at 1.0, the second returns to 0.5, and the third goes back and forth from there.
    const Case cases[] = {
        { "undo", "u", 1.0f },
        { "redo", "R", 0.5f },
        // The newest state wins; the history moved with every step.
        { "undo then redo", "uR", 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int startedBefore = effect->started.load();
        // Held before the render is requested, so it cannot finish before the steps are made.
        effect->hold();
        effect->layerChanged (nullptr);
        ASSERT_TRUE (component.isRendering());
        // Waits until the effect's own render has begun, so the steps fall in the middle of it and
        // not merely after the request.
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return effect->started.load() > startedBefore; },
                                          hangGuardMs));

        const float opacityBefore = effect->getOpacity();
        for (auto step : c.steps)
            step == 'u' ? component.undo() : component.redo();

        // Not applied while the render reads the settings.
        EXPECT_EQ (effect->getOpacity(), opacityBefore);
        EXPECT_TRUE (component.isRendering());

        const int rendersBefore = effect->renders.load();
        effect->release();
        ASSERT_TRUE (test.waitForRenders());
        EXPECT_EQ (effect->getOpacity(), c.opacity);
        // The held render, then one with the restored state.
        EXPECT_GE (effect->renders.load(), rendersBefore + 2);
        EXPECT_FALSE (effect->needsRender());
    }
}

// The layer decoration tool in the multi-layer configuration: one decoration per
// layer, selected through the layers panel, moved alone or in a group, nudged by the
// arrow keys and committed a second after the keys rest.

#include "PlacementTestSupport.h"
#include "effects/SpotlightEllipse.h"
#include "library/tools/CanvasToolSupport.h"
#include "library/tools/placement/SxLayerFunStuffPlacementTool.h"

#include <cmath>
#include <map>
#include <vector>

using namespace corvane::test;

namespace
{
const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
// JUCE maps commandModifier to the Command key on macOS and to Ctrl elsewhere, so the Ctrl tests
// follow the platform's own multi-select key.
const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::commandModifier);

// A decoration layer: a layer of the stack holding one decoration.
struct DecorationLayer : TestEffectLayer,
                         SxFunStuffPlacementToolCallback
{
    // Takes the centre and the size, not a top-left corner. The corners are derived data, so
    // updateCorners() has to follow any direct change to centre, scale or orientation, here and in
    // the tests. The list gets a plain pointer to the item that the unique_ptr owns.
    DecorationLayer (float cx, float cy, float w, float h)
    {
        item = std::make_unique<SxFunItem>();
        item->centre = SxPathPoint (cx, cy);
        item->scale = SxPathPoint (w, h);
        item->updateCorners();
        items.push_back (item.get());
    }

    std::vector<SxFunItem*>& getItems (SxFunStuffPlacementTool*) override { return items; }

    // Records five arguments: the previous centre in args[0] and args[1], the present centre in
    // args[2] and args[3], and the finished flag in args[4]. The present centre is read from this
    // layer's own item, so that must still exist when the call arrives.
    void itemChanged (SxFunStuffPlacementTool*, SxFunItem*, SxPlacement previous, const SxDirtyRect*, bool finished) override
    {
        record ("itemChanged", previous.centre.x, previous.centre.y, item->centre.x, item->centre.y, finished);
    }

    void resetItem (SxFunItem*) override { record ("resetItem"); }
    void itemSelected (SxFunStuffPlacementTool*, SxFunItem*) override { record ("itemSelected"); }

    // Owns the decoration, while the list below merely points at it. A test that drops the
    // decoration must empty the list as well, or the tool would be handed a dangling pointer.
    std::unique_ptr<SxFunItem> item;
    std::vector<SxFunItem*> items;
};

// Builds a host with three decoration layers and an active tool with nothing selected. Members are
// destroyed in reverse order, so the tool goes before the host whose panel and layer manager it
// points to.
struct LayerFunStuffTool : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (host.isReady());
        ASSERT_TRUE (host.openGradientPicture());
        panel = host.main().getLayersPanel();
        ASSERT_NE (panel, nullptr) << "the multi-layer configuration builds the layers panel";

        // The x and y of these rectangles are used as centres. The first, (150, 150, 100, 60),
        // therefore spans (100, 120) to (200, 180), the second (300, 270) to (400, 330) and the
        // third (480, 70) to (560, 130). The pointer positions in the tests are chosen from these
        // spans.
        for (const auto& at : { juce::Rectangle<float> (150, 150, 100, 60), juce::Rectangle<float> (350, 300, 100, 60), juce::Rectangle<float> (520, 100, 80, 60) })
        {
            auto* layer = new DecorationLayer (at.getX(), at.getY(), at.getWidth(), at.getHeight());
            // With these three rows the stack holds five layers, the number the tests count down
            // from when layers are removed.
            ASSERT_NE (panel->addLayerRow (layer, 1), nullptr);
            layers.push_back (layer);
        }
        // Answers yes to any question put to the user, so that a removal which asks first goes
        // through without anyone at the screen.
        host.answerConfirmations ([] (const juce::String&, const juce::String&)
                                  { return true; });

        tool = std::make_unique<SxLayerFunStuffPlacementTool> ("layerFunStuffTool", juce::Image(), juce::Image(), juce::Image());
        // The tool needs both the layer manager and the panel: with either one unset it finds no
        // decorations, as the first test shows.
        tool->layerManager = host.main().getLayerManager();
        tool->setLayersPanel (panel);
        host.setZoom (1.0f);
        host.activate (*tool);
        ASSERT_TRUE (tool->isToolActive());
        select ({});
    }

    // Takes the tool off the host while both still exist, before the fixture's members are
    // destroyed.
    void TearDown() override { host.main().activateTool (nullptr); }

    SxFunItem& item (int i) { return *layers[(size_t) i]->item; }

    // Replaces the selection: the call with a null layer clears it, then each layer is added to
    // what is already selected. The recorded calls are dropped last, so a test counts just what
    // happens after its selection.
    void select (std::initializer_list<int> indices)
    {
        panel->selectRowForLayer (nullptr, false);
        for (int i : indices)
            panel->selectRowForLayer (layers[(size_t) i], true);
        // Touches each entry of the vector, so a test that gets a layer deleted must take it out
        // of the vector before selecting again.
        for (auto* layer : layers)
            layer->clearCalls();
    }

    bool selected (int i) { return layers[(size_t) i]->isSelected(); }

    // Drags in two steps, to the halfway point and then to the end. A test can thus tell a report
    // per step from a single report at the release.
    void gesture (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = {})
    {
        host.press (from.x, from.y, mods);
        host.drag ((from.x + to.x) / 2.0f, (from.y + to.y) / 2.0f, mods);
        host.drag (to.x, to.y, mods);
        host.release (to.x, to.y, mods);
    }

    void click (juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        host.press (at.x, at.y, mods);
        host.release (at.x, at.y, mods);
    }

    // The tools draw nothing while a render runs (a selection starts one), so the
    // view is read once it is idle.
    juce::Colour pixel (float x, float y)
    {
        EXPECT_TRUE (LibraryHost::runUntil ([this]
                                            { return ! host.main().isBusy(); }));
        return host.viewPixel ((int) x, (int) y);
    }

    // A few pixels of a row around a point: a one-pixel frame line lands a pixel to
    // either side as the view's picture is replaced by its finished render.
    std::vector<juce::Colour> rowAround (int x, int y)
    {
        // Seven pixels, from x - 3 to x + 3, which leaves room for a vertical frame line that
        // shifts by one.
        std::vector<juce::Colour> row;
        for (int dx = -3; dx <= 3; ++dx)
            row.push_back (pixel ((float) (x + dx), (float) y));
        return row;
    }

    // Compares position by position with a tolerance of 2, and reads b at the indices of a. Both
    // rows must be equally long, as two results of rowAround() are.
    static bool rowsAlike (const std::vector<juce::Colour>& a, const std::vector<juce::Colour>& b)
    {
        for (size_t i = 0; i < a.size(); ++i)
            if (! nearColour (a[i], b[i], 2))
                return false;
        return true;
    }

    LibraryHost host { true };
    LayerController* panel = nullptr;
    std::vector<DecorationLayer*> layers; // owned by the stack
    std::unique_ptr<SxLayerFunStuffPlacementTool> tool;
};
} // namespace

TEST_F (LayerFunStuffTool, DecorationsAreFoundInTheDecorationLayersAndSelectedThroughThePanel)
{
    // Three items come out of a stack of five layers, so the layers without decorations are passed
    // over.
    ASSERT_EQ (tool->getAllItems().size(), 3u);
    EXPECT_EQ (tool->getLayerOfItem (&item (1)), layers[1]);
    EXPECT_EQ (tool->getCallbackOfItem (&item (2)), layers[2]);
    EXPECT_TRUE (tool->getItemsBounds ({}).isAllZero());

    // A click selects the decoration's layer; a Ctrl-click on it takes it out again.
    click ({ 150, 150 });
    EXPECT_TRUE (selected (0));
    EXPECT_EQ (tool->getSelectedItems(), std::vector<SxFunItem*> ({ &item (0) }));
    click ({ 150, 150 }, ctrl);
    EXPECT_FALSE (selected (0));

    // selectItem with add on a selected layer deselects it.
    select ({ 1 });
    tool->selectItem (&item (1), true);
    EXPECT_FALSE (selected (1));

    // A locked decoration is not selected by a click.
    item (2).isCurrentlyLocked = true;
    click ({ 520, 100 });
    EXPECT_FALSE (selected (2));

    // Without a layers panel nothing is found or drawn.
    SxLayerFunStuffPlacementTool bare ("bare", {}, {}, {});
    bare.layerManager = host.main().getLayerManager();
    EXPECT_TRUE (bare.getAllItems().empty());
    // The delete key is reported as not taken even when it removes layers, as the nudge test
    // shows, so the layer count below is the real evidence that nothing was removed.
    EXPECT_FALSE (bare.handleKeyPress (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_EQ (host.main().getLayerManager()->getNumLayers(), 5);

    select ({});
    const juce::Point<float> corner (100.0f, 120.0f);
    // The baseline is read at decoration 0's top-left corner, 150 - 50 and 150 - 30, while nothing
    // is selected. The later readings at this point are compared with the bare picture.
    const auto plain = pixel (corner.x, corner.y);
    select ({ 0 });
    EXPECT_TRUE (nearColour (pixel (corner.x, corner.y), juce::Colours::white, 10)) << "the tool's handle";
    host.activate (bare);
    EXPECT_EQ (pixel (corner.x, corner.y), plain) << "no handle without a panel";
    // The local tool is destroyed when this test's body ends, so the host is given the fixture's
    // tool again before that.
    host.activate (*tool);

    // Nor without a layer manager.
    SxLayerFunStuffPlacementTool noStack ("noStack", {}, {}, {});
    noStack.setLayersPanel (panel);
    EXPECT_TRUE (noStack.getAllItems().empty());
    EXPECT_TRUE (noStack.getSelectedItems().empty());
}

TEST_F (LayerFunStuffTool, TwoSelectedGetFaintFramesAndTheGroupFrameTheHandles)
{
    // This is the middle of decoration 0's right edge, which lies at x = 200, so 199 is the last
    // column inside it. It must be read before the selection draws a frame there.
    const auto plain = pixel (199, 150);
    select ({ 0, 1 });
    // Group bounds (100, 120) - (399, 329); its top-right corner is no decoration's.
    EXPECT_TRUE (nearColour (pixel (399, 120), juce::Colours::white, 10)) << "a group handle";
    // Decoration 0's bottom-right corner, where a handle would appear if it were selected alone.
    // The wide tolerance of 40 demands a colour clearly different from the white of a handle.
    EXPECT_FALSE (nearColour (pixel (199, 179), juce::Colours::white, 40)) << "no handle on a member";
    EXPECT_FALSE (nearColour (pixel (199, 150), plain, 2)) << "but its faint frame";

    // Moving the group moves both.
    gesture ({ 250, 250 }, { 270, 260 });
    // The press at (250, 250) lies on neither decoration but inside the group frame, and that is
    // enough to move the group. The offset is (20, 10): x goes from 150 to 170 here, and the
    // other's y from 300 to 310.
    EXPECT_FLOAT_EQ (item (0).centre.x, 170.0f);
    EXPECT_FLOAT_EQ (item (1).centre.y, 310.0f);
    // The gesture has two drag steps, yet each layer hears once, at the release, because
    // liveCommit is not switched on here.
    EXPECT_EQ (layers[0]->countCalls ("itemChanged"), 1);
    EXPECT_EQ (layers[1]->getCalls ("itemChanged")[0].args.joinIntoString (","), "350,300,370,310,true");
}

TEST_F (LayerFunStuffTool, TheHoverFrameOfAnUnselectedDecorationShowsWhileThePointerIsOverTheView)
{
    auto& view = host.document();
    // Row 300 crosses decoration 1's left edge at x = 350 - 50 = 300, so a vertical frame line
    // would fall within the seven pixels.
    const auto plain = rowAround (300, 300);
    host.move (view, { 350, 300 });
    EXPECT_EQ (tool->hoveredItem, &item (1));
    EXPECT_FALSE (rowsAlike (rowAround (300, 300), plain)) << "its frame";

    // A point of the main component beside or below the view.
    const auto inMain = host.main().getLocalArea (&view, view.getLocalBounds());
    // Takes a point two pixels right of the view if the main component reaches more than four
    // pixels past it, otherwise two pixels below. With a view ending at x = 640 in a component 800
    // wide, the point is at x = 642.
    const juce::Point<float> outside = inMain.getRight() + 4 < host.main().getWidth() ? juce::Point<float> ((float) inMain.getRight() + 2.0f, (float) inMain.getCentreY())
                                                                                      : juce::Point<float> ((float) inMain.getCentreX(), (float) inMain.getBottom() + 2.0f);
    host.move (host.main(), outside);
    EXPECT_FALSE (view.isMouseOver (false));
    EXPECT_TRUE (rowsAlike (rowAround (300, 300), plain)) << "pointer outside the view";

    // A hovered decoration its layer drops (an undo) is not read by the next move.
    host.move (view, { 350, 300 });
    EXPECT_EQ (tool->hoveredItem, &item (1));
    // The list is emptied before the item is destroyed, so the layer at no time offers a dead
    // pointer. The tool's hoveredItem still holds the old address until the next move replaces it.
    layers[1]->items.clear();
    layers[1]->item.reset();
    host.move (view, { 150, 150 });
    EXPECT_EQ (tool->hoveredItem, &item (0));
}

TEST_F (LayerFunStuffTool, ShiftLocksAMoveToItsAxisAndEdgesResizeOnlyFreeAspectDecorations)
{
    select ({ 0 });
    // Away from the close button, which sits 34 pixels below the top edge's middle.
    host.press (130, 170, shift);
    EXPECT_EQ (tool->dragMode, SxPlacementTool::moving);
    // The offset from the press is (12, 3), mostly horizontal, so the lock becomes 1 and the three
    // pixels of height are dropped.
    host.drag (142, 173, shift);
    EXPECT_EQ (tool->axisLock, 1);
    EXPECT_FLOAT_EQ (item (0).centre.y, 150.0f);
    // The offset is now (20, 30), more down than across. The axis chosen at the earlier step still
    // holds, so the centre goes to 150 + 20 = 170 and y stays at 150.
    host.drag (150, 200, shift);
    EXPECT_FLOAT_EQ (item (0).centre.x, 170.0f);
    EXPECT_FLOAT_EQ (item (0).centre.y, 150.0f) << "horizontal until the next press";
    host.release (150, 200, shift);
    ASSERT_EQ (layers[0]->countCalls ("itemChanged"), 1);
    EXPECT_EQ (layers[0]->getCalls ("itemChanged")[0].args.joinIntoString (","), "150,150,170,150,true");

    // The right edge's middle of a fixed-aspect decoration is no handle...
    host.press (219, 150);
    EXPECT_EQ (tool->dragMode, SxPlacementTool::moving);
    EXPECT_EQ (tool->axisLock, 0) << "the next press frees the axis";
    host.release (219, 150);

    // ...of a free-aspect one it is, and it stops at 50 x 50.
    item (0).isFreeFormAspect = true;
    host.press (220, 150);
    EXPECT_EQ (tool->dragMode, SxPlacementTool::rightSide);
    // This step already pulls the edge 60 pixels in, more than the 50 that a width of 100 can lose
    // before the limit, and the next pulls it further. The width ends at exactly 50, and the
    // height of 60 is left alone.
    host.drag (160, 150);
    host.drag (100, 150);
    host.release (100, 150);
    EXPECT_FLOAT_EQ (item (0).scale.x, 50.0f);
    EXPECT_FLOAT_EQ (item (0).scale.y, 60.0f);
}

TEST_F (LayerFunStuffTool, CornersScaleAndTurnOneDecorationOrTheWholeGroup)
{
    // Decoration 0 spans (100, 120) - (200, 180): its bottom-right corner pulled out along
    // the diagonal to twice the distance from the centre doubles it without turning.
    select ({ 0 });
    const auto snapshots = host.main().settingsSnapshots;
    // The corner's offset from the centre (150, 150) grows from (50, 30) to (100, 60). The
    // distance doubles and the direction is the same, so 100 x 60 becomes 200 x 120 with no turn.
    gesture ({ 200, 180 }, { 250, 210 });
    EXPECT_NEAR (item (0).scale.x, 200.0f, 1.0f);
    EXPECT_NEAR (item (0).scale.y, 120.0f, 1.0f);
    EXPECT_NEAR (item (0).orientation, 0.0, 0.01);
    EXPECT_FLOAT_EQ (item (0).centre.x, 150.0f);
    ASSERT_EQ (layers[0]->countCalls ("itemChanged"), 1);
    EXPECT_EQ (layers[0]->getCalls ("itemChanged")[0].args[4], "true");
    // One finished gesture adds one settings snapshot, which is one undo step, however many drag
    // steps it had.
    EXPECT_EQ (host.main().settingsSnapshots, snapshots + 1);

    // Swung round at the same distance it turns by the angle swept; a step onto the
    // centre leaves no distance to divide by and scales nothing.
    item (0).updateCorners();
    host.press (250, 210);
    // The pointer sits exactly on the centre here, so the distance is zero. The step after it must
    // still measure from the press, or the size checked below would be lost.
    host.drag (150, 150);
    EXPECT_TRUE (std::isfinite (item (0).scale.x));
    host.drag (210, 250);
    host.release (210, 250);
    // The offset swings from (100, 60) to (60, 100), both about 116.6 long, so the size holds. The
    // angles are about 31 and 59 degrees, and the orientation becomes about -28 degrees: a
    // clockwise turn on the screen counts as negative.
    EXPECT_NEAR (item (0).orientation, std::atan2 (60.0, 100.0) - std::atan2 (100.0, 60.0), 0.01);
    EXPECT_NEAR (item (0).scale.x, 200.0f, 1.0f);

    // Two selected: a corner of the group frame scales both about the group's centre.
    item (0).scale = SxPathPoint (100.0f, 60.0f);
    item (0).orientation = 0.0;
    item (0).updateCorners();
    select ({ 0, 1 });
    tool->selectedLayerChanged (nullptr);
    // A copy taken before the drag, so the expected values below are measured from the frame as it
    // was at the press and not from the one the drag leaves behind.
    const auto group = tool->groupPlacement;
    const auto corner = group.corners[3];
    const SxPathPoint pulled (group.centre.x + (corner.x - group.centre.x) * 1.2f, group.centre.y + (corner.y - group.centre.y) * 1.2f);
    gesture ({ corner.x, corner.y }, { pulled.x, pulled.y });
    // Pointer positions are whole pixels, so the frame may turn by a hair.
    for (int i : { 0, 1 })
    {
        SCOPED_TRACE (i);
        const SxPathPoint was = i == 0 ? SxPathPoint (150.0f, 150.0f) : SxPathPoint (350.0f, 300.0f);
        EXPECT_NEAR (item (i).scale.x, 120.0f, 0.5f);
        EXPECT_NEAR (item (i).scale.y, 72.0f, 0.5f);
        // Centres move away from the group's centre by the same factor as the sizes grow. With
        // that centre near (250, 225), decoration 0 goes from (150, 150) to about (130, 135) and
        // decoration 1 from (350, 300) to about (370, 315).
        EXPECT_NEAR (item (i).centre.x, group.centre.x + (was.x - group.centre.x) * 1.2f, 1.0f);
        EXPECT_NEAR (item (i).centre.y, group.centre.y + (was.y - group.centre.y) * 1.2f, 1.0f);
        EXPECT_NEAR (item (i).orientation, 0.0, 0.01);
        EXPECT_EQ (layers[(size_t) i]->countCalls ("itemChanged"), 1);
    }
    // The factor is taken from the size actually reached, so whole-pixel pointer rounding cancels
    // out and the tolerance can be tight. The centres started 200 across and 150 down from each
    // other, a distance of 250; at a factor of 1.2 that becomes 300.
    const float k = item (0).scale.x / 100.0f;
    EXPECT_NEAR (corvane::pointDistance (item (0).centre, item (1).centre), k * 250.0f, 0.1f) << "spread as much as they grew";
}

TEST_F (LayerFunStuffTool, ArrowNudgesCommitOnceASecondAfterTheKeysRest)
{
    select ({ 0, 1 });
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (tool->handleKeyPress (juce::KeyPress (juce::KeyPress::rightKey)));
    // False means no key is down any more. That starts the timer; the presses by themselves commit
    // nothing.
    EXPECT_TRUE (tool->handleKeyStateChange (false));
    EXPECT_TRUE (tool->isTimerRunning (SxPlacementTool::nudgeTimerId));
    EXPECT_EQ (layers[0]->countCalls ("itemChanged"), 0) << "nothing before the second is up";
    // Four presses of one pixel each: the decoration moves at once, although its layer has not yet
    // been told.
    EXPECT_FLOAT_EQ (item (0).centre.x, 154.0f);

    const auto snapshots = host.main().settingsSnapshots;
    // Calls the timer's handler directly, so the test doesn't have to wait out the second.
    tool->timerCallback (SxPlacementTool::nudgeTimerId);
    for (int i : { 0, 1 })
    {
        const auto calls = layers[(size_t) i]->getCalls ("itemChanged");
        ASSERT_EQ (calls.size(), 1u) << i;
        EXPECT_EQ (calls[0].args[0], i == 0 ? "150" : "350") << "the placement before the first press";
        EXPECT_EQ (calls[0].args[4], "true");
    }
    // Two layers were reported to, but the whole series makes one undo step.
    EXPECT_EQ (host.main().settingsSnapshots, snapshots + 1);
    EXPECT_FALSE (tool->keyNudging);

    // The 21st press of one series steps 5.
    for (int i = 0; i < 20; ++i)
        tool->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
    // Read after twenty presses, so the check measures the step of the 21st alone.
    const float y = item (0).centre.y;
    tool->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_FLOAT_EQ (item (0).centre.y, y + 5.0f);

    // A decoration deleted before the commit is forgotten with its snapshot.
    EXPECT_FALSE (tool->handleKeyPress (juce::KeyPress (juce::KeyPress::deleteKey))) << "left to others";
    EXPECT_EQ (host.main().getLayerManager()->getNumLayers(), 3) << "both selected layers removed";
    // The nudge was still pending when its decorations were deleted, so ending it must not report
    // to layers that are gone.
    tool->handleKeyStateChange (false);
    tool->timerCallback (SxPlacementTool::nudgeTimerId);
    EXPECT_TRUE (tool->nudgedItems.empty());
    // The first two entries point to removed layers. The vector is cut to one entry, which is then
    // set to the surviving layer at the end of the stack.
    layers.resize (1);
    layers[0] = dynamic_cast<DecorationLayer*> (host.main().getLayerManager()->getLayers().back());
}

TEST_F (LayerFunStuffTool, RubberBandsSelectExactlyWhatTheyMeetOrToggleWithCtrl)
{
    // Decoration 2 starts selected to show that a plain band replaces the selection. The band to
    // (330, 290) holds all of decoration 0 but just a 30 x 20 corner of decoration 1, and touching
    // is enough.
    select ({ 2 });
    gesture ({ 60, 60 }, { 330, 290 });
    EXPECT_TRUE (selected (0));
    EXPECT_TRUE (selected (1));
    EXPECT_FALSE (selected (2));

    // This band covers decoration 0 alone. Decoration 1 lies outside it and keeps its state, where
    // a band without Ctrl would have deselected it.
    gesture ({ 60, 60 }, { 210, 190 }, ctrl);
    EXPECT_FALSE (selected (0)) << "toggled off";
    EXPECT_TRUE (selected (1));
}

TEST_F (LayerFunStuffTool, TheCloneButtonDoesNothingAndTheLockButtonLocks)
{
    // At 200 wide the decoration passes the 110 that the edit, lock and clone buttons need, so the
    // missing clone below is not a matter of width.
    item (0).scale = SxPathPoint (200.0f, 100.0f);
    for (auto& flag : item (0).toolButtonFlags)
        flag = true;
    select ({ 0 });

    const auto clone = tool->getItemButtonPosition (&item (0), 34.0f, SxFunStuffPlacementTool::cloneItemButton);
    click ({ clone.x, clone.y });
    EXPECT_EQ (tool->getAllItems().size(), 3u);
    EXPECT_EQ (host.main().getLayerManager()->getNumLayers(), 5);

    const auto lock = tool->getItemButtonPosition (&item (0), 34.0f, SxFunStuffPlacementTool::editOrLockItemButton);
    click ({ lock.x, lock.y });
    EXPECT_TRUE (item (0).isCurrentlyLocked);

    const auto reset = tool->getItemButtonPosition (&item (0), 34.0f, SxFunStuffPlacementTool::resetItemButton);
    // Undoes the lock from the click above, so that the reset click meets an unlocked decoration.
    item (0).isCurrentlyLocked = false;
    click ({ reset.x, reset.y });
    EXPECT_EQ (layers[0]->countCalls ("resetItem"), 1);
}

TEST_F (LayerFunStuffTool, AnArrowWithNothingSelectedTakesTheKeyAndCommitsNothing)
{
    const auto snapshots = host.main().settingsSnapshots;
    // The key is taken and the nudge state begins even with nothing to move, so the release and
    // the timer still have to end it.
    EXPECT_TRUE (tool->handleKeyPress (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_TRUE (tool->keyNudging);

    // Presses wait for the nudge to end, as with a selection.
    click ({ 150, 150 });
    EXPECT_FALSE (selected (0));

    EXPECT_TRUE (tool->handleKeyStateChange (false));
    EXPECT_TRUE (tool->isTimerRunning (SxPlacementTool::nudgeTimerId));
    tool->timerCallback (SxPlacementTool::nudgeTimerId);
    EXPECT_FALSE (tool->keyNudging);
    for (auto* layer : layers)
        EXPECT_EQ (layer->countCalls ("itemChanged"), 0);
    EXPECT_EQ (host.main().settingsSnapshots, snapshots) << "no undo step for a nudge that moved nothing";
    EXPECT_FLOAT_EQ (item (0).centre.x, 150.0f);

    click ({ 150, 150 });
    EXPECT_TRUE (selected (0)) << "presses reach the tool again";
}

TEST_F (LayerFunStuffTool, TheSelectionSetsTheOptionsAndToolTabsAndReachesTheSelectedLayers)
{
    // The tool is handed this button and the one at the end from outside, and they differ in
    // nothing but their names, so the name decides between a reset and switching the tool off.
    juce::ImageButton resetButton ("resetToolButton");
    struct Case
    {
        std::vector<int> selection;
        bool toolTabs;
    };
    // None, one and two selected, each without and with tool tabs. Exactly one selected is the
    // case that shows the options and enables the tabs.
    const Case cases[] = { { {}, false }, { { 0 }, false }, { { 0, 1 }, false }, { {}, true }, { { 2 }, true }, { { 1, 2 }, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.selection.size()) + (c.toolTabs ? " with tool tabs" : ""));
        host.main().showsToolTabs = c.toolTabs;
        host.main().toolTabStates.clear();
        panel->selectRowForLayer (nullptr, false);
        for (int i : c.selection)
            panel->selectRowForLayer (layers[(size_t) i], true);
        // The panel reports no cleared selection; the tool's owner does.
        tool->selectedLayerChanged (nullptr);
        // Drops the calls caused by the selection itself, so the counts below come from the two
        // direct calls alone.
        for (auto* layer : layers)
            layer->clearCalls();

        const bool one = c.selection.size() == 1;
        EXPECT_EQ (tool->getOptionsPanel()->getAlpha(), one ? 1.0f : 0.0f);
        if (c.toolTabs)
        {
            ASSERT_FALSE (host.main().toolTabStates.empty());
            EXPECT_EQ (host.main().toolTabStates.back(), one);
        }
        else
        {
            EXPECT_TRUE (host.main().toolTabStates.empty());
        }

        tool->notifySingleSelection();
        tool->buttonClicked (&resetButton);
        for (int i = 0; i < 3; ++i)
        {
            const bool isSelected = std::find (c.selection.begin(), c.selection.end(), i) != c.selection.end();
            // With layers 1 and 2 selected, neither hears itemSelected, since that needs a single
            // selection, but both hear resetItem.
            EXPECT_EQ (layers[(size_t) i]->countCalls ("itemSelected"), isSelected && one ? 1 : 0) << i;
            EXPECT_EQ (layers[(size_t) i]->countCalls ("resetItem"), isSelected ? 1 : 0) << i;
        }
    }

    // A release sets them too.
    select ({ 0 });
    // The last case left showsToolTabs on, so the release and the click below record tab states
    // too.
    host.main().toolTabStates.clear();
    gesture ({ 130, 170 }, { 140, 175 });
    ASSERT_FALSE (host.main().toolTabStates.empty());
    EXPECT_TRUE (host.main().toolTabStates.back());

    // A click on empty space clears the selection, and the options and tabs with it.
    click ({ 20, 20 });
    EXPECT_TRUE (tool->getSelectedItems().empty());
    EXPECT_EQ (tool->getOptionsPanel()->getAlpha(), 0.0f);
    ASSERT_FALSE (host.main().toolTabStates.empty());
    EXPECT_FALSE (host.main().toolTabStates.back());

    // Any other button is the tool's own: it switches the tool off.
    juce::ImageButton other ("otherButton");
    tool->buttonClicked (&other);
    EXPECT_FALSE (tool->isToolActive());
    EXPECT_EQ (layers[0]->countCalls ("resetItem"), 0);
}

TEST_F (LayerFunStuffTool, LiveCommitReportsEveryMoveStepAndNudgeWithoutUndoSteps)
{
    for (const bool live : { false, true })
    {
        SCOPED_TRACE (live ? "live" : "at the end");
        tool->liveCommit = live;
        // The first round leaves the decoration moved and nudged, so each round starts by putting
        // it back.
        item (0).centre = SxPathPoint (150.0f, 150.0f);
        item (0).updateCorners();
        select ({ 0 });
        const auto snapshots = host.main().settingsSnapshots;

        host.press (130, 170);
        host.drag (140, 175);
        host.drag (150, 180);
        const auto steps = layers[0]->getCalls ("itemChanged");
        ASSERT_EQ (steps.size(), live ? 2u : 0u);
        if (live)
        {
            // Each step reports the centre at the press as the previous one, not that of the step
            // before. The whole offset is (20, 10), hence 170 and 160.
            EXPECT_EQ (steps[1].args.joinIntoString (","), "150,150,170,160,false") << "from the placement at the press";
        }
        EXPECT_EQ (host.main().settingsSnapshots, snapshots);
        host.release (150, 180);
        EXPECT_EQ (layers[0]->getCalls ("itemChanged").back().args[4], "true");
        EXPECT_EQ (host.main().settingsSnapshots, snapshots + 1);

        layers[0]->clearCalls();
        tool->handleKeyPress (juce::KeyPress (juce::KeyPress::upKey));
        tool->handleKeyPress (juce::KeyPress (juce::KeyPress::upKey));
        // With liveCommit each press reports at once; without it the layer hears nothing until the
        // timer. Neither way adds an undo step yet.
        EXPECT_EQ (layers[0]->countCalls ("itemChanged"), live ? 2 : 0);
        EXPECT_EQ (host.main().settingsSnapshots, snapshots + 1);
        tool->handleKeyStateChange (false);
        tool->timerCallback (SxPlacementTool::nudgeTimerId);
        const auto all = layers[0]->getCalls ("itemChanged");
        // Two live reports and the finished one, or the finished one alone. The last starts from
        // the placement before the first press, so y goes from 160 to 158 in one entry.
        ASSERT_EQ (all.size(), live ? 3u : 1u);
        EXPECT_EQ (all.back().args.joinIntoString (","), "170,160,170,158,true");
        EXPECT_EQ (host.main().settingsSnapshots, snapshots + 2);
    }
}

TEST_F (LayerFunStuffTool, TheCloseButtonRemovesTheLayerAndANarrowDecorationOffersOnlyCloseAndReset)
{
    // Decoration 0 is 100 wide: narrower than the 110 the other buttons need.
    for (auto& flag : item (0).toolButtonFlags)
        flag = true;

    // Asks for the position at each call, so it follows the decoration's current placement.
    const auto at = [this] (int kind)
    {
        const auto p = tool->getItemButtonPosition (&item (0), 34.0f, kind);
        return juce::Point<float> (p.x, p.y);
    };
    // A button is drawn where the view shows its image in the opaque middle of the
    // disc; a single probe pixel could match the picture under it by chance.
    const std::map<int, const char*> images { { SxFunStuffPlacementTool::closeItemButton, "butn_close" },
                                              { SxFunStuffPlacementTool::editOrLockItemButton, "butn_edit" },
                                              { SxFunStuffPlacementTool::cloneItemButton, "butn_clone" },
                                              { SxFunStuffPlacementTool::resetItemButton, "butn_reset" } };
    select ({ 0 });
    const auto drawn = [&] (int kind)
    {
        const auto centre = at (kind);
        // A box of 23 x 23 with the button's centre in its middle pixel, 11 pixels on either side.
        const juce::Rectangle<int> box ((int) (centre.x - 11.0f), (int) (centre.y - 11.0f), 23, 23);
        juce::Image expected (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
        {
            const auto& image = corvane::canvas::catalogueImage (images.at (kind));
            // The inner block destroys the Graphics before the image is read back, so the drawing
            // is complete by then.
            juce::Graphics g (expected);
            g.drawImage (image, 0, 0, box.getWidth(), box.getHeight(), 0, 0, image.getWidth(), image.getHeight());
        }
        pixel (centre.x, centre.y); // waits for the view to be idle
        const auto view = host.document().createComponentSnapshot (box, true, 1.0f);
        int compared = 0;
        // Pixels that are not fully opaque blend with the picture beneath and are skipped. A
        // single opaque pixel that differs by more than 12 means the button is not drawn.
        for (int y = 0; y < box.getHeight(); ++y)
            for (int x = 0; x < box.getWidth(); ++x)
                if (const auto want = expected.getPixelAt (x, y); want.getAlpha() == 255)
                {
                    if (! nearColour (view.getPixelAt (x, y), want, 12))
                        return false;
                    ++compared;
                }
        // Without this an image with hardly any opaque pixels would count as drawn after comparing
        // next to nothing.
        EXPECT_GT (compared, 100) << images.at (kind);
        return true;
    };

    EXPECT_EQ (at (SxFunStuffPlacementTool::closeItemButton), juce::Point<float> (150.0f, 154.0f)) << "34 below the top edge's middle";
    for (const int kind : { SxFunStuffPlacementTool::editOrLockItemButton, SxFunStuffPlacementTool::cloneItemButton })
    {
        SCOPED_TRACE (kind);
        EXPECT_FALSE (drawn (kind));
        // The places where the hidden buttons would be are clicked as well: not being drawn must
        // also mean not reacting.
        click (at (kind));
        EXPECT_FALSE (item (0).isCurrentlyLocked);
        EXPECT_FALSE (item (0).isEditorShowing());
        EXPECT_EQ (tool->getAllItems().size(), 3u);
    }
    EXPECT_TRUE (drawn (SxFunStuffPlacementTool::resetItemButton));
    click (at (SxFunStuffPlacementTool::resetItemButton));
    EXPECT_EQ (layers[0]->countCalls ("resetItem"), 1);

    // A press that moves is no click: the layer stays.
    auto* stack = host.main().getLayerManager();
    const auto close = at (SxFunStuffPlacementTool::closeItemButton);
    EXPECT_TRUE (drawn (SxFunStuffPlacementTool::closeItemButton));
    gesture (close, close + juce::Point<float> (20.0f, 0.0f));
    EXPECT_EQ (stack->getNumLayers(), 5);

    click (close);
    EXPECT_EQ (stack->getNumLayers(), 4);
    // The click deleted the layer, so its pointer leaves the vector. From here on index 0 means
    // the former second decoration.
    layers.erase (layers.begin());
    EXPECT_EQ (tool->getAllItems().size(), 2u);
    // The tool must not keep a pointer to the removed decoration. The move and press that follow
    // go to its old centre to show that nothing there is still read.
    EXPECT_EQ (tool->editedItem, nullptr);
    host.move (150, 150);
    host.press (150, 150);
    host.release (150, 150);
}

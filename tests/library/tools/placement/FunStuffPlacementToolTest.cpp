// The decoration placement tool on the document view: selecting, moving, turning and
// scaling decorations by their corners, and their close, edit or lock, clone and reset
// buttons.

#include "PlacementTestSupport.h"
#include "library/tools/decorations/SxBubbleItem.h"
#include "library/tools/placement/SxFunStuffPlacementTool.h"

#include <cmath>

using namespace corvane::test;

namespace
{
const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);

// A picture item that counts the clicks that reach it.
struct CountingItem : SxFunItem
{
    SxFunItem* createInstance() const override { return new CountingItem(); }
    void handleClick (const juce::MouseEvent&) override { ++clicks; }
    int clicks = 0;
};

CountingItem* makeItem (float cx, float cy, float w, float h)
{
    auto* item = new CountingItem();
    item->image = new SxImageRgbaBytes (8, 8);
    item->centre = SxPathPoint (cx, cy);
    item->scale = SxPathPoint (w, h);
    item->updateCorners();
    return item;
}

// The owner: a test effect layer holding the decorations, recording every call.
struct DecorationOwner : TestEffectLayer,
                         SxFunStuffPlacementToolCallback
{
    ~DecorationOwner() override
    {
        for (auto* item : items)
            delete item;
    }

    std::vector<SxFunItem*>& getItems (SxFunStuffPlacementTool*) override { return items; }

    void itemChanged (SxFunStuffPlacementTool*, SxFunItem* item, SxPlacement previous, const SxDirtyRect*, bool finished) override
    {
        record ("itemChanged", indexOf (item), previous.centre.x, previous.centre.y, finished);
    }

    void itemSelected (SxFunStuffPlacementTool*, SxFunItem* item) override { record ("itemSelected", indexOf (item)); }
    void resetItem (SxFunItem* item) override { record ("resetItem", indexOf (item)); }

    void deleteItem (SxFunItem* item) override
    {
        record ("deleteItem", indexOf (item));
        std::erase (items, item);
        delete item;
    }

    int indexOf (SxFunItem* item) const
    {
        const auto it = std::find (items.begin(), items.end(), item);
        return it != items.end() ? (int) (it - items.begin()) : -1;
    }

    std::vector<SxFunItem*> items;
};

struct FunStuffTool : LibraryHostFixture
{
    void SetUp() override
    {
        LibraryHostFixture::SetUp();
        ASSERT_TRUE (host.openGradientPicture());
        owner = &host.installEffectLayer (std::make_unique<DecorationOwner>());
        // A wide one (200 view pixels across its top edge) and a narrow one (80).
        owner->items = { makeItem (200.0f, 150.0f, 200.0f, 100.0f), makeItem (450.0f, 350.0f, 80.0f, 60.0f) };
        tool = std::make_unique<SxFunStuffPlacementTool> ("funStuffTool", juce::Image(), juce::Image(), juce::Image());
        tool->itemCallback = owner;
        host.setZoom (1.0f);
        host.activate (*tool);
        ASSERT_TRUE (tool->isToolActive());
        owner->clearCalls();
        host.main().regionRenders.clear();
    }

    void TearDown() override { host.main().activateTool (nullptr); }

    CountingItem& item (int i) { return *dynamic_cast<CountingItem*> (owner->items[(size_t) i]); }

    void select (int i)
    {
        tool->setSelectedItem (owner->items[(size_t) i]);
        owner->clearCalls();
    }

    void allButtons (int i)
    {
        for (auto& flag : item (i).toolButtonFlags)
            flag = true;
    }

    juce::Point<float> buttonAt (int i, int kind)
    {
        const auto p = tool->getItemButtonPosition (owner->items[(size_t) i], &host.document(), 34.0f, kind);
        return { p.x, p.y };
    }

    void click (juce::Point<float> at)
    {
        host.press (at.x, at.y);
        host.release (at.x, at.y);
    }

    void gesture (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = {})
    {
        host.press (from.x, from.y, mods);
        host.drag ((from.x + to.x) / 2.0f, (from.y + to.y) / 2.0f, mods);
        host.drag (to.x, to.y, mods);
        host.release (to.x, to.y, mods);
    }

    // The tools draw nothing while a render runs (a selection starts one), so the
    // view is read once it is idle.
    juce::Colour pixel (juce::Point<float> at)
    {
        EXPECT_TRUE (LibraryHost::runUntil ([this]
                                            { return ! host.main().isBusy(); }));
        return host.viewPixel ((int) at.x, (int) at.y);
    }
    static juce::Colour gradient (juce::Point<float> at) { return LibraryHost::gradientColourAt ((int) at.x, (int) at.y); }

    DecorationOwner* owner = nullptr;
    std::unique_ptr<SxFunStuffPlacementTool> tool;
};
} // namespace

TEST_F (FunStuffTool, ActivationSelectsTheFirstDecorationAndAPressElsewhereOnlySelects)
{
    EXPECT_TRUE (item (0).isSelected) << "activation selected the bottom decoration";
    EXPECT_FALSE (item (1).isSelected);

    // A first press on the other one selects it and starts no drag.
    gesture ({ 450, 350 }, { 480, 370 });
    EXPECT_TRUE (item (1).isSelected);
    EXPECT_FALSE (item (0).isSelected);
    EXPECT_FLOAT_EQ (item (1).centre.x, 450.0f);
    ASSERT_EQ (owner->countCalls ("itemSelected"), 1);
    EXPECT_EQ (owner->getCalls ("itemSelected")[0].args[0], "1");
    EXPECT_EQ (owner->countCalls ("itemChanged"), 0);

    // The next press moves it: steps, then the finished move with the placement at the press.
    gesture ({ 450, 350 }, { 480, 370 });
    EXPECT_FLOAT_EQ (item (1).centre.x, 480.0f);
    EXPECT_FLOAT_EQ (item (1).centre.y, 370.0f);
    const auto changes = owner->getCalls ("itemChanged");
    ASSERT_EQ (changes.size(), 3u);
    EXPECT_EQ (changes[0].args[3], "false");
    EXPECT_EQ (changes[2].args.joinIntoString (","), "1,450,350,true");
    EXPECT_FALSE (host.main().regionRenders.back().flag);

    // A move that would put the centre at x = 0 leaves it where it was.
    gesture ({ 480, 370 }, { 0, 370 });
    EXPECT_GT (item (1).centre.x, 0.0f);
    EXPECT_FLOAT_EQ (item (1).centre.x, 240.0f) << "the middle step was allowed, the last refused";
}

TEST_F (FunStuffTool, CornersScaleAndTurnAboutTheCentreShrinkingNoFurtherThanTheLimit)
{
    select (0);
    auto& d = item (0);

    // Corner 0 (100, 100) pulled out along its diagonal from the centre: twice the size.
    gesture ({ 100, 100 }, { 0, 50 });
    EXPECT_NEAR (d.scale.x, 400.0f, 4.0f);
    EXPECT_NEAR (d.scale.y, 200.0f, 2.0f);
    EXPECT_NEAR (d.orientation, 0.0, 0.02);

    // With Shift the size changes but the angle stays.
    d.updateCorners();
    const auto corner = d.corners[2];
    const double before = d.orientation;
    gesture ({ corner.x, corner.y }, { 500.0f, 40.0f }, shift);
    EXPECT_EQ (d.orientation, before);
    EXPECT_GT (d.scale.x, 400.0f);

    // Dragged right onto the centre: no step takes the larger side below 3 x 15.
    d.scale = SxPathPoint (60.0f, 30.0f);
    d.orientation = 0.0;
    d.updateCorners();
    host.press (170.0f, 135.0f);
    for (float x = 175.0f; x <= 199.0f; x += 4.0f)
    {
        host.drag (x, 135.0f + (x - 170.0f) / 2.0f);
        EXPECT_GE (std::max (d.scale.x, d.scale.y), 45.0f - 1.0e-3f);
    }
    host.drag (200.0f, 150.0f); // on the centre: no distance to divide by
    EXPECT_TRUE (std::isfinite (d.scale.x));
    host.release (200.0f, 150.0f);
}

TEST_F (FunStuffTool, ANarrowDecorationOffersOnlyCloseAndReset)
{
    allButtons (1);
    select (1);

    // Nothing drawn at the edit and clone places; the close button sits on the edge's middle.
    for (const int kind : { 1, 2 })
    {
        const auto at = buttonAt (1, kind) + juce::Point<float> (0.0f, -8.0f);
        EXPECT_TRUE (nearColour (pixel (at), gradient (at), 6)) << "button " << kind;
    }
    const auto close = buttonAt (1, 0);
    EXPECT_FLOAT_EQ (close.x, 450.0f);
    EXPECT_FLOAT_EQ (close.y, 320.0f);
    EXPECT_FALSE (nearColour (pixel (close + juce::Point<float> (0, -8)), gradient (close + juce::Point<float> (0, -8)), 6));

    // A click on the clone place makes no clone; reset reaches the owner; close deletes.
    click (buttonAt (1, 2));
    EXPECT_EQ (owner->items.size(), 2u);
    click (buttonAt (1, 4));
    EXPECT_EQ (owner->countCalls ("resetItem"), 1);
    click (close);
    EXPECT_EQ (owner->countCalls ("deleteItem"), 1);
    EXPECT_EQ (owner->items.size(), 1u);

    // The tool remembers nothing of it: hovering and releasing go on safely.
    host.move (450.0f, 350.0f);
    host.press (450.0f, 350.0f);
    host.release (450.0f, 350.0f);
}

TEST_F (FunStuffTool, ADecorationTheOwnerDropsIsForgottenByTheDragAndTheHover)
{
    select (1);
    host.move (450.0f, 350.0f);
    EXPECT_EQ (tool->hoverItem, owner->items[1]);
    host.press (450.0f, 350.0f);
    EXPECT_EQ (tool->dragMode, SxFunStuffPlacementTool::grabMove);

    // The owner deletes it behind the tool's back, as an undo would.
    auto* gone = owner->items[1];
    std::erase (owner->items, gone);
    delete gone;

    host.drag (470.0f, 360.0f);
    host.release (470.0f, 360.0f);
    EXPECT_EQ (owner->countCalls ("itemChanged"), 0);
    host.move (200.0f, 150.0f);
    EXPECT_EQ (tool->hoverItem, owner->items[0]);
}

TEST_F (FunStuffTool, APressNearerTheCloseButtonThanACornerCloses)
{
    // A 24 x 20 decoration: its close button (the edge's middle) lies 12 from two corners.
    owner->items.push_back (makeItem (300.0f, 300.0f, 24.0f, 20.0f));
    select (2);
    click ({ 302.0f, 290.0f });
    ASSERT_EQ (owner->countCalls ("deleteItem"), 1);
    EXPECT_EQ (owner->getCalls ("deleteItem")[0].args[0], "2");

    // Nearer the corner than the button: a corner drag.
    owner->items.push_back (makeItem (300.0f, 300.0f, 24.0f, 20.0f));
    select (2);
    host.press (311.0f, 290.0f);
    EXPECT_EQ (tool->dragMode, SxFunStuffPlacementTool::grabCorner);
    host.release (311.0f, 290.0f);
}

TEST_F (FunStuffTool, AClickWithoutMovingReachesTheDecorationAndAButtonClickDoesItsJob)
{
    select (0);
    click ({ 220.0f, 160.0f });
    EXPECT_EQ (item (0).clicks, 1);
    EXPECT_EQ (host.main().regionRenders.back().region.right, 639.0f) << "the whole picture rendered";
    EXPECT_EQ (owner->countCalls ("itemChanged"), 0);

    // Clone: 30 right of and below its source, selected, last in the list.
    allButtons (0);
    const auto snapshots = host.main().settingsSnapshots;
    click (buttonAt (0, 2));
    ASSERT_EQ (owner->items.size(), 3u);
    auto* clone = owner->items.back();
    EXPECT_NE (dynamic_cast<CountingItem*> (clone), nullptr);
    EXPECT_FLOAT_EQ (clone->centre.x, 230.0f);
    EXPECT_FLOAT_EQ (clone->centre.y, 180.0f);
    EXPECT_TRUE (clone->isSelected);
    EXPECT_FALSE (item (0).isSelected);
    EXPECT_EQ (owner->getCalls ("itemSelected").back().args[0], "2");
    EXPECT_EQ (owner->getCalls ("itemChanged").back().args.joinIntoString (","), "2,230,180,true");
    EXPECT_EQ (host.main().settingsSnapshots, snapshots + 1);

    // With both an edit and a lock button the press takes the lock that is drawn.
    select (0);
    click (buttonAt (0, 1));
    EXPECT_TRUE (item (0).isCurrentlyLocked);
    EXPECT_FALSE (item (0).isEditorShowing());
    click (buttonAt (0, 1));
    EXPECT_FALSE (item (0).isCurrentlyLocked);

    // The edit button alone opens the editor.
    item (0).toolButtonFlags[SxFunItem::lockToolButton] = false;
    item (0).createEditor();
    click (buttonAt (0, 1));
    EXPECT_TRUE (item (0).isEditorShowing());
    item (0).getCallOutBox()->dismiss();
}

TEST_F (FunStuffTool, ALockedDecorationIsSelectableButStaysAndShowsTheLock)
{
    allButtons (1);
    item (1).isCurrentlyLocked = true;
    click ({ 450.0f, 350.0f });
    EXPECT_TRUE (item (1).isSelected) << "selected by a click";

    gesture ({ 450.0f, 350.0f }, { 480.0f, 380.0f });
    gesture ({ 410.0f, 320.0f }, { 380.0f, 300.0f });
    EXPECT_FLOAT_EQ (item (1).centre.x, 450.0f);
    EXPECT_FLOAT_EQ (item (1).scale.x, 80.0f);

    // Wide enough for its buttons, it shows "butn_lock" where "butn_unlock" showed before.
    item (1).scale = SxPathPoint (200.0f, 100.0f);
    item (1).updateCorners();
    const auto at = buttonAt (1, 1);
    const juce::Rectangle<int> button ((int) at.x - 11, (int) at.y - 11, 23, 23);
    const auto lockedShot = host.document().createComponentSnapshot (button, true, 1.0f);
    item (1).isCurrentlyLocked = false;
    const auto unlockedShot = host.document().createComponentSnapshot (button, true, 1.0f);
    int differing = 0;
    for (int y = 0; y < button.getHeight(); ++y)
        for (int x = 0; x < button.getWidth(); ++x)
            differing += lockedShot.getPixelAt (x, y) != unlockedShot.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 5) << "the lock and unlock pictures";
    const auto above = at + juce::Point<float> (0.0f, -8.0f);
    EXPECT_FALSE (nearColour (pixel (above), gradient (above), 6)) << "a button is drawn";
}

TEST_F (FunStuffTool, WithoutACallbackNothingIsPaintedOrChanged)
{
    select (0);
    tool->itemCallback = nullptr;
    const juce::Point<float> corner (100.0f, 100.0f);
    EXPECT_TRUE (nearColour (pixel (corner), gradient (corner), 6)) << "no handle drawn";
    gesture ({ 200, 150 }, { 250, 170 });
    EXPECT_FLOAT_EQ (item (0).centre.x, 200.0f);
    host.move (200.0f, 150.0f);
    tool->itemCallback = owner;
}

TEST_F (FunStuffTool, ASpeechBubbleOpensItsEditorOnAClick)
{
    auto* bubble = new SxBubbleItem();
    bubble->image = new SxImageRgbaBytes (300, 200);
    bubble->image->fill (SxRgbaPixel (255, 255, 255, 255));
    bubble->centre = SxPathPoint (320.0f, 300.0f);
    bubble->scale = SxPathPoint (300.0f, 200.0f);
    bubble->createEditor();
    owner->items.push_back (bubble);
    select (2);

    click ({ 320.0f, 300.0f });
    EXPECT_TRUE (bubble->isEditorShowing());
    EXPECT_NE (bubble->getRenderedImage(), nullptr);
    bubble->getCallOutBox()->dismiss();
    EXPECT_FALSE (bubble->isEditorShowing());
}

// The placement tool on the document view: what a press grabs, what drags and
// releases do, the group frame, the selection rectangle, keys and nudges.

#include "PlacementTestSupport.h"

#include <cmath>

using namespace corvane::test;

namespace
{
constexpr float pi = 3.14159265f;
const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::commandModifier);

struct PlacementTool : PlacementToolFixture<SxPlacementTool>
{
    void SetUp() override
    {
        PlacementToolFixture::SetUp();
        host.setZoom (1.0f);
    }

    void select (std::initializer_list<int> indices)
    {
        for (auto& p : owner->placements)
            p->isSelected = false;
        for (int i : indices)
            owner->at (i).isSelected = true;
        tool->placementsChanged();
        forget();
    }
};

// The same at the three zooms the tool must keep its screen sizes at.
struct PlacementToolAtZoom : PlacementTool,
                             ::testing::WithParamInterface<float>
{
    void SetUp() override
    {
        PlacementTool::SetUp();
        zoom = GetParam();
        host.setZoom (zoom);
    }

    float zoom = 1.0f;
};

INSTANTIATE_TEST_SUITE_P (Zooms, PlacementToolAtZoom, ::testing::Values (0.5f, 1.0f, 2.0f));
} // namespace

TEST_P (PlacementToolAtZoom, APressOnAnUnselectedPlacementOnlySelectsItAndTheNextPressMovesIt)
{
    auto& p = owner->at (0);
    const auto start = p;

    gesture (view (100, 100), view (130, 110));
    EXPECT_TRUE (p.isSelected);
    EXPECT_EQ (p.centre.x, start.centre.x) << "the selecting press grabs nothing";
    ASSERT_EQ (owner->selections.size(), 1u);
    EXPECT_EQ (owner->selections[0], &p);
    EXPECT_TRUE (owner->changes.empty());
    forget();

    press (view (100, 100));
    drag (view (115, 105));
    const auto mid = p;
    drag (view (130, 110));
    release (view (130, 110));

    EXPECT_FLOAT_EQ (p.centre.x, 130.0f);
    EXPECT_FLOAT_EQ (p.centre.y, 110.0f);
    ASSERT_EQ (owner->steps.size(), 2u);
    EXPECT_EQ (owner->steps[0].kind, "moved");

    // Two steps and the final notice, which carries the state at the press.
    ASSERT_EQ (owner->changes.size(), 3u);
    EXPECT_FALSE (owner->changes[0].finished);
    EXPECT_FLOAT_EQ (owner->changes[1].previous.centre.x, mid.centre.x) << "a step's previous is the state before it";
    EXPECT_TRUE (owner->changes[2].finished);
    EXPECT_FLOAT_EQ (owner->changes[2].previous.centre.x, start.centre.x);

    // Each step renders the old and new bounds grown by 50 / zoom, the release the final bounds.
    const auto& renders = host.main().regionRenders;
    ASSERT_EQ (renders.size(), 3u);
    EXPECT_TRUE (renders[0].flag);
    expectRegion (renders[1].region, grownUnion (mid.getBounds(), p.getBounds(), 50.0f / zoom), "second step");
    EXPECT_FALSE (renders[2].flag);
    expectRegion (renders[2].region, p.getBounds(), "release");
}

TEST_P (PlacementToolAtZoom, ACornerTurnsAndScalesAboutTheCentreAndShiftOnlyTurns)
{
    select ({ 0 });
    auto& p = owner->at (0);
    const SxPathPoint c (100, 100);

    // Events carry whole view pixels: the expectations follow the points they land on.
    const auto angleOf = [&] (juce::Point<float> v)
    { const auto q = picture (v); return std::atan2 (q.x - c.x, q.y - c.y); };
    const auto distanceOf = [&] (juce::Point<float> v)
    { const auto q = picture (v); return std::hypot (q.x - c.x, q.y - c.y); };

    // Corner 0 at (50, 75) dragged from distance d to 2d along the same line.
    const auto from = whole (view (50, 75)), to = whole (view (0, 50));
    gesture (from, to);
    const float k = distanceOf (to) / distanceOf (from);
    EXPECT_NEAR (k, 2.0f, 0.03f);
    EXPECT_NEAR (p.scale.x, 100.0f * k, 0.01f);
    EXPECT_NEAR (p.scale.y, 50.0f * k, 0.01f);
    EXPECT_NEAR (p.orientation, angleOf (to) - angleOf (from), 1.0e-5);
    EXPECT_EQ (owner->steps.front().kind, "transformed");
    ASSERT_FALSE (owner->changes.empty());
    EXPECT_TRUE (owner->changes.back().finished);
    EXPECT_FLOAT_EQ (owner->changes.back().previous.scale.x, 100.0f);

    // With Shift the size stays and only the angle follows the pointer.
    const auto scaled = p.scale;
    const double turned = p.orientation;
    const auto shiftFrom = whole (view (p.corners[0])), shiftTo = whole (view (0, 150));
    gesture (shiftFrom, shiftTo, shift);
    EXPECT_FLOAT_EQ (p.scale.x, scaled.x);
    EXPECT_FLOAT_EQ (p.scale.y, scaled.y);
    EXPECT_NEAR (p.orientation, turned - (angleOf (shiftFrom) - angleOf (shiftTo)), 1.0e-4);
    EXPECT_GT (std::abs (p.orientation - turned), 0.5);
}

TEST_P (PlacementToolAtZoom, ShrinkingByACornerStopsAtThreeHandleRadii)
{
    select ({ 0 });
    auto& p = owner->at (0);
    const float smallest = (float) ((int) (15.0f / zoom) * 3);

    press (view (50, 75));
    // Step by step towards the centre, the size may not drop below the limit...
    for (float t = 0.9f; t > 0.05f; t -= 0.1f)
        drag (view (100.0f - 50.0f * t, 100.0f - 25.0f * t));
    EXPECT_GE (std::max (p.scale.x, p.scale.y), smallest * 0.999f);
    EXPECT_LT (std::max (p.scale.x, p.scale.y), 100.0f);

    // ...and growing again is always allowed.
    const float reached = p.scale.x;
    drag (view (50, 75));
    release (view (50, 75));
    EXPECT_GT (p.scale.x, reached);
}

TEST_P (PlacementToolAtZoom, EdgeHandlesStretchOneSideAndShiftStretchesAboutTheCentre)
{
    // Tall enough at every zoom for its side handles to lie beyond its corners' reach.
    owner->at (0) = makePlacement (200, 200, 160, 100, 0.0, true);
    tool->placementsChanged();
    auto& p = owner->at (0);

    // The right edge's midpoint (280, 200) dragged 40 to the right: the left edge stays.
    gesture (view (280, 200), view (320, 200));
    EXPECT_NEAR (p.scale.x, 200.0f, 0.01f);
    EXPECT_NEAR (p.scale.y, 100.0f, 0.01f);
    EXPECT_NEAR (p.centre.x, 220.0f, 0.01f);
    EXPECT_EQ (owner->steps.front().kind, "transformed");

    // With Shift (the transform's keep-aspect rule for edges) both edges move: one step
    // 20 further grows the width by 40 about the same centre.
    press (view (320, 200), shift);
    drag (view (340, 200), shift);
    release (view (340, 200), shift);
    EXPECT_NEAR (p.scale.x, 240.0f, 0.01f);
    EXPECT_NEAR (p.centre.x, 220.0f, 0.01f);

    // The side handles stop at the owner's minimum size (50 x 50 by default).
    gesture (view (p.getHandlePoint (4)), view (220, 400));
    EXPECT_NEAR (p.scale.y, 50.0f, 0.01f);
}

TEST_P (PlacementToolAtZoom, ReleasingWithoutAChangeSendsNothingButRenders)
{
    select ({ 0 });
    press (view (100, 100));
    release (view (100, 100));

    EXPECT_TRUE (owner->changes.empty());
    ASSERT_EQ (host.main().regionRenders.size(), 1u);
    expectRegion (host.main().regionRenders[0].region, owner->at (0).getBounds(), "release");
    EXPECT_FALSE (host.main().regionRenders[0].flag);
}

TEST_P (PlacementToolAtZoom, TheCentreWinsOverCornersAndTheCloseButtonOnlyWithinHalfTheRadius)
{
    // A placement of 16 view pixels: every corner lies within 15 of its centre.
    owner->at (0) = makePlacement (100, 100, 16.0f / zoom, 16.0f / zoom, 0.0, true);
    tool->placementsChanged();

    press (view (100, 100) + juce::Point<float> (-6.0f, -6.0f));
    EXPECT_EQ (tool->dragMode, SxPlacementTool::moving);
    release (view (100, 100) + juce::Point<float> (-6.0f, -6.0f));

    // With all three buttons the close button lies 24 along the top edge from its
    // middle: 14 from corner 2 of a placement 20 view pixels wide.
    tool->showCloseButton = tool->showEditButton = tool->showCloneButton = true;
    owner->at (0) = makePlacement (100, 100, 20.0f / zoom, 100.0f / zoom, 0.0, true);
    tool->placementsChanged();
    const auto m = view (100.0f, 100.0f - 50.0f / zoom);

    const struct
    {
        float along;
        int mode;
    } cases[] = {
        { 18.0f, SxPlacementTool::closeButton }, // 6 from the button, 8 from the corner
        { 15.0f, SxPlacementTool::corner2 }, // 9 from the button, 5 from the corner
    };

    for (const auto& c : cases)
    {
        const auto at = m + juce::Point<float> (c.along, 0.0f);
        press (at);
        EXPECT_EQ (tool->dragMode, c.mode) << c.along;
        release (at);
    }

    ASSERT_EQ (owner->requests.size(), 1u);
    EXPECT_EQ (owner->requests[0].kind, "close");
    EXPECT_EQ (owner->requests[0].placement, &owner->at (0));
}

TEST_P (PlacementToolAtZoom, AGroupCornerDragTurnsAndScalesTheMembersAboutTheFrameCentre)
{
    select ({ 0, 1 });
    auto& a = owner->at (0);
    auto& b = owner->at (1);
    const auto frame = tool->selectionFrame;

    // The frame spans the integer bounds of both, unturned.
    const auto ab = a.getBounds(), bb = b.getBounds();
    EXPECT_FLOAT_EQ (frame.scale.x, (float) (int) (bb.right - ab.left + 1.0f));
    EXPECT_EQ (frame.orientation, 0.0);

    // Corner 3 of the frame, a quarter turn about its centre and twice as far away.
    const auto c = frame.centre;
    const auto corner = frame.corners[3];
    const float dx = corner.x - c.x, dy = corner.y - c.y;
    gesture (view (corner), view (c.x + 2.0f * dy, c.y - 2.0f * dx));

    const float turn = (float) tool->selectionFrame.orientation;
    EXPECT_NEAR (std::abs (turn), pi / 2.0f, 0.02f);
    EXPECT_NEAR (a.orientation, turn, 1.0e-4);
    EXPECT_NEAR (b.orientation, turn, 1.0e-4);

    // The members keep their places in the frame.
    auto finalFrame = tool->selectionFrame;
    finalFrame.updateCorners();
    const float k = finalFrame.scale.x / frame.scale.x;
    for (auto* q : { &a, &b })
    {
        const auto before = q == &a ? makePlacement (100, 100, 100, 50) : makePlacement (300, 200, 80, 80);
        float u0 = before.centre.x, v0 = before.centre.y, u1 = q->centre.x, v1 = q->centre.y;
        frame.imageToUnit (u0, v0);
        finalFrame.imageToUnit (u1, v1);
        EXPECT_NEAR (u1, u0, 1.0e-3f);
        EXPECT_NEAR (v1, v0, 1.0e-3f);
        EXPECT_NEAR (q->scale.x, before.scale.x * k, 0.05f);
    }

    EXPECT_EQ (owner->steps.front().kind, "groupTransformed");
    EXPECT_EQ (owner->steps.front().count, 2);
    ASSERT_FALSE (owner->changes.empty());
    EXPECT_EQ (owner->changes.back().placement, &tool->selectionFrame);
    EXPECT_TRUE (owner->changes.back().finished);

    // Group steps render the old and new bounds grown by 95 / zoom.
    const auto& renders = host.main().regionRenders;
    ASSERT_GE (renders.size(), 2u);
    const auto& first = renders.front().region;
    EXPECT_LT (first.left, std::min (ab.left, bb.left) - 95.0f / zoom + 1.0e-3f);
}

TEST_P (PlacementToolAtZoom, AGroupEdgeDragRecomputesTheMembersFromTheirStateAtThePress)
{
    tool->groupFrameHandles = true;
    select ({ 0, 1 });
    const auto frameAtPress = tool->selectionFrame;
    SxTransform memberAtPress = owner->at (1);

    const auto right = frameAtPress.getHandlePoint (7);
    press (view (right));
    drag (view (right.x + 20.0f, right.y));
    drag (view (right.x + 60.0f, right.y));
    release (view (right.x + 60.0f, right.y));

    SxTransform want = memberAtPress;
    auto frame = tool->selectionFrame;
    frame.updateCorners();
    want.followFrames (frame, frameAtPress);
    EXPECT_NEAR (owner->at (1).centre.x, want.centre.x, 1.0e-3f);
    EXPECT_NEAR (owner->at (1).scale.x, want.scale.x, 1.0e-3f);
    EXPECT_GT (owner->at (1).scale.x, 80.0f);
    EXPECT_NEAR (tool->selectionFrame.scale.x, frameAtPress.scale.x + 60.0f, 1.0f);
}

TEST_P (PlacementToolAtZoom, ATinyGroupFrameMovesWhenThePressIsNearestItsCentre)
{
    owner->at (0) = makePlacement (100, 100, 8.0f / zoom, 8.0f / zoom, 0.0, true);
    owner->at (1) = makePlacement (100.0f + 10.0f / zoom, 100, 8.0f / zoom, 8.0f / zoom, 0.0, true);
    tool->placementsChanged();
    const auto centre = tool->selectionFrame.centre;

    press (view (centre));
    EXPECT_EQ (tool->dragMode, SxPlacementTool::moving);
    drag (view (centre.x + 20.0f, centre.y + 10.0f));
    release (view (centre.x + 20.0f, centre.y + 10.0f));
    EXPECT_NEAR (owner->at (0).centre.x, 120.0f, 1.0e-3f);
    EXPECT_NEAR (owner->at (1).centre.y, 110.0f, 1.0e-3f);
    EXPECT_EQ (owner->steps.front().kind, "groupMoved");
}

TEST_P (PlacementToolAtZoom, NudgeSeriesStepByOneThenFiveAndCloseWithTheStateBeforeTheFirstPress)
{
    select ({ 0, 1 });
    auto& a = owner->at (0);
    const auto start = a;

    for (int i = 0; i < 21; ++i)
        EXPECT_TRUE (tool->handleKeyPress (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_FLOAT_EQ (a.centre.x, start.centre.x + 20.0f + 5.0f) << "the 21st press steps by 5";

    // The renders cover the old and new bounds grown by 95 / zoom.
    const auto& renders = host.main().regionRenders;
    ASSERT_EQ (renders.size(), 21u);
    auto before = makePlacement (start.centre.x + 20.0f, start.centre.y, 100, 50).getBounds();
    const auto b1 = owner->at (1).getBounds();
    auto beforeBoth = before;
    beforeBoth.add (b1.left - 25.0f, b1.top, b1.right - 25.0f, b1.bottom);
    auto afterBoth = a.getBounds();
    afterBoth.add (b1.left, b1.top, b1.right, b1.bottom);
    expectRegion (renders.back().region, grownUnion (beforeBoth, afterBoth, 95.0f / zoom), "21st nudge");
    EXPECT_TRUE (renders.back().flag);

    // A key release arms the timer; a press before it fires continues the series at step 1.
    EXPECT_TRUE (tool->handleKeyStateChange (false));
    EXPECT_TRUE (tool->isTimerRunning (SxPlacementTool::nudgeTimerId));
    EXPECT_TRUE (tool->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_FALSE (tool->isTimerRunning (SxPlacementTool::nudgeTimerId));
    EXPECT_FLOAT_EQ (a.centre.y, start.centre.y + 1.0f);
    EXPECT_TRUE (tool->handleKeyStateChange (false));

    owner->changes.clear();
    host.main().regionRenders.clear();
    tool->timerCallback (SxPlacementTool::nudgeTimerId);
    ASSERT_EQ (owner->changes.size(), 1u);
    EXPECT_TRUE (owner->changes[0].finished);
    EXPECT_EQ (owner->changes[0].placement, &a);
    EXPECT_FLOAT_EQ (owner->changes[0].previous.centre.x, start.centre.x) << "the state before the series' first press";
    ASSERT_EQ (host.main().regionRenders.size(), 1u);
    EXPECT_FALSE (host.main().regionRenders[0].flag);
    EXPECT_FALSE (tool->nudging);
    EXPECT_FALSE (tool->isTimerRunning (SxPlacementTool::nudgeTimerId));

    // Each nudged placement was reported to the listeners.
    EXPECT_EQ ((int) owner->steps.size(), 22 * 2);
}

TEST_F (PlacementTool, KeysOutsideTheirRulesAreNotTaken)
{
    // Arrows with a modifier, and arrows with nothing selected, do nothing.
    select ({ 0 });
    const auto start = owner->at (0).centre;
    EXPECT_FALSE (tool->handleKeyPress (juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (tool->handleKeyPress (juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (owner->at (0).centre.x, start.x);

    select ({});
    EXPECT_FALSE (tool->handleKeyPress (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_FALSE (tool->handleKeyStateChange (false)) << "no series is open";

    // Delete and Backspace ask the owner but leave the key to the main component.
    EXPECT_FALSE (tool->handleKeyPress (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_FALSE (tool->handleKeyPress (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (owner->countCalls ("deleteRequested"), 2);
}

TEST_F (PlacementTool, SelectAllSelectsEveryPlacementAndLeavesTheKeyUntaken)
{
    for (const char letter : { 'a', 'A' })
    {
        select ({});
        EXPECT_FALSE (tool->handleKeyPress (juce::KeyPress (letter, juce::ModifierKeys::commandModifier, 0)));
        for (auto& p : owner->placements)
            EXPECT_TRUE (p->isSelected);
        ASSERT_EQ (owner->selections.size(), 1u);
        EXPECT_EQ (owner->selections[0], nullptr);
        EXPECT_EQ (tool->hoverPlacement, &owner->at (0));
    }

    // Its frame sits half a pixel up and left of the plain rebuild's.
    auto r = owner->at (0).getBounds();
    for (int i = 1; i < 3; ++i)
    {
        const auto b = owner->at (i).getBounds();
        r.add (b.left, b.top, b.right, b.bottom);
    }
    EXPECT_FLOAT_EQ (tool->selectionFrame.centre.x, (r.left + r.right - 1.0f) * 0.5f);

    tool->multipleSelection = false;
    select ({});
    tool->handleKeyPress (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
    EXPECT_FALSE (owner->at (0).isSelected);
}

TEST_F (PlacementTool, TheSelectionRectangleReplacesTheSelectionAndAddsWithCtrl)
{
    tool->rubberBandEnabled = true;
    select ({ 2 });

    // Around placement 0 only, from empty picture.
    gesture (view (20, 60), view (160, 140));
    EXPECT_TRUE (owner->at (0).isSelected);
    EXPECT_FALSE (owner->at (2).isSelected) << "a plain rectangle replaces the selection";
    ASSERT_FALSE (owner->selections.empty());
    EXPECT_EQ (owner->selections.back(), &owner->at (0));

    // With Ctrl, a rectangle touching placement 1 adds it.
    gesture (view (250, 150), view (270, 170), ctrl);
    EXPECT_TRUE (owner->at (0).isSelected);
    EXPECT_TRUE (owner->at (1).isSelected);
    EXPECT_EQ (owner->selections.back(), nullptr);
    EXPECT_EQ (tool->dragMode, SxPlacementTool::idle);
}

TEST_F (PlacementTool, CtrlClicksToggleMembersOfTheSelection)
{
    select ({ 0 });
    press (view (300, 200), ctrl);
    release (view (300, 200), ctrl);
    EXPECT_TRUE (owner->at (0).isSelected);
    EXPECT_TRUE (owner->at (1).isSelected);

    press (view (100, 100), ctrl);
    release (view (100, 100), ctrl);
    EXPECT_FALSE (owner->at (0).isSelected);
    EXPECT_TRUE (owner->at (1).isSelected);
}

TEST_F (PlacementTool, ClicksOnEmptyPictureToggleTheSelectionWhenAsked)
{
    tool->clickEmptyTogglesSelection = true;
    select ({ 1 });
    tool->currentIndex = 1;

    press (view (600, 20));
    release (view (600, 20));
    EXPECT_FALSE (owner->at (1).isSelected);
    EXPECT_EQ (tool->currentIndex, -1);

    press (view (600, 20));
    release (view (600, 20));
    EXPECT_TRUE (owner->at (1).isSelected) << "the remembered placement comes back";
}

TEST_F (PlacementTool, TheHitTestCountsEveryPlacementAndTheSelectionsHandles)
{
    select ({ 0 });
    EXPECT_TRUE (tool->hitTest ({ 300, 200 })) << "an unselected placement counts";
    EXPECT_FALSE (tool->hitTest ({ 600, 30 }));

    // A handle counts by the distance of the last press from it.
    tool->lastViewPoint = SxPathPoint (view (50, 75).x + 10.0f, view (50, 75).y);
    EXPECT_TRUE (tool->hitTest ({ 600, 30 }));
}

TEST_F (PlacementTool, ButtonsSitAboveTheTopEdgeAndEditAndCloneOnlyForOnePlacement)
{
    select ({ 2 }); // turned by 0.5
    auto& p = owner->at (2);
    const auto c0 = view (p.corners[0]), c2 = view (p.corners[2]), c3 = view (p.corners[3]);
    const juce::Point<float> m ((c0 + c2) * 0.5f);
    const auto u = (c2 - c0) / c0.getDistanceFrom (c2);
    const auto v = (c3 - c2) / c2.getDistanceFrom (c3);
    const auto at = [&] (int button)
    { const auto b = tool->getButtonPosition (&p, button); return juce::Point<float> (b.x, b.y); };

    tool->showCloseButton = true;
    EXPECT_LT (at (0).getDistanceFrom (m - v * 24.0f), 1.0e-3f) << "alone: 24 above the top edge's middle";

    tool->showEditButton = tool->showCloneButton = true;
    EXPECT_LT (at (0).getDistanceFrom (m + u * 24.0f), 1.0e-3f);
    EXPECT_LT (at (1).getDistanceFrom (m - u * 24.0f), 1.0e-3f);
    EXPECT_LT (at (2).getDistanceFrom (m + v * 24.0f), 1.0e-3f);

    // Painted: the three buttons' centres show the button pictures, not the picture.
    const auto background = [&] (juce::Point<float> q)
    { return LibraryHost::gradientColourAt ((int) q.x, (int) q.y); };
    for (int b = 0; b < 3; ++b)
    {
        const auto centre = at (b).toInt();
        EXPECT_FALSE (nearColour (host.viewPixel (centre.x, centre.y), background (at (b)), 12)) << "button " << b;
    }

    // With two selected, edit and clone are neither drawn nor hit; close is on the frame.
    select ({ 1, 2 });
    tool->lastViewPoint = SxPathPoint (at (1).x, at (1).y);
    const auto editPoint = host.document().viewPointToImage (tool->lastViewPoint);
    if (! owner->at (1).containsPoint (editPoint) && ! owner->at (2).containsPoint (editPoint) && ! tool->selectionFrame.containsPoint (editPoint))
    {
        EXPECT_FALSE (tool->hitTest (editPoint));
    }

    // The frame's edit and clone places look the same with those buttons switched off,
    // and pressing them asks for nothing.
    const SxPathPoint frameButtons[] = { tool->getButtonPosition (&tool->selectionFrame, 1), tool->getButtonPosition (&tool->selectionFrame, 2) };
    const auto around = [&]
    {
        std::vector<juce::Colour> pixels;
        for (const auto b : frameButtons)
            for (const auto d : { juce::Point<int> (0, 0), { -7, -7 }, { 7, -7 }, { -7, 7 }, { 7, 7 } })
                pixels.push_back (host.viewPixel ((int) b.x + d.x, (int) b.y + d.y));
        return pixels;
    };
    const auto shown = around();
    tool->showEditButton = tool->showCloneButton = false;
    EXPECT_EQ (around(), shown);
    tool->showEditButton = tool->showCloneButton = true;

    const auto close = tool->getButtonPosition (&tool->selectionFrame, 0);
    EXPECT_FALSE (nearColour (host.viewPixel ((int) close.x, (int) close.y), background ({ close.x, close.y }), 12));
    press ({ close.x, close.y });
    release ({ close.x, close.y });
    ASSERT_EQ (owner->requests.size(), 1u);
    EXPECT_EQ (owner->requests[0].kind, "close");
    EXPECT_EQ (owner->requests[0].placement, nullptr) << "a frame's close button names no placement";

    for (const auto b : frameButtons)
    {
        select ({ 1, 2 });
        press ({ b.x, b.y });
        release ({ b.x, b.y });
        EXPECT_TRUE (owner->requests.empty()) << "no edit or clone on a frame";
    }
}

TEST_F (PlacementTool, ATurnedPlacementsHandlesFollowItsEdges)
{
    tool->showSideHandles = true;
    // Turned by 0.5 and wholly inside the shown part of the view.
    owner->at (2) = makePlacement (400, 200, 120, 60, 0.5, true);
    select ({ 2 });
    auto& p = owner->at (2);

    // White handle discs at the turned corners, the side midpoints and the centre.
    for (int handle = 0; handle < 8; ++handle)
    {
        const auto at = view (p.getHandlePoint (handle));
        EXPECT_TRUE (nearColour (host.viewPixel ((int) std::lround (at.x), (int) std::lround (at.y)), juce::Colours::white, 8)) << "handle " << handle;
    }
    const auto centre = view (p.centre);
    EXPECT_TRUE (nearColour (host.viewPixel ((int) centre.x, (int) centre.y), juce::Colours::white, 8));

    tool->showSideHandles = false;
    const auto side = view (p.getHandlePoint (4));
    EXPECT_FALSE (nearColour (host.viewPixel ((int) std::lround (side.x), (int) std::lround (side.y)), juce::Colours::white, 8));
}

TEST_F (PlacementTool, LiftingTheSecondFingerOfAPinchCommitsNothing)
{
    select ({ 0 });
    press (view (100, 100));
    host.pressSecond (400, 300);
    EXPECT_TRUE (tool->pinchActive);
    drag (view (130, 100));
    host.releaseSecond (400, 300);
    EXPECT_TRUE (tool->pinchActive) << "until every finger is lifted";
    release (view (130, 100));

    EXPECT_FALSE (tool->pinchActive);
    EXPECT_FLOAT_EQ (owner->at (0).centre.x, 100.0f);
    EXPECT_TRUE (owner->changes.empty());
    EXPECT_TRUE (host.main().regionRenders.empty());
}

TEST_F (PlacementTool, ADragStepThroughTheCentreLeavesTheScaleFinite)
{
    select ({ 0 });
    auto& p = owner->at (0);

    press (view (50, 75));
    drag (view (100, 100)); // onto the centre: no distance to scale by
    drag (view (60, 80));
    drag (view (40, 70));
    release (view (40, 70));

    EXPECT_TRUE (std::isfinite (p.scale.x) && std::isfinite (p.scale.y));
    EXPECT_GT (p.scale.x, 0.0f);
    EXPECT_TRUE (std::isfinite (tool->grabDistance));
}

TEST_F (PlacementTool, ADeletedHoverPlacementIsNeverRead)
{
    tool->highlightHover = true;
    host.move (view (300, 200).x, view (300, 200).y);
    ASSERT_EQ (tool->hoverPlacement, &owner->at (1));

    owner->erase (&owner->at (1));
    host.move (view (600, 30).x, view (600, 30).y);
    EXPECT_EQ (tool->hoverPlacement, nullptr);
    host.move (view (100, 100).x, view (100, 100).y);
    EXPECT_EQ (tool->hoverPlacement, &owner->at (0));
    host.viewPixel (10, 10);
}

TEST_F (PlacementTool, ANudgeSeriesForgetsPlacementsTheOwnerDeleted)
{
    select ({ 0, 1 });
    auto* first = &owner->at (0);
    auto* second = &owner->at (1);
    const auto secondStart = *second;

    tool->handleKeyPress (juce::KeyPress (juce::KeyPress::upKey));
    tool->handleKeyStateChange (false);

    // Delete goes to the owner, which drops the first; the series closes on the rest.
    owner->erase (first);
    owner->changes.clear();
    tool->timerCallback (SxPlacementTool::nudgeTimerId);
    ASSERT_EQ (owner->changes.size(), 1u);
    EXPECT_EQ (owner->changes[0].placement, second);
    EXPECT_FLOAT_EQ (owner->changes[0].previous.centre.y, secondStart.centre.y);

    // A series whose placements are all gone closes without a notice.
    tool->handleKeyPress (juce::KeyPress (juce::KeyPress::upKey));
    owner->erase (second);
    owner->changes.clear();
    host.main().regionRenders.clear();
    tool->timerCallback (SxPlacementTool::nudgeTimerId);
    EXPECT_TRUE (owner->changes.empty());
    EXPECT_TRUE (host.main().regionRenders.empty());
    EXPECT_FALSE (tool->nudging);

    // A later nudge starts a series of the current selection.
    owner->at (0).isSelected = true;
    EXPECT_TRUE (tool->handleKeyPress (juce::KeyPress (juce::KeyPress::upKey)));
    ASSERT_EQ (tool->nudgePlacements.size(), 1u);
    EXPECT_EQ (tool->nudgePlacements[0], &owner->at (0));
}

TEST_F (PlacementTool, WithoutRenderingWhileDraggingStepsOnlyRepaint)
{
    owner->renderWhileDragging = false;
    select ({ 0 });
    gesture (view (100, 100), view (140, 100));

    ASSERT_EQ (host.main().regionRenders.size(), 1u) << "only the release renders";
    EXPECT_FALSE (host.main().regionRenders[0].flag);
    EXPECT_FLOAT_EQ (owner->at (0).centre.x, 140.0f);
}

TEST_F (PlacementTool, AGroupFrameOverTurnedPlacementsIsUnturnedWithWholeSides)
{
    select ({ 1, 2 }); // placement 2 is turned by 0.5
    const auto& f = tool->selectionFrame;
    EXPECT_EQ (f.orientation, 0.0);
    EXPECT_EQ (f.scale.x, std::floor (f.scale.x));
    EXPECT_EQ (f.scale.y, std::floor (f.scale.y));

    const auto b1 = owner->at (1).getBounds(), b2 = owner->at (2).getBounds();
    EXPECT_FLOAT_EQ (f.centre.x, (std::min (b1.left, b2.left) + std::max (b1.right, b2.right)) * 0.5f);
    EXPECT_FLOAT_EQ (f.scale.y, (float) (int) (std::max (b1.bottom, b2.bottom) - std::min (b1.top, b2.top) + 1.0f));
}

namespace
{
// A subclass that shows the turn handle the base tool leaves to its subclasses.
struct TurnHandleTool : SxPlacementTool
{
    using SxPlacementTool::SxPlacementTool;

    void paintOverlay (juce::Graphics& g, const SxPixelRect& area) override
    {
        SxPlacementTool::paintOverlay (g, area);
        for (auto* p : getSelectedPlacements())
            paintRotateHandle (g, area, p);
    }
};

struct TurnHandle : PlacementToolFixture<TurnHandleTool>
{
};
} // namespace

TEST_F (TurnHandle, SitsOnThePlacementsOwnAxis25ViewPixelsBelowItsBottomEdge)
{
    host.setZoom (1.0f);
    owner->at (1) = makePlacement (300, 180, 80, 80, 0.4, true);
    tool->placementsChanged();

    const float d = 40.0f + 25.0f;
    const auto at = view (300.0f + d * std::sin (0.4f), 180.0f + d * std::cos (0.4f));
    EXPECT_TRUE (nearColour (host.viewPixel ((int) std::lround (at.x), (int) std::lround (at.y)), juce::Colours::white, 8));

    // The centre-resize tool draws none.
    SxCenterResizePlacementTool plain ("plain", {}, {}, {});
    plain.callback = owner;
    host.activate (plain);
    owner->at (1).isSelected = true;
    EXPECT_FALSE (nearColour (host.viewPixel ((int) std::lround (at.x), (int) std::lround (at.y)), juce::Colours::white, 8));
    host.main().activateTool (nullptr);
}

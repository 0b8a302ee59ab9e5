// The centre-resize placement tool: one current placement turned and scaled about its
// centre, kept on the picture while moved, nudged by the arrow keys.

#include "PlacementTestSupport.h"

#include <cmath>

using namespace corvane::test;

namespace
{
const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);

// The parameter is the zoom. It is set after the base setup, and sizes meant in view pixels are
// divided by it in the tests.
struct CenterResize : PlacementToolFixture<SxCenterResizePlacementTool>,
                      ::testing::WithParamInterface<float>
{
    void SetUp() override
    {
        PlacementToolFixture::SetUp();
        zoom = GetParam();
        host.setZoom (zoom);
    }

    float zoom = 1.0f;
};

INSTANTIATE_TEST_SUITE_P (Zooms, CenterResize, ::testing::Values (0.5f, 1.0f, 2.0f));
} // namespace

TEST_P (CenterResize, ActivationAndDeactivationSelectOnlyTheFirstPlacement)
{
    for (const bool active : { false, true })
    {
        // Spoils the selection before each call, so the second pass cannot succeed on what the
        // first one left.
        owner->at (1).isSelected = owner->at (2).isSelected = true;
        owner->at (0).isSelected = false;
        tool->setToolActive (active);
        EXPECT_EQ (tool->currentPlacement, &owner->at (0));
        EXPECT_TRUE (owner->at (0).isSelected);
        EXPECT_FALSE (owner->at (1).isSelected);
        EXPECT_FALSE (owner->at (2).isSelected);
    }
}

TEST_P (CenterResize, ACornerTurnsAndScalesEvenNearTheCentreAndShiftOnlyScales)
{
    auto& p = owner->at (0);
    // Dividing by the zoom keeps the box 16 view pixels wide, with corners 8 from the centre on
    // each axis. The press at (-6, -6) is 2 short of a corner on each axis, inside the box, and
    // must count as the corner and not as a move.
    p = makePlacement (200, 200, 16.0f / zoom, 16.0f / zoom, 0.0, true);

    const auto nearCentre = view (200, 200) + juce::Point<float> (-6.0f, -6.0f);
    press (nearCentre);
    EXPECT_EQ (tool->pressMode, SxCenterResizePlacementTool::pressedTurnAndScale);
    release (nearCentre);

    // A corner of the 100 x 50 placement, pulled out to twice its distance with Shift:
    // scaled, not turned.
    p = makePlacement (200, 200, 100, 50, 0.0, true);
    const auto from = whole (view (150, 175)), to = whole (view (100, 150));
    // Measures in picture pixels after the rounding to whole view pixels, so the expected scale
    // uses the distances really dragged. Unrounded they are about 55.9 and 111.8, which doubles
    // the width from 100 to 200.
    const auto distance = [&] (juce::Point<float> v)
    { const auto q = picture (v); return std::hypot (q.x - 200.0f, q.y - 200.0f); };
    gesture (from, to, shift);
    EXPECT_NEAR (p.scale.x, 100.0f * distance (to) / distance (from), 0.01f);
    // Exactly zero, since with Shift the angle is not to be touched at all.
    EXPECT_EQ (p.orientation, 0.0);

    // Without Shift it turns as well.
    gesture (whole (view (p.corners[0])), whole (view (200, 80)));
    EXPECT_GT (std::abs (p.orientation), 0.3);

    // No listener hears this tool's own drags; the release reports the press state.
    EXPECT_TRUE (owner->steps.empty());
    ASSERT_FALSE (owner->changes.empty());
    EXPECT_TRUE (owner->changes.back().finished);
}

TEST_P (CenterResize, AMoveStopsAtThePictureEdgeAndGoesOnOnceBackInside)
{
    auto& p = owner->at (0);
    press (view (100, 100));
    ASSERT_EQ (tool->pressMode, SxCenterResizePlacementTool::pressedMove);

    drag (view (20, 100));
    EXPECT_FLOAT_EQ (p.centre.x, 20.0f);
    drag (view (-30, 100)); // the centre would leave the picture
    // The refused step keeps the last accepted centre, 20, and is not pulled to the edge at 0.
    EXPECT_FLOAT_EQ (p.centre.x, 20.0f);
    drag (view (60, 120));
    // The centre follows the pointer's distance from the press, so after the refused step it goes
    // straight to 60 with no lag left over.
    EXPECT_FLOAT_EQ (p.centre.x, 60.0f);

    // Each step renders the old and new bounds grown by 25 / zoom.
    const auto& renders = host.main().regionRenders;
    ASSERT_EQ (renders.size(), 3u);
    EXPECT_TRUE (renders.back().flag);
    // The old bounds are those at x = 20, where the refused step left the placement. The margin is
    // 25 view pixels, which makes 50 picture pixels at zoom 0.5 and 12.5 at zoom 2.
    expectRegion (renders.back().region, grownUnion (makePlacement (20, 100, 100, 50).getBounds(), p.getBounds(), 25.0f / zoom), "last step");

    release (view (60, 120));
    ASSERT_EQ (owner->changes.size(), 1u);
    EXPECT_TRUE (owner->changes[0].finished);
    // The release reports the state at the press, x = 100, and not the one before the last step.
    EXPECT_FLOAT_EQ (owner->changes[0].previous.centre.x, 100.0f);
    expectRegion (renders.back().region, { 0.0f, 0.0f, 639.0f, 479.0f }, "the release renders the whole picture");
    EXPECT_FALSE (renders.back().flag);
}

TEST_P (CenterResize, APressOnNothingSendsNothingAndRendersNothing)
{
    press (view (620, 20));
    drag (view (600, 40));
    release (view (600, 40));
    EXPECT_TRUE (owner->changes.empty());
    EXPECT_TRUE (host.main().regionRenders.empty());
}

TEST_P (CenterResize, NudgesPassTheEdgeStepByFiveFromThe21stAndCloseOnTheTimer)
{
    auto& p = owner->at (0);
    for (int i = 0; i < 21; ++i)
        EXPECT_TRUE (tool->handleKeyPress (juce::KeyPress (juce::KeyPress::upKey)));
    // Twenty steps of 1 and the 21st of 5 make 25.
    EXPECT_FLOAT_EQ (p.centre.y, 100.0f - 25.0f);

    for (int i = 0; i < 20; ++i)
        tool->handleKeyPress (juce::KeyPress (juce::KeyPress::upKey));
    // Twenty more steps of 5 take the centre from 75 to -25, where a drag would have been refused.
    EXPECT_LT (p.centre.y, 0.0f) << "nudges may leave the picture";

    const auto& renders = host.main().regionRenders;
    ASSERT_EQ (renders.size(), 41u);
    EXPECT_TRUE (renders.back().flag);
    // Old and new bounds together are one step of 5 higher than the box, plus the margin above and
    // below: a box 50 high at zoom 1 gives 105.
    EXPECT_NEAR (renders.back().region.bottom - renders.back().region.top, (float) (p.getBounds().bottom - p.getBounds().top) + 5.0f + 2.0f * 25.0f / zoom, 1.0e-3f);
    EXPECT_TRUE (owner->changes.empty()) << "no step notices by default";

    EXPECT_TRUE (tool->handleKeyStateChange (false));
    EXPECT_TRUE (tool->isTimerRunning (SxPlacementTool::nudgeTimerId));
    // Called by hand, so the test need not wait for the timer that the key release started.
    tool->timerCallback (SxPlacementTool::nudgeTimerId);
    ASSERT_EQ (owner->changes.size(), 1u);
    EXPECT_TRUE (owner->changes[0].finished);
    // The whole run of 41 nudges closes as one change, whose earlier state is the one before the
    // first key press.
    EXPECT_FLOAT_EQ (owner->changes[0].previous.centre.y, 100.0f);
    EXPECT_EQ (renders.size(), 41u) << "the timer renders nothing";
    EXPECT_FALSE (tool->nudgeActive);
}

TEST_P (CenterResize, StepNoticesCarryTheStateBeforeEachStep)
{
    tool->notifyWhileDragging = true;
    auto& p = owner->at (0);
    tool->handleKeyPress (juce::KeyPress (juce::KeyPress::leftKey));
    tool->handleKeyPress (juce::KeyPress (juce::KeyPress::leftKey));
    ASSERT_EQ (owner->changes.size(), 2u);
    // The first nudge went from 100 to 99, so the second notice starts at 99 and not at the
    // beginning of the run.
    EXPECT_FLOAT_EQ (owner->changes[1].previous.centre.x, 99.0f);
    EXPECT_FALSE (owner->changes[1].finished);

    tool->handleKeyStateChange (false);
    tool->timerCallback (SxPlacementTool::nudgeTimerId);
    EXPECT_FLOAT_EQ (owner->changes.back().previous.centre.x, p.centre.x) << "the state before the last nudge";
}

TEST_P (CenterResize, ADeletedCurrentPlacementIsForgotten)
{
    tool->handleKeyPress (juce::KeyPress (juce::KeyPress::rightKey));
    tool->handleKeyStateChange (false);
    // The placement goes while its nudge is still open, so the timer call below meets a current
    // placement that is no longer in the list.
    owner->erase (&owner->at (0));

    tool->timerCallback (SxPlacementTool::nudgeTimerId);
    EXPECT_TRUE (owner->changes.empty()) << "no notice for a deleted placement";
    EXPECT_EQ (tool->currentPlacement, nullptr);
    EXPECT_FALSE (tool->nudgeActive);
    EXPECT_FALSE (tool->handleKeyPress (juce::KeyPress (juce::KeyPress::rightKey)));

    // A press on another placement makes it the current one again.
    gesture (view (300, 200), view (310, 210));
    // After the erase the former second placement has moved up to index 0.
    EXPECT_EQ (tool->currentPlacement, &owner->at (0));
}

TEST_P (CenterResize, SeveralSelectedFallBackToTheBaseTool)
{
    owner->at (1).isSelected = true;
    // The flag was set directly on the placement, so the tool has to be told before its selection
    // frame is read.
    tool->placementsChanged();
    const auto centre = tool->selectionFrame.centre;
    gesture (view (centre), view (centre.x + 10.0f, centre.y));
    EXPECT_FLOAT_EQ (owner->at (0).centre.x, 110.0f);
    EXPECT_FLOAT_EQ (owner->at (1).centre.x, 310.0f);
    // These steps reach the listener, unlike the drags of a single placement, which leave the list
    // empty.
    ASSERT_FALSE (owner->steps.empty());
    EXPECT_EQ (owner->steps.front().kind, "groupMoved");
}

TEST_P (CenterResize, AReleaseAfterAGrabReportsEvenWithoutAChange)
{
    press (view (100, 100));
    ASSERT_EQ (tool->pressMode, SxCenterResizePlacementTool::pressedMove);
    release (view (100, 100));

    ASSERT_EQ (owner->changes.size(), 1u);
    EXPECT_TRUE (owner->changes[0].finished);
    EXPECT_EQ (owner->changes[0].placement, &owner->at (0));
    EXPECT_FLOAT_EQ (owner->changes[0].previous.centre.x, owner->at (0).centre.x);
    // The one render comes from the release and covers the whole picture, even though nothing
    // moved; the press alone renders nothing.
    ASSERT_EQ (host.main().regionRenders.size(), 1u);
    expectRegion (host.main().regionRenders[0].region, { 0.0f, 0.0f, 639.0f, 479.0f }, "the whole picture");
    EXPECT_FALSE (host.main().regionRenders[0].flag);
}

// The segment tool on the document view: drawing new segments, dragging ends and
// whole segments, the delete button and key, and the editing lock.

#include "PaintingTestSupport.h"
#include "library/tools/painting/SxSegmentTool.h"

#include <gtest/gtest.h>

using namespace corvane::test;

namespace
{
// Lends the tool its own list by pointer, so the tool edits the segments in place and the notices
// carry only an index.
struct SegmentOwner : TestEffectLayer,
                      SxSegmentToolCallback
{
    // The layer's own segment-control notice keeps its meaning beside the tool's.
    using TestEffectLayer::segmentChanged;

    std::vector<SxSegment>* getSegments() override { return &segments; }
    void segmentChanged (int index) override { record ("segmentChanged", index); }
    void segmentSelected (int index) override { record ("segmentSelected", index); }

    std::vector<SxSegment> segments;
};

struct SegmentTool : LibraryHostFixture,
                     ::testing::WithParamInterface<float>
{
    void SetUp() override
    {
        LibraryHostFixture::SetUp();
        ASSERT_TRUE (host.openGradientPicture());
        // The tool is given this owner as its callback, so the owner and its segments have to be
        // in place before the tool is made and activated.
        owner = &host.installEffectLayer (std::make_unique<SegmentOwner>());
        owner->segments = { SxSegment ({ 100, 100 }, { 300, 100 }), SxSegment ({ 200, 50 }, { 200, 300 }) };
        for (auto& s : owner->segments)
            s.updateCache();

        tool = std::make_unique<SxSegmentTool> ("segmentTool", juce::Image(), juce::Image(), juce::Image(), owner);
        tool->selectedIndex = 7; // outside the list: activation picks the last
        host.activate (*tool);
        zoom = GetParam();
        host.setZoom (zoom);
        owner->clearCalls();
    }

    void TearDown() override { host.main().activateTool (nullptr); }

    // Lets the tests speak in picture coordinates and stay the same at every zoom.
    juce::Point<float> view (float x, float y) const
    {
        const auto v = host.document().imagePointToView ({ x, y });
        return { v.x, v.y };
    }

    void click (juce::Point<float> at)
    {
        host.press (at.x, at.y);
        host.release (at.x, at.y);
    }

    // Moves in two steps, through the midpoint. A drag that creates a segment needs both: the
    // first passes the limit and makes it, the second shows that its end follows.
    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        host.press (from.x, from.y);
        host.drag ((from.x + to.x) * 0.5f, (from.y + to.y) * 0.5f);
        host.drag (to.x, to.y);
        host.release (to.x, to.y);
    }

    SegmentOwner* owner = nullptr;
    std::unique_ptr<SxSegmentTool> tool;
    float zoom = 1.0f;
};

INSTANTIATE_TEST_SUITE_P (Zooms, SegmentTool, ::testing::Values (0.5f, 1.0f, 2.0f));
} // namespace

TEST_P (SegmentTool, ActivationSelectsTheLastSegmentWhenTheSelectionIsOutsideTheList)
{
    EXPECT_EQ (tool->selectedIndex, 1);
    EXPECT_EQ (owner->countCalls ("segmentSelected"), 0) << "without a notice";
}

TEST_P (SegmentTool, ANewSegmentNeedsMoreThanTenPicturePixelsOfDrag)
{
    // Empty picture; 9 picture pixels only toggle the lock at the release.
    const auto from = view (400, 400);
    drag (from, view (409, 400));
    EXPECT_EQ (owner->segments.size(), 2u);
    EXPECT_TRUE (tool->editingLocked);
    // A second click on empty picture takes the lock off again; with it on, the next drag would
    // create nothing.
    click (from);
    ASSERT_FALSE (tool->editingLocked);

    // The midpoint (430, 390) is already about 31.6 picture pixels from the press, over the limit
    // of ten, so the segment starts there and its second end goes on to (460, 380).
    drag (from, view (460, 380));
    ASSERT_EQ (owner->segments.size(), 3u);
    EXPECT_FLOAT_EQ (owner->segments[2].mPt1.x, 400.0f);
    EXPECT_NEAR (owner->segments[2].mPt2.x, 460.0f, 0.02f) << "the rest of the drag moved its second end";
    EXPECT_EQ (tool->selectedIndex, 2);
    // One notice for the whole drag, not one for each step.
    EXPECT_EQ (owner->countCalls ("segmentChanged"), 1);
    EXPECT_EQ (owner->getCalls ("segmentChanged")[0].args[0], "2");
}

TEST_P (SegmentTool, EndsAndWholeSegmentsFollowTheDragAndAPlainClickChangesNothing)
{
    tool->setSelectedSegment (0);
    owner->clearCalls();

    drag (view (100, 100), view (120, 140));
    EXPECT_NEAR (owner->segments[0].mPt1.x, 120.0f, 0.02f);
    EXPECT_NEAR (owner->segments[0].mPt1.y, 140.0f, 0.02f);
    EXPECT_EQ (owner->countCalls ("segmentChanged"), 1);

    // The line itself moves the whole segment; a click on it changes nothing.
    click (view (250, 100));
    EXPECT_EQ (owner->countCalls ("segmentChanged"), 1);
    // The first drag left the segment running from (120, 140) to (300, 100), so at x = 250 the
    // line is near y = 111. A press at y = 100 still takes hold of it.
    drag (view (250, 100), view (250, 110));
    EXPECT_NEAR (owner->segments[0].mPt2.y, 110.0f, 0.02f);
    // Both ends move by the same 10 pixels, here from 140 to 150, so the segment keeps its length
    // and direction.
    EXPECT_NEAR (owner->segments[0].mPt1.y, 150.0f, 0.02f);
    EXPECT_EQ (owner->countCalls ("segmentChanged"), 2);
}

TEST_P (SegmentTool, TheFirstSegmentInListOrderWinsWhereTheyCross)
{
    // With nothing selected, no earlier choice can decide between the two segments, and only their
    // order in the list is left.
    tool->setSelectedSegment (-1);
    owner->clearCalls();
    click (view (200, 100)); // on both
    EXPECT_EQ (tool->selectedIndex, 0);
    ASSERT_EQ (owner->countCalls ("segmentSelected"), 1);
    EXPECT_EQ (owner->getCalls ("segmentSelected")[0].args[0], "0");
}

TEST_P (SegmentTool, ALockedToolHitsNothingUntilTheNextClick)
{
    click (view (500, 400));
    ASSERT_TRUE (tool->editingLocked);
    const auto before = owner->segments[1].mPt2;
    drag (view (200, 300), view (220, 330)); // the selected segment's end, locked
    EXPECT_EQ (owner->segments[1].mPt2.x, before.x);
    // The pointer went about 36 picture pixels, far over the limit for a new segment, yet while
    // locked the release only takes the lock off.
    EXPECT_FALSE (tool->editingLocked) << "that release was a click on nothing";

    // The segments stay drawn while locked, unless the tool hides them.
    click (view (500, 400));
    ASSERT_TRUE (tool->editingLocked);
    // A point on the first segment, clear of its ends and of the other segment. The colour to
    // compare with is taken at the picture point, the pixel at the view point.
    const auto on = view (150, 100);
    const auto picture = LibraryHost::gradientColourAt (150, 100);
    EXPECT_FALSE (isNear (host.viewPixel ((int) on.x, (int) on.y), picture, 12));
    tool->hideWhileLocked = true;
    EXPECT_TRUE (isNear (host.viewPixel ((int) on.x, (int) on.y), picture, 3));
}

TEST_P (SegmentTool, DeleteRemovesTheSelectedSegmentAndSelectsTheNewLast)
{
    tool->setSelectedSegment (-1);
    EXPECT_FALSE (tool->handleKeyPress (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_EQ (owner->segments.size(), 2u) << "nothing selected, nothing removed";

    tool->setSelectedSegment (1);
    owner->clearCalls();
    // The key removes the segment and still returns false, which in JUCE leaves the key press open
    // to other handlers.
    EXPECT_FALSE (tool->handleKeyPress (juce::KeyPress (juce::KeyPress::backspaceKey)));
    ASSERT_EQ (owner->segments.size(), 1u);
    EXPECT_EQ (tool->selectedIndex, 0);
    EXPECT_EQ (owner->getCalls ("segmentSelected")[0].args[0], "0");
    // Both notices carry the index of the new selection, 0, and not the removed index 1.
    EXPECT_EQ (owner->getCalls ("segmentChanged")[0].args[0], "0");

    // The delete button, 28 view pixels above the middle, does the same.
    const auto box = tool->getDeleteButtonRect();
    // The edges are 21 apart, so adding 11 to the left and top lands in the middle of the button.
    EXPECT_NEAR (box.bottom - box.top, 21.0f, 1.0e-3f);
    EXPECT_FALSE (isNear (host.viewPixel ((int) (box.left + 11.0f), (int) (box.top + 11.0f)),
                          LibraryHost::gradientColourAt ((int) ((box.left + 11.0f) / zoom), (int) ((box.top + 11.0f) / zoom)),
                          12));
    click ({ box.left + 11.0f, box.top + 11.0f });
    EXPECT_TRUE (owner->segments.empty());
    // With the list empty there is no last segment to choose, and -1 stands for no selection.
    EXPECT_EQ (tool->selectedIndex, -1);
}

TEST_P (SegmentTool, APinchEndsWithTheGestureStateCleared)
{
    tool->setSelectedSegment (0);
    // The first finger moves 10 view pixels, which at zoom 0.5 is 20 picture pixels and enough for
    // a new segment. The count below shows that the second finger prevents it.
    pinchOverLineTool (host, *tool, view (400, 400));
    EXPECT_FALSE (tool->editingLocked) << "a pinch is no click on empty picture";
    EXPECT_EQ (owner->segments.size(), 2u);
}

/*
 * Builds a row of segment buttons in a window and checks its layout, arrows, selection and
 * callbacks, plus the image names a button asks for. The order of calls matters: the controller
 * gets its bounds and segments before buildSegments() lays out the row, and clicks do nothing
 * until setClicksEnabled (true). Clicks select a segment and report its index, while
 * setSelectedSegment() selects silently.
 */
#include "widgets/SxScrollingSegmentController.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

using corvane::test::TestWindow;

namespace
{
struct SegmentLog : SegmentControllerCallback
{
    std::vector<int> indices;
    void segmentChanged (int index, juce::Component*) override { indices.push_back (index); }
};

struct SegmentFixture : ::testing::Test
{
    void build (int width, juce::StringArray titles, int segmentWidth = 100, bool centred = true)
    {
        controller = std::make_unique<SxScrollingSegmentController> (centred);
        window.addAndMakeVisible (*controller);
        controller->setBounds (0, 0, width, 24);
        controller->segmentWidth = segmentWidth;
        for (auto& t : titles)
            controller->addSegment (t);
        // Sized before it is built, as the crop panel does: the build lays the row out.
        controller->buildSegments();
        // Attached after the build, so the log covers only what happens to the finished row.
        controller->callback = &log;
    }

    juce::Rectangle<int> scrollerInController() const
    {
        // The scroller may sit inside another child, so its bounds are converted from its parent's
        // space.
        return controller->getLocalArea (controller->scroller->getParentComponent(), controller->scroller->getBounds());
    }

    void click (juce::Component& target, juce::int64 time)
    {
        window.press (target, target.getLocalBounds().getCentre(), time);
        window.release (target, target.getLocalBounds().getCentre(), time + 20);
    }

    TestWindow window { 500, 100 };
    std::unique_ptr<SxScrollingSegmentController> controller;
    SegmentLog log;
};
} // namespace

TEST_F (SegmentFixture, NarrowRowIsCentredWithoutArrows)
{
    build (400, { "Custom", "Square" });
    EXPECT_EQ (controller->content->getWidth(), 200);
    EXPECT_FALSE (controller->leftArrow->isVisible());
    EXPECT_FALSE (controller->rightArrow->isVisible());
    // Two 100-pixel segments make 200, leaving (400 - 200) / 2 = 100 on either side.
    EXPECT_EQ (scrollerInController(), juce::Rectangle<int> (100, 0, 200, 24));
    EXPECT_EQ (controller->buttons[0]->getName(), "0");
    EXPECT_NE (dynamic_cast<SxSegmentLeftButton*> (controller->buttons[0]), nullptr);
    EXPECT_NE (dynamic_cast<SxSegmentRightButton*> (controller->buttons[1]), nullptr);
    EXPECT_TRUE (controller->buttons[0]->selected);
    EXPECT_EQ (controller->selectedButton, controller->buttons[0]);
}

TEST_F (SegmentFixture, WideRowScrollsBetweenArrows)
{
    build (240, { "Custom", "Square" }, 100, false);
    // 30 pixels on each side are kept for the arrows: 240 - 60 = 180 for a row of 200, so the view
    // can move by 20, the position set below.
    EXPECT_EQ (scrollerInController(), juce::Rectangle<int> (30, 0, 180, 24));
    EXPECT_TRUE (controller->rightArrow->isVisible());
    EXPECT_FALSE (controller->leftArrow->isVisible());

    controller->scroller->setViewPosition (20, 0);
    EXPECT_FALSE (controller->rightArrow->isVisible());
    EXPECT_TRUE (controller->leftArrow->isVisible());
}

TEST_F (SegmentFixture, ClicksSelectAndNotifyOnceEnabled)
{
    build (400, { "A", "B", "C" });
    EXPECT_NE (dynamic_cast<SxSegmentCenterButton*> (controller->buttons[1]), nullptr);

    // Clicks are still off, so the first segment, selected by the build, stays selected.
    click (*controller->buttons[2], 1000);
    EXPECT_TRUE (controller->buttons[0]->selected);
    EXPECT_TRUE (log.indices.empty());

    controller->setClicksEnabled (true);
    click (*controller->buttons[2], 2000);
    click (*controller->buttons[2], 3000);
    // Clicking the segment that is already selected reports it again, which gives 2 twice.
    EXPECT_EQ (log.indices, (std::vector<int> { 2, 2 }));
    EXPECT_TRUE (controller->buttons[2]->selected);
    EXPECT_FALSE (controller->buttons[0]->selected);

    // Must do no harm: the next call still selects segment 1, and neither call adds to the log.
    controller->setSelectedSegment (7); // no such segment
    controller->setSelectedSegment (1);
    EXPECT_EQ (controller->selectedButton, controller->buttons[1]);
    EXPECT_EQ (log.indices.size(), 2u);
}

TEST_F (SegmentFixture, ArrowsScrollWithoutSelecting)
{
    build (240, { "A", "B", "C", "D" }, 100, false);
    controller->setClicksEnabled (true);
    // triggerClick() is delivered through JUCE's message queue, so the loop has to run before the
    // log is used. Segment 2 is neither the default nor next to it, so a stray selection by an
    // arrow would show.
    controller->buttons[2]->triggerClick();
    corvane::test::runMessageLoopUntil ([&]
                                        { return ! log.indices.empty(); });
    log.indices.clear();

    ASSERT_TRUE (controller->rightArrow->isVisible());
    click (*controller->rightArrow, 5000);
    // The arrow scrolls over time, so the test waits for the view to arrive one segment, 100
    // pixels, further on.
    ASSERT_TRUE (corvane::test::runMessageLoopUntil ([&]
                                                     { return controller->scroller->getViewPositionX() == 100; }));
    EXPECT_TRUE (controller->leftArrow->isVisible());

    click (*controller->leftArrow, 6000);
    ASSERT_TRUE (corvane::test::runMessageLoopUntil ([&]
                                                     { return controller->scroller->getViewPositionX() == 0; }));

    EXPECT_TRUE (log.indices.empty());
    EXPECT_EQ (controller->selectedButton, controller->buttons[2]);
}

TEST (SxSegmentButton, ImageSetFollowsHeight)
{
    using Kind = SxSegmentButton::Kind;
    struct Case
    {
        Kind kind;
        int height;
        bool active;
        juce::StringArray names;
    };

    // 26 is the last height with the small set and 27 the first with the phone set. Names come in
    // the order left end, middle, right end and must match exactly: the active left button of the
    // phone set has a hyphen before "active" on its ends, where the other active names have an
    // underscore.
    const Case cases[] = {
        { Kind::left, 26, false, { "seg_small_L_left", "seg_small_center", "seg_small_L_right" } },
        { Kind::left, 27, true, { "seg_phone_L_left-active", "seg_phone_center_active", "seg_phone_L_right-active" } },
        { Kind::centre, 20, true, { "seg_small_C_left_active", "seg_small_center_active", "seg_small_C_right_active" } },
        { Kind::right, 40, false, { "seg_phone_R_left", "seg_phone_center", "seg_phone_R_right" } },
        { Kind::right, 26, true, { "seg_small_R_left_active", "seg_small_center_active", "seg_small_R_right_active" } },
    };

    for (auto& c : cases)
        EXPECT_EQ (SxSegmentButton::imageNames (c.kind, c.height, c.active), c.names);
}

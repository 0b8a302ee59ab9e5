/*
 * Drives a scroller with simulated presses, drags and releases and checks when a gesture stops
 * being a click, how a quick drag turns into a glide, and how an eased jump reaches its target.
 * Drag speed comes from the event times, easing from a manual clock, and the timer callbacks are
 * called by hand, so the expected positions are exact. Public state such as speed, direction and
 * moved is read between the steps.
 */
#include "widgets/SxScroller.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

using corvane::test::TestWindow;

namespace
{
// A horizontal strip of ten 100-pixel buttons in a 300-pixel scroller, laid out
// the way the toolkit's builders do it: the scroller listens to the rows.
struct ScrollerFixture : ::testing::Test
{
    ScrollerFixture()
    {
        window.addAndMakeVisible (scroller);
        scroller.setBounds (0, 0, 300, 60);
        scroller.setScrollBarsShown (false, true);
        // Zero thickness keeps the full 60 pixels of height for the content while horizontal
        // scrolling stays on.
        scroller.setScrollBarThickness (0);
        content = new juce::Component();
        scroller.setViewedComponent (content, true);
        content->setBounds (0, 0, 1000, 60);

        for (int i = 0; i < 10; ++i)
        {
            auto* b = new juce::TextButton (juce::String (i));
            b->setBounds (i * 100, 0, 100, 60);
            b->onClick = [this]
            { ++clicks; };
            content->addAndMakeVisible (b);
        }

        // With true the scroller also hears the mouse events of the nested buttons; without it a
        // drag begun on a button would not reach the scroller.
        content->addMouseListener (&scroller, true);
        scroller.setClock (clock.function());
    }

    juce::Component& button (int i) { return *content->getChildComponent (i); }

    // True only when both the scroller and its children take clicks. This is off during a scroll,
    // so the button under the pointer is not clicked.
    bool interceptsClicks()
    {
        bool self = false, children = false;
        scroller.getInterceptsMouseClicks (self, children);
        return self && children;
    }

    TestWindow window { 400, 100 };
    SxScroller scroller { "strip" };
    juce::Component* content;
    corvane::test::ManualClock clock;
    int clicks = 0;
};
} // namespace

TEST_F (ScrollerFixture, SmallDragsStayClicks)
{
    window.press (button (1), { 50, 30 }, 1000);
    window.drag (button (1), { 44, 30 }, 1010);
    // The pointer ends 8 pixels from the press, still within the distance that counts as a click.
    window.drag (button (1), { 42, 30 }, 1020);
    window.release (button (1), { 42, 30 }, 1030);

    EXPECT_EQ (scroller.getViewPositionX(), 0);
    EXPECT_EQ (clicks, 1);
}

TEST_F (ScrollerFixture, DragScrollsAndSwallowsTheClick)
{
    // Positions after the press are given in the scroller's space, which the
    // content moves through.
    window.press (button (1), { 50, 30 }, 1000);
    window.drag (scroller, { 130, 30 }, 1020); // 20 px from the press: scrolls
    EXPECT_EQ (scroller.getViewPositionX(), 20);
    EXPECT_TRUE (scroller.moved);
    EXPECT_FALSE (interceptsClicks());

    // Button 1 starts at 100, so the press was at 150 in the scroller, and 150 - 110 = 40.
    window.drag (scroller, { 110, 30 }, 1040);
    EXPECT_EQ (scroller.getViewPositionX(), 40);
    window.release (scroller, { 110, 30 }, 1300);

    EXPECT_EQ (clicks, 0);
    EXPECT_TRUE (interceptsClicks());

    // Clicks work again afterwards (button 2 now shows at 160..260).
    window.press (button (2), { 50, 30 }, 2000);
    window.release (button (2), { 50, 30 }, 2010);
    EXPECT_EQ (clicks, 1);
}

TEST_F (ScrollerFixture, QuickDragGlidesAndSlowsDown)
{
    scroller.setViewPosition (100, 0);
    window.press (button (3), { 80, 30 }, 1000); // 280 in the scroller
    window.drag (scroller, { 260, 30 }, 1020);
    window.drag (scroller, { 250, 30 }, 1040); // last step: 10 px in 20 ms
    EXPECT_FLOAT_EQ (scroller.speed, 0.5f);
    EXPECT_EQ (scroller.direction, 1);
    EXPECT_EQ (scroller.getViewPositionX(), 130);
    scroller.setViewPosition (100, 0);

    window.release (scroller, { 250, 30 }, 1041);
    EXPECT_TRUE (scroller.isTimerRunning (SxScroller::glideTimerId));

    scroller.timerCallback (SxScroller::glideTimerId);
    // A tick first multiplies the speed by 0.93, from 0.5 to 0.465, then moves the view by speed *
    // 30 and drops the fraction: 100 + 13.95 gives 113.
    EXPECT_NEAR (scroller.speed, 0.465f, 1e-6f);
    EXPECT_EQ (scroller.getViewPositionX(), 113);

    scroller.timerCallback (SxScroller::glideTimerId);
    EXPECT_EQ (scroller.getViewPositionX(), 125); // 0.43245 * 30 = 12.97

    // Left alone, the glide runs down and stops by itself: each tick takes at least
    // 0.005 off the speed, so it ends within a bounded number of ticks.
    int ticks = 0;
    // From 0.43245, losing at least 0.005 a tick, the glide lasts at most 87 ticks, hence the 100
    // below. The 200 keeps a glide that never ends from hanging the test.
    while (scroller.isTimerRunning (SxScroller::glideTimerId) && ticks < 200)
    {
        scroller.timerCallback (SxScroller::glideTimerId);
        ++ticks;
    }
    EXPECT_FALSE (scroller.isTimerRunning (SxScroller::glideTimerId));
    EXPECT_LT (ticks, 100);
    EXPECT_EQ (scroller.speed, 0.0f);
    EXPECT_GT (scroller.getViewPositionX(), 125);
}

TEST_F (ScrollerFixture, SlowDragDoesNotGlide)
{
    window.press (button (2), { 80, 30 }, 1000);
    window.drag (scroller, { 260, 30 }, 1300);
    window.drag (scroller, { 250, 30 }, 1500); // 0.05 px per ms
    EXPECT_TRUE (scroller.moved);
    window.release (scroller, { 250, 30 }, 1510);
    EXPECT_FALSE (scroller.isTimerRunning (SxScroller::glideTimerId));
}

TEST_F (ScrollerFixture, VerticalScrollerIgnoresSidewaysDrags)
{
    scroller.horizontal = false;
    window.press (button (1), { 50, 30 }, 1000);
    // Well past the click distance, but a vertical scroller leaves sideways movement alone, and
    // the pointer is still on the button, so the release clicks.
    window.drag (button (1), { 10, 30 }, 1020);
    window.release (button (1), { 10, 30 }, 1030);
    EXPECT_EQ (scroller.getViewPositionX(), 0);
    EXPECT_EQ (clicks, 1);
}

TEST_F (ScrollerFixture, WithoutDragScrollingRowsGetPlainInput)
{
    scroller.dragScrolling = false;
    window.press (button (1), { 50, 30 }, 1000);
    window.drag (button (1), { 10, 30 }, 1020);
    window.drag (button (1), { 50, 30 }, 1040);
    window.release (button (1), { 50, 30 }, 1050);
    EXPECT_EQ (scroller.getViewPositionX(), 0);
    EXPECT_EQ (clicks, 1);
}

TEST_F (ScrollerFixture, EasedScrollEndsOnTarget)
{
    EXPECT_TRUE (scroller.scrollToAnimated (500, 0, false, true));
    // The first tick stores the start time and moves nothing; progress is counted from here, not
    // from the call.
    scroller.timerCallback (SxScroller::easeTimerId); // starts the clock
    EXPECT_EQ (scroller.getViewPositionX(), 0);

    clock.now += 200;
    scroller.timerCallback (SxScroller::easeTimerId);
    EXPECT_EQ (scroller.getViewPositionX(), 353); // sine out: 500 * sin(pi / 4)

    // Now 450 ms in. The 200 ms above were half of the sine's quarter turn, so the whole run is
    // 400 ms and the position stops at the target.
    clock.now += 250;
    scroller.timerCallback (SxScroller::easeTimerId);
    EXPECT_EQ (scroller.getViewPositionX(), 500);
    EXPECT_FALSE (scroller.isTimerRunning (SxScroller::easeTimerId));
}

TEST_F (ScrollerFixture, EasedScrollToWhereTheViewIsDoesNothing)
{
    struct Case
    {
        const char* what;
        int startX, targetX;
    };

    // The furthest position is 1000 - 300 = 700, so 900 is limited to 700 and -50 to 0. Each
    // target then equals its start, and no timer may be started.
    const Case cases[] = { { "the current position", 200, 200 }, { "past the end", 700, 900 }, { "before the start", 0, -50 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        scroller.setViewPosition (c.startX, 0);
        EXPECT_FALSE (scroller.scrollToAnimated (c.targetX, 0, false, false));
        EXPECT_FALSE (scroller.isTimerRunning (SxScroller::easeTimerId));
    }
}

TEST_F (ScrollerFixture, TellsItsCallbackWhenTheViewMoves)
{
    struct Watcher : SxScrollerCallback
    {
        juce::Rectangle<int> last;
        void scrollerMoved (SxScroller*, const juce::Rectangle<int>& area) override { last = area; }
    } watcher;

    scroller.callback = &watcher;
    scroller.setViewPosition (150, 0);
    EXPECT_EQ (watcher.last, juce::Rectangle<int> (150, 0, 300, 60));
    // The watcher is a local that dies before the fixture's scroller, so the pointer must not stay
    // behind.
    scroller.callback = nullptr;
}

/*
 * Checks the scrolling column as a whole: how its scroller, inner component and controller are
 * sized from the rows, which rows receive update, and when a new layout is animated. Rows are
 * created with new and handed to the column, which then owns them until they are removed. Layout
 * follows an explicit relayout call after the rows are added. The animated case replaces the
 * animator's clock, so its end can be checked to the millisecond.
 */
#include "widgets/SxLayoutComponent.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// A row of fixed height that logs its updates. Each update appends the tag as a decimal digit, so
// tags 1, 2, 3 turn 0 into 1, 12 and 123, which records order and count in one number. Tags must
// stay single digits, and the log must outlive the row. Without a log an update does nothing.
struct BoundRow : SxComponent
{
    explicit BoundRow (int height, int* log = nullptr, int id = 0) : SxComponent ("row"), updates (log), tag (id) { setSize (100, height); }
    void update() override
    {
        if (updates != nullptr)
            *updates = *updates * 10 + tag;
    }
    int* updates;
    int tag;
};
} // namespace

TEST (SxLayoutComponent, ColumnSizesFromItsRows)
{
    for (bool fullWidth : { false, true })
    {
        SCOPED_TRACE (fullWidth ? "full width" : "room for the scroll bar");
        SxLayoutComponent column (fullWidth, true);
        column.setSize (300, 400);
        auto* a = new BoundRow (40);
        auto* b = new BoundRow (60);
        column.addControl (a, false);
        column.addControl (b, false);
        column.relayout();

        EXPECT_EQ (column.scroller->getBounds(), juce::Rectangle<int> (0, 0, 300, 400));
        // The first 10 is the top margin and the second the spacing between the rows, 120 in
        // total. The inner component adds 5 below that, giving 125.
        EXPECT_EQ (column.controller->getContentHeight(), 10 + 40 + 10 + 60);
        EXPECT_EQ (column.inside->getHeight(), column.controller->getContentHeight() + 5);

        if (fullWidth)
        {
            EXPECT_EQ (column.inside->getWidth(), 300);
            EXPECT_EQ (column.controller->getBounds(), juce::Rectangle<int> (0, 0, 300, 125));
        }
        else
        {
            // Leaving room for the scroll bar takes 8 from the width of 300. The rows get 13 less
            // than that, 279, starting at 5.
            EXPECT_EQ (column.inside->getWidth(), 292);
            EXPECT_EQ (column.controller->getBounds(), juce::Rectangle<int> (5, 0, 279, 125));
            EXPECT_EQ (a->getWidth(), column.inside->getWidth() - 13);
        }
    }
}

TEST (SxLayoutComponent, UpdateReachesEveryBoundRowInOrder)
{
    int log = 0;
    SxLayoutComponent column (false, true);
    column.setSize (300, 400);
    column.addControl (new BoundRow (40, &log, 1), false);
    column.addAndMakeVisible (new BoundRow (40, &log, 2));
    // This row goes to the top of the layout but is still updated last: updates follow the order
    // of adding, not the order on screen.
    column.insertAtTop (new BoundRow (40, &log, 3), false);
    auto* removed = new BoundRow (40, &log, 4);
    column.appendControl (removed, false);
    column.removeControl (removed);
    // Removing a row hands it back to the caller, who has to delete it. Its tag 4 must not appear
    // in the log.
    delete removed;

    column.update();
    EXPECT_EQ (log, 123);
}

TEST (SxLayoutComponent, WithoutScrollBarTheColumnDoesNotDrag)
{
    SxLayoutComponent column (false, false);
    EXPECT_FALSE (column.scroller->isVerticalScrollBarShown());
    EXPECT_FALSE (column.scroller->dragScrolling);

    SxLayoutComponent scrolling (false, true);
    EXPECT_TRUE (scrolling.scroller->isVerticalScrollBarShown());
    EXPECT_FALSE (scrolling.scroller->isHorizontalScrollBarShown());
    EXPECT_EQ (scrolling.scroller->getScrollBarThickness(), 10);
    EXPECT_FALSE (scrolling.scroller->horizontal);
}

TEST (SxLayoutComponent, ShrinkingAnimatesGrowingResizesAtOnce)
{
    SxLayoutComponent column (true, true);
    column.setSize (300, 400);
    auto* a = new BoundRow (40);
    auto* b = new BoundRow (100);
    column.addControl (a, false);
    column.addControl (b, false);
    column.relayout();
    // 10 + 40 + 10 + 100 = 160 for the content, plus 5. With b at 200 this becomes 265, and with b
    // at 50 it becomes 115.
    EXPECT_EQ (column.inside->getHeight(), 165);

    // Growing: the column is resized before the rows move. (A row's layout
    // expression holds its height until the row lets go of it.)
    b->setPositioner (nullptr);
    b->setSize (300, 200);
    column.relayoutAnimated (200, true);
    EXPECT_EQ (column.inside->getHeight(), 265);
    EXPECT_FALSE (column.animator.isAnimating());

    // Shrinking: the column follows over the duration plus 400 ms.
    corvane::test::ManualClock clock;
    // From here time moves by hand and the timer callback is called directly. The total is 200 +
    // 400 = 600 ms, so the animation still runs at 300 + 299 = 599 and ends one millisecond later.
    column.animator.setClock (clock.function());
    b->setPositioner (nullptr);
    b->setSize (300, 50);
    column.relayoutAnimated (200, true);
    EXPECT_EQ (column.inside->getHeight(), 265);
    EXPECT_TRUE (column.animator.isAnimating (column.inside));
    EXPECT_TRUE (column.animator.isAnimating (column.controller));

    clock.now += 300;
    column.animator.timerCallback();
    EXPECT_NE (column.inside->getHeight(), 115);
    clock.now += 299;
    column.animator.timerCallback();
    EXPECT_TRUE (column.animator.isAnimating (column.inside));

    clock.now += 1;
    column.animator.timerCallback();
    EXPECT_FALSE (column.animator.isAnimating());
    EXPECT_EQ (column.inside->getHeight(), 115);
    EXPECT_EQ (column.controller->getHeight(), 115);

    // The rows are moved by the controller's own animator, which did not get the manual clock and
    // needs the message loop. Row b ends at 10 + 40 + 10 = 60.
    ASSERT_TRUE (corvane::test::runMessageLoopUntil ([&]
                                                     { return ! column.controller->animator.isAnimating() && b->getY() == 60; },
                                                     corvane::test::hangGuardMs));
}

/*
 * Checks where the layout controller puts its rows and which per-row settings it remembers. Rows
 * are added first and, unless a call lays them out itself, placed by relayout; the expected
 * positions add up the top margin of 10, the row heights, the spacing of 10 and any extra space.
 * Further tests cover insertion, rows that keep their own bounds, column rows, lookup by name and
 * the state left after clearing or deletion.
 */
#include "widgets/SxLayoutController.h"
#include "WidgetTestSupport.h"
#include "framework_changes/RelativeLayout.h"
#include "widgets/SxSlider.h"

#include <gtest/gtest.h>

namespace
{
// A controller 300 wide with spacing 10 and top margin 10, and rows it does not own
// until it lays them out.
struct ControllerFixture : ::testing::Test
{
    ControllerFixture()
    {
        controller.topMargin = 10;
        controller.setSize (300, 1000);
    }

    // The width of 120 is a starting value that differs from the controller's 300, so a stretched
    // row shows that the layout reached it.
    juce::Component* row (int height, const juce::String& name = {})
    {
        auto* c = new juce::Component (name);
        c->setSize (120, height);
        return c;
    }

    SxLayoutController controller { 10 };
};
} // namespace

TEST_F (ControllerFixture, StacksRowsWithSpacing)
{
    auto* a = row (45);
    auto* b = row (60);
    auto* c = row (30);
    for (auto* r : { a, b, c })
        controller.append (r, false);

    controller.relayout();
    EXPECT_EQ (a->getBounds(), juce::Rectangle<int> (0, 10, 300, 45));
    // Each top is the previous bottom plus the spacing: 10 + 45 + 10 = 65, then 65 + 60 + 10 =
    // 135. The content ends with the last row at 165.
    EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (0, 65, 300, 60));
    EXPECT_EQ (c->getBounds(), juce::Rectangle<int> (0, 135, 300, 30));
    EXPECT_EQ (controller.getContentHeight(), 165);

    // Rows follow the controller's width through their layout expressions.
    controller.setSize (250, 1000);
    EXPECT_EQ (b->getWidth(), 250);

    controller.animateToLayout (0, 9);
    // On this path the spacing after the last row counts too, 165 + 10 = 175, although the rows
    // stay where they were.
    EXPECT_EQ (controller.getContentHeight(), 175);
    EXPECT_EQ (c->getY(), 135);
}

TEST_F (ControllerFixture, ExtraSpaceAndTransparentRows)
{
    auto* a = row (45);
    auto* b = row (60);
    auto* c = row (30);
    for (auto* r : { a, b, c })
        controller.append (r, false);

    controller.setSpaceBefore (b, 7);
    controller.setSpaceAfter (b, 3);
    controller.relayout();
    // Extra space adds to the normal spacing: 65 + 7 = 72 for b, then 72 + 60 + 3 + 10 = 145 for
    // c.
    EXPECT_EQ (b->getY(), 72);
    EXPECT_EQ (c->getY(), 145);
    EXPECT_EQ (controller.getContentHeight(), 175);

    // A transparent row is placed but takes no room in relayout, yet counts in
    // the computed height.
    b->setAlpha (0.0f);
    controller.relayout();
    EXPECT_EQ (b->getY(), 72);
    // Row c moves up to where b would start without its extra space, 10 + 45 + 10 = 65, so b's
    // height and both of its extras are left out. The content then ends at 65 + 30 = 95.
    EXPECT_EQ (c->getY(), 65);
    EXPECT_EQ (controller.getContentHeight(), 95);
    EXPECT_EQ (controller.computeContentHeight (true), 175);
}

TEST_F (ControllerFixture, ZeroHighRowsBecomeFortyFive)
{
    auto* flat = row (0);
    // addControl lays out at once, so the replaced height can be read directly; append below needs
    // relayout first.
    controller.addControl (flat, false);
    EXPECT_EQ (flat->getBounds().getHeight(), 45);
    EXPECT_EQ (flat->getWidth(), 300);

    auto* later = row (0);
    controller.append (later, false);
    controller.relayout();
    EXPECT_EQ (later->getHeight(), 45);
}

TEST_F (ControllerFixture, InsertPositions)
{
    struct Case
    {
        const char* what;
        int anchorIndex; // -1: an anchor that is not in the list
        int expectedIndex;
    };

    const Case cases[] = { { "anchor at 3", 3, 3 }, { "anchor at 0", 0, 0 }, { "anchor at 1", 1, 1 }, { "anchor missing", -1, 5 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SxLayoutController list (10);
        // No relayout runs in this loop, so the rows stay the property of this array. The inserted
        // component is on the stack and is taken out again after each step.
        juce::OwnedArray<juce::Component> rows;
        for (int i = 0; i < 5; ++i)
            list.append (rows.add (new juce::Component()), false);

        juce::Component outsider, inserted;
        auto* anchor = c.anchorIndex >= 0 ? rows[c.anchorIndex] : &outsider;
        // Inserting before an anchor takes over its index, and inserting after it gives the index
        // plus one: 3 and 4 for the anchor at 3. An unknown anchor puts the component at the end,
        // index 5 after five rows.
        list.insertBefore (&inserted, anchor, false);
        EXPECT_EQ (list.getControls().indexOf (&inserted), c.expectedIndex);
        list.remove (&inserted);

        list.insertAfter (&inserted, anchor, false);
        EXPECT_EQ (list.getControls().indexOf (&inserted), c.anchorIndex >= 0 ? c.anchorIndex + 1 : 5);
        list.remove (&inserted);
    }

    juce::Component top;
    juce::Component a;
    controller.append (&a, false);
    controller.insertAtTop (&top, false);
    EXPECT_EQ (controller.getControls().indexOf (&top), 0);
    // Both components live on the stack, so they leave the list before they go out of scope.
    controller.clear();
}

TEST_F (ControllerFixture, KeepOwnBoundsReplacesOnlyTheTop)
{
    auto* kept = row (40);
    corvane::setBoundsFromExpression (*kept, "20, 0, left + 100, top + 40");
    controller.append (row (45), false);
    controller.append (kept, true);
    controller.relayout();

    // Of the four parts only the second is replaced, by 10 + 45 + 10 = 65. Right and bottom refer
    // to left and top, so the size stays 100 x 40.
    EXPECT_EQ (kept->getBounds(), juce::Rectangle<int> (20, 65, 100, 40));
    EXPECT_EQ (corvane::getBoundsExpression (*kept), "20, 65,  left + 100,  top + 40");

    // An expression that does not have four parts leaves the row at the new top.
    auto* odd = row (20);
    corvane::setBoundsFromExpression (*odd, "7, 0, left + 50");
    // Without its positioner the row is free of the expression, and the bounds set next can hold.
    odd->setPositioner (nullptr);
    odd->setBounds (7, 0, 50, 20);
    controller.append (odd, true);
    controller.relayout();
    // The next top is 65 + 40 + 10 = 115. The row's own x of 7 is lost as well.
    EXPECT_EQ (odd->getPosition(), juce::Point<int> (0, 115));
}

TEST_F (ControllerFixture, ClearKeepsOwnBoundsMarksOfLiveControls)
{
    juce::Component kept;
    controller.append (&kept, true);
    controller.setSpaceBefore (&kept, 5);
    controller.clear();
    EXPECT_TRUE (controller.getControls().isEmpty());
    // The mark for own bounds survives clear, while the extra space falls back to 0.
    EXPECT_TRUE (controller.keepsOwnBounds (&kept));
    EXPECT_EQ (controller.getSpaceBefore (&kept), 0);
}

TEST_F (ControllerFixture, ANewControlInheritsNothingFromADeletedOne)
{
    auto* old = row (30);
    controller.append (old, true);
    controller.setSpaceBefore (old, 40);
    controller.setSpaceAfter (old, 20);
    controller.relayout();
    auto* address = old;
    // Deleting a row is enough to take it out of the list and drop its settings; the controller is
    // not told by the test.
    delete old;
    EXPECT_TRUE (controller.getControls().isEmpty());

    // A control later created at the same address looks these up; only the
    // address is used as a key here.
    EXPECT_EQ (controller.getSpaceBefore (address), 0);
    EXPECT_EQ (controller.getSpaceAfter (address), 0);
    EXPECT_FALSE (controller.keepsOwnBounds (address));

    auto* fresh = row (30);
    controller.append (fresh, false);
    controller.relayout();
    // A leftover extra space of 40 would have put this row at 50.
    EXPECT_EQ (fresh->getY(), 10);
}

TEST_F (ControllerFixture, TwoAndThreeColumnRows)
{
    auto* left = row (30);
    auto* right = row (40);
    controller.addTwoColumns (left, right, false);
    controller.relayout();

    auto* combined = left->getParentComponent();
    ASSERT_NE (combined, nullptr);
    EXPECT_EQ (combined->getBounds(), juce::Rectangle<int> (0, 10, 300, 40));
    // The columns share what the gap of 10 leaves, (300 - 10) / 2 = 145, so the right one starts
    // at 155. The combined row is as high as the taller column, 40, and the shorter one keeps its
    // 30.
    EXPECT_EQ (left->getBounds(), juce::Rectangle<int> (0, 0, 145, 30));
    EXPECT_EQ (right->getBounds(), juce::Rectangle<int> (155, 0, 145, 40));

    auto* first = row (34);
    auto* second = row (34);
    auto* third = row (34);
    controller.addThreeColumns (first, second, third, false);
    controller.relayout();
    // The three columns meet without gaps at 105 and 200 and fill the width: 105 + 95 + 100 = 300.
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (0, 10, 105, 34));
    EXPECT_EQ (second->getBounds(), juce::Rectangle<int> (105, 10, 95, 34));
    EXPECT_EQ (third->getBounds(), juce::Rectangle<int> (200, 10, 100, 34));
}

TEST_F (ControllerFixture, FindsControlsAndSlidersByName)
{
    auto* plain = row (20, "strength");
    auto* slider = new SxSlider ("strength", nullptr);
    controller.append (plain, false);
    controller.append (slider, false);
    controller.relayout();

    // Both components carry the same name. The general lookup returns the one appended first,
    // whatever its type, while the slider lookup passes over it.
    EXPECT_EQ (controller.findControl ("strength"), plain);
    EXPECT_EQ (controller.findSlider ("strength"), slider);
    EXPECT_EQ (controller.findSlider ("missing"), nullptr);
}

TEST_F (ControllerFixture, AnimatedRelayoutEndsAtTheTargets)
{
    auto* a = row (45);
    auto* b = row (60);
    controller.append (a, false);
    controller.append (b, false);
    controller.relayout();

    controller.setSpaceBefore (a, 20);
    controller.startAnimatedRelayout (100, true);
    // Waits for the position and for an idle animator, as b could be at its target while something
    // else still moves. The target is 10 + 20 + 45 + 10 = 85.
    ASSERT_TRUE (corvane::test::runMessageLoopUntil ([&]
                                                     { return b->getY() == 85 && ! controller.animator.isAnimating(); },
                                                     corvane::test::hangGuardMs));
    EXPECT_EQ (a->getBounds(), juce::Rectangle<int> (0, 30, 300, 45));
    EXPECT_EQ (controller.getContentHeight(), 30 + 45 + 10 + 60 + 10);
}

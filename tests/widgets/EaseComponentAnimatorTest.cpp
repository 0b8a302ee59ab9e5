/*
 * Runs the component animator against a ManualClock instead of real time. A test starts an
 * animation, moves the clock, calls timerCallback itself and then compares bounds, alpha and the
 * list of running tasks with values worked out by hand. The fixture shares one clock, one animator
 * and one box inside a parent that is not on screen; tests that need a real window, a linked
 * neighbour or an animator of their own build them locally. The clock must move before the
 * callback, because a callback at an unchanged time makes no progress.
 */
#include "widgets/EaseComponentAnimator.h"
#include "WidgetTestSupport.h"
#include "widgets/SxComponent.h"

#include <gtest/gtest.h>

using corvane::test::ManualClock;

namespace
{
struct ChangeCounter : juce::ChangeListener
{
    int count = 0;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
};

struct AnimatorFixture : ::testing::Test
{
    AnimatorFixture()
    {
        animator.setClock (clock.function());
        parent.setSize (400, 300);
        parent.addAndMakeVisible (box);
        box.setBounds (0, 0, 100, 50);
        animator.addChangeListener (&changes);
    }

    // Members are destroyed in reverse order, so the counter dies before the animator and has to
    // be unregistered here.
    ~AnimatorFixture() override { animator.removeChangeListener (&changes); }

    void tick (juce::uint32 ms)
    {
        clock.now += ms;
        animator.timerCallback();
    }

    ManualClock clock;
    EaseComponentAnimator animator;
    ChangeCounter changes;
    juce::Component parent, box;
};
} // namespace

TEST_F (AnimatorFixture, MovesAlongTheCurveAndEndsAtTheTarget)
{
    const juce::Rectangle<int> target (100, 50, 200, 100);
    animator.animateComponent (&box, target, 0.5f, 100, false, 0.5, 0.5, 3);
    EXPECT_TRUE (animator.isAnimating (&box));
    EXPECT_TRUE (animator.isTimerRunning());

    // The left edge moves 100 * 0.25 = 25 and the top 50 * 0.25 = 12.5, giving 12. The bottom edge
    // goes from 50 to 75, which leaves a height of 75 - 12 = 63. Alpha drops by a quarter of 0.5,
    // to 0.875.
    tick (50); // quadratic in: a quarter of the way at half time
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (25, 12, 125, 63));
    EXPECT_NEAR (box.getAlpha(), 0.875f, 1.0f / 255.0f); // alpha is kept in 8 bits

    // The clock now stands at 110 of 100 ms, so running past the end must land exactly on the
    // target and stop the timer.
    tick (60);
    EXPECT_EQ (box.getBounds(), target);
    EXPECT_NEAR (box.getAlpha(), 0.5f, 1.0f / 255.0f);
    EXPECT_FALSE (animator.isAnimating());
    EXPECT_FALSE (animator.isTimerRunning());
}

TEST_F (AnimatorFixture, RestartKeepsOneTaskAndStartsFromWhereTheComponentIs)
{
    animator.animateComponent (&box, { 200, 0, 100, 50 }, 1.0f, 100, false, 0, 0, 1);
    tick (50);
    // Halfway in time, not in distance. The box must have left 0, or the way back to 0 below would
    // have nothing to move.
    const auto halfway = box.getX();
    EXPECT_GT (halfway, 0);

    animator.animateComponent (&box, { 0, 0, 100, 50 }, 1.0f, 100, false, 0, 0, 1);
    EXPECT_TRUE (animator.isAnimating (&box));
    EXPECT_EQ (animator.getComponentDestination (&box), juce::Rectangle<int> (0, 0, 100, 50));

    // Change messages are delivered through the message queue, so the count means something only
    // after a flush.
    ASSERT_TRUE (corvane::test::flushMessageQueue());
    EXPECT_EQ (changes.count, 1); // one task added, none added again

    // The second animation began at 50 ms and runs to 150 ms, counted from the restart and not
    // from the first start.
    tick (100);
    EXPECT_EQ (box.getX(), 0);
    EXPECT_FALSE (animator.isAnimating());
}

TEST_F (AnimatorFixture, ZeroDurationFinishesOnFirstTickAfterTimePasses)
{
    // A duration of 0 must behave like 1 ms: still pending while no time has passed, finished one
    // millisecond later.
    for (int duration : { 0, 1 })
    {
        box.setBounds (0, 0, 100, 50);
        animator.animateComponent (&box, { 10, 10, 20, 20 }, 1.0f, duration, false, 0, 0, 0);
        animator.timerCallback(); // no time has passed yet
        EXPECT_TRUE (animator.isAnimating (&box));
        tick (1);
        EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (10, 10, 20, 20));
        EXPECT_FALSE (animator.isAnimating (&box));
    }
}

TEST_F (AnimatorFixture, AlreadyThereEndsWithoutIntermediateBounds)
{
    struct MoveCounter : juce::ComponentListener
    {
        int moves = 0;
        void componentMovedOrResized (juce::Component&, bool, bool) override { ++moves; }
    } counter;

    box.addComponentListener (&counter);
    animator.animateComponent (&box, box.getBounds(), 1.0f, 200, false, 0, 0, 4);
    // Only 10 of 200 ms have passed, yet the task ends, because bounds and alpha already match the
    // target.
    tick (10);
    EXPECT_FALSE (animator.isAnimating());
    EXPECT_EQ (counter.moves, 0);
    // The box belongs to the fixture and outlives this local listener, so it must not keep a
    // pointer to it.
    box.removeComponentListener (&counter);
}

TEST_F (AnimatorFixture, FadesInAndOut)
{
    animator.fadeIn (&box, 100); // visible at alpha 1 already
    EXPECT_FALSE (animator.isAnimating());

    animator.fadeOut (&box, 0);
    EXPECT_FALSE (box.isVisible());
    EXPECT_FALSE (animator.isAnimating());

    animator.fadeIn (&box, 100);
    EXPECT_TRUE (box.isVisible());
    // The fade starts from alpha 0 as soon as the call returns, before any tick, so the box does
    // not flash up opaque.
    EXPECT_EQ (box.getAlpha(), 0.0f);
    tick (50);
    EXPECT_GT (box.getAlpha(), 0.0f);
    EXPECT_LT (box.getAlpha(), 1.0f);
    tick (60);
    EXPECT_EQ (box.getAlpha(), 1.0f);
}

TEST_F (AnimatorFixture, FadeOutOnScreenUsesAProxyThatDiesWithItsParent)
{
    corvane::test::TestWindow window;
    auto* owner = new SxComponent ("owner");
    window.addAndMakeVisible (owner);
    owner->setBounds (0, 0, 200, 200);
    auto* row = new juce::Component();
    owner->addAndMakeVisible (row);
    row->setBounds (0, 0, 100, 40);

    animator.fadeOut (row, 100);
    EXPECT_FALSE (row->isVisible());
    ASSERT_TRUE (animator.isAnimating (row));
    EXPECT_EQ (owner->getNumChildComponents(), 2); // the row and its stand-in

    tick (50);
    // The parent goes first; the animator must not touch the stand-in or the row.
    delete owner;
    tick (60);
    EXPECT_FALSE (animator.isAnimating());
}

TEST_F (AnimatorFixture, AMoveMayDeleteTheAnimator)
{
    struct Owner : juce::Component
    {
        std::unique_ptr<EaseComponentAnimator> animator = std::make_unique<EaseComponentAnimator>();
        void moved() override
        {
            // The placement at x 0 below leaves the animator alone; the first animated step to the
            // right destroys it from inside its own callback.
            if (getX() > 0)
                animator.reset();
        }
    } owner;

    ManualClock ownClock;
    owner.animator->setClock (ownClock.function());
    owner.setBounds (0, 0, 10, 10);
    juce::Component other;
    other.setBounds (0, 0, 10, 10);
    // A second task means the animator has more than one entry to deal with when it is destroyed.
    owner.animator->animateComponent (&other, { 50, 0, 10, 10 }, 1.0f, 100, false, 0, 0, 1);
    owner.animator->animateComponent (&owner, { 50, 0, 10, 10 }, 1.0f, 100, false, 0, 0, 1);

    ownClock.now += 50;
    owner.animator->timerCallback(); // deletes the animator while it ticks
    EXPECT_EQ (owner.animator, nullptr);
}

TEST_F (AnimatorFixture, LinkedTaskReachesDownToTheLinkedComponent)
{
    EaseComponentAnimatorLinkedBottomToTopComponent linkedAnimator;
    linkedAnimator.setClock (clock.function());
    juce::Component panel, below;
    parent.addAndMakeVisible (panel);
    parent.addAndMakeVisible (below);
    panel.setBounds (0, 0, 100, 100);
    below.setBounds (0, 200, 100, 50);

    // The top edge follows the curve while the bottom edge is held at the linked component's top,
    // 200. At half time the top is at 12, so the panel is 188 high. At the end the height is 200 -
    // 50 = 150, and the 10 in the target has no effect.
    linkedAnimator.animateLinkedComponent (&panel, { 0, 50, 100, 10 }, 1.0f, 100, false, 0, 0, 3, &below);
    clock.now += 50;
    linkedAnimator.timerCallback();
    EXPECT_EQ (panel.getY(), 12);
    EXPECT_EQ (panel.getBottom(), 200);

    clock.now += 60;
    linkedAnimator.timerCallback();
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 50, 100, 150));
}

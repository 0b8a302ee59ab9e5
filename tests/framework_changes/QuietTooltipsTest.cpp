#include "framework_changes/QuietTooltips.h"
#include "support/HalvesWindow.h"
#include "support/TempHome.h"
#include "support/XInput.h"

#include <gtest/gtest.h>

using corvane::QuietTooltipWindow;
using corvane::test::flushMessageQueue;
using corvane::test::hangGuardMs;
using corvane::test::reportPointerOver;
using corvane::test::runMessageLoopUntil;
namespace x11 = corvane::test::x11;

namespace
{
bool waitForTip (const QuietTooltipWindow& tips)
{
    return runMessageLoopUntil ([&]
                                { return tips.isVisible(); },
                                hangGuardMs);
}

// A turn of the wheel as the window system reports it at the middle of a component.
bool reportWheelOver (juce::Component& over)
{
    auto* peer = over.getPeer();
    if (peer == nullptr)
        return false;

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = -0.25f;
    peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse,
                            peer->getComponent().getLocalPoint (&over, over.getLocalBounds().getCentre()).toFloat(),
                            juce::Time::currentTimeMillis(),
                            wheel);
    return true;
}
} // namespace

// The pointer resting on a component with a tip brings it up after the delay; once it
// is up, or the pointer rests where there is none, nothing waits any more.
TEST (QuietTooltipWindow, FollowsThePointerAndRestsWhenItDoes)
{
    corvane::test::HalvesWindow<juce::TextButton> halves;
    auto& withTip = halves.left;
    auto& plain = halves.right;
    withTip.setTooltip ("Save it");

    QuietTooltipWindow tips (1);
    EXPECT_FALSE (tips.isWaitingToShow());
    // Tips show while the program is in front.
    ASSERT_TRUE (x11::focusWindow (halves.window));

    ASSERT_TRUE (reportPointerOver (withTip));
    EXPECT_TRUE (tips.isWaitingToShow());
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return tips.isVisible(); },
                                      hangGuardMs));
    EXPECT_EQ (tips.getTipShowing(), "Save it");
    EXPECT_FALSE (tips.isWaitingToShow());

    // Where there is no tip, none is shown and none is waited for.
    reportPointerOver (plain);
    EXPECT_FALSE (tips.isVisible());
    EXPECT_FALSE (tips.isWaitingToShow());

    reportPointerOver (withTip);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return tips.isVisible(); },
                                      hangGuardMs));

    // A click takes it down, and moving on the same component does not bring it back.
    reportPointerOver (withTip, juce::ModifierKeys::leftButtonModifier);
    reportPointerOver (withTip);
    EXPECT_FALSE (tips.isVisible());
    EXPECT_FALSE (tips.isWaitingToShow());
}

// The components of every window have their tips: a call-out box in the window beside
// its content, and a window of its own made after the tooltip window, each reached from
// a component of the first window whose tip is up.
TEST (QuietTooltipWindow, CoversTheComponentsOfEveryWindow)
{
    for (const bool ownWindow : { true, false })
    {
        SCOPED_TRACE (ownWindow ? "a window of its own" : "a call-out box");
        corvane::test::HalvesWindow<juce::TextButton> halves;
        halves.left.setTooltip ("Save it");
        QuietTooltipWindow tips (1);
        ASSERT_TRUE (x11::focusWindow (halves.window));

        juce::TextButton elsewhere;
        elsewhere.setTooltip ("Over there");
        elsewhere.setSize (120, 40);
        std::unique_ptr<juce::Component> holder;
        if (ownWindow)
        {
            auto window = std::make_unique<juce::DocumentWindow> ("other", juce::Colours::black, juce::DocumentWindow::allButtons, true);
            window->setContentNonOwned (&elsewhere, true);
            window->setTopLeftPosition (600, 50);
            window->setVisible (true);
            holder = std::move (window);
        }
        else
        {
            // Pointing at the right half's top right corner, clear of the left half.
            holder = std::make_unique<juce::CallOutBox> (elsewhere, halves.window.getLocalArea (&halves.right, juce::Rectangle<int> (180, 5, 10, 10)), &halves.window);
        }
        ASSERT_FALSE (holder->getScreenBounds().intersects (halves.left.getScreenBounds()));

        ASSERT_TRUE (reportPointerOver (halves.left));
        ASSERT_TRUE (waitForTip (tips));

        ASSERT_TRUE (reportPointerOver (elsewhere));
        EXPECT_TRUE (tips.isVisible());
        EXPECT_EQ (tips.getTipShowing(), "Over there");

        if (auto* window = dynamic_cast<juce::DocumentWindow*> (holder.get()))
            window->clearContentComponent();
        holder.reset();
    }
}

// A tip whose text changes while the pointer rests on it comes up with the new text;
// while a modal component blocks it, it has none, and once that ends it is back.
TEST (QuietTooltipWindow, FollowsTheTextOfTheComponentItRestsOn)
{
    corvane::test::HalvesWindow<juce::TextButton> halves;
    halves.left.setTooltip ("Save it");
    QuietTooltipWindow tips (1);
    ASSERT_TRUE (x11::focusWindow (halves.window));
    // Nothing else reports the pointer meanwhile (the window's own moves, made up once
    // it is shown).
    ASSERT_TRUE (flushMessageQueue());

    ASSERT_TRUE (reportPointerOver (halves.left));
    ASSERT_TRUE (tips.isWaitingToShow());
    halves.left.setTooltip ("Save it as...");
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! tips.isWaitingToShow(); },
                                      hangGuardMs));
    EXPECT_TRUE (tips.isVisible());
    EXPECT_EQ (tips.getTipShowing(), "Save it as...");

    juce::Component busy;
    busy.enterModalState (false);
    EXPECT_FALSE (tips.isVisible());
    busy.exitModalState (0);
    EXPECT_TRUE (waitForTip (tips));
    EXPECT_EQ (tips.getTipShowing(), "Save it as...");
}

// A press takes the tip down until the pointer moves on from where it was pressed and
// rests again: a modal state that comes and goes with the click's work, which reports
// the pointer leaving and entering again, brings nothing back. Pressed once the tip was
// up, or before it came; the pointer and the click are the X server's.
TEST (QuietTooltipWindow, APressKeepsTheTipDownUntilThePointerMovesOnAndRests)
{
    for (const bool tipUpFirst : { true, false })
    {
        SCOPED_TRACE (tipUpFirst ? "tip up first" : "pressed at once");
        corvane::test::HalvesWindow<juce::TextButton> halves;
        auto& button = halves.left;
        button.setTooltip ("Undo");
        // Pressed at once: the tip is not due before the press.
        QuietTooltipWindow tips (tipUpFirst ? 1 : hangGuardMs);
        ASSERT_TRUE (x11::focusWindow (halves.window));

        const auto centre = button.getScreenBounds().getCentre();
        ASSERT_TRUE (x11::movePointer (centre));
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return button.isOver(); },
                                          hangGuardMs));
        if (tipUpFirst)
        {
            ASSERT_TRUE (waitForTip (tips));
        }

        ASSERT_TRUE (x11::clickAndWait (centre));
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown(); },
                                          hangGuardMs));
        EXPECT_FALSE (tips.isVisible());

        {
            juce::Component busy;
            busy.enterModalState (false);
            busy.exitModalState (0);
        }
        ASSERT_TRUE (flushMessageQueue());
        EXPECT_FALSE (tips.isVisible());
        EXPECT_FALSE (tips.isWaitingToShow());

        // A pixel on, the tip comes once the pointer rests.
        tips.setMillisecondsBeforeTipAppears (1);
        ASSERT_TRUE (x11::movePointer (centre.translated (1, 0)));
        EXPECT_TRUE (waitForTip (tips));
        EXPECT_EQ (tips.getTipShowing(), "Undo");
    }
}

// The tip window is asked of the window system as the framework's tooltip window asks
// for its own: with a drop shadow, temporary, taking no keys and no clicks.
TEST (QuietTooltipWindow, ItsWindowIsTheFrameworksKind)
{
    corvane::test::HalvesWindow<juce::TextButton> halves;
    const auto at = halves.left.getScreenBounds().getCentre();

    juce::TooltipWindow framework (nullptr, hangGuardMs);
    framework.displayTip (at, "Save it");
    ASSERT_NE (framework.getPeer(), nullptr);

    QuietTooltipWindow tips (hangGuardMs);
    tips.displayTip (at, "Save it");
    ASSERT_NE (tips.getPeer(), nullptr);
    EXPECT_NE (tips.getPeer()->getStyleFlags() & juce::ComponentPeer::windowHasDropShadow, 0);
    EXPECT_EQ (tips.getPeer()->getStyleFlags(), framework.getPeer()->getStyleFlags());
}

// No tip while another program's window has the focus: one that is up goes when it
// takes it, and none comes or is waited for while it keeps it. Once a click brings the
// program in front again, the tip comes when the pointer rests. The pointer, the clicks
// and the focus are the X server's, the focus taken by a window of another client.
TEST (QuietTooltipWindow, NoTipWhileAnotherProgramIsInFront)
{
    corvane::test::HalvesWindow<juce::TextButton> halves;
    auto& button = halves.left;
    button.setTooltip ("Save it");
    QuietTooltipWindow tips (1);
    const auto onButton = button.getScreenBounds().getCentre(), elsewhere = halves.right.getScreenBounds().getCentre();
    // Once the toolkit has taken in the move, the button under the pointer knows it.
    const auto moveOnto = [] (juce::Button& target, juce::Point<int> at)
    {
        return x11::movePointer (at) && runMessageLoopUntil ([&]
                                                             { return target.isOver(); },
                                                             hangGuardMs);
    };
    const auto clickInFront = [&]
    {
        return x11::clickAndWait (elsewhere) && runMessageLoopUntil ([]
                                                                     { return ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() && juce::Process::isForegroundProcess(); },
                                                                     hangGuardMs);
    };

    ASSERT_TRUE (clickInFront());
    // As in the program, a component of the window has the keys.
    ASSERT_NE (juce::Component::getCurrentlyFocusedComponent(), nullptr);
    ASSERT_TRUE (moveOnto (button, onButton));
    ASSERT_TRUE (waitForTip (tips));

    x11::ScopedCover other (juce::Rectangle<int> (900, 700, 100, 100), juce::Colours::red);
    ASSERT_TRUE (other.takeFocus());
    ASSERT_TRUE (runMessageLoopUntil ([]
                                      { return ! juce::Process::isForegroundProcess(); },
                                      hangGuardMs));
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return ! tips.isVisible(); },
                                      hangGuardMs));

    ASSERT_TRUE (moveOnto (halves.right, elsewhere));
    ASSERT_TRUE (moveOnto (button, onButton.translated (1, 0)));
    EXPECT_FALSE (tips.isVisible());
    EXPECT_FALSE (tips.isWaitingToShow());

    ASSERT_TRUE (clickInFront());
    ASSERT_TRUE (moveOnto (button, onButton));
    EXPECT_TRUE (waitForTip (tips));
    EXPECT_EQ (tips.getTipShowing(), "Save it");
}

// A turn of the wheel takes the tip down, and it comes back once the wheel has rested
// for the delay, the pointer where it was; after a press it stays down until the
// pointer moves on.
TEST (QuietTooltipWindow, AWheelTurnTakesTheTipDownForTheDelay)
{
    corvane::test::HalvesWindow<juce::TextButton> halves;
    halves.left.setTooltip ("Save it");
    QuietTooltipWindow tips (1);
    ASSERT_TRUE (x11::focusWindow (halves.window));
    ASSERT_TRUE (reportPointerOver (halves.left));
    ASSERT_TRUE (waitForTip (tips));

    ASSERT_TRUE (reportWheelOver (halves.left));
    EXPECT_FALSE (tips.isVisible());
    ASSERT_TRUE (tips.isWaitingToShow());
    EXPECT_TRUE (waitForTip (tips));
    EXPECT_EQ (tips.getTipShowing(), "Save it");

    reportPointerOver (halves.left, juce::ModifierKeys::leftButtonModifier);
    reportPointerOver (halves.left);
    ASSERT_FALSE (tips.isVisible());
    reportWheelOver (halves.left);
    EXPECT_FALSE (tips.isVisible());
    EXPECT_FALSE (tips.isWaitingToShow());
}

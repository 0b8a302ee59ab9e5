#include "framework_changes/QuietTooltips.h"
#include "support/HalvesWindow.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using corvane::QuietTooltipWindow;
using corvane::test::hangGuardMs;
using corvane::test::runMessageLoopUntil;

// The pointer resting on a component with a tip brings it up after the delay; once it
// is up, or the pointer rests where there is none, nothing waits any more.
TEST (QuietTooltipWindow, FollowsThePointerAndRestsWhenItDoes)
{
    corvane::test::HalvesWindow<juce::TextButton> halves;
    auto& withTip = halves.left;
    auto& plain = halves.right;
    withTip.setTooltip ("Save it");

    QuietTooltipWindow tips (halves.content, 1);
    EXPECT_FALSE (tips.isWaitingToShow());

    ASSERT_TRUE (halves.reportPointerOver (withTip));
    EXPECT_TRUE (tips.isWaitingToShow());
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return tips.isVisible(); },
                                      hangGuardMs));
    EXPECT_EQ (tips.getTipShowing(), "Save it");
    EXPECT_FALSE (tips.isWaitingToShow());

    // Where there is no tip, none is shown and none is waited for.
    halves.reportPointerOver (plain);
    EXPECT_FALSE (tips.isVisible());
    EXPECT_FALSE (tips.isWaitingToShow());

    halves.reportPointerOver (withTip);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return tips.isVisible(); },
                                      hangGuardMs));

    // A click takes it down, and moving on the same component does not bring it back.
    halves.reportPointerOver (withTip, juce::ModifierKeys::leftButtonModifier);
    halves.reportPointerOver (withTip);
    EXPECT_FALSE (tips.isVisible());
    EXPECT_FALSE (tips.isWaitingToShow());
}

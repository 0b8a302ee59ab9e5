#include "framework_changes/PointerCheck.h"
#include "support/HalvesWindow.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using corvane::test::reportPointerOver;
using corvane::test::runMessageLoopUntil;

namespace
{
// Runs the message loop until everything posted so far has been handled.
bool handlePostedMessages()
{
    bool handled = false;
    juce::MessageManager::callAsync ([&handled]
                                     { handled = true; });
    return runMessageLoopUntil ([&handled]
                                { return handled; },
                                corvane::test::hangGuardMs);
}
} // namespace

TEST (PointerPositionCheck, AnEntryReportedAwayFromThePointerIsCorrected)
{
    corvane::test::HalvesWindow<> halves;
    auto& left = halves.left;
    auto& right = halves.right;

    const corvane::PointerPositionCheck check (halves.window);
    auto mouse = juce::Desktop::getInstance().getMainMouseSource();

    // The pointer really rests on the right half, and the window knows it.
    juce::Desktop::setMousePosition (right.getScreenBounds().getCentre());
    ASSERT_EQ (juce::Desktop::getMousePosition(), right.getScreenBounds().getCentre());
    ASSERT_TRUE (reportPointerOver (right));
    ASSERT_TRUE (handlePostedMessages());
    ASSERT_EQ (mouse.getComponentUnderMouse(), &right);

    // The window is told of an entry on the left half, where the pointer is not.
    reportPointerOver (left);
    ASSERT_EQ (mouse.getComponentUnderMouse(), &left);
    ASSERT_TRUE (handlePostedMessages());
    EXPECT_EQ (mouse.getComponentUnderMouse(), &right);
}

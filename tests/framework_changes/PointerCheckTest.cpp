#include "framework_changes/PointerCheck.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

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
    juce::DocumentWindow window ("main", juce::Colours::black, juce::DocumentWindow::allButtons, true);
    juce::Component content, left, right;
    content.setSize (400, 200);
    content.addAndMakeVisible (left);
    content.addAndMakeVisible (right);
    left.setBounds (0, 0, 200, 200);
    right.setBounds (200, 0, 200, 200);
    window.setContentNonOwned (&content, true);
    window.setTopLeftPosition (50, 50);
    window.setVisible (true);

    const corvane::PointerPositionCheck check;
    auto mouse = juce::Desktop::getInstance().getMainMouseSource();

    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    // As the window system reports the pointer at a point of the window.
    const auto report = [peer] (juce::Component& over)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                peer->getComponent().getLocalPoint (&over, over.getLocalBounds().getCentre()).toFloat(),
                                juce::ModifierKeys::currentModifiers.withoutMouseButtons(),
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };

    // The pointer really rests on the right half, and the window knows it.
    juce::Desktop::setMousePosition (right.getScreenBounds().getCentre());
    ASSERT_EQ (juce::Desktop::getMousePosition(), right.getScreenBounds().getCentre());
    report (right);
    ASSERT_TRUE (handlePostedMessages());
    ASSERT_EQ (mouse.getComponentUnderMouse(), &right);

    // The window is told of an entry on the left half, where the pointer is not.
    report (left);
    ASSERT_EQ (mouse.getComponentUnderMouse(), &left);
    ASSERT_TRUE (handlePostedMessages());
    EXPECT_EQ (mouse.getComponentUnderMouse(), &right);

    window.clearContentComponent();
}

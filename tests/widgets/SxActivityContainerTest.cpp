/*
 * Checks the activity card: its fixed size and child layout, the stepwise rotation of its
 * indicator, and the pace of the indicator's timer. Rotation is tested by calling the timer
 * callback directly, while the pace test runs the message loop and compares the steps taken with
 * the time elapsed.
 */
#include "widgets/SxActivityContainer.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

TEST (SxActivityContainer, CardLayoutAndTitle)
{
    SxActivityContainer card;
    EXPECT_EQ (card.getWidth(), 236);
    EXPECT_EQ (card.getHeight(), 169);

    card.setTitle ("Saving...");
    EXPECT_EQ (card.getTitle(), "Saving...");

    juce::Label* label = nullptr;
    for (auto* child : card.getChildren())
        if (child->getName() == "SxActivityContainerTitleLabel")
            label = dynamic_cast<juce::Label*> (child);
    ASSERT_NE (label, nullptr);
    // Wider than the card, centred on 0.5 / 0.8 of it.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (-32, 124, 300, 23));
    EXPECT_EQ (label->getJustificationType(), juce::Justification::centred);

    EXPECT_EQ (card.getIndicator()->getBounds(), juce::Rectangle<int> (65, 15, 100, 100));
    // The indicator lies above the title and background.
    EXPECT_EQ (card.getChildComponent (card.getNumChildComponents() - 1), card.getIndicator());
}

TEST (SxActivityContainer, IndicatorTurnsInSixteenSteps)
{
    SxActivityContainer card;
    auto* indicator = card.getIndicator();
    // This test does not run the message loop, so the started timer adds no steps of its own to
    // the direct calls below.
    card.startIndicator();
    EXPECT_TRUE (indicator->isRunning());

    // Eighteen ticks go past one full turn: tick 0 has angle 0, tick 16 is back at 0 and tick 17
    // repeats the first step.
    for (int tick = 0; tick < 18; ++tick)
    {
        indicator->timerCallback();
        // A step is a sixteenth of a turn, 22.5 degrees. The pivot is the indicator's centre in
        // the card: 65 + 50 and 15 + 50.
        const auto expected = juce::AffineTransform::rotation ((float) (tick % 16) * 0.3926991f, 115.0f, 65.0f);
        const auto actual = indicator->getTransform();
        EXPECT_NEAR (actual.mat00, expected.mat00, 1.0e-5f) << tick;
        EXPECT_NEAR (actual.mat01, expected.mat01, 1.0e-5f) << tick;
        EXPECT_NEAR (actual.mat02, expected.mat02, 1.0e-3f) << tick;
        EXPECT_NEAR (actual.mat12, expected.mat12, 1.0e-3f) << tick;
    }

    // The still picture keeps the last angle while the timer runs on.
    const auto before = indicator->getTransform();
    card.setIndicatorImageVariant (true);
    indicator->timerCallback();
    EXPECT_EQ (indicator->getTransform(), before);

    card.stopIndicator();
    EXPECT_FALSE (indicator->isRunning());
}

TEST (SxActivityContainer, TicksComeEveryFiftyMilliseconds)
{
    SxActivityContainer card;
    auto* indicator = card.getIndicator();
    card.startIndicator();

    const auto start = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (corvane::test::runMessageLoopUntil ([&]
                                                     { return indicator->getStep() >= 2; }));
    const auto elapsed = juce::Time::getMillisecondCounter() - start;

    // Roughly one step per 50 ms: never more than the time allows (a busy machine
    // only makes the allowance larger).
    EXPECT_LE (indicator->getStep(), (int) elapsed / 50 + 1);
}

/*
 * Checks that a click anywhere on a checkbox row toggles it and tells the listener once, while
 * setting the state from code stays silent. Clicks travel through a test window, and the log notes
 * the sender and its state during each call.
 */
#include "widgets/SxCheckbox.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct ChangeLog : SxControlChangedCallback
{
    juce::Array<juce::Component*> sources;
    juce::Array<bool> states;
    void controlChanged (juce::Component* source) override
    {
        sources.add (source);
        // Read inside the callback, so the log is right only if the box changes its state before
        // telling.
        states.add (dynamic_cast<SxCheckbox*> (source)->isChecked());
    }
};
} // namespace

TEST (SxCheckbox, ClickAnywhereOnTheRowTogglesAndNotifiesOnce)
{
    corvane::test::TestWindow window (300, 100);
    ChangeLog log;
    auto* box = new SxCheckbox ("showToolTips", "Show Tool Tips", &log);
    window.addAndMakeVisible (box);
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (0, 0, 190, 31));
    EXPECT_FALSE (box->isChecked());

    // On the box picture, then on the caption.
    for (auto point : { juce::Point<int> (10, 15), juce::Point<int> (100, 15) })
    {
        window.press (*box, point, 1000);
        window.release (*box, point, 1020);
    }

    EXPECT_EQ (log.states, (juce::Array<bool> { true, false }));
    EXPECT_EQ (log.sources, (juce::Array<juce::Component*> { box, box }));
    delete box;
}

TEST (SxCheckbox, SetCheckedNeverNotifies)
{
    ChangeLog log;
    SxCheckbox box ("renderingModeCheckbox", "Fast", &log);
    // Repeated values are included because setting the same state twice must not toggle it.
    for (bool state : { true, true, false, false, true })
    {
        box.setChecked (state);
        EXPECT_EQ (box.isChecked(), state);
    }
    EXPECT_TRUE (log.sources.isEmpty());

    SxCheckbox alone ("alone", "No listener", nullptr);
    // Calls the click handler directly to show that it copes with a null listener.
    alone.buttonClicked (alone.button);
    EXPECT_TRUE (alone.isChecked());
}

TEST (SxCheckbox, CaptionSitsBetweenBoxAndRowEnd)
{
    SxCheckbox box ("c", "Caption", nullptr);
    EXPECT_EQ (box.label->getName(), "SxPanelComponentTitleLabel");
    EXPECT_EQ (box.label->getX(), 32);
    // The caption ends 32 pixels before the 190 pixel row does, matching its left inset.
    EXPECT_EQ (box.label->getRight(), 158);
    EXPECT_EQ (box.label->getBottom(), 31);
    EXPECT_EQ (box.button->getBounds(), box.getLocalBounds());
}

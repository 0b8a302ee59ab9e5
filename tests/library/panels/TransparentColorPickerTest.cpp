/*
 * Exercises the transparent colour picker inside a small panel host, both with its call-out and
 * with its dialog. The fixture builds a picker on the heap, places it in the panel area and
 * connects it to a receiver that records each report; the tests delete the picker themselves.
 * Colours go in through the selector's change message, clicks and keys go in through the window or
 * straight to the picker's handlers, and the results are read from the recorded reports, the open
 * state and the painted pixels.
 */
#include "library/host/PanelTestHost.h"
#include "library/panels/SxTransparentColorPicker.h"
#include "widgets/SxPanelComponent.h"

#include <gtest/gtest.h>

using corvane::argbBytes;
using corvane::test::PanelHostFixture;

namespace
{
struct ColourReceiver : SxColorPickerCallback
{
    void colorChanged (juce::Button* picker, juce::uint32 colour) override { reports.push_back ({ picker, colour }); }
    std::vector<std::pair<juce::Button*, juce::uint32>> reports;
};

struct PickerFixture : PanelHostFixture
{
    // As the user leaves it: one change message with the final colour.
    static void choose (SxColorPicker& picker, juce::Colour colour)
    {
        // The silent set followed by a synchronous message gives one report, already delivered on
        // return, so the tests can check it without running a message loop.
        picker.selector->setCurrentColour (colour, juce::dontSendNotification);
        picker.selector->sendSynchronousChangeMessage();
    }

    // The caller has to delete the returned picker, since a JUCE parent doesn't own its children.
    // The fixed 23 px size matters to the tests that read single pixels.
    SxTransparentColorPicker* make (juce::Colour colour, bool dialogMode)
    {
        auto* picker = new SxTransparentColorPicker ("bubbleColor", colour, juce::Colours::white, true, dialogMode);
        panelArea.addAndMakeVisible (picker);
        picker->setBounds (10, 10, 23, 23);
        picker->callback = &receiver;
        return picker;
    }

    ColourReceiver receiver;
};
} // namespace

TEST_F (PickerFixture, ClearColourShowsTheCheckerBoardAndReportsItsAlpha)
{
    auto* picker = make (juce::Colour (0x00ff0000), false);
    EXPECT_EQ (picker->selector->getCurrentColour().getAlpha(), 0);

    // 2 x 2 checks starting one pixel up and left, inside the two outlines.
    const auto a = pixelOf (*picker, 3, 3), b = pixelOf (*picker, 5, 3);
    EXPECT_TRUE ((a == juce::Colours::white && b == juce::Colours::black) || (a == juce::Colours::black && b == juce::Colours::white));

    // Reports flow while the selector is open.
    clickOn (*picker, { 5, 5 });
    ASSERT_TRUE (picker->isOpen());
    choose (*picker, juce::Colour (0x00123456));
    ASSERT_EQ (receiver.reports.size(), 1u);
    EXPECT_EQ (receiver.reports[0].first, picker);
    // A fully transparent colour keeps its red, green and blue in the report and isn't reduced to
    // zero.
    EXPECT_EQ (receiver.reports[0].second, argbBytes (0, 0x12, 0x34, 0x56));
    delete picker;
}

TEST_F (PickerFixture, EscapeReportsTheSelectorColourOnce)
{
    auto* picker = make (juce::Colour (0x80102030), false);
    // The picker was never opened, so Escape reports the selector's colour whether or not it is on
    // show. True means the key was used; the letter gives false, so it can go on to other
    // handlers.
    EXPECT_TRUE (picker->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), picker));
    EXPECT_FALSE (picker->keyPressed (juce::KeyPress ('a'), picker));
    ASSERT_EQ (receiver.reports.size(), 1u);
    EXPECT_EQ (receiver.reports[0].second, argbBytes (0x80, 0x10, 0x20, 0x30));
    delete picker;
}

TEST_F (PickerFixture, DisabledPickerIgnoresClicksAndPaintsDimGreyUnlessClear)
{
    struct Case
    {
        juce::uint32 colour;
        bool grey;
    };
    // Only zero alpha escapes the grey. The half-transparent 0x80ff0000 is painted the same opaque
    // grey as the solid red.
    const Case cases[] = { { 0xffff0000, true }, { 0x80ff0000, true }, { 0x00ff0000, false } };

    for (const auto& c : cases)
    {
        auto* picker = make (juce::Colour (c.colour), false);
        picker->setActive (false);
        clickOn (*picker, { 5, 5 });
        EXPECT_FALSE (picker->isOpen());
        // Moves the pointer off the picker before the pixel is read, so that the colour isn't
        // affected by the mouse being over it.
        window.move (view, { 300, 300 }, time + 50);
        const auto centre = pixelOf (*picker, 11, 11);
        EXPECT_EQ (centre == juce::Colour (0xff696969), c.grey) << juce::String::toHexString ((int) c.colour);
        delete picker;
    }
}

TEST_F (PickerFixture, WhileTheDialogIsOpenOnlyDoneActs)
{
    auto* picker = make (juce::Colour (0xff00ff00), true);
    picker->buttonClicked (picker);
    ASSERT_TRUE (picker->isOpen());
    ASSERT_NE (picker->doneButton, nullptr);

    // The chip again: nothing.
    picker->buttonClicked (picker);
    EXPECT_TRUE (picker->isOpen());
    EXPECT_TRUE (receiver.reports.empty());

    choose (*picker, juce::Colour (0x40000000));
    // The choice above has already been reported live; clearing it leaves only the report made by
    // Done to be counted.
    receiver.reports.clear();
    picker->buttonClicked (picker->doneButton);
    EXPECT_FALSE (picker->isOpen());
    ASSERT_EQ (receiver.reports.size(), 1u);
    EXPECT_EQ (receiver.reports[0].second, argbBytes (0x40, 0, 0, 0));
    delete picker;
}

TEST_F (PickerFixture, DeletingThePickerWithItsDialogOpenIsClean)
{
    auto* picker = make (juce::Colour (0xff00ff00), true);
    picker->buttonClicked (picker);
    ASSERT_TRUE (picker->isOpen());
    juce::Component::SafePointer<juce::Component> panel (picker->dialogPanel.get());
    delete picker;
    EXPECT_EQ (panel, nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (PickerFixture, CallOutOpensWithoutAModalLoop)
{
    auto* picker = make (juce::Colour (0xff0000ff), false);
    clickOn (*picker, { 5, 5 });
    ASSERT_TRUE (picker->isOpen());
    // While the call-out is open the picker is registered with the host to intercept input, in
    // place of a modal loop.
    EXPECT_EQ (host.intercept, picker);
    choose (*picker, juce::Colour (0x20ffffff));
    ASSERT_EQ (receiver.reports.size(), 1u);
    EXPECT_EQ (receiver.reports.back().second, argbBytes (0x20, 255, 255, 255));
    delete picker;
    // Deleting the open picker must also clear this registration, or the host would keep a pointer
    // to a deleted component.
    EXPECT_EQ (host.intercept, nullptr);
}

// The picker's full-window "Select Color" dialog on the program's real main window.

#include "library/host/LibraryTestHost.h"
#include "library/panels/SxTransparentColorPicker.h"
#include "widgets/ColourBytes.h"
#include "widgets/SxAlertComponent.h"
#include "widgets/SxPanelComponent.h"

#include <gtest/gtest.h>

using corvane::argbBytes;
using corvane::test::LibraryHost;
using corvane::test::LibraryHostFixture;

namespace
{
struct ColourReceiver : SxColorPickerCallback
{
    void colorChanged (juce::Button* picker, juce::uint32 colour) override { reports.push_back ({ picker, colour }); }
    std::vector<std::pair<juce::Button*, juce::uint32>> reports;
};

struct SelectColorDialogFixture : LibraryHostFixture
{
    void SetUp() override
    {
        LibraryHostFixture::SetUp();
        // The last argument selects the full-window dialog; with false the picker opens a call-out
        // instead.
        picker = std::make_unique<SxTransparentColorPicker> ("bubbleColor", juce::Colour (0xff00ff00), juce::Colours::white, true, true);
        host.main().addAndMakeVisible (*picker);
        picker->setBounds (200, 200, 23, 23);
        picker->callback = &receiver;
    }

    // The main component deletes its children, so the picker, owned here, has to leave it first or
    // it would be deleted twice.
    void TearDown() override { picker.reset(); }

    // The user dragging in the selector: one change message per step.
    void choose (juce::Colour colour)
    {
        // The colour is set silently and the message then sent by hand, so the picker has handled
        // exactly one change by the time this returns.
        picker->selector->setCurrentColour (colour, juce::dontSendNotification);
        picker->selector->sendSynchronousChangeMessage();
    }

    // Declared before the picker and so destroyed after it, as the picker keeps a plain pointer to
    // it.
    ColourReceiver receiver;
    std::unique_ptr<SxTransparentColorPicker> picker;
};
} // namespace

TEST_F (SelectColorDialogFixture, FillsTheMainComponentWithoutBecomingModal)
{
    auto& main = host.main();
    host.click (*picker);
    ASSERT_TRUE (picker->isOpen());

    auto* dialog = picker->dialogPanel.get();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getParentComponent(), &main);
    EXPECT_EQ (dialog->getBounds(), main.getLocalBounds());
    ASSERT_NE (dialog->titleLabel, nullptr);
    EXPECT_EQ (dialog->titleLabel->getText(), "Select Color");
    EXPECT_EQ (picker->selector->getParentComponent(), dialog);
    // The selector leaves the lowest 100 px free for the OK button.
    EXPECT_EQ (picker->selector->getBounds(), juce::Rectangle<int> (0, 0, main.getWidth(), main.getHeight() - 100));

    auto* done = picker->doneButton;
    ASSERT_NE (done, nullptr);
    EXPECT_EQ (done->getParentComponent(), dialog);
    EXPECT_EQ (done->getName(), "sxAlertDoneButton");
    const auto picture = corvane::blueDialogButtonImage();
    // The button is half the picture's size, centred across at nine tenths of the height. The
    // tolerance of 1 px allows for rounding to whole pixels.
    EXPECT_EQ (done->getWidth(), picture.getWidth() / 2);
    EXPECT_EQ (done->getHeight(), picture.getHeight() / 2);
    EXPECT_NEAR (done->getBounds().getCentreX(), main.getWidth() / 2, 1);
    EXPECT_NEAR (done->getBounds().getCentreY(), main.getHeight() * 0.9, 1);
    auto* caption = LibraryHost::find<juce::Label> (*done, "doneLabel");
    ASSERT_NE (caption, nullptr);
    EXPECT_EQ (caption->getText(), "OK");
    bool captionTakesClicks = true, childrenTakeClicks = true;
    caption->getInterceptsMouseClicks (captionTakesClicks, childrenTakeClicks);
    // The caption lies over the button, so it must let clicks through or pressing the text would
    // not press OK.
    EXPECT_FALSE (captionTakesClicks);

    // Not modal: nothing entered, nothing blocks the rest of the window.
    EXPECT_TRUE (main.entered.empty());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_TRUE (receiver.reports.empty());
}

TEST_F (SelectColorDialogFixture, ReportsLiveAndOnceMoreWhenOkIsClicked)
{
    host.click (*picker);
    ASSERT_TRUE (picker->isOpen());

    choose (juce::Colour (0x40102030));
    ASSERT_EQ (receiver.reports.size(), 1u);
    EXPECT_EQ (receiver.reports[0].first, picker.get());
    // The colour 0x40102030 splits into alpha 0x40, red 0x10, green 0x20 and blue 0x30. The alpha
    // is reported as chosen, not forced to opaque.
    EXPECT_EQ (receiver.reports[0].second, argbBytes (0x40, 0x10, 0x20, 0x30));

    // The chip again (the dialog covers it, so through the framework): nothing.
    host.triggerClick (*picker);
    EXPECT_TRUE (picker->isOpen());
    EXPECT_EQ (receiver.reports.size(), 1u);

    juce::Component::SafePointer<juce::Component> dialog (picker->dialogPanel.get());
    host.click (*picker->doneButton);
    // The dialog is gone as soon as the click returns, with no wait for the message loop. The
    // selector is only detached from it and stays with the picker for the next opening.
    EXPECT_EQ (dialog, nullptr);
    EXPECT_FALSE (picker->isOpen());
    EXPECT_EQ (picker->doneButton, nullptr);
    EXPECT_EQ (picker->selector->getParentComponent(), nullptr);
    // OK reports even though the colour hasn't changed since the live report, so a receiver must
    // cope with the same colour twice.
    ASSERT_EQ (receiver.reports.size(), 2u);
    EXPECT_EQ (receiver.reports[1].second, argbBytes (0x40, 0x10, 0x20, 0x30));

    // The chip shows the chosen colour and opens the dialog again, with the same selector.
    auto* selector = picker->selector.get();
    host.click (*picker);
    ASSERT_TRUE (picker->isOpen());
    EXPECT_EQ (picker->selector.get(), selector);
    EXPECT_EQ (picker->selector->getCurrentColour(), juce::Colour (0x40102030));
}

TEST_F (SelectColorDialogFixture, EscapeThroughTheWindowReportsOnce)
{
    host.click (*picker);
    ASSERT_TRUE (picker->isOpen());
    choose (juce::Colour (0x00ffffff));
    // Drops the live report of the choice above, so that the count below covers Escape alone.
    receiver.reports.clear();

    ASSERT_TRUE (host.focusWindow());
    // The picker handles Escape itself, so it needs the keyboard focus. The focus may arrive late,
    // hence the wait before the key is sent.
    picker->grabKeyboardFocus();
    ASSERT_TRUE (host.runUntil ([this]
                                { return host.holdWindowFocus() && picker->hasKeyboardFocus (false); }));
    EXPECT_TRUE (host.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_EQ (receiver.reports.size(), 1u);
    EXPECT_EQ (receiver.reports[0].second, argbBytes (0, 255, 255, 255));
    // Escape reports; only OK closes.
    EXPECT_TRUE (picker->isOpen());
}

TEST_F (SelectColorDialogFixture, TakeColourOnOpenReportsBeforeTheDialogShows)
{
    picker->reportOnOpen = true;
    // Set without a notification, so the picker's own colour remains the one it was built with
    // until the dialog opens and takes this one over.
    picker->selector->setCurrentColour (juce::Colour (0x80ff0000), juce::dontSendNotification);

    struct Probe : SxColorPickerCallback
    {
        void colorChanged (juce::Button*, juce::uint32 colour) override
        {
            reports.push_back (colour);
            // Asking the picker from inside the callback fixes the order: false here means that
            // the report came before the dialog counted as open.
            openAtReport.push_back (owner->isOpen());
        }
        SxColorPicker* owner = nullptr;
        std::vector<juce::uint32> reports;
        std::vector<bool> openAtReport;
    } probe;
    probe.owner = picker.get();
    picker->callback = &probe;

    host.click (*picker);
    ASSERT_EQ (probe.reports.size(), 1u);
    EXPECT_EQ (probe.reports[0], argbBytes (0x80, 255, 0, 0));
    EXPECT_FALSE (probe.openAtReport[0]);
    EXPECT_TRUE (picker->isOpen());
    EXPECT_EQ (picker->colour, juce::Colour (0x80ff0000));
}

TEST_F (SelectColorDialogFixture, DeletingThePickerTakesItsOpenDialogAlong)
{
    host.click (*picker);
    ASSERT_TRUE (picker->isOpen());
    juce::Component::SafePointer<juce::Component> dialog (picker->dialogPanel.get());
    // Read before the picker goes, as the button goes with it. The dialog fills the main component
    // from its origin, so the point is the same in both components' coordinates.
    const auto okCentre = picker->doneButton->getBounds().getCentre().toFloat();

    picker.reset();
    // The dialog is a child of the main component, yet the picker's destructor has to remove it;
    // left open, its OK button would call a deleted picker.
    EXPECT_EQ (dialog, nullptr);

    // Where OK was, the main window takes the click: nothing calls the dead picker.
    host.click (host.main(), okCentre);
    EXPECT_TRUE (host.settle());
    EXPECT_TRUE (receiver.reports.empty());
}

TEST_F (SelectColorDialogFixture, DisabledPickerOpensNothing)
{
    picker->setActive (false);
    host.click (*picker);
    EXPECT_FALSE (picker->isOpen());
    // An open dialog would have put its OK button somewhere below the main component, so finding
    // none shows that nothing was built there.
    EXPECT_EQ (LibraryHost::find (host.main(), "sxAlertDoneButton"), nullptr);
}

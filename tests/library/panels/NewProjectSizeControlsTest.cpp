/*
 * Drives a size tile and a number box with made-up mouse and key events and checks what they
 * report to one shared receiver. The fixture puts both in the panel area and links the box to a
 * wizard that is constructed but not built, because the box needs its preset-size flag. The
 * editor's notifications arrive through the message loop, so the box tests run settle() before
 * they check or go on.
 */
#include "library/host/PanelTestHost.h"
#include "library/panels/SxNewProjectSizeControls.h"
#include "library/panels/SxNewProjectWizard.h"
#include "widgets/SxColorComponent.h"
#include "widgets/SxLabel.h"

#include <gtest/gtest.h>

using corvane::test::PanelHostFixture;
using corvane::test::runMessageLoopUntil;

namespace
{
struct Receiver : SxControlChangedCallback
{
    void controlChanged (juce::Component* source) override { sources.push_back (source); }
    std::vector<juce::Component*> sources;
};

struct SizeControlsFixture : PanelHostFixture
{
    SizeControlsFixture()
    {
        panelArea.addAndMakeVisible (tile);
        tile.setBounds (10, 10, 55, 55);
        box.wizard = &wizard;
        box.buildBox();
        panelArea.addAndMakeVisible (box);
        box.setBounds (10, 100, 90, 20);
    }

    ~SizeControlsFixture() override
    {
        panelArea.removeChildComponent (&tile);
        panelArea.removeChildComponent (&box);
    }

    void type (const juce::String& text)
    {
        // Goes straight to the editor's handler, so no keyboard focus is needed; the character
        // serves as key code and as text.
        for (auto c : text)
            box.editor->keyPressed (juce::KeyPress (c, {}, c));
    }

    // The editor's posted notifications have been handled.
    static void settle()
    {
        // callAsync joins the end of the message queue, so once this callback runs the messages
        // posted before it have been delivered.
        bool done = false;
        juce::MessageManager::callAsync ([&done]
                                         { done = true; });
        EXPECT_TRUE (runMessageLoopUntil ([&done]
                                          { return done; }));
    }

    // Declared ahead of the tile and the box, which are given its address, so it is destroyed
    // after them.
    Receiver receiver;
    SxNewProjectImageSizeButton tile { "Square", &receiver };
    // Holds the preset-size flag the box reads.
    SxNewProjectWizard wizard { nullptr, {}, {}, {} };
    SxNewProjectTextBoxItem box { "2000", &receiver };
};
} // namespace

TEST_F (SizeControlsFixture, ASelectedTileIgnoresClicksUntilItIsReleasedAgain)
{
    EXPECT_EQ (tile.label->getText(), "Square");
    EXPECT_EQ (tile.label->getBounds(), tile.getLocalBounds());

    clickOn (tile, { 20, 20 });
    EXPECT_TRUE (tile.selected);
    EXPECT_FALSE (tile.pressed);
    ASSERT_EQ (receiver.sources.size(), 1u);
    EXPECT_EQ (receiver.sources[0], &tile);

    clickOn (tile, { 20, 20 });
    EXPECT_EQ (receiver.sources.size(), 1u);

    tile.setSelected (false, true);
    clickOn (tile, { 20, 20 });
    EXPECT_EQ (receiver.sources.size(), 2u);

    // Selected, the tile is filled in its colour.
    EXPECT_EQ (pixelOf (tile, 8, 8), juce::Colour (81, 196, 212));
}

TEST_F (SizeControlsFixture, AReleaseOutsideChoosesNothingAndKeepsThePressedLook)
{
    time += 100;
    window.press (tile, { 20, 20 }, time);
    window.drag (tile, { 80, 20 }, time + 10);
    EXPECT_FALSE (tile.pressed);
    window.drag (tile, { 30, 20 }, time + 20);
    EXPECT_TRUE (tile.pressed);
    // The release jumps to x = 90 with no drag event there, so pressed keeps the value that the
    // drag to x = 30 gave it.
    window.release (tile, { 90, 20 }, time + 30);

    EXPECT_TRUE (receiver.sources.empty());
    EXPECT_FALSE (tile.selected);
    EXPECT_TRUE (tile.pressed);
    EXPECT_EQ (pixelOf (tile, 8, 8), juce::Colour (80, 80, 80));

    // Clicks on a tile leave the keyboard focus where it is.
    EXPECT_FALSE (tile.getMouseClickGrabsKeyboardFocus());
}

TEST_F (SizeControlsFixture, TheBoxTakesFourDigitsOrSignsAndCommitsOnReturn)
{
    EXPECT_EQ (box.label->getText(), "2000");
    EXPECT_EQ (box.editor->getName(), "SxNewProjectTextBoxItemTextEditor");
    EXPECT_FALSE (box.editor->isVisible());

    clickOn (*box.label, { 5, 5 });
    ASSERT_TRUE (box.editor->isVisible());
    EXPECT_EQ (box.editor->getText(), "2000");
    // The user types once the editor is on screen.
    settle();

    box.editor->selectAll();
    // Letters are dropped and four characters are the limit: 1, 2, 3 and + get in, then 4 and 5
    // find the box full. The selection lets the first digit replace 2000, which already has four.
    type ("1a2b3+45");
    EXPECT_EQ (box.editor->getText(), "123+");
    settle();
    // Typing shows in the label at once.
    EXPECT_EQ (box.label->getText(), "123+");

    box.editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // Return is reported through the message loop, hence the wait; the settle() after it gives a
    // second report time to arrive and break the exact comparison.
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return ! receiver.sources.empty(); }));
    settle();
    EXPECT_EQ (receiver.sources, std::vector<juce::Component*> { &box });
    EXPECT_FALSE (box.editor->isVisible());
    EXPECT_FALSE (box.editHighlight->isVisible());
}

TEST_F (SizeControlsFixture, AFocusLossRightAfterAPresetSizeCommitsNothingOnce)
{
    for (const bool presetJustChosen : { true, false })
    {
        SCOPED_TRACE (presetJustChosen ? "after a preset" : "plain");
        receiver.sources.clear();
        box.startEditing();
        settle();
        // The first loss uses the flag up: with true it reports nothing and clears the flag, with
        // false it reports once. The second call must find the editing already ended, or the
        // cleared flag would let it report.
        wizard.presetSizeChosen = presetJustChosen;

        // As the framework reports the loss; hiding the editor then ends nothing twice.
        box.textEditorFocusLost (*box.editor);
        box.textEditorFocusLost (*box.editor);

        EXPECT_FALSE (box.editor->isVisible());
        EXPECT_FALSE (wizard.presetSizeChosen);
        EXPECT_EQ (receiver.sources.size(), presetJustChosen ? 0u : 1u);
    }
}

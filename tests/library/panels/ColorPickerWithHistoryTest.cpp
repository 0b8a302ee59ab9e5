/*
 * Exercises the panel row that joins a colour picker, 27 history chips and the buttons that add,
 * remove, reset, save and load palettes. The row edits the fixture's history and four colour bytes
 * through pointers. Picking a colour writes the bytes and tells the row's listener; a change in
 * the history comes back to the row as the history's own listener, which clears the palette name.
 * Saving and loading go through real palette files in a temporary home, with confirm questions
 * answered by the fixture.
 */
#include "library/host/PanelTestHost.h"
#include "library/panels/SxButtonVariants.h"
#include "library/panels/SxColorPalettes.h"
#include "library/panels/SxColorPickerWithHistory.h"
#include "presets/Confirm.h"
#include "support/ResourceLimits.h"
#include "widgets/ColorHistoryAddon.h"
#include "widgets/ColourBytes.h"
#include "widgets/SxColorPicker.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxLabel.h"
#include "widgets/SxNamingDialog.h"

#include <gtest/gtest.h>

#include <cstring>

using corvane::argbBytes;
using corvane::test::PanelHostFixture;
using corvane::test::runMessageLoopUntil;
using Colours = std::vector<juce::uint32>;

namespace
{
// The first component of that name anywhere below root.
juce::Component* findChild (juce::Component& root, const juce::String& name)
{
    // The direct children are checked before any of them is searched, so a near match wins over a
    // deeper one. Null means that the name occurs nowhere below root.
    for (auto* child : root.getChildren())
        if (child->getName() == name)
            return child;

    for (auto* child : root.getChildren())
        if (auto* found = findChild (*child, name))
            return found;

    return nullptr;
}

// Keeps each source in order, so the size of the list doubles as the count of notices.
struct Listener : SxControlChangedCallback
{
    void controlChanged (juce::Component* source) override { sources.push_back (source); }
    std::vector<juce::Component*> sources;
};

struct HistoryRowFixture : PanelHostFixture
{
    HistoryRowFixture()
    {
        // Red, green, a clear entry and blue: the clear one sits between real colours so that a
        // click on an unused chip can be tried. The rest is filled with zeros up to one entry per
        // chip.
        history.colours = { argbBytes (255, 200, 0, 0), argbBytes (255, 0, 200, 0), argbBytes (0, 0, 0, 0), argbBytes (255, 0, 0, 200) };
        history.colours.resize (27, 0);
        row = new SxLabelColorPickerWithColorHistory ("HandTintBrushColorPicker", "Brush Color", &history, colour, 1, false);
        watched = row;
        panelArea.addAndMakeVisible (row);
        // Set after construction, so the counts in the tests begin with the test's own first
        // action.
        row->listener = &listener;
    }

    // A test may have deleted the row already, and the safe pointer is then null. Otherwise the
    // row goes here, while the history and colour it points to still exist.
    ~HistoryRowFixture() override { delete watched.getComponent(); }

    // The bytes stand in the order alpha, red, green, blue. Copying them gives a value that
    // compares equal to argbBytes for the same channels, whatever the byte order of the machine.
    juce::uint32 modelColour() const
    {
        juce::uint32 value;
        std::memcpy (&value, colour, 4);
        return value;
    }

    // Gives null when the name is missing or belongs to something other than a button.
    juce::Button* button (const juce::String& name) { return dynamic_cast<juce::Button*> (findChild (*row, name)); }
    // The row hides its marker by alpha and not by visibility, so alpha is what has to be asked.
    bool markerShown() const { return row->marker->getAlpha() > 0.0f; }
    juce::String paletteText() const { return row->paletteLabel->getText(); }

    void answer (bool ok)
    {
        answerer.reset();
        answerer = std::make_unique<corvane::ScopedConfirmAnswerer> ([this, ok] (const juce::String& title, const juce::String&)
                                                                     {
                                                                         questions.add (title);
                                                                         return ok; });
    }

    corvane::test::TempHome home;
    ColorHistoryAddon history;
    juce::uint8 colour[4] = { 255, 10, 20, 30 };
    Listener listener;
    SxLabelColorPickerWithColorHistory* row = nullptr;
    juce::Component::SafePointer<SxLabelColorPickerWithColorHistory> watched;
    std::unique_ptr<corvane::ScopedConfirmAnswerer> answerer;
    juce::StringArray questions;
};
} // namespace

TEST_F (HistoryRowFixture, TheRowLaysOutItsChipsAndButtons)
{
    EXPECT_EQ (row->getBounds(), juce::Rectangle<int> (0, 0, 300, 200));
    ASSERT_EQ (row->chips.size(), 27);

    for (int i = 0; i < 27; ++i)
    {
        // Nine chips a row, 24 px apart across and 28 down: chip 10 is second in the second row,
        // at x 10 + 24 = 34 and y 90 + 28 = 118.
        EXPECT_EQ (row->chips[i]->getBounds(), juce::Rectangle<int> (10 + 24 * (i % 9), 90 + 28 * (i / 9), 20, 20)) << i;
        EXPECT_EQ (row->chips[i]->getName(), "colorButton" + juce::String (i));
    }

    EXPECT_EQ (row->picker->getName(), "HandTintBrushColorPickerColor");
    EXPECT_EQ (row->picker->getBounds(), juce::Rectangle<int> (10, 23, 35, 35));
    EXPECT_EQ (row->picker->getColor(), modelColour());
    EXPECT_EQ (row->paletteLabel->getBounds(), juce::Rectangle<int> (0, 64, 190, 23));
    EXPECT_EQ (button ("addColorButton")->getBounds(), juce::Rectangle<int> (55, 17, 22, 28));
    EXPECT_EQ (button ("resetToolButton")->getBounds(), juce::Rectangle<int> (210, 27, 24, 24));
    EXPECT_FALSE (row->removeButton->isEnabled());
    EXPECT_FALSE (markerShown());
    // The history is this row's to hear.
    EXPECT_EQ (history.listener, row);
}

TEST_F (HistoryRowFixture, AChipMakesItsColourTheRowsAndAClearChipDoesNothing)
{
    clickOn (*row->chips[1], { 10, 10 });
    EXPECT_EQ (modelColour(), argbBytes (255, 0, 200, 0));
    EXPECT_EQ (row->picker->getColor(), argbBytes (255, 0, 200, 0));
    EXPECT_TRUE (markerShown());
    // The marker is the chip's box grown by 1 px on each side: chip 1 at (34, 90), 20 wide, gives
    // (33, 89) and 22.
    EXPECT_EQ (row->marker->getBounds(), juce::Rectangle<int> (33, 89, 22, 22));
    EXPECT_TRUE (row->removeButton->isEnabled());
    ASSERT_EQ (listener.sources.size(), 1u);
    EXPECT_EQ (listener.sources[0], row);

    // Chip 2 holds the clear entry, so the click neither changes the colour nor sends a notice.
    clickOn (*row->chips[2], { 10, 10 });
    EXPECT_EQ (modelColour(), argbBytes (255, 0, 200, 0));
    EXPECT_EQ (listener.sources.size(), 1u);

    // The picker choosing the colour the row has sends nothing; another one clears the mark.
    row->colorChanged (row->picker, modelColour());
    EXPECT_EQ (listener.sources.size(), 1u);
    row->colorChanged (row->picker, argbBytes (255, 1, 2, 3));
    EXPECT_EQ (modelColour(), argbBytes (255, 1, 2, 3));
    // The colour no longer comes from a chip, so the marker goes and with it the remove button,
    // which needs a marked chip.
    EXPECT_FALSE (markerShown());
    EXPECT_FALSE (row->removeButton->isEnabled());
    EXPECT_EQ (listener.sources.size(), 2u);
}

TEST_F (HistoryRowFixture, AddingAndRemovingEditTheHistoryAndResetThePaletteName)
{
    row->paletteChosen ("Autumn", history.colours);
    EXPECT_EQ (paletteText(), "Color Palette : Autumn");

    clickOn (*button ("addColorButton"), { 5, 5 });
    // The new colour goes in at the front and the others move up by one, so red is now at index 1.
    EXPECT_EQ (history.colours[0], argbBytes (255, 10, 20, 30));
    EXPECT_EQ (paletteText(), "Color Palette : ");
    EXPECT_EQ (row->chips[0]->fillColour, juce::Colour (10, 20, 30));
    EXPECT_TRUE (markerShown());
    EXPECT_EQ (row->marker->getPosition(), juce::Point<int> (9, 89));

    // A colour the history holds leaves it alone but still marks the first chip.
    clickOn (*row->chips[1], { 5, 5 }); // the first red, now second
    // Hidden by hand, so that seeing it again can only be the work of the next click on add.
    row->marker->setAlpha (0.0f);
    // The row's colour is now the red at index 1. Adding it must not make a duplicate or reorder
    // the history, yet the marker goes to chip 0.
    const auto before = history.colours;
    clickOn (*button ("addColorButton"), { 5, 5 });
    EXPECT_EQ (history.colours, before);
    EXPECT_TRUE (markerShown());
    EXPECT_EQ (row->marker->getPosition(), juce::Point<int> (9, 89));

    clickOn (*row->removeButton, { 5, 5 });
    // Green moves down from index 2 to 1 to close the gap, and the last entry is clear.
    EXPECT_EQ (history.colours[1], argbBytes (255, 0, 200, 0));
    EXPECT_EQ (history.colours.back(), 0u);
    EXPECT_FALSE (markerShown());
    EXPECT_FALSE (row->removeButton->isEnabled());
}

TEST_F (HistoryRowFixture, AChosenPaletteReplacesTheHistoryAndNamesItself)
{
    listener.sources.clear();
    // The clock stands still at 0, so the fade begun by the palette cannot finish before it is
    // checked.
    row->animator.setClock ([]
                            { return (juce::uint32) 0; });
    row->paletteChosen ("Autumn", { argbBytes (255, 1, 1, 1), argbBytes (255, 2, 2, 2) });
    // The history takes the palette's length and is not padded back to 27, so the row must cope
    // with fewer colours than chips.
    EXPECT_EQ (history.colours, (Colours { argbBytes (255, 1, 1, 1), argbBytes (255, 2, 2, 2) }));
    EXPECT_EQ (paletteText(), "Color Palette : Autumn");
    EXPECT_EQ (listener.sources.size(), 1u);
    // The chips fade in anew.
    EXPECT_TRUE (row->animator.isAnimating (row->chipContainer));

    // A short palette leaves the other 25 chips clear and inert.
    EXPECT_EQ (row->chips[1]->fillColour, juce::Colour (2, 2, 2));
    EXPECT_EQ (row->chips[2]->frameColour.getAlpha(), 0);
    EXPECT_EQ (row->chips[26]->fillColour.getAlpha(), 0);
    const auto kept = modelColour();
    // Index 20 lies past the two entries, so the click must not read the history there.
    clickOn (*row->chips[20], { 5, 5 });
    EXPECT_EQ (modelColour(), kept);
    EXPECT_EQ (listener.sources.size(), 1u);
    EXPECT_TRUE (row->paletteLabel->isVisible());

    // A history report of any kind (here a project's) counts as an edit.
    history.readFromPropertySet (juce::PropertySet());
    EXPECT_EQ (paletteText(), "Color Palette : ");
    EXPECT_EQ (listener.sources.size(), 2u);
}

TEST_F (HistoryRowFixture, AnEmptyHistoryHidesTheLabelAndTheFrames)
{
    answer (true);
    // Marks a chip first, so that the reset has a marker to take away.
    clickOn (*row->chips[0], { 5, 5 });
    clickOn (*button ("resetToolButton"), { 5, 5 });
    EXPECT_EQ (questions, juce::StringArray ("Reset Color Palettes?"));
    EXPECT_EQ (history.colours, Colours (27, 0));
    EXPECT_FALSE (markerShown());
    EXPECT_FALSE (row->paletteLabel->isVisible());

    for (auto* chip : row->chips)
        EXPECT_EQ (chip->frameColour, juce::Colours::transparentBlack);

    // Cancel keeps the history.
    history.colours[0] = argbBytes (255, 5, 5, 5);
    answer (false);
    clickOn (*button ("resetToolButton"), { 5, 5 });
    EXPECT_EQ (history.colours[0], argbBytes (255, 5, 5, 5));
}

TEST_F (HistoryRowFixture, SavingWritesThePaletteAndNamesItOnceWritten)
{
    answer (false);
    // The row's handler is called directly, without a dialog. The answer set above is not used
    // yet, as no palette of this name exists and nothing is asked.
    row->nameEntered ("Autumn", nullptr);
    EXPECT_EQ (corvane::readColorPalette (corvane::getColorPaletteFile ("Autumn")), history.colours);
    EXPECT_EQ (paletteText(), "Color Palette : Autumn");
    EXPECT_EQ (listener.sources.size(), 1u);

    // Kept the old palette: the label does not claim the history was saved.
    row->paletteLabel->setText ("Color Palette : ", juce::dontSendNotification);
    row->nameEntered ("Autumn", nullptr);
    EXPECT_EQ (questions, juce::StringArray ("Overwrite Color Palette?"));
    EXPECT_EQ (paletteText(), "Color Palette : ");
    EXPECT_EQ (listener.sources.size(), 1u);
}

// On a full disk the palette and its thumbnail stay as they were, with nothing beside
// them; the user is told, and the label does not claim the palette was saved.
TEST_F (HistoryRowFixture, APaletteThatCannotBeSavedKeepsTheOldOneAndSaysSo)
{
    const auto palette = corvane::getColorPaletteFile ("Autumn");
    // Writes the files without going through the row, so neither the label nor the listener is
    // touched before the real attempt.
    ASSERT_TRUE (corvane::writeColorPaletteFiles (palette, history));
    const auto thumbnail = palette.withFileExtension ("jpg");
    juce::MemoryBlock paletteBefore, thumbnailBefore, paletteAfter, thumbnailAfter;
    ASSERT_TRUE (palette.loadFileAsData (paletteBefore) && thumbnail.loadFileAsData (thumbnailBefore));
    // The file must be larger than the limit set below, or the save would fit and nothing would
    // fail.
    ASSERT_GT (paletteBefore.getSize(), 1024u);
    const auto names = corvane::test::namesIn (palette.getParentDirectory());

    // Agreeing to the overwrite is needed for the save to get as far as writing.
    answer (true);
    history.colours[0] = argbBytes (255, 1, 2, 3);
    {
        // The limit lasts only for this block, so it is lifted before the checks run.
        const corvane::test::ScopedFileSizeLimit diskFull (1024);
        row->nameEntered ("Autumn", nullptr);
    }

    EXPECT_EQ (host.failures, juce::StringArray ("Save Color Palette: The palette \"Autumn\" could not be saved."));
    ASSERT_TRUE (palette.loadFileAsData (paletteAfter) && thumbnail.loadFileAsData (thumbnailAfter));
    EXPECT_TRUE (paletteAfter == paletteBefore);
    EXPECT_TRUE (thumbnailAfter == thumbnailBefore);
    EXPECT_EQ (corvane::test::namesIn (palette.getParentDirectory()), names);
    EXPECT_EQ (paletteText(), "Color Palette : ");
    EXPECT_TRUE (listener.sources.empty());
}

TEST_F (HistoryRowFixture, TheSaveButtonAsksForANameThatReachesTheRowOnlyWhileItLives)
{
    clickOn (*button ("saveButton"), { 5, 5 });
    // The dialog is searched for in the whole window, since it does not belong to the row and can
    // outlive it.
    auto* dialog = dynamic_cast<SxNamingDialog*> (findChild (window, "saveDialog"));
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->callback, row);

    // The fixture's safe pointer turns null with this, so its destructor does not delete the row
    // again.
    delete row;
    EXPECT_EQ (dialog->callback, nullptr);
    // Nor does the history call it any more.
    EXPECT_EQ (history.listener, nullptr);
    // Had the history kept its listener, this would call into the deleted row.
    history.addColor (argbBytes (255, 9, 9, 9));
    delete dialog;
}

TEST_F (HistoryRowFixture, TheSelectorsDoneReportClosesThePickersPopUp)
{
    clickOn (*row->picker, { 10, 10 });
    ASSERT_TRUE (row->picker->isOpen());
    // Called by hand in place of the selector, which reports this way when an edit ends.
    row->colourSelectorFinished();
    EXPECT_FALSE (row->picker->isOpen());
    // Closed, it has nothing to close.
    row->colourSelectorFinished();
}

TEST_F (HistoryRowFixture, ARowLeavesAHistoryThatListensToAnotherAlone)
{
    struct OtherReceiver : ColorHistoryChangedCallback
    {
    } otherReceiver;
    // The history has room for one listener, so this takes the row's place. On its way out the row
    // may clear the listener only if it is still the row itself.
    history.setListener (&otherReceiver);
    delete row;
    EXPECT_EQ (history.listener, &otherReceiver);
}

TEST_F (HistoryRowFixture, TheLoadButtonOpensThePaletteListForTheRow)
{
    history.colours = { argbBytes (255, 3, 3, 3) };
    ASSERT_TRUE (corvane::writeColorPaletteFiles (corvane::getColorPaletteFile ("Autumn"), history));
    // The history now differs from the saved palette, so getting 3, 3, 3 back proves that the file
    // was loaded.
    history.colours = { argbBytes (255, 4, 4, 4) };

    clickOn (*button ("loadButton"), { 5, 5 });
    // The list is reached from its scroller, which has a known name and sits two levels below it.
    auto* list = dynamic_cast<SxColorPaletteList*> (findChild (window, "ImageListScroller")->getParentComponent()->getParentComponent());
    ASSERT_NE (list, nullptr);
    list->buttonClicked (dynamic_cast<juce::Button*> (list->tileButtons[0]));
    EXPECT_EQ (paletteText(), "Color Palette : Autumn");
    EXPECT_EQ (history.colours, (Colours { argbBytes (255, 3, 3, 3) }));

    const juce::Component::SafePointer<SxColorPaletteList> gone (list);
    // Firing the timer here and running the loop lets the list delete itself within the test, so
    // none is left behind.
    list->timerCallback (SxColorPaletteList::deleteTimerId);
    EXPECT_TRUE (runMessageLoopUntil ([gone]
                                      { return gone == nullptr; }));
}

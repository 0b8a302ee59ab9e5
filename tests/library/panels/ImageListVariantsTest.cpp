/*
 * Exercises picture lists that either open from a main button or show their tiles in place: where
 * the tiles land, what a click selects and when the choice is reported. The tests build a list
 * from a PictureTable, set it up, call rebuild, click or call its parts, and compare the outcome
 * with what the shared recorder heard. Reports travel as posted messages, so the message loop has
 * to run before they are judged. Delays and animations are driven by hand, through timerCallback
 * and a manual clock, so that no test depends on real waiting time.
 */
#include "RowTestSupport.h"
#include "framework_changes/RelativeLayout.h"
#include "library/panels/SxImageListVariants.h"
#include "widgets/ColourBytes.h"
#include "widgets/ImageListParts.h"
#include "widgets/SxCallOutBox.h"
#include "widgets/SxCheckbox.h"
#include "widgets/SxColorPicker.h"
#include "widgets/SxPanelComponent.h"
#include "widgets/SxScroller.h"

#include <gtest/gtest.h>

using corvane::test::ChoiceRecorder;
using corvane::test::PictureTable;

namespace
{
// Shares one recorder and one settings file among the steps of a test. The file is removed both
// before and after, because the auto-close choice is stored in the settings and would otherwise
// carry over from one test to the next.
struct ListFixture : corvane::test::RowFixture
{
    ListFixture()
    {
        // The file has to go before openSettings, or the settings would start with values left by
        // an earlier run.
        settingsFile().deleteFile();
        host.openSettings();
    }

    ~ListFixture() override
    {
        // The order matters: lists go while the settings still exist, then the settings are
        // released, and the file is deleted last so that anything written while they close goes
        // with it.
        rows.clear();
        host.settings.reset();
        settingsFile().deleteFile();
    }

    static juce::File settingsFile() { return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Corvane Black & White/Corvane Black & White.plist"); }

    void setAutoClose (bool shouldClose) { corvane::writeShouldCloseImageList (shouldClose); }

    // A strip of the table's pictures, as its owner sets one up.
    SxHorizontalMobileImageList* makeStrip (const PictureTable& table, int rowCount, bool popUp, juce::uint32 inPanel = 0)
    {
        // The strip is returned before its parts exist. The caller runs rebuild itself, which
        // leaves room to set further fields first, as panelLayout is in the call-out test.
        auto* strip = new SxHorizontalMobileImageList ("strip", 0, inPanel);
        strip->setMemorySource (table.count(), table.data.data(), table.names.data(), table.sizes.data());
        strip->rows = rowCount;
        strip->popUp = popUp;
        strip->callback = &recorder;
        place (strip);
        // A pop-up strip takes up just its 50 by 50 button here, while a strip in place needs room
        // for the tiles themselves. Its height of 100 is what leads to the tile size of 80 checked
        // below.
        strip->setSize (popUp ? 50 : 280, popUp ? 50 : 100);
        return strip;
    }

    // The choices reported once posted messages have run.
    bool heard (const std::vector<int>& choices)
    {
        // Waiting for enough choices is not sufficient, since a surplus report could still be
        // queued. The flush lets it arrive and the exact comparison then fails. For an empty list
        // the wait is met at once, so the flush alone shows that nothing was reported.
        return corvane::test::runMessageLoopUntil ([&]
                                                   { return recorder.choices.size() >= choices.size(); })
               && corvane::test::flushMessageQueue() && recorder.choices == choices;
    }

    ChoiceRecorder recorder;
};

} // namespace

TEST_F (ListFixture, StripTilesRunInRowsThatAllFitTheScroller)
{
    struct Case
    {
        int count, rows;
    };

    // The counts include rows that do not fill up: 4 pictures in 3 rows need 2 columns and use
    // only two of the rows, and 5 in 3 leave the last row half empty.
    for (const auto& c : { Case { 3, 1 }, Case { 4, 3 }, Case { 5, 3 }, Case { 6, 2 } })
    {
        SCOPED_TRACE (juce::String (c.count) + " in " + juce::String (c.rows));
        PictureTable table (c.count);
        auto* strip = makeStrip (table, c.rows, true);
        strip->rebuild();

        // The band is 120 high; its scroller's height less 20.
        const int t = strip->tileSize;
        EXPECT_EQ (t, 120 - 27 - 5 - 20);
        auto* inner = strip->scroller->getViewedComponent();
        // Division rounded up, so a remainder gets its own column: 5 pictures in 3 rows give (5 +
        // 2) / 3 = 2 columns.
        const int columns = (c.count + c.rows - 1) / c.rows;
        EXPECT_EQ (inner->getWidth(), columns * (t + 15) + 15);
        ASSERT_EQ ((int) strip->tiles.size(), c.count);

        for (int i = 0; i < c.count; ++i)
        {
            const auto tile = strip->tiles[(size_t) i]->getBounds();
            // Tiles run left to right, then down. With t = 68 the step is 83 and a tile is 76
            // wide, which leaves 7 px between neighbours. In 2 columns, tile 3 sits in column 1 of
            // row 1, at x = 15 + 83 = 98 and y = 5 + 83 = 88.
            EXPECT_EQ (tile, juce::Rectangle<int> (15 + (i % columns) * (t + 15), 5 + (i / columns) * (t + 15), t + 8, t + 8)) << i;
            EXPECT_TRUE (inner->getLocalBounds().contains (tile)) << i;
            EXPECT_LE (tile.getBottom(), strip->scroller->getHeight()) << i;
        }

        // The scroller grows with the rows after the tile size is fixed: 83 + 30 = 113 for one
        // row, 3 * 83 + 30 = 279 for three.
        EXPECT_EQ (strip->scroller->getHeight(), (t + 15) * c.rows + 30);
        EXPECT_EQ (strip->slideComponent->getParentComponent(), &panelArea);
        EXPECT_TRUE (strip->scroller->isHorizontalScrollBarShown());
        EXPECT_FALSE (strip->scroller->isVerticalScrollBarShown());
        // Clears the strip away before the table of this pass goes out of scope, so the next pass
        // starts with a strip and a table of its own.
        rows.clear();
        holders.clear();
    }
}

TEST_F (ListFixture, AStripWithoutItsBandFillsItselfInOneRow)
{
    PictureTable table (3);
    auto* strip = makeStrip (table, 3, false);
    strip->rebuild();
    // Three rows were asked for; without a band the strip overrides that and goes back to one.
    EXPECT_EQ (strip->rows, 1);
    EXPECT_EQ (strip->scroller->getParentComponent(), strip);
    const int t = strip->tileSize;
    EXPECT_EQ (t, 80);
    // 3 * 95 + 15 = 300, wider than the strip's 280, so the row has to scroll even with three
    // pictures.
    EXPECT_EQ (strip->scroller->getViewedComponent()->getWidth(), 3 * (t + 15) + 15);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (strip->tiles[(size_t) i]->getPosition(), juce::Point<int> (15 + i * (15 + t), 5));
}

TEST_F (ListFixture, AStripChoiceClosesAndReportsLaterOnlyWithAutoClose)
{
    PictureTable table (3);

    for (const bool autoClose : { false, true })
    {
        SCOPED_TRACE (autoClose ? "auto-close" : "stays open");
        setAutoClose (autoClose);
        recorder.choices.clear();
        auto* strip = makeStrip (table, 1, true);
        strip->rebuild();
        // The same band is followed by this pointer through opening and closing; it changes its
        // parent but is not rebuilt.
        auto* band = strip->slideComponent.get();
        ASSERT_NE (band, nullptr);
        EXPECT_EQ (band->getParentComponent(), &panelArea);

        clickOn (*strip->mainButton, { 20, 20 });
        ASSERT_TRUE (strip->isListOpen());
        // Across the bottom of the main component, 10 px above its edge.
        EXPECT_EQ (band->getParentComponent(), &window);
        EXPECT_EQ (band->getBounds(), juce::Rectangle<int> (0, 600 - 120 - 10, 800, 120));
        EXPECT_TRUE (band->isCurrentlyModal (false));

        clickOn (*strip->tiles[2], { 20, 20 });
        EXPECT_EQ (strip->selectedIndex, 2);
        // The border starts 3 px up and to the left of the chosen tile, so it frames the picture
        // instead of covering its corner.
        EXPECT_EQ (strip->selectionBorder->getPosition(), strip->tiles[2]->getPosition() - juce::Point<int> (3, 3));

        if (autoClose)
        {
            EXPECT_EQ (band->getParentComponent(), nullptr);
            EXPECT_FALSE (band->isCurrentlyModal (false));
            // Nothing may be heard yet: with auto-close the choice waits for timer 102, and the
            // flush inside heard would bring out a report posted too early.
            EXPECT_TRUE (heard ({}));
            ASSERT_TRUE (strip->isTimerRunning (102));
            EXPECT_EQ (strip->getTimerInterval (102), 350);
            // Runs the timer's work directly instead of waiting 350 ms.
            strip->timerCallback (102);
            EXPECT_TRUE (heard ({ 2 }));
        }
        else
        {
            EXPECT_TRUE (heard ({ 2 }));
            EXPECT_EQ (band->getParentComponent(), &window);
            EXPECT_TRUE (strip->isListOpen());
            // A click outside the band closes it.
            clickOn (panelArea, { 150, 10 });
            ASSERT_TRUE (corvane::test::runMessageLoopUntil ([band]
                                                             { return band->getParentComponent() == nullptr; }));
            EXPECT_FALSE (strip->isListOpen());
        }

        rows.clear();
        holders.clear();
    }
}

TEST_F (ListFixture, InItsOwnPanelAStripChoiceReportsAtOnceAndClosesTheCallOut)
{
    PictureTable table (3);

    for (const bool autoClose : { false, true })
    {
        SCOPED_TRACE (autoClose);
        setAutoClose (autoClose);
        recorder.choices.clear();
        // The last argument gives the strip its own panel. It then builds no band and opens a
        // call-out box, placed by panelLayout, which is therefore set before rebuild.
        auto* strip = makeStrip (table, 1, true, 1);
        strip->panelLayout = "0, 0, 400, 160";
        strip->rebuild();
        EXPECT_EQ (strip->slideComponent, nullptr);

        clickOn (*strip->mainButton, { 20, 20 });
        auto* box = strip->callOutBox.get();
        ASSERT_NE (box, nullptr);
        ASSERT_TRUE (box->isCurrentlyModal (false));

        clickOn (*strip->tiles[1], { 20, 20 });
        EXPECT_TRUE (heard ({ 1 }));
        EXPECT_TRUE (box->dismissed);
        EXPECT_FALSE (box->isVisible());
        // The report has already been made, whichever way auto-close is set, so a running timer
        // here would mean a second one.
        EXPECT_FALSE (strip->isTimerRunning (102));
        rows.clear();
        holders.clear();
    }
}

TEST_F (ListFixture, AStripWithoutItemsShowsNoPicture)
{
    PictureTable none (0);
    auto* strip = makeStrip (none, 1, true);
    strip->rebuild();
    ASSERT_NE (strip->mainButton, nullptr);
    EXPECT_TRUE (strip->mainButton->getNormalImage().isNull());
    EXPECT_TRUE (strip->tiles.empty());
    // With no tile there is nothing to frame, so opening and closing the list below must cope with
    // a border that does not exist.
    EXPECT_EQ (strip->selectionBorder, nullptr);
    clickOn (*strip->mainButton, { 20, 20 });
    EXPECT_TRUE (strip->isListOpen());
    strip->closeList();
    EXPECT_FALSE (strip->isListOpen());
}

TEST_F (ListFixture, MultiSelectionTogglesNamesInClickOrderAndTellsNobody)
{
    PictureTable table (4, "Brush");
    auto* list = place (new MultiSelectionImageList ("brushes", false, false, "0, 0, left + parent.width, top + parent.height"));
    list->setMemorySource (table.count(), table.data.data(), table.names.data(), table.sizes.data());
    list->popUp = true;
    list->callback = &recorder;
    list->setSize (50, 50);
    list->rebuild();
    EXPECT_EQ (list->autoCloseCheckbox, nullptr);
    EXPECT_EQ (corvane::test::findAll<SxCheckbox> (*list->slideComponent).size(), 0u);

    const auto frameAt = list->selectionBorder->getPosition();
    // Two clicks on the same tile cancel out, leaving the set empty. The handler is called
    // directly, so the list need not be open.
    list->buttonClicked (list->tiles[1]);
    list->buttonClicked (list->tiles[1]);
    EXPECT_TRUE (list->selectedNames.isEmpty());

    for (int i : { 3, 0, 1 })
        list->buttonClicked (list->tiles[(size_t) i]);
    // Names are numbered from 1 while tiles count from 0, so tile 3 is Brush-4. Taking out tile 0
    // afterwards keeps the order of the remaining two.
    EXPECT_EQ (list->selectedNames, juce::StringArray ("Brush-4", "Brush-1", "Brush-2"));
    list->buttonClicked (list->tiles[0]);
    EXPECT_EQ (list->selectedNames, juce::StringArray ("Brush-4", "Brush-2"));

    EXPECT_TRUE (heard ({}));
    // The border marks a single choice, so toggling several names must not move it.
    EXPECT_EQ (list->selectionBorder->getPosition(), frameAt);

    // The set outlives a rebuild.
    list->removeImageList();
    list->rebuild();
    EXPECT_EQ (list->selectedNames.size(), 2);
    EXPECT_EQ (list->autoCloseCheckbox, nullptr);
}

TEST_F (ListFixture, TheColourListCarriesItsChipAndReportsOnCancelAndDismissal)
{
    PictureTable table (3);
    auto colour = corvane::argbBytes (255, 200, 10, 20);
    // The list gets the address of the colour, not just its value, which is why the later change
    // to this variable shows up when the list opens.
    auto* list = place (new SxColorPickerImageList ("unused", "Tint", &colour, false, false, "0, 0, left + parent.width, top + parent.height"));
    list->setMemorySource (table.count(), table.data.data(), table.names.data(), table.sizes.data());
    list->popUp = true;
    list->callback = &recorder;
    list->setSize (50, 50);
    list->rebuild();

    auto* chip = list->colorPicker;
    ASSERT_NE (chip, nullptr);
    EXPECT_EQ (chip->getParentComponent(), list->slideComponent.get());
    EXPECT_EQ (chip->label->getText(), "Tint");
    EXPECT_EQ (chip->picker->getColor(), colour);
    EXPECT_EQ (corvane::getBoundsExpression (*list->scroller), "2, 70, left + parent.width - 52, parent.height - 71");

    // Opening shows the model's colour as it is now.
    corvane::test::ManualClock clock;
    list->animator.setClock (clock.function());
    colour = corvane::argbBytes (255, 1, 2, 3);
    list->clickMainButton();
    EXPECT_EQ (chip->picker->getColor(), colour);
    // A jump of 400 on the manual clock carries the opening animation past its end; the message
    // loop then lets the animator notice it.
    clock.now += 400;
    ASSERT_TRUE (corvane::test::runMessageLoopUntil ([list]
                                                     { return ! list->animator.isAnimating(); }));

    list->closeList();
    clock.now += 400;
    ASSERT_TRUE (corvane::test::runMessageLoopUntil ([list]
                                                     { return ! list->animator.isAnimating(); }));
    // The panel is parked and out of the modal state.
    for (int id : { 101, 102, 103 })
        list->timerCallback (id);
    EXPECT_EQ (list->slideComponent->getParentComponent(), nullptr);

    // Cancelling reports the choice as it stands, at once.
    list->selectIndex (2);
    recorder.choices.clear();
    list->buttonClicked (list->cancelButton);
    EXPECT_TRUE (heard ({ 2 }));
    EXPECT_FALSE (list->isListOpen());

    // A dismissal reports 350 ms later.
    list->stopTimer (102);
    recorder.choices.clear();
    list->closeList();
    ASSERT_TRUE (list->isTimerRunning (102));
    EXPECT_EQ (list->getTimerInterval (102), 350);
    EXPECT_TRUE (heard ({}));
    list->timerCallback (102);
    EXPECT_TRUE (heard ({ 2 }));

    // The chip goes with the opened parts and comes back with the next build.
    list->removeImageList();
    EXPECT_EQ (list->colorPicker, nullptr);
    list->rebuild();
    EXPECT_NE (list->colorPicker, nullptr);
}

TEST_F (ListFixture, InItsOwnPanelTheColourListCarriesItsChipThereAndReportsWhenTheCallOutCloses)
{
    PictureTable table (3);
    auto colour = corvane::argbBytes (255, 200, 10, 20);
    // The fifth argument is true here and false in the test before, which moves tiles and chip
    // from the band into the call-out's panel.
    auto* list = place (new SxColorPickerImageList ("unused", "Tint", &colour, false, true, "0, 0, 300, 240"));
    list->setMemorySource (table.count(), table.data.data(), table.names.data(), table.sizes.data());
    list->popUp = true;
    list->callback = &recorder;
    list->columns = 3;
    list->setSize (50, 50);
    list->rebuild();

    EXPECT_EQ (list->slideComponent, nullptr);
    auto* chip = list->colorPicker;
    ASSERT_NE (chip, nullptr);
    EXPECT_EQ (chip->getParentComponent(), list->callOutPanel.get());
    EXPECT_EQ (corvane::getBoundsExpression (*chip), "10, 35, left + parent.width-25, top + 35");
    EXPECT_EQ (corvane::getBoundsExpression (*list->scroller), "0, 62, left + parent.width, top + parent.height - 76");

    struct Case
    {
        const char* road;
        int chosen;
    };

    // Closing the call-out from outside reports the choice as it stands; a tile reports
    // its own, once.
    for (const auto& c : { Case { "outside", 1 }, Case { "tile", 2 } })
    {
        SCOPED_TRACE (c.road);
        // Each road starts from choice 1, so a report of 1 means the choice was left alone and 2
        // means the tile was taken.
        list->selectIndex (1);
        recorder.choices.clear();
        colour = corvane::argbBytes (255, 1, 2, 3);
        clickOn (*list->mainButton, { 20, 20 });
        auto* box = list->callOutBox.get();
        ASSERT_NE (box, nullptr);
        ASSERT_TRUE (box->isCurrentlyModal (false));
        // Opening shows the model's colour as it is now.
        EXPECT_EQ (chip->picker->getColor(), colour);
        EXPECT_EQ (box->dismissListener, list);

        // A click outside the box ends on its release.
        if (juce::String (c.road) == "outside")
            box->mouseUpAttemptWhenModal();
        else
            clickOn (*list->tiles[2], { 20, 20 });

        EXPECT_TRUE (box->dismissed);
        // Choosing a tile also closes the box, and closing reports too. The exact match makes sure
        // the two do not add up to a double report.
        EXPECT_TRUE (heard ({ c.chosen }));
        EXPECT_FALSE (list->isTimerRunning (102));
    }
}

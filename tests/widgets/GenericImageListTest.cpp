/*
 * Exercises the thumbnail chooser through the slider row that hosts it, with a real window, a
 * settings file and simulated clicks. Opening slides a modal panel into the window; a pick sets
 * the selected index and is reported to the callback, and closing slides the panel out and
 * detaches it. Both directions depend on an animation, several timers and posted messages, so
 * tests wait for these to finish before they check the outcome. The last test builds bare lists
 * without the row to check the tile layout.
 */
#include "widgets/GenericImageList.h"
#include "ToolkitTestHost.h"
#include "image/SxContentPack.h"
#include "widgets/SxCheckbox.h"
#include "widgets/SxScroller.h"
#include "widgets/SxSliderRows.h"

#include <gtest/gtest.h>

using corvane::test::flushMessageQueue;
using corvane::test::hangGuardMs;
using corvane::test::runMessageLoopUntil;
using corvane::test::TestWindow;
using corvane::test::ToolkitTestHost;

namespace
{
struct ChoiceRecorder : GenericImageListCallback
{
    std::vector<int> choices;
    void imageChosen (GenericImageList*, int index) override { choices.push_back (index); }
};

// The grain row as the effect panels build it, in a 256 px effect panel at the
// right of the main component.
struct GrainFixture : ::testing::Test
{
    GrainFixture()
    {
        // The auto-close choice is kept in this file, so a leftover from an earlier run would
        // change how the list starts.
        settingsFile().deleteFile();
        host.openSettings();

        window.addAndMakeVisible (effectPanel);
        effectPanel.setComponentID ("effectControlComponent");
        effectPanel.setBounds (544, 40, 256, 480);
        host.panelParent = &effectPanel;
        buildRow();
    }

    void buildRow()
    {
        // Tests call this again to get a fresh row. The pointer is null the first time, which
        // delete accepts, and the list pointer and callback have to be set anew because they
        // belong to the old row.
        delete row;
        row = new SxLabelImageListSlider ("grainImageListSlider", nullptr, "Grain Strength", "Corvane_Thumbnail_Grains", "Grain", false, false, "0, 0, left + parent.width, top + parent.height", true, true, false);
        effectPanel.addAndMakeVisible (row);
        row->setBounds (0, 100, 256, 60);
        list = row->imageList;
        list->callback = &recorder;
    }

    ~GrainFixture() override
    {
        // The row goes before the panel it sits in. Any modal state left by a failed test is then
        // ended so that it cannot block the next one. The settings object is released before its
        // file is deleted, since it may still save when destroyed.
        delete row;
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);
        host.settings.reset();
        settingsFile().deleteFile();
    }

    static juce::File settingsFile() { return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Corvane Black & White/Corvane Black & White.plist"); }

    void openList (juce::int64 time)
    {
        // A failed assertion in this helper returns from the helper only; the calling test carries
        // on.
        corvane::test::click (window, *list->mainButton, { 10, 10 }, time);
        ASSERT_TRUE (list->isListOpen());
        settle();
    }

    // Waits until the slide has ended and the list's timers have fired, then
    // delivers what they posted.
    void settle()
    {
        ASSERT_TRUE (runMessageLoopUntil ([this]
                                          { return isSettled(); },
                                          hangGuardMs));
        // The flush comes last because the timers that have just fired may have posted messages.
        ASSERT_TRUE (flushMessageQueue());
    }

    // Settled means that neither the slide nor any of these four timers is running. It says
    // nothing about messages still in the queue.
    bool isSettled() const
    {
        if (list->animator.isAnimating())
            return false;

        for (int id : { 100, 101, 102, 103 })
            if (list->isTimerRunning (id))
                return false;

        return true;
    }

    // Also true when nothing was reported, so a test that needs a report must check for that
    // separately.
    bool allChoicesAre (int index) const
    {
        return std::all_of (recorder.choices.begin(), recorder.choices.end(), [index] (int c)
                            { return c == index; });
    }

    // The host refers to the window and is declared after it, so it is destroyed first. The row is
    // a plain pointer that the destructor above deletes.
    TestWindow window { 800, 560 };
    ToolkitTestHost host { window };
    juce::Component effectPanel;
    SxLabelImageListSlider* row = nullptr;
    GenericImageList* list = nullptr;
    ChoiceRecorder recorder;
};
} // namespace

TEST_F (GrainFixture, ListsThePacksThumbnailsInThreeColumns)
{
    const auto packNames = SxContentPack::getItemNames ("Corvane_Thumbnail_Grains", false);
    // More than three are needed because tiles[3], the first tile of the second row, is read
    // below.
    ASSERT_GT (packNames.size(), 3) << "the content pack beside the tests has no grains";
    ASSERT_EQ (list->itemCount, packNames.size());
    ASSERT_EQ ((int) list->tiles.size(), packNames.size());
    EXPECT_EQ (list->names.front(), packNames[0]);

    EXPECT_EQ (list->tileSize, 67);
    for (int i = 0; i < 3; ++i)
    {
        // Tiles stand 80 apart, 67 wide with a gap of 13: x is 13, 93 and 173, and the third ends
        // at 240. The rows below use the same 80.
        EXPECT_EQ (list->tiles[(size_t) i]->getBounds(), juce::Rectangle<int> (13 + 80 * i, 5, 67, 67)) << i;
        EXPECT_TRUE (list->tiles[(size_t) i]->getNormalImage().isValid()) << i;
    }
    EXPECT_EQ (list->tiles[3]->getY() - list->tiles[0]->getY(), 80);
    EXPECT_EQ (list->tiles[3]->getX(), 13);

    // The row and its chooser.
    EXPECT_EQ (row->label->getText(), "Grain Strength");
    EXPECT_EQ (list->getName(), "grainImageListSlider");
    EXPECT_EQ (list->getBounds(), juce::Rectangle<int> (256 - 51, 10, 50, 50));
    EXPECT_EQ (list->mainButton->getName(), "ImageButtonClosed");
    EXPECT_TRUE (list->mainButton->getNormalImage().isValid()); // the first grain
    // The sliding panel exists from the start but has no parent until the list is opened.
    EXPECT_EQ (list->slideComponent->getParentComponent(), nullptr);
}

TEST_F (GrainFixture, ThumbnailsNumbersAndCloseFitThePanelAsItIsSeen)
{
    // Without a panel parent (the main component's case) the panel is first laid out
    // against the whole main component, yet it is seen 256 pixels wide.
    for (auto* parent : { &effectPanel, static_cast<juce::Component*> (nullptr) })
    {
        SCOPED_TRACE (parent != nullptr ? "panel parent" : "no panel parent");
        // The parent has to be set before the row is built, as in the fixture's constructor.
        host.panelParent = parent;
        buildRow();
        openList (1000);

        const auto view = list->scroller->getViewArea();
        ASSERT_EQ (view.getWidth(), 254);
        EXPECT_EQ (list->tileSize, 67);
        for (size_t i = 0; i < 3; ++i)
        {
            auto* tile = list->tiles[i];
            EXPECT_LE (tile->getRight(), view.getRight()) << i;
            // The numbered circle and its label sit whole on the middle of the thumbnail.
            for (auto* badge : tile->getChildren())
            {
                EXPECT_TRUE (tile->getLocalBounds().contains (badge->getBounds())) << i;
                // A distance of 1.5 allows for centres rounded by one pixel in both directions,
                // which is about 1.41.
                EXPECT_LE (badge->getBounds().getCentre().getDistanceFrom (tile->getLocalBounds().getCentre()), 1.5f) << i;
            }
        }

        // The caption stays on the middle of the Close button sized after it was made.
        auto* close = list->cancelButton;
        ASSERT_EQ (close->getNumChildComponents(), 1);
        auto* caption = dynamic_cast<juce::Label*> (close->getChildComponent (0));
        ASSERT_NE (caption, nullptr);
        EXPECT_EQ (caption->getText(), "Close");
        EXPECT_LE (caption->getBounds().getCentre().getDistanceFrom (close->getLocalBounds().getCentre()), 1.5f);

        // The panel must have left the window before the next pass deletes the row and builds
        // another.
        list->closeList();
        ASSERT_TRUE (runMessageLoopUntil ([this]
                                          { return list->slideComponent->getParentComponent() == nullptr; }));
    }
}

TEST_F (GrainFixture, APickIsReportedAndTheListSlidesAway)
{
    openList (1000);
    auto* panel = list->slideComponent.get();
    EXPECT_EQ (panel->getParentComponent(), &window);
    EXPECT_EQ (panel->getX(), 800 - 256);
    EXPECT_EQ (panel->getY(), 33);
    // The panel is wider than the part that shows: from x 544 it reaches 850 in a window 800 wide,
    // which leaves 256 pixels visible.
    EXPECT_EQ (panel->getWidth(), 306);
    EXPECT_TRUE (panel->isCurrentlyModal());
    EXPECT_EQ (list->mainButton->getName(), "ImageButtonOpened");

    juce::Label* title = nullptr;
    for (auto* child : panel->getChildren())
        if (child->getName() == "presetEffectTitleLabel")
            title = dynamic_cast<juce::Label*> (child);
    ASSERT_NE (title, nullptr);
    EXPECT_EQ (title->getText(), "Grain");
    EXPECT_EQ (panel->getHeight(), 480); // the effect panel's

    // Every report from now on carries the pick, the slide-out's included.
    recorder.choices.clear();
    corvane::test::click (window, *list->tiles[2], { 30, 30 }, 2000);
    // The index changes with the click itself; the report to the callback is waited for below.
    EXPECT_EQ (list->selectedIndex, 2);
    // The panel leaving and the report arriving are separate events, so the wait asks for both and
    // does not depend on which comes first.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return panel->getParentComponent() == nullptr && ! recorder.choices.empty(); },
                                      hangGuardMs));
    settle();

    EXPECT_FALSE (recorder.choices.empty());
    EXPECT_TRUE (allChoicesAre (2));
    EXPECT_FALSE (list->isListOpen());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (list->mainButton->getName(), "ImageButtonClosed");
}

TEST_F (GrainFixture, OpeningAndClosingWithoutAPickKeepsTheChoice)
{
    // Names count from 1 and indices from 0, so Grain-02 is index 1. It is not the first entry, so
    // falling back to index 0 would show.
    row->selectImageByName ("Grain-02");
    ASSERT_EQ (list->selectedIndex, 1);

    // Closed by a click outside, by Escape, and by its main button.
    for (int road = 0; road < 3; ++road)
    {
        openList (1000 + road * 1000);

        // The point at x 20 lies left of the panel, which starts at 544. Escape is handed straight
        // to the key handler, with the panel as the component it came from.
        if (road == 0)
            corvane::test::click (window, window, { 20, 500 }, 1500 + road * 1000);
        else if (road == 1)
            list->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), list->slideComponent.get());
        else
            list->clickMainButton();

        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return list->slideComponent->getParentComponent() == nullptr; },
                                          hangGuardMs))
            << road;
        settle();
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << road;
    }

    // Closing may report the old choice again or report nothing; what it must not do is report
    // another index.
    EXPECT_TRUE (allChoicesAre (1));
    EXPECT_EQ (list->selectedIndex, 1);
}

TEST_F (GrainFixture, WithoutAutoCloseThePickIsReportedAtOnceAndTheListStays)
{
    openList (1000);
    ASSERT_NE (list->autoCloseCheckbox, nullptr);
    // Ticked by default, as the fixture has removed any saved setting.
    EXPECT_TRUE (list->autoCloseCheckbox->isChecked());
    corvane::test::click (window, *list->autoCloseCheckbox, { 5, 5 }, 2000);
    // The fallback passed here is true, so the check succeeds only if the click has stored false.
    EXPECT_FALSE (host.settings->getBoolValue ("shouldCloseImageList", true));

    recorder.choices.clear();
    corvane::test::click (window, *list->tiles[3], { 30, 30 }, 3000);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! recorder.choices.empty(); }));
    // The report arrives while the list is still open, whereas with auto-close the test above
    // waits for the panel to leave as well.
    EXPECT_TRUE (list->isListOpen());
    EXPECT_TRUE (allChoicesAre (3));

    // Choosing the chosen one again is reported again.
    corvane::test::click (window, *list->tiles[3], { 30, 30 }, 4000);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return recorder.choices.size() >= 2; }));
}

TEST_F (GrainFixture, SelectByNameTakesFileNamesAndFallsBackToTheFirst)
{
    struct Case
    {
        const char* name;
        int expected;
    };

    // Case, folder and extension are ignored: GRAIN-04.png in a folder gives index 3. An unknown
    // or empty name selects index 0.
    for (auto c : { Case { "grain-03", 2 }, Case { "C:\\Grains\\GRAIN-04.png", 3 }, Case { "Grain-99", 0 }, Case { "", 0 } })
    {
        // No case expects index 1, so starting there means that each lookup has to change the
        // selection.
        list->selectIndex (1);
        list->selectByName (c.name);
        EXPECT_EQ (list->selectedIndex, c.expected) << c.name;
        // The border starts 3 pixels above and left of its tile; for the first tile at 13, 5 that
        // is 10, 2.
        EXPECT_EQ (list->selectionBorder->getPosition(), list->tiles[(size_t) c.expected]->getPosition() - juce::Point<int> (3, 3)) << c.name;
    }

    // A bound name is applied on update.
    juce::String grainName ("Grain-05");
    row->nameValue = &grainName;
    row->update();
    EXPECT_EQ (list->selectedIndex, 4);
}

TEST_F (GrainFixture, ANewColumnCountRebuildsTheSlidingPanelFromScratch)
{
    // The Close button and the auto-close box live in the panel and go with it.
    list->setColumnsAndRebuild (4);
    ASSERT_NE (list->cancelButton, nullptr);
    ASSERT_NE (list->autoCloseCheckbox, nullptr);
    EXPECT_EQ (list->cancelButton->getParentComponent(), list->slideComponent.get());
    EXPECT_EQ (list->autoCloseCheckbox->getParentComponent(), list->slideComponent.get());
    EXPECT_EQ ((int) list->tiles.size(), list->itemCount);
    // Four to a row now.
    EXPECT_EQ (list->tiles[3]->getY(), list->tiles[0]->getY());
    EXPECT_EQ (list->tiles[4]->getX(), list->tiles[0]->getX());
}

TEST (GenericImageList, ColumnsZeroIsOneAndPartRowsKeepTheirRoom)
{
    TestWindow window (300, 400);
    ToolkitTestHost host (window);

    GenericImageList list (false, false, {}, false);
    window.addAndMakeVisible (list);
    list.setBounds (0, 0, 120, 300);
    list.setSource ("Corvane_Thumbnail_Grains", {});
    list.columns = 0;
    list.rebuild();

    ASSERT_GT (list.tiles.size(), 1u);
    // The corrected count is written back to the field, and with one column the second tile stands
    // directly below the first.
    EXPECT_EQ (list.columns, 1);
    EXPECT_EQ (list.tiles[1]->getX(), list.tiles[0]->getX());
    auto* area = list.scroller->getViewedComponent();
    // The scrolled area has to reach the bottom of the last tile even if its row is only partly
    // filled, or that tile could not be scrolled into view.
    EXPECT_GE (area->getHeight(), list.tiles.back()->getBottom());

    // The one-row form lays an odd count into whole columns.
    GenericImageList strip (false, false, {}, false);
    window.addAndMakeVisible (strip);
    strip.setBounds (0, 0, 300, 120);
    strip.setSource ("Corvane_Thumbnail_Grains", {});
    // Set after setSource, which would otherwise leave the pack's own count. Five items in two
    // rows need three columns: tiles 0 to 2 fill the upper row, 3 and 4 the lower.
    strip.itemCount = 5;
    strip.columns = 1;
    strip.rows = 2;
    strip.rebuild();
    ASSERT_EQ (strip.tiles.size(), 5u);
    EXPECT_TRUE (strip.singleRow);
    EXPECT_EQ (strip.tiles[2]->getY(), strip.tiles[0]->getY());
    EXPECT_GT (strip.tiles[3]->getY(), strip.tiles[0]->getY());
    EXPECT_EQ (strip.tiles[4]->getY(), strip.tiles[3]->getY());
    EXPECT_GE (strip.scroller->getViewedComponent()->getWidth(), strip.tiles[2]->getRight());

    // A source without that pack gives an empty list, not an error.
    GenericImageList empty (false, false, {}, false);
    empty.setSource ("No_Such_Pack", {});
    empty.rebuild();
    EXPECT_EQ (empty.itemCount, 0);
    EXPECT_TRUE (empty.tiles.empty());
}

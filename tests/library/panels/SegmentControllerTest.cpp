/*
 * Checks how a segmented control divides its width, numbers empty labels, picks a selection and
 * parses a comma-separated string, first on bare controllers and then on captioned rows with real
 * clicks. A row is tied to an int through a pointer: update carries the int into the selection,
 * and a click writes it back before the listener hears of it. Labels must be added before
 * buildSegments turns them into buttons, and a rebuild replaces those buttons, so button pointers
 * taken earlier are not to be kept.
 */
#include "library/panels/SegmentController.h"
#include "library/host/PanelTestHost.h"
#include "widgets/SxLabel.h"

#include <gtest/gtest.h>

using corvane::test::PanelHostFixture;

namespace
{
// Notes what the model held when the row told its receiver.
struct ModelWatcher : SxControlChangedCallback
{
    // Keeps a reference and not a copy, so controlChanged reads the model as it stands at the
    // moment of the call.
    explicit ModelWatcher (const int& watched) : model (watched) {}
    void controlChanged (juce::Component* source) override
    {
        seen.push_back (model);
        sources.push_back (source);
    }
    const int& model;
    std::vector<int> seen;
    std::vector<juce::Component*> sources;
};

juce::StringArray labelsOf (const SegmentController& controller) { return controller.labels; }

struct SegmentFixture : PanelHostFixture
{
    // Built the way the preference panel builds its row.
    SxLabelSegmentController* makeRow (const juce::StringArray& choices)
    {
        auto* row = new SxLabelSegmentController ("imageQualitySegmentController", "Image Quality", &index, false, false);
        // A JUCE parent does not own its children, so the tests that call makeRow delete the row
        // themselves.
        panelArea.addAndMakeVisible (row);
        row->setBounds (0, 0, 258, 50);
        for (const auto& choice : choices)
            row->addSegments (choice, 1);
        // Set before the build and the update, so a message sent by either would end up in
        // watcher.seen and upset the exact lists the click test compares.
        row->listener = &watcher;
        row->buildSegments();
        row->update();
        return row;
    }

    // Starts at the last of three choices, so a click on the first one is a real change.
    int index = 2;
    ModelWatcher watcher { index };
};
} // namespace

TEST (SegmentController, WidthsShareTheControlAndTheLastTakesTheRest)
{
    struct Case
    {
        bool equalWidth;
        int width, count;
        std::vector<int> widths;
    };
    // With equalWidth off, four segments in 250 get (250 - 10) / 4 = 60 and the last takes 250 -
    // 180 = 70. With it on, 250 / 4 gives 62 and the last takes 250 - 186 = 64. A lone segment
    // does not take the rest: it stays at 250 - 10 = 240.
    const Case cases[] = {
        { false, 250, 4, { 60, 60, 60, 70 } },
        { true, 250, 4, { 62, 62, 62, 64 } },
        { false, 250, 1, { 240 } },
        { true, 100, 3, { 33, 33, 34 } },
    };

    for (const auto& c : cases)
    {
        SegmentController controller (c.equalWidth);
        controller.setSize (c.width, 27);
        controller.addSegments ("x", c.count);
        controller.buildSegments();

        std::vector<int> widths;
        for (auto* button : controller.buttons)
            widths.push_back (button->getWidth());
        EXPECT_EQ (widths, c.widths) << c.width << " / " << c.count;
        EXPECT_EQ (controller.getSelectedSegment(), 0);
        // A lone segment is a left button too, which is why the right button is checked just for
        // counts above one.
        EXPECT_NE (dynamic_cast<SxSegmentLeftButton*> (controller.buttons[0]), nullptr);
        if (c.count > 1)
        {
            EXPECT_NE (dynamic_cast<SxSegmentRightButton*> (controller.buttons.getLast()), nullptr);
        }
    }
}

TEST (SegmentController, EmptyLabelsCountFromOne)
{
    SegmentController controller (true);
    controller.addSegments ({}, 3);
    EXPECT_EQ (labelsOf (controller), juce::StringArray ({ "1", "2", "3" }));
    // Numbering goes by position in the whole list and does not restart with a new call, so the
    // fourth label is "4".
    controller.addSegments ({}, 1);
    controller.addSegments ("Fold", 1);
    EXPECT_EQ (labelsOf (controller), juce::StringArray ({ "1", "2", "3", "4", "Fold" }));
}

TEST (SegmentController, SelectionIndicesAndTheEmptyControl)
{
    SegmentController controller (true);
    controller.setSize (300, 27);

    // Nothing to build or select without labels.
    controller.buildSegments();
    controller.setSelectedSegment (0);
    EXPECT_TRUE (controller.buttons.isEmpty());
    EXPECT_EQ (controller.getSelectedSegment(), -1);

    controller.addSegments ("a", 3);
    controller.buildSegments();

    // An index out of range on either side, here -1 and 7, falls back to the last of the three
    // segments.
    const std::pair<int, int> cases[] = { { 1, 1 }, { -1, 2 }, { 7, 2 }, { 0, 0 } };
    for (auto [asked, selected] : cases)
    {
        controller.setSelectedSegment (asked);
        EXPECT_EQ (controller.getSelectedSegment(), selected) << asked;
        int flagged = 0;
        for (auto* button : controller.buttons)
            flagged += button->selected ? 1 : 0;
        EXPECT_EQ (flagged, 1);
    }

    controller.clearSegments();
    EXPECT_EQ (controller.selectedButton, nullptr);
    EXPECT_EQ (controller.getChildren().size(), 0);
}

TEST (SegmentController, SplitsTheStringForm)
{
    struct Case
    {
        const char* text;
        juce::StringArray labels;
    };
    // Text without a comma is followed by two blank segments. Between or after commas an empty
    // piece is dropped, so "a,,b" and "a,b," both give two labels.
    const Case cases[] = {
        { "", { " ", " " } },
        { "word", { "word", " ", " " } },
        { "a,,b", { "a", "b" } },
        { "Low,Medium,High", { "Low", "Medium", "High" } },
        // A leading comma gives one empty entry, shown as its number.
        { ",x,y", { "1", "x", "y" } },
        { "a,b,", { "a", "b" } },
    };

    SxLabelSegmentController row ("row", "Caption", nullptr, false, false);
    row.setSize (300, 50);

    for (const auto& c : cases)
    {
        // One row serves all the cases, so a call that added to the old segments instead of
        // replacing them would fail from the second case on.
        row.setSegmentsFromString (c.text);
        EXPECT_EQ (row.controller->labels, c.labels) << c.text;
        EXPECT_EQ (row.controller->buttons.size(), c.labels.size());
        EXPECT_EQ (row.controller->getSelectedSegment(), 0);
    }

    row.setSegmentsFromString ("Crease,Fold");
    EXPECT_EQ (row.getSegmentsAsString(), "Crease,Fold");
}

TEST_F (SegmentFixture, ClickWritesTheModelBeforeTellingTheReceiver)
{
    auto* row = makeRow ({ "Low", "Medium", "High" });
    auto& controller = *row->controller;
    ASSERT_EQ (controller.getSelectedSegment(), 2);

    clickOn (*controller.buttons[0], { 5, 5 });
    EXPECT_EQ (index, 0);
    // The model went from 2 to 0. Had the receiver been told first, it would have noted 2 here.
    EXPECT_EQ (watcher.seen, std::vector<int> { 0 });
    EXPECT_EQ (watcher.sources, std::vector<juce::Component*> { row });

    // The selected segment sends nothing.
    clickOn (*controller.buttons[0], { 5, 5 });
    EXPECT_EQ (watcher.seen.size(), 1u);

    controller.setClicksEnabled (false);
    clickOn (*controller.buttons[1], { 5, 5 });
    EXPECT_EQ (index, 0);
    EXPECT_EQ (watcher.seen.size(), 1u);
    delete row;
}

TEST_F (SegmentFixture, RebuildsAfterAClickForgetTheOldButtons)
{
    auto* row = makeRow ({ "Crease", "Fold" });
    clickOn (*row->controller->buttons[0], { 5, 5 });
    ASSERT_NE (row->controller->selectedButton, nullptr);

    // The selection of the old buttons must not be touched again.
    row->setSegmentsFromString ("One,Two,Three");
    // The rebuild selects the first segment again, whatever was selected among the old buttons.
    EXPECT_EQ (row->controller->getSelectedSegment(), 0);
    row->controller->setSegmentLabel (1, "Zwei");
    EXPECT_EQ (row->getSegmentsAsString(), "One,Zwei,Three");
    EXPECT_EQ (row->controller->getSelectedSegment(), 0);
    // Three segments but one direct child, so the buttons are not added to the controller one by
    // one. A second child would be a leftover of an earlier build.
    EXPECT_EQ (row->controller->getNumChildComponents(), 1);

    clickOn (*row->controller->buttons[2], { 5, 5 });
    EXPECT_EQ (index, 2);
    delete row;
}

TEST_F (SegmentFixture, CaptionBesideMovesTheController)
{
    auto* row = new SxLabelSegmentController ("bulbStyleSegment", "Crease Style", &index, true, true);
    panelArea.addAndMakeVisible (row);
    row->setBounds (0, 0, 258, 30);
    // The text width depends on the font, so the expected bounds are derived from it: the
    // controller starts 5 px after the caption and fills the rest of the 258.
    const int t = row->label->getTextWidth();
    EXPECT_EQ (row->label->getY(), 3);
    EXPECT_EQ (row->controller->getBounds(), juce::Rectangle<int> (t + 5, 0, 258 - t - 5, 22));

    // Without a model the row remembers index 0.
    row->setIndexValuePointer (nullptr);
    // A stale value that update has to overwrite; starting from 0 would prove nothing.
    row->lastIndex = 4;
    row->update();
    EXPECT_EQ (row->lastIndex, 0);
    delete row;
}

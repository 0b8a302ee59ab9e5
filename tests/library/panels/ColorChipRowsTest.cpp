/*
 * Checks rows of colour chips and swatches that are bound to colour values owned by the caller.
 * The picker rows hold pointers to four-byte colours: a change goes to the model first, then to
 * the receiver, and then back to the chips, while update() brings the model's values into the
 * chips. The swatch row instead copies its colours when it is built and reports the clicked
 * button. The model bytes live in the fixture or the test, and each row is deleted before they go.
 */
#include "library/host/PanelTestHost.h"
#include "library/panels/SxButtonVariants.h"
#include "library/panels/SxColorChipRows.h"

#include <gtest/gtest.h>

#include <cstring>

using corvane::argbBytes;
using corvane::test::PanelHostFixture;

namespace
{
// Copies the four bytes instead of casting the pointer, as a byte array need not be aligned for a
// 32-bit read.
juce::uint32 read (const juce::uint8* bytes)
{
    juce::uint32 value;
    std::memcpy (&value, bytes, 4);
    return value;
}

// Notes what the first chip showed when the row told its receiver.
struct ChipWatcher : SxControlChangedCallback
{
    // The chip's colour is taken during the call, which lets a test tell whether the row refreshed
    // its chips before or after notifying.
    void controlChanged (juce::Component* source) override
    {
        sources.push_back (source);
        if (shown != nullptr)
            shownAtCall.push_back (shown->getColor());
    }
    // Borrowed and optional: while it is null, only the sources are recorded.
    SxColorPicker* shown = nullptr;
    std::vector<juce::Component*> sources;
    std::vector<juce::uint32> shownAtCall;
};

struct ChipRowFixture : PanelHostFixture
{
    // The rows write through pointers into this array, so a colour change made in a test alters
    // these bytes. Each test starts with a new fixture and therefore with these values.
    juce::uint8 colours[6][4] = { { 255, 10, 20, 30 }, { 255, 40, 50, 60 }, { 255, 70, 80, 90 }, { 255, 1, 2, 3 }, { 255, 4, 5, 6 }, { 0, 7, 8, 9 } };
    ChipWatcher watcher;
};
} // namespace

TEST (ColorChipRows, ChipPositionsInARowOf300)
{
    // Five chips are 65 apart and seven are 44 apart. Six chips are 53 apart except for the last,
    // which follows at 51. With chips 23 wide, the last ones end at 294, 297 and 298, inside the
    // 300.
    EXPECT_EQ (SxLabelFiveColorPickers::chipPositions (300), (std::array<int, 5> { 11, 76, 141, 206, 271 }));
    EXPECT_EQ (SxLabelSixColorPickers::chipPositions (300), (std::array<int, 6> { 11, 64, 117, 170, 223, 274 }));
    EXPECT_EQ (SxLabelSevenColorButton::chipPositions (300), (std::array<int, 7> { 11, 55, 99, 143, 187, 231, 275 }));
}

TEST_F (ChipRowFixture, RowsPlaceTheirChipsFromTheirWidth)
{
    juce::uint8* c[6] = { colours[0], colours[1], colours[2], colours[3], colours[4], colours[5] };
    juce::Component parent;
    panelArea.addAndMakeVisible (parent);
    // The five- and seven-chip rows are 10 narrower than their parent, the six-chip row 6.
    parent.setBounds (0, 0, 310, 60);
    auto* five = new SxLabelFiveColorPickers ("five", "Five", c[0], c[1], c[2], c[3], c[4], false);
    parent.addAndMakeVisible (five);
    // The row takes its width from the parent when it is added: 310 - 10 = 300.
    EXPECT_EQ (five->getWidth(), 300);
    EXPECT_EQ (five->pickers[4]->getBounds(), juce::Rectangle<int> (271, 25, 23, 23));
    EXPECT_EQ (five->label->getName(), "SxLabelFiveColorPickersLabel");

    // Resized before the next row is added, so that the six-chip row also comes out at 306 - 6 =
    // 300 and the positions for 300 apply.
    parent.setSize (306, 60);
    auto* six = new SxLabelSixColorPickers ("six", "Six", c[0], c[1], c[2], c[3], c[4], c[5], false);
    parent.addAndMakeVisible (six);
    EXPECT_EQ (six->pickers[5]->getX(), 274);
    EXPECT_EQ (six->label->getName(), "SxLabelFiveColorPickersLabel");

    const juce::uint32 model[7] = {};
    parent.setSize (310, 60);
    auto* seven = new SxLabelSevenColorButton ("swatch", "Seven", model);
    parent.addAndMakeVisible (seven);
    EXPECT_EQ (seven->buttons[6]->getBounds(), juce::Rectangle<int> (275, 25, 23, 23));
    EXPECT_EQ (seven->buttons[3]->getName(), "swatch3");

    // Components do not own their children, so the rows are deleted here, while the parent still
    // exists.
    delete five;
    delete six;
    delete seven;
}

TEST_F (ChipRowFixture, ChipsShowTheStartColourUntilTheFirstUpdate)
{
    // The five chips share one colour, which is enough here: being bound to a model does not yet
    // make a chip show it.
    juce::uint8* c = colours[0];
    auto* row = new SxLabelFiveColorPickers ("tone", "Tone", c, c, c, c, c, false);
    panelArea.addAndMakeVisible (row);

    for (auto* picker : row->pickers)
    {
        EXPECT_EQ (picker->getColor(), argbBytes (255, 135, 206, 250));
        EXPECT_EQ (picker->getName(), "toneColor");
    }

    row->update();
    EXPECT_EQ (row->pickers[2]->getColor(), read (colours[0]));
    delete row;
}

TEST_F (ChipRowFixture, ChangesWriteTheModelThenTellTheReceiverThenRefresh)
{
    auto* row = new SxLabelSixColorPickers ("six", "Six", colours[0], colours[1], colours[2], colours[3], colours[4], colours[5], false);
    panelArea.addAndMakeVisible (row);
    // Loads the model into the chips first, so that the colour kept as the old one below is the
    // model's and not the start colour.
    row->update();
    row->listener = &watcher;
    watcher.shown = row->pickers[1];

    const auto before = row->pickers[1]->getColor();
    const auto chosen = argbBytes (255, 200, 100, 50);
    // Chip 1 goes from 40, 50, 60 to 200, 100, 50. The model holds the new colour when the
    // receiver is called, but the chip still shows the old one.
    row->colorChanged (row->pickers[1], chosen);

    EXPECT_EQ (read (colours[1]), chosen);
    EXPECT_EQ (watcher.sources, std::vector<juce::Component*> { row });
    // The receiver heard before the chips were refreshed.
    EXPECT_EQ (watcher.shownAtCall, std::vector<juce::uint32> { before });
    EXPECT_EQ (row->pickers[1]->getColor(), chosen);

    // An equal colour writes nothing and tells nobody.
    row->colorChanged (row->pickers[1], chosen);
    EXPECT_EQ (watcher.sources.size(), 1u);

    // A picker that is not a chip of the row still notifies.
    SxColorPicker foreign ("other", juce::Colours::red, juce::Colours::red, false, false);
    // The colour equals the one chip 1 already has, yet the receiver is told: the check for an
    // equal colour covers only the row's own chips.
    row->colorChanged (&foreign, chosen);
    EXPECT_EQ (watcher.sources.size(), 2u);

    // An unbound chip is a no-op.
    row->setColorValuePointer3 (nullptr);
    // The setters count from one and the chips from zero, so pointer 3 belongs to pickers[2].
    // Without a model to write to, the change ends before the receiver is told.
    row->colorChanged (row->pickers[2], argbBytes (255, 1, 1, 1));
    EXPECT_EQ (watcher.sources.size(), 2u);
    delete row;
}

TEST_F (ChipRowFixture, StandAloneFillsItsParentAndShowsTheModel)
{
    juce::Component parent;
    panelArea.addAndMakeVisible (parent);
    parent.setBounds (0, 0, 40, 30);
    auto* chip = new SxColorPickerStandAlone ("background", {}, colours[2], true);
    parent.addAndMakeVisible (chip);
    EXPECT_EQ (chip->pickers[0]->getBounds(), juce::Rectangle<int> (0, 0, 40, 30));
    // The model's colour shows without a call to update(), unlike in the rows above.
    EXPECT_EQ (chip->pickers[0]->getColor(), read (colours[2]));
    EXPECT_TRUE (chip->pickers[0]->dialogMode);
    delete chip;
}

TEST_F (ChipRowFixture, SwatchesReadTheModelOnceAsOpaqueAndReportClicks)
{
    juce::uint32 model[7];
    // The alpha is 0 on purpose, to show that the swatches ignore it. Red grows by 30 per swatch,
    // so swatch 2 has 60 and the last has 180, which still fits a byte.
    for (int i = 0; i < 7; ++i)
        model[i] = argbBytes (0, (juce::uint8) (30 * i), 100, 200);

    auto* row = new SxLabelSevenColorButton ("swatch", "Seven", model);
    panelArea.addAndMakeVisible (row);
    row->setBounds (0, 0, 300, 50);
    row->listener = &watcher;

    EXPECT_EQ (row->buttons[2]->fillColour, juce::Colour (60, 100, 200));
    model[2] = argbBytes (255, 1, 2, 3);
    row->update();
    // The model changed and update() ran, but the swatch keeps the colour it read when it was
    // built.
    EXPECT_EQ (row->buttons[2]->fillColour, juce::Colour (60, 100, 200));

    row->setButtonTooltip ("Pick");
    EXPECT_EQ (row->buttons[0]->getTooltip(), "Pick");
    // The tooltip goes to the first swatch and not to the second.
    EXPECT_EQ (row->buttons[1]->getTooltip(), "");

    clickOn (*row->buttons[4], { 5, 5 });
    // The source is the clicked swatch itself, where the picker rows name the row, so a receiver
    // can tell which colour was chosen.
    EXPECT_EQ (watcher.sources, std::vector<juce::Component*> { row->buttons[4] });
    delete row;
}

/*
 * Drives three kinds of slider row that carry colour chips and checks their layout, their writes
 * to bound variables and their notices. The rows get the addresses of fixture members, so a test
 * reads the model directly after acting on a row. A chip's report runs in a fixed order: the bound
 * colour is written, clickReceiver is told, then the chips are refreshed from the model. With a
 * null binding the report stops before the first of these steps.
 */
#include "RowTestSupport.h"
#include "library/panels/SxColorChipSliderRows.h"
#include "widgets/ColourBytes.h"
#include "widgets/GenericImageList.h"
#include "widgets/SxColorPicker.h"

#include <gtest/gtest.h>

using corvane::argbBytes;

namespace
{
const juce::uint32 skyBlue = argbBytes (255, 135, 206, 250);

// Notes, for each notification, the source and what the chips showed then.
struct ChipReceiver : SxControlChangedCallback
{
    // The chip's colour is copied during the call because it dates the refresh: an old colour here
    // means the row told its receiver first. With chip left null only the sources are noted.
    void controlChanged (juce::Component* source) override
    {
        sources.add (source);
        if (chip != nullptr)
            shownAtCall.push_back (chip->getColor());
    }
    SxColorPicker* chip = nullptr;
    juce::Array<juce::Component*> sources;
    std::vector<juce::uint32> shownAtCall;
};

struct ChipSliderRowFixture : corvane::test::RowFixture
{
    // The two differ from each other and from sky blue, so a write to the wrong binding or a
    // missed refresh shows. The rows hold pointers to them.
    juce::uint32 first = argbBytes (255, 10, 20, 30);
    juce::uint32 second = argbBytes (255, 40, 50, 60);
    ChipReceiver receiver;
};
} // namespace

TEST_F (ChipSliderRowFixture, RowsLayOutInAParentOf300)
{
    using R = juce::Rectangle<int>;

    auto* two = place (new SxTwoColorChipSelectionSlider ("toning", nullptr, "Toning", &first, &second, false));
    EXPECT_EQ (two->getWidth(), 295);
    EXPECT_EQ (two->slider->getWidth(), 180);
    // The chips are 44 wide with 10 between them: 192 + 44 + 10 = 246, and the second ends at 290,
    // inside the row's 295.
    EXPECT_EQ (two->chip->getBounds(), R (192, 12, 44, 23));
    EXPECT_EQ (two->secondChip->getBounds(), R (246, 12, 44, 23));
    EXPECT_EQ (two->chip->getName(), "toningColor");
    EXPECT_EQ (two->secondChip->getName(), "toningColor2");

    auto* dual = place (new SxColorChipDualSelectionSlider ("glow", nullptr, "Size", "Soft", &first, false), 80);
    // The parts stand 5 px apart: the first slider ends at 125, the second runs from 130 to 245
    // and the chip starts at 250.
    EXPECT_EQ (dual->slider->getBounds(), R (5, 10, 120, 34));
    EXPECT_EQ (dual->secondSlider->getBounds(), R (130, 10, 115, 34));
    EXPECT_EQ (dual->secondaryLabel->getX(), 125);
    EXPECT_EQ (dual->chip->getBounds(), R (250, 16, 44, 23));

    corvane::test::PictureTable table (3);
    auto* withList = place (new SxColorChipImageListSlider ("paper", nullptr, "Paper", &first, table.count(), table.data.data(), table.names.data(), table.sizes.data(), "Papers", false), 160);
    EXPECT_EQ (withList->getHeight(), 60);
    EXPECT_EQ (withList->label->getY(), 10);
    EXPECT_EQ (withList->slider->getBounds(), R (5, 20, 178, 34));
    EXPECT_EQ (withList->chip->getBounds(), R (195, 25, 44, 23));
    EXPECT_EQ (withList->imageList->getBounds(), R (245, 10, 50, 50));
}

TEST_F (ChipSliderRowFixture, AChipReportWritesItsOwnBindingTellsThenShowsTheModel)
{
    auto* row = place (new SxTwoColorChipSelectionSlider ("toning", nullptr, "Toning", &first, &second, false));
    // Sky blue until the first update.
    EXPECT_EQ (row->chip->getColor(), skyBlue);
    EXPECT_EQ (row->secondChip->getColor(), skyBlue);

    row->clickReceiver = &receiver;
    receiver.chip = row->secondChip;
    const auto chosen = argbBytes (255, 200, 100, 0);
    // Going through the chip's own callback, not the row's method, also proves that the chip is
    // wired up.
    row->secondChip->callback->colorChanged (row->secondChip, chosen);

    // The row tells its chips apart by the component passed in, so the first binding must stay
    // untouched.
    EXPECT_EQ (first, argbBytes (255, 10, 20, 30));
    EXPECT_EQ (second, chosen);
    EXPECT_EQ (receiver.sources, juce::Array<juce::Component*> { row });
    // Told before the refresh, which then shows both bound colours.
    EXPECT_EQ (receiver.shownAtCall, std::vector<juce::uint32> { skyBlue });
    EXPECT_EQ (row->chip->getColor(), first);
    EXPECT_EQ (row->secondChip->getColor(), chosen);
}

TEST_F (ChipSliderRowFixture, WithoutAReceiverTheBindingIsStillWrittenAndShown)
{
    corvane::test::PictureTable table (2);
    auto* dual = place (new SxColorChipDualSelectionSlider ("glow", nullptr, "Size", "Soft", &first, false));
    auto* withList = place (new SxColorChipImageListSlider ("paper", nullptr, "Paper", &second, table.count(), table.data.data(), table.names.data(), table.sizes.data(), "Papers", false), 80);
    const auto chosen = argbBytes (255, 1, 2, 3);

    dual->colorChanged (dual->chip, chosen);
    withList->colorChanged (withList->chip, chosen);
    EXPECT_EQ (first, chosen);
    EXPECT_EQ (second, chosen);
    EXPECT_EQ (dual->chip->getColor(), chosen);
    EXPECT_EQ (withList->chip->getColor(), chosen);

    // The chooser row tells the chip, the others the row.
    withList->clickReceiver = &receiver;
    dual->clickReceiver = &receiver;
    // Both bindings already hold this colour, yet both receivers are told: these rows do not
    // filter out an unchanged value.
    withList->colorChanged (withList->chip, chosen);
    dual->colorChanged (dual->chip, chosen);
    EXPECT_EQ (receiver.sources, (juce::Array<juce::Component*> { withList->chip, dual }));
}

TEST_F (ChipSliderRowFixture, AnUnsetBindingIsNeitherWrittenNorRead)
{
    auto* row = place (new SxTwoColorChipSelectionSlider ("toning", nullptr, "Toning", &first, nullptr, false));
    row->clickReceiver = &receiver;
    row->update();
    EXPECT_EQ (row->secondChip->getColor(), skyBlue);

    // With no binding the report is dropped whole: nobody is told, and the chip does not take on
    // the colour either.
    row->colorChanged (row->secondChip, argbBytes (255, 9, 9, 9));
    EXPECT_TRUE (receiver.sources.isEmpty());
    EXPECT_EQ (row->secondChip->getColor(), skyBlue);

    // Bound later, it takes part again.
    row->bindSecondColor (&second);
    row->colorChanged (row->secondChip, argbBytes (255, 9, 9, 9));
    EXPECT_EQ (second, argbBytes (255, 9, 9, 9));
    EXPECT_EQ (receiver.sources.size(), 1);
}

TEST_F (ChipSliderRowFixture, TheChooserRowListsItsTableAndSelectsByName)
{
    corvane::test::PictureTable table (3, "Paper");
    auto* row = place (new SxColorChipImageListSlider ("paper", nullptr, "Paper", &first, table.count(), table.data.data(), table.names.data(), table.sizes.data(), "Papers", false));
    auto* list = row->imageList;
    EXPECT_EQ (list->itemCount, 3);
    EXPECT_EQ (list->names[2], "Paper-3");
    EXPECT_EQ (list->title, "Papers");
    EXPECT_EQ (list->columns, 3);
    ASSERT_NE (list->mainButton, nullptr);
    EXPECT_EQ (list->mainButton->getName(), "ImageButtonClosed");

    // Names match without regard to case: "PAPER-2" finds "Paper-2", the second entry, at index 1.
    row->selectImage ("PAPER-2");
    EXPECT_EQ (list->selectedIndex, 1);

    // A slider change reaches a layer added to the row.
    corvane::test::CountingLayer layer;
    row->addSliderListener (&layer);
    float strength = 0.5f;
    row->setValuePointer (&strength);
    corvane::test::pressAndDragSlider (window, *row->slider, 0.5, 0.3, 5000);
    corvane::test::releaseSlider (window, *row->slider, 0.3, 5200);
    // The layer may hear of the change only once messages are handled, so the loop has to run
    // before the check.
    ASSERT_TRUE (corvane::test::runMessageLoopUntil ([&]
                                                     { return layer.names.size() == 1; }));
    EXPECT_LT (strength, 0.5f);
}

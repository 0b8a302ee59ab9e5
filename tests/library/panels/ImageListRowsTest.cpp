/*
 * Builds settings rows that combine captions, sliders and image choosers, then checks their
 * layout, naming, selection and colour chip. Choosers are filled either from a small generated
 * content pack, which replaces the program's own while the fixture lives, or from an in-memory
 * picture table. Rows point at the fixture's colour and at floats in the tests, so changes to
 * these show up after an update. Several tests call operations on rows whose chooser, second
 * slider or chip is absent, where the call must pass without effect.
 */
#include "RowTestSupport.h"
#include "image/ContentPackBuilder.h"
#include "image/ContentPackOverride.h"
#include "library/panels/SxColorChipSliderRows.h"
#include "library/panels/SxImageListSliderRows.h"
#include "library/panels/SxLabelledImageLists.h"
#include "widgets/ColourBytes.h"
#include "widgets/SxColorPicker.h"
#include "widgets/SxLabel.h"

#include <gtest/gtest.h>

#include <memory>

using corvane::test::PictureTable;
using R = juce::Rectangle<int>;

namespace
{
// A content pack of three generated thumbnails, read instead of the program's own.
struct ImageListRowFixture : corvane::test::RowFixture
{
    ImageListRowFixture()
    {
        corvane::ContentPackBuilder builder (1);
        // Gives Paper-1 to Paper-3 with grey levels 0.3, 0.6 and 0.9. Names count from 1 while
        // list indices count from 0, so "Paper-2" is expected at index 1.
        for (int i = 1; i <= 3; ++i)
            builder.addItem ("Test_Papers", "Paper-" + juce::String (i), corvane::test::encodedPicture (juce::Colour::greyLevel (0.3f * (float) i)));

        packFile = folder.file ("TestPack.bin");
        EXPECT_TRUE (builder.writeTo (packFile));
        // The file must be complete before this redirects pack reading to it; the redirection
        // lasts as long as the object.
        pack = std::make_unique<SxContentPack::ScopedPackFile> (packFile);
    }

    ~ImageListRowFixture() override
    {
        // Rows belong to the base class and would otherwise outlive this fixture's members. They
        // go first, while the pack, the picture table and the colour they use still exist.
        rows.clear();
        pack.reset();
    }

    // Looks only at the direct children of each tile and stops at the first badge, so true means
    // at least one tile has one. A list without tiles gives false.
    static bool hasBadges (GenericImageList& list)
    {
        for (auto* tile : list.tiles)
            for (auto* child : tile->getChildren())
                if (child->getName() == "numberLabel")
                    return true;

        return false;
    }

    corvane::test::TempFolder folder;
    juce::File packFile;
    std::unique_ptr<SxContentPack::ScopedPackFile> pack;
    PictureTable table { 4, "Brush" };
    // Rows receive this variable's address, so a test can change the colour after a row has been
    // built.
    juce::uint32 colour = corvane::argbBytes (255, 90, 60, 30);
};
} // namespace

TEST_F (ImageListRowFixture, LabelledRowsListAPackOrATable)
{
    auto* fromPack = place (new SxLabelImageList ("paperList", "Paper", "Test_Papers", "Papers", false, false, {}, true, true));
    EXPECT_EQ (fromPack->getBounds(), R (0, 0, 300, 60));
    auto* list = fromPack->imageList;
    EXPECT_EQ (list->getName(), "paperList");
    EXPECT_EQ (list->itemCount, 3);
    EXPECT_EQ (list->names[1], "Paper-2");
    EXPECT_EQ ((int) list->tiles.size(), 3);
    EXPECT_EQ (list->getBounds(), R (245, 10, 50, 50));
    EXPECT_EQ (list->title, "Papers");
    EXPECT_EQ (fromPack->label->getBounds(), R (80, 25, 150, 23));
    EXPECT_TRUE (fromPack->label->getJustificationType().testFlags (juce::Justification::right));

    // The lookup ignores case: "paper-3" finds "Paper-3" at index 2.
    fromPack->selectImage ("paper-3");
    EXPECT_EQ (list->selectedIndex, 2);
    fromPack->selectImageAt (0);
    EXPECT_EQ (list->selectedIndex, 0);

    // The data, names and sizes are parallel arrays, and the count applies to all three.
    auto* fromTable = place (new SxLabelImageList ("brushList", "Brush", table.count(), table.data.data(), table.names.data(), table.sizes.data(), "Brushes", false, false, {}, true, true), 80);
    EXPECT_EQ (fromTable->imageList->itemCount, 4);
    EXPECT_EQ (fromTable->imageList->names[3], "Brush-4");
    EXPECT_TRUE (fromTable->imageList->tiles[3]->getNormalImage().isValid());

    // The chip row's chooser takes a pack the same way.
    auto* chipRow = place (new SxColorChipImageListSlider ("paperChip", nullptr, "Paper", &colour, "Test_Papers", "Papers", false), 160);
    EXPECT_EQ (chipRow->imageList->itemCount, 3);
    EXPECT_EQ (chipRow->imageList->names[0], "Paper-1");
    EXPECT_EQ ((int) chipRow->imageList->tiles.size(), 3);
    EXPECT_EQ (chipRow->imageList->title, "Papers");
    chipRow->selectImage ("PAPER-2");
    EXPECT_EQ (chipRow->imageList->selectedIndex, 1);
}

TEST_F (ImageListRowFixture, BadgesAndFrameShowUnlessTheSingleRowTurnsThemOff)
{
    // The last two arguments turn off the number badges and the selection frame. The dual row
    // below takes no such arguments and shows both.
    auto* plain = place (new SxLabelImageList ("brushList", "Brush", table.count(), table.data.data(), table.names.data(), table.sizes.data(), "Brushes", false, false, {}, false, false));
    auto* dual = place (new SxLabelDualImageList ("first", "First", "Test_Papers", "Papers", "Second", "Test_Papers", "More", false, false, {}), 80);

    EXPECT_FALSE (hasBadges (*plain->imageList));
    // The frame component is still created when it is turned off; it is just not visible.
    ASSERT_NE (plain->imageList->selectionBorder, nullptr);
    EXPECT_FALSE (plain->imageList->selectionBorder->isVisible());

    for (auto* list : { dual->imageList, dual->secondImageList })
    {
        EXPECT_TRUE (hasBadges (*list));
        EXPECT_TRUE (list->selectionBorder->isVisible());
    }
}

TEST_F (ImageListRowFixture, DualRowsPlaceTheFirstChooserAfterTheCaptionsText)
{
    // The second caption is wider than its label, which shows that the chooser's position follows
    // the measured text and not the label's box.
    for (const juce::String caption : { "Paper", "A caption much wider than the box it sits in" })
    {
        SCOPED_TRACE (caption);
        auto* dual = place (new SxLabelDualImageList ("first", caption, "Test_Papers", "Papers", "Second", "Test_Papers", "More", false, false, {}));
        EXPECT_EQ (dual->imageList->getX(), dual->label->getTextWidth() + 20);
        EXPECT_EQ (dual->imageList->getName(), "first");
        // The second chooser carries the first one's title as its name.
        EXPECT_EQ (dual->secondImageList->getName(), "Papers");
        EXPECT_EQ (dual->secondImageList->title, "More");
        EXPECT_EQ (dual->secondImageList->getBounds(), R (249, 10, 50, 50));
        EXPECT_EQ (dual->secondLabel->getBounds(), R (170, 25, 68, 23));

        dual->selectImage ("Paper-2");
        dual->selectSecondImage ("Paper-3");
        EXPECT_EQ (dual->imageList->selectedIndex, 1);
        EXPECT_EQ (dual->secondImageList->selectedIndex, 2);
        // Drops this caption's row before the next pass, so the two layouts do not share a holder.
        rows.clear();
        holders.clear();
    }

    auto* mobile = place (new SxMobileLabelDualImageListColorPicker ("first", "Paper", table.count(), table.data.data(), table.names.data(), table.sizes.data(), "Brushes", "Tint", table.count(), table.data.data(), table.names.data(), table.sizes.data(), "Tints", "Colour", &colour, false, false, {}));
    // Unlike the dual row above, where the second chooser is named after the first one's title,
    // this row names it after its own.
    EXPECT_EQ (mobile->secondImageList->getName(), "Tints");
    EXPECT_EQ (mobile->secondImageList->getBounds(), R (245, 10, 50, 50));
    ASSERT_NE (mobile->secondImageList->colorPicker, nullptr);

    // Its update shows the model colour on the chip; without the chip it does nothing.
    colour = corvane::argbBytes (255, 5, 6, 7);
    mobile->update();
    EXPECT_EQ (mobile->secondImageList->colorPicker->picker->getColor(), colour);
    mobile->secondImageList->removeImageList();
    mobile->update();
}

TEST_F (ImageListRowFixture, TheColourChooserRowReachesTheChipOnlyWhileItExists)
{
    // The first argument does not become the chooser's name, as the fixed name checked below
    // shows.
    auto* row = place (new SxLabelImageListWithColorPickerInImageList ("unused", "Paper", "Tint", &colour, "Test_Papers", "Papers", false, false, {}));
    auto* list = row->imageList;
    EXPECT_EQ (list->getName(), "ImageListMainComponent");
    EXPECT_EQ (list->getBounds(), R (245, 10, 50, 50));
    ASSERT_NE (list->colorPicker, nullptr);
    EXPECT_EQ (list->colorPicker->picker->getColor(), colour);

    row->setColorPickerShowsAlpha (true);
    EXPECT_TRUE (list->colorPicker->picker->showAlpha);
    row->setColorPickerShowsAlpha (false);
    EXPECT_FALSE (list->colorPicker->picker->showAlpha);

    // After this the chip is gone: setting its alpha option must be harmless, while selecting by
    // index still has to work.
    list->removeImageList();
    row->setColorPickerShowsAlpha (true);
    row->selectImageAt (2);
    EXPECT_EQ (list->selectedIndex, 2);
}

TEST_F (ImageListRowFixture, SliderRowsWithoutACaptionAreBareSlidersThatIgnoreTheirChooserCalls)
{
    corvane::test::CountingLayer layer;
    float second = 0.3f;
    auto& t = table;

    auto* multi = place (new SxLabelMultiSelectionImageListSlider ("brush", nullptr, {}, t.count(), t.data.data(), t.names.data(), t.sizes.data(), "Brushes", false, false, {}, true, true));
    auto* withColour = place (new SxLabelImageListSliderWithColorPickerInImageList ("tint", nullptr, {}, "Tint", &colour, t.count(), t.data.data(), t.names.data(), t.sizes.data(), "Tints", false, false, {}));
    auto* twoSliders = place (new SxLabelImageListTwoSliders ("paper", nullptr, {}, "Soft", "Test_Papers", "Papers", false));

    // The single child is the main slider. The three row types are handled through their common
    // slider base.
    for (SxSlider* row : std::initializer_list<SxSlider*> { multi, withColour, twoSliders })
        EXPECT_EQ (row->getNumChildComponents(), 1) << row->getName();

    EXPECT_EQ (multi->imageList, nullptr);
    EXPECT_EQ (withColour->imageList, nullptr);
    EXPECT_EQ (twoSliders->imageList, nullptr);
    EXPECT_EQ (twoSliders->secondSlider, nullptr);

    // None of these calls has a chooser or second slider to act on, so each must get by without
    // one. Disabling still reaches the main slider, as checked at the end.
    multi->selectImage ("Brush-1");
    multi->update();
    multi->addSliderListener (&layer);
    withColour->selectSecondImage ("Brush-1");
    withColour->update();
    twoSliders->selectImage ("Paper-1");
    twoSliders->bindSecondSlider (&second);
    twoSliders->addSliderListener (&layer);
    twoSliders->setSliderEnabled (false);
    twoSliders->update();
    EXPECT_FALSE (twoSliders->slider->isEnabled());

    // The dual chooser row is built whole all the same.
    auto* dual = place (new SxLabelDualImageListSlider ("pair", nullptr, {}, "Test_Papers", "Papers", "Test_Papers", "More", false));
    EXPECT_EQ (dual->getBounds(), R (0, 0, 300, 60));
    EXPECT_EQ (dual->slider->getBounds(), R (5, 20, 168, 34));
    EXPECT_EQ (dual->imageList->getBounds(), R (185, 10, 50, 50));
    EXPECT_EQ (dual->secondImageList->getBounds(), R (245, 10, 50, 50));
    EXPECT_EQ (dual->secondImageList->itemCount, 3);
    dual->selectSecondImage ("Paper-2");
    EXPECT_EQ (dual->secondImageList->selectedIndex, 1);
}

TEST_F (ImageListRowFixture, SliderRowsWithACaptionCarryTheirChoosers)
{
    auto& t = table;
    // The last two arguments switch the badges off and the frame on, which shows that they are
    // independent of each other.
    auto* multi = place (new SxLabelMultiSelectionImageListSlider ("brush", nullptr, "Brushes", t.count(), t.data.data(), t.names.data(), t.sizes.data(), "Brushes", false, false, {}, false, true));
    ASSERT_NE (multi->imageList, nullptr);
    EXPECT_EQ (multi->imageList->getName(), "brush");
    EXPECT_FALSE (multi->imageList->showNumbers);
    EXPECT_TRUE (multi->imageList->showSelectionBorder);
    EXPECT_EQ (multi->imageList->autoCloseCheckbox, nullptr);
    EXPECT_EQ (multi->imageList->getBounds(), R (249, 10, 50, 50));
    EXPECT_EQ (multi->slider->getBounds(), R (5, 18, 240, 34));
    EXPECT_EQ (multi->label->getY(), 5);

    // The colour chooser row selects through its second operation only.
    auto* withColour = place (new SxLabelImageListSliderWithColorPickerInImageList ("tint", nullptr, "Tint", "Colour", &colour, t.count(), t.data.data(), t.names.data(), t.sizes.data(), "Tints", false, false, {}), 80);
    ASSERT_NE (withColour->imageList, nullptr);
    EXPECT_EQ (withColour->imageList->getName(), "tint");
    EXPECT_EQ (withColour->getWidth(), 295);
    // This call leaves the selection at index 0; the same name passed to selectSecondImage below
    // moves it to 2.
    withColour->selectImage ("Brush-3");
    EXPECT_EQ (withColour->imageList->selectedIndex, 0);
    withColour->selectSecondImage ("Brush-3");
    EXPECT_EQ (withColour->imageList->selectedIndex, 2);

    // Two sliders beside a chooser, halves of the 295 px row: both bound, both heard.
    float first = 0.1f, second = 0.2f;
    auto* twoSliders = place (new SxLabelImageListTwoSliders ("paper", nullptr, "Size", "Soft", t.count(), t.data.data(), t.names.data(), t.sizes.data(), "Papers", false), 160);
    ASSERT_NE (twoSliders->secondSlider, nullptr);
    EXPECT_EQ (twoSliders->imageList->getBounds(), R (244, 7, 50, 50));
    // The first slider spans 5 to 122 and the second 121 to 243, so they overlap by one pixel and
    // stop one short of the chooser at 244.
    EXPECT_EQ (twoSliders->slider->getBounds(), R (5, 22, 117, 30));
    EXPECT_EQ (twoSliders->secondSlider->getBounds(), R (121, 22, 122, 30));
    EXPECT_EQ (twoSliders->secondaryLabel->getX(), 112);
    twoSliders->setValuePointer (&first);
    twoSliders->bindSecondSlider (&second);
    // Binding hands over the address; update is what brings the value into the slider. The float
    // nearest to 0.2 is slightly larger, about 0.200000003, so the exact comparison below also
    // requires the slider to round it.
    twoSliders->update();
    EXPECT_DOUBLE_EQ (twoSliders->secondSlider->getValue(), 0.2);

    corvane::test::CountingLayer layer;
    // Added after the update, so the layer counts just the two changes that follow.
    twoSliders->addSliderListener (&layer);
    // Synchronous notification runs the listeners before setValue returns, so the results can be
    // read without a message loop.
    twoSliders->secondSlider->setValue (0.6, juce::sendNotificationSync);
    twoSliders->slider->setValue (0.4, juce::sendNotificationSync);
    // Both sliders report under the row's name, so a listener cannot tell them apart by name.
    EXPECT_EQ (layer.names, juce::StringArray ("paper", "paper"));
    // The bound variable is written as well, so the link works in both directions.
    EXPECT_FLOAT_EQ (second, 0.6f);
}

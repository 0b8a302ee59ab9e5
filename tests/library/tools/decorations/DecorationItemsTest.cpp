// The decoration catalogue, and the placed picture and speech bubble items: their
// saved keys, loading for another picture size, the bubble's editor and text.

#include "../../host/LibraryTestHost.h"
#include "image/ResourceCatalogNames.h"
#include "image/SxPropertySet.h"
#include "image/SxResourceCatalog.h"
#include "library/panels/SegmentController.h"
#include "library/panels/SxComboBox.h"
#include "library/tools/decorations/SxBubbleItem.h"
#include "widgets/SxColorPicker.h"
#include "widgets/SxImageComponents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace corvane::test;

namespace
{
// A white 300 x 200 bubble picture.
SxImageRgbaBytes* whitePicture (int width = 300, int height = 200)
{
    // The caller owns the new picture. The tests hand it straight to an item's image field, and a
    // test that takes it out again must release it and clear the field.
    auto* picture = new SxImageRgbaBytes (width, height);
    picture->fill (SxRgbaPixel (255, 255, 255, 255));
    return picture;
}

// The columns and rows where the rendered bubble differs from its white picture.
struct InkBox
{
    // The box starts inside out, so the first dark pixel sets all four sides through min and max.
    // Until then right stays -1 and left is 100000, so empty() has to be asked before the sides
    // are compared.
    int left = 100000, top = 100000, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
};

// Ink is judged by the red channel alone: black text counts, while text in (255, 200, 0, 0), with
// a red of 200, would not. The tests therefore look for ink only while the bubble's text is dark.
InkBox inkOf (const SxImageRgbaBytes* rendered)
{
    InkBox box;
    // No picture reads as no ink, so a bubble that failed to render fails its test at the empty()
    // check instead of crashing here.
    if (rendered == nullptr)
        return box;
    for (int y = 0; y < rendered->getHeight(); ++y)
        for (int x = 0; x < rendered->getWidth(); ++x)
            if (rendered->getPixel (x, y).r < 128)
            {
                box.left = std::min (box.left, x);
                box.right = std::max (box.right, x);
                box.top = std::min (box.top, y);
                box.bottom = std::max (box.bottom, y);
            }
    return box;
}

// Gives each test a running host with a picture open, since items take the size they save, load
// and scale by from that working picture.
struct DecorationItems : LibraryHostFixture
{
    void SetUp() override
    {
        // The base sets the host up first, as the next line already uses it. A failed assertion in
        // SetUp keeps the test body from running without a picture.
        LibraryHostFixture::SetUp();
        ASSERT_TRUE (host.openGradientPicture()); // the working picture: 640 x 480
    }

    // A bubble with a white picture, its editor built.
    std::unique_ptr<SxBubbleItem> makeBubble (bool withEditor = true)
    {
        // The item is centred on the 640 x 480 picture and as large as its own 300 x 200 picture.
        // The corners follow from centre and scale, so they are updated after both are set.
        // Building the editor draws a new font, so a test that needs a certain font sets it after
        // this call.
        auto bubble = std::make_unique<SxBubbleItem>();
        bubble->image = whitePicture();
        bubble->centre = SxPathPoint (320.0f, 240.0f);
        bubble->scale = SxPathPoint (300.0f, 200.0f);
        bubble->updateCorners();
        if (withEditor)
            bubble->createEditor();
        return bubble;
    }

    // The bubble draws in a font drawn at random, and some installed ones (symbols,
    // dingbats) have no letters: tests that look for ink pick one that has.
    static int fontWithLetters()
    {
        // The result is an index into the installed fonts, the form currentSelectedFont holds.
        // Without the wanted font it falls back to 0, and the ink checks then depend on whatever
        // font comes first.
        const auto& fonts = corvane::getInstalledFonts();
        for (int i = 0; i < fonts.size(); ++i)
            if (fonts.getReference (i).getTypefaceName() == "DejaVu Sans")
                return i;
        return 0;
    }
};
} // namespace

TEST (DecorationCatalogue, NamesMatchIgnoringCaseAndUnknownNamesGiveNothing)
{
    // Pins the table entry that the lookups below rely on, so a changed table stops the test here
    // and not at a puzzling null.
    ASSERT_STREQ (corvane::resource_names::secondModule[1], "align_left");

    int exact = 0, upper = 0;
    const char* a = findFunStuffImage ("align_left", exact);
    const char* b = findFunStuffImage ("ALIGN_LEFT", upper);
    ASSERT_NE (a, nullptr);
    // Equal pointers mean both spellings reach the same stored bytes, not merely equal ones. It
    // also carries the null check of the first result over to the second.
    EXPECT_EQ (a, b);
    EXPECT_EQ (exact, upper);
    const corvane::Retained<SxImageRgbaBytes> icon (loadFunStuffImage ("ALIGN_LEFT"));
    ASSERT_NE (icon, nullptr);
    EXPECT_EQ (icon->getWidth(), 48);
    EXPECT_EQ (icon->getHeight(), 42);
    const corvane::Retained<SxImageRgbaBytes> calendar (loadFunStuffImage ("butn_calender"));
    ASSERT_NE (calendar, nullptr);
    EXPECT_EQ (calendar->getWidth(), 58);
    EXPECT_EQ (calendar->getHeight(), 50);

    // The size starts at 7 so that the 0 below proves a miss clears it. Left untouched, it would
    // pair a stale length with a null pointer.
    int size = 7;
    EXPECT_EQ (findFunStuffImage ("speech_bubble", size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_EQ (loadFunStuffImage ("speech_bubble"), nullptr);
    EXPECT_EQ (loadFunStuffAlphaImage ("speech_bubble"), nullptr);
}

TEST_F (DecorationItems, APictureItemLoadsForTheWorkingPictureSize)
{
    // Scale and centre are the expected values after loading. For 1280 x 960 the factor is 640 /
    // 1280 = 0.5, so 100 x 80 becomes 50 x 40 and (500, 400) becomes (250, 200). For 1280 x 480
    // the smaller factor 0.5 wins, the fitted height is 240, and the 240 rows left over are split:
    // y is 400 * 0.5 + 120 = 320.
    struct Case
    {
        const char* what;
        float storedWidth, storedHeight;
        SxPathPoint scale, centre;
    };
    // Stored with scale 100 x 80 at (500, 400), loaded for 640 x 480.
    const Case cases[] = {
        { "twice the size: halved", 1280.0f, 960.0f, { 50.0f, 40.0f }, { 250.0f, 200.0f } },
        { "another aspect: fitted and centred", 1280.0f, 480.0f, { 50.0f, 40.0f }, { 250.0f, 320.0f } },
        { "the same size", 640.0f, 480.0f, { 100.0f, 80.0f }, { 500.0f, 400.0f } },
        { "no stored size: as stored", 0.0f, 0.0f, { 100.0f, 80.0f }, { 500.0f, 400.0f } },
        { "a negative size: as stored", -640.0f, 480.0f, { 100.0f, 80.0f }, { 500.0f, 400.0f } },
        { "an infinite size: as stored", std::numeric_limits<float>::infinity(), 480.0f, { 100.0f, 80.0f }, { 500.0f, 400.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SxPropertySet set;
        // A width of 0 stands for keys that are absent, not for a stored zero. The negative and
        // infinite widths are written, so those cases test how unusable values are read.
        if (c.storedWidth != 0.0f)
        {
            set.setFloat ("imageSize.x", c.storedWidth);
            set.setFloat ("imageSize.y", c.storedHeight);
        }
        set.setFloat ("scaleX", 100.0f);
        set.setFloat ("scaleY", 80.0f);
        set.setFloat ("centerX", 500.0f);
        set.setFloat ("centerY", 400.0f);

        // A fresh item for each case, so no value can be left over from the one before.
        SxFunItem item;
        item.loadSettings (set);
        EXPECT_FLOAT_EQ (item.scale.x, c.scale.x);
        EXPECT_FLOAT_EQ (item.scale.y, c.scale.y);
        EXPECT_FLOAT_EQ (item.centre.x, c.centre.x);
        EXPECT_FLOAT_EQ (item.centre.y, c.centre.y);
        EXPECT_TRUE (item.isFreeFormAspect) << "missing free-aspect flag reads true";
        EXPECT_FALSE (item.isCurrentlyLocked);
        EXPECT_EQ (item.orientation, 0.0);
    }

    // Damaged numbers read as their defaults.
    SxPropertySet damaged;
    damaged.setString ("orientation", "nan");
    // The number is larger than a double can hold. Read as infinity it would spread into every
    // corner of the item, so the expected result is the default 0.
    damaged.setString ("scaleX", "1e999");
    // This value is sound: a stored 0 has to win over the default of true that a missing flag
    // gives in the cases above.
    damaged.setString ("isFreeFormAspect", "0");
    SxFunItem item;
    item.load (damaged, {});
    EXPECT_EQ (item.orientation, 0.0);
    EXPECT_EQ (item.scale.x, 0.0f);
    EXPECT_FALSE (item.isFreeFormAspect);
}

TEST_F (DecorationItems, APictureItemSavesFlatKeysForTheWorkingPicture)
{
    SxFunItem item;
    item.scale = SxPathPoint (100.0f, 80.0f);
    item.centre = SxPathPoint (300.0f, 200.0f);
    item.orientation = 0.25;

    SxPropertySet unnamed;
    item.save (unnamed, {});
    EXPECT_FALSE (unnamed.containsKey ("placementImageFileName")) << "an empty name writes no key";
    // The size saved is that of the working picture, not of the item. Loading later compares it
    // with the picture then open to rescale the item.
    EXPECT_EQ (unnamed.getDoubleValue ("imageSize.x", 0.0), 640.0);
    EXPECT_EQ (unnamed.getDoubleValue ("imageSize.y", 0.0), 480.0);
    // The fallback is the opposite of the expected value, so a key that was never written fails
    // the check too.
    EXPECT_FALSE (unnamed.getBoolValue ("isCurrentlyLocked", true));
    EXPECT_EQ (unnamed.getValue ("isFreeFormAspect", {}), "0") << "written as an int";

    item.placementImageFileName = "star";
    // The return value is the new state, so the first toggle of an unlocked item gives true.
    EXPECT_TRUE (item.toggleLocked());
    item.isFreeFormAspect = true;
    SxPropertySet named;
    item.save (named, {});
    EXPECT_EQ (named.getValue ("placementImageFileName", {}), "star");

    SxFunItem back;
    // The same 640 x 480 picture is still open, so the factor is 1 and scale and centre come back
    // as they were saved.
    back.loadSettings (named);
    EXPECT_EQ (back.placementImageFileName, "star");
    EXPECT_TRUE (back.isCurrentlyLocked);
    EXPECT_TRUE (back.isFreeFormAspect);
    EXPECT_FLOAT_EQ (back.scale.x, 100.0f);
    EXPECT_FLOAT_EQ (back.centre.y, 200.0f);
    EXPECT_NEAR (back.orientation, 0.25, 1.0e-6);

    // The item was loaded locked, so the first toggle unlocks it and the second locks it again.
    EXPECT_FALSE (back.toggleLocked());
    EXPECT_TRUE (back.toggleLocked());
}

TEST_F (DecorationItems, DefaultSizesFollowTheViewsPictureScaleAndThePicturesAspect)
{
    // 640 x 480 shown: the picture scale is 640 / 1024.
    const float imageScale = 640.0f / 1024.0f;
    // The height is fixed at 150 and the width follows the picture: 200 x 100 has an aspect of 2,
    // so 300 x 150. Times 640 / 1024 = 0.625 that gives 187.5 x 93.75.
    SxFunItem item;
    item.image = whitePicture (200, 100);
    EXPECT_FLOAT_EQ (item.getDefaultSize().y, 150.0f * imageScale);
    EXPECT_FLOAT_EQ (item.getDefaultSize().x, 300.0f * imageScale);
    EXPECT_EQ (item.targetComponent, dynamic_cast<juce::Component*> (&host.document()));

    // A bubble starts from a height of 200 instead: 125 after scaling. Without a picture the width
    // is the same, and with 300 x 200 it is 125 * 1.5 = 187.5.
    SxBubbleItem bubble;
    EXPECT_FLOAT_EQ (bubble.getDefaultSize().x, 200.0f * imageScale) << "square without a picture";
    bubble.image = whitePicture (300, 200);
    EXPECT_FLOAT_EQ (bubble.getDefaultSize().y, 200.0f * imageScale);
    EXPECT_FLOAT_EQ (bubble.getDefaultSize().x, 300.0f * imageScale);
}

TEST_F (DecorationItems, ABubbleStartsWithAGreetingInAnInstalledFontAndBuildsItsEditor)
{
    const auto& installed = corvane::getInstalledFonts();
    ASSERT_GT (installed.size(), 0) << "fonts-dejavu-core";

    // Built without the editor, to see what the constructor alone sets up. The font list already
    // exists at this stage.
    auto bubble = makeBubble (false);
    EXPECT_TRUE (juce::StringArray ({ "Aha!", "Yes!", "Huh?", "Hey", "Hi", "Whats Up?", "Cool Beans", "Sup?" }).contains (bubble->text));
    EXPECT_TRUE (juce::isPositiveAndBelow (bubble->currentSelectedFont, installed.size()));
    ASSERT_NE (bubble->getFontComboBox(), nullptr);
    EXPECT_EQ (bubble->getFontComboBox()->getNumItems(), installed.size());
    // Item ids in the list are font index plus one, because a combo box uses id 0 for no
    // selection.
    EXPECT_EQ (bubble->getFontComboBox()->getSelectedId(), bubble->currentSelectedFont + 1);
    EXPECT_EQ (bubble->alignmentMode, 1);
    // Alpha comes first in the pixel's arguments, so this is opaque black.
    EXPECT_EQ (bubble->textColour, SxRgbaPixel (255, 0, 0, 0));

    // The editor draws the font anew. The draw never gives the last font, so a bubble
    // set to it shows that it was drawn.
    ASSERT_GE (installed.size(), 2) << "fonts-dejavu-core";
    bubble->currentSelectedFont = installed.size() - 1;
    bubble->createEditor();
    const int font = bubble->currentSelectedFont;
    // The upper limit is one less than the number of fonts, which leaves out the last one. With
    // just two fonts installed the result has to be 0.
    EXPECT_TRUE (juce::isPositiveAndBelow (font, installed.size() - 1)) << font;
    EXPECT_EQ (bubble->getFontComboBox()->getSelectedId(), font + 1);
    auto* panel = bubble->getEditorPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getWidth(), 340);
    EXPECT_EQ (panel->getHeight(), 330);

    // Widgets are found by component name, and their bounds are x, y, width and height relative to
    // the parent component.
    struct Widget
    {
        const char* name;
        juce::Rectangle<int> bounds;
    };
    const Widget widgets[] = {
        { "SxBubbleItemTextEditor", { 8, 10, 304, 176 } },
        { "textFontLabel", { 5, 245, 72, 17 } },
        { "textFontComboBox", { 74, 240, 240, 26 } },
        { "SxLabelColorPickerLabel", { 5, 205, 80, 17 } },
        { "SxBubbleItemColorPicker", { 74, 201, 26, 25 } },
        { "SxBubbleItemDateButton", { 134, 201, 59, 25 } },
        { "componentSegController", { 223, 200, 95, 27 } },
    };
    for (const auto& w : widgets)
    {
        auto* found = LibraryHost::find (*panel, w.name);
        // Stops before the bounds of a missing widget are read, and names the one that was not
        // found.
        ASSERT_NE (found, nullptr) << w.name;
        EXPECT_EQ (found->getBounds(), w.bounds) << w.name;
    }
    EXPECT_EQ (bubble->textEditor->getTextToShowWhenEmpty(), "Bubble Text....");
    EXPECT_EQ (bubble->textEditor->getText(), bubble->text);
    EXPECT_EQ (bubble->textEditor->getFont().getHeight(), 40.0f);
    EXPECT_EQ (bubble->textEditor->getFont().getTypefaceName(), bubble->getFontAt (font).getTypefaceName());
    // The picker hands out its colour as a packed word, so it is turned back into a pixel before
    // the comparison.
    EXPECT_EQ (SxRgbaPixel::fromWord (bubble->colorPicker->getColor()), bubble->textColour) << "the chip shows the text colour";
    EXPECT_TRUE (bubble->lookAndFeel != nullptr);
}

TEST_F (DecorationItems, TypingStoresTheTextWithoutLineBreaksAndRendersIt)
{
    auto bubble = makeBubble();
    // Set after makeBubble(), whose editor has just drawn a font at random. A symbol font could
    // leave the ink check below with nothing to find.
    bubble->currentSelectedFont = fontWithLetters();
    // Drops the renders recorded so far, so that those found below come from the typing.
    host.main().regionRenders.clear();

    bubble->textEditor->setText ("Hello\nWorld", true);
    // The true above asks for a change message, and a text editor delivers that through the
    // message queue. The bubble has not seen the new text until the queue has run.
    ASSERT_TRUE (LibraryHost::settle());
    EXPECT_EQ (bubble->text, "HelloWorld");
    EXPECT_EQ (bubble->textEditor->getText(), "HelloWorld");
    ASSERT_NE (bubble->getRenderedImage(), nullptr);
    // Once a render exists, getImage() gives that one and no longer the plain picture.
    EXPECT_EQ (bubble->getImage(), bubble->getRenderedImage());
    EXPECT_FALSE (inkOf (bubble->getRenderedImage()).empty());
    ASSERT_FALSE (host.main().regionRenders.empty());
    // The last repaint has to cover the bubble as it now stands; an area short of its bounds would
    // leave old pixels on the screen.
    const auto& last = host.main().regionRenders.back();
    EXPECT_EQ (last.region.left, bubble->getBounds().left);
    EXPECT_EQ (last.region.bottom, bubble->getBounds().bottom);

    // The same colour again does nothing; another colour re-renders.
    auto* rendered = bubble->getRenderedImage();
    bubble->colorChanged (bubble->colorPicker, SxRgbaPixel (255, 0, 0, 0).toWord());
    // A render puts another picture in place, so the pointer shows whether one ran without
    // comparing pixels.
    EXPECT_EQ (bubble->getRenderedImage(), rendered);
    bubble->colorChanged (bubble->colorPicker, SxRgbaPixel (255, 200, 0, 0).toWord());
    EXPECT_NE (bubble->getRenderedImage(), rendered);
    EXPECT_EQ (bubble->textColour, SxRgbaPixel (255, 200, 0, 0));
}

TEST_F (DecorationItems, AlignmentsLayTheTextLeftCentredAndRightAtTheTopOfTheBox)
{
    auto bubble = makeBubble();
    // One word, as wide as the box allows: a line at the top of a 300 x 200 bubble.
    bubble->text = "Hello";
    // The false sends no change message. The text is therefore set by hand in both the bubble and
    // the editor, to keep the two in step.
    bubble->textEditor->setText ("Hello", false);
    bubble->currentSelectedFont = fontWithLetters();

    InkBox boxes[3];
    for (int mode = 0; mode < 3; ++mode)
    {
        // Calls the handler directly, as the control would on a click. The bubble starts at
        // alignment 1, so beginning with 0 makes every pass a real change.
        bubble->segmentChanged (mode, bubble->alignmentControl);
        EXPECT_EQ (bubble->alignmentMode, mode);
        boxes[mode] = inkOf (bubble->getRenderedImage());
        ASSERT_FALSE (boxes[mode].empty()) << mode;
        // Inside the box's 5 % margins (15 and 10 pixels of 300 x 200).
        EXPECT_GE (boxes[mode].left, 14);
        // The limits leave a pixel of slack. The right margin starts at column 300 - 15 = 285 and
        // the lower one at row 200 - 10 = 190, so the last columns and rows for text are 284 and
        // 189.
        EXPECT_LE (boxes[mode].right, 285);
        EXPECT_GE (boxes[mode].top, 9);
        EXPECT_LE (boxes[mode].bottom, 190);
    }
    // The same word in the same font has the same width in each mode, so its left edge has to move
    // right from one mode to the next.
    EXPECT_LT (boxes[0].left, boxes[1].left);
    EXPECT_LT (boxes[1].left, boxes[2].left);
    // The outer modes may stay up to 20 pixels short of their margin: 15 + 20 = 35 on the left and
    // 285 - 20 = 265 on the right. Glyphs have some blank space at their sides, so an exact edge
    // would depend on the font.
    EXPECT_LT (boxes[0].left, 35) << "left";
    EXPECT_GT (boxes[2].right, 265) << "right";
    EXPECT_NEAR ((boxes[1].left + boxes[1].right) / 2, 150, 6) << "centred";
    for (const auto& box : boxes)
        EXPECT_LT (box.bottom, 130) << "top";

    // Another controller changes no alignment but still renders.
    SegmentController other (true);
    bubble->segmentChanged (0, &other);
    // Still 2 from the loop's last pass: the 0 was ignored because it did not come from the
    // bubble's own alignment control.
    EXPECT_EQ (bubble->alignmentMode, 2);

    // A text box of the bubble's own keeps the text inside it.
    bubble->textBox = SxDirtyRect { 150.0f, 100.0f, 299.0f, 199.0f };
    // The box is in picture pixels, here the lower right quarter of 300 x 200. Assigning the field
    // draws nothing, so the render is asked for.
    bubble->renderText();
    const auto inBox = inkOf (bubble->getRenderedImage());
    EXPECT_GE (inBox.left, 150);
    EXPECT_GE (inBox.top, 100);

    // Without a picture nothing is rendered.
    bubble->image->release();
    // The field is a plain pointer, so after release() it must be cleared before the render, or
    // the item's destructor, can reach the picture again.
    bubble->image = nullptr;
    bubble->renderText();
    // The render from the step before has to go as well. Kept, it would go on showing text over a
    // picture that is no longer there.
    EXPECT_EQ (bubble->getRenderedImage(), nullptr);
    EXPECT_EQ (bubble->getImage(), nullptr);
}

TEST_F (DecorationItems, ABubbleSavesItsKeysAndLoadsFontsThatExistHere)
{
    auto bubble = makeBubble();
    const int last = corvane::getInstalledFonts().size() - 1;
    // The editor's draw never gives the last font, so finding it in the saved keys cannot be luck.
    bubble->currentSelectedFont = last;
    bubble->alignmentMode = 2;
    bubble->text = "Saved";
    bubble->textColour = SxRgbaPixel (200, 10, 20, 30);

    SxPropertySet set;
    bubble->save (set, {});
    // The fallback of -1 is no valid font, so a missing key cannot pass for a saved one.
    EXPECT_EQ (set.getIntValue ("currentSelectedFont", -1), last);
    EXPECT_EQ (set.getIntValue ("alignmentMode", -1), 2);
    EXPECT_EQ (set.getValue ("text", {}), "Saved");
    EXPECT_EQ (set.getIntValue ("textColorRed", -1), 10);
    // The four parts of the colour all differ, so two that were swapped while saving would show.
    EXPECT_EQ (set.getIntValue ("textColorAlpha", -1), 200);
    // The bubble adds its own keys to those of the picture item, and this checks that the
    // placement is still written.
    EXPECT_EQ (set.getDoubleValue ("centerX", 0.0), 320.0);

    // Loaded into a bubble whose editor is not built yet.
    auto back = makeBubble (false);
    back->load (set, {});
    EXPECT_EQ (back->currentSelectedFont, last);
    EXPECT_EQ (back->alignmentMode, 2);
    EXPECT_EQ (back->text, "Saved");
    EXPECT_EQ (back->textColour, bubble->textColour);
    // Loading also has to move the list's selection, or the list would show one font while the
    // bubble draws in another.
    EXPECT_EQ (back->getFontComboBox()->getSelectedId(), last + 1);

    struct Case
    {
        const char* what;
        const char* font;
        int expected;
    };
    // A font index has to lie from 0 up to the number of installed fonts, as settings may come
    // from a computer with more of them. The values are given as text because 1e40 fits no int.
    const Case cases[] = { { "beyond the list", "100000", 0 }, { "negative", "-3", 0 }, { "not a number", "1e40", 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SxPropertySet other;
        other.setString ("currentSelectedFont", c.font);
        back->load (other, {});
        EXPECT_EQ (back->currentSelectedFont, c.expected);
    }

    // Without the bubble keys: font 0, alignment 0, the text kept, the colour all zero.
    SxPropertySet plain;
    back->text = "Kept";
    // Moved away from 0 first, so that the 0 expected after loading shows a real reset.
    back->currentSelectedFont = last;
    back->load (plain, {});
    EXPECT_EQ (back->currentSelectedFont, 0);
    EXPECT_EQ (back->alignmentMode, 0);
    EXPECT_EQ (back->text, "Kept");
    // The alpha is zero too, so this is fully transparent and not the opaque black a new bubble
    // starts with.
    EXPECT_EQ (back->textColour, SxRgbaPixel (0, 0, 0, 0));
}

TEST_F (DecorationItems, TheDateButtonInsertsMonthDayAndYearAtTheCaret)
{
    auto bubble = makeBubble();
    // The bubble asks this function for the time, so the test can fix the day. Month 1 is
    // February, which gives the 2 in 2-13-2020.
    bubble->clock = []
    { return juce::Time (2020, 1, 13, 10, 30); }; // months count from 0
    bubble->textEditor->setText ("On ", false);
    // The date goes in at the caret, so the caret has to stand after "On " for the date to follow
    // it.
    bubble->textEditor->moveCaretToEnd();

    ASSERT_NE (bubble->dateButton, nullptr);
    bubble->handleButton (bubble->dateButton);
    // The insertion reaches the bubble's own text by the editor's change message, so the queue has
    // to run before both texts are compared.
    ASSERT_TRUE (LibraryHost::settle());
    EXPECT_EQ (bubble->textEditor->getText(), "On 2-13-2020");
    EXPECT_EQ (bubble->text, "On 2-13-2020");
}

TEST_F (DecorationItems, ACloneKeepsTextColourAndFontThroughItsFirstEdit)
{
    auto source = makeBubble();
    // The last font again: if the clone's editor kept its random draw instead of the copied font,
    // the checks below would be sure to notice.
    const int font = corvane::getInstalledFonts().size() - 1;
    source->text = "Cloned";
    source->textColour = SxRgbaPixel (255, 250, 0, 0);
    source->currentSelectedFont = font;
    source->alignmentMode = 0;
    source->renderText();
    source->isFreeFormAspect = true;

    // The new item is the caller's to delete, so it goes into a unique_ptr at once. The cast after
    // it shows that a bubble makes a bubble and not a plain picture item.
    std::unique_ptr<SxFunItem> made (source->createInstance());
    auto* clone = dynamic_cast<SxBubbleItem*> (made.get());
    ASSERT_NE (clone, nullptr);
    clone->copyFrom (*source);
    // Runs whatever messages the clone's new editor has posted. None of them may overwrite the
    // copied text, font or colour.
    ASSERT_TRUE (LibraryHost::settle());

    EXPECT_TRUE (clone->isFreeFormAspect);
    EXPECT_FLOAT_EQ (clone->centre.x, source->centre.x);
    ASSERT_NE (clone->image, nullptr);
    EXPECT_NE (clone->image, source->image) << "the owned picture is cloned";
    ASSERT_NE (clone->getRenderedImage(), nullptr);
    // Compares pixels, since source and clone each hold a render of their own.
    EXPECT_TRUE (clone->getRenderedImage()->equals (source->getRenderedImage()));
    EXPECT_NE (clone->getEditorPanel(), source->getEditorPanel());

    // Its own editor shows the copied font, and the first edit renders the copied look.
    EXPECT_EQ (clone->getFontComboBox()->getSelectedId(), font + 1);
    EXPECT_EQ (clone->textEditor->getFont().getTypefaceName(), clone->getFontAt (font).getTypefaceName());
    // Alignment 0 is what the clone already has, so this changes nothing and only forces a render
    // from its own fields. Equal pixels afterwards show that the fields were copied, not just the
    // finished picture.
    clone->segmentChanged (0, clone->alignmentControl);
    EXPECT_EQ (clone->text, "Cloned");
    EXPECT_EQ (clone->textColour, source->textColour);
    EXPECT_EQ (clone->currentSelectedFont, font);
    EXPECT_TRUE (clone->getRenderedImage()->equals (source->getRenderedImage()));
}

TEST_F (DecorationItems, TheEditorOpensWithoutANestedLoopAndClosesOrGoesWithItsItem)
{
    auto bubble = makeBubble();
    bubble->currentSelectedFont = fontWithLetters();
    auto& main = host.main();
    // Taken before the click, as the host may have recorded other components earlier; only the
    // difference counts.
    const auto entered = main.entered.size();

    // Returns at once with the box open and modal over the main component.
    bubble->handleClick (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &host.document(), &host.document(), juce::Time(), {}, juce::Time(), 1, false));
    ASSERT_TRUE (bubble->isEditorShowing());
    auto* box = bubble->getCallOutBox();
    ASSERT_EQ (main.entered.size(), entered + 1);
    EXPECT_EQ (main.entered.back().component, box);
    EXPECT_EQ (box->getParentComponent(), &host.document());
    // The box shows the bubble's own panel and not a copy, so the text editor read below is the
    // one on the screen.
    EXPECT_EQ (box->getContent(), bubble->getEditorPanel());
    EXPECT_NE (bubble->getRenderedImage(), nullptr) << "rendered before opening";

    // The text given before the editor was ever shown is readable in it.
    auto* editor = bubble->textEditor;
    const auto shot = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    // Counts pixels darker than 0.4 in brightness. The text alone would not tell: an editor can
    // hold the right text and still paint it in a colour that cannot be seen.
    int ink = 0;
    for (int y = 0; y < shot.getHeight(); ++y)
        for (int x = 0; x < shot.getWidth(); ++x)
            ink += shot.getPixelAt (x, y).getBrightness() < 0.4f ? 1 : 0;
    EXPECT_EQ (editor->getText(), bubble->text);
    EXPECT_GT (ink, 50) << "dark text on the editor's white";

    // Closing runs the rest: the box goes and the item hears of it.
    box->dismiss();
    EXPECT_FALSE (bubble->isEditorShowing());
    // The box was modal, and left so after closing it would block input to everything else.
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    // The picture item's editor opens the same way; deleting the item while it is
    // open (an undo) takes the box out of the modal state with it.
    auto item = std::make_unique<SxFunItem>();
    item->scale = SxPathPoint (100.0f, 100.0f);
    item->centre = SxPathPoint (200.0f, 200.0f);
    // Showing does not build the editor. Without createEditor() first, the call simply opens
    // nothing.
    item->showEditor();
    EXPECT_FALSE (item->isEditorShowing()) << "no editor built yet";
    item->createEditor();
    item->showEditor();
    ASSERT_TRUE (item->isEditorShowing());
    const auto exits = main.exited.size();
    // The destructor has to close the box itself. The box holds the item's panel, so it must not
    // stay open longer than the item does.
    item.reset();
    EXPECT_GT (main.exited.size(), exits);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    // Runs messages posted before the deletion, now that the item is gone.
    ASSERT_TRUE (LibraryHost::settle());
}

TEST_F (DecorationItems, TheCloseButtonClosesTheEditorOnceWithTheModelShown)
{
    // A bubble that counts the closings of its editor.
    struct CountingBubble : SxBubbleItem
    {
        // Takes the place of the hook that is called when the editor closes, so each closing adds
        // one.
        void editorClosed() override { ++closings; }
        int closings = 0;
    };

    CountingBubble bubble;
    bubble.image = whitePicture();
    bubble.centre = SxPathPoint (320.0f, 240.0f);
    bubble.scale = SxPathPoint (300.0f, 200.0f);
    bubble.updateCorners();
    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &host.document(), &host.document(), juce::Time(), {}, juce::Time(), 1, false);
    // No createEditor() has run here, so the click has to build the editor before it can open it.
    bubble.handleClick (click);
    ASSERT_TRUE (bubble.isEditorShowing());

    // Only the close button's name closes.
    juce::TextButton other ("otherButton");
    bubble.buttonClicked (&other);
    EXPECT_TRUE (bubble.isEditorShowing());

    // The editor shows the model again as it closes, whatever was left in it.
    bubble.textEditor->setText ("left behind", false);
    const auto exits = host.main().exited.size();
    // The button is recognised by its component name, so one made here with that name works like
    // the one in the panel.
    juce::TextButton close ("sxQuorvelFunCloseButton");
    bubble.buttonClicked (&close);
    EXPECT_FALSE (bubble.isEditorShowing());
    EXPECT_EQ (bubble.closings, 1);
    EXPECT_GT (host.main().exited.size(), exits);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    // The leftover text was set without a change message, so the bubble never took it. Closing
    // writes the bubble's own text back into the editor.
    EXPECT_EQ (bubble.textEditor->getText(), bubble.text);
    EXPECT_NE (bubble.getEditorPanel()->getParentComponent(), &host.main());
    ASSERT_TRUE (LibraryHost::settle());
    EXPECT_EQ (bubble.closings, 1) << "the dismissed box reports nothing more";

    // It opens again, and a close with no editor open only refreshes it.
    bubble.handleClick (click);
    ASSERT_TRUE (bubble.isEditorShowing());
    // Dismissing the box itself takes another path than the button but has to reach the same hook
    // once, which makes two.
    bubble.getCallOutBox()->dismiss();
    EXPECT_EQ (bubble.closings, 2);
    bubble.closeEditor();
    // Closing calls the hook even when no box is open, so the count goes up although nothing was
    // showing.
    EXPECT_EQ (bubble.closings, 3);
    EXPECT_FALSE (bubble.isEditorShowing());
}

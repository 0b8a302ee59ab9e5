/*
 * Checks the preset strip from its parts up to its place in a whole panel. Table tests cover name
 * ordering, the stored favourites text and the cover scaling of a button. The fixture tests write
 * real files into a temporary folder, build a strip over it, then drive it with synthetic mouse
 * events and read back its buttons, the files on disk and what a recording owner was told. Timer
 * callbacks are called by hand, so no test waits for real time. Files must exist before the list
 * is built, or the list must be rebuilt after they are added.
 */
#include "presets/PresetImageList.h"
#include "effects/Layer.h"
#include "framework_changes/RelativeLayout.h"
#include "framework_changes/SettingsFile.h"
#include "image/SxContainerFile.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxPropertySet.h"
#include "presets/PresetManager.h"
#include "support/ImageFixtures.h"
#include "widgets/ImageListParts.h"
#include "widgets/SxCallOutBox.h"
#include "widgets/SxScroller.h"
#include "widgets/ToolkitTestHost.h"

#include <gtest/gtest.h>

#include <optional>

using corvane::compareFileNamesNaturally;
using corvane::test::TempFolder;
using corvane::test::TestWindow;
using corvane::test::ToolkitTestHost;

namespace
{
// Reduces a comparison result to -1, 0 or 1, so the tests depend on its direction and not on its
// magnitude: -7 becomes 0 - 1 = -1.
int sign (int value) { return (value > 0) - (value < 0); }

// Encodes a flat picture of the given size. JPEG is lossy, so a decoded pixel may differ slightly
// from the colour passed in; tests should compare sizes, or colours with a margin.
juce::MemoryBlock jpegOf (juce::Colour colour, int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    image.clear (image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// A "VER3" preset: header, a small binary set, then the JPEG at the stored offset
// (or at a broken offset when one is given).
void writeVer3 (const juce::File& file, const juce::MemoryBlock& jpeg, std::optional<juce::int32> offsetOverride = {})
{
    // The set only needs some content, so that the JPEG does not start directly behind the header
    // and the stored offset has to be honoured.
    SxPropertySet set;
    set.setString ("ClassName", "BlackWhite");
    const auto setBytes = set.writeToMemory();

    juce::MemoryOutputStream out;
    out.write ("VER3", 4);
    // The header is 12 bytes: the 4-byte tag, the offset and the JPEG's size, both 32-bit
    // integers. Without an override the offset is therefore 12 plus the length of the set. An
    // override changes this field alone; the JPEG is still written behind the set, so a broken
    // offset is the only damage in the file.
    out.writeInt (offsetOverride.value_or ((juce::int32) (12 + setBytes.getSize())));
    out.writeInt ((juce::int32) jpeg.getSize());
    out.write (setBytes.getData(), setBytes.getSize());
    out.write (jpeg.getData(), jpeg.getSize());
    // A fatal assertion returns from this helper only. The calling test is marked as failed but
    // runs on.
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
}

// The side of 40 pixels identifies an embedded thumbnail: the picture placed beside a preset in
// these tests is 20 pixels wide, so the width alone tells which source was used.
void writeVer3 (const juce::File& file, juce::Colour colour, std::optional<juce::int32> offsetOverride = {})
{
    writeVer3 (file, jpegOf (colour, 40, 40), offsetOverride);
}

// Records the strip's calls and steers its answers. A choice is recorded even when it is refused,
// so a test can tell "asked and dropped" from "never asked".
struct FakeStripOwner : PresetImageListCallback
{
    bool presetChosen (const juce::File& preset) override
    {
        chosen.add (preset);
        return accept;
    }

    void presetDeleted (const juce::File& preset) override { deleted.add (preset); }
    bool isPictureLoaded() override { return picture; }

    juce::Array<juce::File> chosen, deleted;
    // Returned from presetChosen; false stands for an owner that drops the choice.
    bool accept = true;
    // Answers whether a picture is loaded, which decides if a long press may enter edit mode.
    bool picture = true;
};

// A strip of the panel's size over a preset folder of its own.
struct StripFixture : ::testing::Test
{
    StripFixture() : window (1000, 300), host (window)
    {
        host.openSettings();
        host.picture = { 0, 0, 100, 100 };
        folder = root.get().getChildFile ("Black & White");
        folder.createDirectory();
    }

    // A test may end in the middle of edit mode or with a call-out open. The modal state is ended
    // while the strip still exists, then the strip goes before the window and the owner it points
    // to. The open hover box is reached through a static function, not through the strip, so it is
    // closed here to keep it from reaching the next test.
    ~StripFixture() override
    {
        corvane::exitModal (strip.get());
        strip.reset();
        ImageListButton::closeOpenHoverBox();
    }

    // Writes the same small property list whatever the extension. It contains no picture, so a
    // valid image on such a button must have come from somewhere else, and a ".jpg" written this
    // way exists as a file but cannot be decoded.
    void writePresets (const juce::StringArray& names)
    {
        for (const auto& name : names)
            folder.getChildFile (name).replaceWithText ("<plist><dict><key>mDepth</key><string>1</string></dict></plist>");
    }

    // The callback and the folders are set before rebuildList, which reads the folder as it is at
    // that moment. The preset root is the parent folder; the strip finds its own presets in the
    // subfolder named by its first argument. The window shows the strip without owning it.
    PresetImageList& build()
    {
        strip = std::make_unique<PresetImageList> ("Black & White", false);
        window.addAndMakeVisible (*strip);
        strip->setBounds (0, 0, 1000, 113);
        strip->callback = &owner;
        strip->setPresetRoots (root.get(), {}, false);
        strip->rebuildList();
        return *strip;
    }

    // The button list's own order need not be the order on screen once favourites move to the
    // front, so this one sorts by x. It sorts a copy of the list and leaves the strip's own
    // untouched.
    juce::StringArray shownOrder()
    {
        // Buttons in left-to-right order of their positions.
        auto buttons = strip->getButtons();
        std::sort (buttons.begin(), buttons.end(), [] (auto* a, auto* b)
                   { return a->getX() < b->getX(); });
        juce::StringArray names;
        for (auto* button : buttons)
            names.add (button->presetFile.getFileNameWithoutExtension());
        return names;
    }

    // Looks a button up by its preset's name without extension. An unknown name fails the test but
    // still has to return a reference, so the first button is used; the strip must therefore hold
    // at least one.
    PresetImageListButton& button (const juce::String& name)
    {
        for (auto* b : strip->getButtons())
            if (b->presetFile.getFileNameWithoutExtension() == name)
                return *b;
        ADD_FAILURE() << name;
        return *strip->getButtons().front();
    }

    // The decoration of the preset at that index of the sorted files.
    static juce::ImageButton& decoration (const juce::Array<juce::ImageButton*>& list, int index)
    {
        for (auto* b : list)
            if (b->getName().getIntValue() == index)
                return *b;
        ADD_FAILURE() << index;
        return *list[0];
    }

    // The timer callback is called between press and release, as it would be while the button is
    // held. The release comes 1100 ms after the press at the same point, so it counts as no drag;
    // whether it also counts as a click depends on whether edit mode was entered.
    void longPress (juce::Component& target)
    {
        window.press (target, { 10, 10 }, 1000);
        strip->timerCallback (PresetImageList::longPressTimerId);
        window.release (target, { 10, 10 }, 2100);
    }

    TestWindow window;
    ToolkitTestHost host;
    TempFolder root;
    juce::File folder;
    FakeStripOwner owner;
    std::unique_ptr<PresetImageList> strip;
};
} // namespace

TEST (PresetOrder, NamesCompareNaturally)
{
    struct Case
    {
        const char* first;
        const char* second;
        int expected;
    };

    // The 30-digit numbers exceed a 64-bit integer, so digit runs cannot be compared by converting
    // them. Against "n99" the longer run is larger; the last such pair differs in its final digit
    // only. In "x007z" and "x7y" the runs are equal after the zeros are dropped, so z against y
    // decides.
    const Case cases[] = {
        { "Preset 2.pre", "Preset 10.pre", -1 },
        { "preset 1.pre", "Preset 2.pre", -1 },
        { "B W 2", "B W 10", -1 },
        { "a1.pre", "a 1.pre", -1 }, // a digit sorts before a non-digit
        { "abc", "abcd", -1 }, // the shorter name first
        { "Same.pre", "same.pre", 0 }, // lower-cased
        { "x007y", "x7y", 0 }, // leading zeros do not count
        { "x007z", "x7y", 1 }, // equal runs go on comparing text
        { "n123456789012345678901234567890", "n99", 1 },
        { "n123456789012345678901234567890", "n123456789012345678901234567891", -1 },
        { "\xc3\xa9t\xc3\xa9", "ete", -1 }, // bytes of multi-byte characters are negative
        { "", "", 0 },
        { "", "a", -1 },
    };

    for (const auto& c : cases)
    {
        // Decoded explicitly as UTF-8, because the plain juce::String constructor expects ASCII
        // and the table holds bytes above 127.
        const auto first = juce::String::fromUTF8 (c.first), second = juce::String::fromUTF8 (c.second);
        EXPECT_EQ (sign (compareFileNamesNaturally (first, second)), c.expected) << c.first << " / " << c.second;
        // Swapping the names must flip the sign. Sorting relies on this symmetry, and a comparison
        // that treats its two sides differently would fail here.
        EXPECT_EQ (sign (compareFileNamesNaturally (second, first)), -c.expected) << c.second << " / " << c.first;
    }
}

TEST (PresetOrder, FavouriteTextsParse)
{
    struct Case
    {
        const char* stored;
        std::vector<juce::String> names;
    };

    // A semicolon ends a name rather than separating two, so in "A;B" the unfinished B is dropped.
    // Repeated semicolons between names count as one, while a leading one yields an empty name.
    const Case cases[] = {
        { "", {} },
        { "A;B;", { "A", "B" } },
        { "A;B", { "A" } },
        { ";A;", { "", "A" } },
        { "A;;;B;", { "A", "B" } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (corvane::parseFavouriteNames (c.stored), c.names) << c.stored;
}

TEST_F (StripFixture, TwentyPresetsLayOutInOneRowInNaturalOrder)
{
    juce::StringArray files;
    // The files are created from 20 down to 1, so neither creation order nor plain text order,
    // which puts "Look 10" before "Look 2", gives the expected result.
    for (int i = 20; i >= 1; --i)
        files.add ("Look " + juce::String (i) + ".pre");
    files.add ("Notes.txt");
    files.add ("Look 3.jpg"); // a thumbnail, not a preset
    writePresets (files);

    auto& list = build();

    ASSERT_EQ ((int) list.getButtons().size(), 20);
    EXPECT_EQ (list.getButtonSize(), 76.0f);
    // Each thumbnail takes 76 pixels plus a gap of 5, and one more gap precedes the first: 20 * 81
    // + 5 = 1625.
    EXPECT_EQ (list.getInsideComponent()->getWidth(), 1625);
    EXPECT_EQ (list.getPresetFiles()[0].getFileName(), "Look 1.pre");
    EXPECT_EQ (list.getPresetFiles()[19].getFileName(), "Look 20.pre");

    for (int k = 0; k < 20; ++k)
    {
        auto* b = list.getButtons()[(size_t) k];
        SCOPED_TRACE (k);
        EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (5 + 81 * k, 5, 76, 76));
        ASSERT_NE (b->nameLabel, nullptr);
        EXPECT_EQ (b->nameLabel->getText(), "Look " + juce::String (k + 1));
        // The label is centred under its thumbnail: 38 is half of 76 and 37 is half of 75 rounded
        // down. For k = 1 the thumbnail starts at 86 and the label at 86 + 38 - 37 = 87. Its top,
        // 81, is the thumbnail's lower edge, 5 + 76.
        EXPECT_EQ (b->nameLabel->getBounds(), juce::Rectangle<int> (5 + 81 * k + 38 - 37, 81, 75, 24));
    }

    // Too wide for the strip: the scroller fills it.
    EXPECT_EQ (list.getScroller()->getBounds(), list.getLocalBounds());
}

TEST_F (StripFixture, FewPresetsAreCentredAndExtensionsMatchWithoutCase)
{
    writePresets ({ "One.PRE", "Two.prel", "Three.pre.bak", "Four.pre" });
    auto& list = build();

    ASSERT_EQ (list.getPresetFiles().size(), 3);
    EXPECT_EQ (list.getInsideComponent()->getWidth(), 3 * 81 + 5);
    // The content is 3 * 81 + 5 = 248 pixels wide, so the scroller starts at 376 and leaves equal
    // margins on both sides.
    EXPECT_EQ (list.getScroller()->getX(), (1000 - 248) / 2);
    EXPECT_TRUE (list.isLayerPreset (folder.getChildFile ("Two.prel")));
    EXPECT_FALSE (list.isLayerPreset (folder.getChildFile ("One.PRE")));
}

TEST_F (StripFixture, PictureSourcesAndDamagedContainers)
{
    // A ".jpg" beside a preset beats its embedded thumbnail; broken offsets show nothing.
    writeVer3 (folder.getChildFile ("Beside.pre"), juce::Colours::red);
    // The two calls give identical bytes, so the data of one block and the size of the other
    // belong together. Both temporaries live until the end of the statement.
    folder.getChildFile ("Beside.jpg").replaceWithData (jpegOf (juce::Colours::blue, 20, 20).getData(), jpegOf (juce::Colours::blue, 20, 20).getSize());
    writeVer3 (folder.getChildFile ("Embedded.pre"), juce::Colours::red);
    // The largest 32-bit offset: adding the JPEG's size to it in 32 bits would overflow, so a
    // range check done that way could wrongly pass. The next two offsets lie inside the 12-byte
    // header and before the start of the file.
    writeVer3 (folder.getChildFile ("Huge offset.pre"), juce::Colours::red, 0x7FFFFFFF);
    writeVer3 (folder.getChildFile ("Inside header.pre"), juce::Colours::red, 4);
    writeVer3 (folder.getChildFile ("Negative.pre"), juce::Colours::red, -20);
    folder.getChildFile ("Plain.pre").replaceWithText ("<plist/>");

    build();

    EXPECT_EQ (button ("Beside").getNormalImage().getWidth(), 20);
    EXPECT_EQ (button ("Embedded").getNormalImage().getWidth(), 40);
    // The lower bound leaves room for JPEG loss; pure red would be 255.
    EXPECT_GT (button ("Embedded").getNormalImage().getPixelAt (20, 20).getRed(), 200);

    for (const auto* name : { "Huge offset", "Inside header", "Negative", "Plain" })
        EXPECT_FALSE (button (name).getNormalImage().isValid()) << name;
}

// A thumbnail is decoded at the size it is shown: a 16000 x 16000 picture of a megabyte
// beside a preset would take 768 MB in full, at every start.
TEST_F (StripFixture, LargeThumbnailsAreDecodedAtTheirShownSize)
{
    writePresets ({ "Huge.pre" });
    const auto huge = corvane::test::flatGreyJpeg (16000, 16000);
    ASSERT_TRUE (folder.getChildFile ("Huge.jpg").replaceWithData (huge.getData(), huge.getSize()));
    writeVer3 (folder.getChildFile ("Embedded.pre"), corvane::test::flatGreyJpeg (8000, 6000));

    // A peak never falls, so the difference is how far building the list raised it. It is read
    // after the test files are made, which keeps the memory used for encoding them out of the
    // measurement.
    const auto peakBefore = corvane::test::residentPeakBytes();
    build();
    EXPECT_LT (corvane::test::residentPeakBytes() - peakBefore, uint64_t (100) << 20);

    const auto beside = button ("Huge").getNormalImage(), embedded = button ("Embedded").getNormalImage();
    EXPECT_EQ (beside.getWidth(), corvane::container::thumbnailSide);
    EXPECT_EQ (beside.getHeight(), corvane::container::thumbnailSide);
    EXPECT_EQ (embedded.getWidth(), corvane::container::thumbnailSide);
    // 8000 x 6000 is 4:3. The longer side is reduced to the thumbnail side and the height follows
    // at three quarters of it, so the proportions are kept.
    EXPECT_EQ (embedded.getHeight(), corvane::container::thumbnailSide * 3 / 4);
}

TEST_F (StripFixture, RenderedPreviewsReplaceThumbnailsAndSurviveRebuilds)
{
    writePresets ({ "A.pre", "B.pre" });
    build();

    SxImageRgbaBytes preview (30, 20);
    strip->addRenderedPreview (folder.getChildFile ("A.pre"), &preview);
    // The preset file holds no picture, so a width of 30 can only be the preview's.
    EXPECT_EQ (button ("A").getNormalImage().getWidth(), 30);

    // One for a preset not listed yet is kept and shown once it is listed.
    strip->addRenderedPreview (folder.getChildFile ("C.pre"), &preview);
    writePresets ({ "C.pre" });
    strip->rebuildList();
    EXPECT_EQ (button ("C").getNormalImage().getWidth(), 30);
    EXPECT_EQ (button ("A").getNormalImage().getWidth(), 30);
    EXPECT_EQ (strip->getRenderedPreviewPaths().size(), 2);

    // Another picture: the previews go.
    strip->clearRenderedPreviews();
    // The pictures are checked after a rebuild, when a preview still remembered by path would have
    // come back.
    strip->rebuildList();
    EXPECT_TRUE (strip->getRenderedPreviewPaths().isEmpty());
    EXPECT_FALSE (button ("A").getNormalImage().isValid());
}

TEST_F (StripFixture, ClickAppliesAndMovesTheHighlightUnlessDropped)
{
    writePresets ({ "A.pre", "B.pre", "C.pre" });
    build();
    auto* highlight = strip->getHighlight();
    ASSERT_NE (highlight, nullptr);
    EXPECT_FALSE (strip->isHighlightShown());

    corvane::test::click (window, button ("C"), { 30, 30 }, 1000);
    ASSERT_EQ (owner.chosen.size(), 1);
    EXPECT_EQ (owner.chosen[0], folder.getChildFile ("C.pre"));
    EXPECT_EQ (highlight->getPosition(), button ("C").getPosition());
    EXPECT_TRUE (strip->isHighlightShown());

    // A dropped choice (a render runs) leaves the highlight on C.
    owner.accept = false;
    corvane::test::click (window, button ("A"), { 30, 30 }, 3000);
    // The second choice did reach the owner; only its refusal kept the highlight in place.
    EXPECT_EQ (owner.chosen.size(), 2);
    EXPECT_EQ (highlight->getPosition(), button ("C").getPosition());
}

TEST_F (StripFixture, LongPressEditsDeletesAndReordersFavourites)
{
    writePresets ({ "A.pre", "B.pre", "C.pre" });
    // Only the existence of this file matters: deleting the preset must delete it as well.
    folder.getChildFile ("B.jpg").replaceWithText ("x");
    build();

    // A long press on a thumbnail: edit mode, modal, no click.
    longPress (button ("B"));
    EXPECT_TRUE (strip->isInEditMode());
    // Passing false asks whether the strip is modal at all, not whether it is the foremost modal
    // component.
    EXPECT_TRUE (strip->isCurrentlyModal (false));
    EXPECT_TRUE (owner.chosen.isEmpty());

    // Marking C as favourite changes its star; the order changes only after leaving.
    auto& starC = decoration (strip->getFavouriteStars(), 2);
    ASSERT_TRUE (starC.isVisible());
    corvane::test::click (window, starC, { 5, 5 }, 5000);
    EXPECT_EQ (strip->getFavouriteNames(), std::vector<juce::String> { "C" });
    // The favourite is stored with its closing semicolon; without it the name would be dropped
    // when the text is parsed.
    EXPECT_EQ (corvane::settings::presetFavString.read (*host.settings), "C;");
    EXPECT_EQ (shownOrder(), juce::StringArray ({ "A", "B", "C" }));
    EXPECT_TRUE (strip->isInEditMode());

    // Leaving edit mode (a click on a thumbnail, away from its decorations, applies it
    // too), then the reorder timer puts the favourite first.
    corvane::test::click (window, button ("A"), { 50, 60 }, 7000);
    EXPECT_FALSE (strip->isInEditMode());
    EXPECT_EQ (owner.chosen.size(), 1);
    strip->timerCallback (PresetImageList::reorderTimerId);
    EXPECT_EQ (shownOrder(), juce::StringArray ({ "C", "A", "B" }));
    // The favourite keeps its star outside edit mode, without taking clicks.
    EXPECT_TRUE (decoration (strip->getFavouriteStars(), 2).isVisible());
    // Both start as true, so a false value afterwards was written by the call.
    bool clicks = true, childClicks = true;
    decoration (strip->getFavouriteStars(), 2).getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_FALSE (decoration (strip->getFavouriteStars(), 0).isVisible());

    // Deleting B takes its thumbnail file too and keeps edit mode.
    longPress (button ("A"));
    ASSERT_TRUE (strip->isInEditMode());
    // Index 1 is B although C is now shown first, since the decorations count the sorted files A,
    // B, C.
    corvane::test::click (window, decoration (strip->getDeleteButtons(), 1), { 5, 5 }, 9000);
    EXPECT_FALSE (folder.getChildFile ("B.pre").exists());
    EXPECT_FALSE (folder.getChildFile ("B.jpg").exists());
    ASSERT_EQ (owner.deleted.size(), 1);
    EXPECT_EQ (owner.deleted[0], folder.getChildFile ("B.pre"));
    EXPECT_TRUE (strip->isInEditMode());
    EXPECT_EQ (shownOrder(), juce::StringArray ({ "C", "A" }));

    // Deleting the last presets leaves edit mode and the modal state. A deleted
    // favourite leaves the stored favourites at once; a later preset of its name is
    // no favourite.
    corvane::test::click (window, decoration (strip->getDeleteButtons(), 0), { 5, 5 }, 12000);
    EXPECT_FALSE (folder.getChildFile ("A.pre").exists());
    EXPECT_EQ (corvane::settings::presetFavString.read (*host.settings), "C;");
    corvane::test::click (window, *strip->getDeleteButtons()[0], { 5, 5 }, 14000);
    EXPECT_FALSE (folder.getChildFile ("C.pre").exists());
    EXPECT_EQ (corvane::settings::presetFavString.read (*host.settings), "");
    // The removal has been saved already; it does not wait as an unsaved change.
    EXPECT_FALSE (host.settings->needsToBeSaved());
    EXPECT_TRUE (strip->getButtons().empty());
    EXPECT_FALSE (strip->isInEditMode());
    EXPECT_FALSE (strip->isCurrentlyModal (false));
}

TEST_F (StripFixture, NothingEditsWithoutAPictureAndDragsDoNotClick)
{
    writePresets ({ "A.pre", "B.pre" });
    build();

    // Without a picture a long press stays a click (the panel drops it).
    owner.picture = false;
    // The timer fires but is refused, so the release ends an ordinary click and the owner is asked
    // once.
    longPress (button ("A"));
    EXPECT_FALSE (strip->isInEditMode());
    EXPECT_EQ (owner.chosen.size(), 1);
    owner.chosen.clear();

    // A press dragged more than 8 pixels neither toggles nor applies.
    owner.picture = true;
    auto& a = button ("A");
    window.press (a, { 10, 10 }, 20000);
    // The pointer moves 20 pixels, past the limit of 8. The timer callback then still runs, which
    // shows that the drag also cancels the long press and not just the click.
    window.drag (a, { 30, 10 }, 20050);
    strip->timerCallback (PresetImageList::longPressTimerId);
    window.release (a, { 30, 10 }, 20100);
    EXPECT_FALSE (strip->isInEditMode());
    EXPECT_TRUE (owner.chosen.isEmpty());
}

TEST_F (StripFixture, AnOpenHoverCardShowsTheThumbnailRenderedMeanwhile)
{
    writePresets ({ "A.pre" });
    build();
    auto& a = button ("A");
    window.move (a, { 10, 10 }, 1000);
    ASSERT_NE (a.hoverCard, nullptr);
    // The card's children are taken by position: the picture is at index 1 and the caption at
    // index 2. Reordering them in the card breaks these casts.
    auto* picture = dynamic_cast<juce::ImageComponent*> (a.hoverCard->getChildComponent (1));
    ASSERT_NE (picture, nullptr);

    SxImageRgbaBytes preview (30, 20);
    strip->addRenderedPreview (folder.getChildFile ("A.pre"), &preview);
    ASSERT_EQ (a.getNormalImage().getWidth(), 30);
    // Comparing two juce::Image objects tests whether they share the same pixel data, so an
    // equal-looking copy would not pass.
    EXPECT_EQ (picture->getImage(), a.getNormalImage());

    // Closes the card through its own timer before the fixture is torn down.
    a.timerCallback (PresetImageListButton::hoverTimerId);
}

TEST_F (StripFixture, HoverCardShowsOnePreviewAtATime)
{
    writePresets ({ "A.pre", "B.pre" });
    build();
    auto& a = button ("A");
    auto& b = button ("B");

    window.move (a, { 10, 10 }, 1000);
    auto* box = ImageListButton::getOpenHoverBox();
    ASSERT_NE (box, nullptr);
    ASSERT_NE (a.hoverCard, nullptr);
    EXPECT_EQ (box->getContent(), a.hoverCard.get());
    EXPECT_EQ (a.hoverCard->getBounds().getWidth(), 300);
    auto* caption = dynamic_cast<juce::Label*> (a.hoverCard->getChildComponent (2));
    ASSERT_NE (caption, nullptr);
    EXPECT_EQ (caption->getText(), "A");

    // Straight on to the next thumbnail: one call-out, B's.
    window.move (b, { 10, 10 }, 1100);
    ASSERT_NE (ImageListButton::getOpenHoverBox(), nullptr);
    // Only one box is open at a time across all buttons, and its content tells whose card it
    // shows.
    EXPECT_EQ (ImageListButton::getOpenHoverBox()->getContent(), b.hoverCard.get());

    // The ten-second timer closes it.
    b.timerCallback (PresetImageListButton::hoverTimerId);
    EXPECT_EQ (ImageListButton::getOpenHoverBox(), nullptr);
    EXPECT_EQ (b.hoverCard, nullptr);

    // Drops are refused.
    EXPECT_FALSE (b.isInterestedInFileDrag ({ "/tmp/a.jpg" }));
}

TEST (ScaleToFillButton, PictureCoversTheButton)
{
    struct Case
    {
        int imageWidth, imageHeight;
        juce::Rectangle<int> drawn;
    };

    // A wide picture is drawn to the full height, a tall one to the full width.
    const Case cases[] = {
        { 200, 100, { -50, 0, 200, 100 } },
        { 100, 200, { 0, -50, 100, 200 } },
        { 50, 50, { 0, 0, 100, 100 } },
    };

    for (const auto& c : cases)
    {
        SxScaleToFillImageButton button ("b", nullptr, false);
        button.setSize (100, 100);
        juce::Image picture (juce::Image::ARGB, c.imageWidth, c.imageHeight, true);
        button.setFillImages (false, true, true, picture, 0.9f, picture, 1.0f, picture, 1.0f);
        juce::Image canvas (juce::Image::ARGB, 100, 100, true);
        juce::Graphics g (canvas);
        // The area is read only after a paint into an off-screen image, so no window is needed.
        button.paintButton (g, false, false);
        EXPECT_EQ (button.getImageArea(), c.drawn) << c.imageWidth << " x " << c.imageHeight;
    }
}

//==============================================================================
namespace
{
// Type name and effect name are equal here, so the preset folders carry the plain effect names.
// The unnamed namespace keeps this type apart from others of the same name elsewhere in the test
// program.
struct NamedEffect : Layer
{
    explicit NamedEffect (const juce::String& name) : typeName (name) {}
    juce::String getTypeName() const override { return typeName; }
    juce::String getEffectName() const override { return typeName; }
    juce::String typeName;
};

struct PanelOwner : PresetManagerCallback
{
    bool isBusy() const override { return false; }
    bool presetChosen (const juce::File& preset) override
    {
        chosen.add (preset);
        return true;
    }
    void presetDeleted (const juce::File&) override {}
    void randomizeEffect() override {}
    void effectTileChosen (int) override {}
    std::vector<juce::Image> getAppIcons() override { return {}; }
    std::vector<juce::String> getAppNames() override { return { "Corvane Black & White" }; }
    void selectApp (int, bool, bool) override {}
    void selectAppByName (const juce::String&, bool, bool) override {}
    void categoryChosen() override {}
    // A null source image is how this owner says that no picture is loaded; the panel then drops
    // clicks on presets.
    SxImageRgbaBytes* getSourceImage() override { return picture ? &source : nullptr; }
    std::vector<Layer*> getCurrentAppEffects() override { return { &first, &second }; }
    Layer* getCurrentEffectLayer() override { return &first; }
    juce::String getProductName() const override { return "Corvane Black & White"; }

    NamedEffect first { "Black & White" }, second { "Infrared" };
    SxImageRgbaBytes source { 4, 4 };
    bool picture = true;
    juce::Array<juce::File> chosen;
};
} // namespace

TEST (PresetPanelStrip, ShowsTheSelectedEffectsFolderAndItsEditButton)
{
    TestWindow window (1000, 700);
    ToolkitTestHost host (window);
    host.openSettings();
    host.picture = { 0, 0, 10, 10 };
    PanelOwner owner;

    PresetManager panel;
    window.addAndMakeVisible (panel);
    corvane::setBoundsFromExpression (panel, "0, parent.height - 140, left + parent.width, top + 140");
    panel.setCallback (&owner);

    const juce::File root (panel.getEffectPresetsRoot());
    // Creating a file also creates its missing parent folders, so the effect folders need no step
    // of their own. The files are empty, which is enough for them to be listed.
    for (int i = 1; i <= 20; ++i)
        root.getChildFile ("Black & White").getChildFile ("Look " + juce::String (i) + ".pre").create();
    root.getChildFile ("Infrared").getChildFile ("Only.pre").create();

    // Before the panel exists its enable switch has nothing to switch.
    panel.setEnabled (false);
    panel.setEnabled (true);
    panel.buildPanel();

    auto* strip = panel.getStrip();
    ASSERT_NE (strip, nullptr);
    EXPECT_EQ (strip->getBounds(), juce::Rectangle<int> (0, 28, 1000, 113));
    EXPECT_TRUE (strip->getButtons().empty()); // no effect selected yet

    panel.selectEffectTile (0);
    ASSERT_EQ (strip->getButtons().size(), 20u);
    // The second button starts at 5 + 81 = 86, the same grid as in a strip built on its own.
    EXPECT_EQ (strip->getButtons()[1]->getBounds(), juce::Rectangle<int> (86, 5, 76, 76));
    EXPECT_EQ (strip->getInsideComponent()->getWidth(), 1625);

    panel.selectEffectTileByName ("infrared");
    ASSERT_EQ (strip->getButtons().size(), 1u);

    // A click reaches the owner only with a picture.
    owner.picture = false;
    corvane::test::click (window, *strip->getButtons()[0], { 20, 20 }, 1000);
    EXPECT_TRUE (owner.chosen.isEmpty());
    owner.picture = true;
    corvane::test::click (window, *strip->getButtons()[0], { 20, 20 }, 3000);
    EXPECT_EQ (owner.chosen.size(), 1);

    // The remove button enters edit mode without stars; a second press leaves it.
    auto* removeButton = dynamic_cast<juce::Button*> (panel.findChildWithID ("removePresetButton"));
    if (removeButton == nullptr)
        for (auto* c : panel.getChildren())
            if (c->getName() == "removePresetButton")
                removeButton = dynamic_cast<juce::Button*> (c);
    ASSERT_NE (removeButton, nullptr);
    panel.buttonClicked (removeButton);
    EXPECT_TRUE (strip->isInEditMode());
    EXPECT_FALSE (strip->getFavouriteStars()[0]->isVisible());
    // While the strip is modal, a press outside it does not reach the remove button but is
    // reported to the strip, so the second press is made through this call.
    strip->mouseUpAttemptWhenModal();
    EXPECT_FALSE (strip->isInEditMode());

    // The presets root lies inside the product's folder, so its parent is removed to take both
    // effect folders and everything around them away.
    root.getParentDirectory().deleteRecursively();
    // The panel does not delete its up arrow, so the test does. The safe pointer turns null if the
    // arrow is already gone, and deleting null does nothing.
    juce::Component::SafePointer<juce::Component> upArrow (panel.getUpArrow());
    delete upArrow.getComponent();
}

/*
 * Checks how colour palettes are read, saved and offered in a list. A palette is a .zpl property
 * list plus a .jpg thumbnail of the same base name, both in a folder under a temporary home.
 * Saving goes from the history's colours through an optional overwrite question to the two files,
 * and the fixture's answerer replies to that question at once. The list tests save palettes first,
 * since the list reads the folder when it opens, and then call its timers by hand: slide in, then
 * rebuild or delete.
 */
#include "framework_changes/ImageFormats.h"
#include "library/host/PanelTestHost.h"
#include "library/panels/SxColorPalettes.h"
#include "presets/Confirm.h"
#include "widgets/ColorHistoryAddon.h"
#include "widgets/ColourBytes.h"
#include "widgets/SxScroller.h"

#include <gtest/gtest.h>

using corvane::argbBytes;
using corvane::test::PanelHostFixture;
using corvane::test::runMessageLoopUntil;
using Colours = std::vector<juce::uint32>;

namespace
{
const juce::uint32 opaqueWhite = argbBytes (255, 255, 255, 255);

// One confirm question as it was put, so a test can check both the wording and how many were
// asked.
struct Question
{
    juce::String title, text;
};

struct PaletteFixture : PanelHostFixture
{
    PaletteFixture()
    {
        // The palettes live in the product's folder of this home.
        EXPECT_EQ (corvane::getColorPaletteFolder(), home.getConfigFolder().getChildFile ("Corvane Black & White").getChildFile ("ColorPalettes"));
    }

    // From here on every confirm gets this answer and is added to questions, which is not emptied
    // between calls. A test that saves over an existing palette has to call this first.
    void answer (bool ok)
    {
        // The old answerer goes first: it puts back the one before it.
        answerer.reset();
        answerer = std::make_unique<corvane::ScopedConfirmAnswerer> ([this, ok] (const juce::String& title, const juce::String& text)
                                                                     {
                                                                         questions.push_back ({ title, text });
                                                                         return ok; });
    }

    corvane::PaletteSaveResult save (const juce::String& name, const Colours& colours)
    {
        history.colours = colours;
        auto result = corvane::PaletteSaveResult::failed;
        bool answered = false;
        // The lambda writes to locals by reference, so the reply must come before this function
        // returns. The answered flag checks that, and a result never set would read as failed.
        corvane::saveColorPalette (name, history, [&] (corvane::PaletteSaveResult r)
                                   {
                                       result = r;
                                       answered = true; });
        EXPECT_TRUE (answered) << "the test's answerer replies at once";
        return result;
    }

    // Both paths are built by plain appending, not with getColorPaletteFile, so the tests'
    // expectations do not lean on the function they check.
    static juce::File paletteFile (const juce::String& base) { return corvane::getColorPaletteFolder().getChildFile (base + ".zpl"); }
    static juce::File thumbnailFile (const juce::String& base) { return corvane::getColorPaletteFolder().getChildFile (base + ".jpg"); }

    // First of the members, so the temporary home stands before the history and the answerer are
    // made and goes after them.
    corvane::test::TempHome home;
    ColorHistoryAddon history;
    std::unique_ptr<corvane::ScopedConfirmAnswerer> answerer;
    std::vector<Question> questions;
};

// Keeps one name and one colour list per call, at the same index in both arrays.
struct PaletteReceiver : juce::Component,
                         SxColorPaletteListCallback
{
    void paletteChosen (juce::String name, Colours colours) override
    {
        chosenNames.add (name);
        chosen.push_back (colours);
    }
    juce::StringArray chosenNames;
    std::vector<Colours> chosen;
};

struct PaletteListFixture : PaletteFixture
{
    PaletteListFixture()
    {
        // The list covers the main component: its scroller is then 300 px wide.
        window.setSize (306, 300);
        // Saves over an existing name go through in the list tests without each one arranging an
        // answer.
        answer (true);
    }

    // The list may have deleted itself during the test; the safe pointer is then null and the
    // delete does nothing. This body runs before the members are destroyed, so the receiver and
    // the clock still exist while the list goes.
    ~PaletteListFixture() override { delete list.getComponent(); }

    // Opens the list and slides it into place.
    SxColorPaletteList* open (SxColorPaletteListCallback* callback = nullptr)
    {
        auto* opened = new SxColorPaletteList();
        list = opened;
        // The clock has to be in place before showList, so that the slide is timed by it and not
        // by real time.
        opened->animator.setClock (clock.function());
        opened->showList (callback != nullptr ? callback : &receiver);
        // The timer is fired by hand, then the clock jumps 400 ms and one animator tick takes the
        // list to its end position. The check on x proves that the slide is over, since clicks and
        // bounds in the tests rely on it.
        opened->timerCallback (SxColorPaletteList::slideInTimerId);
        clock.now += 400;
        opened->animator.timerCallback();
        EXPECT_EQ (opened->getX(), 0);
        return opened;
    }

    // Finds the caption by position, as nothing else ties it to its tile here: a sibling label
    // with the same left edge, 5 px below. For a tile at y 10 and 130 high that is y 145. Gives
    // null when there is none.
    static juce::Label* captionUnder (juce::Component& tile)
    {
        for (auto* child : tile.getParentComponent()->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                if (label->getX() == tile.getX() && label->getY() == tile.getBottom() + 5)
                    return label;
        return nullptr;
    }

    juce::Component* tileNamed (const juce::String& name)
    {
        for (auto* tile : list->tileButtons)
            if (tile->getName() == name)
                return tile;
        return nullptr;
    }

    PaletteReceiver receiver;
    corvane::test::ManualClock clock;
    juce::Component::SafePointer<SxColorPaletteList> list;
};
} // namespace

TEST_F (PaletteFixture, FilesAreReadWithBoundedCountsAndWhiteForMissingChannels)
{
    struct Case
    {
        const char* dict;
        Colours expected;
        int count = -1; // when only the number is checked
    };

    // Two colours are announced but only one channel is given, so the first becomes 255, 10, 255,
    // 255 and the second stays white.
    const auto twoColours = R"(<key>totalColors</key><string>2</string><key>ColorRed0</key><string>10</string>)";
    // A missing count gives 27 colours, zero or a negative one gives none, and a huge one is cut
    // to maximumProjectColors before it can size the vector. Channels that are missing, or whose
    // key differs in case, read as 255, alpha included.
    const Case cases[] = {
        { "", Colours (27, opaqueWhite) },
        { twoColours, { argbBytes (255, 10, 255, 255), opaqueWhite } },
        { "<key>totalColors</key><string>0</string>", {} },
        { "<key>totalColors</key><string>-5</string>", {} },
        { "<key>totalColors</key><string>2000000000</string>", {}, ColorHistoryAddon::maximumProjectColors },
        // Keys match exactly.
        { "<key>totalColors</key><string>1</string><key>colorred0</key><string>0</string>", { opaqueWhite } },
        { "<key>totalColors</key><string>1</string><key>ColorAlpha0</key><string>0</string><key>ColorBlue0</key><string>7</string>", { argbBytes (0, 255, 255, 7) } },
    };

    const auto file = home.getHome().getChildFile ("palette.zpl");

    for (const auto& c : cases)
    {
        file.replaceWithText (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist><dict>") + c.dict + "</dict></plist>");
        const auto read = corvane::readColorPalette (file);

        if (c.count >= 0)
            EXPECT_EQ ((int) read.size(), c.count) << c.dict;
        else
            EXPECT_EQ (read, c.expected) << c.dict;
    }

    // Nothing that is not a plain palette document gives colours.
    const juce::String refused[] = {
        "not xml at all",
        "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY n \"2\">]><plist><dict><key>totalColors</key><string>&n;</string></dict></plist>",
    };

    for (const auto& text : refused)
    {
        // The second text hides its count behind an entity declared in a DOCTYPE. Expanded, it
        // would give two white colours, so an empty result shows that the document was turned
        // down.
        file.replaceWithText (text);
        EXPECT_TRUE (corvane::readColorPalette (file).empty()) << text;
    }

    EXPECT_TRUE (corvane::readColorPalette (home.getHome().getChildFile ("missing.zpl")).empty());

    juce::String padding;
    // The spaces alone fill the permitted size, so the document in front of them pushes the file
    // over it. Without the limit this valid text would give one white colour.
    padding = padding.paddedRight (' ', (int) corvane::maximumColorPaletteFileBytes);
    file.replaceWithText ("<plist><dict><key>totalColors</key><string>1</string></dict></plist>" + padding);
    EXPECT_TRUE (corvane::readColorPalette (file).empty()) << "an oversized file";
}

TEST_F (PaletteFixture, NamesBecomeFilesInThePaletteFolderOnly)
{
    const auto folder = corvane::getColorPaletteFolder();
    EXPECT_EQ (corvane::getColorPaletteFile ("Autumn"), folder.getChildFile ("Autumn.zpl"));
    // What follows the dot is taken as an extension and replaced, so "a.b" and "a" share one file.
    EXPECT_EQ (corvane::getColorPaletteFile ("a.b"), folder.getChildFile ("a.zpl"));

    // Blank names, dots, separators of either kind, absolute paths and a bare extension all give
    // the empty File, which callers can tell from a real path.
    for (const auto* name : { "", "  ", ".", "..", "../x", "a/b", "a\\b", "/tmp/x", ".zpl" })
        EXPECT_EQ (corvane::getColorPaletteFile (name), juce::File()) << name;

    EXPECT_EQ (save ("../x", { opaqueWhite }), corvane::PaletteSaveResult::refused);
    // This is where "../x" would have landed had the name been joined to the folder as it stands.
    EXPECT_FALSE (folder.getSiblingFile ("x.zpl").exists());

    // One base name for both files, so the palette has its tile.
    EXPECT_EQ (save ("a.b", { opaqueWhite }), corvane::PaletteSaveResult::written);
    EXPECT_TRUE (paletteFile ("a").existsAsFile());
    EXPECT_TRUE (thumbnailFile ("a").existsAsFile());
    EXPECT_FALSE (thumbnailFile ("a.b").exists());
}

TEST_F (PaletteFixture, APaletteRoundTripsThroughItsFilesAndDrawsItsThumbnail)
{
    // The last colour is zero in every channel, alpha too, so it shows that a stored 0 is kept and
    // not mistaken for a missing channel, which would read as 255.
    const Colours colours { argbBytes (255, 200, 10, 10), argbBytes (255, 10, 200, 10), argbBytes (255, 10, 10, 200), argbBytes (0, 0, 0, 0) };
    ASSERT_EQ (save ("Autumn", colours), corvane::PaletteSaveResult::written);
    EXPECT_TRUE (questions.empty()) << "a new palette asks nothing";

    EXPECT_EQ (corvane::readColorPalette (paletteFile ("Autumn")), colours);

    const auto text = paletteFile ("Autumn").loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_FALSE (text.contains ("DOCTYPE"));
    EXPECT_TRUE (text.contains ("<key>totalColors</key>"));
    EXPECT_LT (text.indexOf ("ColorRed0"), text.indexOf ("ColorAlpha0"));

    // Four colours: two rows of two cells.
    const auto thumbnail = corvane::loadImage (thumbnailFile ("Autumn"));
    // Each cell is 100 px square, so the samples at 50 and 150 fall on the cell centres, well away
    // from the edges where JPEG blurs colours together.
    ASSERT_EQ (thumbnail.getBounds(), juce::Rectangle<int> (0, 0, 200, 200));
    // JPEG is lossy, so each channel may be off by up to 11.
    const auto near = [] (juce::Colour a, juce::Colour b)
    { return std::abs (a.getRed() - b.getRed()) < 12 && std::abs (a.getGreen() - b.getGreen()) < 12 && std::abs (a.getBlue() - b.getBlue()) < 12; };
    EXPECT_TRUE (near (thumbnail.getPixelAt (50, 50), juce::Colour (200, 10, 10)));
    EXPECT_TRUE (near (thumbnail.getPixelAt (150, 50), juce::Colour (10, 200, 10)));
    EXPECT_TRUE (near (thumbnail.getPixelAt (50, 150), juce::Colour (10, 10, 200)));
    EXPECT_TRUE (near (thumbnail.getPixelAt (150, 150), juce::Colours::black));

    // No temporary file stays behind.
    EXPECT_EQ (corvane::getColorPaletteFolder().getNumberOfChildFiles (juce::File::findFiles), 2);
}

TEST_F (PaletteFixture, AnExistingPaletteIsReplacedOnlyOnOk)
{
    ASSERT_EQ (save ("Autumn", { opaqueWhite }), corvane::PaletteSaveResult::written);
    // Raw bytes are compared, not parsed colours, so even a rewrite with equal colours but other
    // bytes would be noticed.
    juce::MemoryBlock oldPalette, oldThumbnail;
    paletteFile ("Autumn").loadFileAsData (oldPalette);
    thumbnailFile ("Autumn").loadFileAsData (oldThumbnail);

    answer (false);
    EXPECT_EQ (save ("Autumn", { argbBytes (255, 1, 2, 3), argbBytes (255, 4, 5, 6) }), corvane::PaletteSaveResult::cancelled);
    // One question covers both files of the palette.
    ASSERT_EQ (questions.size(), 1u);
    EXPECT_EQ (questions[0].title, "Overwrite Color Palette?");
    EXPECT_EQ (questions[0].text, "This palette already exists. Do you want to replace it?");

    juce::MemoryBlock keptPalette, keptThumbnail;
    paletteFile ("Autumn").loadFileAsData (keptPalette);
    EXPECT_EQ (keptPalette, oldPalette);
    thumbnailFile ("Autumn").loadFileAsData (keptThumbnail);
    EXPECT_EQ (keptThumbnail, oldThumbnail);

    answer (true);
    EXPECT_EQ (save ("Autumn", { argbBytes (255, 1, 2, 3), argbBytes (255, 4, 5, 6) }), corvane::PaletteSaveResult::written);
    EXPECT_EQ (corvane::readColorPalette (paletteFile ("Autumn")), (Colours { argbBytes (255, 1, 2, 3), argbBytes (255, 4, 5, 6) }));
    juce::MemoryBlock newThumbnail;
    thumbnailFile ("Autumn").loadFileAsData (newThumbnail);
    EXPECT_NE (newThumbnail, oldThumbnail);
}

TEST_F (PaletteFixture, AFailedWriteKeepsTheOldPaletteFile)
{
    ASSERT_EQ (save ("Autumn", { opaqueWhite }), corvane::PaletteSaveResult::written);
    answer (true);

    // A thumbnail that cannot be replaced (a folder with something in it).
    ASSERT_TRUE (thumbnailFile ("Autumn").deleteFile());
    // create() also makes the missing parent, so "Autumn.jpg" becomes a folder that is not empty,
    // and a file cannot be moved over it.
    ASSERT_TRUE (thumbnailFile ("Autumn").getChildFile ("kept").create());
    EXPECT_EQ (save ("Autumn", { argbBytes (255, 1, 2, 3) }), corvane::PaletteSaveResult::failed);

    // The old white palette must survive although only the thumbnail failed: the two files change
    // together or not at all.
    EXPECT_EQ (corvane::readColorPalette (paletteFile ("Autumn")), (Colours { opaqueWhite }));
    EXPECT_EQ (corvane::getColorPaletteFolder().getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file stays";
}

TEST_F (PaletteListFixture, TilesSitTwoARowAndFollowTheScrollerWidth)
{
    for (const auto* name : { "p0", "p1", "p2" })
        save (name, { opaqueWhite });

    auto* opened = open();
    ASSERT_EQ (opened->scroller->getWidth(), 300);
    EXPECT_EQ (opened->tileSize, 130);
    ASSERT_EQ (opened->tileButtons.size(), 3);

    // The left margin and the gap between tiles are both 13: 13 + 130 + 13 = 156. The second row
    // starts 158 below the first, 130 for the tile and 28 that also hold the caption.
    const juce::Rectangle<int> expected[] = { { 13, 10, 130, 130 }, { 156, 10, 130, 130 }, { 13, 168, 130, 130 } };

    for (int i = 0; i < 3; ++i)
    {
        auto* tile = opened->tileButtons[i];
        EXPECT_EQ (tile->getBounds(), expected[i]);
        // A tile is named after its index as text, not after its palette. The palette's name is
        // looked up in names, whose order the test does not assume.
        EXPECT_EQ (tile->getName(), juce::String (i));
        // Its caption under it names the palette the list holds at that index.
        auto* caption = captionUnder (*tile);
        ASSERT_NE (caption, nullptr);
        EXPECT_EQ (caption->getWidth(), 130);
        EXPECT_EQ (caption->getText(), opened->names[i]);
    }

    // The last row is not full: the content reaches a row further.
    EXPECT_EQ (opened->scroller->getViewedComponent()->getHeight(), 168 + 13 + 130 + 15);
    EXPECT_EQ (host.entered.back().component, opened);
}

TEST_F (PaletteListFixture, ATileReportsItsPaletteAndTheListClosesAndGoes)
{
    save ("Autumn", { argbBytes (255, 9, 8, 7) });
    auto* opened = open();
    ASSERT_EQ (opened->tileButtons.size(), 1);

    clickOn (*opened->tileButtons[0], { 60, 60 });
    ASSERT_EQ (receiver.chosenNames, juce::StringArray ("Autumn"));
    EXPECT_EQ (receiver.chosen[0], (Colours { argbBytes (255, 9, 8, 7) }));
    EXPECT_TRUE (opened->isClosing());
    EXPECT_EQ (host.exited.back(), opened);
    // Closing does not delete the list at once; it stays valid until this timer has fired.
    EXPECT_TRUE (opened->isTimerRunning (SxColorPaletteList::deleteTimerId));

    // The timer only leads to the deletion, which happens once the message loop runs. After that
    // opened dangles, so the test watches the safe pointer.
    opened->timerCallback (SxColorPaletteList::deleteTimerId);
    EXPECT_TRUE (runMessageLoopUntil ([this]
                                      { return list == nullptr; }));
}

TEST_F (PaletteListFixture, AReceiverDeletedWhileTheListIsOpenIsNotCalled)
{
    save ("Autumn", { opaqueWhite });
    auto receiverGone = std::make_unique<PaletteReceiver>();
    auto* opened = open (receiverGone.get());
    receiverGone.reset();

    // The receiver is already gone here. The list must notice that by itself, and the choice still
    // closes it.
    opened->buttonClicked (dynamic_cast<juce::Button*> (opened->tileButtons[0]));
    EXPECT_TRUE (opened->isClosing());
}

TEST_F (PaletteListFixture, DeletingAPaletteRebuildsTheTilesAtTheSameScroll)
{
    for (const auto* name : { "p0", "p1", "p2", "p3", "p4" })
        save (name, { opaqueWhite });

    auto* opened = open();
    ASSERT_EQ (opened->tileButtons.size(), 5);
    // Five palettes make three rows, the last from 326 to 456, so the content is taller than the
    // 300 px window and can scroll by 50.
    opened->scroller->setViewPosition (0, 50);
    ASSERT_EQ (opened->scroller->getViewPositionY(), 50);

    // The palette the tile shows goes, even when the folder lists others there now.
    const auto shown = opened->names[2];
    save ("a-new-one", { opaqueWhite });
    auto* cross = opened->deleteButtons[2];
    clickOn (*cross, { 5, 5 });
    EXPECT_FALSE (paletteFile (shown).exists());
    EXPECT_FALSE (thumbnailFile (shown).exists());
    EXPECT_FALSE (opened->isClosing());
    // The click has started the rebuild timer, and the test fires it by hand instead of waiting.
    ASSERT_TRUE (opened->isTimerRunning (SxColorPaletteList::rebuildTimerId));

    opened->timerCallback (SxColorPaletteList::rebuildTimerId);
    // Five again: one of the first five is gone and "a-new-one", saved while the list was open,
    // now has its tile.
    EXPECT_EQ (opened->tileButtons.size(), 5);
    EXPECT_FALSE (opened->names.contains (shown));
    EXPECT_EQ (opened->scroller->getViewPositionY(), 50);
}

TEST_F (PaletteListFixture, APaletteWithoutItsPictureHasNoTileAndTheOthersKeepTheirIndices)
{
    for (const auto* name : { "p0", "p1", "p2" })
        save (name, { opaqueWhite });

    {
        // The order in which the folder lists its files is not fixed, so a throwaway list finds
        // out which palette comes second.
        SxColorPaletteList probe;
        probe.loadPalettes();
        // Only the picture goes. The .zpl stays, so the palette keeps its place in names but gets
        // no tile.
        thumbnailFile (probe.names[1]).deleteFile();
    }

    auto* opened = open();
    ASSERT_EQ (opened->tileButtons.size(), 2);
    EXPECT_EQ (opened->tileButtons[0]->getName(), "0");
    // The second tile still carries index 2, so a tile's place in tileButtons must not be used as
    // an index into names.
    EXPECT_EQ (opened->tileButtons[1]->getName(), "2");
    // It takes the place the missing tile would have had.
    EXPECT_EQ (opened->tileButtons[1]->getPosition(), juce::Point<int> (156, 10));
}

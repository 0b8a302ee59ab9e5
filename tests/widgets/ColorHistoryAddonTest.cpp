/*
 * Checks the colour history against its own settings file, against a project's property set, and
 * when its file is damaged or cannot be written. The file sits at one fixed path, so the fixture
 * deletes it before and after each test to keep one test's colours out of the next. Changes are
 * saved as they are made: the tests alter a history and then read the XML directly, or load a
 * second ColorHistoryAddon as a restarted program would. The notices for damaged files and failed
 * saves are set for the whole program, so the tests that use them clear them again.
 */
#include "widgets/ColorHistoryAddon.h"
#include "framework_changes/SettingsFile.h"
#include "support/ResourceLimits.h"
#include "support/TempHome.h"
#include "widgets/ColourBytes.h"

#include <gtest/gtest.h>

#include <string>

using corvane::argbBytes;

namespace
{
struct HistoryFixture : ::testing::Test
{
    HistoryFixture() { ColorHistoryAddon::getColorHistoryFile().deleteFile(); }
    ~HistoryFixture() override { ColorHistoryAddon::getColorHistoryFile().deleteFile(); }

    static std::unique_ptr<juce::XmlElement> readFile() { return juce::parseXML (ColorHistoryAddon::getColorHistoryFile()); }

    // Looks through the root's direct children for the name. A missing file, one that does not
    // parse and an absent key all give an empty string, so the comparison in the test fails
    // instead of the lookup.
    static juce::String valueInFile (const juce::String& key)
    {
        if (auto xml = readFile())
            for (auto* value : xml->getChildIterator())
                if (value->getStringAttribute ("name") == key)
                    return value->getStringAttribute ("val");
        return {};
    }

    // Keeps each list it is told of, in order, so a test can count the notices as well as compare
    // what they carried.
    struct Recorder : ColorHistoryChangedCallback
    {
        std::vector<std::vector<juce::uint32>> calls;
        void colorHistoryChanged (std::vector<juce::uint32> colours) override { calls.push_back (colours); }
    };
};

// argbBytes takes the alpha first, then red, green and blue.
const juce::uint32 red = argbBytes (255, 255, 0, 0);
const juce::uint32 green = argbBytes (255, 0, 200, 0);
} // namespace

TEST_F (HistoryFixture, LivesInTheProductFolderAndSurvivesARestart)
{
    const auto file = ColorHistoryAddon::getColorHistoryFile();
    EXPECT_EQ (file.getFileName(), "Color History.plist");
    EXPECT_EQ (file.getParentDirectory().getFileName(), "Corvane Black & White");
    EXPECT_EQ (file.getParentDirectory().getParentDirectory(), juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config"));

    {
        // The scope ends this history before the file is looked at, as quitting the program would.
        ColorHistoryAddon history;
        history.load();
        ASSERT_EQ (history.getColors().size(), 27u); // a missing file reads as transparent entries
        EXPECT_EQ (history.getColors()[0], 0u);
        history.addColor (argbBytes (200, 10, 20, 30));
    }

    EXPECT_EQ (valueInFile ("red0"), "10");
    EXPECT_EQ (valueInFile ("green0"), "20");
    EXPECT_EQ (valueInFile ("blue0"), "30");
    EXPECT_EQ (valueInFile ("alpha0"), "200");
    // Index 26 is the last of the 27 places: empty ones are written out too, as zeros.
    EXPECT_EQ (valueInFile ("alpha26"), "0");

    ColorHistoryAddon restarted;
    restarted.load();
    ASSERT_EQ (restarted.getColors().size(), 27u);
    EXPECT_EQ (restarted.getColors()[0], argbBytes (200, 10, 20, 30));
}

TEST_F (HistoryFixture, AddingAndRemovingKeepTheOrderAndTheLength)
{
    ColorHistoryAddon history;
    Recorder recorder;
    // Set before load, so the count of two further down also shows that loading gives no notice.
    history.setListener (&recorder);
    history.load();

    // New colours go to the front. From 27 empty places, red and then green give green, red and 25
    // empty ones.
    history.addColor (red);
    history.addColor (green);
    history.addColor (red); // already there: stays where it is, nothing said
    EXPECT_EQ (recorder.calls.size(), 2u);
    EXPECT_EQ (history.getColors()[0], green);
    EXPECT_EQ (history.getColors()[1], red);
    EXPECT_EQ (history.getColors().size(), 27u); // the 28th entry was dropped

    history.addColor (0); // transparent black is already in an empty place
    EXPECT_EQ (recorder.calls.size(), 2u);

    // The colours behind the removed one move up, and an empty place is added at the end to keep
    // the length at 27.
    history.removeColor (green);
    EXPECT_EQ (history.getColors().size(), 27u);
    EXPECT_EQ (history.getColors()[0], red);
    EXPECT_EQ (history.getColors().back(), 0u);
    // The notice carries the list as it is after the change.
    EXPECT_EQ (recorder.calls.back(), history.getColors());

    history.clear();
    EXPECT_EQ (history.getColors(), std::vector<juce::uint32> (27, 0));
}

TEST_F (HistoryFixture, SavingFewerColoursKeepsTheLaterKeys)
{
    ColorHistoryAddon history;
    history.load();
    // Each colour goes in front of the earlier ones, so at the end place k holds the red value 26
    // - k: place 0 has 26, place 5 has 21 and place 26 has 0.
    for (int i = 0; i < 27; ++i)
        history.addColor (argbBytes (255, (juce::uint8) i, 1, 1));

    // Five colours write the keys of places 0 to 4 and leave those from 5 on in the file.
    history.setColors ({ red, green, red, green, red });
    EXPECT_EQ (valueInFile ("red4"), "255");
    EXPECT_EQ (valueInFile ("red5"), "21"); // the 6th-newest of the 27 added

    // A reload therefore mixes both: places 0 to 4 from the short list, the rest from the 27 saved
    // before it.
    ColorHistoryAddon reloaded;
    reloaded.load();
    EXPECT_EQ (reloaded.getColors()[4], red);
    EXPECT_EQ (reloaded.getColors()[5], argbBytes (255, 21, 1, 1));
}

TEST_F (HistoryFixture, ProjectCountsAreBounded)
{
    struct Case
    {
        const char* total;
        size_t expected;
    };

    // Text that is no number counts as no count at all, a negative count as zero, and a huge one
    // is cut to the maximum. 30 is above the history's own capacity of 27 and is still accepted.
    const Case cases[] = {
        { "30", 30 },
        { "2", 2 },
        { nullptr, 27 }, // no count: the capacity
        { "many", 27 },
        { "-5", 0 },
        { "2000000000", (size_t) ColorHistoryAddon::maximumProjectColors },
    };

    for (auto c : cases)
    {
        juce::PropertySet project;
        // A null total leaves the key out altogether, which is a different case from a value that
        // cannot be read.
        if (c.total != nullptr)
            project.setValue ("totalColors", c.total);
        project.setValue ("ColorRed1", 300); // only the low byte counts
        project.setValue ("ColorAlpha1", 255);

        ColorHistoryAddon history;
        // The count read is bounded before anything is read under it.
        history.readFromPropertySet (project);
        EXPECT_EQ (history.getColors().size(), c.expected) << (c.total != nullptr ? c.total : "(none)");

        // With a count of 0 there is no entry 1 to look at.
        if (c.expected > 1)
        {
            // 300 is 256 + 44, so the low byte is 44. Green and blue were not set in the project
            // and read as 0.
            EXPECT_EQ (history.getColors()[1], argbBytes (255, 44, 0, 0));
        }
    }

    // Thirty from a project, then the next colour cuts back to the capacity.
    juce::PropertySet project;
    project.setValue ("totalColors", 30);
    ColorHistoryAddon history;
    history.readFromPropertySet (project);
    // Reading left all thirty in place; it is the adding that trims, from 31 entries to 27.
    history.addColor (red);
    EXPECT_EQ (history.getColors().size(), 27u);
    EXPECT_EQ (history.getColors()[0], red);
}

TEST_F (HistoryFixture, ProjectKeysRoundTrip)
{
    ColorHistoryAddon history;
    // setColors takes the list at its own length, without filling it up to 27, so the project gets
    // a count of 2.
    history.setColors ({ red, argbBytes (128, 1, 2, 3) });

    juce::PropertySet project;
    history.writeToPropertySet (project);
    EXPECT_EQ (project.getIntValue ("totalColors"), 2);
    EXPECT_EQ (project.getIntValue ("ColorRed0"), 255);
    EXPECT_EQ (project.getIntValue ("ColorAlpha1"), 128);
    EXPECT_EQ (project.getIntValue ("ColorBlue1"), 3);

    ColorHistoryAddon other;
    other.readFromPropertySet (project);
    // Compares the length too: the second history must come back with two entries, not padded
    // ones.
    EXPECT_EQ (other.getColors(), history.getColors());
}

TEST_F (HistoryFixture, ADamagedFileIsKeptAsideAndTheHistoryStartsEmpty)
{
    std::vector<juce::File> kept;
    // Holds a reference to the local list, so it has to be taken out before the test ends.
    corvane::setSetAsideNotice ([&kept] (const juce::File&, const juce::File& keptAs, corvane::SetAsideReason)
                                { kept.push_back (keptAs); });

    const auto file = ColorHistoryAddon::getColorHistoryFile();
    file.getParentDirectory().createDirectory();
    // 200000 elements opened and never closed: not well-formed, and nested so deeply that a parser
    // calling itself for each level would use up a great deal of stack.
    std::string deep = "<PROPERTIES>";
    for (int i = 0; i < 200000; ++i)
        deep += "<VALUE>";
    file.replaceWithText (juce::String (deep));

    ColorHistoryAddon history;
    history.load();
    corvane::setSetAsideNotice ({});

    ASSERT_EQ (kept.size(), 1u);
    EXPECT_EQ (kept[0], file.getSiblingFile ("Color History.plist.damaged"));
    // The file kept aside must hold the damaged text unchanged.
    EXPECT_EQ (kept[0].loadFileAsString(), juce::String (deep));
    ASSERT_EQ (history.getColors().size(), 27u);
    EXPECT_EQ (history.getColors()[0], 0u);
    // The fixture deletes only the history's own file, so the copy has to go here.
    kept[0].deleteFile();
}

// A full disk: the history's file stays as it was with nothing left beside it, and the
// user hears of it once (for the save and the file's own retry as it closes).
TEST_F (HistoryFixture, AFailedSaveKeepsTheFileAndIsToldOnce)
{
    std::vector<juce::String> told;
    corvane::setSaveFailureNotice ([&told] (const juce::File& failed, int errorNumber)
                                   { told.push_back (corvane::describeSaveFailure (failed, errorNumber)); });

    ColorHistoryAddon history;
    history.load();
    history.addColor (red);
    const auto file = ColorHistoryAddon::getColorHistoryFile();
    juce::MemoryBlock before, after;
    ASSERT_TRUE (file.loadFileAsData (before));
    // Makes sure the limit below bites: a saved history is larger than 1024 bytes, so a complete
    // write cannot succeed under it.
    ASSERT_GT (before.getSize(), 1024u);
    const auto names = corvane::test::namesIn (file.getParentDirectory());

    {
        // The limit holds for this one change and is lifted at the end of the scope, before the
        // file and its folder are examined.
        const corvane::test::ScopedFileSizeLimit diskFull (1024);
        history.addColor (green);
    }
    corvane::setSaveFailureNotice ({});

    EXPECT_EQ (told, std::vector<juce::String> { "The settings could not be saved to \"" + file.getFullPathName() + "\": the file is too large." });
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_TRUE (after == before);
    // The same names as before: no partly written file was left in the folder.
    EXPECT_EQ (corvane::test::namesIn (file.getParentDirectory()), names);
    EXPECT_TRUE (history.contains (green)) << "the history itself goes on";
}

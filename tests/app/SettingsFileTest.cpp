#include "framework_changes/SettingsFile.h"
#include "support/ResourceLimits.h"
#include "support/SpecialFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
struct Notice
{
    juce::File damaged, keptAs;
    corvane::SetAsideReason why;
};

// Records the notices instead of showing a message box.
struct SettingsFileFixture : ::testing::Test
{
    SettingsFileFixture()
    {
        corvane::setSetAsideNotice ([this] (const juce::File& damaged, const juce::File& keptAs, corvane::SetAsideReason why)
                                    { notices.push_back ({ damaged, keptAs, why }); });
        corvane::setSaveFailureNotice ([this] (const juce::File& failed, int errorNumber)
                                       { saveFailures.push_back (corvane::describeSaveFailure (failed, errorNumber)); });
        corvane::setReadFailureNotice ([this] (const juce::File& unread, int errorNumber)
                                       { readFailures.push_back (corvane::describeReadFailure (unread, errorNumber)); });
    }

    ~SettingsFileFixture() override
    {
        corvane::setSetAsideNotice ({});
        corvane::setSaveFailureNotice ({});
        corvane::setReadFailureNotice ({});
    }

    juce::File file() const { return folder.file ("Settings.plist"); }

    corvane::test::TempFolder folder;
    std::vector<Notice> notices;
    std::vector<juce::String> saveFailures, readFailures;
};

std::string repeated (const std::string& piece, int count)
{
    std::string s;
    s.reserve (piece.size() * (size_t) count);
    for (int i = 0; i < count; ++i)
        s += piece;
    return s;
}

juce::MemoryBlock bytesOf (const std::string& text) { return { text.data(), text.size() }; }
} // namespace

TEST_F (SettingsFileFixture, AFileThatDoesNotParseIsKeptAsideAndTheSettingsStartEmpty)
{
    const std::string deepClosed = "<PROPERTIES><VALUE name=\"a\">" + repeated ("<a>", 200000) + repeated ("</a>", 200000)
                                   + "</VALUE></PROPERTIES>";
    const std::string deepOpen = "<?xml version=\"1.0\"?>\n<PROPERTIES>" + repeated ("<VALUE>", 200000);
    // The rest of such a file reads well: a NUL turned into a replacement character would
    // make another name of it, and its value would be lost without a word.
    const auto withNul = [] (const std::string& before, const std::string& after)
    { return "<PROPERTIES><VALUE name=\"kept\" val=\"1\"/>" + before + std::string (1, '\0') + after + "</PROPERTIES>"; };
    // Whole, but larger than any settings file: not read, and set aside as such.
    const std::string overTheLimit = [&]
    {
        const std::string value = "<VALUE name=\"a\" val=\"1\"/></PROPERTIES>";
        auto text = std::string ("<PROPERTIES>");
        text.append ((size_t) corvane::SettingsFile::maxFileSize + 1 - text.size() - value.size(), ' ');
        return text + value;
    }();

    const struct
    {
        const char* what;
        std::string bytes;
        corvane::SetAsideReason why = corvane::SetAsideReason::damaged;
    } cases[] = {
        { "nested 200 000 levels, closed", deepClosed },
        { "nested 200 000 levels, never closed", deepOpen },
        { "not XML", "lastVersionNumber=132613\n" },
        { "another root", "<plist><dict/></plist>" },
        { "cut short", "<PROPERTIES><VALUE name=\"a\" val=\"1\"/>" },
        { "entity declaration", "<!DOCTYPE p [<!ENTITY e \"x\">]><PROPERTIES><VALUE name=\"a\" val=\"&e;\"/></PROPERTIES>" },
        { "a NUL in an element's name", withNul ("<VAL", "UE name=\"lost\" val=\"2\"/>") },
        { "a NUL in an attribute's name", withNul ("<VALUE na", "me=\"lost\" val=\"2\"/>") },
        { "a NUL in a value", withNul ("<VALUE name=\"lost\" val=\"", "\"/>") },
        { "a NUL as the last byte", std::string ("<PROPERTIES><VALUE name=\"kept\" val=\"1\"/></PROPERTIES>") + '\0' },
        { "binary form", std::string ("PROP\x01\x00\x00\x00"
                                      "a\0"
                                      "1\0",
                                      12) },
        { "whole, one byte over the limit", overTheLimit, corvane::SetAsideReason::tooLarge },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        notices.clear();
        file().replaceWithData (c.bytes.data(), c.bytes.size());
        const auto keptAs = folder.file ("Settings.plist.damaged");

        {
            corvane::SettingsFile settings (file(), 3000);
            EXPECT_EQ (settings.getAllProperties().size(), 0);
            EXPECT_EQ (settings.getSetAsideFile(), keptAs);
            EXPECT_FALSE (file().exists());

            // The defaults are written to a fresh file; the damaged one stays as it was.
            settings.setValue ("lastVersionNumber", 132613);
            EXPECT_TRUE (settings.save());
        }

        juce::MemoryBlock kept;
        ASSERT_TRUE (keptAs.loadFileAsData (kept));
        EXPECT_TRUE (kept == bytesOf (c.bytes));

        ASSERT_EQ (notices.size(), 1u);
        EXPECT_EQ (notices[0].damaged, file());
        EXPECT_EQ (notices[0].keptAs, keptAs);
        EXPECT_EQ (notices[0].why, c.why);
        const juce::String what = c.why == corvane::SetAsideReason::tooLarge ? "is too large to be a settings file (more than 16 MB)" : "is damaged";
        EXPECT_EQ (corvane::describeSetAside (file(), keptAs, notices[0].why),
                   "The settings file \"" + file().getFullPathName() + "\" " + what
                       + ". It was kept as \"Settings.plist.damaged\" and the program starts with default settings.");

        corvane::SettingsFile reopened (file(), 3000);
        EXPECT_EQ (reopened.getValue ("lastVersionNumber"), "132613");
        EXPECT_EQ (reopened.getSetAsideFile(), juce::File());
        keptAs.deleteFile();
    }
}

// A full disk (a file-size limit here): a failed save keeps the old file byte for byte,
// or makes none where there was none, leaves nothing beside it and keeps the settings
// to be saved. The user hears of the first failure of each streak only.
TEST_F (SettingsFileFixture, AFailedSaveKeepsTheOldFileAndIsToldOncePerStreak)
{
    juce::StringPairArray kept;
    kept.set ("kept", "1");
    const auto oldText = corvane::SettingsFile::createText (kept);
    const auto large = juce::String::repeatedString ("x", 10000); // beyond the limit
    const auto expectedNotice = "The settings could not be saved to \"" + file().getFullPathName() + "\": the file is too large.";

    for (const bool hadFile : { true, false })
    {
        SCOPED_TRACE (hadFile ? "an old file" : "no file yet");
        file().deleteFile();
        if (hadFile)
        {
            ASSERT_TRUE (file().replaceWithText (oldText));
        }
        const auto before = corvane::test::namesIn (folder.get());

        // Saved at every change; the steps' checks give the code of the first that fails.
        const int result = corvane::test::runWithFileSizeLimit (4096, [&]
                                                                {
            const auto untouched = [&] { return corvane::test::namesIn (folder.get()) == before
                                                && (! hadFile || file().loadFileAsString() == oldText); };
            {
                corvane::SettingsFile settings (file(), 0);
                settings.setValue ("large", large);
                if (! settings.needsToBeSaved() || settings.getSaveError() != EFBIG || settings.save())
                    return 1;
                if (! untouched())
                    return 2;
                if (saveFailures != std::vector<juce::String> { expectedNotice })
                    return 3;

                // The same streak.
                settings.setValue ("kept", "1");
                settings.setValue ("large", large + "y");
                if (saveFailures.size() != 1 || ! untouched())
                    return 4;

                settings.removeValue ("large"); // fits: the streak ends
                if (settings.needsToBeSaved() || settings.getSaveError() != 0 || file().loadFileAsString() != oldText)
                    return 5;

                settings.setValue ("large", large);
                if (saveFailures.size() != 2)
                    return 6;
            }
            // Tried once more on closing, in the same streak.
            return saveFailures.size() == 2 ? 0 : 7; });

        EXPECT_EQ (result, 0);
        EXPECT_EQ (file().loadFileAsString(), oldText);
        EXPECT_EQ (corvane::test::namesIn (folder.get()), juce::StringArray ("Settings.plist"));
    }
}

// Only a file that was read and found damaged is set aside. One this user may not read
// (another user's here, or one of mode 0000) may be whole: it is left as it is, never saved
// over, and the user hears why.
TEST_F (SettingsFileFixture, AFileThatCannotBeReadIsLeftAsItIsAndToldWhy)
{
    juce::StringPairArray kept;
    kept.set ("kept", "1");
    const auto text = corvane::SettingsFile::createText (kept);
    ASSERT_TRUE (file().replaceWithText (text));
    // Another user could move it aside, as this one could move a file of its own.
    ASSERT_EQ (::chmod (folder.get().getFullPathName().toRawUTF8(), 0777), 0);
    ASSERT_EQ (::chmod (file().getFullPathName().toRawUTF8(), ::geteuid() == 0 ? 0600 : 0000), 0);

    const auto told = "The settings file \"" + file().getFullPathName()
                      + "\" could not be read: permission was denied. It is left as it is and will not be changed; the program starts with default settings.";
    const int outcome = corvane::test::runUnprivileged ([&]
                                                        {
        corvane::SettingsFile settings (file(), 0); // no timer in a forked child
        if (readFailures != std::vector<juce::String> { told })
            return 1;
        if (! notices.empty() || settings.getSetAsideFile() != juce::File() || settings.getAllProperties().size() != 0)
            return 2;
        settings.setValue ("added", "2");
        if (settings.save() || settings.getSaveError() != EACCES || ! saveFailures.empty())
            return 3;
        // Opened again, as the colour history's file is at every save: told once.
        corvane::SettingsFile again (file(), 0);
        if (readFailures.size() != 1 || again.getAllProperties().size() != 0)
            return 4;
        return 0; });

    EXPECT_EQ (outcome, 0) << "1: not told why, 2: set aside or read, 3: saved over or told as a failed save, 4: told again, 125: no other user";
    ASSERT_EQ (::chmod (file().getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (file().loadFileAsString(), text);
    EXPECT_EQ (corvane::test::namesIn (folder.get()), juce::StringArray ("Settings.plist"));
}

// Only a regular file is read or replaced. Settings linked to a character device
// (/dev/null) are read as none and saved into it without a word; a pipe or a socket is never
// read (nor waited on), set aside or replaced, and the save says what is in the way. A path
// that leads through a regular file holds no settings yet: nothing to tell until a save
// fails.
TEST_F (SettingsFileFixture, WhatIsNoRegularFileIsNeverReadOrReplaced)
{
    struct Case
    {
        const char* what;
        const char* kind;
        bool linked;
    };
    const Case cases[] = {
        { "a link to a null device", "null", true },
        { "a pipe", "pipe", false },
        { "a link to a pipe", "pipe", true },
        { "a socket", "socket", false },
        { "a path through a regular file", "file", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        corvane::test::TempFolder place;
        const juce::String kind (c.kind);
        auto standing = place.file ("standing");
        int holder = -1;
        if (kind == "null")
        {
            standing = corvane::test::makeNullDevice (place.get());
            if (standing == juce::File())
            {
                std::cout << "skipped: " << c.what << " (no device node of its own can be made here)\n";
                continue;
            }
        }
        else if (kind == "pipe")
        {
            ASSERT_EQ (::mkfifo (standing.getFullPathName().toRawUTF8(), 0600), 0);
            // Held open at both ends: a reader that opened it would not wait, but read.
            holder = ::open (standing.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE (holder, 0);
            ASSERT_EQ (::write (holder, "<PROP", 5), 5);
        }
        else if (kind == "file")
        {
            ASSERT_TRUE (standing.replaceWithText ("kept"));
        }
        else
        {
            ASSERT_TRUE (corvane::test::makeSocket (standing));
        }
        const auto kindBefore = corvane::test::kindAt (standing);

        auto path = c.linked ? place.file ("Settings.plist") : standing;
        if (kind == "file")
            path = standing.getChildFile ("Settings.plist");
        if (c.linked)
        {
            ASSERT_EQ (::symlink (standing.getFullPathName().toRawUTF8(), path.getFullPathName().toRawUTF8()), 0);
        }
        saveFailures.clear();
        {
            corvane::SettingsFile settings (path, 3000);
            EXPECT_EQ (settings.getAllProperties().size(), 0);
            settings.setValue ("added", "2");
            EXPECT_EQ (settings.save(), kind == "null");
        }

        EXPECT_EQ (corvane::test::kindAt (standing), kindBefore);
        EXPECT_TRUE (notices.empty());
        EXPECT_TRUE (readFailures.empty());
        if (kind == "null")
            EXPECT_TRUE (saveFailures.empty());
        else if (kind == "file")
            EXPECT_TRUE (saveFailures.size() == 1 && saveFailures[0].startsWith ("The settings could not be saved to \"" + path.getFullPathName() + "\": "))
                << juce::StringArray (saveFailures.data(), (int) saveFailures.size()).joinIntoString ("\n");
        else
            EXPECT_EQ (saveFailures, std::vector<juce::String> { "The settings could not be saved to \"" + path.getFullPathName() + "\": it is not a regular file." });
        if (kind == "file")
        {
            EXPECT_EQ (standing.loadFileAsString(), "kept");
        }
        if (holder >= 0)
        {
            char bytes[8] = {};
            EXPECT_EQ (::read (holder, bytes, sizeof (bytes)), 5) << "the pipe was read";
            ::close (holder);
        }
        const int names = (c.linked ? 1 : 0) + (standing.getParentDirectory() == place.get() ? 1 : 0);
        EXPECT_EQ (corvane::test::namesIn (place.get()).size(), names) << corvane::test::namesIn (place.get()).joinIntoString (", ");
    }
}

TEST_F (SettingsFileFixture, AnEarlierKeptCopyIsNotOverwritten)
{
    folder.file ("Settings.plist.damaged").replaceWithText ("first");
    folder.file ("Settings.plist.damaged 2").replaceWithText ("second");
    file().replaceWithText ("third");

    const corvane::SettingsFile settings (file(), 3000);

    EXPECT_EQ (settings.getSetAsideFile(), folder.file ("Settings.plist.damaged 3"));
    EXPECT_EQ (folder.file ("Settings.plist.damaged").loadFileAsString(), "first");
    EXPECT_EQ (folder.file ("Settings.plist.damaged 2").loadFileAsString(), "second");
    EXPECT_EQ (folder.file ("Settings.plist.damaged 3").loadFileAsString(), "third");
}

TEST_F (SettingsFileFixture, AnEmptyFileIsNoSettingsAndNoNotice)
{
    file().create();
    corvane::SettingsFile settings (file(), 3000);

    EXPECT_EQ (settings.getAllProperties().size(), 0);
    EXPECT_EQ (settings.getSetAsideFile(), juce::File());
    EXPECT_TRUE (notices.empty());
}

// The file keeps the framework's form: either side reads what the other wrote.
TEST_F (SettingsFileFixture, ReadsAndWritesTheFrameworksPropertiesForm)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;

    const juce::String xmlValue = "<plist><dict><key>a</key><string>1</string></dict></plist>";
    const juce::String deepValue (repeated ("<a b=\"1\">", 199) + "<a/>" + repeated ("</a>", 199));
    {
        juce::PropertiesFile framework (file(), options);
        framework.setValue ("text", "x & <y> \"z\"\nnext line");
        framework.setValue ("number", 42);
        framework.setValue ("Number", 7);
        framework.setValue ("layer", xmlValue);
        framework.setValue ("deep", deepValue);
        ASSERT_TRUE (framework.save());
    }

    {
        corvane::SettingsFile settings (file(), 3000);
        EXPECT_EQ (settings.getValue ("text"), "x & <y> \"z\"\nnext line");
        EXPECT_EQ (settings.getIntValue ("number"), 42);
        EXPECT_EQ (settings.getIntValue ("Number"), 7);
        EXPECT_EQ (settings.getValue ("layer"), xmlValue);
        EXPECT_EQ (settings.getValue ("deep"), deepValue);

        settings.setValue ("number", 43);
        settings.setValue ("added", "yes");
        EXPECT_TRUE (settings.needsToBeSaved());
        EXPECT_TRUE (settings.saveIfNeeded());
        EXPECT_FALSE (settings.needsToBeSaved());
    }

    EXPECT_TRUE (notices.empty());
    EXPECT_TRUE (file().loadFileAsString().contains ("<VALUE name=\"layer\">"));

    const juce::PropertiesFile framework (file(), options);
    EXPECT_EQ (framework.getValue ("text"), "x & <y> \"z\"\nnext line");
    EXPECT_EQ (framework.getIntValue ("number"), 43);
    EXPECT_EQ (framework.getIntValue ("Number"), 7);
    EXPECT_EQ (framework.getValue ("layer"), xmlValue);
    EXPECT_EQ (framework.getValue ("deep"), deepValue);
    EXPECT_EQ (framework.getValue ("added"), "yes");
}

TEST_F (SettingsFileFixture, ALaterValueOfANameReplacesTheEarlierInItsPlace)
{
    file().replaceWithText ("<PROPERTIES><VALUE name=\"a\" val=\"1\"/><VALUE name=\"b\" val=\"2\"/>"
                            "<VALUE val=\"nameless\"/><VALUE name=\"a\" val=\"3\"/></PROPERTIES>");

    const auto pairs = corvane::SettingsFile::parse (file().loadFileAsString().toRawUTF8(), (size_t) file().getSize());
    ASSERT_TRUE (pairs.has_value());
    EXPECT_EQ (pairs->getAllKeys(), juce::StringArray ({ "a", "b" }));
    EXPECT_EQ (pairs->getAllValues(), juce::StringArray ({ "3", "2" }));
}

TEST_F (SettingsFileFixture, AValueHeldAsXmlIsReadAsOneLine)
{
    file().replaceWithText ("<PROPERTIES><VALUE name=\"layer\">\r\n  <p a=\"1\">text<b>\r\n<c/></b></p>\r\n</VALUE></PROPERTIES>");

    const corvane::SettingsFile settings (file(), 3000);
    // Blank text between elements is not kept, as the framework's reader does not keep it.
    EXPECT_EQ (settings.getValue ("layer"), "<p a=\"1\">text<b><c/></b></p>");
}

// Pairs of every kind the writer meets: plain, escaped, with line breaks, a name
// long enough to wrap the line, XML kept as elements, empty.
juce::StringPairArray pairsOfEveryKind()
{
    juce::StringPairArray pairs;
    pairs.set ("plain", "1");
    pairs.set ("text", "x & <y> \"z\"\nnext line\r\tend");
    pairs.set (juce::String::repeatedString ("long name ", 8), juce::String::repeatedString ("long value ", 8));
    pairs.set ("layer", "<plist><dict><key>a</key><string>1</string></dict></plist>");
    pairs.set ("mixed", "<p a=\"1\">text<b><c/></b></p>");
    pairs.set ("empty", "");
    pairs.set (juce::String::fromUTF8 ("Gr\xc3\xbc\xc3\x9f"), juce::String::fromUTF8 ("\xe5\x86\x99\xe7\x9c\x9f"));
    return pairs;
}

std::string escaped (const juce::String& text)
{
    return text.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;").replace ("\"", "&quot;").replace ("\n", "&#10;").replace ("\r", "&#13;").replace ("\t", "&#9;").toStdString();
}

// The same text as the framework's own writer, so either reads the other's file; but a
// value that is XML goes on its VALUE's line as it reads back, however deep it is nested
// (the framework's writer indents each level further: a text in the square of the depth).
TEST_F (SettingsFileFixture, WritesTheFrameworksText)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;

    const auto frameworkText = [&] (const juce::StringPairArray& pairs)
    {
        file().deleteFile();
        juce::PropertiesFile framework (file(), options);
        for (int i = 0; i < pairs.size(); ++i)
            framework.setValue (pairs.getAllKeys()[i], pairs.getAllValues()[i]);
        EXPECT_TRUE (framework.save());
        return file().loadFileAsString();
    };

    auto pairs = pairsOfEveryKind();
    pairs.set ("deep", juce::String (repeated ("<a>", 199) + "<a/>" + repeated ("</a>", 199)));
    juce::StringPairArray plain;
    for (int i = 0; i < pairs.size(); ++i)
        if (! pairs.getAllValues()[i].startsWithChar ('<'))
            plain.set (pairs.getAllKeys()[i], pairs.getAllValues()[i]);

    EXPECT_EQ (corvane::SettingsFile::createText (plain), frameworkText (plain));
    EXPECT_EQ (corvane::SettingsFile::createText ({}), frameworkText ({}));

    const auto text = corvane::SettingsFile::createText (pairs);
    for (int i = 0; i < pairs.size(); ++i)
    {
        const auto& value = pairs.getAllValues()[i];
        if (value.startsWithChar ('<'))
        {
            EXPECT_TRUE (text.contains ("\r\n  <VALUE name=\"" + pairs.getAllKeys()[i] + "\">" + value + "</VALUE>\r\n")) << pairs.getAllKeys()[i];
        }
    }
}

// A large file, of the cap's size exactly, as another writer may have left it (on one
// line): it is read, and once rewritten in the writer's layout it keeps its text, and so
// its size, from one save to the next, and never creeps towards the cap that would set it
// aside.
TEST_F (SettingsFileFixture, ALargeFileKeepsItsTextAcrossSaves)
{
    const auto kinds = pairsOfEveryKind();
    constexpr int count = 60000;
    std::string compact = "<PROPERTIES>";
    juce::StringArray names, values; // the table's own lookups would take quadratic time

    for (int i = 0; i < count; ++i)
    {
        const auto kind = i % kinds.size();
        const auto name = kinds.getAllKeys()[kind] + juce::String (i);
        const auto value = kinds.getAllValues()[kind];
        names.add (name);
        values.add (value);

        compact += "<VALUE name=\"" + escaped (name) + "\"";
        compact += value.startsWithChar ('<') ? ">" + value.toStdString() + "</VALUE>" : " val=\"" + escaped (value) + "\"/>";
    }

    const std::string end = "</PROPERTIES>";
    ASSERT_LT (compact.size() + end.size(), (size_t) corvane::SettingsFile::maxFileSize);
    compact.append ((size_t) corvane::SettingsFile::maxFileSize - compact.size() - end.size(), ' ');
    compact += end;
    ASSERT_TRUE (file().replaceWithData (compact.data(), compact.size()));
    ASSERT_EQ (file().getSize(), corvane::SettingsFile::maxFileSize);

    juce::String firstText;
    for (int cycle = 0; cycle < 3; ++cycle)
    {
        SCOPED_TRACE (cycle);
        {
            corvane::SettingsFile settings (file(), 3000);
            ASSERT_EQ (settings.getAllProperties().getAllKeys(), names);
            ASSERT_EQ (settings.getAllProperties().getAllValues(), values);
            ASSERT_TRUE (settings.save());
        }

        const auto text = file().loadFileAsString();
        if (cycle == 0)
            firstText = text;
        else
            EXPECT_TRUE (text == firstText) << file().getSize() << " bytes, first " << firstText.getNumBytesAsUTF8();
    }

    EXPECT_TRUE (notices.empty());
}

// A settings file kept elsewhere through a link (a dotfiles folder) stays a link: its
// target is saved, keeping its mode, and a damaged one is kept aside beside itself.
TEST_F (SettingsFileFixture, ALinkedFileIsSavedThroughTheLink)
{
    const auto dots = folder.file ("dots");
    ASSERT_TRUE (dots.createDirectory());
    const auto real = dots.getChildFile ("Settings.plist");

    juce::StringPairArray kept;
    kept.set ("kept", "1");
    const struct
    {
        const char* what;
        const char* content; // null: no file where the link leads
        bool damaged;
    } cases[] = {
        { "a link to a settings file", "", false },
        { "a link to a damaged file", "not XML", true },
        { "a dangling link", nullptr, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        notices.clear();
        file().deleteFile();
        real.deleteFile();
        real.getSiblingFile ("Settings.plist.damaged").deleteFile();
        ASSERT_EQ (::symlink ("dots/Settings.plist", file().getFullPathName().toRawUTF8()), 0);
        if (c.content != nullptr)
        {
            ASSERT_TRUE (real.replaceWithText (c.damaged ? juce::String (c.content) : corvane::SettingsFile::createText (kept)));
            ASSERT_EQ (::chmod (real.getFullPathName().toRawUTF8(), 0600), 0);
        }

        {
            corvane::SettingsFile settings (file(), 3000);
            EXPECT_EQ (settings.getValue ("kept"), c.content != nullptr && ! c.damaged ? "1" : "");
            if (c.damaged)
            {
                ASSERT_EQ (notices.size(), 1u);
                EXPECT_EQ (notices[0].keptAs, real.getSiblingFile ("Settings.plist.damaged"));
                EXPECT_EQ (real.getSiblingFile ("Settings.plist.damaged").loadFileAsString(), c.content);
            }
            else
            {
                EXPECT_TRUE (notices.empty());
            }
            settings.setValue ("added", "2");
            ASSERT_TRUE (settings.save());
        }

        EXPECT_TRUE (file().isSymbolicLink());
        EXPECT_EQ (file().getNativeLinkedTarget(), "dots/Settings.plist");
        const corvane::SettingsFile reread (real, 3000);
        EXPECT_EQ (reread.getValue ("added"), "2");

        struct stat info = {};
        ASSERT_EQ (::stat (real.getFullPathName().toRawUTF8(), &info), 0);
        const auto mask = ::umask (0);
        ::umask (mask);
        // A file set aside is no old file whose mode the new one could keep.
        EXPECT_EQ (info.st_mode & 0777, c.content != nullptr && ! c.damaged ? 0600u : 0666u & ~mask);
    }
    EXPECT_EQ (corvane::test::namesIn (folder.get()), juce::StringArray ({ "Settings.plist", "dots" }));
}

/*
 * Drives the counting and installing of preset files against real folders on disk. A typical test
 * builds a root in a temporary folder, passes installPresetFile that root, a folder name and an
 * in-memory entry, then reads the disk to see what was written, replaced or left alone. Failures
 * are forced from outside: a directory in the way, folder permissions or a file-size limit. The
 * last two tests depend on the product name, which is state they share.
 */
#include "effects/FactoryPresetFolders.h"
#include "platform/PlatformFolders.h"

#include "support/ResourceLimits.h"
#include "support/SpecialFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using corvane::test::TempFolder;

FactoryPresetEntry entryOf (const char* fileName, const juce::String& bytes, const char* folderName = "")
{
    // toRawUTF8 points into the string's own storage, so bytes has to live until the install call
    // has returned. A temporary made in the call's argument list does, as it lasts to the end of
    // the full expression. The size is in UTF-8 bytes without the terminating zero, not in
    // characters.
    return { fileName, bytes.toRawUTF8(), (int) bytes.getNumBytesAsUTF8(), folderName };
}

TEST (FactoryPresetFoldersTest, StoredPresetsNeedMoreThanOneFile)
{
    TempFolder temp;
    const auto folder = temp.file ("Black & White");
    EXPECT_FALSE (corvane::hasStoredPresets (folder)) << "missing folder";

    ASSERT_TRUE (folder.createDirectory());
    EXPECT_FALSE (corvane::hasStoredPresets (folder)) << "no file";

    ASSERT_TRUE (folder.getChildFile ("B W 01.pre").replaceWithText ("x"));
    ASSERT_TRUE (folder.getChildFile ("Sub folder").createDirectory());
    ASSERT_TRUE (folder.getChildFile (".hidden").replaceWithText ("x"));
    EXPECT_FALSE (corvane::hasStoredPresets (folder)) << "one file; folders and hidden files do not count";

    ASSERT_TRUE (folder.getChildFile ("B W 01.jpg").replaceWithText ("x"));
    EXPECT_TRUE (corvane::hasStoredPresets (folder)) << "two files";

    // Only a folder holds presets, and a preset is installed only into one: a socket or a
    // block device at the folder's name is none.
    for (const auto& kind : corvane::test::everyFileKind())
    {
        // A root per kind keeps one kind's leftovers from deciding the next one's result. Kinds
        // that cannot be created here are skipped.
        const auto root = temp.file (juce::String ("root of ") + kind.what);
        const auto at = root.getChildFile ("Black & White");
        if (! root.createDirectory() || ! corvane::test::makeFileKind (kind, at))
            continue;
        SCOPED_TRACE (kind.what);
        // Only a folder can take the two files that make hasStoredPresets true, so isFolder is the
        // expected answer for all three checks below.
        if (kind.isFolder())
        {
            for (const char* name : { "B W 01.pre", "B W 01.jpg" })
                ASSERT_TRUE (at.getChildFile (name).replaceWithText ("x"));
        }
        EXPECT_EQ (corvane::hasStoredPresets (at), kind.isFolder());
        EXPECT_EQ (corvane::installPresetFile (root, "Black & White", entryOf ("B W 02.pre", "x")), kind.isFolder());
        EXPECT_EQ (at.getChildFile ("B W 02.pre").existsAsFile(), kind.isFolder());
    }
}

TEST (FactoryPresetFoldersTest, InstallWritesAndReplacesFiles)
{
    TempFolder temp;
    const auto root = temp.file ("EffectPresets");

    const juce::String bytes ("preset bytes");
    // Neither the root nor the preset folder exists yet, so this install has to create both.
    EXPECT_TRUE (corvane::installPresetFile (root, "Infrared Photo", entryOf ("B W 01.pre", bytes)));
    const auto target = root.getChildFile ("Infrared Photo").getChildFile ("B W 01.pre");
    EXPECT_EQ (target.loadFileAsString(), bytes);

    // A user's preset of the same name is replaced.
    EXPECT_TRUE (corvane::installPresetFile (root, "Infrared Photo", entryOf ("B W 01.pre", "newer")));
    // The new text is 5 bytes against 12 before, so writing over the old file without cutting it
    // would leave a visible tail.
    EXPECT_EQ (target.loadFileAsString(), "newer");

    // An entry with its own folder name goes there instead.
    EXPECT_TRUE (corvane::installPresetFile (root, "Infrared Photo", entryOf ("B W 01.jpg", "thumb", "Own Folder")));
    EXPECT_TRUE (root.getChildFile ("Own Folder").getChildFile ("B W 01.jpg").existsAsFile());

    // Nothing half-written is left behind.
    juce::Array<juce::File> all;
    // The search is recursive and takes hidden files too. The two expected are B W 01.pre in
    // Infrared Photo and B W 01.jpg in Own Folder.
    root.findChildFiles (all, juce::File::findFiles, true, "*");
    EXPECT_EQ (all.size(), 2);

    // An empty file is still a file.
    EXPECT_TRUE (corvane::installPresetFile (root, "Infrared Photo", { "Empty.pre", nullptr, 0, {} }));
    EXPECT_TRUE (corvane::hasStoredPresets (root.getChildFile ("Infrared Photo")));
}

TEST (FactoryPresetFoldersTest, FailedInstallReportsAndKeepsTheOldFile)
{
    TempFolder temp;
    const auto root = temp.file ("EffectPresets");
    const auto folder = root.getChildFile ("Black & White");
    ASSERT_TRUE (folder.createDirectory());
    const auto target = folder.getChildFile ("B W 01.pre");
    ASSERT_TRUE (target.replaceWithText ("user's own"));

    // A directory where the target should go cannot be replaced by a file.
    ASSERT_TRUE (folder.getChildFile ("Taken").createDirectory());
    EXPECT_FALSE (corvane::installPresetFile (root, "Black & White", entryOf ("Taken", "x")));
    EXPECT_TRUE (folder.getChildFile ("Taken").isDirectory());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 1) << "no temporary file left";

    // A read-only folder, tried by an unprivileged process (root writes anywhere).
    ::chmod (temp.get().getFullPathName().toRawUTF8(), 0755);
    ::chmod (root.getFullPathName().toRawUTF8(), 0755);
    ::chmod (folder.getFullPathName().toRawUTF8(), 0555);

    // The user change cannot be undone, so a child process makes it. The modes set above let any
    // user reach the folder (0755) but create nothing in it (0555), so a refusal comes from the
    // folder itself.
    const pid_t child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        // The group goes first, because a process that has given up root may no longer change it.
        // The child ends with _exit, or it would run on into the rest of the test.
        if (::geteuid() == 0 && (::setgid (65534) != 0 || ::setuid (65534) != 0))
            ::_exit (9);
        const juce::String bytes ("factory");
        ::_exit (corvane::installPresetFile (root, "Black & White", entryOf ("B W 01.pre", bytes)) ? 1 : 0);
    }

    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    ::chmod (folder.getFullPathName().toRawUTF8(), 0755);

    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0) << "1: reported success, 9: could not change user";
    EXPECT_EQ (target.loadFileAsString(), "user's own");
}

// A full disk (a file-size limit): the user's file stays byte for byte, a new preset is
// not left empty or cut short, and nothing else is left in the folder.
TEST (FactoryPresetFoldersTest, AFullDiskKeepsTheOldFileAndLeavesNothing)
{
    TempFolder temp;
    const auto root = temp.file ("EffectPresets");
    const auto folder = root.getChildFile ("Black & White");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("B W 01.pre").replaceWithText ("user's own"));

    // 10000 bytes cannot fit under the limit of 4096, so both installs must fail. The first name
    // has an old file to lose, the second has none.
    const auto large = juce::String::repeatedString ("p", 10000);
    for (const char* name : { "B W 01.pre", "B W 02.pre" })
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (corvane::test::runWithFileSizeLimit (4096, [&]
                                                        { return corvane::installPresetFile (root, "Black & White", entryOf (name, large)) ? 1 : 0; }),
                   0)
            << "1: reported success";
        EXPECT_EQ (folder.getChildFile ("B W 01.pre").loadFileAsString(), "user's own");
        EXPECT_EQ (corvane::test::namesIn (folder), juce::StringArray ("B W 01.pre"));
    }
}

TEST (FactoryPresetFoldersTest, NoMainComponentNoFolder)
{
    EXPECT_EQ (corvane::getEffectPresetsRoot(), juce::File());
    EXPECT_FALSE (corvane::installPresetFile (corvane::getEffectPresetsRoot(), "Black & White", entryOf ("a.pre", "x")));
}

TEST (FactoryPresetFoldersTest, TheProgramNamesThePresetFolder)
{
    corvane::test::TempHome home;
    corvane::setEffectPresetsProduct ("Some Product");
    const auto root = corvane::getEffectPresetsRoot();
    // The name outlives this test, so it is cleared to keep NoMainComponentNoFolder true whichever
    // runs first.
    corvane::setEffectPresetsProduct ({});

    EXPECT_EQ (root, corvane::platform::getProductFolder ("Some Product").getChildFile ("EffectPresets"));
    EXPECT_EQ (corvane::getEffectPresetsRoot(), juce::File()) << "cleared again";
}

} // namespace

#include "platform/FileMoves.h"
#include "platform/SystemMemory.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

using namespace corvane;

// The last step of every save: the finished temporary takes the target's name.
TEST (FileMoves, SyncAndRenamePutsTheTemporaryInPlaceOrLeavesIt)
{
    test::TempFolder folder;
    const auto temporary = folder.file (".new"), target = folder.file ("file");

    // Replacing: an existing file goes, its bytes are the temporary's.
    ASSERT_TRUE (target.replaceWithText ("old"));
    ASSERT_TRUE (temporary.replaceWithText ("new"));
    ASSERT_TRUE (platform::syncAndRename (temporary, target, true));
    EXPECT_EQ (target.loadFileAsString(), "new");
    EXPECT_FALSE (temporary.exists());

    // Not replacing: a taken name is refused with EEXIST, a free one taken.
    ASSERT_TRUE (temporary.replaceWithText ("newer"));
    EXPECT_FALSE (platform::syncAndRename (temporary, target, false));
    EXPECT_EQ (errno, EEXIST);
    EXPECT_EQ (target.loadFileAsString(), "new");
    ASSERT_TRUE (platform::syncAndRename (temporary, folder.file ("free"), false));
    EXPECT_EQ (folder.file ("free").loadFileAsString(), "newer");

    // A folder is never replaced, and only a regular file is synced and moved.
    ASSERT_TRUE (folder.file ("folder").createDirectory());
    ASSERT_TRUE (temporary.replaceWithText ("x"));
    EXPECT_FALSE (platform::syncAndRename (temporary, folder.file ("folder"), true));
    EXPECT_TRUE (folder.file ("folder").isDirectory());
    EXPECT_TRUE (temporary.existsAsFile());

    ASSERT_EQ (mkfifo (folder.file ("pipe").getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (platform::syncAndRename (folder.file ("pipe"), folder.file ("fromPipe"), true));
    EXPECT_FALSE (platform::syncAndRename (folder.file ("missing"), target, true));
    EXPECT_FALSE (folder.file ("fromPipe").exists());
}

TEST (FileMoves, OnlyRegularFilesCountAsFiles)
{
    test::TempFolder folder;
    ASSERT_TRUE (folder.file ("file").replaceWithText ("x"));
    ASSERT_TRUE (folder.file ("file").createSymbolicLink (folder.file ("link"), true));
    ASSERT_EQ (mkfifo (folder.file ("pipe").getFullPathName().toRawUTF8(), 0600), 0);

    const std::pair<juce::File, bool> cases[] = {
        { folder.file ("file"), true },
        { folder.file ("link"), true }, // links are followed
        { folder.file ("pipe"), false },
        { folder.get(), false },
        { juce::File ("/dev/null"), false },
        { folder.file ("missing"), false },
    };
    for (const auto& [file, regular] : cases)
        EXPECT_EQ (platform::isRegularFile (file), regular) << file.getFullPathName();
}

// What the process may use is known here and within the machine's memory.
TEST (SystemMemory, UsableMemoryIsWithinThePhysicalMemory)
{
    const auto physical = platform::getPhysicalMemorySize(), usable = platform::getAvailableMemorySize();
    ASSERT_GT (physical, 0u);
    EXPECT_GT (usable, 0u);
    EXPECT_LE (usable, physical);
}

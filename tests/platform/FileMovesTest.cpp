#include "platform/FileMoves.h"
#include "platform/SystemMemory.h"
#include "support/SpecialFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <vector>

using namespace corvane;

// A taken name, a file's or a folder's, is refused with EEXIST and a free one taken:
// how a replacing file commits where the file system has no nameless files.
TEST (FileMoves, AMoveNeverReplacesAnotherFile)
{
    test::TempFolder folder;
    const auto moved = folder.file (".new"), target = folder.file ("file");
    ASSERT_TRUE (target.replaceWithText ("old"));
    ASSERT_TRUE (moved.replaceWithText ("new"));

    EXPECT_FALSE (platform::moveFileWithoutReplacing (moved, target));
    EXPECT_EQ (errno, EEXIST);
    EXPECT_EQ (target.loadFileAsString(), "old");
    EXPECT_TRUE (moved.existsAsFile());

    ASSERT_TRUE (folder.file ("folder").createDirectory());
    EXPECT_FALSE (platform::moveFileWithoutReplacing (moved, folder.file ("folder")));
    EXPECT_EQ (errno, EEXIST);
    EXPECT_TRUE (folder.file ("folder").isDirectory());

    ASSERT_TRUE (platform::moveFileWithoutReplacing (moved, folder.file ("free")));
    EXPECT_EQ (folder.file ("free").loadFileAsString(), "new");
    EXPECT_FALSE (moved.exists());
}

// A folder is told by the file's type, links followed: a socket and a block device,
// whose modes carry the folder bit too, are none.
TEST (FileMoves, OnlyRegularFilesCountAsFilesAndOnlyFoldersAsFolders)
{
    test::TempFolder folder;
    ASSERT_TRUE (folder.file ("file").replaceWithText ("x"));
    ASSERT_TRUE (folder.file ("file").createSymbolicLink (folder.file ("link"), true));
    ASSERT_EQ (mkfifo (folder.file ("pipe").getFullPathName().toRawUTF8(), 0600), 0);

    struct Case
    {
        juce::File file;
        bool regular, isFolder;
    };
    std::vector<Case> cases {
        { folder.file ("file"), true, false },
        { folder.file ("link"), true, false }, // links are followed
        { folder.file ("pipe"), false, false },
        { folder.get(), false, true },
        { juce::File ("/dev/null"), false, false },
        { folder.file ("missing"), false, false },
        { juce::File(), false, false },
    };
    for (const auto& kind : test::everyFileKind())
        if (const auto at = folder.file (kind.what); test::makeFileKind (kind, at))
            cases.push_back ({ at, false, kind.isFolder() });

    for (const auto& c : cases)
    {
        EXPECT_EQ (platform::isRegularFile (c.file), c.regular) << c.file.getFullPathName();
        EXPECT_EQ (platform::isFolder (c.file), c.isFolder) << c.file.getFullPathName();
    }
}

// What the process may use is known here and within the machine's memory.
TEST (SystemMemory, UsableMemoryIsWithinThePhysicalMemory)
{
    const auto physical = platform::getPhysicalMemorySize(), usable = platform::getAvailableMemorySize();
    ASSERT_GT (physical, 0u);
    EXPECT_GT (usable, 0u);
    EXPECT_LE (usable, physical);
}

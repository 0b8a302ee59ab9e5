#include "platform/ReplacingFile.h"
#include "support/ResourceLimits.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

using namespace corvane;

using corvane::test::namesIn;

TEST (ReplacingFile, TakesTheTargetsPlaceOnlyWhenCommitted)
{
    test::TempFolder folder;
    const auto target = folder.file ("file");
    ASSERT_TRUE (target.replaceWithText ("old"));

    {
        platform::ReplacingFile file (target);
        ASSERT_TRUE (file.isOpen());
        EXPECT_TRUE (file.write ("new bytes", 9));
        // Not yet in place, and under no name of its own.
        EXPECT_EQ (target.loadFileAsString(), "old");
        EXPECT_EQ (namesIn (folder.get()), juce::StringArray ("file"));
    }
    // Gone without a commit.
    EXPECT_EQ (target.loadFileAsString(), "old");
    EXPECT_EQ (namesIn (folder.get()), juce::StringArray ("file"));

    {
        platform::ReplacingFile file (target);
        // A header patched after the rest, as the container writer does.
        ASSERT_TRUE (file.writeInt (0) && file.writeString ("body"));
        ASSERT_TRUE (file.setPosition (0) && file.writeInt (7));
        ASSERT_TRUE (file.commit());
        EXPECT_FALSE (file.commit()); // once only
    }
    juce::MemoryBlock bytes;
    ASSERT_TRUE (target.loadFileAsData (bytes));
    ASSERT_EQ (bytes.getSize(), 9u);
    EXPECT_EQ (bytes[0], 7);
    EXPECT_EQ (juce::String (static_cast<const char*> (bytes.getData()) + 4), "body");
    EXPECT_EQ (namesIn (folder.get()), juce::StringArray ("file"));

    // More than its buffer in one write and in many small ones.
    std::vector<char> large (300000);
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = (char) (i * 7);
    {
        platform::ReplacingFile file (target);
        ASSERT_TRUE (file.write (large.data(), 1000));
        for (size_t i = 1000; i < 200000; i += 100)
            ASSERT_TRUE (file.write (large.data() + i, 100));
        ASSERT_TRUE (file.write (large.data() + 200000, 100000));
        EXPECT_EQ (file.getPosition(), (juce::int64) large.size());
        ASSERT_TRUE (file.commit());
    }
    juce::MemoryBlock all;
    ASSERT_TRUE (target.loadFileAsData (all));
    ASSERT_EQ (all.getSize(), large.size());
    EXPECT_EQ (std::memcmp (all.getData(), large.data(), large.size()), 0);
}

TEST (ReplacingFile, CommitsUnderAFreeNameOrAFileNeverAFolder)
{
    test::TempFolder folder;
    const auto target = folder.file ("taken");
    ASSERT_TRUE (target.replaceWithText ("mine"));

    platform::ReplacingFile file (target);
    ASSERT_TRUE (file.write ("theirs", 6));
    EXPECT_FALSE (file.commitAs (target, false));
    EXPECT_EQ (errno, EEXIST);
    EXPECT_EQ (target.loadFileAsString(), "mine");
    EXPECT_EQ (file.getError(), 0) << "a taken name is no failure of the file";
    // Still uncommitted: another name can be tried.
    ASSERT_TRUE (file.commitAs (folder.file ("free"), false));
    EXPECT_EQ (folder.file ("free").loadFileAsString(), "theirs");

    ASSERT_TRUE (folder.file ("folder").createDirectory());
    platform::ReplacingFile overFolder (folder.file ("folder"));
    ASSERT_TRUE (overFolder.write ("x", 1));
    EXPECT_FALSE (overFolder.commit());
    EXPECT_TRUE (folder.file ("folder").isDirectory());
    // The reason stays for the message that reports it.
    EXPECT_EQ (overFolder.getError(), EISDIR);
    EXPECT_EQ (namesIn (folder.get()), juce::StringArray ({ "folder", "free", "taken" }));

    platform::ReplacingFile nowhere (folder.file ("missing/file"));
    EXPECT_FALSE (nowhere.isOpen());
    EXPECT_FALSE (nowhere.write ("x", 1));
    EXPECT_FALSE (nowhere.commit());
    EXPECT_FALSE (folder.file ("missing").exists());
}

// A full disk: a write cut short or refused, in the buffer's last flush too (which
// the framework's own file stream does not report), fails the commit and keeps the
// old file, with nothing left beside it.
TEST (ReplacingFile, AFailedWriteKeepsTheOldFile)
{
    test::TempFolder folder;
    const auto target = folder.file ("settings");
    ASSERT_TRUE (target.replaceWithText ("the old settings"));

    struct Case
    {
        size_t firstWrite, secondWrite;
    };
    // Limit 4096: all in the buffer; one large write; a write after a refused one.
    const Case cases[] = { { 5000, 0 }, { 200000, 0 }, { 3000, 3000 }, { 100, 70000 } };

    for (const auto& [firstWrite, secondWrite] : cases)
    {
        const int result = test::runWithFileSizeLimit (4096, [&]
                                                       {
                                                           std::vector<char> bytes (firstWrite + secondWrite, 'x');
                                                           platform::ReplacingFile file (target);
                                                           if (! file.isOpen())
                                                               return 1;
                                                           file.write (bytes.data(), firstWrite);
                                                           if (secondWrite > 0)
                                                               file.write (bytes.data() + firstWrite, secondWrite);
                                                           if (file.commit())
                                                               return 2;
                                                           return file.getError() == EFBIG ? 0 : 3; });
        EXPECT_EQ (result, 0) << firstWrite << " + " << secondWrite;
        EXPECT_EQ (target.loadFileAsString(), "the old settings");
        EXPECT_EQ (namesIn (folder.get()), juce::StringArray ("settings"));
    }

    // Within the limit the same writer succeeds.
    EXPECT_EQ (test::runWithFileSizeLimit (4096, [&]
                                           { return platform::replaceFileContent (target, "new", 3) ? 0 : 1; }),
               0);
    EXPECT_EQ (target.loadFileAsString(), "new");
}

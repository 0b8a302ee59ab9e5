#include "platform/ReplacingFile.h"
#include "ForkedChild.h"
#include "support/ResourceLimits.h"
#include "support/SpecialFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace corvane;

using corvane::test::namesIn;

namespace
{
// Every test of the table runs on both roads: a file system with nameless files, and one
// without them (the named temporary), as on network and user-space file systems.
struct ReplacingFileRoad : ::testing::TestWithParam<bool>
{
    ReplacingFileRoad() { platform::ReplacingFile::setNamelessFilesRefused (! nameless()); }
    ~ReplacingFileRoad() override
    {
        platform::ReplacingFile::setNamelessFilesRefused (false);
        platform::ReplacingFile::setStepObserver ({});
    }

    static bool nameless() { return GetParam(); }
};

// The hidden names in the folder: what a write may leave while it runs or once killed.
juce::StringArray hiddenNamesIn (const juce::File& folder)
{
    juce::StringArray hidden;
    for (const auto& name : namesIn (folder))
        if (name.startsWithChar ('.'))
            hidden.add (name);
    return hidden;
}

using Step = platform::ReplacingFile::Step;
} // namespace

TEST_P (ReplacingFileRoad, TakesTheTargetsPlaceOnlyWhenCommitted)
{
    test::TempFolder folder;
    const auto target = folder.file ("file");
    ASSERT_TRUE (target.replaceWithText ("old"));

    {
        platform::ReplacingFile file (target);
        ASSERT_TRUE (file.isOpen());
        EXPECT_TRUE (file.write ("new bytes", 9));
        // Not yet in place, under no name of its own or a hidden one only.
        EXPECT_EQ (target.loadFileAsString(), "old");
        const auto hidden = hiddenNamesIn (folder.get());
        EXPECT_EQ (namesIn (folder.get()).size(), 1 + hidden.size());
        EXPECT_EQ (hidden.size(), nameless() ? 0 : 1) << hidden.joinIntoString (", ");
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

TEST_P (ReplacingFileRoad, CommitsUnderAFreeNameOrAFileNeverAFolder)
{
    test::TempFolder folder;
    const auto target = folder.file ("taken");
    ASSERT_TRUE (target.replaceWithText ("mine"));

    platform::ReplacingFile file (target);
    ASSERT_TRUE (file.write ("theirs", 6));
    EXPECT_FALSE (file.commitAs (target));
    EXPECT_EQ (errno, EEXIST);
    EXPECT_EQ (target.loadFileAsString(), "mine");
    EXPECT_EQ (file.getError(), 0) << "a taken name is no failure of the file";
    // Still uncommitted: another name can be tried.
    ASSERT_TRUE (file.commitAs (folder.file ("free")));
    EXPECT_EQ (folder.file ("free").loadFileAsString(), "theirs");

    ASSERT_TRUE (folder.file ("folder").createDirectory());
    platform::ReplacingFile overFolder (folder.file ("folder"));
    ASSERT_TRUE (overFolder.write ("x", 1));
    EXPECT_FALSE (overFolder.commit());
    EXPECT_TRUE (folder.file ("folder").isDirectory());
    // The reason stays for the message that reports it.
    EXPECT_EQ (overFolder.getError(), EISDIR);
    EXPECT_EQ (namesIn (folder.get()), juce::StringArray ({ "folder", "free", "taken" }));

    // A name as long as the file system takes, over an old file: the temporary's name is
    // made of its start, cut where a character starts.
    const auto longName = "x" + juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 127);
    ASSERT_EQ (longName.getNumBytesAsUTF8(), 255u);
    {
        juce::FileOutputStream old (folder.file (longName)); // the framework's own replace needs a longer name
        ASSERT_TRUE (old.writeText ("old", false, false, nullptr));
    }
    ASSERT_EQ (folder.file (longName).loadFileAsString(), "old");
    ASSERT_TRUE (platform::replaceFileContent (folder.file (longName), "new", 3));
    EXPECT_EQ (folder.file (longName).loadFileAsString(), "new");
    ASSERT_TRUE (folder.file (longName).deleteFile());

    platform::ReplacingFile nowhere (folder.file ("missing/file"));
    EXPECT_FALSE (nowhere.isOpen());
    EXPECT_FALSE (nowhere.write ("x", 1));
    EXPECT_FALSE (nowhere.commit());
    EXPECT_FALSE (folder.file ("missing").exists());
}

// A full disk: a write cut short or refused, in the buffer's last flush too (which
// the framework's own file stream does not report), fails the commit and keeps the
// old file, with nothing left beside it.
TEST_P (ReplacingFileRoad, AFailedWriteKeepsTheOldFile)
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

// The bytes must be on the disk before the file takes the target's place: renamed first,
// a crash could leave the target empty.
TEST_P (ReplacingFileRoad, SyncsBeforeTheFileTakesTheTargetsPlace)
{
    test::TempFolder folder;
    std::vector<Step> steps;
    platform::ReplacingFile::setStepObserver ([&] (Step step)
                                              { steps.push_back (step); });

    const auto target = folder.file ("file");
    const struct
    {
        const char* what;
        std::function<bool()> write;
        std::vector<Step> expected;
    } cases[] = {
        { "a new file", [&]
          { return platform::replaceFileContent (target, "first", 5); },
          { Step::synced, Step::placed } },
        // Linked straight to the name would fail: a hidden name first, on that road.
        { "over an old file", [&]
          { return platform::replaceFileContent (target, "second", 6); },
          nameless() ? std::vector { Step::synced, Step::linkedHidden, Step::placed } : std::vector { Step::synced, Step::placed } },
        { "under a free name", [&]
          {
              platform::ReplacingFile file (target);
              return file.write ("third", 5) && file.commitAs (folder.file ("free"));
          },
          { Step::synced, Step::placed } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        steps.clear();
        ASSERT_TRUE (c.write());
        EXPECT_EQ (steps, c.expected);
    }
    EXPECT_EQ (target.loadFileAsString(), "second");
    EXPECT_EQ (namesIn (folder.get()), juce::StringArray ({ "file", "free" }));
}

namespace
{
// The hidden names and those ending as the temporaries do: what a sweep looks at.
juce::StringArray temporaryLikeNamesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& name : namesIn (folder))
        if (name.startsWithChar ('.') || name.endsWith (".corvane-tmp"))
            names.add (name);
    return names;
}

// Names in the temporaries' own form that are not a dead writer's: a sweep keeps them all.
juce::StringArray plantLookAlikes (const juce::File& folder, std::vector<int>& heldOpen)
{
    const auto path = [&] (const char* name)
    { return folder.getChildFile (name).getFullPathName(); };

    folder.getChildFile (".file.0123456789abcdef.tmp").replaceWithText ("another program's");
    folder.getChildFile ("file.0123456789abcdef.corvane-tmp").replaceWithText ("a visible file of the user's");
    folder.getChildFile (".file.0123456789abcdeX.corvane-tmp").replaceWithText ("not the digits");
    folder.getChildFile (".dir.0123456789abcdef.corvane-tmp").createDirectory();
    ::symlink ("settings", path (".link.0123456789abcdef.corvane-tmp").toRawUTF8());
    ::mkfifo (path (".pipe.0123456789abcdef.corvane-tmp").toRawUTF8(), 0600);

    // A live writer's: the lock is what tells.
    const int fd = ::open (path (".held.0123456789abcdef.corvane-tmp").toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    heldOpen.push_back (fd);
    ::flock (fd, LOCK_EX);

    // Another user's is theirs to remove.
    if (::geteuid() == 0)
    {
        folder.getChildFile (".theirs.0123456789abcdef.corvane-tmp").replaceWithText ("");
        ::chown (path (".theirs.0123456789abcdef.corvane-tmp").toRawUTF8(), 65534, 65534);
    }

    return temporaryLikeNamesIn (folder);
}
} // namespace

// A writer killed half way may leave a hidden temporary (the named one, or the nameless
// file's hidden name before its rename); the next write into that folder or the sweep at
// the next start removes it, and nothing else.
TEST_P (ReplacingFileRoad, AKilledWritersTemporaryIsRemovedByTheNextWriteOrStart)
{
    struct Case
    {
        const char* what;
        std::optional<Step> killAt; // none: after the writes, before the commit
        bool bySweep;
    };
    const Case cases[] = {
        { "killed while writing", std::nullopt, false },
        { "killed after the sync", Step::synced, true },
        { "killed between link and rename", Step::linkedHidden, false },
        { "killed between link and rename", Step::linkedHidden, true },
    };

    for (const auto& c : cases)
    {
        // Only a nameless file gets a hidden name just before its rename.
        if (c.killAt == Step::linkedHidden && ! nameless())
            continue;
        SCOPED_TRACE (juce::String (c.what) + (c.bySweep ? ", swept at the start" : ", a later write"));

        test::TempFolder home;
        const auto folder = home.file ("product");
        ASSERT_TRUE (folder.createDirectory());
        const auto target = folder.getChildFile ("settings");
        ASSERT_TRUE (target.replaceWithText ("old"));

        test::ForkedChild child ([&]
                                 {
            platform::ReplacingFile::setStepObserver ([&] (Step step) { if (step == c.killAt) ::raise (SIGKILL); });
            platform::ReplacingFile file (target);
            const std::vector<char> bytes (100000, 'n');
            file.write (bytes.data(), bytes.size());
            file.flush();
            if (! c.killAt.has_value())
                ::raise (SIGKILL);
            file.commit();
            ::_exit (3); });
        ASSERT_TRUE (child.waitForEnd());
        ASSERT_TRUE (WIFSIGNALED (child.status()) && WTERMSIG (child.status()) == SIGKILL) << child.status();
        EXPECT_EQ (target.loadFileAsString(), "old");

        // A nameless file dies with its writer, until it is linked.
        const auto leftover = hiddenNamesIn (folder);
        EXPECT_EQ (leftover.size(), ! nameless() || c.killAt == Step::linkedHidden ? 1 : 0) << leftover.joinIntoString (", ");

        std::vector<int> held;
        auto lookAlikes = plantLookAlikes (folder, held);
        for (const auto& name : leftover)
            lookAlikes.removeString (name);

        if (c.bySweep)
            platform::removeDeadTemporaries (home.get(), 1);
        else
            ASSERT_TRUE (platform::replaceFileContent (folder.getChildFile ("other"), "x", 1));

        EXPECT_EQ (temporaryLikeNamesIn (folder), lookAlikes);
        EXPECT_EQ (target.loadFileAsString(), "old");
        for (const int fd : held)
            ::close (fd);
    }
}

// A writer that still runs, stopped here with its temporary in the folder (in another
// process, or in this one): no later write and no sweep takes it, and it commits after.
TEST_P (ReplacingFileRoad, ALiveWritersTemporaryIsKept)
{
    struct Case
    {
        const char* what;
        std::optional<Step> stopAt; // none: after the writes, before the commit
    };
    const Case cases[] = {
        { "while it writes", std::nullopt },
        { "after the sync", Step::synced },
        { "between link and rename", Step::linkedHidden },
    };

    for (const auto& c : cases)
    {
        if (c.stopAt == Step::linkedHidden && ! nameless())
            continue;
        SCOPED_TRACE (c.what);

        test::TempFolder folder;
        const auto target = folder.file ("settings");
        ASSERT_TRUE (target.replaceWithText ("old"));

        // This process's own writer, open across the other's sweeps.
        platform::ReplacingFile mine (folder.file ("mine"));
        ASSERT_TRUE (mine.write ("mine", 4));
        mine.flush();

        test::ForkedChild child ([&]
                                 {
            platform::ReplacingFile::setStepObserver ([&] (Step step) { if (step == c.stopAt) ::raise (SIGSTOP); });
            platform::ReplacingFile file (target);
            file.write ("the child's", 11);
            file.flush();
            if (! c.stopAt.has_value())
                ::raise (SIGSTOP);
            ::_exit (file.commit() ? 0 : 1); });

        int status = 0;
        ASSERT_EQ (::waitpid (child.pid(), &status, WUNTRACED), child.pid());
        ASSERT_TRUE (WIFSTOPPED (status)) << status;

        const auto during = hiddenNamesIn (folder.get());
        EXPECT_EQ (during.size(), (nameless() ? 0 : 1) + (! nameless() || c.stopAt == Step::linkedHidden ? 1 : 0)) << during.joinIntoString (", ");

        ASSERT_TRUE (platform::replaceFileContent (folder.file ("other"), "x", 1));
        platform::removeDeadTemporaries (folder.get());
        EXPECT_EQ (hiddenNamesIn (folder.get()), during);

        ::kill (child.pid(), SIGCONT);
        ASSERT_TRUE (child.waitForEnd());
        EXPECT_TRUE (WIFEXITED (child.status()) && WEXITSTATUS (child.status()) == 0) << child.status();
        EXPECT_EQ (target.loadFileAsString(), "the child's");

        ASSERT_TRUE (mine.commit());
        EXPECT_EQ (folder.file ("mine").loadFileAsString(), "mine");
        EXPECT_EQ (namesIn (folder.get()), juce::StringArray ({ "mine", "other", "settings" }));
    }
}

// A target that is a link (a settings file kept in a dotfiles folder) stays a link: its
// target is written, in its own folder. Every replaced file keeps its mode, owner and group.
TEST_P (ReplacingFileRoad, ALinkIsWrittenThroughAndTheOldModeKept)
{
    enum class Owner
    {
        someoneElse, // another user and group, where the test may give them
        thisUserInAnotherGroup
    };
    struct Case
    {
        const char* what;
        const char* link; // to the file written; null: the target is that file
        const char* written; // relative to the test's folder; null: nothing may be written
        int error; // of a refused write
        Owner owner = Owner::someoneElse;
    };
    const Case cases[] = {
        { "a plain file", nullptr, "config/settings", 0 },
        { "a plain file of this user in another group", nullptr, "config/settings", 0, Owner::thisUserInAnotherGroup },
        { "a relative link into another folder", "../dots/settings", "dots/settings", 0 },
        { "a chain of links", "chain", "dots/settings", 0 },
        // The second link's target is taken from its own folder, not from the first's.
        { "a chain of relative links through another folder at another depth", "relative chain", "deep/dots/settings", 0 },
        // ".." goes from the folder the link really is in, as the kernel takes it.
        { "a link in a linked folder", "linked/up", "deep/dots/settings", 0 },
        { "a dangling link whose folder is there", "../dots/new", "dots/new", 0 },
        { "a dangling link into a missing folder", "../missing/settings", nullptr, ENOENT },
        { "a loop of links", "loop", nullptr, ELOOP },
    };

    // A group this process may give a file of its own: any where it runs as root, else
    // one of its other groups.
    gid_t anotherGroup = ::geteuid() == 0 ? 65534 : ::getegid();
    if (::geteuid() != 0)
    {
        std::vector<gid_t> groups ((size_t) std::max (0, ::getgroups (0, nullptr)));
        groups.resize ((size_t) std::max (0, ::getgroups ((int) groups.size(), groups.data())));
        for (const auto group : groups)
            if (group != ::getegid())
                anotherGroup = group;
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.owner == Owner::thisUserInAnotherGroup && anotherGroup == ::getegid())
        {
            std::cout << "skipped: " << c.what << " (this user is in no other group)\n";
            continue;
        }

        test::TempFolder folder;
        for (const char* name : { "config", "dots", "deep/inner", "deep/dots" })
            ASSERT_TRUE (folder.file (name).createDirectory());
        const auto path = [&] (const juce::String& name)
        { return folder.file (name).getFullPathName(); };

        for (const char* name : { "dots/settings", "deep/dots/settings" })
        {
            ASSERT_TRUE (folder.file (name).replaceWithText ("old"));
            ASSERT_EQ (::chmod (path (name).toRawUTF8(), 0604), 0);
        }
        ASSERT_TRUE (folder.file ("config/settings").replaceWithText ("old"));
        ASSERT_EQ (::chmod (path ("config/settings").toRawUTF8(), 0604), 0);
        // The owner and group each replaced file had, to be kept.
        uid_t owner = ::geteuid();
        gid_t group = ::getegid();
        if (c.owner == Owner::thisUserInAnotherGroup)
            group = anotherGroup;
        else if (::geteuid() == 0)
            owner = group = 65534;
        for (const char* name : { "config/settings", "dots/settings", "deep/dots/settings" })
            ASSERT_EQ (::chown (path (name).toRawUTF8(), owner, group), 0);

        auto target = folder.file ("config/settings");
        juce::String linkText;
        if (c.link != nullptr)
        {
            ASSERT_TRUE (target.deleteFile());
            const juce::String link (c.link);
            if (link == "chain")
            {
                ::symlink (path ("config/second").toRawUTF8(), path ("config/settings").toRawUTF8());
                ::symlink ("../dots/settings", path ("config/second").toRawUTF8());
            }
            else if (link == "relative chain")
            {
                ::symlink ("../deep/inner/second", path ("config/settings").toRawUTF8());
                ::symlink ("../dots/settings", path ("deep/inner/second").toRawUTF8());
            }
            else if (link == "linked/up")
            {
                ::symlink ("deep/inner", path ("linked").toRawUTF8());
                target = folder.file ("linked/settings");
                ::symlink ("../dots/settings", path ("linked/settings").toRawUTF8());
            }
            else if (link == "loop")
            {
                ::symlink ("other", path ("config/settings").toRawUTF8());
                ::symlink ("settings", path ("config/other").toRawUTF8());
            }
            else
            {
                ::symlink (c.link, path ("config/settings").toRawUTF8());
            }
            linkText = target.getNativeLinkedTarget();
            ASSERT_TRUE (linkText.isNotEmpty());
        }
        const auto before = namesIn (folder.get());

        platform::ReplacingFile file (target);
        const bool written = file.write ("new", 3) && file.commit();
        EXPECT_EQ (written, c.written != nullptr);
        EXPECT_EQ (file.getError(), c.error);

        if (c.link != nullptr)
        {
            EXPECT_TRUE (target.isSymbolicLink());
            EXPECT_EQ (target.getNativeLinkedTarget(), linkText);
        }
        EXPECT_EQ (namesIn (folder.get()), before);
        for (const char* name : { "config", "dots", "deep/inner", "deep/dots" })
            EXPECT_TRUE (hiddenNamesIn (folder.file (name)).isEmpty()) << name;

        if (c.written == nullptr)
            continue;
        EXPECT_EQ (folder.file (c.written).loadFileAsString(), "new");

        struct stat info = {};
        ASSERT_EQ (::lstat (path (c.written).toRawUTF8(), &info), 0);
        EXPECT_TRUE (S_ISREG (info.st_mode));
        const bool hadFile = juce::String (c.written).endsWith ("settings");
        if (hadFile)
        {
            EXPECT_EQ (info.st_mode & 07777, 0604u);
            EXPECT_EQ (info.st_uid, owner);
            EXPECT_EQ (info.st_gid, group);
        }
        else
        {
            const auto mask = ::umask (0);
            ::umask (mask);
            EXPECT_EQ (info.st_mode & 07777, 0666u & ~mask);
        }
        // The other files, there before, stay as they were.
        for (const char* name : { "config/settings", "dots/settings", "deep/dots/settings" })
        {
            if (juce::String (name) != c.written && folder.file (name).existsAsFile() && ! folder.file (name).isSymbolicLink())
            {
                EXPECT_EQ (folder.file (name).loadFileAsString(), "old") << name;
            }
        }
    }
}

// Only a regular file is ever replaced. A character device where the links lead takes the
// bytes as it stands (settings linked to /dev/null are discarded); a pipe, a socket or a
// block device is not written, never opened, and stays what it was.
TEST_P (ReplacingFileRoad, OnlyARegularFileIsReplaced)
{
    enum class Outcome
    {
        replaced, // a regular file with the new bytes at the end of the links
        intoDevice, // the device is still one
        refused // ENXIO, what was there still there
    };
    struct Case
    {
        const char* what;
        const char* kind; // what stands where the links lead
        bool linked;
        Outcome outcome;
    };
    const Case cases[] = {
        { "a regular file", "file", false, Outcome::replaced },
        { "a link to a regular file", "file", true, Outcome::replaced },
        { "a dangling link", "nothing", true, Outcome::replaced },
        { "a null device", "null", false, Outcome::intoDevice },
        { "a link to a null device", "null", true, Outcome::intoDevice },
        { "a pipe", "pipe", false, Outcome::refused },
        { "a link to a pipe", "pipe", true, Outcome::refused },
        { "a socket", "socket", false, Outcome::refused },
        { "a link to a socket", "socket", true, Outcome::refused },
        { "a block device", "block", false, Outcome::refused },
        { "a pipe put there while the file is written", "late pipe", false, Outcome::refused },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        test::TempFolder folder;
        const juce::String kind (c.kind);
        auto standing = folder.file ("standing");
        int pipeReader = -1;
        if (kind == "file" || kind == "late pipe")
        {
            ASSERT_TRUE (standing.replaceWithText ("old"));
        }
        else if (kind == "null")
        {
            standing = test::makeNullDevice (folder.get());
            if (standing == juce::File())
            {
                std::cout << "skipped: " << c.what << " (no device node of its own can be made here)\n";
                continue;
            }
        }
        else if (kind == "pipe")
        {
            ASSERT_EQ (::mkfifo (standing.getFullPathName().toRawUTF8(), 0600), 0);
            // Held open for reading: a writer that opened it would not wait, and is seen.
            pipeReader = ::open (standing.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE (pipeReader, 0);
        }
        else if (kind == "socket")
        {
            ASSERT_TRUE (test::makeSocket (standing));
        }
        else if (kind == "block")
        {
            standing = test::makeBlockDevice (folder.get());
            if (standing == juce::File())
            {
                std::cout << "skipped: " << c.what << " (no device node can be made here)\n";
                continue;
            }
        }
        const auto kindBefore = test::kindAt (standing);

        auto target = standing;
        if (c.linked)
        {
            target = folder.file ("target");
            ASSERT_EQ (::symlink (standing.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()), 0);
        }

        bool committed = false;
        int error = 0;
        {
            platform::ReplacingFile file (target);
            const bool written = file.write ("new", 3);
            if (kind == "late pipe")
            {
                ASSERT_TRUE (standing.deleteFile());
                ASSERT_EQ (::mkfifo (standing.getFullPathName().toRawUTF8(), 0600), 0);
            }
            committed = written && file.commit();
            error = file.getError();
        }
        if (pipeReader >= 0)
        {
            char byte = 0;
            EXPECT_LT (::read (pipeReader, &byte, 1), 1) << "the pipe was written";
            ::close (pipeReader);
        }

        EXPECT_EQ (committed, c.outcome != Outcome::refused);
        EXPECT_EQ (error, c.outcome == Outcome::refused ? ENXIO : 0);
        if (c.linked)
        {
            EXPECT_EQ (test::kindAt (target), (mode_t) S_IFLNK);
        }

        switch (c.outcome)
        {
            case Outcome::replaced:
                EXPECT_EQ (test::kindAt (standing), (mode_t) S_IFREG);
                EXPECT_EQ (standing.loadFileAsString(), "new");
                break;
            case Outcome::intoDevice:
                EXPECT_EQ (test::kindAt (standing), (mode_t) S_IFCHR);
                break;
            case Outcome::refused:
                EXPECT_EQ (test::kindAt (standing), kind == "late pipe" ? (mode_t) S_IFIFO : kindBefore);
                break;
        }
        EXPECT_TRUE (hiddenNamesIn (folder.get()).isEmpty()) << hiddenNamesIn (folder.get()).joinIntoString (", ");
    }
    EXPECT_EQ (platform::describeWriteError (ENXIO), "it is not a regular file");
}

INSTANTIATE_TEST_SUITE_P (BothRoads, ReplacingFileRoad, ::testing::Bool(), [] (const auto& param)
                          { return param.param ? "Nameless" : "Named"; });

#include "platform/Launcher.h"
#include "support/SpecialFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace corvane;

namespace
{
// Waits for a file that appears whole (written elsewhere and renamed into place);
// the bound only keeps a broken launch from hanging the suite.
bool waitForFile (const juce::File& f)
{
    return test::waitUntil ([&f]
                            { return f.existsAsFile(); });
}

// Puts a stand-in xdg-open first on PATH that records its arguments, one a line.
struct FakeOpener
{
    test::TempFolder folder;
    // Copied before the constructor changes PATH, since setenv may invalidate the text getenv
    // points to.
    juce::String oldPath { std::getenv ("PATH") };
    juce::File record = folder.file ("args.txt");

    FakeOpener()
    {
        auto script = folder.file ("xdg-open");
        // An argument split in two would give two lines, so a record of one line also proves one
        // argument.
        script.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\" && mv \"$0.tmp\" \"" + record.getFullPathName() + "\"\n", false, false, "\n");
        script.setExecutePermission (true);
        // The old PATH stays behind the folder because the script still has to find mv.
        setenv ("PATH", (folder.get().getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    }

    ~FakeOpener() { setenv ("PATH", oldPath.toRawUTF8(), 1); }
};
} // namespace

TEST (Launcher, ProgramGetsItsArgumentsUntouchedByAShell)
{
    test::TempFolder folder;
    // Read by a shell, the semicolon would end the command and $(echo y) would turn into y, so no
    // file of this exact name would appear.
    const auto target = folder.file ("a file; rm -rf x $(echo y)");
    ASSERT_TRUE (platform::launchProgram (juce::File ("/usr/bin/touch"), { target.getFullPathName() }));
    EXPECT_TRUE (waitForFile (target));

    EXPECT_FALSE (platform::launchProgram (folder.file ("no-such-program"), {}));
}

TEST (Launcher, OnlyWebAndMailLinksAreOpened)
{
    FakeOpener opener;

    const juce::String refused[] = { "--help", "file:///etc/passwd", "javascript:alert(1)", "", "/usr/bin/xterm" };
    for (auto& url : refused)
        EXPECT_FALSE (platform::openUrl (url)) << url;

    const juce::String url = "mailto:support@example.com?subject=Corvane Black & White&body=a \"b\" $(c)";
    ASSERT_TRUE (platform::openUrl (url));
    ASSERT_TRUE (waitForFile (opener.record));
    EXPECT_EQ (opener.record.loadFileAsString(), url + "\n");
}

TEST (Launcher, FolderIsHandedOnAsOneArgument)
{
    FakeOpener opener;
    test::TempFolder folder;

    EXPECT_FALSE (platform::revealFolder (folder.file ("missing")));
    EXPECT_FALSE (platform::revealFolder (juce::File()));

    const auto target = folder.file ("Effect Presets; $(touch x) & more");
    ASSERT_TRUE (target.createDirectory());
    ASSERT_TRUE (platform::revealFolder (target));
    ASSERT_TRUE (waitForFile (opener.record));
    EXPECT_EQ (opener.record.loadFileAsString(), target.getFullPathName() + "\n");

    // Only a folder: a socket and a block device are none, whatever their modes' bits say.
    for (const auto& kind : test::everyFileKind())
    {
        const auto at = folder.file (kind.what);
        if (! test::makeFileKind (kind, at))
            continue;
        SCOPED_TRACE (kind.what);
        // Without this the wait below would end at once on the previous launch's record. After a
        // refused kind there is none, and deleting a missing file still counts as success.
        ASSERT_TRUE (opener.record.deleteFile());
        ASSERT_EQ (platform::revealFolder (at), kind.isFolder());
        if (kind.isFolder())
        {
            ASSERT_TRUE (waitForFile (opener.record));
            EXPECT_EQ (opener.record.loadFileAsString(), at.getFullPathName() + "\n");
        }
    }
}

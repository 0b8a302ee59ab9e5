// The crash-report offer: dumps never offered are asked about once, and only with
// consent does the first one go to the maker's site.

#include "AppTestSupport.h"
#include "LoopbackServer.h"

#include "app/CrashReports.h"
#include "platform/MakerSite.h"
#include "platform/PlatformFolders.h"
#include "support/SpecialFiles.h"

#include <gtest/gtest.h>

#include <optional>

using namespace corvane;
using namespace corvane::test;

namespace
{
// Answers the consent question from a field and counts the askings, so the offer runs without a
// person and a test can tell "not asked" from "asked and declined".
class ReportingComponent : public TestAppComponent
{
public:
    bool askToSendCrashReport() override
    {
        ++questions;
        return consent;
    }

    bool consent = true;
    int questions = 0;
};

struct ReportingWindow
{
    ReportingWindow() : window ("test", juce::Colours::black, juce::DocumentWindow::allButtons, true)
    {
        component.initialiseSettings();
        component.setSize (800, 600);
        window.setContentNonOwned (&component, true);
    }

    // The component is declared after the window, so it is destroyed first. Shutting it down and
    // detaching it here means the window no longer has it as content by then.
    ~ReportingWindow()
    {
        component.shutdown();
        window.clearContentComponent();
    }

    juce::DocumentWindow window;
    ReportingComponent component;
};

// Resets the root in a destructor because a failed ASSERT returns from the test early. The
// loopback address would otherwise stay set for later tests, and one below expects the built-in
// address.
struct SiteRootGuard
{
    ~SiteRootGuard() { maker::setSiteRoot ({}); }
};

// Compares by length, not as C strings, so NUL bytes in a dump do not end the search. An empty
// needle is found in any haystack that is not empty.
bool contains (const juce::MemoryBlock& haystack, const juce::MemoryBlock& needle)
{
    const auto* begin = static_cast<const char*> (haystack.getData());
    const auto* end = begin + haystack.getSize();
    const auto* n = static_cast<const char*> (needle.getData());
    return std::search (begin, end, n, n + needle.getSize()) != end;
}

// The byte count leaves out the terminating NUL, which would otherwise have to be in the request
// as well.
bool contains (const juce::MemoryBlock& haystack, const juce::String& text)
{
    return contains (haystack, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}
} // namespace

TEST (CrashReports, NewDumpsAreOfferedOnceAndSentOnlyWithConsent)
{
    TempHome home;
    SiteRootGuard guard;
    LoopbackServer server;
    ASSERT_TRUE (server.isListening());
    // Must come before the offer, so that the upload goes to the loopback server.
    ASSERT_TRUE (maker::setSiteRoot (server.getRoot()));
    server.setReply ("/style/js/emailcrashvtwo.php", 200, "ok");

    const auto dumps = platform::getCrashDumpFolder();
    // Creating the subfolder also creates the dump folder above it, which a1.dmp needs. The dump
    // inside "old" shows that subfolders are searched too.
    ASSERT_TRUE (dumps.getChildFile ("old").createDirectory());
    // Dumps are binary: NUL bytes and bytes above 127 must arrive unchanged.
    const std::uint8_t dumpBytes[] = { 'M', 'D', 'M', 'P', 0, 1, 0xff, 0x80, '\r', '\n', '-', '-' };
    // All 12 bytes count, the NUL included. The last four, CR LF and two hyphens, look like the
    // start of a multipart boundary line and must still arrive as data.
    const juce::MemoryBlock dump (dumpBytes, sizeof (dumpBytes));
    ASSERT_TRUE (dumps.getChildFile ("a1.dmp").replaceWithData (dump.getData(), dump.getSize()));
    ASSERT_TRUE (dumps.getChildFile ("old/b2.dmp").replaceWithText ("second"));

    ReportingWindow ui;
    auto& component = ui.component;

    std::optional<bool> answered;
    // The question is asked during this call, so the count is already 1 when it returns. The
    // result arrives later through the callback, which needs the message loop to run.
    ASSERT_TRUE (component.offerCrashReports ([&] (bool ok)
                                              { answered = ok; }));
    EXPECT_EQ (component.questions, 1);
    // The optional keeps "no result yet" apart from a result of false. ASSERT stops the test on a
    // timeout, before the empty optional would be read.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return answered.has_value(); },
                                      hangGuardMs));
    EXPECT_TRUE (*answered);

    // One POST with the first new dump as its file part.
    ASSERT_EQ (server.getRequests(), juce::StringArray ("/style/js/emailcrashvtwo.php"));
    const auto request = server.getRawRequests().front();
    EXPECT_TRUE (contains (request, "POST /style/js/emailcrashvtwo.php ")) << request.toString();
    for (const auto& part : { juce::String ("name=\"message\"\r\n\r\nCorvane Black & White\r\n"),
                              juce::String ("name=\"filename\"\r\n\r\na1.dmp\r\n"),
                              juce::String ("name=\"sysinfo\"\r\n\r\nApp Architecture : x64\r\nCPU Vendor : "),
                              juce::String ("\r\nOS Name : Linux"),
                              juce::String ("name=\"crashdump\"; filename=\"a1.dmp\"") })
        EXPECT_TRUE (contains (request, part)) << part;
    EXPECT_TRUE (contains (request, "Content-Type: text/plain"));
    EXPECT_TRUE (contains (request, dump));
    // "second" is the whole content of b2.dmp, so its absence shows that only the first dump was
    // sent.
    EXPECT_FALSE (contains (request, "second"));

    // Both dumps count as offered: nothing is asked or sent again.
    EXPECT_EQ (SettingsFile (crashreports::getRecordFile(), 0).getValue (crashreports::offeredNamesKey), "a1.dmpb2.dmp");
    // With both names on record there is nothing new, so the call returns false without asking and
    // the count stays 1.
    EXPECT_FALSE (component.offerCrashReports());
    EXPECT_EQ (component.questions, 1);

    // A later dump is asked about; declined, it stays on the disk and is not sent.
    ASSERT_TRUE (dumps.getChildFile ("c3.dmp").replaceWithText ("third"));
    component.consent = false;
    // False is returned both for a refusal and for nothing new; the count tells them apart. It
    // rises to 2 here and stays there on the next call, so a refused dump also counts as offered.
    EXPECT_FALSE (component.offerCrashReports());
    EXPECT_EQ (component.questions, 2);
    EXPECT_FALSE (component.isCrashReportRunning());
    EXPECT_FALSE (component.offerCrashReports());
    EXPECT_EQ (component.questions, 2);
    EXPECT_TRUE (dumps.getChildFile ("c3.dmp").existsAsFile());
    EXPECT_EQ (server.getRequests().size(), 1);
}

TEST (CrashReports, DumpsThatCannotBeSentAreNotRead)
{
    TempFolder folder;
    const auto empty = folder.file ("empty.dmp");
    ASSERT_TRUE (empty.create());

    // A missing file, a file of zero bytes and a folder each give an empty URL. The one-byte file
    // below is already enough for a real one.
    for (const auto& dump : { folder.file ("missing.dmp"), empty, folder.get() })
        EXPECT_TRUE (maker::getCrashReportUpload (dump, "P", "S").isEmpty()) << dump.getFullPathName();

    const auto fine = folder.file ("fine.dmp");
    ASSERT_TRUE (fine.replaceWithText ("x"));
    const auto upload = maker::getCrashReportUpload (fine, "P", "S");
    EXPECT_EQ (upload.toString (false), "https://zendriworks.example/style/js/emailcrashvtwo.php");
}

// Dumps are looked for only in a folder: anything else at the dump folder's name (a socket
// or a block device too, whose modes carry the folder bit) holds none.
TEST (CrashReports, OnlyAFolderHoldsDumps)
{
    TempFolder folder;
    for (const auto& kind : corvane::test::everyFileKind())
    {
        // A kind that could not be made here is skipped, not failed.
        const auto dumps = folder.file (kind.what);
        if (! corvane::test::makeFileKind (kind, dumps))
            continue;
        SCOPED_TRACE (kind.what);
        if (kind.isFolder())
        {
            ASSERT_TRUE (dumps.getChildFile ("a1.dmp").replaceWithText ("x"));
        }
        // Starts empty for each kind, because takeNewDumps adds the names it takes to it.
        juce::String offered;
        EXPECT_EQ (crashreports::takeNewDumps (dumps, offered).size(), kind.isFolder() ? 1 : 0);
        EXPECT_EQ (offered, kind.isFolder() ? "a1.dmp" : "");
    }
}

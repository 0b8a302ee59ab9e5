// The share menu of the save button, sending the picture to the maker's other
// programs, the web pages, the support mail and the about box.

#include "LoopbackServer.h"
#include "UiTestSupport.h"

#include "app/EmailSignupDialog.h"
#include "app/ShareToProgram.h"
#include "image/PictureLoading.h"
#include "platform/MakerSite.h"
#include "widgets/SxCallOutBox.h"
#include "widgets/SxInputCloseComponent.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sys/stat.h>

using namespace corvane;
using namespace corvane::test;

namespace
{
// The bound only keeps a broken launch from hanging the suite.
bool waitForFile (const juce::File& f)
{
    // The message loop keeps running during the wait, so work that is delivered through it still
    // gets done. The result is false when the file has not appeared by hangGuardMs.
    return runMessageLoopUntil ([&]
                                { return f.existsAsFile(); },
                                hangGuardMs);
}

// A program that records how many arguments it got and each one on its own line.
juce::File writeRecordingProgram (const juce::File& file, const juce::File& record, int mode = 0755)
{
    // The script writes to a ".tmp" file and renames it when complete, so waitForFile cannot catch
    // a half-written record. printf repeats its format for each argument: one argument "/a b.png"
    // gives the lines "1" and "/a b.png". The last parameters ask for no Unicode header and plain
    // "\n" endings, since a header before "#!" or a carriage return after "/bin/sh" would keep the
    // script from starting.
    file.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + record.getFullPathName() + ".tmp\" && mv \""
                              + record.getFullPathName() + ".tmp\" \"" + record.getFullPathName() + "\"\n",
                          false,
                          false,
                          "\n");
    ::chmod (file.getFullPathName().toRawUTF8(), (mode_t) mode);
    // Handed back so that the call can stand directly in an argument, as the table of modes below
    // uses it.
    return file;
}

// Puts a stand-in xdg-open first on PATH that records its arguments, one a line.
struct FakeOpener
{
    // Declared before record, whose initialiser asks it for a path.
    TempFolder folder;
    // Read while the members are initialised, before the constructor body changes PATH, so the
    // destructor has the earlier value to put back.
    juce::String oldPath { std::getenv ("PATH") };
    juce::File record = folder.file ("args.txt");

    FakeOpener()
    {
        writeRecordingProgram (folder.file ("xdg-open"), record);
        // The earlier PATH stays behind the folder because the script itself needs mv from it.
        setenv ("PATH", (folder.get().getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    }

    ~FakeOpener() { setenv ("PATH", oldPath.toRawUTF8(), 1); }

    // The arguments of the next start, after running what.
    juce::StringArray argumentsOf (const std::function<void()>& what)
    {
        // A record left by an earlier start would end the wait at once and be taken for this one.
        record.deleteFile();
        what();
        // The text takes the place of the arguments, so a start that never happened shows up as a
        // readable mismatch in the caller's comparison.
        if (! waitForFile (record))
            return { "(not started)" };
        auto lines = juce::StringArray::fromLines (record.loadFileAsString().trimEnd());
        // What remains is one entry per argument. An address split in two would give two entries
        // and fail against the one-element arrays the tests expect.
        lines.remove (0); // the count
        return lines;
    }
};

// Feeds the share menu its folder and its switch from plain fields, and counts the calls that the
// menu's rows lead to, so that a test can see where a choice went without any project being saved.
class ShareComponent : public UiComponent
{
public:
    juce::File getSendToProgramsFolder() const override { return programsFolder; }
    bool showsProjectInShareMenu() const override { return projectRow; }
    void saveProject() override { ++projectSaves; }
    void shareItemHook() override { ++hookCalls; }

    // Has to be set before initialisationComplete() starts the search; ShareWindow does this first
    // of all.
    juce::File programsFolder;
    // May change between two openings: the panel is built anew each time, and the last test sees
    // the row appear after switching this on.
    bool projectRow = false;
    int projectSaves = 0, hookCalls = 0;
};

// Brings the component up by hand in the order its start-up needs: folder, settings, interface,
// tooltips, size, window, then the continuation that starts the program search. The search is
// still running when the constructor returns, so a test that looks at program rows calls
// searchDone() first, then openPicture() and openShareMenu() or choose().
struct ShareWindow
{
    explicit ShareWindow (const juce::File& programs)
        : window ("test", juce::Colours::black, juce::DocumentWindow::allButtons, true)
    {
        component.programsFolder = programs;
        component.initialiseSettings();
        component.buildUserInterface();
        component.setUpToolTips();
        // The newsletter test's positions rest on this width: a panel 300 wide is centred at (1024
        // - 300) / 2 = 362.
        component.setSize (1024, 601);
        window.setContentNonOwned (&component, true);
        window.setVisible (true);
        // The start-up continuation makes the share panel and starts the search.
        component.initialisationComplete();
        // That step has just been run by hand, so its timer is stopped and cannot fire in the
        // middle of a test.
        component.stopTimer (GenericAppComponent::initialisationTimerId);
    }

    // component is declared after window and is therefore destroyed first. Clearing the content
    // takes it out of the window while both still exist; the window does not own it.
    ~ShareWindow()
    {
        component.shutdown();
        window.clearContentComponent();
    }

    // False when there is no controller at all, or when the search outlasts the time limit.
    bool searchDone()
    {
        auto* finder = component.getSendToAppController();
        return finder != nullptr && runMessageLoopUntil ([finder]
                                                         { return ! finder->isSearching(); },
                                                         hangGuardMs);
    }

    // True once the picture is open and its rendering has ended. A file that does not open gives
    // false at once, without waiting.
    bool openPicture (const juce::File& file)
    {
        return component.openFile (file, false) && runMessageLoopUntil ([this]
                                                                        { return ! component.isRendering(); },
                                                                        hangGuardMs);
    }

    // Goes through the save button's handler, as a user would. The call-out decides whether the
    // menu is open, because the controller outlives a closing: the tests still question it after
    // Escape. Null means that no menu came up.
    SxProShareController* openShareMenu()
    {
        component.controlChanged (component.findChildWithID ("savePhotoButton"));
        return component.getShareCallOut() != nullptr ? component.getShareController() : nullptr;
    }

    // Chooses a row of the open share menu as a click would.
    bool choose (int id)
    {
        auto* panel = openShareMenu();
        auto* row = panel != nullptr ? panel->findRowButton (id) : nullptr;
        // With an unknown id the menu has been opened and stays open, so the caller closes it with
        // shareDialogClosed().
        if (row == nullptr)
            return false;
        panel->buttonClicked (row);
        return true;
    }

    juce::DocumentWindow window;
    ShareComponent component;
};

// Keeps the panel's own order, so comparing with a list checks the order of the rows as well as
// which ones are there.
std::vector<int> itemIds (const SxProShareController& panel)
{
    std::vector<int> ids;
    for (const auto& item : panel.getItems())
        ids.push_back (item->id);
    return ids;
}
} // namespace

// The mode decides: a write bit for the group (0775 has 020) or for others (0757 has 002) rules a
// program out, and so does a missing execute bit (0644). 0755 and 0700 have neither fault. The
// calling program itself is left out whatever its mode.
TEST (SendToProgram, OnlyProgramsNobodyElseCanChangeAreOffered)
{
    TempFolder folder;
    const auto own = folder.file ("Own");
    writeRecordingProgram (own, folder.file ("r"));

    struct Case
    {
        const char* name;
        int mode;
        bool offered;
    };

    const Case cases[] = {
        { "Plain", 0755, true },
        { "UserOnly", 0700, true },
        { "GroupWritable", 0775, false },
        { "OthersWritable", 0757, false },
        { "NotExecutable", 0644, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isOfferableProgram (writeRecordingProgram (folder.file (c.name), folder.file ("r"), c.mode), own), c.offered) << c.name;

    // Not a regular file, missing, or this program itself.
    ASSERT_TRUE (folder.file ("Folder").createDirectory());
    EXPECT_FALSE (isOfferableProgram (folder.file ("Folder"), own));
    EXPECT_FALSE (isOfferableProgram (folder.file ("Missing"), own));
    EXPECT_FALSE (isOfferableProgram (juce::File(), own));
    // The file is an ordinary 0755 script that would pass as another program; being the same file
    // as the second argument is what excludes it.
    EXPECT_FALSE (isOfferableProgram (own, own));
}

TEST (SendToProgram, PictureNamesAreNumberedWithoutASpace)
{
    TempFolder folder;
    // The function picks a name and creates nothing, so the test has to make each file itself
    // before the next number comes up.
    EXPECT_EQ (nextSendToPictureFile (folder.get(), "Sunset"), folder.file ("Sunset.png"));

    folder.file ("Sunset.png").create();
    EXPECT_EQ (nextSendToPictureFile (folder.get(), "Sunset"), folder.file ("Sunset(1).png"));

    // A folder of that name counts as taken too, which moves the number on to 2.
    folder.file ("Sunset(1).png").createDirectory();
    EXPECT_EQ (nextSendToPictureFile (folder.get(), "Sunset"), folder.file ("Sunset(2).png"));
}

TEST (ShareMenu, SectionsRowsAndSendingToAProgram)
{
    // Pictures sent to a program are written below this temporary home, in the Pictures folder
    // looked up further down.
    TempHome home;
    TempFolder programs, pictures;
    const auto record = pictures.file ("argv.txt");
    writeRecordingProgram (programs.file ("Alpha"), record);
    writeRecordingProgram (programs.file ("Beta"), record);
    // Gamma is writable by its group and Readme.txt is not executable, so neither may turn up
    // among the rows. Alpha.png lies beside Alpha and serves as its icon.
    writeRecordingProgram (programs.file ("Gamma"), record, 0775);
    programs.file ("Readme.txt").replaceWithText ("not a program");
    writePicture (programs.file ("Alpha.png"), 20, 10);

    ShareWindow ui (programs.get());
    auto& component = ui.component;
    // The menu shows what the search has found, so opening it earlier could miss the program rows.
    ASSERT_TRUE (ui.searchDone());
    ASSERT_TRUE (ui.openPicture (writePicture (pictures.file ("Sunset.jpg"), 64, 48)));

    // Opened twice: the panel is built anew each time with the same rows.
    for (int opening = 0; opening < 2; ++opening)
    {
        auto* panel = ui.openShareMenu();
        ASSERT_NE (panel, nullptr);
        EXPECT_TRUE (component.getShareCallOut()->isCurrentlyModal());
        EXPECT_EQ (panel->getSectionTitles().joinIntoString ("|"), "Save|Social|Send To...");
        // Program rows are numbered from 100 in the order shown: Alpha is 100 and Beta 101, at
        // positions 5 and 6 after the five fixed rows.
        EXPECT_EQ (itemIds (*panel), (std::vector<int> { 0, 2, 8, 9, 10, 100, 101 }));
        EXPECT_EQ (panel->getItems()[5]->name, "Alpha");
        EXPECT_EQ (panel->getItems()[6]->name, "Beta");
        // Alpha brings its own icon; Beta gets the unknown-app picture.
        EXPECT_EQ (panel->getItems()[5]->icon.getWidth(), 20);
        EXPECT_TRUE (panel->getItems()[6]->icon.isValid());
        // The panel is as tall as its rows need, up to 450 pixels.
        EXPECT_EQ (panel->getHeight(), juce::jmin (450, panel->getNextY()));

        // Escape closes it.
        EXPECT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_EQ (component.getShareCallOut(), nullptr);
        // The controller still exists after closing, but its rows are gone until the next opening
        // builds them.
        EXPECT_FALSE (panel->isBuilt());
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    }

    // Sent twice to Alpha, then a picture whose name has a space to Beta.
    const auto folder = home.getHome().getChildFile ("Pictures/ZendriWorks");
    struct Send
    {
        const char* picture;
        int id;
        const char* written;
    };

    // Every picture is sent as PNG, whatever its source. The second send finds Sunset.png from the
    // first and becomes Sunset(1).png; the third has a name of its own and needs no number, and
    // its space is part of the name.
    const Send sends[] = {
        { "Sunset.jpg", 100, "Sunset.png" },
        { "Sunset.jpg", 100, "Sunset(1).png" },
        { "Evening Sky.png", 101, "Evening Sky.png" },
    };

    for (const auto& s : sends)
    {
        // The second Sunset is sent from the picture that is still open, so the new number comes
        // from the folder and not from opening the file again.
        if (component.getPictureFile().getFileName() != s.picture)
        {
            ASSERT_TRUE (ui.openPicture (writePicture (pictures.file (s.picture), 64, 48)));
        }

        record.deleteFile();
        ASSERT_TRUE (ui.choose (s.id)) << s.written;
        EXPECT_EQ (component.getShareCallOut(), nullptr);
        EXPECT_TRUE (component.failures.isEmpty()) << component.failures.joinIntoString ("\n");

        const auto written = folder.getChildFile (s.written);
        EXPECT_EQ (component.getLastSentPicture(), written);
        Retained<SxImageRgbaBytes> saved (loadImageFile (written));
        ASSERT_NE (saved, nullptr) << s.written;
        EXPECT_EQ (saved->getWidth(), 64);
        EXPECT_EQ (saved->getHeight(), 48);

        // The path arrives as the program's one argument, spaces and all.
        ASSERT_TRUE (waitForFile (record)) << s.written;
        // The leading 1 is the argument count. Had the path been split at its space, the record
        // would begin with 2 and "Sky.png" would stand on a line of its own.
        EXPECT_EQ (record.loadFileAsString(), "1\n" + written.getFullPathName() + "\n");
    }

    // A program that went away, or that others may now change, is not started; the
    // user hears of it and keeps the picture.
    struct Failure
    {
        const char* what;
        std::function<void()> change;
        int id;
    };

    // Both rows come from the search made at the start, so the menu still offers them after the
    // change. The check therefore has to be made again when the program is about to be started.
    const Failure failures[] = {
        { "missing", [&]
          { programs.file ("Alpha").deleteFile(); },
          100 },
        { "group-writable", [&]
          { ::chmod (programs.file ("Beta").getFullPathName().toRawUTF8(), 0775); },
          101 },
    };

    for (const auto& f : failures)
    {
        component.failures.clear();
        f.change();
        record.deleteFile();
        ASSERT_TRUE (ui.choose (f.id)) << f.what;
        ASSERT_EQ (component.failures.size(), 1) << f.what;
        EXPECT_TRUE (component.failures[0].contains ("could not be started")) << f.what;
        // The picture is written before the start is tried, which is why it is there for the user
        // even though no program received it.
        EXPECT_TRUE (component.getLastSentPicture().existsAsFile()) << f.what;
        EXPECT_FALSE (record.existsAsFile()) << f.what;
    }
}

TEST (ShareMenu, NoSendToSectionWithoutPrograms)
{
    TempHome home;
    TempFolder pictures;

    // Two ways to have no programs: a folder that does not exist, and one that holds no more than
    // the picture written in the first round.
    for (const auto& programs : { pictures.file ("missing"), pictures.get() })
    {
        ShareWindow ui (programs);
        ASSERT_TRUE (ui.searchDone());
        ASSERT_TRUE (ui.openPicture (writePicture (pictures.file ("in.png"), 32, 32)));

        auto* panel = ui.openShareMenu();
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (panel->getSectionTitles().joinIntoString ("|"), "Save|Social");
        EXPECT_EQ (itemIds (*panel), (std::vector<int> { 0, 2, 8, 9, 10 }));
        // Id 1 is the project row, which stays away while projectRow is off.
        EXPECT_EQ (panel->findRowButton (1), nullptr);
        // Closes the call-out before the window and the component are taken down.
        ui.component.shareDialogClosed();
    }
}

TEST (ShareMenu, SaveRowSaves)
{
    TempHome home;
    TempFolder pictures;
    ShareWindow ui (pictures.file ("none"));
    ASSERT_TRUE (ui.openPicture (writePicture (pictures.file ("in.png"), 32, 32)));

    // Set before the row is chosen, because the save has finished by the time choose() returns and
    // the file is looked for at once.
    ui.component.saveTarget = pictures.file ("out.png");
    ASSERT_TRUE (ui.choose (0));
    EXPECT_TRUE (ui.component.saveTarget.existsAsFile());
}

TEST (WebLinks, ButtonsAndRowsHandOverOneArgument)
{
    TempHome home;
    TempFolder pictures;
    // Declared before the window, so PATH is put back after the window has shut down.
    FakeOpener opener;
    ShareWindow ui (pictures.file ("none"));
    auto& component = ui.component;
    ASSERT_TRUE (ui.openPicture (writePicture (pictures.file ("in.png"), 32, 32)));

    struct Case
    {
        const char* what;
        std::function<void()> action;
        juce::String url;
    };

    // Each action ends in one start of xdg-open with the whole address as its argument. In the
    // mail address the product's "&" is written %26, since a bare one would end the subject and
    // begin another field.
    const Case cases[] = {
        { "products button", [&]
          { component.controlChanged (component.findChildWithID ("productsButton")); },
          "https://zendriworks.example/products.html" },
        { "info button", [&]
          { component.controlChanged (component.findChildWithID ("infoButton")); },
          "https://zendriworks.example/corvane/info-Desktop.html" },
        { "Follow Us", [&]
          { ui.choose (8); },
          maker::socialPageUrl },
        { "Newsletter Signup", [&]
          { ui.choose (9); },
          "https://zendriworks.example/newsletter-signup.html" },
        { "Email Support", [&]
          { ui.choose (10); },
          "mailto:support@zendriworks.example?Subject=Request%20For%20Service%20%3A%20Corvane%20Black%20%26%20White"
          "%20%20Platform%20%3A%20Linux%20&Body=%20" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (opener.argumentsOf (c.action), juce::StringArray (c.url)) << c.what;

    // Text a shell would act on stays inside the one argument.
    TempFolder marks;
    // A quote, a semicolon, "$(...)" and backticks each try to create a marker file. If a shell
    // ever read the address, at least one marker would appear; otherwise the text arrives
    // unchanged.
    const auto injected = "https://zendriworks.example/a\"; touch " + marks.file ("pwned").getFullPathName() + "; \"$(touch "
                          + marks.file ("pwned2").getFullPathName() + ")`touch " + marks.file ("pwned3").getFullPathName() + "`";
    EXPECT_EQ (opener.argumentsOf ([&]
                                   { component.openUrl (injected); }),
               juce::StringArray (injected));
    // Checked after the opener has written its record, so the start is known to have happened.
    EXPECT_EQ (marks.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    for (const auto* refused : { "javascript:alert(1)", "file:///etc/passwd", "/usr/bin/xterm" })
        EXPECT_FALSE (component.openUrl (refused)) << refused;
}

TEST (WebLinks, WithoutALauncherTheUserGetsTheAddress)
{
    TempHome home;
    TempFolder pictures, emptyPath;
    ShareWindow ui (pictures.file ("none"));
    auto& component = ui.component;
    ASSERT_TRUE (ui.openPicture (writePicture (pictures.file ("in.png"), 32, 32)));

    // No xdg-open anywhere on PATH.
    struct PathWithout
    {
        // Replaces PATH entirely, unlike FakeOpener, which puts its folder in front and keeps the
        // rest.
        explicit PathWithout (const juce::File& folder) { setenv ("PATH", folder.getFullPathName().toRawUTF8(), 1); }
        ~PathWithout() { setenv ("PATH", old.toRawUTF8(), 1); }
        // Initialised before the constructor body runs, so it holds PATH as it was before the
        // change.
        juce::String old { std::getenv ("PATH") };
    } noLauncher (emptyPath.get());

    struct Case
    {
        int item;
        const char* address; // shown and copied
    };
    const Case cases[] = {
        { 9, "https://zendriworks.example/newsletter-signup.html" },
        { 8, maker::socialPageUrl },
        { 10, "support@zendriworks.example" }, // the mail address, without the subject
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.item);
        // A known text first, so that the later comparison can succeed only if this choice copied
        // the address.
        juce::SystemClipboard::copyTextToClipboard ("before");
        component.failures.clear();
        ASSERT_TRUE (ui.choose (c.item));
        ASSERT_EQ (component.failures.size(), 1);
        const auto& text = component.failures[0];
        EXPECT_TRUE (text.contains ("could be started") && text.contains ("clipboard")) << text;
        // The address stands alone on the last line, where it is easy to read and to copy by hand.
        EXPECT_TRUE (text.endsWith ("\n" + juce::String (c.address))) << text;
        EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), c.address);
    }

    // A link that is never handed on is not offered to the user either.
    juce::SystemClipboard::copyTextToClipboard ("before");
    component.failures.clear();
    EXPECT_FALSE (component.openUrl ("javascript:alert(1)"));
    EXPECT_TRUE (component.failures.isEmpty());
    // The earlier text is still there, so a refused link touches neither the message nor the
    // clipboard.
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "before");
}

TEST (WebLinks, NewsletterSignupReachesTheServer)
{
    TempHome home;
    TempFolder pictures;
    LoopbackServer server;
    // Sends the component's requests to the local server. The setting lives outside the window, so
    // it is put back at the end for the tests that expect the public addresses.
    ASSERT_TRUE (maker::setSiteRoot (server.getRoot()));
    server.setReply ("/style/js/newsletterparams.php", 200, "ok");

    {
        ShareWindow ui (pictures.file ("none"));
        // Empty until the answer comes, which keeps "no answer yet" apart from an answer of false.
        std::optional<bool> result;
        ui.component.sendNewsletterSignup ("me@example.com", [&] (bool ok)
                                           { result = ok; });
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return result.has_value(); },
                                          hangGuardMs));
        EXPECT_TRUE (*result);
    }

    maker::setSiteRoot ({});
    // One request in all. "@", ":" and "&" arrive as %40, %3A and %26; a bare "&" in the product's
    // name would start a new parameter and cut the message short.
    EXPECT_EQ (server.getRequests(), juce::StringArray ("/style/js/newsletterparams.php?email=me%40example.com&message=InApp%20Email%20Signup%3ACorvane%20Black%20%26%20White"));
}

TEST (AboutBox, ShowsTheProductAndClosesOnAClickOutside)
{
    TempHome home;
    TempFolder pictures;
    ShareWindow ui (pictures.file ("none"));
    auto& component = ui.component;

    component.showAboutBox();
    auto* box = dynamic_cast<SxInputCloseComponent*> (component.findChildWithID (GenericAppComponentLayers::aboutBoxName));
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getWidth(), 400);
    EXPECT_EQ (box->getHeight(), 197);
    EXPECT_TRUE (box->isCurrentlyModal());

    const std::pair<const char*, const char*> texts[] = {
        { "aboutBoxName", "Corvane Black & White" },
        { "aboutBoxVersion", "Version 2.6.5" },
        { "aboutBoxMaker", "by ZendriWorks" },
    };
    for (const auto& [id, text] : texts)
    {
        // The labels sit inside the rounded card and not directly in the box. A missing card and a
        // missing label both end as null here.
        auto* label = dynamic_cast<juce::Label*> (box->findChildWithID ("aboutBoxRounded") != nullptr ? box->findChildWithID ("aboutBoxRounded")->findChildWithID (id) : nullptr);
        ASSERT_NE (label, nullptr) << id;
        EXPECT_EQ (label->getText(), text);
        // Whole and unsqueezed inside the card, which is drawn 30 pixels inside the box.
        EXPECT_LE (label->getRight(), 400 - 30 - 5) << id;
        // A label can squeeze text that is too wide for it, so the text's natural width plus the
        // borders is compared with the label's width.
        EXPECT_LE (label->getFont().getStringWidthFloat (text) + (float) label->getBorderSize().getLeftAndRight(), (float) label->getWidth()) << id;
        // Keeps the fit from being reached by shrinking the font below 12 pixels.
        EXPECT_GE (label->getFont().getHeight(), 12.0f) << id;
    }

    // A second request while it is shown adds nothing.
    component.showAboutBox();
    int boxes = 0;
    for (auto* child : component.getChildren())
        boxes += child->getComponentID() == GenericAppComponentLayers::aboutBoxName ? 1 : 0;
    EXPECT_EQ (boxes, 1);

    // Called directly in place of a click outside the modal box. From here on the component is
    // asked, since box may no longer exist.
    box->mouseUpAttemptWhenModal();
    EXPECT_EQ (component.findChildWithID (GenericAppComponentLayers::aboutBoxName), nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST (NewsletterDialog, TypedAddressReachesTheServerAndCancelSendsNothing)
{
    TempHome home;
    TempFolder pictures;
    LoopbackServer server;
    ASSERT_TRUE (maker::setSiteRoot (server.getRoot()));
    server.setReply ("/style/js/newsletterparams.php", 200, "ok");

    {
        ShareWindow ui (pictures.file ("none"));
        auto& component = ui.component;

        struct Case
        {
            juce::KeyPress key;
            const char* typed;
            int requests; // at the server afterwards
        };

        // The counts are totals at the server, so the order matters: Escape comes first and must
        // leave 0, then Return brings the total to 1. The "+" in the second address checks the
        // encoding, because a bare one in a query is commonly read as a space.
        const Case cases[] = {
            { juce::KeyPress (juce::KeyPress::escapeKey), "nobody@example.com", 0 },
            { juce::KeyPress (juce::KeyPress::returnKey), "me+news@example.com", 1 },
        };

        for (const auto& c : cases)
        {
            // Item 11 has no row in this product's menu; its action opens the panel.
            component.shareItemChosen (11);
            auto* dialog = dynamic_cast<SxEmailSignupDialog*> (component.findChildWithName (GenericAppComponentLayers::newsletterDialogName));
            ASSERT_NE (dialog, nullptr);
            // Becomes null when the dialog is deleted, which the plain pointer could not show.
            juce::Component::SafePointer<juce::Component> alive (dialog);
            // The panel starts hidden just above the window: 200 high at y = -201, so its lower
            // edge is at -1. It then slides down to y = -25, with its lower edge at 175.
            EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (362, -201, 300, 200));
            EXPECT_TRUE (dialog->isCurrentlyModal());
            EXPECT_EQ (dialog->informationBox->getText(), SxEmailSignupDialog::informationText);
            EXPECT_EQ (dialog->addressBox->getBounds(), juce::Rectangle<int> (75, 100, 150, 25));
            EXPECT_EQ (dialog->okButton->getBounds(), juce::Rectangle<int> (155, 137, 71, 22));
            // Together the buttons are centred with a gap of 10: 74 to 145 and 155 to 226, which
            // leaves 74 on either side of the 300.
            EXPECT_EQ (dialog->cancelButton->getBounds(), juce::Rectangle<int> (74, 137, 71, 22));

            // A second request while it is shown adds nothing.
            component.shareItemChosen (11);
            int panels = 0;
            for (auto* child : component.getChildren())
                panels += child->getName() == GenericAppComponentLayers::newsletterDialogName ? 1 : 0;
            EXPECT_EQ (panels, 1);

            // Keys during the slide-in are dropped.
            dialog->keyPressed (c.key);
            // The same key closes the dialog further down, so the state of the slide makes the
            // difference.
            EXPECT_EQ (dialog->clickedButton, nullptr);
            ASSERT_TRUE (runMessageLoopUntil ([&]
                                              { return ! dialog->animator.isAnimating (dialog); },
                                              hangGuardMs));
            EXPECT_EQ (dialog->getY(), -25);

            dialog->addressBox->setText (c.typed);
            dialog->keyPressed (c.key);
            // The modal state ends with the key press, while the dialog itself is deleted later;
            // the wait that follows covers that time. The dialog pointer must not be used after
            // it.
            EXPECT_FALSE (dialog->isCurrentlyModal());
            ASSERT_TRUE (runMessageLoopUntil ([&]
                                              { return alive == nullptr; },
                                              hangGuardMs));

            // After Return the request may reach the server later than the dialog disappears, so
            // it is waited for. After Escape there is nothing to wait for, so the check is that no
            // request is under way.
            if (c.requests > 0)
                ASSERT_TRUE (runMessageLoopUntil ([&]
                                                  { return server.getRequests().size() >= c.requests; },
                                                  hangGuardMs));
            else
                EXPECT_FALSE (component.isNewsletterRequestRunning());

            // An exact count, so a request sent twice would fail here too.
            EXPECT_EQ (server.getRequests().size(), c.requests);
        }
    }

    maker::setSiteRoot ({});
    EXPECT_EQ (server.getRequests(), juce::StringArray ("/style/js/newsletterparams.php?email=me%2Bnews%40example.com&message=InApp%20Email%20Signup%3ACorvane%20Black%20%26%20White"));
}

TEST (ShareMenu, SaveProjectRowOnlyWithItsSwitch)
{
    TempHome home;
    TempFolder pictures;
    ShareWindow ui (pictures.file ("none"));
    ASSERT_TRUE (ui.openPicture (writePicture (pictures.file ("in.png"), 32, 32)));
    auto& component = ui.component;

    // Off (the product): no row, so nothing can save a project from the menu.
    EXPECT_FALSE (ui.choose (1));
    component.shareDialogClosed();

    component.projectRow = true;
    auto* panel = ui.openShareMenu();
    ASSERT_NE (panel, nullptr);
    // The project row takes its place between the save row and the social rows, and the others
    // keep their ids.
    EXPECT_EQ (itemIds (*panel), (std::vector<int> { 0, 1, 2, 8, 9, 10 }));
    component.shareDialogClosed();

    ASSERT_TRUE (ui.choose (1));
    EXPECT_EQ (component.projectSaves, 1);
    EXPECT_EQ (component.getShareCallOut(), nullptr);

    // Item 3 has no row; reported anyway, it reaches the product's hook.
    component.shareItemChosen (3);
    EXPECT_EQ (component.hookCalls, 1);
    // Still 1 from the row chosen above: the hook is a separate path and saves no project.
    EXPECT_EQ (component.projectSaves, 1);
}

// The notification service, switched on through a test product and fed by a server
// of the test's own; the shipped product never asks for a feed.

#include "AppTestSupport.h"
#include "LoopbackServer.h"

#include "app/NotificationService.h"
#include "framework_changes/SettingsFile.h"
#include "image/SafeXml.h"
#include "platform/MakerSite.h"
#include "support/ResourceLimits.h"
#include "widgets/SxImageComponents.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace
{
// Lets a test switch the service on, and records the addresses to be opened instead of starting a
// browser.
class NotifyComponent : public TestAppComponent
{
public:
    bool supportsNotifications() const override { return switchedOn; }
    bool openUrl (const juce::String& url) override
    {
        opened.add (url);
        return true;
    }

    // NotifyWindow sets this before it initialises the settings, so the component starts out with
    // the value under test.
    bool switchedOn = true;
    juce::StringArray opened;
};

// Owns the window and the component shown in it. Create it after Feed, so that the site root
// already points at the test's server.
struct NotifyWindow
{
    explicit NotifyWindow (bool switchedOn = true)
        : window ("test", juce::Colours::black, juce::DocumentWindow::allButtons, true)
    {
        component.switchedOn = switchedOn;
        component.initialiseSettings();
        component.setSize (1000, 700);
        // Non-owned, because the component is a member here and must not be deleted by the window
        // as well.
        window.setContentNonOwned (&component, true);
        window.setVisible (true);
    }

    ~NotifyWindow()
    {
        // The component is shut down while its window still exists, then taken out of it. As the
        // later member it is destroyed first, and the window should not hold it by then.
        component.shutdown();
        window.clearContentComponent();
    }

    // Checks once and waits until the service has finished with the feed.
    SxAdvertisementClass* check()
    {
        // Returns null when no service was made. Otherwise the result is ready to inspect.
        component.checkNotifications();
        auto* service = component.getAdvertisement();
        // The service is finished when neither a download nor an update is left: a finished
        // download can still have its update waiting. The time limit keeps a stuck service from
        // blocking the test.
        if (service != nullptr)
            runMessageLoopUntil ([service]
                                 { return ! service->isDownloading() && ! service->isUpdatePending(); },
                                 hangGuardMs);
        return service;
    }

    juce::DocumentWindow window;
    NotifyComponent component;
};

juce::MemoryBlock pngBytes (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), juce::Colours::orange);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// The feed and the reminder files share this form, a property set written as XML.
juce::String notificationText (const std::map<juce::String, juce::String>& keys)
{
    SxPropertySet set;
    for (const auto& [key, value] : keys)
        set.setString (key, value);
    return xmlFileText (*set.toXml());
}

// Points the site root at a server of its own for as long as it lives, and sets it back at the end
// so the next test starts clean.
struct Feed
{
    Feed()
    {
        maker::setSiteRoot (server.getRoot());
        server.setReply ("/pic.png", 200, pngBytes (40, 20));
    }

    ~Feed() { maker::setSiteRoot ({}); }

    // Calling it again sets a new reply for the same path, which is how a second notification is
    // published in the middle of a test.
    void serve (const std::map<juce::String, juce::String>& keys)
    {
        server.setReply (SxAdvertisementClass::feedPath, 200, notificationText (keys));
    }

    // A notification that passes the checks: its blacklist names some other product. Returned by
    // value, so a case can spoil one key and leave the rest good.
    std::map<juce::String, juce::String> plain (const juce::String& id = "spring-2026.v1")
    {
        return { { "notificationID", id }, { "imageURL", server.getRoot() + "/pic.png" }, { "navigateToURL", "https://zendriworks.example/spring" }, { "blacklist", "com.other.app" } };
    }

    LoopbackServer server;
};
} // namespace

TEST (NotificationService, IdsAndAddressesFromTheServerAreChecked)
{
    // Dots are fine inside an id, as in the first one, but not as the whole id or two in a row.
    // Slashes of both kinds, blanks, non-ASCII letters and an empty id are refused.
    const std::pair<const char*, bool> ids[] = {
        { "spring-2026.v1_b", true },
        { "../../x", false },
        { "..", false },
        { ".", false },
        { "a..b", false },
        { "a/b", false },
        { "a\\b", false },
        { "", false },
        { "a b", false },
        { "caf\xc3\xa9", false },
    };
    // Read explicitly as UTF-8, so the two bytes at the end of the last id arrive as one accented
    // letter.
    for (const auto& [id, safe] : ids)
        EXPECT_EQ (notify::isSafeNotificationId (juce::CharPointer_UTF8 (id)), safe) << id;
    // Made of allowed letters throughout, so its length of 101 is the one thing that can get it
    // refused.
    EXPECT_FALSE (notify::isSafeNotificationId (juce::String::repeatedString ("a", 101)));

    const std::pair<const char*, bool> urls[] = {
        { "https://zendriworks.example/x", true },
        { "http://zendriworks.example/x", true },
        { "HTTPS://zendriworks.example", true },
        { "javascript:alert(1)", false },
        { "file:///etc/passwd", false },
        { "mailto:a@example.com", false },
        { "https://", false },
        { "", false },
    };
    for (const auto& [url, openable] : urls)
        EXPECT_EQ (notify::isOpenableUrl (url), openable) << url;
}

TEST (NotificationService, BlacklistNamesProductsInAnyCaseWithBlanks)
{
    // An entry matches when it is part of the product's id, after trimming and regardless of case.
    // Empty entries, as in ",,", must match nothing, or a stray comma would hide the notification
    // everywhere.
    const std::pair<const char*, bool> cases[] = {
        { "com.other.app", false },
        { "com.other.app,  CorvaneBW  ", true },
        { " COM.ZENDRIWORKS.CORVANEBW", true },
        { "zendriworks", true },
        { ",,", false },
        { "", false },
    };

    for (const auto& [list, blacklisted] : cases)
    {
        SxZendriNotification notification (nullptr, nullptr, {});
        SxPropertySet set;
        set.setString ("blacklist", list);
        notification.loadFromPropertySet (set);
        // The product's id has blanks around it too, so both sides have to be trimmed.
        EXPECT_EQ (notification.isBlacklisted (" com.zendriworks.corvanebw "), blacklisted) << list;
    }
}

// The stages build on each other: the same service and the same dismissed list are used from the
// first notification to the second.
TEST (NotificationService, ShownOnceThenDismissedForGood)
{
    TempHome home;
    Feed feed;
    feed.serve (feed.plain());
    NotifyWindow ui;
    auto& component = ui.component;

    auto* service = ui.check();
    ASSERT_NE (service, nullptr);
    ASSERT_NE (service->getCallOutBox(), nullptr);
    EXPECT_TRUE (service->getCallOutBox()->isCurrentlyModal());
    auto* notification = service->getCurrent();
    ASSERT_NE (notification, nullptr);
    EXPECT_EQ (notification->notificationID, "spring-2026.v1");
    ASSERT_NE (notification->pictureButton, nullptr);
    EXPECT_EQ (notification->pictureButton->getName(), "mainImageButton");
    // The picture fills a holder fitted into 512 x 512.
    EXPECT_EQ (notification->pictureButton->getParentComponent()->getWidth(), 512);
    // The served picture is 40 x 20. Fitted into 512 x 512 it grows by 512 / 40 = 12.8, which
    // gives 512 x 256.
    EXPECT_EQ (notification->pictureButton->getParentComponent()->getHeight(), 256);
    // One request each, the feed first: the picture's address is known only from the feed.
    EXPECT_EQ (feed.server.getRequests(), juce::StringArray (SxAdvertisementClass::feedPath, "/pic.png"));

    // A click opens the page and closes the box for good.
    notification->buttonClicked (notification->pictureButton.get());
    EXPECT_EQ (component.opened, juce::StringArray ("https://zendriworks.example/spring"));
    EXPECT_EQ (service->getCallOutBox(), nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_TRUE (service->isNotificationDismissed (*notification));

    // Read from disk and not from the service, since the dismissal has to outlast the running app.
    // The list is a property set with the notification's id as key.
    auto xml = parseUntrustedXml (service->getDismissedListFile().loadFileAsString());
    ASSERT_NE (xml, nullptr);
    SxPropertySet dismissed;
    dismissed.fromXml (xml.get());
    EXPECT_TRUE (dismissed.getBoolValue ("spring-2026.v1", false));

    // The server still offers the same id, so it is the dismissal that keeps the box away.
    ui.check();
    EXPECT_EQ (service->getCallOutBox(), nullptr);
    EXPECT_EQ (component.opened.size(), 1);

    // A second notification is shown; closing its box dismisses it as well.
    feed.serve (feed.plain ("summer"));
    ui.check();
    ASSERT_NE (service->getCallOutBox(), nullptr);
    // The test reports the box's closing itself. This dismisses the notification without opening
    // its page, so the count of opened addresses stays at 1.
    service->controlChanged (service->getCallOutBox());
    EXPECT_EQ (service->getCallOutBox(), nullptr);
    EXPECT_TRUE (service->isNotificationDismissed (*service->getCurrent()));
    EXPECT_EQ (component.opened.size(), 1);
}

// On a full disk the dismissed list stays as it was, with nothing beside it: the
// notification only comes once more.
TEST (NotificationService, ADismissalThatCannotBeWrittenKeepsTheList)
{
    TempFolder folder;
    // Runs without a component: dismissing needs only the folder and the notifications.
    SxAdvertisementClass service (nullptr, folder.get(), "com.zendriworks.corvanebw");
    SxZendriNotification first (nullptr, &service, {}), second (nullptr, &service, {});
    first.notificationID = "first";
    // 16 times "second" is 96 characters, still below the length of 101 that is refused as an id,
    // but enough to make the list longer than it was.
    second.notificationID = juce::String::repeatedString ("second", 16);

    service.dismissNotification (first);
    const auto list = service.getDismissedListFile();
    const auto before = list.loadFileAsString();
    ASSERT_TRUE (service.isNotificationDismissed (first));
    // The folder's names are noted as well, to catch a half-written file left beside the list.
    const auto names = namesIn (list.getParentDirectory());

    // The limit is the list's present size, so a list with the second id added cannot be written
    // in full. The result 0 says that the second notification does not count as dismissed.
    EXPECT_EQ (runWithFileSizeLimit ((rlim_t) list.getSize(), [&]
                                     {
        service.dismissNotification (second);
        return service.isNotificationDismissed (second) ? 1 : 0; }),
               0);
    EXPECT_EQ (list.loadFileAsString(), before);
    EXPECT_EQ (namesIn (list.getParentDirectory()), names);
}

TEST (NotificationService, UnfitFeedsShowNothing)
{
    // A case either edits one key of a good feed or sends a body of its own, with a status to go
    // with it.
    struct Case
    {
        const char* name;
        std::function<void (std::map<juce::String, juce::String>&)> change;
        const char* body = nullptr; // instead of the keys
        int status = 200;
    };

    const Case cases[] = {
        { "blacklisted", [] (auto& k)
          { k["blacklist"] = "com.other.app, CorvaneBW "; } },
        { "id climbing out", [] (auto& k)
          { k["notificationID"] = "../../x"; } },
        { "script page", [] (auto& k)
          { k["navigateToURL"] = "javascript:alert(1)"; } },
        { "local picture", [] (auto& k)
          { k["imageURL"] = "file:///etc/passwd"; } },
        { "not a picture", [] (auto& k)
          { k["imageURL"] = k["imageURL"].replace ("/pic.png", "/feed-as-picture"); } },
        { "not XML", {}, "this is no feed" },
        { "error page", {}, nullptr, 500 },
    };

    for (const auto& c : cases)
    {
        TempHome home;
        Feed feed;
        auto keys = feed.plain();
        // The cases with their own body or status have no function here, and calling an empty
        // std::function throws.
        if (c.change)
            c.change (keys);
        feed.server.setReply (SxAdvertisementClass::feedPath, c.status, c.body != nullptr ? juce::String (c.body) : notificationText (keys));
        // Answers with status 200, so the picture must be refused for its content and not for a
        // failed download.
        feed.server.setReply ("/feed-as-picture", 200, "GIF89a but not really");

        NotifyWindow ui;
        auto* service = ui.check();
        // The service has to exist, otherwise the missing box would prove nothing about the feed.
        ASSERT_NE (service, nullptr) << c.name;
        EXPECT_EQ (service->getCallOutBox(), nullptr) << c.name;
        EXPECT_TRUE (ui.component.opened.isEmpty()) << c.name;
        // Nothing was written outside the service's folder.
        EXPECT_FALSE (home.getHome().getChildFile (".config/x").exists()) << c.name;
        EXPECT_FALSE (home.getHome().getChildFile (".config/Application Support/x").exists()) << c.name;
    }
}

TEST (NotificationService, RemindersAreShownFromDiskOnce)
{
    TempHome home;
    Feed feed;
    NotifyWindow ui;
    // No feed is served in this test. This first check is there to create the service, whose
    // reminder folder is needed next.
    ui.component.checkNotifications();
    auto* service = ui.component.getAdvertisement();
    ASSERT_NE (service, nullptr);
    runMessageLoopUntil ([service]
                         { return ! service->isDownloading() && ! service->isUpdatePending(); },
                         hangGuardMs);

    const auto folder = service->getReminderFolder();
    ASSERT_TRUE (folder.createDirectory());
    // A reminder is a pair of files with one base name. It has no picture address, as the picture
    // lies beside it.
    const auto reminder = [&] (const juce::String& file, const juce::String& id)
    {
        folder.getChildFile (file + ".zendriNotification").replaceWithText (notificationText ({ { "notificationID", id }, { "navigateToURL", "https://zendriworks.example/r" } }));
        const auto png = pngBytes (10, 10);
        folder.getChildFile (file + ".zendriPicture").replaceWithData (png.getData(), png.getSize());
    };

    // One that names a path as its id is never read as one.
    reminder ("evil", "../../evil");
    reminder ("reminder1", "reminder1");
    // Counted after the first check, so any request made for the reminder would show.
    const auto before = feed.server.getRequests().size();

    ui.check();
    ASSERT_NE (service->getCallOutBox(), nullptr);
    EXPECT_EQ (service->getCurrent()->notificationID, "reminder1");
    // Shown from its files: nothing fetched, the files gone.
    EXPECT_EQ (feed.server.getRequests().size(), before);
    // The reminder's two files are removed once it is shown, while the refused one stays where it
    // was.
    EXPECT_FALSE (folder.getChildFile ("reminder1.zendriNotification").exists());
    EXPECT_FALSE (folder.getChildFile ("reminder1.zendriPicture").exists());
    EXPECT_TRUE (folder.getChildFile ("evil.zendriNotification").exists());

    service->controlChanged (service->getCallOutBox());

    // A reminder of a dismissed notification stays hidden.
    reminder ("reminder1", "reminder1");
    // The files are back on disk, so the dismissed list, not a missing file, has to keep the box
    // closed.
    ui.check();
    EXPECT_EQ (service->getCallOutBox(), nullptr);
}

TEST (NotificationService, OffInTheShippedProductAndBelowTheSaveCount)
{
    struct Case
    {
        const char* name;
        bool switchedOn;
        int saveCount;
        int requests;
    };

    // The service starts above five saves: 5 gives no request and 6 gives one. The first case has
    // six saves too, so only the switch holds it back.
    const Case cases[] = {
        { "shipped product", false, 6, 0 },
        { "save count not above 5", true, 5, 0 },
        { "switched on, six saves", true, 6, 1 },
    };

    for (const auto& c : cases)
    {
        TempHome home;
        TempFolder pictures;
        Feed feed;
        feed.serve (feed.plain());
        {
            NotifyWindow ui (c.switchedOn);
            // Set before the picture is opened, because here the opening, not a call to check(),
            // starts the service.
            settings::currentSaveCount.write (*ui.component.getUserSettings(), c.saveCount);
            ASSERT_TRUE (ui.component.openFile (writePicture (pictures.file ("in.png"), 32, 32), false)) << c.name;

            if (auto* service = ui.component.getAdvertisement())
                runMessageLoopUntil ([service]
                                     { return ! service->isDownloading() && ! service->isUpdatePending(); },
                                     hangGuardMs);
            // Without a request there must not even be a service, so being off means more than
            // showing nothing.
            EXPECT_EQ (ui.component.getAdvertisement() != nullptr, c.requests > 0) << c.name;
        }

        // The picture may be fetched as well, so requests are counted for the feed's path alone.
        // By now the window is closed, and its shutdown is covered too.
        int feedRequests = 0;
        for (const auto& request : feed.server.getRequests())
            feedRequests += request == SxAdvertisementClass::feedPath ? 1 : 0;
        EXPECT_EQ (feedRequests, c.requests) << c.name;
    }
}

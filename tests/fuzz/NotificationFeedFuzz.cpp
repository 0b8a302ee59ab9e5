// Feeds arbitrary bytes to the notification service's readers. With the first byte
// even, the rest is a feed document as the server sends it: only safe ids and web
// addresses are kept, and the notification saves keys that load back to the same.
// With it odd, the rest holds the files the service keeps (two big-endian 16-bit
// lengths, then a kept notification "r", its picture, and the list of dismissed
// ones): each reminder read has a safe id, taking it leaves none of its files, and
// one dismissed stays dismissed.
#include "FuzzChecks.h"
#include "FuzzScratch.h"
#include "app/NotificationService.h"

using corvane::fuzz::check;

namespace
{
bool isSafeOrEmpty (const SxZendriNotification& n)
{
    return (n.notificationID.isEmpty() || corvane::notify::isSafeNotificationId (n.notificationID))
           && (n.imageURL.isEmpty() || corvane::notify::isOpenableUrl (n.imageURL))
           && (n.navigateToURL.isEmpty() || corvane::notify::isOpenableUrl (n.navigateToURL));
}

// Its own reminders in reach; no feed, so nothing is ever fetched.
class KeptNotifications : public SxAdvertisementClass
{
public:
    using SxAdvertisementClass::SxAdvertisementClass;
    juce::String getFeedUrl() override { return {}; }
    size_t getNumReminders() const { return reminders.size(); }
};

juce::File productFolder;
const juce::String feedUrl = "https://notify.example/feed";

void readFeed (const uint8_t* data, size_t size)
{
    SxZendriNotification notification (nullptr, nullptr, feedUrl);
    if (! notification.readFeed (juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size)))
        return;

    check (isSafeOrEmpty (notification) && notification.feedUrl == feedUrl);

    SxPropertySet saved;
    notification.saveToPropertySet (saved);
    SxZendriNotification again (nullptr, nullptr, feedUrl);
    again.loadFromPropertySet (saved);
    SxPropertySet savedAgain;
    again.saveToPropertySet (savedAgain);
    check (savedAgain.getAllProperties() == saved.getAllProperties());
}

void readKeptFiles (const uint8_t* data, size_t size)
{
    if (size < 4)
        return;

    const size_t reminderSize = std::min<size_t> (((size_t) data[0] << 8) | data[1], size - 4);
    const size_t pictureSize = std::min<size_t> (((size_t) data[2] << 8) | data[3], size - 4 - reminderSize);
    const auto* reminder = data + 4;
    const auto* picture = reminder + reminderSize;
    const auto* dismissed = picture + pictureSize;
    const size_t dismissedSize = size - 4 - reminderSize - pictureSize;

    productFolder.deleteRecursively();
    KeptNotifications service (nullptr, productFolder, "com.example.product");
    check (service.getReminderFolder().createDirectory() && service.getDismissedListFile().getParentDirectory().createDirectory());
    check (corvane::fuzz::writeInputFile (service.getReminderFolder().getChildFile ("r.zendriNotification"), reminder, reminderSize)
           && corvane::fuzz::writeInputFile (service.getReminderFolder().getChildFile ("r.zendriPicture"), picture, pictureSize)
           && corvane::fuzz::writeInputFile (service.getDismissedListFile(), dismissed, dismissedSize));

    service.loadReminders();
    check (service.getNumReminders() <= 1);

    while (service.takeReminder())
    {
        auto& current = *service.getCurrent();
        check (corvane::notify::isSafeNotificationId (current.notificationID) && isSafeOrEmpty (current));
        check (! service.getReminderFile (current.notificationID, ".zendriNotification").exists());
        check (! service.getReminderFile (current.notificationID, ".zendriPicture").exists());
        check (! current.picture.isValid() || (current.picture.getWidth() > 0 && current.picture.getHeight() > 0));

        service.isNotificationDismissed (current);
        service.dismissNotification (current);
        check (service.isNotificationDismissed (current));
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    corvane::fuzz::useFrameworkServices();
    productFolder = corvane::fuzz::makeScratchFolder ("notify").getChildFile ("product");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    return corvane::fuzz::byFirstByte (data, size, readFeed, readKeptFiles);
}

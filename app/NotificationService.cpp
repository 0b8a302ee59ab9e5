/*
 * Fetches a small XML notification and its picture over HTTP, shows the picture in a modal
 * call-out box and keeps a list of the ids already dismissed. A check starts from a reminder kept
 * on disk when there is one, otherwise from the feed. Network work runs on a low-priority thread
 * that fills the current notification and then triggers an async update; that handler joins the
 * thread before it reads the result or creates any component. The current notification is shared
 * by the thread, the picture button and the box, so a new check is refused while a download or a
 * box exists. Closing an open box is what records the id as dismissed.
 */
#include "NotificationService.h"

#include "framework_changes/ImageFormats.h"
#include "image/SafeXml.h"
#include "platform/MakerSite.h"
#include "platform/ReplacingFile.h"
#include "widgets/SxComponent.h"
#include "widgets/SxImageComponents.h"
#include "widgets/ToolkitHost.h"

namespace corvane::notify
{
bool isSafeNotificationId (const juce::String& id)
{
    // Any ".." is refused, not just the bare name: "promo-1.2" passes, "a..b" does not.
    if (id.isEmpty() || id.length() > 100 || id == "." || id == ".." || id.contains (".."))
        return false;

    return id.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-");
}

bool isOpenableUrl (const juce::String& url)
{
    const auto lower = url.trim().toLowerCase();
    return (lower.startsWith ("http://") && lower.length() > 7) || (lower.startsWith ("https://") && lower.length() > 8);
}

bool fetch (const juce::String& url, int timeoutMs, size_t maxBytes, juce::MemoryBlock& body)
{
    if (! isOpenableUrl (url))
        return false;

    int status = 0;
    // Redirects are not followed, so a 3xx answer reaches the status test below and fails there.
    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                             .withConnectionTimeoutMs (timeoutMs)
                             .withStatusCode (&status)
                             .withNumRedirectsToFollow (0);

    auto stream = juce::URL::createWithoutParsing (url).createInputStream (options);
    if (stream == nullptr || status < 200 || status >= 300)
        return false;

    body.reset();
    // One byte more than allowed tells an oversized answer from one that just fits.
    stream->readIntoMemoryBlock (body, (::ssize_t) maxBytes + 1);
    // On an oversized answer the body still holds maxBytes + 1 bytes, so callers use it only when
    // this returns true.
    return body.getSize() <= maxBytes;
}

juce::Image decodePicture (const juce::MemoryBlock& data)
{
    // The stream reads the caller's block without copying it; the block has to stay alive until
    // decoding ends. Data of no known format gives a null image.
    juce::MemoryInputStream in (data, false);
    if (auto* format = corvane::findImageFormatForStream (in))
        return format->decodeImage (in);
    return {};
}
} // namespace corvane::notify

//==============================================================================
SxZendriNotification::SxZendriNotification (SxAdvertisementCallback* cb, SxAdvertisementClass* o, const juce::String& url)
    : callback (cb), owner (o), feedUrl (url)
{
}

// Defined here because the header only forward-declares SxImageButton, and the unique_ptr needs
// the full type to delete it.
SxZendriNotification::~SxZendriNotification() = default;

void SxZendriNotification::setBlacklist (const juce::String& text)
{
    // The text is kept as received for saveToPropertySet. The entries are split at commas only and
    // still carry their blanks, which isBlacklisted trims.
    blacklist = text;
    blacklistEntries = juce::StringArray::fromTokens (text, ",", {});
}

// A missing or refused id, image address or page address becomes empty, so no value from an
// earlier load survives. The feed address differs: it changes only when the set has its key.
void SxZendriNotification::loadFromPropertySet (const SxPropertySet& set)
{
    const auto id = set.getValue ("notificationID");
    notificationID = corvane::notify::isSafeNotificationId (id) ? id : juce::String();

    const auto image = set.getValue ("imageURL");
    imageURL = corvane::notify::isOpenableUrl (image) ? image : juce::String();

    const auto page = set.getValue ("navigateToURL");
    navigateToURL = corvane::notify::isOpenableUrl (page) ? page : juce::String();

    setBlacklist (set.getValue ("blacklist"));

    if (set.containsKey ("notificationURL"))
        feedUrl = set.getValue ("notificationURL");
}

void SxZendriNotification::saveToPropertySet (SxPropertySet& set) const
{
    set.setString ("notificationID", notificationID);
    set.setString ("imageURL", imageURL);
    set.setString ("navigateToURL", navigateToURL);
    set.setString ("blacklist", blacklist);
    set.setString ("notificationURL", feedUrl);
}

bool SxZendriNotification::downloadFeed (int timeoutMs)
{
    juce::MemoryBlock body;
    // The body is parsed only after a successful fetch, so a failed one leaves the keys as they
    // were.
    return corvane::notify::fetch (feedUrl, timeoutMs, maxFeedBytes, body) && readFeed (body.toString());
}

bool SxZendriNotification::readFeed (const juce::String& text)
{
    auto xml = corvane::parseUntrustedXml (text);
    if (xml == nullptr)
        return false;

    SxPropertySet set;
    set.fromXml (xml.get());
    // loadFromPropertySet would take over a "notificationURL" found in the document; putting the
    // old address back keeps a feed from changing where it is fetched from.
    const auto url = feedUrl;
    loadFromPropertySet (set);
    feedUrl = url;
    return true;
}

bool SxZendriNotification::isBlacklisted (const juce::String& bundleIdentifier) const
{
    const auto product = bundleIdentifier.trim().toLowerCase();

    for (const auto& entry : blacklistEntries)
    {
        const auto name = entry.trim().toLowerCase();
        // An entry matches anywhere in the identifier: " Photo" blocks "com.example.photoapp".
        // Empty entries must be skipped, because every string contains the empty one and a stray
        // comma would block all products.
        if (name.isNotEmpty() && product.contains (name))
            return true;
    }

    return false;
}

// Runs on the download thread and touches no component. After a failed feed the id is still empty,
// so nothing is fetched; a failed fetch or decode leaves the picture null, and then no button is
// made.
void SxZendriNotification::downloadImage (const juce::String& bundleIdentifier, int timeoutMs)
{
    if (isBlacklisted (bundleIdentifier) || notificationID.isEmpty())
        return;

    if (! picture.isValid() && imageURL.isNotEmpty())
    {
        juce::MemoryBlock body;
        if (corvane::notify::fetch (imageURL, timeoutMs, maxPictureBytes, body))
            picture = corvane::notify::decodePicture (body);
    }
}

// Creates a component, so it is called from the async update and not from the download thread. A
// second call keeps the existing button.
void SxZendriNotification::makePictureButton()
{
    if (! picture.isValid() || pictureButton != nullptr)
        return;

    pictureButton = std::make_unique<SxImageButton> ("mainImageButton");
    pictureButton->setImages (false, true, true, picture, 1.0f, {}, picture, 1.0f, {}, picture, 1.0f, {});
    pictureButton->addListener (this);
}

void SxZendriNotification::buttonClicked (juce::Button*)
{
    if (callback != nullptr && corvane::notify::isOpenableUrl (navigateToURL))
        callback->openUrl (navigateToURL);

    // Comes after the page is opened, since the owner closes the box and records the dismissal in
    // response.
    if (owner != nullptr)
        owner->pictureClicked();
}

//==============================================================================
class SxAdvertisementClass::Download : public juce::Thread
{
public:
    Download (SxAdvertisementClass& o, SxZendriNotification& n, bool feed)
        : juce::Thread ("SxSetupZendriNotifications"), owner (o), notification (n), feedWanted (feed)
    {
    }

    // The feed's result is not tested here: downloadImage stops by itself when there is no id. The
    // exit check between the two requests lets a stop request skip the second one. The update is
    // triggered on failure too, because its handler is what clears the finished download.
    void run() override
    {
        if (feedWanted)
            notification.downloadFeed (owner.timeoutMs);

        if (! threadShouldExit())
            notification.downloadImage (owner.bundleIdentifier, owner.timeoutMs);

        owner.triggerAsyncUpdate();
    }

private:
    SxAdvertisementClass& owner;
    // Refers to the owner's current notification, which must not be replaced while the thread
    // runs.
    SxZendriNotification& notification;
    const bool feedWanted;
};

SxAdvertisementClass::SxAdvertisementClass (SxAdvertisementCallback* cb, const juce::File& productFolder, const juce::String& bundleId)
    : juce::Component ("SxAdvertisementClass"), callback (cb), folder (productFolder), bundleIdentifier (bundleId)
{
    // Mouse clicks pass through this component; its bounds serve as the place the call-out box
    // points to.
    setInterceptsMouseClicks (false, false);
}

SxAdvertisementClass::~SxAdvertisementClass()
{
    // The thread is stopped before the pending update is cancelled, because its last step triggers
    // one. It uses members of this object, so the wait has no time limit.
    if (download != nullptr)
        download->stopThread (-1);
    cancelPendingUpdate();
    closeNotification();
}

bool SxAdvertisementClass::isDownloading() const
{
    return download != nullptr;
}

juce::String SxAdvertisementClass::getFeedUrl()
{
    return corvane::maker::getPageUrl (feedPath);
}

juce::String SxShareMenuAdvertisementClass::getFeedUrl()
{
    return corvane::maker::getPageUrl ("/notify/v2/WinOS.zendriNotification");
}

juce::File SxAdvertisementClass::getReminderFile (const juce::String& id, const juce::String& extension) const
{
    if (! corvane::notify::isSafeNotificationId (id))
        return {};
    return getReminderFolder().getChildFile (id + extension);
}

juce::Array<juce::File> SxAdvertisementClass::listReminders()
{
    return getReminderFolder().findChildFiles (juce::File::findFiles, true, "*.zendriNotification", juce::File::FollowSymlinks::no);
}

void SxAdvertisementClass::loadReminders()
{
    // Cleared first, so that repeated checks do not list a reminder twice.
    reminders.clear();

    for (const auto& file : listReminders())
    {
        if (file.getSize() > (juce::int64) SxZendriNotification::maxFeedBytes)
            continue;

        auto xml = corvane::parseUntrustedXml (file.loadFileAsString());
        if (xml == nullptr)
            continue;

        SxPropertySet set;
        set.fromXml (xml.get());
        auto notification = std::make_unique<SxZendriNotification> (callback, this, getFeedUrl());
        notification->loadFromPropertySet (set);

        // A reminder is found again by its id: without a safe one it cannot be.
        if (notification->notificationID.isNotEmpty())
            reminders.push_back (std::move (notification));
    }
}

void SxAdvertisementClass::checkNotifications()
{
    // Replacing the current notification now would leave the thread or the button in the open box
    // with a destroyed object.
    if (download != nullptr || callOutBox != nullptr)
        return;

    if (remindersLoaded)
        loadReminders();

    const auto url = getFeedUrl();
    if (url.isEmpty())
        return;

    current = std::make_unique<SxZendriNotification> (callback, this, url);

    if (reminders.empty())
    {
        if (! isNotificationDismissed (*current))
            startDownload (true);
        return;
    }

    takeReminder();

    // With a kept picture no thread is needed, and the update goes straight to showing it.
    // Otherwise only the picture is fetched, as the reminder file has already supplied the keys.
    if (current->picture.isValid())
        triggerAsyncUpdate();
    else
        startDownload (false);
}

bool SxAdvertisementClass::takeReminder()
{
    if (reminders.empty())
        return false;

    current = std::move (reminders.back());
    reminders.pop_back();

    const auto pictureFile = getReminderFile (current->notificationID, ".zendriPicture");
    if (pictureFile.existsAsFile() && pictureFile.getSize() <= (juce::int64) SxZendriNotification::maxPictureBytes)
    {
        juce::MemoryBlock bytes;
        if (pictureFile.loadFileAsData (bytes))
            current->picture = corvane::notify::decodePicture (bytes);
    }

    // Both files go even when the picture did not decode, so later checks do not find this
    // reminder again.
    pictureFile.deleteFile();
    getReminderFile (current->notificationID, ".zendriNotification").deleteFile();
    return true;
}

void SxAdvertisementClass::startDownload (bool feedWanted)
{
    download = std::make_unique<Download> (*this, *current, feedWanted);
    download->startThread (juce::Thread::Priority::low);
}

void SxAdvertisementClass::handleAsyncUpdate()
{
    if (download != nullptr)
    {
        // The triggering call is the thread's last step, so this wait is short. The thread must
        // have ended before it is destroyed and before its results are read.
        download->stopThread (-1);
        download.reset();
    }

    // A feed's id and blacklist are known only once it has been read, so both are tested here,
    // after the download.
    if (current == nullptr || current->isBlacklisted (bundleIdentifier) || isNotificationDismissed (*current))
        return;

    current->makePictureButton();
    if (current->pictureButton != nullptr && current->navigateToURL.isNotEmpty())
        showNotification (*current);
}

void SxAdvertisementClass::showNotification (SxZendriNotification& notification)
{
    if (notification.pictureButton == nullptr || callOutBox != nullptr)
        return;

    // Scales up as well as down to fit 512 x 512, keeping proportions: 1024 x 256 becomes 512 x
    // 128, and 100 x 50 becomes 512 x 256. A very flat picture such as 2000 x 1 rounds to height
    // 0, which the jmax below raises to 1.
    const auto fitted = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                            .appliedTo (notification.picture.getBounds().toFloat(), juce::Rectangle<float> (0.0f, 0.0f, 512.0f, 512.0f))
                            .toNearestInt();

    pictureHolder = std::make_unique<SxComponent> ("notificationPicture");
    pictureHolder->setSize (juce::jmax (1, fitted.getWidth()), juce::jmax (1, fitted.getHeight()));
    pictureHolder->addAndMakeVisible (*notification.pictureButton);
    // The holder keeps its size: plain bounds, no layout expression to outlive it.
    notification.pictureButton->setBounds (pictureHolder->getLocalBounds());

    auto* window = corvane::getMainWindow();
    const auto target = window != nullptr && getParentComponent() != nullptr ? window->getLocalArea (getParentComponent(), getBounds())
                                                                             : getScreenBounds();

    callOutBox.reset (new SxCallOutBox (*pictureHolder, target, window, false));
    callOutBox->dismissListener = this;
    corvane::enterModal (callOutBox.get(), 0);
}

void SxAdvertisementClass::pictureClicked()
{
    closeNotification();
}

void SxAdvertisementClass::buttonClicked (juce::Button*)
{
    closeNotification();
}

void SxAdvertisementClass::controlChanged (juce::Component* source)
{
    // The null test matters when no box is open, as a null source would then equal the empty
    // holder.
    if (source != nullptr && source == callOutBox.get())
        closeNotification();
}

void SxAdvertisementClass::closeNotification()
{
    // Only a notification whose box is open counts as dismissed; closing with nothing shown
    // records nothing.
    if (current != nullptr && callOutBox != nullptr)
        dismissNotification (*current);

    removePicture();

    if (auto* box = callOutBox.get())
    {
        // Cleared before the modal state ends, so that closing the box cannot call back into this
        // method through controlChanged.
        box->dismissListener = nullptr;
        corvane::exitModal (box);
        callOutBox.reset();
    }
}

void SxAdvertisementClass::removePicture()
{
    if (pictureHolder == nullptr)
        return;

    // The button stays the notification's.
    if (current != nullptr && current->pictureButton != nullptr)
        pictureHolder->removeChildComponent (current->pictureButton.get());

    pictureHolder.reset();
}

// A missing, oversized or unreadable list counts as not dismissed, as does an empty id.
bool SxAdvertisementClass::isNotificationDismissed (const SxZendriNotification& notification)
{
    const auto file = getDismissedListFile();
    if (notification.notificationID.isEmpty() || ! file.existsAsFile() || file.getSize() > 1024 * 1024)
        return false;

    auto xml = corvane::parseUntrustedXml (file.loadFileAsString());
    if (xml == nullptr)
        return false;

    SxPropertySet set;
    set.fromXml (xml.get());
    return set.getBoolValue (notification.notificationID, false);
}

void SxAdvertisementClass::dismissNotification (SxZendriNotification& notification)
{
    const auto& id = notification.notificationID;
    if (! corvane::notify::isSafeNotificationId (id))
        return;

    getReminderFile (id, ".zendriPicture").deleteFile();
    getReminderFile (id, ".zendriNotification").deleteFile();

    const auto file = getDismissedListFile();
    SxPropertySet set;
    // The existing ids are read first because the whole file is rewritten below. If the list is
    // too large or does not parse, the new one starts with this id alone.
    if (file.existsAsFile() && file.getSize() <= 1024 * 1024)
        if (auto xml = corvane::parseUntrustedXml (file.loadFileAsString()))
            set.fromXml (xml.get());

    set.setBool (id, true);

    // A list that could not be written only shows the notification once more.
    if (auto xml = set.toXml())
    {
        file.getParentDirectory().createDirectory();
        corvane::platform::ReplacingFile out (file);
        if (out.writeText (corvane::xmlFileText (*xml), false, false, "\r\n"))
            out.commit();
    }
}

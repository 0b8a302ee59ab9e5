#pragma once

#include "image/SxPropertySet.h"
#include "widgets/SxCallOutBox.h"
#include "widgets/SxCallbacks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class SxComponent;
class SxImageButton;
class SxAdvertisementClass;

// What the notification service asks of the main component.
class SxAdvertisementCallback
{
public:
    virtual ~SxAdvertisementCallback() = default;
    virtual bool advertisementsWanted() { return true; }
    virtual bool openUrl (const juce::String& url) = 0;
};

namespace corvane::notify
{
// Ids come from the server and become file names: only A-Z a-z 0-9 . _ - are
// accepted, at most 100 of them, and never "." or "..".
bool isSafeNotificationId (const juce::String& id);
// Only web pages are opened from a notification.
bool isOpenableUrl (const juce::String& url);

// One GET with a time-out; true with the body for a 2xx answer of at most maxBytes.
bool fetch (const juce::String& url, int timeoutMs, size_t maxBytes, juce::MemoryBlock& body);
// A picture decoded by the program's own formats (which refuse oversized pictures).
juce::Image decodePicture (const juce::MemoryBlock& data);
} // namespace corvane::notify

// One notification of the maker: a picture that opens a web page when clicked.
class SxZendriNotification : public juce::Button::Listener
{
public:
    SxZendriNotification (SxAdvertisementCallback* callback, SxAdvertisementClass* owner, const juce::String& feedUrl);
    ~SxZendriNotification() override;

    // The feed document's keys; false when it could not be fetched or is not XML.
    bool downloadFeed (int timeoutMs);
    // The keys of a feed document already fetched, the feed's address kept; false when
    // the text is not XML.
    bool readFeed (const juce::String& text);
    // True when an entry of the blacklist occurs in the bundle identifier (no case,
    // no surrounding blanks).
    bool isBlacklisted (const juce::String& bundleIdentifier) const;
    // Fetches the picture when there is none yet, then makes the picture button.
    void downloadImage (const juce::String& bundleIdentifier, int timeoutMs);
    void makePictureButton();

    // The keys of a notification set. Unsafe ids and addresses are dropped.
    void loadFromPropertySet (const SxPropertySet& set);
    void saveToPropertySet (SxPropertySet& set) const;

    void buttonClicked (juce::Button*) override;

    SxAdvertisementCallback* callback;
    SxAdvertisementClass* owner;
    juce::String feedUrl, notificationID, imageURL, navigateToURL, blacklist;
    juce::StringArray blacklistEntries;
    juce::Image picture;
    std::unique_ptr<SxImageButton> pictureButton;

    static constexpr size_t maxFeedBytes = 64 * 1024;
    static constexpr size_t maxPictureBytes = 8 * 1024 * 1024;

private:
    void setBlacklist (const juce::String& text);

    JUCE_DECLARE_NON_COPYABLE (SxZendriNotification)
};

// The notification service: fetches the feed on a worker, shows the picture in a
// call-out box over the main window, remembers dismissed notifications and shows
// kept reminders. Nothing in this product starts it.
class SxAdvertisementClass : public juce::Component,
                             public juce::Button::Listener,
                             public juce::AsyncUpdater,
                             public SxControlChangedCallback
{
public:
    // folder: "<user application data>/Application Support/<product>".
    SxAdvertisementClass (SxAdvertisementCallback* callback, const juce::File& folder, const juce::String& bundleIdentifier);
    ~SxAdvertisementClass() override;

    virtual juce::Array<juce::File> listReminders();
    virtual void loadReminders();
    virtual void showNotification (SxZendriNotification& notification);
    virtual juce::String getExtraText() { return {}; }
    virtual void setExtraText (const juce::String&) {}
    virtual void setExtraUrl (const juce::String&) {}
    virtual bool isEnabled() { return true; }
    virtual void checkNotifications();
    // Makes the newest reminder read by loadReminders the current notification, with
    // its kept picture when that decodes, and deletes both its files; false when none
    // is left.
    bool takeReminder();
    virtual void removePicture();
    virtual void pictureClicked();
    virtual bool isNotificationDismissed (const SxZendriNotification& notification);
    virtual void dismissNotification (SxZendriNotification& notification);
    virtual juce::String getFeedUrl();

    void handleAsyncUpdate() override;
    void buttonClicked (juce::Button*) override;
    void controlChanged (juce::Component* source) override;

    juce::File getDismissedListFile() const { return folder.getChildFile ("Notifications/notification.plist"); }
    juce::File getReminderFolder() const { return folder.getChildFile ("RemindNotifications"); }
    // A reminder file of the id with the extension; an invalid File for an unsafe id.
    juce::File getReminderFile (const juce::String& id, const juce::String& extension) const;

    SxZendriNotification* getCurrent() const noexcept { return current.get(); }
    SxCallOutBox* getCallOutBox() const noexcept { return callOutBox.get(); }
    bool isDownloading() const;
    int timeoutMs = 15000;

    static constexpr const char* feedPath = "/notify/WinOS.zendriNotification";

protected:
    SxAdvertisementCallback* callback;
    const juce::File folder;
    const juce::String bundleIdentifier;
    std::unique_ptr<SxComponent> pictureHolder;
    SxCallOutBoxHolder callOutBox;
    class Download;
    std::unique_ptr<Download> download;
    bool remindersLoaded = true;
    std::unique_ptr<SxZendriNotification> current;
    std::vector<std::unique_ptr<SxZendriNotification>> reminders;

private:
    void startDownload (bool feedWanted);
    void closeNotification();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxAdvertisementClass)
};

// The share menu's variant with its own feed; nothing constructs it.
class SxShareMenuAdvertisementClass : public SxAdvertisementClass
{
public:
    using SxAdvertisementClass::SxAdvertisementClass;
    juce::String getFeedUrl() override;
};

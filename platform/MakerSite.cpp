/*
 * Builds the site's page and request addresses and sends requests without holding up the message
 * thread. The web addresses start from one root shared under a lock, which setSiteRoot replaces
 * only after checking the new one. A WebRequest starts its own thread when it is constructed,
 * makes one request there and posts the outcome back to the message loop. sendInBackground keeps
 * its requests in a list used on the message thread, until they have answered or the program shuts
 * down.
 */
#include "MakerSite.h"

#include <juce_events/juce_events.h>

#include <mutex>

namespace corvane::maker
{
namespace
{
    // The requests sent with sendInBackground; the framework deletes the list at its
    // shut-down, after the message loop, which waits for each one still running.
    class BackgroundRequests : public juce::DeletedAtShutdown
    {
    public:
        // Clears the instance pointer before running is destroyed, so a lookup from then on finds
        // no list.
        ~BackgroundRequests() override { clearSingletonInstance(); }

        juce::OwnedArray<WebRequest> running;

        JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (BackgroundRequests)
    };

    JUCE_IMPLEMENT_SINGLETON (BackgroundRequests)

    std::mutex rootLock;
    juce::String siteRoot { defaultSiteRoot };

    // "localhost", "[::1]" or a dotted IPv4 address 127.x.x.x.
    bool isLoopbackHost (const juce::String& host)
    {
        if (host == "localhost" || host == "[::1]")
            return true;

        const auto parts = juce::StringArray::fromTokens (host, ".", {});
        if (parts.size() != 4 || parts[0] != "127")
            return false;

        for (const auto& part : parts)
            if (part.isEmpty() || part.length() > 3 || ! part.containsOnly ("0123456789") || part.getIntValue() > 255)
                return false;

        return true;
    }
} // namespace

juce::String getSiteRoot()
{
    const std::scoped_lock lock (rootLock);
    return siteRoot;
}

bool setSiteRoot (const juce::String& root)
{
    // Blank input brings back the default root.
    auto candidate = root.trim();
    if (candidate.isEmpty())
        candidate = defaultSiteRoot;

    while (candidate.endsWithChar ('/'))
        candidate = candidate.dropLastCharacters (1);

    const auto lower = candidate.toLowerCase();
    bool accepted = false;

    if (lower.startsWith ("https://"))
        accepted = lower.length() > 8;
    else if (lower.startsWith ("http://"))
        accepted = isLoopbackHost (lower.substring (7).upToFirstOccurrenceOf ("/", false, false).upToLastOccurrenceOf (":", false, false));

    // A root with a path, query or user part would change where the paths go.
    const auto afterScheme = candidate.fromFirstOccurrenceOf ("://", false, false);
    if (afterScheme.containsAnyOf ("/?#@ "))
        accepted = false;

    // A refused root leaves the one in use unchanged.
    if (! accepted)
        return false;

    const std::scoped_lock lock (rootLock);
    siteRoot = candidate;
    return true;
}

juce::String getPageUrl (const juce::String& path)
{
    return getSiteRoot() + path;
}

juce::String percentEncode (const juce::String& text)
{
    static const char* hex = "0123456789ABCDEF";
    juce::String out;

    // Works on the UTF-8 bytes, so a character outside ASCII becomes several escapes: "é" is C3 A9
    // and comes out as "%C3%A9". The unsigned copy keeps both hex indices within 0 to 15.
    for (auto* p = text.toRawUTF8(); *p != 0; ++p)
    {
        const auto c = (unsigned char) *p;

        if (juce::CharacterFunctions::isLetterOrDigit ((char) c) && c < 128)
            out << (char) c;
        else if (c == '-' || c == '.' || c == '_' || c == '~')
            out << (char) c;
        else
            out << '%' << hex[c >> 4] << hex[c & 15];
    }

    return out;
}

juce::String getSupportMailUrl (const juce::String& productName, const juce::String& systemName)
{
    // The wording is kept as it always was: two spaces before "Platform" and an empty
    // placeholder for further details after the system's name.
    const auto subject = "Request For Service : " + productName + "  Platform : " + systemName + " " + juce::String();
    return "mailto:" + juce::String (supportAddress) + "?Subject=" + percentEncode (subject) + "&Body=" + percentEncode (" ");
}

juce::String getSignupRequestUrl (const juce::String& email, const juce::String& message)
{
    return getPageUrl ("/style/js/newsletterparams.php") + "?email=" + percentEncode (email) + "&message=" + percentEncode (message);
}

juce::String getNewsletterRequestUrl (const juce::String& email, const juce::String& productName)
{
    return getSignupRequestUrl (email, "InApp Email Signup:" + productName);
}

juce::URL getCrashReportUpload (const juce::File& dump, const juce::String& productName, const juce::String& systemInfo)
{
    // The size is taken before the read and compared after it, so a dump that changes length in
    // between is not sent half read. The empty URL returned on failure makes run() report failure
    // without connecting.
    const auto size = dump.getSize();
    juce::MemoryBlock contents;
    if (! dump.existsAsFile() || size <= 0 || size > maxCrashDumpBytes || ! dump.loadFileAsData (contents) || (juce::int64) contents.getSize() != size)
        return {};

    return juce::URL (getPageUrl ("/style/js/emailcrashvtwo.php"))
        .withParameter ("message", productName)
        .withParameter ("filename", dump.getFileName())
        .withParameter ("sysinfo", systemInfo)
        .withDataToUpload ("crashdump", dump.getFileName(), contents, "text/plain");
}

//==============================================================================
WebRequest::WebRequest (const juce::String& requestUrl, int timeout, std::function<void (bool)> whenDone)
    : juce::Thread ("SubmitEmailThread"), url (juce::URL::createWithoutParsing (requestUrl)), post (false), timeoutMs (timeout), done (std::move (whenDone))
{
    // Started only in the body, when the members run() reads are already set.
    startThread (juce::Thread::Priority::low);
}

// Takes a URL object whose parameters and upload data travel in the body of a POST.
WebRequest::WebRequest (const juce::URL& postUrl, int timeout, std::function<void (bool)> whenDone)
    : juce::Thread ("SxInfoWizardControllerEmailThread"), url (postUrl), post (true), timeoutMs (timeout), done (std::move (whenDone))
{
    startThread (juce::Thread::Priority::low);
}

WebRequest::~WebRequest()
{
    *alive = false;
    // The request ends by itself within its time-out.
    stopThread (-1);
}

void sendInBackground (const juce::String& url, int timeoutMs, std::function<void (bool)> done)
{
    // The order below relies on this thread: the request is already running before self and the
    // list know it, but its answer cannot be delivered until this function has returned to the
    // message loop.
    JUCE_ASSERT_MESSAGE_THREAD
    auto self = std::make_shared<WebRequest*> (nullptr);
    auto* request = new WebRequest (url, timeoutMs, [self, whenDone = std::move (done)] (bool succeeded)
                                    {
                                        if (whenDone)
                                            whenDone (succeeded);

                                        // Deletes the request this answer belongs to. That is
                                        // possible from here because the posted message holds its
                                        // own copy of this callback, so the running code does not
                                        // go away with the WebRequest. After shut-down there is no
                                        // list and nothing to remove.
                                        if (auto* list = BackgroundRequests::getInstanceWithoutCreating())
                                            list->running.removeObject (*self); });
    // The answer arrives through the message loop, so not before this.
    *self = request;
    BackgroundRequests::getInstance()->running.add (request);
}

void WebRequest::run()
{
    int status = 0;
    bool succeeded = false;

    // Redirects are not followed, so a 302 stays the final status and counts as a failure below.
    const auto options = juce::URL::InputStreamOptions (post ? juce::URL::ParameterHandling::inPostData : juce::URL::ParameterHandling::inAddress)
                             .withConnectionTimeoutMs (timeoutMs)
                             .withStatusCode (&status)
                             .withNumRedirectsToFollow (0);

    if (url.isEmpty())
        status = 0;
    else if (auto stream = url.createInputStream (options))
    {
        // The answer is not used, only read to its end (bounded: a sign-up answer is small).
        juce::MemoryBlock discarded;
        // Reads at most 65536 bytes; success depends on the status alone, not on what was read.
        stream->readIntoMemoryBlock (discarded, 1 << 16);
        succeeded = status >= 200 && status < 300;
    }

    // The message carries copies of the flag, the callback and the result and never touches this
    // object, which may be deleted before it is delivered. The destructor clears the shared flag,
    // and then the callback is skipped.
    juce::MessageManager::callAsync ([flag = alive, callback = done, succeeded]
                                     {
                                         if (*flag && callback)
                                             callback (succeeded); });
}

} // namespace corvane::maker

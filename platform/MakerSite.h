#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

// The maker's web presence: the site's pages, the support mail and the newsletter
// request. Every address is built here so that nothing else joins URL text.
namespace corvane::maker
{
// The site root, "https://zendriworks.example" unless overridden. An e-mail address
// must not travel in clear, so an override is accepted only for https or for plain
// http to a loopback host (the tests' own server); false, leaving the root as it was,
// otherwise. An empty URL restores the default.
juce::String getSiteRoot();
bool setSiteRoot (const juce::String& root);

inline constexpr const char* defaultSiteRoot = "https://zendriworks.example";
inline constexpr const char* supportAddress = "support@zendriworks.example";
inline constexpr const char* socialPageUrl = "https://social.example/zendriworks";

// The root followed by path, which starts with "/".
juce::String getPageUrl (const juce::String& path);

// Percent-encodes every byte of the text's UTF-8 form except A-Z a-z 0-9 - . _ ~
juce::String percentEncode (const juce::String& text);

// "mailto:" link to the support address whose subject names the product and the
// system; subject and body are encoded, so "&" in the product name stays in it.
juce::String getSupportMailUrl (const juce::String& productName, const juce::String& systemName);

// The newsletter request: the sign-up page of the site with the address and the
// message as encoded query values, "email" first.
juce::String getSignupRequestUrl (const juce::String& email, const juce::String& message);

// The application's own sign-up: the message is "InApp Email Signup:" + product name.
juce::String getNewsletterRequestUrl (const juce::String& email, const juce::String& productName);

// The crash-report upload: a POST to the site's report page with the fields
// "message" (product name), "filename", "sysinfo" and the dump as the file part
// "crashdump". Invalid (empty) when the dump cannot be read or is larger than
// maxCrashDumpBytes.
juce::URL getCrashReportUpload (const juce::File& dump, const juce::String& productName, const juce::String& systemInfo);
inline constexpr juce::int64 maxCrashDumpBytes = 32 * 1024 * 1024;

// One GET request on a worker thread with a time-out, so the user interface never
// waits for the server. done runs on the message thread with true for a 2xx answer;
// it is not called once the request object has been destroyed.
class WebRequest : private juce::Thread
{
public:
    WebRequest (const juce::String& url, int timeoutMs, std::function<void (bool)> done);
    // A POST of the URL's parameters and uploads (multipart when it has uploads).
    WebRequest (const juce::URL& postUrl, int timeoutMs, std::function<void (bool)> done);
    ~WebRequest() override;

    bool isRunning() const { return isThreadRunning(); }

private:
    void run() override;

    const juce::URL url;
    const bool post;
    const int timeoutMs;
    std::function<void (bool)> done;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    JUCE_DECLARE_NON_COPYABLE (WebRequest)
};

// A GET request like WebRequest's that needs no owner: it runs to its end even when its
// starter has gone meanwhile, done runs on the message thread, then the request is let
// go. Requests still running at shut-down are waited for (within their time-out).
// Message thread only.
void sendInBackground (const juce::String& url, int timeoutMs, std::function<void (bool)> done);

} // namespace corvane::maker

// The maker's addresses and the newsletter request against a server of the test's own.

#include "platform/MakerSite.h"
#include "LoopbackServer.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <optional>

using namespace corvane;
using namespace corvane::test;

namespace
{
// Puts the default site back whatever the test set.
struct SiteRootGuard
{
    // An empty root brings the default back. The root outlives a test, and a destructor resets it
    // even when a failed ASSERT leaves the test early.
    ~SiteRootGuard() { maker::setSiteRoot ({}); }
};
} // namespace

TEST (MakerSite, PercentEncodingKeepsOnlyUnreservedCharacters)
{
    // A space becomes %20 and not "+", and a real plus sign becomes %2B, so the two cannot be
    // confused when the text is decoded. The quotes, dollar sign and backtick are encoded as well.
    const std::pair<const char*, const char*> cases[] = {
        { "Corvane Black & White", "Corvane%20Black%20%26%20White" },
        { "a-b_c.d~e", "a-b_c.d~e" },
        { "x+y=z?&#/:%", "x%2By%3Dz%3F%26%23%2F%3A%25" },
        { "\"$(touch x)`", "%22%24%28touch%20x%29%60" },
        { "", "" },
    };

    for (const auto& [text, encoded] : cases)
        EXPECT_EQ (maker::percentEncode (text), encoded) << text;

    // Non-ASCII text goes as its UTF-8 bytes.
    EXPECT_EQ (maker::percentEncode (juce::String (juce::CharPointer_UTF8 ("\xc3\xa9"))), "%C3%A9");
}

TEST (MakerSite, SupportMailKeepsTheWholeSubjectInOneField)
{
    // The product name holds an "&" on purpose: left as it is, it would end the subject field in
    // the middle of the name, so it has to arrive as %26.
    const auto url = maker::getSupportMailUrl ("Corvane Black & White", "Linux");

    EXPECT_EQ (url, "mailto:support@zendriworks.example?Subject=Request%20For%20Service%20%3A%20Corvane%20Black%20%26%20White"
                    "%20%20Platform%20%3A%20Linux%20&Body=%20");
    // One "&" only: the one before the body.
    EXPECT_EQ (url.indexOfChar ('&'), url.lastIndexOfChar ('&'));
}

TEST (MakerSite, OnlySafeRootsReplaceTheSite)
{
    SiteRootGuard guard;
    EXPECT_EQ (maker::getSiteRoot(), "https://zendriworks.example");

    const std::pair<const char*, bool> cases[] = {
        { "https://other.example", true },
        { "https://other.example/", true },
        { "http://127.0.0.1:8080", true },
        { "http://localhost:8080", true },
        // The address would travel in clear, or the paths would go somewhere else.
        { "http://zendriworks.example", false },
        { "http://127.0.0.1.evil.example", false },
        { "http://127.evil.example", false },
        { "http://127.0.0.256", false },
        { "ftp://127.0.0.1", false },
        { "https://user@other.example", false },
        { "https://other.example/sub", false },
        { "https://", false },
        { "javascript:alert(1)", false },
    };

    for (const auto& [root, accepted] : cases)
    {
        // Back to the default before each row, so that a root accepted earlier cannot make a
        // refused one look accepted. A refused root has to leave the default in place.
        maker::setSiteRoot ({});
        EXPECT_EQ (maker::setSiteRoot (root), accepted) << root;
        EXPECT_EQ (maker::getSiteRoot() != "https://zendriworks.example", accepted) << root;
    }

    maker::setSiteRoot ("https://other.example/");
    // The slash at the end of the root is dropped when it is set, so joining it with a path that
    // starts with one gives a single slash.
    EXPECT_EQ (maker::getPageUrl ("/products.html"), "https://other.example/products.html");
}

TEST (MakerSite, NewsletterRequestReachesTheServerEncoded)
{
    SiteRootGuard guard;
    LoopbackServer server;
    ASSERT_TRUE (server.isListening());
    ASSERT_TRUE (maker::setSiteRoot (server.getRoot()));
    server.setReply ("/style/js/newsletterparams.php", 200, "ok");

    std::optional<bool> result;
    // The callback writes to result by reference. The request is declared after it and so is
    // destroyed first, and a destroyed request no longer calls back.
    maker::WebRequest request (maker::getNewsletterRequestUrl ("a+b@example.com", "Corvane Black & White"), hangGuardMs, [&] (bool ok)
                               { result = ok; });

    // The caller is not held up: the answer arrives through the message loop.
    EXPECT_FALSE (result.has_value());
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return result.has_value(); },
                                      hangGuardMs));
    EXPECT_TRUE (*result);
    ASSERT_EQ (server.getRequests().size(), 1);
    // The server sees the address still encoded: the plus sign in the mail address arrives as %2B,
    // the at sign as %40 and the colon before the product name as %3A.
    EXPECT_EQ (server.getRequests()[0], "/style/js/newsletterparams.php?email=a%2Bb%40example.com&message=InApp%20Email%20Signup%3ACorvane%20Black%20%26%20White");
}

TEST (MakerSite, RequestsFailOnErrorsAndTimeOutOnSilence)
{
    SiteRootGuard guard;

    struct Case
    {
        const char* name;
        bool answers;
        int status;
    };

    const Case cases[] = {
        { "not found", true, 404 },
        { "server error", true, 500 },
        { "never answers", false, 200 },
    };

    for (const auto& c : cases)
    {
        LoopbackServer server (c.answers);
        server.setReply ("/style/js/newsletterparams.php", c.status, "no");
        ASSERT_TRUE (maker::setSiteRoot (server.getRoot()));

        // Only the silent server's case waits for the time-out; the others must fail on
        // their answer, however long it takes to come.
        std::optional<bool> result;
        maker::WebRequest request (maker::getNewsletterRequestUrl ("a@example.com", "P"), c.answers ? hangGuardMs : 1000, [&] (bool ok)
                                   { result = ok; });

        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return result.has_value(); },
                                          hangGuardMs))
            << c.name;
        // An error status and a time-out look the same to the caller: one call with false.
        EXPECT_FALSE (*result) << c.name;
    }

    // Nothing listening at all.
    ASSERT_TRUE (maker::setSiteRoot ("http://127.0.0.1:1"));
    std::optional<bool> result;
    maker::WebRequest request (maker::getNewsletterRequestUrl ("a@example.com", "P"), 1000, [&] (bool ok)
                               { result = ok; });
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return result.has_value(); },
                                      hangGuardMs));
    EXPECT_FALSE (*result);
}

TEST (MakerSite, DestroyedRequestReportsNothing)
{
    SiteRootGuard guard;
    LoopbackServer server;
    server.setReply ("/style/js/newsletterparams.php", 200, "ok");
    ASSERT_TRUE (maker::setSiteRoot (server.getRoot()));

    // Declared outside the inner scope, so that a callback coming after the request's end would
    // still have a valid variable to set and the test would notice it.
    bool called = false;
    {
        maker::WebRequest request (maker::getNewsletterRequestUrl ("a@example.com", "P"), 5000, [&] (bool)
                                   { called = true; });
    }

    // The request has ended with its destruction; whatever it posted comes before this
    // marker and finds its owner gone.
    bool marker = false;
    juce::MessageManager::callAsync ([&]
                                     { marker = true; });
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return marker; },
                                      hangGuardMs));
    EXPECT_FALSE (called);
}

TEST (MakerSite, ABackgroundRequestNeedsNoOwnerAndCarriesItsMessageAsGiven)
{
    SiteRootGuard guard;

    for (const int status : { 200, 500 })
    {
        LoopbackServer server;
        server.setReply ("/style/js/newsletterparams.php", status, "ok");
        ASSERT_TRUE (maker::setSiteRoot (server.getRoot()));

        std::optional<bool> result;
        // There is no request object to hold or destroy here, so nothing cancels the callback. The
        // test has to wait for it before result goes out of scope.
        maker::sendInBackground (maker::getSignupRequestUrl ("a@b.example", "Corvane Black & White"), hangGuardMs, [&] (bool ok)
                                 { result = ok; });

        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return result.has_value(); },
                                          hangGuardMs))
            << status;
        EXPECT_EQ (*result, status == 200);
        // The request is the same whether the server answers 200 or 500. Its message is the bare
        // product name, without the "InApp Email Signup:" that the newsletter address puts before
        // it.
        EXPECT_EQ (server.getRequests(), juce::StringArray ("/style/js/newsletterparams.php?email=a%40b.example&message=Corvane%20Black%20%26%20White"));
    }
}

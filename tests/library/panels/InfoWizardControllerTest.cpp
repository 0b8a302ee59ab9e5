// The information wizard on the program's real main window, with its sign-up sent
// to a server of the test's own.

#include "app/LoopbackServer.h"
#include "library/host/LibraryTestHost.h"
#include "library/panels/SxInfoWizardController.h"
#include "library/panels/SxSmallDialogs.h"
#include "widgets/SxImageComponents.h"

#include <gtest/gtest.h>

using corvane::test::LibraryHost;
using corvane::test::LibraryHostFixture;
using corvane::test::LoopbackServer;

namespace
{
// Shared by the tests that set the server's reply, so that the reply is attached to the path the
// wizard asks for.
constexpr const char* signUpPath = "/style/js/newsletterparams.php";

// Gives each page its own grey so that the pages differ: of three, page 0 is black, page 1 one
// third bright and page 2 two thirds. The size matches the 680 by 460 that open passes to show.
std::vector<juce::Image> makePages (int count)
{
    std::vector<juce::Image> pages;
    for (int i = 0; i < count; ++i)
    {
        juce::Image page (juce::Image::RGB, 680, 460, false);
        page.clear (page.getBounds(), juce::Colour::greyLevel ((float) i / (float) count));
        pages.push_back (page);
    }
    return pages;
}

// Opens wizards over a main window that already holds a picture, and follows the current one
// through a safe pointer. That pointer turns null when the wizard is deleted, which is how closing
// is detected without touching a dead component.
struct WizardFixture : LibraryHostFixture
{
    void SetUp() override
    {
        LibraryHostFixture::SetUp();
        ASSERT_TRUE (host.openPicture());
    }

    SxInfoWizardController* open (int pageCount, const juce::String& name = "welcome", const juce::String& url = {}, bool force = false)
    {
        // The result is null when the wizard refuses to open, which happens for a name already
        // seen unless force is set. The safe pointer then becomes null as well.
        auto* shown = SxInfoWizardController::show (makePages (pageCount), name, force, url, 680.0f, 460.0f);
        wizard = shown;
        return shown;
    }

    bool closed()
    {
        // Both conditions are needed before the next step: the wizard must be deleted, and no
        // modal component may be left to swallow later clicks.
        return host.runUntil ([this]
                              { return wizard == nullptr && juce::Component::getCurrentlyModalComponent() == nullptr; });
    }

    // A point of the picture, above the button bar.
    juce::Point<float> onPicture() const { return { 100.0f, 100.0f }; }

    // Looks inside the current wizard, so it may be called only while one is open.
    juce::Component* child (const juce::String& name) { return LibraryHost::find (*wizard, name); }

    // The default tells a missing key from a stored one: asked with true, an answer of false can
    // only come from the settings.
    bool keyReads (const juce::String& key, bool byDefault) { return host.main().getUserSettings()->getBoolValue (key, byDefault); }

    juce::Component::SafePointer<SxInfoWizardController> wizard;
};

// The sign-up controls a page would show.
struct SignUp
{
    explicit SignUp (SxInfoWizardController& wizard)
    {
        editor = new juce::TextEditor ("emailEditor");
        submit = new juce::TextButton ("Sign Up");
        note = new juce::Label ("note", "Hear about new looks");
        // The controls are handed over before they get bounds, since their positions are meant in
        // the wizard's own coordinates.
        wizard.setSignUpComponents (editor, submit, note, nullptr);
        editor->setBounds (200, 400, 200, 24);
        submit->setBounds (410, 400, 80, 24);
        note->setBounds (200, 370, 200, 24);
        // The @ is there to show up encoded in the request that the server records.
        editor->setText ("a@b.example");
    }

    juce::TextEditor* editor;
    juce::TextButton* submit;
    juce::Label* note;
};
} // namespace

TEST_F (WizardFixture, OnePageHasNoWayToPageAndAClickOnThePictureCloses)
{
    auto& main = host.main();
    ASSERT_NE (open (1), nullptr);

    EXPECT_EQ (wizard->getParentComponent(), &main);
    EXPECT_EQ (wizard->getWidth(), 680);
    // 460 for the picture and 35 for the button bar below it.
    EXPECT_EQ (wizard->getHeight(), 495);
    EXPECT_TRUE (wizard->isCurrentlyModal (false));
    EXPECT_EQ (child ("wizardPageHolderComp"), nullptr);
    EXPECT_EQ (child ("rightButton"), nullptr);
    EXPECT_EQ (child ("leftButton"), nullptr);
    EXPECT_EQ (child ("urlButton"), nullptr);

    // With a single page the first page is also the last, so the click that would turn the page
    // closes the wizard instead.
    host.click (*wizard, onPicture());
    EXPECT_TRUE (closed());
    EXPECT_TRUE (main.areMainControlsEnabled());
}

TEST_F (WizardFixture, ThreePagesStepByArrowsAndPictureClicksButNotByTheBar)
{
    ASSERT_NE (open (3), nullptr);
    auto* holder = child ("wizardPageHolderComp");
    ASSERT_NE (holder, nullptr);
    EXPECT_EQ (holder->getWidth(), 47);
    EXPECT_EQ (holder->getNumChildComponents(), 3);

    auto& left = *wizard->pageControls.leftButton;
    auto& right = *wizard->pageControls.rightButton;
    // Compares dots by the pixel at their centre, so the test needs no knowledge of the colours: a
    // lit and an unlit dot differ, two unlit ones agree.
    const auto litDot = [this] (int page)
    {
        auto* dot = dynamic_cast<juce::ImageComponent*> (wizard->pageControls.indicators[page]);
        return dot->getImage().getPixelAt (dot->getImage().getWidth() / 2, dot->getImage().getHeight() / 2);
    };

    EXPECT_FALSE (left.isEnabled());
    EXPECT_TRUE (right.isEnabled());
    EXPECT_NE (litDot (0), litDot (1));

    host.triggerClick (right);
    EXPECT_EQ (wizard->currentPage, 1);
    EXPECT_TRUE (left.isEnabled());
    // Page 1 is now current, so dots 0 and 2 must both be unlit and look the same.
    EXPECT_EQ (litDot (0), litDot (2));

    // The bar under the picture takes no clicks of its own.
    host.click (*wizard, { 200.0f, (float) wizard->getHeight() - 5.0f });
    EXPECT_EQ (wizard->currentPage, 1);

    host.click (*wizard, onPicture());
    EXPECT_EQ (wizard->currentPage, 2);
    EXPECT_FALSE (right.isEnabled());
    // Triggers the disabled arrow on purpose: it must neither run past the last page nor close the
    // wizard as a click on the picture would.
    host.triggerClick (right);
    EXPECT_EQ (wizard->currentPage, 2);

    host.triggerClick (left);
    EXPECT_EQ (wizard->currentPage, 1);
    // The first click goes from page 1 to page 2, the second finds no page left and closes.
    host.click (*wizard, onPicture());
    host.click (*wizard, onPicture());
    EXPECT_TRUE (closed());
}

TEST_F (WizardFixture, TheLinkOpensAPageOrTheProductInformation)
{
    auto& main = host.main();

    // The word infoPage is handled as a command that shows the product information; other text is
    // opened as an address. Each pass checks that the other route stayed unused.
    for (const juce::String url : { "infoPage", "https://zendriworks.example/tips.html" })
    {
        SCOPED_TRACE (url);
        main.openedUrls.clear();
        main.productInfoShown = 0;
        // Forced, because both passes use the same name and the second would otherwise not open.
        ASSERT_NE (open (2, "link", url, true), nullptr);
        auto* link = dynamic_cast<juce::Button*> (child ("urlButton"));
        ASSERT_NE (link, nullptr);
        EXPECT_TRUE (link->isVisible());

        host.triggerClick (*link);
        EXPECT_EQ (main.productInfoShown, url == "infoPage" ? 1 : 0);
        EXPECT_EQ (main.openedUrls, url == "infoPage" ? juce::StringArray() : juce::StringArray (url));
        // The wizard stays.
        EXPECT_NE (wizard, nullptr);

        // A point near the main window's corner, outside the wizard, so the click counts as a
        // dismissal.
        host.click (main, { 3.0f, 3.0f });
        EXPECT_TRUE (closed());
    }
}

TEST_F (WizardFixture, EachNameOpensOnceUnlessForced)
{
    const juce::String key = "SxInfoWizardControllerShouldOpen_tour";
    EXPECT_TRUE (keyReads (key, true));
    ASSERT_NE (open (2, "tour"), nullptr);
    // The name is marked as seen on opening, not on closing, so it is already stored while the
    // wizard is still up.
    EXPECT_FALSE (keyReads (key, true));
    host.click (host.main(), { 3.0f, 3.0f });
    ASSERT_TRUE (closed());

    EXPECT_EQ (open (2, "tour"), nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    ASSERT_NE (open (2, "tour", {}, true), nullptr);
    // Forcing gets round the stored answer but does not reset it.
    EXPECT_FALSE (keyReads (key, true));
    wizard->mouseUpAttemptWhenModal();
    EXPECT_TRUE (closed());
}

TEST_F (WizardFixture, ADroppedFileClosesTheWizardAndReachesTheMainComponent)
{
    auto& main = host.main();
    ASSERT_NE (open (2), nullptr);
    // Emptied so that the checks below see this drop alone.
    main.drops.clear();
    main.dragQuestions.clear();

    // The drop is aimed at a point of the wizard but given in the main component's coordinates,
    // the same ones in which it must arrive there.
    const auto at = main.getLocalPoint (wizard.getComponent(), juce::Point<int> (300, 200));
    EXPECT_TRUE (host.dropFiles ({ "/tmp/photo.jpg", "/tmp/other.png" }, at));

    EXPECT_TRUE (closed());
    EXPECT_TRUE (main.dragQuestions.contains ("/tmp/photo.jpg|/tmp/other.png"));
    ASSERT_EQ (main.drops.size(), 1u);
    EXPECT_EQ (main.drops[0].files, juce::StringArray ("/tmp/photo.jpg", "/tmp/other.png"));
    EXPECT_EQ (main.drops[0].at, at);
}

TEST_F (WizardFixture, ASignUpReachesTheServerEncodedAndCountsOnlyWhenItAnswersWell)
{
    auto& main = host.main();

    struct Case
    {
        const char* name;
        bool answers;
        int status;
        bool registered;
    };

    // A registration needs an answer and a good status. The silent server has status 200 set too,
    // but never sends it, so that case must fail through the time-out.
    const Case cases[] = {
        { "accepted", true, 200, true },
        { "server error", true, 500, false },
        { "silent", false, 200, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Removes the result of the pass before; otherwise the accepted case would make the
        // failing ones look registered.
        main.getUserSettings()->removeValue (SxInfoWizardController::signedUpKey);
        LoopbackServer server (c.answers);
        ASSERT_TRUE (server.isListening());
        server.setReply (signUpPath, c.status, "ok");
        ASSERT_TRUE (host.setNetworkHost (server.getRoot()));

        ASSERT_NE (open (2, "signup", {}, true), nullptr);
        // Only the silent server's case waits for the time-out.
        wizard->signUpTimeoutMs = c.answers ? corvane::test::hangGuardMs : 600;
        // The controls' fade stands still, to be seen under way however slow the machine.
        ASSERT_FALSE (wizard->animator.isAnimating());
        // The clock always reads 1000, so a fade that starts never gets any further and
        // isAnimating stays true until it is checked.
        wizard->animator.setClock ([]
                                   { return juce::uint32 { 1000 }; });
        SignUp signUp (*wizard);

        host.triggerClick (*signUp.submit);

        // The user interface goes on while the request runs.
        bool loopRan = false;
        juce::MessageManager::callAsync ([&loopRan]
                                         { loopRan = true; });
        ASSERT_TRUE (host.runUntil ([&]
                                    { return loopRan; }));

        ASSERT_TRUE (host.runUntil ([this]
                                    { return child (SxInfoWizardController::fadeMessageName) != nullptr; }));
        auto* message = dynamic_cast<SxAlertFadeMessage*> (child (SxInfoWizardController::fadeMessageName));
        ASSERT_NE (message, nullptr);
        EXPECT_EQ (message->label->getText(), c.registered ? "Registered" : "Sign-up failed");
        // Read with a default of false, so a failed sign-up passes whether the key is missing or
        // stored as false.
        EXPECT_EQ (main.getUserSettings()->getBoolValue (SxInfoWizardController::signedUpKey, false), c.registered);
        // The sign-up controls go away only after a registration.
        EXPECT_EQ (wizard->animator.isAnimating (signUp.editor), c.registered);
        EXPECT_EQ (wizard->animator.isAnimating (signUp.note), c.registered);

        // Exactly one request, also after an error or a time-out: the wizard does not try again by
        // itself.
        ASSERT_EQ (server.getRequests().size(), 1);
        // The address and the product name are both escaped: @ becomes %40, a space %20 and &
        // becomes %26. A bare & would end the message parameter early.
        EXPECT_EQ (server.getRequests()[0], "/style/js/newsletterparams.php?email=a%40b.example&message=Corvane%20Black%20%26%20White");

        wizard->mouseUpAttemptWhenModal();
        ASSERT_TRUE (closed());
    }
}

TEST_F (WizardFixture, ReturnInTheEditorSignsUpAndAWizardClosedMeanwhileIsLeftAlone)
{
    auto& main = host.main();
    LoopbackServer server;
    server.setReply (signUpPath, 200, "ok");
    ASSERT_TRUE (host.setNetworkHost (server.getRoot()));

    ASSERT_NE (open (1, "signup", {}, true), nullptr);
    SignUp signUp (*wizard);
    // Typed into the editor, whichever window has the system's focus.
    EXPECT_TRUE (signUp.editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (host.runUntil ([&]
                                { return server.getRequests().size() == 1; }));
    // Waits until the first answer has been dealt with. Were its key still to be written after the
    // removal below, the last check could pass without the second sign-up.
    ASSERT_TRUE (host.runUntil ([this]
                                { return child (SxInfoWizardController::fadeMessageName) != nullptr; }));

    // Closed before the answer is handled: the registration still counts.
    main.getUserSettings()->removeValue (SxInfoWizardController::signedUpKey);
    wizard->submitEmail();
    wizard->mouseUpAttemptWhenModal();
    ASSERT_TRUE (closed());
    // Watches the settings rather than the wizard, which is gone by now.
    ASSERT_TRUE (host.runUntil ([&]
                                { return main.getUserSettings()->getBoolValue (SxInfoWizardController::signedUpKey, false); }));
    EXPECT_EQ (server.getRequests().size(), 2);
}

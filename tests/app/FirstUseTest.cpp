#include "AppTestSupport.h"
#include "framework_changes/SettingsFile.h"
#include "support/ResourceLimits.h"
#include "widgets/SxAlertComponent.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using corvane::test::runMessageLoopUntil;
using corvane::test::TempFolder;
using corvane::test::writePicture;

namespace
{
// The product component with its real alerts and a counted picture chooser.
class FeedbackComponent : public corvane::test::TestAppComponent
{
public:
    void showFailure (const juce::String& title, const juce::String& message) override { GenericAppComponent::showFailure (title, message); }
    void chooseAndOpenPicture() override { ++chooserRequests; }

    int chooserRequests = 0;
};

template <typename T>
T* findChildOfType (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<T*> (child))
            return typed;
    return nullptr;
}

struct FeedbackWindow
{
    FeedbackWindow()
        : window ("test", juce::Colours::black, juce::DocumentWindow::allButtons, true)
    {
        component.initialiseSettings();
        component.setSize (1000, 700);
        window.setContentNonOwned (&component, true);
        window.setVisible (true);
    }

    ~FeedbackWindow()
    {
        for (auto* alert : alerts())
            delete alert;
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);

        component.shutdown();
        window.clearContentComponent();
    }

    juce::Array<SxAlertComponent*> alerts()
    {
        juce::Array<SxAlertComponent*> found;
        for (auto* child : component.getChildren())
            if (auto* alert = dynamic_cast<SxAlertComponent*> (child))
                found.add (alert);
        return found;
    }

    juce::StringArray alertTexts()
    {
        juce::StringArray texts;
        for (auto* alert : alerts())
            if (auto* text = findChildOfType<SxAlertPaintComponent> (*alert))
                texts.add (text->message);
        return texts;
    }

    // A press and release at a point of a component, as the windowing system
    // delivers them.
    void click (juce::Component& target, juce::Point<int> local)
    {
        auto* peer = window.getPeer();
        const auto at = window.getLocalPoint (&target, local).toFloat();
        const auto time = juce::Time::currentTimeMillis();
        juce::Desktop::setMousePosition (window.localPointToGlobal (at).roundToInt());
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(), juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time + 20);
    }

    juce::DocumentWindow window;
    FeedbackComponent component;
};

// How far the shown picture's centre lies from the view's centre, and whether its
// zoom is the one that fits it into the view.
struct Shown
{
    juce::Point<float> centreOffset;
    bool fitted;
};

Shown describe (const GenericAppDocument& view)
{
    const auto& picture = view.getDisplayedFrameworkImage();
    const auto W = (float) picture.getWidth(), H = (float) picture.getHeight();
    const auto vw = (float) view.getWidth(), vh = (float) view.getHeight();
    const auto fit = juce::jmin (vw * 0.95f / W, vh * 0.95f / H);
    return { { view.offsetX + W * view.zoom * 0.5f - vw * 0.5f, view.offsetY + H * view.zoom * 0.5f - vh * 0.5f },
             std::abs (view.zoom - fit) < fit * 1.0e-4f };
}
} // namespace

TEST (FirstUse, TheDropBoxSaysWhatToDoAndAClickAsksForTheChooser)
{
    FeedbackWindow test;
    auto* view = test.component.getDocument();
    auto* box = view->getPlaceholder();
    ASSERT_NE (box, nullptr);
    ASSERT_TRUE (box->isShowing());

    // The caption sits below the icon, inside the dashed frame.
    auto* caption = findChildOfType<juce::Label> (*box);
    ASSERT_NE (caption, nullptr);
    EXPECT_EQ (caption->getText(), GenericAppDocument::placeholderCaption);
    EXPECT_TRUE (caption->getText().containsIgnoreCase ("click"));
    EXPECT_TRUE (caption->isVisible());
    EXPECT_TRUE (box->getLocalBounds().contains (caption->getBounds()));
    EXPECT_GT (caption->getY(), box->getHeight() / 2);

    // A click on the caption or the icon reaches the chooser, once per click.
    test.click (*box, box->getLocalBounds().getCentre());
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return test.component.chooserRequests == 1; }));
    test.click (*caption, caption->getLocalBounds().getCentre());
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return test.component.chooserRequests >= 2; }));
    EXPECT_EQ (test.component.chooserRequests, 2);
}

TEST (FirstUse, AFittedPictureStaysFittedAndCentredAsTheWindowChanges)
{
    TempFolder folder;
    FeedbackWindow test;
    auto& component = test.component;
    ASSERT_TRUE (component.openFile (writePicture (folder.file ("wide.png"), 640, 400), false));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! component.isRendering(); },
                                      corvane::test::hangGuardMs));
    auto* view = component.getDocument();

    struct Case
    {
        int width, height;
        bool zoomedFirst; // the user zoomed in: the picture keeps its place instead
    };

    const Case cases[] = {
        { 1600, 1000, false },
        { 1100, 660, false },
        { 1900, 700, false },
        { 1000, 1200, false },
        { 1400, 900, true },
    };

    for (const auto& c : cases)
    {
        view->fitInWindow (false);
        const auto viewSizeBefore = view->getLocalBounds();
        float zoomBefore = view->zoom;

        if (c.zoomedFirst)
        {
            view->zoomIn();
            zoomBefore = view->zoom;
        }

        component.setSize (c.width, c.height);
        ASSERT_NE (view->getLocalBounds(), viewSizeBefore) << c.width << " x " << c.height;

        const auto shown = describe (*view);
        EXPECT_EQ (shown.fitted, ! c.zoomedFirst) << c.width << " x " << c.height;
        if (c.zoomedFirst)
        {
            EXPECT_EQ (view->zoom, zoomBefore);
        }

        EXPECT_LT (std::abs (shown.centreOffset.x), 0.5f) << c.width << " x " << c.height;
        EXPECT_LT (std::abs (shown.centreOffset.y), 0.5f) << c.width << " x " << c.height;
    }
}

TEST (FirstUse, AFailureNamesTheFileInAnAlertCentredOnTheMainWindow)
{
    TempFolder folder;
    FeedbackWindow test;
    auto& component = test.component;
    folder.file ("notes.jpg").replaceWithText ("not a picture");

    // Two failures in a row, the second while the first is still up.
    const std::pair<const char*, const char*> failures[] = {
        { "missing.png", "There is no file of that name." },
        { "notes.jpg", "It is not a picture that can be read" },
    };

    for (const auto& [name, why] : failures)
        EXPECT_FALSE (component.openFile (folder.file (name), false)) << name;

    const auto alerts = test.alerts();
    ASSERT_EQ (alerts.size(), 2);
    // Slid in, and resting: the timer that follows the slide pins each to the window's centre.
    const auto resting = [] (SxAlertComponent* a)
    { return ! a->animator.isAnimating (a) && ! a->isTimerRunning (1); };
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return resting (alerts[0]) && resting (alerts[1]); }));

    for (int i = 0; i < alerts.size(); ++i)
    {
        auto* alert = alerts[i];
        const auto& [name, why] = failures[i];
        EXPECT_EQ (alert->getName(), GenericAppComponent::failureAlertName);
        EXPECT_EQ (alert->getTopLevelComponent(), &test.window);
        EXPECT_TRUE (alert->isShowing());

        auto* text = findChildOfType<SxAlertPaintComponent> (*alert);
        ASSERT_NE (text, nullptr);
        EXPECT_TRUE (text->message.startsWith ("\"" + juce::String (name) + "\" could not be opened.")) << text->message;
        EXPECT_TRUE (text->message.contains (why)) << text->message;

        // In the main component's own coordinates: the window's screen position is
        // the X server's to report, and it may not have caught up yet.
        EXPECT_EQ (alert->getBounds().getCentreX(), component.getLocalBounds().getCentreX()) << name;
        EXPECT_EQ (alert->getY(), -25) << name;
    }

    // Still centred on the window after it changes size.
    test.window.setSize (1300, 800);
    ASSERT_NE (component.getWidth(), 1000);
    for (auto* alert : alerts)
        EXPECT_EQ (alert->getBounds().getCentreX(), component.getLocalBounds().getCentreX());

    // Each OK closes its alert, and the main component takes input again.
    for (auto* alert : alerts)
    {
        juce::Component::SafePointer<juce::Component> alive (alert);
        alert->buttonClicked (findChildOfType<juce::ImageButton> (*alert));
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return alive == nullptr; }));
    }
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

// A full disk: every save of the settings fails (they are saved 3 s after each change
// and at each move of the window). The alert comes once per streak of failures, one of
// the start-up once the window is up, and again only after a save succeeded; the file
// on the disk stays as it was.
TEST (FirstUse, SettingsThatCannotBeSavedAreToldOncePerStreak)
{
    corvane::test::TempHome home;
    FeedbackWindow test;
    auto& component = test.component;
    auto* settings = component.getUserSettings();
    ASSERT_TRUE (settings->save());
    juce::MemoryBlock before, after;
    ASSERT_TRUE (settings->getFile().loadFileAsData (before));
    const auto folder = settings->getFile().getParentDirectory();
    const auto namesBefore = corvane::test::namesIn (folder);

    const auto large = juce::String::repeatedString ("x", 10000);
    const auto saveOnAFullDisk = [&] (const juce::String& value)
    {
        const corvane::test::ScopedFileSizeLimit diskFull (4096);
        settings->setValue ("large", value);
        return settings->save();
    };
    const auto alertTexts = [&]
    { return test.alertTexts(); };
    const auto expected = "The settings could not be saved to \"" + settings->getFile().getFullPathName() + "\": the file is too large.";

    EXPECT_FALSE (saveOnAFullDisk (large));
    EXPECT_TRUE (alertTexts().isEmpty()) << "told once the start-up is over";
    component.GenericAppComponent::initialisationComplete();
    EXPECT_EQ (alertTexts(), juce::StringArray (expected));

    EXPECT_FALSE (saveOnAFullDisk (large + "y"));
    EXPECT_EQ (alertTexts().size(), 1) << "the same streak";
    ASSERT_TRUE (settings->getFile().loadFileAsData (after));
    EXPECT_TRUE (after == before);
    EXPECT_EQ (corvane::test::namesIn (folder), namesBefore) << "nothing left beside it";

    settings->removeValue ("large");
    ASSERT_TRUE (settings->save());
    EXPECT_FALSE (saveOnAFullDisk (large));
    EXPECT_EQ (alertTexts(), juce::StringArray (expected, expected));
}

// A settings file that cannot be read (of mode 0000, or another user's) is left as it is,
// and the user hears why once the window is up, as of a save that failed.
TEST (FirstUse, ASettingsFileThatCannotBeReadIsToldOnceTheStartUpIsOver)
{
    corvane::test::TempHome home;
    FeedbackWindow test;
    const auto unreadable = home.getHome().getChildFile ("Unreadable.plist");
    ASSERT_TRUE (unreadable.replaceWithText ("<PROPERTIES/>"));
    ASSERT_EQ (::chmod (unreadable.getFullPathName().toRawUTF8(), 0000), 0);

    {
        // Root reads any file: it opens this one as another user, whom the modes bind.
        struct AsAnotherUser
        {
            const bool root = ::geteuid() == 0;
            AsAnotherUser() { EXPECT_TRUE (! root || ::seteuid (65534) == 0); }
            ~AsAnotherUser() { EXPECT_TRUE (! root || ::seteuid (0) == 0); }
        } another;
        const corvane::SettingsFile settings (unreadable, 3000);
    }
    EXPECT_TRUE (test.alertTexts().isEmpty()) << "told once the start-up is over";

    test.component.GenericAppComponent::initialisationComplete();
    EXPECT_EQ (test.alertTexts(), juce::StringArray (corvane::describeReadFailure (unreadable, EACCES)));
    ASSERT_EQ (::chmod (unreadable.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (unreadable.loadFileAsString(), "<PROPERTIES/>");
}

TEST (FirstUse, WithNobodyToSeeAnAlertTheFailureGoesToStandardError)
{
    struct Case
    {
        const char* what;
        bool batch, onScreen;
    };

    for (auto c : { Case { "batch run", true, true }, Case { "no window", false, false } })
    {
        FeedbackWindow test;
        auto& component = test.component;
        if (c.batch)
            component.recordBatchRequest ({ true, "in.jpg", "out.png" });
        if (! c.onScreen)
            test.window.removeFromDesktop();

        testing::internal::CaptureStderr();
        component.showFailure ("Open Image", "\"in.jpg\" could not be opened.");
        const auto err = testing::internal::GetCapturedStderr();

        EXPECT_TRUE (test.alerts().isEmpty()) << c.what;
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << c.what;
        EXPECT_NE (err.find ("\"in.jpg\" could not be opened."), std::string::npos) << c.what << ": " << err;
    }
}

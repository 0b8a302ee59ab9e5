// Hosts that open the program as an external editor on a picture file (modes 3, 4
// and 8): the edited picture goes back over that file, mode 8 keeps its settings in
// a container beside it, and quitting asks "Quit or Apply?" first. Switched on here
// through a test product; this product keeps host mode off.

#include "UiTestSupport.h"

#include "app/HostExchange.h"
#include "image/SxContainerFile.h"
#include "widgets/SxAlertComponent.h"
#include "widgets/SxImageComponents.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace
{
// A product with host mode switched on that records what it is told instead of acting on it. The
// tests read exitCodes and chosenPresets afterwards to see what the base class asked for.
class EditorHostComponent : public UiComponent
{
public:
    bool supportsHostMode() const override { return true; }
    juce::String getHostText() const override { return hostText; }
    // Only notes the code, so a start-up that wants to leave the host shows up as an entry here
    // and the test process keeps running.
    void exitForHost (int code) override { exitCodes.add (code); }

    // Points the write-back at another path once a picture is open, which lets a test make the
    // write fail without disturbing the picture that was loaded.
    void setPictureFile (const juce::File& file) { pictureFile = file; }

    // Notes the preset, then passes it on to the base class, so the settings are really applied
    // and the test can still count how often that happened.
    bool presetChosen (const juce::File& preset) override
    {
        chosenPresets.add (preset);
        return UiComponent::presetChosen (preset);
    }

    juce::Array<juce::File> chosenPresets;

    juce::String hostText { "/usr/lib/Adobe/Lightroom/lightroom" };
    juce::Array<int> exitCodes;
};

// A shown window around the test product. The component is a plain member, so the window takes it
// as non-owned content and the destructor must detach it again.
struct EditorWindow
{
    explicit EditorWindow (const juce::String& hostText = "/usr/lib/Adobe/Lightroom/lightroom")
        : window ("test", juce::Colours::black, juce::DocumentWindow::allButtons, true)
    {
        // The host text has to be in place before initialiseSettings and buildUserInterface, so
        // that a call to getHostText during either sees the host of this case.
        component.hostText = hostText;
        component.initialiseSettings();
        component.buildUserInterface();
        component.setSize (1024, 601);
        window.setContentNonOwned (&component, true);
        window.setVisible (true);
    }

    ~EditorWindow()
    {
        // A test may end with the quit alert still modal. Modal states are ended one after the
        // other until none is left, and only then is the component shut down and taken out of the
        // window.
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);
        component.shutdown();
        window.clearContentComponent();
    }

    // True only when the file was accepted and its render ended within hangGuardMs. A refused file
    // returns at once, without waiting.
    bool open (const juce::File& file)
    {
        return component.openFile (file, false) && runMessageLoopUntil ([this]
                                                                        { return ! component.isRendering(); },
                                                                        hangGuardMs);
    }

    // Null when no alert is up, and also when the alert is of another type, because of the
    // dynamic_cast.
    SxPluginAlertComponent* alert() const { return dynamic_cast<SxPluginAlertComponent*> (component.getQuitAlert()); }

    int alertsShown() const
    {
        // Counts children by name rather than asking getQuitAlert, which returns one pointer and
        // could not reveal a second alert.
        int n = 0;
        for (auto* child : component.getChildren())
            n += child->getName() == GenericAppComponentLayers::quitAlertName ? 1 : 0;
        return n;
    }

    // Members are destroyed in reverse order, so the component goes before the window. The window
    // must have let go of its content by then.
    juce::DocumentWindow window;
    EditorHostComponent component;
};

juce::MemoryBlock bytesOf (const juce::File& file)
{
    // The result of the load is ignored: a file that is missing leaves the block empty, which then
    // compares unequal to the bytes of a real picture.
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

juce::Colour pixelOf (const juce::File& file, int x, int y)
{
    // An unreadable file gives transparent black. Since near ignores alpha, this fails a check
    // only because the colours expected below have a channel at 255.
    const auto image = juce::ImageFileFormat::loadFrom (file);
    return image.isValid() ? image.getPixelAt (x, y) : juce::Colours::transparentBlack;
}

bool near (juce::Colour a, juce::Colour b)
{
    // Leaves room for JPEG loss: against (0, 255, 0), a pixel of (11, 244, 11) still passes, while
    // a channel that is off by 12 does not.
    return std::abs (a.getRed() - b.getRed()) < 12 && std::abs (a.getGreen() - b.getGreen()) < 12 && std::abs (a.getBlue() - b.getBlue()) < 12;
}
} // namespace

TEST (ExternalEditorHost, EditedPictureGoesBackOverItsFile)
{
    struct Case
    {
        const char* host;
        int mode;
        const char* name;
    };

    // The test effect inverts red and green and sets blue to its level (0): the red
    // half comes back green, the blue half yellow.
    const Case cases[] = {
        { "/usr/lib/Adobe/Lightroom/lightroom", 4, "photo.png" },
        { "/opt/LIGHTROOM Classic/bin/Lightroom", 4, "photo.jpg" },
    };

    for (const auto& c : cases)
    {
        TempHome home;
        TempFolder pictures;
        // At 40 pixels wide the halves meet at x = 20. The pixels checked later, x = 5 and x = 35,
        // lie well away from that edge, where JPEG would blend the two colours.
        const auto file = writePicture (pictures.file (c.name), 40, 20);

        EditorWindow editor (c.host);
        auto& component = editor.component;
        ASSERT_TRUE (component.isHostMode (c.mode)) << c.name;
        EXPECT_TRUE (component.exitCodes.isEmpty()) << c.name;
        ASSERT_TRUE (editor.open (file)) << c.name;

        ASSERT_TRUE (component.saveImage()) << c.name;
        EXPECT_TRUE (component.failures.isEmpty()) << component.failures.joinIntoString ("\n");
        // No chooser: the opened file itself is the target.
        EXPECT_EQ (component.suggestedSaveFile, juce::File()) << c.name;

        // Pure red (255, 0, 0) becomes (0, 255, 0), and pure blue (0, 0, 255) becomes (255, 255,
        // 0) because its blue drops to the level 0.
        EXPECT_TRUE (near (pixelOf (file, 5, 10), juce::Colour (0, 255, 0))) << c.name << " " << pixelOf (file, 5, 10).toString();
        EXPECT_TRUE (near (pixelOf (file, 35, 10), juce::Colour (255, 255, 0))) << c.name << " " << pixelOf (file, 35, 10).toString();
        // Written beside it and renamed: nothing else is left in the folder.
        EXPECT_EQ (pictures.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << c.name;

        // The host has its picture: the application may go now.
        EXPECT_TRUE (component.canQuit()) << c.name;
        // A refusing canQuit puts up the alert as a side effect, so the count confirms that the
        // answer came without a question.
        EXPECT_EQ (editor.alertsShown(), 0) << c.name;
    }
}

TEST (ExternalEditorHost, FailedWriteBackLeavesTheFileAndTheSession)
{
    struct Case
    {
        const char* what;
        const char* target; // relative to the pictures folder
        const char* message;
    };

    const Case cases[] = {
        { "unknown format", "photo.gif", "can only be written back as JPEG, PNG or TIFF" },
        { "missing folder", "gone/photo.png", "could not be written to \"" },
    };

    for (const auto& c : cases)
    {
        TempHome home;
        TempFolder pictures;
        const auto file = writePicture (pictures.file ("photo.png"), 16, 16);
        const auto before = bytesOf (file);

        EditorWindow editor;
        auto& component = editor.component;
        ASSERT_TRUE (editor.open (file)) << c.what;
        // Redirected after opening: the picture is loaded and rendered from photo.png, and only
        // the write meets the bad target.
        component.setPictureFile (pictures.file (c.target));

        EXPECT_FALSE (component.saveImage()) << c.what;
        ASSERT_EQ (component.failures.size(), 1) << c.what;
        EXPECT_TRUE (component.failures[0].contains (c.message)) << component.failures[0];
        EXPECT_EQ (bytesOf (file), before) << c.what;
        // A failed write must not leave a partial or empty file at the target either.
        EXPECT_FALSE (pictures.file (c.target).exists()) << c.what;

        // The user is still editing: quitting asks first.
        EXPECT_FALSE (component.canQuit()) << c.what;
        EXPECT_EQ (editor.alertsShown(), 1) << c.what;
    }
}

TEST (ExternalEditorHost, ApplyModeKeepsItsSettingsBesideThePicture)
{
    TempHome home;
    TempFolder pictures;
    const auto file = writePicture (pictures.file ("photo.png"), 32, 24);
    const auto settingsFile = pictures.file ("photo.settings");

    // A product without a known host, turned into mode 8 afterwards.
    EditorWindow editor ("/usr/bin/bash");
    auto& component = editor.component;
    ASSERT_TRUE (component.isHostMode (0));
    component.enterApplyMode();
    EXPECT_TRUE (component.isHostMode (8));
    // isHostMode is not a plain comparison: after enterApplyMode it answers true for 8 and for 1
    // alike.
    EXPECT_TRUE (component.isHostMode (1));

    auto* apply = dynamic_cast<SxRoundRectangleButton*> (component.findChildWithID ("savePhotoButton"));
    ASSERT_NE (apply, nullptr);
    EXPECT_EQ (apply->getTooltip(), "Apply your image back to Photos.");
    int saveButtons = 0;
    for (auto* child : component.getChildren())
        saveButtons += child->getName() == "savePhotoButton" ? 1 : 0;
    // Entering the mode after the interface was built must leave one button of this name, not a
    // second one on top of the first.
    EXPECT_EQ (saveButtons, 1);

    // Settings stored by an earlier session are applied once, after the first render.
    SxPropertySet stored;
    stored.setString ("EffectName", "Invert");
    // The container is written and named before the picture is opened, because the first render is
    // what triggers reading it.
    ASSERT_TRUE (host::writeSettingsContainer (settingsFile, stored));
    component.setHostSettingsFile (settingsFile);

    ASSERT_TRUE (editor.open (file));
    // open() returns once a render has ended, which can be before the stored settings are applied.
    // Waiting for the preset call as well as for an idle renderer covers both.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! component.chosenPresets.isEmpty() && ! component.isRendering(); },
                                      hangGuardMs));
    EXPECT_EQ (component.chosenPresets, juce::Array<juce::File> (settingsFile));
    EXPECT_EQ (component.getChosenPresetFile(), settingsFile);

    // Later renders do not apply it again: their completion starts no timer for it,
    // and nothing posted on the way brings it back.
    component.requestRender();
    // Makes sure a render is under way; otherwise the wait below would be satisfied at once and
    // the timer check would prove nothing.
    ASSERT_TRUE (component.isRendering());
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! component.isRendering(); },
                                      hangGuardMs));
    EXPECT_FALSE (component.isTimerRunning (GenericAppComponentLayers::hostSettingsTimerId));
    ASSERT_TRUE (flushMessageQueue());
    EXPECT_FALSE (component.isTimerRunning (GenericAppComponentLayers::hostSettingsTimerId));
    EXPECT_EQ (component.chosenPresets.size(), 1);

    // Apply: the picture over its file, then the settings as a "VER2" container.
    settingsFile.deleteFile();
    // The seeded container was deleted just before, so the one read back below can only come from
    // this save.
    ASSERT_TRUE (component.saveImage());
    EXPECT_TRUE (component.failures.isEmpty()) << component.failures.joinIntoString ("\n");
    EXPECT_TRUE (near (pixelOf (file, 2, 2), juce::Colour (0, 255, 0)));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (settingsFile.loadFileAsData (bytes));
    // Checked first because littleEndianInt reads four bytes without knowing the size of the
    // block.
    ASSERT_GE (bytes.getSize(), 4u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes.getData()), (juce::uint32) container::magicVer2);
    SxPropertySet read;
    juce::StringArray lines;
    ASSERT_TRUE (container::readPresetFile (settingsFile, read, lines));
    EXPECT_EQ (read.getValue ("EffectName"), "Invert");
    EXPECT_TRUE (component.canQuit());
}

TEST (ExternalEditorHost, QuittingAsksQuitOrApply)
{
    struct Case
    {
        const char* button;
        bool quits; // canQuit afterwards
        bool written; // the picture went back
    };

    const Case cases[] = {
        { "pluginQuitAlertQuitButton", true, false },
        { "pluginQuitAlertApplyButton", true, true },
        { "pluginQuitAlertCancelButton", false, false },
    };

    for (const auto& c : cases)
    {
        TempHome home;
        TempFolder pictures;
        const auto file = writePicture (pictures.file ("photo.png"), 16, 16);
        const auto before = bytesOf (file);

        EditorWindow editor;
        auto& component = editor.component;
        ASSERT_TRUE (editor.open (file)) << c.button;

        // The first refusal is what creates the alert, so canQuit has to run before the alert is
        // looked up.
        EXPECT_FALSE (component.canQuit()) << c.button;
        auto* alert = editor.alert();
        ASSERT_NE (alert, nullptr) << c.button;
        EXPECT_EQ (alert->getName(), "pluginQuitAlert");
        EXPECT_TRUE (alert->isCurrentlyModal());
        // Asking again while it is shown adds no second alert.
        EXPECT_FALSE (component.canQuit()) << c.button;
        EXPECT_EQ (editor.alertsShown(), 1) << c.button;

        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return ! alert->animator.isAnimating (alert); }));
        // The alert is deleted after the press. The safe pointer turns null at that moment, while
        // the raw alert pointer must not be used any more.
        juce::Component::SafePointer<juce::Component> alive (alert);
        juce::Button* pressed = nullptr;
        for (auto* b : { alert->applyButton, alert->quitButton, alert->cancelButton })
            if (b->getName() == c.button)
                pressed = b;
        ASSERT_NE (pressed, nullptr) << c.button;
        alert->buttonClicked (pressed);

        // Every choice ends with the alert gone.
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return alive == nullptr; },
                                          hangGuardMs))
            << c.button;
        EXPECT_EQ (component.getQuitAlert(), nullptr) << c.button;
        EXPECT_EQ (bytesOf (file) != before, c.written) << c.button;
        EXPECT_TRUE (component.failures.isEmpty()) << component.failures.joinIntoString ("\n");
        // This call has a side effect the next line relies on: after Cancel it asks again and puts
        // up a new alert, hence the count of 1, while after Quit or Apply it adds none.
        EXPECT_EQ (component.canQuit(), c.quits) << c.button;
        EXPECT_EQ (editor.alertsShown(), c.quits ? 0 : 1) << c.button;
    }
}

TEST (ExternalEditorHost, IdleTimerWaitsLongerForAHost)
{
    const struct
    {
        const char* hostText;
        int interval;
    } cases[] = { { "/usr/lib/Adobe/Lightroom/lightroom", 10000 }, { "", 3000 } };

    for (const auto& c : cases)
    {
        TempHome home;
        EditorWindow editor (c.hostText);
        // The qualified name runs the base class version itself, whatever a derived class
        // overrides, as that is where the idle timer is expected to start.
        editor.component.GenericAppComponent::initialisationComplete();
        EXPECT_TRUE (editor.component.isTimerRunning (GenericAppComponent::idleTimerId)) << c.hostText;
        EXPECT_EQ (editor.component.getTimerInterval (GenericAppComponent::idleTimerId), c.interval) << c.hostText;
    }
}

TEST (ExternalEditorHost, ShippedProductQuitsWithoutAsking)
{
    TempHome home;
    UiWindow shipped;
    EXPECT_FALSE (shipped.component.supportsHostMode());
    // Without host mode the answer is yes straight away, and no alert is created on the way.
    EXPECT_TRUE (shipped.component.canQuit());
    EXPECT_EQ (shipped.component.getQuitAlert(), nullptr);
}

/*
 * Feeds control changes, key presses and timer callbacks straight into the main component and
 * checks which command or state change follows. The first test uses a component whose commands
 * only log a word. The others run on the shared window fixture and read back enabled flags, panel
 * positions, stored settings, the displayed image or the active tool. Tests that need usable
 * controls open a picture first, because enabling has no effect before that. Every test declares
 * its TempHome ahead of the window, so the home is destroyed last, after the component has shut
 * down.
 */
#include "UiTestSupport.h"

#include "effects/SxTool.h"

#include <gtest/gtest.h>

using namespace corvane::test;

namespace
{
// Records the commands the dispatch starts instead of running them.
class RecordingComponent : public UiComponent
{
public:
    void chooseAndOpenPicture() override { calls.add ("open"); }
    bool saveImage() override
    {
        calls.add ("save");
        return false;
    }
    void selectRandomEffect() override { calls.add ("random"); }
    void undo() override { calls.add ("undo"); }
    void redo() override { calls.add ("redo"); }
    void showProductInfo() override { calls.add ("info"); }
    void openInfoPage() override { calls.add ("info page"); }
    void openProductsPage() override { calls.add ("products"); }
    void closePreferencesPanel() override { calls.add ("preferences"); }
    // The dispatch picks between two commands with this answer: false leads to showProductInfo,
    // true to openInfoPage.
    bool handlesInfoButtonItself() const override { return infoItself; }

    // Kept in call order and joined with commas for the check, so a command started twice would
    // read "undo,undo" and fail the row.
    juce::StringArray calls;
    bool infoItself = false;
};

// Holds the component without a document window around it, which is enough for calling the
// dispatch directly. The size is set after the interface is built, so the children already exist
// when the resize reaches them.
struct RecordingWindow
{
    RecordingWindow()
    {
        component.initialiseSettings();
        component.buildUserInterface();
        component.setSize (1024, 601);
    }

    // Runs in the destructor body, while the component member is still whole; the member itself is
    // destroyed only afterwards.
    ~RecordingWindow() { component.shutdown(); }

    RecordingComponent component;
};
} // namespace

TEST (ControlDispatch, NamesStartTheirCommands)
{
    TempHome home;
    RecordingWindow test;
    auto& component = test.component;

    struct Case
    {
        const char* source;
        bool infoItself;
        // The logged word expected for this source; an empty string means that no command may
        // start.
        const char* call;
    };

    const Case cases[] = {
        { "getPhotoButton", false, "open" },
        { "savePhotoButton", false, "save" },
        { "randomizeButton", false, "random" },
        { "undoButton", false, "undo" },
        { "redoButton", false, "redo" },
        { "infoButton", false, "info" },
        { "infoButton", true, "info page" },
        { "productsButton", false, "products" },
        { "cancelPreferenceButton", false, "preferences" },
        { "savePreferenceDoneButton", false, "preferences" },
        // Compared exactly; unknown names and the crop button start nothing.
        { "UndoButton", false, "" },
        { "someSlider", false, "" },
        { "cropButton", false, "" },
        { "pluginQuitAlertApplyButton", false, "" },
    };

    for (const auto& c : cases)
    {
        // Without clearing, the words of earlier rows would be joined into this row's result.
        component.calls.clear();
        component.infoItself = c.infoItself;
        // A plain component carrying just a name takes the place of the button, so the command has
        // to be found by name and not by the control's type. Only the crop row passes the real
        // child, looked up by its ID.
        juce::Component source (c.source);
        auto* target = juce::String (c.source) == "cropButton" ? component.findChildWithID ("cropButton") : &source;
        component.controlChanged (target);
        EXPECT_EQ (component.calls.joinIntoString (","), c.call) << c.source;
    }

    // Framework buttons end in the same dispatch.
    component.calls.clear();
    component.buttonClicked (dynamic_cast<juce::Button*> (component.findChildWithID ("redoButton")));
    EXPECT_EQ (component.calls.joinIntoString (","), "redo");
}

TEST (ControlDispatch, EnablingLeavesTheAlwaysUsableControlsAlone)
{
    TempHome home;
    TempFolder folder;
    UiWindow ui;
    auto& component = ui.component;

    struct Case
    {
        const char* id;
        // True for controls that are switched off and on with the main controls. False for those
        // that must stay enabled in all three states checked below: no picture, picture open, and
        // disabled again.
        bool followsEnabling;
    };

    const Case cases[] = {
        { "savePhotoButton", true },
        { "cropButton", true },
        { "undoButton", true },
        { "redoButton", true },
        { "zoomInButton", true },
        { "zoomOutButton", true },
        { "originalButton", true },
        { "randomizeButton", true },
        { "getPhotoButton", false },
        { "infoButton", false },
        { "productsButton", false },
        { "panTool", false },
        { "leftArrowButton", false },
    };

    // Nothing is usable before a picture is open, and enabling waits for one.
    component.enableMainControls();
    EXPECT_FALSE (component.areMainControlsEnabled());
    EXPECT_FALSE (ui.presetPanel().acceptsTileChoices());
    for (const auto& c : cases)
        EXPECT_EQ (ui.child (c.id).isEnabled(), ! c.followsEnabling) << c.id;

    // No further call to enableMainControls follows; once the picture is open the controls must
    // already be usable.
    ASSERT_TRUE (ui.openPicture (folder));
    EXPECT_TRUE (component.areMainControlsEnabled());
    EXPECT_TRUE (ui.presetPanel().acceptsTileChoices());
    for (const auto& c : cases)
        EXPECT_TRUE (ui.child (c.id).isEnabled()) << c.id;

    component.disableMainControls();
    EXPECT_FALSE (component.areMainControlsEnabled());
    EXPECT_FALSE (ui.presetPanel().acceptsTileChoices());
    for (const auto& c : cases)
        EXPECT_EQ (ui.child (c.id).isEnabled(), ! c.followsEnabling) << c.id;

    // A panel session keeps them disabled until it ends.
    component.beginPanelSession (&ui.child ("topBar"));
    // This request must not get through while the session lasts. Ending the session then has to
    // enable the controls without another request, although they were disabled before it began.
    component.enableMainControls();
    EXPECT_FALSE (ui.child ("undoButton").isEnabled());
    component.endPanelSession();
    EXPECT_TRUE (ui.child ("undoButton").isEnabled());
    EXPECT_TRUE (component.areMainControlsEnabled());
}

TEST (ControlDispatch, OriginalButtonShowsTheWorkingPictureWhileHeld)
{
    TempHome home;
    TempFolder folder;
    UiWindow ui;
    auto& component = ui.component;
    auto& button = dynamic_cast<juce::Button&> (ui.child ("originalButton"));
    auto* view = component.getDocument();

    // Without a picture the button does nothing.
    button.setState (juce::Button::buttonDown);
    component.controlChanged (&button);
    EXPECT_FALSE (component.isShowingOriginal());
    button.setState (juce::Button::buttonNormal);

    ASSERT_TRUE (ui.openPicture (folder));
    auto* rendered = view->getDisplayedImage();
    // If the view already showed the working picture here, the check during the press would pass
    // without the button having done anything.
    ASSERT_NE (rendered, component.getWorkingPicture());

    button.setState (juce::Button::buttonDown);
    // The dispatch receives only the button, so held or released has to come from the button's own
    // state. That is why setState precedes each of these calls.
    component.controlChanged (&button);
    EXPECT_TRUE (component.isShowingOriginal());
    EXPECT_EQ (view->getDisplayedImage(), component.getWorkingPicture());

    // Released (or left while pressed): the stack's current result again.
    button.setState (juce::Button::buttonNormal);
    component.controlChanged (&button);
    EXPECT_FALSE (component.isShowingOriginal());
    ASSERT_NE (view->getDisplayedImage(), nullptr);
    EXPECT_NE (view->getDisplayedImage(), component.getWorkingPicture());
    // Compares the red value of the first pixel rather than the pointers, so the view may show a
    // different image object after the release as long as that value matches.
    EXPECT_EQ (view->getDisplayedImage()->getLinePointer (0)[0].r, rendered->getLinePointer (0)[0].r);
}

TEST (ControlDispatch, ArrowsSlideTheEffectPanel)
{
    TempHome home;
    UiWindow ui;
    auto& component = ui.component;
    auto& panel = ui.child ("effectControlComponent");
    auto& settings = *component.getUserSettings();
    ui.completeStartUp();
    ASSERT_TRUE (ui.effectPanelOpen());

    component.controlChanged (&ui.child ("arrowRightButton"));
    EXPECT_FALSE (ui.child ("arrowRightButton").isEnabled());
    // The closed state is stored at the press itself, before the slide has ended.
    EXPECT_FALSE (corvane::settings::effectControlComponentOpened.read (settings));
    EXPECT_TRUE (component.isTimerRunning (GenericAppComponent::effectPanelClosedTimerId));

    // A second press while the panel moves starts nothing.
    component.stopTimer (GenericAppComponent::effectPanelClosedTimerId);
    // The timer was stopped by hand just before, so it could be running after this press only if
    // the press had started it again.
    component.controlChanged (&ui.child ("arrowRightButton"));
    EXPECT_FALSE (component.isTimerRunning (GenericAppComponent::effectPanelClosedTimerId));

    // Calling the callback by hand ends the slide without waiting. A closed panel has its left
    // edge on the component's right edge, just out of view.
    component.timerCallback (GenericAppComponent::effectPanelClosedTimerId);
    EXPECT_EQ (panel.getX(), component.getWidth());
    EXPECT_TRUE (ui.child ("leftArrowButton").isEnabled());
    EXPECT_TRUE (ui.child ("leftArrowButton").isVisible());

    // Its layout follows the window again.
    component.setSize (1200, 601);
    EXPECT_EQ (panel.getX(), 1200);
    // The arrow that brings the panel back sits 35 pixels in from the right edge, at 1165 for a
    // width of 1200.
    EXPECT_EQ (ui.child ("leftArrowButton").getX(), 1200 - 35);

    component.controlChanged (&ui.child ("leftArrowButton"));
    EXPECT_TRUE (corvane::settings::effectControlComponentOpened.read (settings));
    component.timerCallback (GenericAppComponent::effectPanelOpenedTimerId);
    // An open panel starts 256 pixels in from the right edge, so at 944 here.
    EXPECT_EQ (panel.getX(), 1200 - 256);
    EXPECT_FALSE (ui.child ("leftArrowButton").isEnabled());
    EXPECT_TRUE (ui.child ("arrowRightButton").isEnabled());
}

TEST (ControlDispatch, TabTogglesThePanels)
{
    TempHome home;
    TempFolder folder;
    UiWindow ui;
    auto& component = ui.component;
    ui.completeStartUp();
    ASSERT_TRUE (ui.openPicture (folder));

    // One full Tab stroke. The slides are finished before the state is read, and the pair holds
    // the preset panel first and the effect panel second.
    const auto tab = [&ui]
    {
        ui.component.setKey (juce::KeyPress::tabKey, true);
        ui.finishSlides();
        ui.component.setKey (juce::KeyPress::tabKey, false);
        return std::pair (ui.presetPanelOpen(), ui.effectPanelOpen());
    };

    using Open = std::pair<bool, bool>;
    ASSERT_EQ (Open (ui.presetPanelOpen(), ui.effectPanelOpen()), Open (true, true));

    // Both open: both close; both closed: both open.
    EXPECT_EQ (tab(), Open (false, false));
    EXPECT_EQ (tab(), Open (true, true));

    // Only the preset panel open: it closes, and the next Tab opens both.
    component.controlChanged (&ui.child ("arrowRightButton"));
    ui.finishSlides();
    ASSERT_EQ (Open (ui.presetPanelOpen(), ui.effectPanelOpen()), Open (true, false));
    // Tab does not flip each panel separately: from (true, false) that would give (false, true).
    // One open panel is enough to make it close what is open.
    EXPECT_EQ (tab(), Open (false, false));
    EXPECT_EQ (tab(), Open (true, true));

    // Not while the controls are disabled.
    component.disableMainControls();
    EXPECT_FALSE (component.setKey (juce::KeyPress::tabKey, true));
    // Run even though no slide should have begun, so that one started by mistake would show in the
    // next check.
    ui.finishSlides();
    EXPECT_EQ (Open (ui.presetPanelOpen(), ui.effectPanelOpen()), Open (true, true));
    component.setKey (juce::KeyPress::tabKey, false);
}

TEST (ControlDispatch, SpaceHoldsThePanTool)
{
    TempHome home;
    TempFolder folder;
    UiWindow ui;
    auto& component = ui.component;
    auto* panTool = component.getPanTool();
    ASSERT_NE (panTool, nullptr);
    EXPECT_EQ (component.getActiveTool(), panTool);
    ASSERT_TRUE (ui.openPicture (folder));

    SxTool other ("otherTool");

    struct Case
    {
        SxTool* before;
        // The tool expected once space is released, which differs from the one before only when
        // there was none.
        SxTool* afterRelease;
    };

    // With no tool before, the pan tool stays.
    const Case cases[] = {
        { &other, &other },
        { nullptr, panTool },
        { panTool, panTool },
    };

    for (const auto& c : cases)
    {
        component.activateTool (c.before);
        EXPECT_TRUE (component.setKey (juce::KeyPress::spaceKey, true));
        EXPECT_EQ (component.getActiveTool(), panTool);
        EXPECT_TRUE (panTool->isToolActive());
        EXPECT_EQ (component.getDocument()->getActiveTool(), panTool);

        component.setKey (juce::KeyPress::spaceKey, false);
        EXPECT_EQ (component.getActiveTool(), c.afterRelease);
        // The flags must agree with the component's choice. In the first row the other tool is
        // active again and the pan tool is not; in the remaining rows it is the reverse.
        EXPECT_EQ (other.isToolActive(), c.afterRelease == &other);
        EXPECT_EQ (panTool->isToolActive(), c.afterRelease == panTool);
    }

    // A tool deleted while space is held (an effect switch) is not gone back to.
    auto doomed = std::make_unique<SxTool> ("doomedTool");
    component.activateTool (doomed.get());
    component.setKey (juce::KeyPress::spaceKey, true);
    // At this moment the pan tool is active and the deleted tool is the one to return to. The
    // release must notice that it is gone and keep the pan tool, as it does when there was no tool
    // before.
    doomed.reset();
    component.setKey (juce::KeyPress::spaceKey, false);
    EXPECT_EQ (component.getActiveTool(), panTool);

    // Activating null directly really leaves no tool active, unlike releasing space, which falls
    // back to the pan tool.
    component.activateTool (nullptr);
    EXPECT_EQ (component.getDocument()->getActiveTool(), nullptr);
    EXPECT_FALSE (panTool->isToolActive());
}

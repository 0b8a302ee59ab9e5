/*
 * Checks that an application component lists, enables and performs its commands, reached through
 * menus, direct calls, key mappings and real X key events. Each test builds one window whose
 * component counts the actions that would open dialogs or pages instead of running them. Tests
 * that need the real action call the base class by its qualified name, which skips the counter.
 * Opening a picture and rendering finish only while the message loop runs, so the tests pump it
 * before they read results. Later tests cover the preferences panel's slide and the adding of
 * layers.
 */
#include "AppTestSupport.h"

#include "framework_changes/SettingsFile.h"
#include "support/XInput.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace corvane::test;

namespace
{
constexpr int ctrl = juce::ModifierKeys::commandModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;

// Counts the actions that would open dialogs, browsers or web pages.
class CountingComponent : public TestAppComponent
{
public:
    void chooseAndOpenPicture() override { ++calls["open picture"]; }
    void chooseAndOpenProject() override { ++calls["open project"]; }
    // The count is at least 1 after the increment, so callers are always told that the save
    // succeeded.
    bool saveImage() override { return ++calls["save image"] > 0; }
    void saveProject() override { ++calls["save project"]; }
    void startNewProject (bool) override { ++calls["new project"]; }
    void showSavePresetDialog() override { ++calls["save preset"]; }
    void showPreferencesDialog() override { ++calls["preferences"]; }
    // Counted and also carried out, since the key press test checks that the opacity really goes
    // back.
    void undo() override
    {
        ++calls["undo"];
        TestAppComponent::undo();
    }
    void redo() override { ++calls["redo"]; }
    void selectAll() override { ++calls["select all"]; }
    void togglePanels() override { ++calls["panels"]; }
    void showAboutBox() override { ++calls["about"]; }
    void showProductInfo() override { ++calls["info"]; }
    void openInfoPage() override { ++calls["tips"]; }
    void openSecondProductTips (bool) override { ++calls["second tips"]; }
    void openProductsPage() override { ++calls["products"]; }
    void revealPresetFolder() override { ++calls["reveal"]; }
    void saveStartupLayerSettings() override { ++calls["save defaults"]; }
    void resetDefaultSettings() override { ++calls["reset defaults"]; }

    // Sets the inherited pointer directly, so a test can imitate a panel session without opening a
    // panel. Reset it to nullptr before the panel goes away.
    void setModalPanel (juce::Component* panel) { modalPanel = panel; }

    // Looking up a name that has not been counted inserts it with 0, and two maps that differ only
    // by such an entry compare unequal. Take copies for comparison right before the action.
    std::map<std::string, int> calls;
};

// Stands in for the application object, which declares the quit command.
struct QuitTarget : juce::ApplicationCommandTarget
{
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& c) override { c.add (juce::StandardApplicationCommandIDs::quit); }
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo& info) override
    {
        info.setInfo ("Quit", "Quits", "Application", 0);
        info.addDefaultKeypress ('q', juce::ModifierKeys::commandModifier);
    }
    // Reports the command as handled without quitting, so the test process keeps running.
    bool perform (const InvocationInfo&) override { return true; }
};

// Hands the focus the window system gives it on to its content, as the main window does.
struct ForwardingWindow : juce::DocumentWindow
{
    ForwardingWindow() : juce::DocumentWindow ("test", juce::Colours::black, juce::DocumentWindow::allButtons, true) {}

    void focusGained (FocusChangeType) override
    {
        // Focus can arrive before there is content or while it is hidden, and JUCE expects a
        // component to be showing when it grabs the focus.
        if (auto* content = getContentComponent(); content != nullptr && content->isShowing())
            content->grabKeyboardFocus();
    }
};

struct CommandsWindow
{
    // The command manager belongs to the component, so the component installs its own commands
    // first and the quit target is added to the same manager afterwards. Without that second
    // registration the File menu would have no quit command to show.
    CommandsWindow()
    {
        component.initialiseSettings();
        component.setSize (1000, 700);
        // Passing true fits the window to the content, so the component keeps its 1000 by 700
        // size. The panel positions expected further down depend on that width.
        window.setContentNonOwned (&component, true);
        window.setVisible (true);
        component.installCommands();
        commands().registerAllCommandsForTarget (&quit);
        // Key presses and menus find the component whatever has the focus.
        commands().setFirstCommandTarget (&component);
    }

    ~CommandsWindow()
    {
        // The manager must let go of the component before shutdown, and the window must let go of
        // it before the members are destroyed, because the window does not own its content.
        commands().setFirstCommandTarget (nullptr);
        component.shutdown();
        window.clearContentComponent();
    }

    juce::ApplicationCommandManager& commands() { return component.getCommandManager(); }

    bool isActive (juce::CommandID id)
    {
        // A new info starts with no flags set, so an id that getCommandInfo leaves untouched would
        // read as active.
        juce::ApplicationCommandInfo info (id);
        component.getCommandInfo (id, info);
        return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    }

    // Through the key mappings, as a key press on the main component arrives.
    bool press (const juce::KeyPress& key) { return commands().getKeyMappings()->keyPressed (key, &component); }

    bool openPicture (const TempFolder& folder)
    {
        // The wait is skipped when the file fails to open. True means that the picture is open and
        // its first render has ended, so callers can change settings without a render still in
        // progress.
        return component.openFile (writePicture (folder.file ("in.png"), 64, 48), false) && runMessageLoopUntil ([this]
                                                                                                                 { return ! component.isRendering(); },
                                                                                                                 hangGuardMs);
    }

    // Declared before the component and therefore destroyed after it, which is why the destructor
    // has to clear the content first.
    ForwardingWindow window;
    CountingComponent component;
    QuitTarget quit;
};

// A menu as it shows: item texts with their key ("Undo Ctrl+Z"), "|" for separators.
std::vector<std::string> describe (const juce::PopupMenu& menu)
{
    std::vector<std::string> lines;
    // The iterator stands before the first item until next() is called, so getItem() is valid only
    // inside the loop.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
        {
            lines.push_back ("|");
            continue;
        }

        // A fixed placeholder keeps the comparison independent of how the quit item is worded; its
        // shortcut is still appended and checked.
        auto text = item.itemID == juce::StandardApplicationCommandIDs::quit ? juce::String ("<quit>") : item.text;
        // Items without a key get no trailing space, so "Preferences" compares as the bare name.
        if (item.shortcutKeyDescription.isNotEmpty())
            text << " " << item.shortcutKeyDescription;

        lines.push_back (text.toStdString());
    }
    return lines;
}
} // namespace

TEST (Commands, MenusHoldTheProductsItemsWithTheirShortcuts)
{
    CommandsWindow test;
    auto& component = test.component;

    EXPECT_EQ (component.getMenuBarNames(), juce::StringArray ({ "File", "Edit", "Window", "Help" }));

    const std::vector<std::vector<std::string>> expected = {
        { "Get Photo... Ctrl+O", "Save Photo... Ctrl+S", "|", "Save Preset Ctrl+Shift+S", "|", "Preferences", "|", "<quit> Ctrl+Q" },
        { "Undo Ctrl+Z", "Redo Ctrl+Shift+Z" },
        { "Zoom In Ctrl+=", "Zoom Out Ctrl+-", "Fit In Window Ctrl+0", "Actual Size Ctrl+1", "|", "Hide Panels Tab" },
        { "About Corvane Black & White", "|", "Zendriworks Info", "Zendriworks Products" },
        {},
    };

    // There are four menu names but five expected lists: index 4 lies past the last menu and must
    // give an empty one, not fail.
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (describe (component.getMenuForIndex ((int) i, {})), expected[i]);
    }
}

TEST (Commands, ActiveStatesFollowThePictureTheControlsAndModalState)
{
    TempFolder folder;
    CommandsWindow test;
    auto& component = test.component;
    using C = GenericAppComponent;

    // Columns: get photo, save photo, undo, zoom in, preferences, hide panels, pen gesture.
    const juce::CommandID ids[] = { C::getPhotoCommand, C::savePhotoCommand, C::undoCommand, C::zoomInCommand, C::preferencesCommand, C::hidePanelsCommand, C::penGestureCommand };
    // Asks the component afresh on each call, so the same lambda can be compared after every
    // change of state.
    const auto states = [&]
    {
        std::vector<bool> active;
        for (auto id : ids)
            active.push_back (test.isActive (id));
        return active;
    };

    EXPECT_EQ (states(), (std::vector<bool> { true, false, false, false, true, true, true })) << "no picture";

    ASSERT_TRUE (test.openPicture (folder));
    EXPECT_EQ (states(), (std::vector<bool> { true, true, true, true, true, true, true })) << "picture";

    // Declared after the window fixture, so it is destroyed first and detaches itself from the
    // component while that still exists.
    juce::Component dialog;
    component.addAndMakeVisible (dialog);
    component.enterModal (&dialog, 1);
    // Preferences and the panel toggle stay active under a modal dialog, while everything that
    // touches the picture, zoom included, is off.
    EXPECT_EQ (states(), (std::vector<bool> { false, false, false, false, true, true, false })) << "modal dialog";

    // A panel session keeps the view's commands.
    component.setModalPanel (&dialog);
    // The dialog is still modal here; only the fourth column, zoom in, differs from the row
    // before.
    EXPECT_EQ (states(), (std::vector<bool> { false, false, false, true, true, true, false })) << "panel session";
    component.setModalPanel (nullptr);

    // The menu shows the same states.
    const auto fileMenu = component.getMenuForIndex (0, {});
    // The menu was built while the dialog was modal and after the panel pointer was reset, so both
    // photo items must be disabled even though a picture is open.
    for (juce::PopupMenu::MenuItemIterator it (fileMenu); it.next();)
    {
        if (it.getItem().itemID == C::getPhotoCommand || it.getItem().itemID == C::savePhotoCommand)
        {
            EXPECT_FALSE (it.getItem().isEnabled) << it.getItem().text;
        }
    }

    // Leaving the modal state is enough to bring saving back; the picture does not have to be
    // opened again.
    component.exitModal (&dialog);
    EXPECT_TRUE (test.isActive (C::savePhotoCommand));
}

TEST (Commands, PerformRunsTheActionOfEveryCommand)
{
    CommandsWindow test;
    auto& component = test.component;
    auto& settings = *component.getUserSettings();

    struct Case
    {
        juce::CommandID id;
        const char* action; // nullptr: handled, nothing happens
    };

    // The rows follow the order of getAllCommands, because each is compared with the listed id at
    // the same index. A new command needs its row at the matching place.
    const Case cases[] = {
        { 0x2011, "open picture" },
        { 0x5000, "open project" },
        { 0x2000, "save preset" },
        { 0x2001, "save image" },
        { 0x5001, "save project" },
        { 0x5002, "new project" },
        { 0x2010, "preferences" },
        { 0x2012, nullptr },
        { 0x2002, "undo" },
        { 0x2003, "redo" },
        { 0x2004, nullptr },
        { 0x2005, nullptr },
        { 0x2006, nullptr },
        { 0x2007, nullptr },
        { 0x2008, nullptr },
        { 0x2009, "select all" },
        { 0x3001, nullptr },
        { 0x3002, nullptr },
        { 0x3003, nullptr },
        { 0x3004, nullptr },
        { 0x3005, "panels" },
        { 0x4008, "about" },
        { 0x4001, "info" },
        { 0x4004, "tips" },
        { 0x4007, "second tips" },
        { 0x4002, "products" },
        { 0x4005, nullptr },
        { 0x4006, "reveal" },
        { 0x4101, "save defaults" },
        { 0x4102, "reset defaults" },
        { 0x11101, nullptr },
    };

    juce::Array<juce::CommandID> listed;
    component.getAllCommands (listed);
    // Stops the test when a command has no row or a row has no command, since the loop below pairs
    // the two by index.
    ASSERT_EQ (listed.size(), (int) std::size (cases));

    // Gives the comparison at the end at least one stored value that a command could disturb.
    settings.setValue ("untouched", 1);
    const auto settingsBefore = settings.getAllProperties();

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (juce::String::toHexString (c.id).toStdString());
        EXPECT_EQ (listed[(int) i], c.id) << "listed in table order";

        // Comparing the whole map also catches a command that sets off a second action. For 0x2011
        // the empty map must become exactly "open picture" with 1, and for 0x2012 the map must
        // stay as it was.
        const auto before = component.calls;
        // perform is called directly, past the disabled flag: no picture is open in this test, yet
        // saving the image is still counted.
        EXPECT_TRUE (component.perform (juce::ApplicationCommandTarget::InvocationInfo (c.id)));

        auto expectedCalls = before;
        if (c.action != nullptr)
            ++expectedCalls[c.action];
        EXPECT_EQ (component.calls, expectedCalls);
    }

    // The commands without an action changed nothing.
    EXPECT_EQ (settings.getAllProperties(), settingsBefore);

    // Ids in the gaps of the table, such as 0x4003 between 0x4002 and 0x4004, and the empty id 0
    // must be refused, so that perform reports only real commands as handled.
    for (juce::CommandID id : { 0x200A, 0x200F, 0x2013, 0x4003, 0 })
        EXPECT_FALSE (component.perform (juce::ApplicationCommandTarget::InvocationInfo (id))) << id;
}

TEST (Commands, KeyPressesReachTheCommands)
{
    TempFolder folder;
    CommandsWindow test;
    auto& component = test.component;

    // Without a picture Ctrl+S is inactive and not consumed; Ctrl+O is.
    EXPECT_FALSE (test.press (juce::KeyPress ('s', ctrl, 0)));
    EXPECT_EQ (component.calls["save image"], 0);
    EXPECT_TRUE (test.press (juce::KeyPress ('o', ctrl, 0)));
    EXPECT_EQ (component.calls["open picture"], 1);
    EXPECT_TRUE (test.press (juce::KeyPress (juce::KeyPress::tabKey)));
    EXPECT_EQ (component.calls["panels"], 1);

    ASSERT_TRUE (test.openPicture (folder));
    // Gives undo something to take back: 0.5 is set here, and 1.0 must be read again after Ctrl+Z.
    component.effect->setOpacity (0.5f);
    component.effect->settingsChanged();

    EXPECT_TRUE (test.press (juce::KeyPress ('z', ctrl, 0)));
    // Undo can start a render, so the opacity is read only once the component is idle again.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! component.isRendering(); },
                                      hangGuardMs));
    EXPECT_EQ (component.calls["undo"], 1);
    EXPECT_EQ (component.effect->getOpacity(), 1.0f);

    EXPECT_TRUE (test.press (juce::KeyPress ('Z', ctrl | shift, 0)));
    // Only the count is checked, because the redo override does not call the real redo and the
    // opacity stays where undo left it.
    EXPECT_EQ (component.calls["redo"], 1);
    EXPECT_TRUE (test.press (juce::KeyPress ('s', ctrl | shift, 0)));
    EXPECT_EQ (component.calls["save preset"], 1);
}

TEST (Commands, TheZoomKeysOfTheTooltipsZoom)
{
    TempFolder folder;
    CommandsWindow test;
    auto& component = test.component;
    ASSERT_TRUE (test.openPicture (folder));
    auto* document = component.getDocument();

    // Keys from the display's keyboard, as the X server sends them and the window
    // translates them: the main component and its tool see them before the command
    // shortcuts do.
    component.setWantsKeyboardFocus (true);
    // The X server delivers keys to the focused window, so the window needs the focus first and
    // the component then takes it over. Focus changes arrive as events, hence the wait before any
    // key is sent.
    ASSERT_TRUE (x11::focusWindow (test.window));
    component.grabKeyboardFocus();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return component.hasKeyboardFocus (false); }));

    struct Case
    {
        const char* what;
        unsigned long keysym;
        int modifiers;
        bool zoomsIn;
    };

    const Case cases[] = {
        { "+ (shifted =)", XK_plus, 0, true },
        { "number pad +", XK_KP_Add, 0, true },
        { "ctrl =", XK_equal, ctrl, true },
        { "-", XK_minus, 0, false },
        { "number pad -", XK_KP_Subtract, 0, false },
        { "ctrl -", XK_minus, ctrl, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every case starts from 1.0, so the direction can be read from the zoom alone and does
        // not depend on the case before.
        document->zoom = 1.0f;
        ASSERT_TRUE (x11::pressKey (c.keysym, juce::ModifierKeys (c.modifiers)));
        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          { return document->zoom != 1.0f; }));
        // Meaningful only together with the wait above: at an unchanged 1.0 the zoom-out cases
        // would pass this line as well.
        EXPECT_EQ (document->zoom > 1.0f, c.zoomsIn) << document->zoom;
    }
}

TEST (Commands, ResetDefaultSettingsForgetsTheStoredLayersOnly)
{
    CommandsWindow test;
    auto& settings = *test.component.getUserSettings();
    using namespace corvane::settings;

    settings.setValue (startupLayerSettings.name, "<layers/>");
    settings.setValue ("kept", "yes");
    // The qualified call runs the real reset; a plain call would only raise the counter.
    test.component.GenericAppComponent::resetDefaultSettings();

    EXPECT_FALSE (settings.containsKey (startupLayerSettings.name));
    EXPECT_EQ (settings.getValue ("kept"), "yes");
    // Written at once, not after the settings file's delay.
    EXPECT_FALSE (settings.needsToBeSaved());
    // Reads the file from disk, because the values in memory would look right even if nothing had
    // been written.
    const auto written = settings.getFile().loadFileAsString();
    EXPECT_FALSE (written.contains (startupLayerSettings.name));
    EXPECT_TRUE (written.contains ("kept"));
}

TEST (Commands, PreferencesPanelSlidesInModalAndIsRemovedAfterSlidingAway)
{
    TempFolder folder;
    CommandsWindow test;
    auto& component = test.component;
    ASSERT_TRUE (test.openPicture (folder));
    auto& animator = component.getPanelAnimator();

    component.GenericAppComponent::showPreferencesDialog();
    auto* panel = component.getPreferencesPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getName(), "preferenceDialog");
    EXPECT_EQ (panel->getParentComponent(), &component);
    // Centred in the 1000 wide component: (1000 - 450) / 2 = 275. With a height of 235, y = -236
    // puts the bottom edge at -1, just out of view.
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (275, -236, 450, 235));
    // At rest the bottom edge is at -26 + 235 = 209, so the top 26 rows of the panel stay hidden
    // above the component.
    EXPECT_EQ (animator.getComponentDestination (panel), juce::Rectangle<int> (275, -26, 450, 235));
    EXPECT_TRUE (panel->isCurrentlyModal (false));
    EXPECT_FALSE (component.areMainControlsEnabled());

    // Asking again shows no second panel.
    const int children = component.getNumChildComponents();
    component.GenericAppComponent::showPreferencesDialog();
    EXPECT_EQ (component.getPreferencesPanel(), panel);
    EXPECT_EQ (component.getNumChildComponents(), children);

    // Closing while it still slides in does nothing.
    component.closePreferencesPanel();
    EXPECT_FALSE (component.isTimerRunning (GenericAppComponent::preferencesClosedTimerId));

    // Passing true moves the panel to its destination at once, which ends the slide without
    // waiting for it.
    animator.cancelAnimation (panel, true);
    EXPECT_EQ (panel->getY(), -26);
    component.closePreferencesPanel();
    // It slides away further than it started, to a bottom edge of -308 + 235 = -73.
    EXPECT_EQ (animator.getComponentDestination (panel), juce::Rectangle<int> (275, -308, 450, 235));
    EXPECT_TRUE (component.isTimerRunning (GenericAppComponent::preferencesClosedTimerId));

    // The panel is about to be deleted, which leaves the raw pointer dangling; the safe pointer
    // turns null and so proves the deletion.
    juce::Component::SafePointer<juce::Component> watch (panel);
    // Called by hand instead of waiting for the timer. The callback has to stop the timer itself,
    // as checked below.
    component.timerCallback (GenericAppComponent::preferencesClosedTimerId);
    EXPECT_EQ (watch, nullptr);
    EXPECT_EQ (component.getPreferencesPanel(), nullptr);
    EXPECT_FALSE (component.isTimerRunning (GenericAppComponent::preferencesClosedTimerId));
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_TRUE (component.areMainControlsEnabled());

    // Nothing left to close.
    component.closePreferencesPanel();
    EXPECT_FALSE (component.isTimerRunning (GenericAppComponent::preferencesClosedTimerId));
}

TEST (Commands, LayersDelegateWorksOnTheFirstAppsEffects)
{
    TempFolder folder;
    CommandsWindow test;
    auto& component = test.component;
    auto second = std::make_unique<InvertLayer>();
    // Ownership moves to the component in the next step, so the raw pointer is kept for the
    // comparisons.
    auto* secondEffect = second.get();
    component.addEffect (std::move (second));
    ASSERT_TRUE (test.openPicture (folder));
    auto* manager = component.getLayerManager();

    juce::StringArray names;
    component.updateLayerItems ([&] (const juce::String& name)
                                { names.add (name); });
    // Both effects are of the same class, so equal names must be listed twice and not merged.
    EXPECT_EQ (names, juce::StringArray ({ "Invert", "Invert" }));

    // A new layer like the prototype: its own object, randomized, connected, marked.
    std::unique_ptr<Layer> created (component.createLayer (component.effect));
    auto* copy = dynamic_cast<InvertLayer*> (created.get());
    ASSERT_NE (copy, nullptr);
    EXPECT_NE (copy, component.effect);
    EXPECT_EQ (copy->randomized.load(), 1);
    EXPECT_EQ (copy->getManager(), manager);
    EXPECT_EQ (copy->getLayerCallback(), &component);
    EXPECT_TRUE (copy->needsRender());

    // Single-layer: the effect itself goes to index 1; the previous one stays in the app.
    EXPECT_EQ (component.addLayerForEffect (secondEffect, false), secondEffect);
    EXPECT_EQ (manager->getNumLayers(), 2);
    // Index 0 is taken by the layer the picture was opened with, so the second effect lands on top
    // of it.
    EXPECT_EQ (manager->getLayer (1), secondEffect);
    EXPECT_EQ (manager->getSelectedLayer(), secondEffect);
    EXPECT_TRUE (secondEffect->needsRender());
    EXPECT_EQ (component.getApps().front().effects.front(), component.effect);

    // The layers panel's add: the stack gets a new layer on top and a render starts.
    component.addLayerOfStyle (0);
    EXPECT_EQ (manager->getNumLayers(), 3);
    // Style 0 is the first effect, which serves only as a prototype: the layer on top has to be a
    // different object.
    EXPECT_NE (manager->getLayer (2), component.effect);
    EXPECT_TRUE (component.isRendering());
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! component.isRendering(); },
                                      hangGuardMs));
    // Only styles 0 and 1 exist here, so 5 is ignored and the stack keeps its three layers.
    component.addLayerOfStyle (5);
    EXPECT_EQ (manager->getNumLayers(), 3);
}

#include "UiTestSupport.h"

#include "app/NotificationService.h"
#include "support/XInput.h"
#include "widgets/SxColorComponent.h"
#include "widgets/SxMainLookAndFeel.h"
#include "widgets/SxTabs.h"

#include <gtest/gtest.h>

using namespace corvane::test;

namespace
{
juce::String tooltipOf (juce::Component& component)
{
    auto* client = dynamic_cast<juce::TooltipClient*> (&component);
    return client != nullptr ? client->getTooltip() : juce::String ("(no tooltip)");
}
int countDescendantsNamed (juce::Component& parent, const juce::String& name)
{
    int count = 0;
    for (auto* child : parent.getChildren())
        count += (child->getName() == name ? 1 : 0) + countDescendantsNamed (*child, name);
    return count;
}

// Puts the X server's pointer back where it was, out of the next test's way.
struct PointerKept
{
    ~PointerKept() { x11::movePointer (position); }
    juce::Point<int> position = juce::Desktop::getMousePosition();
};

// An effect whose panel has two pages, so the tab row shows.
class TwoPageLayer : public InvertLayer
{
public:
    juce::String getTypeName() const override { return "Two Pages"; }
    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<TwoPageLayer>(); }
    int getTabPageCount() const override { return 2; }
};
} // namespace

TEST (MainInterface, TopBarButtonsFollowTheWidth)
{
    TempHome home;
    UiWindow ui;

    struct Case
    {
        const char* id;
        int left;
    };

    // The middle group is centred on the area left of the effect panel.
    const Case cases[] = {
        { "getPhotoButton", 16 },
        { "savePhotoButton", 82 },
        { "cropButton", 296 },
        { "undoButton", 358 },
        { "zoomInButton", 420 },
        { "panTool", 482 },
        { "zoomOutButton", 544 },
        { "redoButton", 606 },
        { "originalButton", 668 },
        { "infoButton", 844 },
        { "productsButton", 898 },
        { "randomizeButton", 956 },
    };

    for (const auto& c : cases)
    {
        auto& button = ui.child (c.id);
        EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (c.left, 1, 50, 30)) << c.id;
        EXPECT_TRUE (button.isVisible()) << c.id;
    }

    // A wider window moves the middle group by half the difference.
    ui.component.setSize (1224, 601);
    EXPECT_EQ (ui.child ("cropButton").getX(), 396);
    EXPECT_EQ (ui.child ("productsButton").getX(), 1098);
}

TEST (MainInterface, ToolTipsAfterSetUp)
{
    TempHome home;
    UiWindow ui;

    struct Case
    {
        const char* id;
        const char* tip;
    };

    const Case cases[] = {
        { "getPhotoButton", "Load a photo or project" },
        { "savePhotoButton", "Save your image or project" },
        { "cropButton", "Cut out an area of your image hiding the rest" },
        { "zoomInButton", "Zoom in to examine small details : keyboard (+)" },
        { "panTool", "Move your image within the app (spacebar)" },
        { "zoomOutButton", "Zoom Out to view a larger proportion of your image : keyboard (-)" },
        { "redoButton", "Redo the last edit that was undone" },
        { "originalButton", "Hold down to view the original image for a quick comparison" },
        { "infoButton", "Opens up the Product Tips dialog" },
        { "productsButton", "Takes you to our website" },
        { "leftArrowButton", "Click to hide/show layers and settings" },
        // These keep the texts of the build.
        { "undoButton", "Undo the last edit" },
        { "arrowRightButton", "Click to hide the Adjust Tab." },
        { "randomizeButton", "Randomizes the Styles. This feature creates thousands of variations by switching 'Styles' and adjusting their settings." },
    };

    for (const auto& c : cases)
        EXPECT_EQ (tooltipOf (ui.child (c.id)), c.tip) << c.id;
}

TEST (MainInterface, TooltipWindowFollowsTheSetting)
{
    TempHome home;
    UiWindow ui;
    auto& component = ui.component;

    ASSERT_NE (component.getTooltipWindow(), nullptr);
    EXPECT_EQ (&component.getTooltipWindow()->getLookAndFeel(), &component.getMainLookAndFeel());
    EXPECT_EQ (&component.getLookAndFeel(), &component.getMainLookAndFeel());

    component.hideToolTips();
    EXPECT_EQ (component.getTooltipWindow(), nullptr);

    // Switched off in the preferences: showing them again makes no window.
    corvane::settings::showToolTips.write (*component.getUserSettings(), false);
    component.showToolTips();
    EXPECT_EQ (component.getTooltipWindow(), nullptr);

    corvane::settings::showToolTips.write (*component.getUserSettings(), true);
    component.showToolTips();
    EXPECT_NE (component.getTooltipWindow(), nullptr);
}

TEST (MainInterface, APopUpTakesDownTheTipShowing)
{
    TempHome home;
    UiWindow ui;
    auto& component = ui.component;
    auto* tips = component.getTooltipWindow();
    ASSERT_NE (tips, nullptr);

    // A tip is up (the grain chip's, say) when the pop-up it belongs to opens over it.
    tips->displayTip (component.getScreenBounds().getCentre(), "Select a tone color");
    ASSERT_TRUE (tips->isVisible());

    juce::Component popUp;
    component.addAndMakeVisible (popUp);
    popUp.setBounds (10, 10, 100, 100);
    component.enterModal (&popUp, 0);
    EXPECT_FALSE (tips->isVisible());

    component.exitModal (&popUp);
}

TEST (MainInterface, StartUpSnapshot)
{
    TempHome home;
    UiWindow ui;
    auto& component = ui.component;
    const int width = component.getWidth(), height = component.getHeight();
    ASSERT_EQ (width, 1024);
    ASSERT_EQ (height, 601);

    // Built outside the window: the effect panel waits beyond the right edge.
    EXPECT_EQ (ui.child ("effectControlComponent").getX(), width);
    EXPECT_EQ (ui.child ("presetControlComponent").getY(), height);

    ui.completeStartUp();

    // Both panels slid in: the preset panel rests on the bottom edge, the effect
    // panel reaches down to it.
    EXPECT_EQ (ui.child ("presetControlComponent").getBounds(), juce::Rectangle<int> (0, height - 140, width, 140));
    const auto& panel = ui.child ("effectControlComponent");
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (width - 256, 33, 256, height - 140 - 33));
    EXPECT_EQ (ui.child ("arrowRightButton").getBounds(), juce::Rectangle<int> (width - 256 - 33, 33, 41, 30));
    EXPECT_EQ (ui.child ("arrowRightButton").getAlpha(), 1.0f);
    EXPECT_FALSE (ui.child ("leftArrowButton").isEnabled());

    // The document view fills what the panels leave.
    EXPECT_EQ (component.getDocument()->getRight(), width - 256 + 1);

    const auto snapshot = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);

    struct Probe
    {
        int x, y;
        juce::uint32 argb;
        const char* what;
    };

    const Probe probes[] = {
        { 780, 5, 0xff414141, "top bar" },
        { 20, 300, 0xff787878, "background" },
        { width - 128, 300, 0xff343434, "effect panel" },
        { width - 5, 40, 0xff4d4d4d, "effect panel title bar" },
    };

    for (const auto& p : probes)
        EXPECT_EQ (snapshot.getPixelAt (p.x, p.y).getARGB(), p.argb) << p.what;
}

TEST (MainInterface, StartUpRestoresThePanelsAsTheyWereLeft)
{
    struct Case
    {
        bool effectPanelWasOpen;
        bool presetPanelWasOpen;
    };

    for (const auto c : { Case { true, true }, Case { false, false }, Case { false, true } })
    {
        TempHome runHome;

        {
            UiWindow first;
            auto& settings = *first.component.getUserSettings();
            corvane::settings::effectControlComponentOpened.write (settings, c.effectPanelWasOpen);
            corvane::settings::presetManagerOpened.write (settings, c.presetPanelWasOpen);
            settings.save();
        }

        UiWindow ui;
        ui.completeStartUp();
        EXPECT_EQ (ui.effectPanelOpen(), c.effectPanelWasOpen);
        EXPECT_EQ (ui.presetPanelOpen(), c.presetPanelWasOpen);
        EXPECT_EQ (corvane::settings::effectControlComponentOpened.read (*ui.component.getUserSettings()), c.effectPanelWasOpen);
        // The closed panel keeps its open button.
        EXPECT_EQ (ui.child ("leftArrowButton").isEnabled(), ! c.effectPanelWasOpen);
    }
}

TEST (MainInterface, ShowingEffectControls)
{
    TempHome home;
    TempFolder folder;
    UiWindow ui;
    auto& component = ui.component;
    auto tooled = std::make_unique<ToolPanelLayer>();
    auto* toolLayer = tooled.get();
    component.addEffect (std::move (tooled));
    auto& strip = ui.child ("subToolBarComp");
    auto& stripInside = ui.child ("subToolInsideControlComponent");

    // No picture layer yet: nothing is shown.
    component.showEffectControls (1, false);
    EXPECT_EQ (component.getEffectLayer(), nullptr);
    EXPECT_EQ (stripInside.getNumChildComponents(), 0);

    ASSERT_TRUE (ui.openPicture (folder));
    ASSERT_EQ (component.getEffectLayer(), component.effect);

    component.showEffectControls (1, false);
    ASSERT_TRUE (ui.waitForRenders());
    EXPECT_EQ (component.getEffectLayer(), toolLayer);
    EXPECT_TRUE (strip.isVisible());
    EXPECT_EQ (strip.getBounds(), juce::Rectangle<int> (0, 33, ui.child ("effectControlComponent").getX(), 30));
    ASSERT_EQ (stripInside.getNumChildComponents(), 1);
    // The tool panel is centred in the strip.
    EXPECT_EQ (stripInside.getChildComponent (0)->getX(), (stripInside.getWidth() / 2) - 185);

    // The same effect again changes nothing: same pages, no new render.
    const auto pages = toolLayer->getTabPages();
    auto* toolPanel = stripInside.getChildComponent (0);
    const int renders = toolLayer->renders.load();
    component.showEffectControls (1, true);
    EXPECT_EQ (toolLayer->getTabPages(), pages);
    EXPECT_EQ (stripInside.getChildComponent (0), toolPanel);
    EXPECT_FALSE (component.isRendering());
    EXPECT_EQ (toolLayer->renders.load(), renders);

    // An effect without a tool panel hides the strip, which slides under the top bar.
    component.showEffectControls (0, false);
    ASSERT_TRUE (ui.waitForRenders());
    EXPECT_EQ (component.getEffectLayer(), component.effect);
    EXPECT_FALSE (strip.isVisible());
    EXPECT_FALSE (stripInside.isVisible());
    EXPECT_EQ (stripInside.getNumChildComponents(), 0);
    EXPECT_EQ (strip.getY(), 3);
    EXPECT_TRUE (toolLayer->getTabPages().empty());
}

TEST (MainInterface, AlertSoundFollowsTheModalState)
{
    TempHome home;
    UiWindow ui;
    auto& component = ui.component;
    int beeps = 0;
    component.getMainLookAndFeel().beep = [&beeps]
    { ++beeps; };

    juce::Component quiet, loud;
    component.addAndMakeVisible (quiet);
    component.addAndMakeVisible (loud);

    struct Step
    {
        juce::Component* enter;
        int allowBeep;
        juce::Component* leave;
        int beepsAfter;
    };

    // A component still modal after an exit keeps the alert silent.
    const Step steps[] = {
        { &quiet, 0, nullptr, 0 },
        { &loud, 1, nullptr, 1 },
        { nullptr, 0, &loud, 1 },
        { nullptr, 0, &quiet, 2 },
    };

    for (const auto& s : steps)
    {
        if (s.enter != nullptr)
            component.enterModal (s.enter, s.allowBeep);
        if (s.leave != nullptr)
            component.exitModal (s.leave);

        component.getMainLookAndFeel().playAlertSound();
        EXPECT_EQ (beeps, s.beepsAfter);
    }

    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST (MainInterface, NotificationObjectAndTheQuietTabRow)
{
    TempHome home;
    TempFolder folder;
    UiWindow ui;
    auto& component = ui.component;

    // The build makes the notification object, unseen, reporting to the component.
    SxAdvertisementClass* notification = nullptr;
    for (auto* child : component.getChildren())
        if (auto* found = dynamic_cast<SxAdvertisementClass*> (child))
            notification = found;
    ASSERT_NE (notification, nullptr);
    EXPECT_EQ (notification->getBounds(), juce::Rectangle<int>());
    EXPECT_FALSE (notification->isVisible());
    ui.window.setSize (1200, 700);
    EXPECT_EQ (notification->getBounds(), juce::Rectangle<int>());

    component.addEffect (std::make_unique<TwoPageLayer>());
    ASSERT_TRUE (ui.openPicture (folder));
    component.showEffectControls (1, false);
    ASSERT_TRUE (ui.waitForRenders());
    auto* row = component.getTabRow();
    ASSERT_NE (row, nullptr);
    ASSERT_EQ (row->buttons.size(), 2u);
    const auto pages = component.getEffectLayer()->getTabPages();

    // A tab click switches the page without the caption over the tab.
    row->buttonClicked (row->buttons[1]);
    EXPECT_EQ (row->selectedButton, row->buttons[1]);
    EXPECT_TRUE (pages[1]->isVisible());
    EXPECT_EQ (countDescendantsNamed (component, "SxTabControllerMessageLabel"), 0);

    // The toolkit's own row shows it.
    row->showsHoverText = true;
    row->buttonClicked (row->buttons[0]);
    EXPECT_EQ (countDescendantsNamed (component, "SxTabControllerMessageLabel"), 1);
}

// The up arrow the closed preset panel leaves in the corner is what the pointer reaches
// there, through the X server: it shows its tip and its click brings the panel back,
// wherever on the arrow it lands. Under the open panel it takes no clicks.
TEST (MainInterface, TheUpArrowShowsItsTipAndBringsThePresetPanelBack)
{
    struct Case
    {
        bool closedByItsArrow; // else left closed at the last start
        juce::Point<int> spot; // on the arrows
    };

    const PointerKept pointerKept;

    for (const auto c : { Case { true, { 20, 15 } }, Case { true, { 3, 3 } }, Case { true, { 37, 26 } }, Case { false, { 20, 15 } } })
    {
        SCOPED_TRACE ((c.closedByItsArrow ? "closed by its arrow at " : "closed at the start, at ") + c.spot.toString());
        TempHome home;
        TempFolder folder;
        if (! c.closedByItsArrow)
        {
            UiWindow first;
            auto& settings = *first.component.getUserSettings();
            corvane::settings::presetManagerOpened.write (settings, false);
            settings.save();
        }

        UiWindow ui;
        auto& component = ui.component;
        ui.completeStartUp();
        ASSERT_TRUE (ui.openPicture (folder));
        ASSERT_TRUE (x11::focusWindow (ui.window));
        auto* tips = component.getTooltipWindow();
        ASSERT_NE (tips, nullptr);
        tips->setMillisecondsBeforeTipAppears (1);
        auto& presets = ui.presetPanel();
        auto* arrow = presets.getUpArrow();
        ASSERT_NE (arrow, nullptr);
        const auto mouse = juce::Desktop::getInstance().getMainMouseSource();

        if (c.closedByItsArrow)
        {
            juce::Component* hide = nullptr;
            for (auto* child : presets.getChildren())
                if (child->getName() == "presetArrowDownButton")
                    hide = child;
            ASSERT_NE (hide, nullptr);
            ASSERT_TRUE (ui.presetPanelOpen());
            ASSERT_TRUE (x11::clickAndWait (hide->localPointToGlobal (c.spot)));
            // The slide's end may have come already on a busy machine.
            ASSERT_TRUE (runMessageLoopUntil ([&]
                                              { return presets.isTimerRunning (PresetManager::slidDownTimerId) || ! ui.presetPanelOpen(); },
                                              hangGuardMs));
            ui.finishSlides();
            // The arrow's fade-in, done.
            presets.getSlideAnimator().cancelAllAnimations (true);
        }
        ASSERT_FALSE (ui.presetPanelOpen());
        ASSERT_TRUE (arrow->isShowing());

        const auto target = arrow->localPointToGlobal (c.spot);
        // Once the toolkit has taken in the move, it has the pointer on what its hit
        // test finds there. (Asking the server where the pointer is would take the
        // move's report off the connection before the message loop sees it.)
        ASSERT_TRUE (x11::movePointer (target));
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return mouse.getComponentUnderMouse() == ui.window.getComponentAt (ui.window.getLocalPoint (nullptr, target)); },
                                          hangGuardMs));
        const auto* under = mouse.getComponentUnderMouse();
        ASSERT_EQ (under, arrow) << "under the pointer: " << under->getName();
        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          { return tips->isVisible(); },
                                          hangGuardMs));
        EXPECT_EQ (tips->getTipShowing(), "Click to show the Style Browser.");

        ASSERT_TRUE (x11::clickAndWait (target));
        ASSERT_TRUE (runMessageLoopUntil ([]
                                          { return ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown(); },
                                          hangGuardMs));
        // The slide's end may have come already on a busy machine.
        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          { return presets.isTimerRunning (PresetManager::slidUpTimerId) || ui.presetPanelOpen(); },
                                          hangGuardMs));
        ui.finishSlides();
        ASSERT_TRUE (ui.presetPanelOpen());
        EXPECT_NE (component.getComponentAt (component.getLocalPoint (nullptr, target)), arrow);
    }
}

// A click that changes the settings takes the button's tip down until the pointer moves
// on: the render it starts blocks the window for a moment, and the tip does not come
// back after it, whether it was up before the click or the click came at once. The
// pointer and the clicks are the X server's.
TEST (MainInterface, AClickThatRendersKeepsTheButtonsTipDown)
{
    struct Case
    {
        const char* button;
        bool tipUpFirst;
    };

    const PointerKept pointerKept;
    for (const auto c : { Case { "randomizeButton", true }, Case { "randomizeButton", false }, Case { "undoButton", true }, Case { "undoButton", false } })
    {
        SCOPED_TRACE (juce::String (c.button) + (c.tipUpFirst ? ", tip up first" : ", clicked at once"));
        TempHome home;
        TempFolder folder;
        UiWindow ui;
        auto& component = ui.component;
        ui.completeStartUp();
        ASSERT_TRUE (ui.openPicture (folder));
        ASSERT_TRUE (x11::focusWindow (ui.window));
        auto* tips = component.getTooltipWindow();
        ASSERT_NE (tips, nullptr);
        // Clicked at once: the tip is not due before the click.
        tips->setMillisecondsBeforeTipAppears (c.tipUpFirst ? 1 : hangGuardMs);

        if (juce::String (c.button) == "undoButton")
        {
            component.selectRandomEffect();
            ASSERT_TRUE (ui.waitForRenders());
            ASSERT_TRUE (component.getUndoHistory().canUndo());
        }

        auto& button = dynamic_cast<juce::Button&> (ui.child (c.button));
        ASSERT_TRUE (button.isEnabled());
        const int renders = component.effect->renders.load();
        const auto centre = button.getScreenBounds().getCentre();
        ASSERT_TRUE (x11::movePointer (centre));
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return button.isOver(); },
                                          hangGuardMs));
        if (c.tipUpFirst)
        {
            ASSERT_TRUE (runMessageLoopUntil ([&]
                                              { return tips->isVisible(); },
                                              hangGuardMs));
        }

        ASSERT_TRUE (x11::clickAndWait (centre));
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return component.effect->renders.load() > renders && ! component.isRendering(); },
                                          hangGuardMs));
        ASSERT_TRUE (flushMessageQueue());
        EXPECT_FALSE (tips->isVisible());
        EXPECT_FALSE (tips->isWaitingToShow());
    }
}

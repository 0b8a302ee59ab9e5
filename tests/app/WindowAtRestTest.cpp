#include "UiTestSupport.h"

#include "app/GenericAppDocument.h"
#include "app/PresetThumbnailThread.h"
#include "framework_changes/DesktopPointerPoll.h"
#include "framework_changes/FileDialogs.h"
#include "framework_changes/RepaintPacer.h"
#include "support/WakeUps.h"
#include "support/XInput.h"
#include "widgets/SxNamingDialog.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

using namespace corvane::test;

namespace
{
// What of the window could still wake it up, named for the message of a failure.
juce::StringArray stillRunning (UiWindow& ui)
{
    auto& component = ui.component;
    juce::StringArray running;

    for (const int id : component.getRunningTimerIds())
        running.add ("component timer " + juce::String (id));
    if (component.isAnimatingPanels())
        running.add ("panel animator");
    if (component.getDocument()->isAnimating())
        running.add ("document view's animation");
    if (auto* tips = component.getTooltipWindow(); tips != nullptr && tips->isWaitingToShow())
        running.add ("tooltip");

    auto& presets = ui.presetPanel();
    if (presets.getSlideAnimator().isAnimating())
        running.add ("preset panel's slide");
    for (const int id : { (int) PresetManager::slidDownTimerId, (int) PresetManager::slidUpTimerId, (int) PresetManager::pendingEffectTimerId, (int) PresetManager::pendingAppTimerId })
        if (presets.isTimerRunning (id))
            running.add ("preset panel timer " + juce::String (id));

    return running;
}

// Runs what is armed, as time would, until nothing is left: the component's timers and
// what they start, and the tooltip's delay. A timer that arms itself again while nothing
// changes (a poller) never lets this end.
bool fireUntilSettled (UiWindow& ui)
{
    auto& component = ui.component;
    // The renders, thumbnails, fades and glides the timers started end by themselves, and
    // a tip comes up once its delay is over. The delay runs where the pointer rests on a
    // component with a tip: the toolkit makes up a mouse move there, posted, whenever
    // components come and go or move under it, and each move starts the delay again.
    const auto endedByThemselves = [&ui, &component]
    {
        auto* thumbnails = component.getPresetPreviewThread();
        auto* tips = component.getTooltipWindow();
        return ! component.isRendering() && (thumbnails == nullptr || ! thumbnails->isThreadRunning())
               && ! component.isAnimatingPanels() && ! ui.presetPanel().getSlideAnimator().isAnimating()
               && ! component.getDocument()->isAnimating() && (tips == nullptr || ! tips->isWaitingToShow());
    };

    for (int round = 0; round < 20; ++round)
    {
        // What was posted meanwhile may arm more.
        if (! flushMessageQueue())
            return false;

        const auto running = component.getRunningTimerIds();
        if (running.empty() && endedByThemselves())
            return true;

        for (const int id : running)
            if (component.isTimerRunning (id))
                component.timerCallback (id);

        ui.finishSlides();

        if (! runMessageLoopUntil (endedByThemselves, hangGuardMs, "the renders, thumbnails and slides the timers started to end, and a due tip to come up"))
            return false;
    }

    return component.getRunningTimerIds().empty() && endedByThemselves();
}
// The span the wake-ups are counted over, and the message thread's wake-ups a second
// that rest allows a window: the toolkit's backstop paint and focus check, the count's
// own timer, the image cache's checks.
constexpr int spanMs = 2000;
constexpr int restWakeUpsPerSecondAndWindow = 5;

// A caret blinks as the framework has it: each blink wakes the message thread for its
// timer and for the frame that paints it. The framework also runs a text editor's own
// timer every 350 ms while it has the keys.
constexpr int wakeUpsPerBlink = 2;
constexpr int textEditorTimerMs = 350;

long long allowedWakeUps (int blinks, bool textEditorHasTheKeys)
{
    return restWakeUpsPerSecondAndWindow * juce::ComponentPeer::getNumPeers() * spanMs / 1000 + wakeUpsPerBlink * blinks
           + (textEditorHasTheKeys ? spanMs / textEditorTimerMs + 1 : 0);
}

// An open menu asks where the pointer is as the framework has it: each of its windows
// twenty times a second, each tick waking the message thread for its timer and for the
// X server's two answers, the pointer's place for the tick and again for whether it is
// over a menu (the buttons are asked for only once the pointer has been over it).
constexpr int menuTicksPerSecond = 20;
constexpr int wakeUpsPerMenuTick = 3;

long long allowedMenuWakeUps (int menuWindows)
{
    return (long long) menuWindows * wakeUpsPerMenuTick * (menuTicksPerSecond * spanMs / 1000 + 1);
}

// Counts the blinks of a text editor's caret.
class CaretBlinks : private juce::ComponentListener
{
public:
    explicit CaretBlinks (juce::Component& editor) : caret (findDescendant<juce::CaretComponent> (editor))
    {
        if (caret != nullptr)
            caret->addComponentListener (this);
    }

    ~CaretBlinks() override
    {
        if (caret != nullptr)
            caret->removeComponentListener (this);
    }

    bool found() const { return caret != nullptr; }
    int count = 0;

private:
    void componentVisibilityChanged (juce::Component&) override { ++count; }

    juce::Component::SafePointer<juce::Component> caret;
};

// The window with the repaint pacer and the pointer poll's stop, made before it as the
// program makes them.
struct PacedWindow
{
    PacedWindow() { pacer.watchDesktopWindows(); }

    // The start-up continuation run, then a picture opened and rendered.
    bool startWithPicture()
    {
        ui.completeStartUp();
        return ui.openPicture (folder);
    }

    corvane::RepaintPacer pacer;
    corvane::DesktopPointerPollStop pointerPolls;
    TempHome home;
    TempFolder folder;
    UiWindow ui;
};

} // namespace

// A window at rest wakes only for what changes on screen: once the start-up, the
// picture's render and its thumbnails are done and what was armed has run, none of its
// timers or animators runs on, with the preset browser open and with it closed.
TEST (WindowAtRest, NothingRunsOnceTheArmedWorkIsDone)
{
    TempHome home;
    TempFolder folder;
    UiWindow ui;
    ui.completeStartUp();
    ASSERT_TRUE (ui.openPicture (folder));

    ASSERT_TRUE (fireUntilSettled (ui)) << stillRunning (ui).joinIntoString (", ");
    EXPECT_TRUE (stillRunning (ui).isEmpty()) << stillRunning (ui).joinIntoString (", ");

    // With the browser closed, the thumbnails of the next picture wait for it to open.
    ui.presetPanel().hidePanel();
    ui.finishSlides();
    ASSERT_FALSE (ui.presetPanelOpen());
    ASSERT_TRUE (ui.openPicture (folder));

    ASSERT_TRUE (fireUntilSettled (ui)) << stillRunning (ui).joinIntoString (", ");
    EXPECT_TRUE (stillRunning (ui).isEmpty()) << stillRunning (ui).joinIntoString (", ");

    // Opening it starts them: the wait ended with a change, not a poll.
    ui.presetPanel().showPanel();
    ui.finishSlides();
    EXPECT_TRUE (ui.component.isTimerRunning (GenericAppComponent::presetPreviewsTimerId));
    ASSERT_TRUE (fireUntilSettled (ui)) << stillRunning (ui).joinIntoString (", ");
    EXPECT_TRUE (stillRunning (ui).isEmpty()) << stillRunning (ui).joinIntoString (", ");

    // The pointer come to rest on a button with a tip, as it may rest anywhere while the
    // window works: the tip's delay is armed work too, and ends with the tip up.
    ASSERT_TRUE (x11::focusWindow (ui.window));
    auto* tips = ui.component.getTooltipWindow();
    ASSERT_NE (tips, nullptr);
    auto* button = findDescendant<juce::Button> (ui.component, [] (juce::Button& b)
                                                 { return b.isShowing() && b.getTooltip().isNotEmpty(); });
    ASSERT_NE (button, nullptr);
    ASSERT_TRUE (x11::movePointer (button->getScreenBounds().getCentre()));
    ASSERT_TRUE (runMessageLoopUntil ([tips, button]
                                      { return tips->isWaitingToShow() || tips->getTipShowing() == button->getTooltip(); },
                                      hangGuardMs,
                                      "the pointer's rest on the button to start the tip's delay"));
    ASSERT_TRUE (fireUntilSettled (ui)) << stillRunning (ui).joinIntoString (", ");
    EXPECT_TRUE (stillRunning (ui).isEmpty()) << stillRunning (ui).joinIntoString (", ");
    EXPECT_EQ (tips->getTipShowing(), button->getTooltip());
}

// Waiting for a person costs no more than rest, wherever in the program a timer
// would poll: the message thread's wake-ups are counted over a span, at rest, with the
// preset name box open, with a menu open and with a file dialog open (the caret's
// blinks and the open menu's own asking allowed for).
TEST (WindowAtRest, WaitingForAPersonWakesNoMoreThanRest)
{
    PacedWindow paced;
    auto& ui = paced.ui;
    auto& pacer = paced.pacer;
    auto& folder = paced.folder;
    ASSERT_TRUE (paced.startWithPicture());
    ASSERT_TRUE (fireUntilSettled (ui)) << stillRunning (ui).joinIntoString (", ");
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! pacer.isPacing(); },
                                      hangGuardMs));

    // The toolkit checks the focus at lengthening intervals after it has moved, for a
    // few seconds: a first span lets that end.
    countMessageThreadWakeUps (4000);
    const auto atRest = countMessageThreadWakeUps (spanMs);
    EXPECT_LE (atRest, allowedWakeUps (0, false)) << "at rest";

    // The preset name box, slid in, with the keys.
    ui.component.showSavePresetDialog();
    auto* naming = ui.component.getNamingDialog();
    ASSERT_NE (naming, nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! naming->animator.isAnimating (naming) && naming->nameBox->hasKeyboardFocus (false) && ! pacer.isPacing(); },
                                      hangGuardMs));
    {
        CaretBlinks blinks (*naming->nameBox);
        ASSERT_TRUE (blinks.found());
        const auto named = countMessageThreadWakeUps (spanMs);
        EXPECT_LE (named, allowedWakeUps (blinks.count, true)) << "with the preset name box, " << blinks.count << " blinks";
    }
    ui.component.exitModal (naming);
    delete naming;

    // The File menu clicked open in the window's menu bar, the pointer left on its name.
    ui.component.installCommands();
    ui.window.setMenuBar (&ui.component);
    ASSERT_TRUE (x11::focusWindow (ui.window));
    auto* bar = ui.window.getMenuBarComponent();
    ASSERT_NE (bar, nullptr);
    ASSERT_TRUE (x11::click (bar->getChildComponent (0)->getScreenBounds().getCentre()));
    const auto menuWindows = []
    {
        auto& desktop = juce::Desktop::getInstance();
        int open = 0;
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (desktop.getComponent (i)->getName() == "menu" && desktop.getComponent (i)->isShowing())
                ++open;
        return open;
    };
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return menuWindows() > 0 && ! pacer.isPacing(); },
                                      hangGuardMs));
    {
        const auto windows = menuWindows();
        const auto inMenu = countMessageThreadWakeUps (spanMs);
        EXPECT_LE (inMenu, allowedWakeUps (0, false) + allowedMenuWakeUps (windows)) << "with a menu open, " << windows << " menu windows";
    }
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return menuWindows() == 0; },
                                      hangGuardMs));
    ui.window.setMenuBar (nullptr);

    // A file dialog, counted from inside its modal loop once it has settled. What the
    // count's end touches is its own, should it come after the test.
    struct DialogCount
    {
        long long before = 0, wakeUps = -1, allowed = 0;
        int blinks = 0;
        std::unique_ptr<CaretBlinks> caret;
    };
    auto count = std::make_shared<DialogCount>();
    struct Starter : juce::Timer
    {
        std::function<void()> tick;
        void timerCallback() override { tick(); }
    } starter;
    starter.tick = [&starter, &pacer, count]
    {
        auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
        auto* box = dialog != nullptr ? findDescendant<juce::TextEditor> (*dialog) : nullptr;
        if (box == nullptr || ! box->hasKeyboardFocus (false) || pacer.isPacing())
            return;

        // The starter's own ticks would count: the end of the span is a one-shot.
        starter.stopTimer();
        count->caret = std::make_unique<CaretBlinks> (*box);
        count->before = timesThisThreadWoke();
        juce::Timer::callAfterDelay (spanMs, [count, shown = juce::Component::SafePointer<juce::Component> (dialog)]
                                     {
                                         count->wakeUps = timesThisThreadWoke() - count->before;
                                         count->blinks = count->caret->count;
                                         count->allowed = allowedWakeUps (count->blinks, true);
                                         count->caret.reset();
                                         if (shown != nullptr)
                                             shown->exitModalState (0); });
    };
    starter.startTimer (10);
    EXPECT_EQ (corvane::showFileDialog ("Image Selection", folder.get(), "*.jpg;*.png", false, false), juce::File());
    starter.stopTimer();
    const auto inDialog = count->wakeUps;
    const auto dialogBlinks = count->blinks;
    ASSERT_GE (inDialog, 0) << "the dialog was not counted";
    EXPECT_LE (inDialog, count->allowed) << "with a file dialog, " << dialogBlinks << " blinks";
}

// A panel closed by its arrow and brought back by the arrow it leaves, each clicked
// through the X server as a quick click comes (the release with the press, before the
// pressed arrow has been painted): once the slides are over, the window wakes no more
// than at rest.
TEST (WindowAtRest, APanelsArrowsLeaveTheWindowAtRest)
{
    struct Case
    {
        const char* panel;
        std::function<juce::Component*(UiWindow&)> away, back;
        std::function<bool (UiWindow&)> isOpen;
    };
    const Case cases[] = {
        { "preset browser",
          [] (UiWindow& ui)
          { return findDescendant<juce::Button> (ui.presetPanel(), [] (juce::Button& b)
                                                 { return b.getName() == "presetArrowDownButton"; }); },
          [] (UiWindow& ui) -> juce::Component*
          { return ui.presetPanel().getUpArrow(); },
          [] (UiWindow& ui)
          { return ui.presetPanelOpen(); } },
        { "effect panel",
          [] (UiWindow& ui)
          { return &ui.child ("arrowRightButton"); },
          [] (UiWindow& ui)
          { return &ui.child ("leftArrowButton"); },
          [] (UiWindow& ui)
          { return ui.effectPanelOpen(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.panel);
        PacedWindow paced;
        auto& ui = paced.ui;
        auto& pacer = paced.pacer;
        // An effect with a tool strip under the top bar, as the program's have: the
        // document view then starts below the effect panel's arrows.
        ui.component.addEffect (std::make_unique<ToolPanelLayer>());
        ASSERT_TRUE (paced.startWithPicture());
        ui.component.showEffectControls (1, false);
        ASSERT_TRUE (ui.waitForRenders());
        ASSERT_TRUE (fireUntilSettled (ui)) << stillRunning (ui).joinIntoString (", ");
        ASSERT_TRUE (x11::focusWindow (ui.window));

        auto* away = c.away (ui);
        auto* back = c.back (ui);
        ASSERT_NE (away, nullptr);
        ASSERT_NE (back, nullptr);
        ASSERT_TRUE (c.isOpen (ui));
        const auto settledWith = [&] (bool open)
        {
            return c.isOpen (ui) == open && stillRunning (ui).isEmpty() && ! pacer.isPacing();
        };

        ASSERT_TRUE (x11::click (away->getScreenBounds().getCentre()));
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return settledWith (false); },
                                          hangGuardMs))
            << stillRunning (ui).joinIntoString (", ");

        ASSERT_TRUE (x11::click (back->getScreenBounds().getCentre()));
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return settledWith (true); },
                                          hangGuardMs))
            << stillRunning (ui).joinIntoString (", ");

        // The clicks moved the focus: the toolkit's lengthening focus checks end first.
        countMessageThreadWakeUps (4000);
        EXPECT_LE (countMessageThreadWakeUps (spanMs), allowedWakeUps (0, false)) << "after the arrows";
    }
}

// The preset name box closed by Escape, by its Cancel button and by a name typed and
// Return, each through the X server as a person does it, the pointer outside the window
// but for the click: once the box has gone (and the preset named has been written), the
// window wakes no more than at rest.
TEST (WindowAtRest, ThePresetNameBoxLeavesTheWindowAtRestHoweverItIsClosed)
{
    enum class Close
    {
        escape,
        cancel,
        name
    };
    struct Case
    {
        const char* how;
        Close close;
    };

    for (const auto c : { Case { "Escape", Close::escape }, Case { "Cancel", Close::cancel }, Case { "a name", Close::name } })
    {
        SCOPED_TRACE (c.how);
        PacedWindow paced;
        auto& ui = paced.ui;
        auto& pacer = paced.pacer;
        ASSERT_TRUE (paced.startWithPicture());
        ASSERT_TRUE (fireUntilSettled (ui)) << stillRunning (ui).joinIntoString (", ");
        ASSERT_TRUE (x11::focusWindow (ui.window));
        // The pointer where no window of the program reports it: the toolkit then makes up
        // no mouse event as components come and go.
        const auto* screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        ASSERT_NE (screen, nullptr);
        const auto corner = screen->totalArea.getBottomRight() - juce::Point<int> (1, 1);
        ASSERT_FALSE (ui.window.getScreenBounds().contains (corner));
        ASSERT_TRUE (x11::movePointer (corner));

        ui.component.showSavePresetDialog();
        juce::Component::SafePointer<SxNamingDialog> naming (ui.component.getNamingDialog());
        ASSERT_NE (naming, nullptr);
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return ! naming->animator.isAnimating (naming) && naming->nameBox->hasKeyboardFocus (false) && ! pacer.isPacing(); },
                                          hangGuardMs));

        const auto preset = ui.component.getPresetSaveFolder().getChildFile ("mine.pre");
        switch (c.close)
        {
            case Close::escape:
                ASSERT_TRUE (x11::pressKey (XK_Escape));
                break;
            case Close::cancel:
                ASSERT_TRUE (x11::click (naming->cancelButton->getScreenBounds().getCentre()));
                break;
            case Close::name:
                for (const auto key : { XK_m, XK_i, XK_n, XK_e, XK_Return })
                    ASSERT_TRUE (x11::pressKey (key));
                break;
        }

        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return naming == nullptr && juce::Component::getCurrentlyModalComponent() == nullptr; },
                                          hangGuardMs));
        EXPECT_EQ (preset.existsAsFile(), c.close == Close::name);
        EXPECT_TRUE (ui.component.failures.isEmpty()) << ui.component.failures.joinIntoString ("\n");
        ASSERT_TRUE (fireUntilSettled (ui)) << stillRunning (ui).joinIntoString (", ");
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return stillRunning (ui).isEmpty() && ! pacer.isPacing(); },
                                          hangGuardMs))
            << stillRunning (ui).joinIntoString (", ");

        // The keys and the click moved the focus: the toolkit's lengthening focus checks end first.
        countMessageThreadWakeUps (4000);
        EXPECT_LE (countMessageThreadWakeUps (spanMs), allowedWakeUps (0, false))
            << "after the box, the desktop " << (corvane::DesktopPointerPollStop::isDesktopPolling() ? "polls" : "does not poll") << " the pointer";
    }
}

#include "MenuPointerPolls.h"

#include "DesktopPointerPoll.h"
#include "FrameworkMenus.h"
#include "FrameworkVersion.h"

// Relies on, in juce_PopupMenu.cpp: a menu window's MouseSourceState timers doing, at
// each tick, only what the pointer's position, the buttons and the focus call for
// (MouseSourceState::timerCallback: a submenu after 100 ms over its item, the
// highlight 350 ms after the last move, scrolling, the end on a release after a drag,
// and the end once Process::isForegroundProcess is false: checkButtonState's
// doesAnyJuceCompHaveFocus, against a lastFocusedTime that only a tick updates),
// being started again by every move, press and release a menu window takes as a
// global mouse listener, and not by an entry or exit; and, in juce_ComponentPeer.cpp,
// handleFocusLoss telling the focus listeners when the window that loses the window
// system's focus holds the keyboard focus. Check them before raising the version.
static_assert (CORVANE_FRAMEWORK_IS_7_0_5, "Check what MenuPointerPolls.cpp relies on in the framework's menus, then raise this version");

namespace corvane
{
MenuPointerPollStop::MenuPointerPollStop()
{
    jassert (current == nullptr);
    current = this;
    auto& desktop = juce::Desktop::getInstance();
    desktop.addGlobalMouseListener (this);
    desktop.addFocusChangeListener (this);
    // A new global listener starts the desktop's own poll.
    DesktopPointerPollStop::stopPolling();
}

MenuPointerPollStop::~MenuPointerPollStop()
{
    auto& desktop = juce::Desktop::getInstance();
    desktop.removeFocusChangeListener (this);
    desktop.removeGlobalMouseListener (this);
    if (current == this)
        current = nullptr;
}

void MenuPointerPollStop::somethingChanged()
{
    if (current != nullptr)
        current->restartRest();
}

bool MenuPointerPollStop::isMenuAskingForThePointer()
{
    return framework_menus::anyAsksForThePointer();
}

void MenuPointerPollStop::restartRest()
{
    if (framework_menus::openWindows() > 0)
    {
        startTimer (restMs);
        return;
    }
    stopTimer();
}

void MenuPointerPollStop::askAgain()
{
    // The pointer entered or left a component: where it is now, the menus see only at a
    // tick of their asking (over a menu they take no entry; outside the program's
    // windows nothing more is reported). The focus changed: the framework ends its menus
    // at a tick once the program has lost it.
    if (framework_menus::openWindows() > 0)
        framework_menus::startAskingForThePointer();
    restartRest();
}

void MenuPointerPollStop::timerCallback()
{
    stopTimer();
    if (framework_menus::openWindows() == 0)
        return;

    // What the framework's asking still has to see, and the window system would not
    // report: the next mouse event or change of focus looks again.
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    if (mouse.getComponentUnderMouse() == nullptr || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown()
        || ! juce::Process::isForegroundProcess() || ! framework_menus::keyboardFocusIsInTheFocusedWindow()
        || framework_menus::anyCanScroll())
        return;

    framework_menus::stopAskingForThePointer();
}

} // namespace corvane

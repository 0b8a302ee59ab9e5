// The framework's GUI module, compiled from here instead of from its own file (see
// cmake/CorvaneJuce.cmake): the little the program reads of the framework's menus,
// whose classes exist only inside this module's source, is compiled against those
// classes themselves, so a change to them stops the build instead of being misread.
#include <juce_gui_basics/juce_gui_basics.cpp>

#include "FrameworkMenus.h"
#include "FrameworkVersion.h"

// Relies on, in juce_PopupMenu.cpp: MenuWindow::getActiveWindows listing every open
// menu window, each window's mouseSourceStates being the Timers that ask for the
// pointer (started at 20 Hz by MouseSourceState::handleMouseEvent at each mouse event
// and doing nothing else), and MenuWindow::canScroll. MenuPointerPolls.cpp relies on
// what those timers do. In juce_linux_Windowing.cpp: LinuxComponentPeer::focused, the
// flag a window's focus-out event checks before it takes the keyboard focus away.
// Check both before raising the version.
static_assert (CORVANE_FRAMEWORK_IS_7_0_5, "Check what FrameworkGuiModule.cpp relies on in the framework's menus, then raise this version");

namespace corvane::framework_menus
{
namespace
{
    // The menus' classes are private helpers of juce::PopupMenu. An explicit
    // instantiation may name them (its arguments are not access checked): the one
    // below hands the list of open windows to the friend function, whose type is
    // deduced from it.
    struct OpenWindowsKey
    {
        friend auto openWindowsList (OpenWindowsKey);
    };

    template <auto list>
    struct HandOver
    {
        friend auto openWindowsList (OpenWindowsKey) { return list; }
    };

    template struct HandOver<&juce::PopupMenu::HelperClasses::MenuWindow::getActiveWindows>;

    auto& windows()
    {
        return openWindowsList (OpenWindowsKey {})();
    }

    constexpr int askingRateHz = 20;
} // namespace

int openWindows()
{
    return windows().size();
}

bool anyCanScroll()
{
    for (auto* window : windows())
        if (window->canScroll())
            return true;
    return false;
}

bool anyAsksForThePointer()
{
    for (auto* window : windows())
        for (auto* state : window->mouseSourceStates)
            if (state->isTimerRunning())
                return true;
    return false;
}

void stopAskingForThePointer()
{
    for (auto* window : windows())
        for (auto* state : window->mouseSourceStates)
            state->stopTimer();
}

void startAskingForThePointer()
{
    for (auto* window : windows())
        for (auto* state : window->mouseSourceStates)
            state->startTimerHz (askingRateHz);
}

bool keyboardFocusIsInTheFocusedWindow()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    auto* peer = focused != nullptr ? focused->getPeer() : nullptr;
    // The flag, not the window system asked: a round trip would leave the events it
    // reads waiting in the X library's queue.
    auto* window = dynamic_cast<juce::LinuxComponentPeer*> (peer);
    return window != nullptr && window->focused;
}

} // namespace corvane::framework_menus

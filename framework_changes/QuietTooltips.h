#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

namespace corvane
{
// Tooltips for the components of every window on the desktop, shown in a window of
// their own. The toolkit's own tooltip window asks where the pointer is eight times a
// second, and has the desktop ask ten times more, for as long as it exists; this one
// follows the mouse events of the windows instead, and only waits (one timer) while
// the pointer rests on a component whose tip is not up yet. Windows are taken up as
// they come: when the focus moves and with every mouse event in a window taken up
// before (the pointer leaving one for a new window, a modal window taking it).
//
// A tip comes up once the pointer has rested for the delay, with the text the
// component has then, follows at once to the next component while one is up (or has
// just gone), and goes away when the pointer leaves it, a modal component blocks it or
// another program comes in front (none shows while it is). A press takes it down until
// the pointer moves on from where it was pressed and rests again; a wheel turn until the
// wheel has rested for the delay. The look-and-feel sizes and draws it, in a window
// that asks the window system for a drop shadow, as the framework's tooltip window does.
class QuietTooltipWindow : public juce::Component, private juce::Timer, private juce::FocusChangeListener
{
public:
    explicit QuietTooltipWindow (int millisecondsBeforeTipAppears = 700);
    ~QuietTooltipWindow() override;

    void setMillisecondsBeforeTipAppears (int milliseconds) noexcept { delayMs = milliseconds; }

    // Shows the tip beside the point (screen coordinates) at once.
    void displayTip (juce::Point<int> screenPosition, const juce::String& tip);
    void hideTip();

    juce::String getTipShowing() const { return tipShowing; }
    // Whether the pointer rests on a component whose tip is due.
    bool isWaitingToShow() const { return isTimerRunning(); }

    // The tip of a component: its TooltipClient text, none while a modal component blocks
    // it or another program is in front.
    static juce::String tipFor (juce::Component& component);

private:
    class WindowWatcher;

    void watchDesktopWindows();
    bool isWatching (const juce::Component& window) const;
    void pointerOver (juce::Component* component, juce::Point<int> screenPosition);
    void dismiss (juce::Point<int> screenPosition);
    void wheelTurned();
    void paint (juce::Graphics&) override;
    void timerCallback() override;
    void globalFocusChanged (juce::Component*) override;

    std::unique_ptr<WindowWatcher> watcher;
    std::vector<juce::Component::SafePointer<juce::Component>> watched;
    juce::Component::SafePointer<juce::Component> lastComponent;
    juce::String lastTip, tipShowing;
    juce::Point<int> lastPosition;
    // Where a press took the tip down, while the pointer is still there.
    std::optional<juce::Point<int>> dismissedAt;
    juce::uint32 lastHideTime = 0;
    int delayMs;

    JUCE_DECLARE_NON_COPYABLE (QuietTooltipWindow)
};

} // namespace corvane

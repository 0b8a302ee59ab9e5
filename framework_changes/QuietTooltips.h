#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
// Tooltips for the components of one area, shown in a window of their own. The
// toolkit's own tooltip window asks where the pointer is eight times a second, and
// has the desktop ask ten times more, for as long as it exists; this one follows the
// area's mouse events instead, and only waits (one timer) while the pointer rests on a
// component whose tip is not up yet. A tip comes up once the pointer has rested for
// the delay, follows at once to the next component while one is up (or has just gone),
// and goes away when the pointer leaves it or a button or the wheel is used, until the
// pointer reaches another component. The look-and-feel sizes and draws it.
class QuietTooltipWindow : public juce::Component, private juce::Timer
{
public:
    explicit QuietTooltipWindow (juce::Component& area, int millisecondsBeforeTipAppears = 700);
    ~QuietTooltipWindow() override;

    void setMillisecondsBeforeTipAppears (int milliseconds) noexcept { delayMs = milliseconds; }

    // Shows the tip beside the point (screen coordinates) at once.
    void displayTip (juce::Point<int> screenPosition, const juce::String& tip);
    void hideTip();

    juce::String getTipShowing() const { return tipShowing; }
    // Whether the pointer rests on a component whose tip is due.
    bool isWaitingToShow() const { return isTimerRunning(); }

    // The tip of a component: its TooltipClient text, none while a modal component blocks it.
    static juce::String tipFor (juce::Component& component);

private:
    class AreaWatcher;

    void pointerOver (juce::Component* component, juce::Point<int> screenPosition);
    void dismiss();
    void paint (juce::Graphics&) override;
    void timerCallback() override;

    juce::Component::SafePointer<juce::Component> area;
    std::unique_ptr<AreaWatcher> watcher;
    juce::Component::SafePointer<juce::Component> lastComponent;
    juce::String lastTip, tipShowing;
    juce::Point<int> lastPosition;
    juce::uint32 lastHideTime = 0;
    int delayMs;
    bool dismissed = false;

    JUCE_DECLARE_NON_COPYABLE (QuietTooltipWindow)
};

} // namespace corvane

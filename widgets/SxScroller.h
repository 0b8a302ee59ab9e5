#pragma once

#include "widgets/SxCallbacks.h"
#include "widgets/SxScrollerLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// A viewport whose content the user drags along one axis, with a glide after a
// quick drag and an eased scroll to a position. Builders register it as mouse
// listener of its viewed component (and that component's children), so a drag
// that starts on any row scrolls it.
class SxScroller : public juce::Viewport,
                   public juce::MultiTimer
{
public:
    using Clock = std::function<juce::uint32()>;

    explicit SxScroller (const juce::String& name);
    ~SxScroller() override;

    void visibleAreaChanged (const juce::Rectangle<int>& area) override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // Scrolls to (x, y) over 400 ms; a kept axis keeps the previous call's start
    // and distance. False, doing nothing, when the view would not move.
    bool scrollToAnimated (int x, int y, bool keepX, bool keepY);

    void timerCallback (int timerID) override;

    // The millisecond counter of the eased scroll; tests give their own.
    void setClock (Clock newClock) { clock = std::move (newClock); }

    static constexpr int glideTimerId = 100;
    static constexpr int easeTimerId = 1000;

    SxScrollerCallback* callback = nullptr;
    bool horizontal = true;
    bool moved = false;
    bool dragScrolling = true;
    float speed = 0.0f;
    float lastDistance = 0.0f;
    float lastInterval = 0.0f;
    juce::int64 lastEventTime = 0;
    int direction = 1;
    juce::Point<int> lastPoint;
    float startX = 0.0f, deltaX = 0.0f, startY = 0.0f, deltaY = 0.0f;
    juce::uint32 animationLastTime = 0;
    int animationElapsed = 0;
    int animationDuration = 0;

private:
    juce::Point<int> clampedViewPosition (juce::Point<int> position) const;
    void glideStep();
    void easeStep();

    std::unique_ptr<SxScrollerLookAndFeel> scrollerLook;
    Clock clock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxScroller)
};

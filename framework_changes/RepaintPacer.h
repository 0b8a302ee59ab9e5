#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

namespace corvane
{
// The toolkit paints what a window has waiting from a timer at the display's refresh
// rate that runs for as long as the window exists: 60 to 100 wake-ups a second of a
// window where nothing changes. The pacer slows those timers down to a backstop of
// once a second and paints at the refresh rate itself, only while something asks for
// it: a repaint inside a window it watches (a hook on the window that sees every
// repaint reaching it) or the window system exposing part of one. A request after a
// quiet spell is painted as soon as the message thread is free (one wake-up, not a
// timer's), later ones at the display's rate; it stops after the first frame that has
// painted all that was asked for.
//
// One per program, made before the first window (a window takes its rate when it is
// made); it watches every window on the desktop, taking up new ones as they come.
class RepaintPacer : private juce::Timer, private juce::AsyncUpdater, private juce::FocusChangeListener
{
public:
    RepaintPacer();
    ~RepaintPacer() override;

    // Takes up the windows on the desktop not watched yet; later ones are found as the
    // focus moves and as frames are painted.
    void watchDesktopWindows();
    // The same for the program's pacer, if it has one: for a window that comes up while
    // nothing else changes (a tooltip).
    static void takeUpNewWindows();

    // Whether frames are being painted.
    bool isPacing() const { return isTimerRunning() || isUpdatePending() || inFrame; }
    int getFrameIntervalMs() const noexcept { return frameIntervalMs; }
    // Whether the window is watched.
    bool isWatching (const juce::Component& window) const;

    // The rate the toolkit's own timer of a window is held to.
    static constexpr double backstopHz = 1.0;

private:
    class WindowHook;

    void requestFrames();
    void keepToolkitTimersSlow();
    void paintFrame();
    void timerCallback() override { paintFrame(); }
    void handleAsyncUpdate() override { paintFrame(); }
    void globalFocusChanged (juce::Component*) override;

    static inline RepaintPacer* current = nullptr;
    std::vector<WindowHook*> hooks;
    // The displays' own rates, given back when the pacer goes.
    std::vector<std::optional<double>> ownRates;
    double frameRateHz = 0.0;
    int frameIntervalMs = 16, heldFrames = 0;
    juce::uint32 lastFrameMs = 0;
    // unwatched: a window on the desktop that the pacer cannot watch.
    bool asked = false, unwatched = false, inFrame = false;

    JUCE_DECLARE_NON_COPYABLE (RepaintPacer)
};

} // namespace corvane

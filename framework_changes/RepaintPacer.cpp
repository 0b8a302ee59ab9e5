#include "RepaintPacer.h"

#include "DesktopPointerPoll.h"
#include "FrameworkVersion.h"
#include "WindowSystemPaints.h"

#include <algorithm>
#include <cmath>

// Relies on, in the framework's Linux windowing (juce_linux_Windowing.cpp,
// juce_Component.cpp, juce_Displays.h):
// - juce_LinuxAddRepaintListener / juce_LinuxRemoveRepaintListener, declared by hand
//   below as the framework's OpenGL support does: a listener's handleCommandMessage (0)
//   runs for every area the window system exposes;
// - a window's toolkit timer taking its rate from the display table
//   (Displays::displays, verticalFrequencyHz) when its peer is made, the table written
//   through a const_cast;
// - Component::repaint telling the window's CachedComponentImage of every repaint
//   (invalidate) before the peer paints it, a top-level window never drawing it.
// The pacer's tests exercise each of these. Check them before raising the version.
static_assert (CORVANE_FRAMEWORK_IS_7_0_5, "Check what RepaintPacer.cpp relies on in the framework's windowing, then raise this version");

namespace juce
{
// The window system's hook for the repaints it asks for itself (an exposed area): the
// component gets handleCommandMessage (0). The toolkit's OpenGL support uses it too.
void juce_LinuxAddRepaintListener (ComponentPeer*, Component* dummy);
void juce_LinuxRemoveRepaintListener (ComponentPeer*, Component* dummy);
} // namespace juce

namespace corvane
{
namespace
{
    // Frames a paint the server does not report done may hold back the next one.
    constexpr int framesForAnUnfinishedPaint = 30;
    constexpr double fallbackFrameRateHz = 60.0;
} // namespace

// Owned by its window as the window's cached image, which the toolkit tells of every
// repaint that reaches the window (and then lets through); a top-level window paints
// straight from the window system, so the image itself is never drawn.
class RepaintPacer::WindowHook : public juce::CachedComponentImage
{
public:
    WindowHook (RepaintPacer& p, juce::Component& w) : pacer (p), window (w), exposures (*this)
    {
        pacer.hooks.push_back (this);
    }

    ~WindowHook() override
    {
        if (peerIsOurs())
            juce::juce_LinuxRemoveRepaintListener (peer, &exposures);
        pacer.hooks.erase (std::remove (pacer.hooks.begin(), pacer.hooks.end(), this), pacer.hooks.end());
    }

    void paint (juce::Graphics& g) override { window.paintEntireComponent (g, false); }
    bool invalidateAll() override { return asked(); }
    bool invalidate (const juce::Rectangle<int>&) override { return asked(); }
    void releaseResources() override {}

    // The window's peer changes with full screen or its title bar: the exposures are
    // told by the current one.
    void followPeer()
    {
        auto* windowPeer = window.getPeer();
        if (windowPeer == peer && peerIsOurs())
            return;

        if (peerIsOurs())
            juce::juce_LinuxRemoveRepaintListener (peer, &exposures);

        peer = windowPeer;
        peerId = windowPeer != nullptr ? windowPeer->getUniqueID() : 0;
        if (windowPeer != nullptr)
            juce::juce_LinuxAddRepaintListener (windowPeer, &exposures);
    }

    const juce::Component& getWindow() const { return window; }

private:
    struct Exposures : juce::Component
    {
        explicit Exposures (WindowHook& h) : hook (h) {}
        void handleCommandMessage (int) override { hook.asked(); }
        WindowHook& hook;
    };

    bool asked()
    {
        pacer.requestFrames();
        return true;
    }

    // A peer may be gone, and another made at its address.
    bool peerIsOurs() const
    {
        return peer != nullptr && juce::ComponentPeer::isValidPeer (peer) && peer->getUniqueID() == peerId;
    }

    RepaintPacer& pacer;
    juce::Component& window;
    Exposures exposures;
    juce::ComponentPeer* peer = nullptr;
    juce::uint32 peerId = 0;
};

RepaintPacer::RepaintPacer()
{
    jassert (current == nullptr);
    current = this;
    keepToolkitTimersSlow();
    // What a frame reads from the display connection is handled once the frame is over
    // (a modal loop an event starts is then paced as at any other time), and what
    // anything else reads before any loop sleeps.
    watchQueuedWindowSystemEvents();
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

RepaintPacer::~RepaintPacer()
{
    if (current == this)
        current = nullptr;

    juce::Desktop::getInstance().removeFocusChangeListener (this);
    stopTimer();
    cancelPendingUpdate();

    // Each window deletes its hook, which takes itself off the list.
    while (! hooks.empty())
    {
        auto& window = const_cast<juce::Component&> (hooks.back()->getWindow());
        window.setCachedComponentImage (nullptr);
    }

    // Windows made from now on paint at the display's rate again.
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()).displays;
    if ((size_t) displays.size() == ownRates.size())
        for (int i = 0; i < displays.size(); ++i)
            displays.getReference (i).verticalFrequencyHz = ownRates[(size_t) i];
}

bool RepaintPacer::isWatching (const juce::Component& window) const
{
    return std::any_of (hooks.begin(), hooks.end(), [&window] (const WindowHook* hook)
                        { return &hook->getWindow() == &window; });
}

void RepaintPacer::keepToolkitTimersSlow()
{
    // The displays are read again when their settings change; the windows made or
    // placed after that would take the full rate again.
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()).displays;
    ownRates.resize ((size_t) displays.size());

    for (int i = 0; i < displays.size(); ++i)
    {
        auto& display = displays.getReference (i);
        const auto rate = display.verticalFrequencyHz.value_or (0.0);
        if (rate == backstopHz)
            continue;

        ownRates[(size_t) i] = display.verticalFrequencyHz;
        frameRateHz = std::max (frameRateHz, rate);
        display.verticalFrequencyHz = backstopHz;
    }

    const auto rate = frameRateHz > backstopHz ? frameRateHz : fallbackFrameRateHz;
    frameIntervalMs = std::max (1, (int) std::lround (1000.0 / rate));
}

void RepaintPacer::watchDesktopWindows()
{
    auto& desktop = juce::Desktop::getInstance();
    bool newOne = false;

    unwatched = false;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* window = desktop.getComponent (i);
        if (window == nullptr || isWatching (*window))
            continue;

        if (window->getCachedComponentImage() == nullptr)
        {
            window->setCachedComponentImage (new WindowHook (*this, *window));
            newOne = true;
        }
        else
        {
            // A window with a cached image of its own cannot be watched: its repaints
            // go unseen, so frames go on while it is there.
            unwatched = true;
        }
    }

    for (auto* hook : hooks)
        hook->followPeer();

    // What a new window asked for before it was watched.
    if (newOne)
        requestFrames();
}

void RepaintPacer::takeUpNewWindows()
{
    if (current != nullptr)
        current->watchDesktopWindows();
}

void RepaintPacer::requestFrames()
{
    asked = true;
    if (isTimerRunning() || isUpdatePending() || inFrame)
        return;

    const auto sinceLastFrame = juce::Time::getMillisecondCounter() - lastFrameMs;
    if (sinceLastFrame >= (juce::uint32) frameIntervalMs)
        triggerAsyncUpdate();
    else
        startTimer (frameIntervalMs - (int) sinceLastFrame);
}

void RepaintPacer::paintFrame()
{
    const juce::ScopedValueSetter<bool> painting (inFrame, true);
    keepToolkitTimersSlow();
    watchDesktopWindows();
    DesktopPointerPollStop::stopPolling();

    // Repaints asked for while painting count for the next frame.
    asked = false;

    // As the toolkit's own timer does: paints the server has finished are counted off
    // first, else a window would wait for them for ever. A paint the server has not
    // finished yet holds back a window's next one: frames go on until it is painted.
    bool heldBack = false;
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
    {
        if (auto* peer = juce::ComponentPeer::getPeer (i))
        {
            takeFinishedWindowSystemPaints (*peer);
            heldBack = heldBack || hasUnfinishedWindowSystemPaints (*peer);
            peer->performAnyPendingRepaintsNow();
        }
    }
    // Else the frame's paints wait in the connection while the program sleeps.
    sendWindowSystemRequests();

    // A paint the server never reports done is left to the backstop after a while.
    heldFrames = heldBack ? heldFrames + 1 : 0;
    if (heldFrames > framesForAnUnfinishedPaint)
        heldBack = false;

    lastFrameMs = juce::Time::getMillisecondCounter();

    // Done once a frame has painted everything asked for before it.
    if (! asked && ! heldBack && ! unwatched)
        stopTimer();
    else if (! isTimerRunning() || getTimerInterval() != frameIntervalMs)
        startTimer (frameIntervalMs);
}

void RepaintPacer::globalFocusChanged (juce::Component*)
{
    // A new window usually takes the focus.
    watchDesktopWindows();
}

} // namespace corvane

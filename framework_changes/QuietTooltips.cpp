#include "QuietTooltips.h"

#include "RepaintPacer.h"

#include <algorithm>

namespace corvane
{
namespace
{
    // After a tip went away, the next one within this time comes up at once.
    constexpr juce::uint32 followOnMs = 500;
} // namespace

// One listener on every window taken up: their components' events, nested ones too.
class QuietTooltipWindow::WindowWatcher : public juce::MouseListener
{
public:
    explicit WindowWatcher (QuietTooltipWindow& o) : owner (o) {}

    void mouseEnter (const juce::MouseEvent& e) override { over (e.eventComponent, e); }
    void mouseMove (const juce::MouseEvent& e) override { over (e.eventComponent, e); }
    void mouseExit (const juce::MouseEvent& e) override { over (nullptr, e); }
    // A release where a drag ended is where the pointer now rests.
    void mouseUp (const juce::MouseEvent& e) override { over (e.source.getComponentUnderMouse(), e); }
    void mouseDown (const juce::MouseEvent& e) override { owner.dismiss (e.getScreenPosition()); }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { owner.wheelTurned(); }

private:
    void over (juce::Component* component, const juce::MouseEvent& e)
    {
        // The pointer leaving a window may be on its way into a new one.
        owner.watchDesktopWindows();
        owner.pointerOver (component, e.getScreenPosition());
    }

    QuietTooltipWindow& owner;
};

QuietTooltipWindow::QuietTooltipWindow (int millisecondsBeforeTipAppears)
    : juce::Component ("tooltip"), watcher (std::make_unique<WindowWatcher> (*this)), delayMs (millisecondsBeforeTipAppears)
{
    setAlwaysOnTop (true);
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
    setAccessible (false);
    juce::Desktop::getInstance().addFocusChangeListener (this);
    watchDesktopWindows();
}

QuietTooltipWindow::~QuietTooltipWindow()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    for (auto& window : watched)
        if (window != nullptr)
            window->removeMouseListener (watcher.get());
    hideTip();
}

void QuietTooltipWindow::watchDesktopWindows()
{
    // A window gone, or no longer a window of its own, is let go.
    watched.erase (std::remove_if (watched.begin(), watched.end(), [this] (const auto& window)
                                   {
                                       if (window == nullptr)
                                           return true;
                                       if (window->isOnDesktop())
                                           return false;
                                       window->removeMouseListener (watcher.get());
                                       return true; }),
                   watched.end());

    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* window = desktop.getComponent (i);
        if (window != nullptr && window != this && ! isWatching (*window))
        {
            window->addMouseListener (watcher.get(), true);
            watched.emplace_back (window);
        }
    }
}

bool QuietTooltipWindow::isWatching (const juce::Component& window) const
{
    return std::any_of (watched.begin(), watched.end(), [&window] (const auto& w)
                        { return w.getComponent() == &window; });
}

void QuietTooltipWindow::globalFocusChanged (juce::Component*)
{
    // A new window usually takes the focus.
    watchDesktopWindows();

    // Another program's window took it: no tip while it is in front.
    if (! juce::Process::isForegroundProcess())
    {
        stopTimer();
        hideTip();
    }
}

juce::String QuietTooltipWindow::tipFor (juce::Component& component)
{
    if (auto* client = dynamic_cast<juce::TooltipClient*> (&component))
        if (juce::Process::isForegroundProcess() && ! component.isCurrentlyBlockedByAnotherModalComponent())
            return client->getTooltip();

    return {};
}

void QuietTooltipWindow::pointerOver (juce::Component* component, juce::Point<int> screenPosition)
{
    const auto tip = component != nullptr ? tipFor (*component) : juce::String();
    const bool changed = component != lastComponent.getComponent() || tip != lastTip;
    lastComponent = component;
    lastTip = tip;
    lastPosition = screenPosition;

    // A modal state that comes and goes with the click's work reports the pointer
    // leaving and entering again where it was: that is no reason to bring the tip back.
    if (dismissedAt.has_value())
    {
        if (*dismissedAt == screenPosition)
            return;
        dismissedAt.reset();
    }

    if (tip.isEmpty())
    {
        stopTimer();
        hideTip();
        return;
    }

    if (isVisible() || (changed && juce::Time::getMillisecondCounter() < lastHideTime + followOnMs))
    {
        stopTimer();
        if (changed || ! isVisible())
            displayTip (screenPosition, tip);
        return;
    }

    // Each move starts the wait again: the tip comes once the pointer rests.
    startTimer (juce::jmax (1, delayMs));
}

void QuietTooltipWindow::dismiss (juce::Point<int> screenPosition)
{
    stopTimer();
    hideTip();
    dismissedAt = screenPosition;
}

void QuietTooltipWindow::wheelTurned()
{
    hideTip();

    // Back once the wheel has rested for the delay; a press's dismissal holds on.
    if (lastComponent != nullptr && lastTip.isNotEmpty() && ! dismissedAt.has_value())
        startTimer (juce::jmax (1, delayMs));
}

void QuietTooltipWindow::timerCallback()
{
    stopTimer();

    if (lastComponent == nullptr || dismissedAt.has_value() || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return;

    // The text it has now: one changed while the pointer rested is the one shown.
    lastTip = tipFor (*lastComponent);
    if (lastTip.isNotEmpty())
        displayTip (lastPosition, lastTip);
}

void QuietTooltipWindow::displayTip (juce::Point<int> screenPosition, const juce::String& tip)
{
    if (tip.isEmpty())
    {
        hideTip();
        return;
    }

    auto* methods = dynamic_cast<juce::TooltipWindow::LookAndFeelMethods*> (&getLookAndFeel());
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (screenPosition);
    if (methods == nullptr || display == nullptr)
        return;

    tipShowing = tip;
    setBounds (methods->getTooltipBounds (tip, screenPosition, display->userArea));

    if (! isOnDesktop())
        addToDesktop (juce::ComponentPeer::windowHasDropShadow | juce::ComponentPeer::windowIsTemporary
                      | juce::ComponentPeer::windowIgnoresKeyPresses | juce::ComponentPeer::windowIgnoresMouseClicks);

    setVisible (true);
    toFront (false);
    repaint();

    // Nothing else changes on screen while a tip comes up.
    RepaintPacer::takeUpNewWindows();
}

void QuietTooltipWindow::hideTip()
{
    if (tipShowing.isEmpty() && ! isOnDesktop())
        return;

    tipShowing = {};
    // Off the desktop, a hidden tip keeps no window of its own.
    setVisible (false);
    removeFromDesktop();
    lastHideTime = juce::Time::getMillisecondCounter();
}

void QuietTooltipWindow::paint (juce::Graphics& g)
{
    if (auto* methods = dynamic_cast<juce::TooltipWindow::LookAndFeelMethods*> (&getLookAndFeel()))
        methods->drawTooltip (g, tipShowing, getWidth(), getHeight());
}

} // namespace corvane

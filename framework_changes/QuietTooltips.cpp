#include "QuietTooltips.h"

#include "RepaintPacer.h"

namespace corvane
{
namespace
{
    // After a tip went away, the next one within this time comes up at once.
    constexpr juce::uint32 followOnMs = 500;
} // namespace

class QuietTooltipWindow::AreaWatcher : public juce::MouseListener
{
public:
    explicit AreaWatcher (QuietTooltipWindow& o) : owner (o) {}

    void mouseEnter (const juce::MouseEvent& e) override { owner.pointerOver (e.eventComponent, e.getScreenPosition()); }
    void mouseMove (const juce::MouseEvent& e) override { owner.pointerOver (e.eventComponent, e.getScreenPosition()); }
    void mouseExit (const juce::MouseEvent& e) override { owner.pointerOver (nullptr, e.getScreenPosition()); }
    void mouseDown (const juce::MouseEvent&) override { owner.dismiss(); }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { owner.dismiss(); }

private:
    QuietTooltipWindow& owner;
};

QuietTooltipWindow::QuietTooltipWindow (juce::Component& areaToWatch, int millisecondsBeforeTipAppears)
    : juce::Component ("tooltip"), area (&areaToWatch), watcher (std::make_unique<AreaWatcher> (*this)), delayMs (millisecondsBeforeTipAppears)
{
    setAlwaysOnTop (true);
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
    setAccessible (false);
    areaToWatch.addMouseListener (watcher.get(), true);
}

QuietTooltipWindow::~QuietTooltipWindow()
{
    if (area != nullptr)
        area->removeMouseListener (watcher.get());
    hideTip();
}

juce::String QuietTooltipWindow::tipFor (juce::Component& component)
{
    if (auto* client = dynamic_cast<juce::TooltipClient*> (&component))
        if (! component.isCurrentlyBlockedByAnotherModalComponent())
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

    if (changed)
        dismissed = false;

    if (dismissed)
        return;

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

void QuietTooltipWindow::dismiss()
{
    stopTimer();
    hideTip();
    dismissed = true;
}

void QuietTooltipWindow::timerCallback()
{
    stopTimer();

    if (lastComponent == nullptr || dismissed || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return;

    const auto tip = tipFor (*lastComponent);
    if (tip.isNotEmpty() && tip == lastTip)
        displayTip (lastPosition, tip);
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
        addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses
                      | juce::ComponentPeer::windowIgnoresMouseClicks);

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

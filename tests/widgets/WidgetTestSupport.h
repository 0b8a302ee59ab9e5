#pragma once

#include "support/TempHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane::test
{
// A window on the (virtual) screen whose peer receives mouse input as the
// windowing system would deliver it. The screen pointer is moved along, since the
// framework asks it where the mouse is (for hover and button states). Don't run
// the message loop while a button is held: the pointer's own motion events,
// which carry no button, would end the press.
class TestWindow : public juce::Component
{
public:
    explicit TestWindow (int width = 400, int height = 300)
    {
        setOpaque (true);
        setBounds (40, 40, width, height);
        addToDesktop (0);
        setVisible (true);
    }

    ~TestWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }

    juce::ComponentPeer& peer() { return *getPeer(); }

    // Mouse input at a point of some component inside this window, with an
    // explicit event time so speeds can be controlled.
    void press (juce::Component& target, juce::Point<int> local, juce::int64 time) { send (target, local, time, true); }
    void drag (juce::Component& target, juce::Point<int> local, juce::int64 time) { send (target, local, time, true); }
    void release (juce::Component& target, juce::Point<int> local, juce::int64 time) { send (target, local, time, false); }
    // The pointer moving with no button held.
    void move (juce::Component& target, juce::Point<int> local, juce::int64 time) { send (target, local, time, false); }

private:
    void send (juce::Component& target, juce::Point<int> local, juce::int64 time, bool down)
    {
        const auto inWindow = getLocalPoint (&target, local).toFloat();
        const auto mods = down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
        juce::Desktop::setMousePosition (localPointToGlobal (inWindow).roundToInt());
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inWindow, mods, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    }
};

// A millisecond counter that tests move by hand.
struct ManualClock
{
    juce::uint32 now = 1000;
    std::function<juce::uint32()> function()
    {
        return [this]
        { return now; };
    }
};

} // namespace corvane::test

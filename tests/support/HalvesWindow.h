#pragma once

#include "XInput.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane::test
{
// The pointer as the window system reports it at the middle of a component of any
// window, with the buttons given; false without a peer.
inline bool reportPointerOver (juce::Component& over, juce::ModifierKeys buttons = {})
{
    auto* peer = over.getPeer();
    if (peer == nullptr)
        return false;

    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                            peer->getComponent().getLocalPoint (&over, over.getLocalBounds().getCentre()).toFloat(),
                            buttons,
                            juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation,
                            juce::Time::currentTimeMillis());
    return true;
}

// A window at (50, 50) whose 400 x 200 content holds two halves side by side, and the
// pointer as the window system reports it over a component of the window. The display's
// pointer is put in the screen's far corner first: left over the window by an earlier
// test, the window system's own reports of it would contradict those a test makes.
template <typename Half = juce::Component>
struct HalvesWindow
{
    HalvesWindow() : window ("halves", juce::Colours::black, juce::DocumentWindow::allButtons, true)
    {
        if (const auto* screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            x11::movePointer (screen->totalArea.getBottomRight() - juce::Point<int> (1, 1));

        content.setSize (400, 200);
        content.addAndMakeVisible (left);
        content.addAndMakeVisible (right);
        left.setBounds (0, 0, 200, 200);
        right.setBounds (200, 0, 200, 200);
        window.setContentNonOwned (&content, true);
        window.setTopLeftPosition (50, 50);
        window.setVisible (true);
    }

    ~HalvesWindow() { window.clearContentComponent(); }

    juce::DocumentWindow window;
    juce::Component content;
    Half left, right;
};

} // namespace corvane::test

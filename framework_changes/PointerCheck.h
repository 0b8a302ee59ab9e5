#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
// The X server can report the pointer's entry into a new window at a position taken
// before the window was placed: the framework then believes the pointer rests on a
// component it is nowhere near, and a tooltip or hover card opens there although the
// pointer never moved. While one of these exists, every entry into the window or a
// component in it whose position is not where the pointer really is gets followed by a
// move to the real position. It listens to the window's own events: a listener of the
// whole desktop would have the toolkit ask for the pointer ten times a second.
class PointerPositionCheck : private juce::MouseListener
{
public:
    explicit PointerPositionCheck (juce::Component& window);
    ~PointerPositionCheck() override;

private:
    void mouseEnter (const juce::MouseEvent&) override;

    juce::Component::SafePointer<juce::Component> window;

    JUCE_DECLARE_NON_COPYABLE (PointerPositionCheck)
};

} // namespace corvane

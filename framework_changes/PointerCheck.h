#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
// The X server can report the pointer's entry into a new window at a position taken
// before the window was placed: the framework then believes the pointer rests on a
// component it is nowhere near, and a tooltip or hover card opens there although the
// pointer never moved. While one of these exists, every entry whose position is not
// where the pointer really is gets followed by a move to the real position.
class PointerPositionCheck : private juce::MouseListener
{
public:
    PointerPositionCheck();
    ~PointerPositionCheck() override;

private:
    void mouseEnter (const juce::MouseEvent&) override;

    JUCE_DECLARE_NON_COPYABLE (PointerPositionCheck)
};

} // namespace corvane

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace gallery
{
// Deletes a page's children, the first made first: a piece that put something it owns
// elsewhere on the page (its sliding panel, a slider's value bubble) takes it along
// before the page would delete it a second time.
inline void deleteChildrenInOrder (juce::Component& parent)
{
    while (parent.getNumChildComponents() > 0)
        delete parent.getChildComponent (0);
}
} // namespace gallery

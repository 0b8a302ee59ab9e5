#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
// Drops the layout expressions of every component below parent, before a panel
// deletes its children: an expression must not be evaluated against parents and
// siblings that are going too.
inline void forgetLayoutsBelow (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        child->setPositioner (nullptr);
        forgetLayoutsBelow (*child);
    }
}
} // namespace corvane

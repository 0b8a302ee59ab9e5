#pragma once

#include "widgets/ToolkitHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
// Deletes the component from the message loop, never from inside the caller's own
// callback; nothing happens when something else deleted it first.
template <typename ComponentType>
void deleteAsync (ComponentType* component)
{
    juce::Component::SafePointer<ComponentType> target (component);
    juce::MessageManager::callAsync ([target]
                                     { delete target.getComponent(); });
}

// The end of a pop-up that deletes itself: out of the modal state, hidden at once,
// deleted from the message loop. Only the first call for a pop-up does anything.
template <typename ComponentType>
void dismissAndDeleteAsync (ComponentType* component, bool& dismissed)
{
    if (dismissed)
        return;

    dismissed = true;
    exitModal (component);
    component->setVisible (false);
    deleteAsync (component);
}

} // namespace corvane

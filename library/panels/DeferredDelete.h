#pragma once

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

} // namespace corvane

#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class Layer;

// Turns the class names stored in documents and presets back into new layers. The
// application registers prototypes (live layers it keeps for the whole run) on the
// message thread at start-up, before any worker starts; a name is matched exactly,
// case-sensitive, against each prototype's getClassName().

namespace corvane
{
// Adds a prototype to the effect list (a prototype may be registered more than once).
void registerLayerPrototype (Layer* layer);
// Adds a prototype to the list of classes that may be placed under another layer.
void registerSubLayerPrototype (Layer* layer);

// Takes a prototype out of both lists again (its owner is going away).
void unregisterLayerPrototype (Layer* layer);

std::vector<Layer*> getLayerPrototypes();
std::vector<Layer*> getSubLayerPrototypes();

// A new default-constructed layer of the first prototype named so (effects first,
// then sub-layer classes), or null.
std::unique_ptr<Layer> createLayerByClassName (const juce::String& className);
// The same over the sub-layer classes only.
std::unique_ptr<Layer> createSubLayerByClassName (const juce::String& className);

} // namespace corvane

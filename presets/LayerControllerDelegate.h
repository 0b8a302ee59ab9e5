#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class Layer;

// What the layers panel asks of its owner (the main component). Only the multi-layer
// configuration builds the panel.
class LayerControllerDelegate
{
public:
    // A new layer like the prototype, with random settings, connected to the owner's
    // stack and picture and marked for a render; the caller adds it to the stack.
    virtual Layer* createLayer (Layer* prototype) = 0;
    // Shows the controls of the layer, or none for null.
    virtual void layerSelected (Layer* layer) = 0;
    // Hands out the name of every layer style the panel can add, in order.
    virtual void updateLayerItems (const std::function<void (const juce::String&)>& addItem) = 0;
    virtual void addLayerOfStyle (int index) = 0;
    virtual void saveSelectedLayersAsPreset() = 0;

    // What the layers panel's tool menu starts.
    virtual bool canSaveLayerDefaults() const { return false; }
    virtual void saveLayerDefaults() {}
    // Every layer back to the defaults for the current picture.
    virtual void resetLayers() {}
    virtual void focusMainComponent() {}

protected:
    ~LayerControllerDelegate() = default;
};

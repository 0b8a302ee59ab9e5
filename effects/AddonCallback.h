#pragma once

#include "effects/LayerCallbacks.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Layer;
class SxPropertySet;

// A piece of effect logic with its own settings, panel and geometry that attaches
// itself to a host layer, which drives it along with its own calls and deletes it.
// Created and deleted on the message thread; render() runs on the rendering thread.
class AddonCallback
{
public:
    // Registers the add-on with its host.
    explicit AddonCallback (Layer* host);
    // Unregisters from the host, unless the host is the one deleting it.
    virtual ~AddonCallback();

    virtual void updateUI() {}
    virtual void controlChanged (juce::Component* source) = 0;
    virtual void addonHook (int /*value*/) {}
    virtual void createUI (Layer* host) = 0;
    virtual void loadSettings (const SxPropertySet& set, const LayerSettingsOptions& options) = 0;
    virtual void saveSettings (SxPropertySet& set, const LayerSettingsOptions& options) = 0;
    virtual void imageChanged (SxImageRgbaBytes* picture, bool resetToDefaults) = 0;
    virtual void releaseUI() = 0;
    virtual void mapGeometry (SxImageRgbaBytes* from, SxImageRgbaBytes* to) = 0;
    virtual void unmapGeometry (SxImageRgbaBytes* from, SxImageRgbaBytes* to) = 0;
    // Before the host prepares its output.
    virtual void render (const LayerRenderRequest& /*request*/) {}

    Layer* getHost() const noexcept { return host; }

    // Set by owners that build the add-on's panel themselves: createUI builds nothing.
    bool uiSuppressed = false;

private:
    friend class Layer;
    Layer* host = nullptr;

    JUCE_DECLARE_NON_COPYABLE (AddonCallback)
};

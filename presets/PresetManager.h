#pragma once

#include "presets/PresetManagerCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The preset panel along the bottom edge of the main component: a row of effect
// tiles, the preset strip of the selected effect and its buttons. It slides up and
// down; the owner places it just below its own bottom edge.
class PresetManager : public juce::Component,
                      public juce::Button::Listener,
                      public juce::MultiTimer
{
public:
    PresetManager();
    ~PresetManager() override;

    void setCallback (PresetManagerCallback* newCallback) { callback = newCallback; }

    // Builds everything the first time; later only rebuilds the strip.
    virtual void buildPanel();
    virtual void buildEffectTiles();
    virtual void selectEffectTile (int index);
    virtual void selectEffectTileByName (const juce::String& name);
    void setAppTitle (const juce::String& name);

    void showPanel();
    void hidePanel();

    void buttonClicked (juce::Button*) override;
    void timerCallback (int timerId) override;

protected:
    PresetManagerCallback* callback = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};

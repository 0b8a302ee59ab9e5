#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// What the preset panel asks of its owner (the main component).
class PresetManagerCallback
{
public:
    virtual bool isBusy() const = 0;
    // True when the preset was applied; a choice made while a render runs is dropped.
    virtual bool presetChosen (const juce::File& preset) = 0;
    virtual void presetDeleted (const juce::File& preset) = 0;
    virtual void randomizeEffect() = 0;
    virtual void effectTileChosen (int effectIndex) = 0;
    virtual std::vector<juce::Image> getAppIcons() = 0;
    virtual std::vector<juce::String> getAppNames() = 0;
    virtual void selectApp (int index, bool a, bool b) = 0;
    virtual void selectAppByName (const juce::String& name, bool a, bool b) = 0;
    virtual void categoryChosen() = 0;

protected:
    ~PresetManagerCallback() = default;
};

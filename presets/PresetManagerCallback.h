#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class Layer;
class SxImageRgbaBytes;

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

    //==============================================================================
    // What the panel reads of its owner to build itself.
    // The picture presets apply to; null while none is open.
    virtual SxImageRgbaBytes* getSourceImage() { return nullptr; }
    // The effect layers of the current app, in tile order.
    virtual std::vector<Layer*> getCurrentAppEffects() { return {}; }
    // The effect layer in the stack; null before a picture is set up.
    virtual Layer* getCurrentEffectLayer() { return nullptr; }
    // The display name: the folder of the preset folders.
    virtual juce::String getProductName() const { return {}; }
    virtual bool isHostMode (int /*kind*/) const { return false; }
    virtual bool isMultiLayerMode() const { return false; }
    virtual void showSavePresetDialog() {}
    // Around a native question: the view shows the plain arrow while it is asked, and
    // the active tool hears of it afterwards.
    virtual void beforeNativeQuestion() {}
    virtual void afterNativeQuestion() {}

    //==============================================================================
    // The category configuration's panel: projects in the "Projects" category.
    virtual bool listsProjectsCategory() const { return false; }
    virtual juce::String getProjectFileExtension() const { return "zhp"; }
    virtual void openProject (const juce::File&) {}
    // False when nothing was written.
    virtual bool writeProjectFile (const juce::File&) { return false; }
    virtual void showActivityOverlay (const juce::String& /*message*/, bool /*animate*/, bool /*show*/) {}
    virtual void hideActivityOverlay() {}
    // A failure the user must hear of (an alert with the title and the message).
    virtual void showFailure (const juce::String& /*title*/, const juce::String& /*message*/) {}

protected:
    ~PresetManagerCallback() = default;
};

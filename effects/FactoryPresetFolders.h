#pragma once

#include <juce_core/juce_core.h>

class Layer;

// One built-in preset file of an effect: a ".pre" settings file or its ".jpg"
// thumbnail, embedded in the program.
struct FactoryPresetEntry
{
    juce::String fileName;
    const void* data = nullptr;
    int size = 0;
    // Replaces the effect name as the folder name when not empty.
    juce::String folderName;
};

namespace corvane
{
// Names the program whose folder holds the presets; the program sets it once it knows
// its name and clears it (empty text) when its main component goes.
void setEffectPresetsProduct (const juce::String& productName);

// "<user application data>/<product name>/EffectPresets" of the running program; an
// invalid file while no product is set.
juce::File getEffectPresetsRoot();

// The folder of one effect's presets, named after the effect.
juce::File getEffectPresetFolder (const juce::String& folderName);

// Whether the folder holds more than one plain file (folders and hidden files are not
// counted): a single stray file does not make an installed preset set.
bool hasStoredPresets (const juce::File& folder);

// Writes the entry into its folder below presetsRoot (created as needed), replacing a
// file of the same name through a platform::ReplacingFile, so a failed install never
// leaves a half-written preset behind. False when the file could not be written.
bool installPresetFile (const juce::File& presetsRoot, const juce::String& effectName, const FactoryPresetEntry& entry);

// The same into the running program's folder of the layer's effect.
bool installPresetFile (const Layer& layer, const FactoryPresetEntry& entry);

} // namespace corvane

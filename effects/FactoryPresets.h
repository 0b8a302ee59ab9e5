#pragma once

#include "effects/FactoryPresetFolders.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <juce_core/juce_core.h>

// One file of the presets built into the program: its name and its bytes in the
// program's read-only data.
struct EmbeddedPresetFile
{
    const char* fileName;
    const char* const* data;
    int size;
};

// The twenty presets of one effect: entry 2i the thumbnail, entry 2i + 1 the settings
// of preset i + 1 ("<prefix> NN.jpg", "<prefix> NN.pre").
struct FactoryPresetTable
{
    const char* prefix;
    const EmbeddedPresetFile* entries;
    int count;
};

namespace corvane
{
enum class FactoryPresetSet
{
    blackWhite, // "B W 01" ...
    corvane, // "Corvane 01" ...
    infrared // "Infrared 01" ...
};

const FactoryPresetTable& getFactoryPresetTable (FactoryPresetSet which) noexcept;

// The entry's bytes, found by file name without regard to case; null and 0 when the
// table has no such entry.
struct PresetResource
{
    const void* data = nullptr;
    int size = 0;
};
PresetResource findPresetResource (const FactoryPresetTable& table, const juce::String& fileName);

// A new picture (or grey mask) decoded from the entry, or null.
SxImageRgbaBytes* getPresetImage (const FactoryPresetTable& table, const juce::String& fileName);
SxImageAlphaByte* getPresetGrayImage (const FactoryPresetTable& table, const juce::String& fileName);

// Writes every entry, in table order, into the effect's folder below presetsRoot,
// replacing files of the same names. A file that cannot be written is skipped. Answers
// how many were written.
int installFactoryPresetTable (const juce::File& presetsRoot, const juce::String& effectFolder, const FactoryPresetTable& table);

} // namespace corvane

#pragma once

#include "widgets/SxCallbacks.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

// The recently used colours, newest first, at most 27 after any interactive
// change. The list is kept in its own file, "Color History.plist" in the
// product's folder, and copied into project files. Colours are four bytes
// alpha, red, green, blue in memory order; empty places are transparent black.
class ColorHistoryAddon
{
public:
    ColorHistoryAddon();

    void setListener (ColorHistoryChangedCallback* newListener) { listener = newListener; }

    bool contains (juce::uint32 colour) const;
    void addColor (juce::uint32 colour);
    void removeColor (juce::uint32 colour);
    void setColors (const std::vector<juce::uint32>& newColours);
    void clear();

    void load();
    void save();

    // The project keys "totalColors" and "ColorRed0", "ColorGreen0", ...
    void readFromPropertySet (const juce::PropertySet& set);
    void writeToPropertySet (juce::PropertySet& set) const;

    const std::vector<juce::uint32>& getColors() const noexcept { return colours; }

    // The history file of the running product.
    static juce::File getColorHistoryFile();

    // A project never gives more entries than this.
    static constexpr int maximumProjectColors = 1024;

    // The "totalColors" count of a project or palette: whenAbsent when it is missing
    // or not a number, else kept within 0..maximumProjectColors.
    static int readColourCount (const juce::PropertySet& set, int whenAbsent);

    juce::int32 capacity = 27;
    ColorHistoryChangedCallback* listener = nullptr;
    std::vector<juce::uint32> colours;

private:
    void tellListener();
};

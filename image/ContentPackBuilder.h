#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace corvane
{
// Writes a content pack file: int32 offset of the index, the items' bytes (XOR-scrambled
// when the version is above 0), then int32 length of the index and the index itself as a
// binary property set holding "binaryFileVersion", one XML property set per pack (Count,
// Name i, Location i, Size i) and any plain text properties, in the order they were added.
class ContentPackBuilder
{
public:
    explicit ContentPackBuilder (int binaryFileVersion);

    void addItem (const juce::String& packName, const juce::String& itemName, const juce::MemoryBlock& bytes);

    // A plain text property of the index, such as a pack's "_optionData".
    void addText (const juce::String& key, const juce::String& text);

    juce::MemoryBlock build() const;

    // Writes through a platform::ReplacingFile; false, the target as it was, when that fails.
    bool writeTo (const juce::File& target) const;

private:
    struct Item
    {
        juce::String name;
        juce::MemoryBlock bytes;
    };
    struct Property
    {
        juce::String key;
        std::vector<Item> items; // a pack when text is empty
        juce::String text;
        bool isPack = false;
    };

    int version;
    std::vector<Property> properties;
};

} // namespace corvane

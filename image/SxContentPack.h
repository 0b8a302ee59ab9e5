#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// One property of a content pack's index: a pack with its items, or a plain text.
struct SxContentPackEntry
{
    struct Item
    {
        juce::String name; // as stored; may carry a folder part and an extension
        juce::int64 location = 0; // absolute offset in the file
        juce::int64 size = 0;
    };

    juce::String packName;
    std::vector<Item> items;
    juce::String optionText;
};

namespace corvane
{
// The index of one content pack file, read once and never changed afterwards, so it can
// be shared between threads. Every item read opens the file anew. Offsets and sizes come
// from the file and are checked against its size before anything is read.
class ContentPack
{
public:
    ContentPack() = default;

    // An empty pack when the file is missing or its index is damaged.
    static ContentPack read (const juce::File& file);

    const juce::File& getFile() const noexcept { return file; }
    int getBinaryFileVersion() const noexcept { return binaryFileVersion; }
    const std::vector<SxContentPackEntry>& getEntries() const noexcept { return entries; }

    int getItemCount (const juce::String& packName) const;
    juce::StringArray getItemNames (const juce::String& packName, bool wholeNames) const;

    // The item's bytes, unscrambled; false (out untouched) when it is missing, lies
    // outside the file or cannot be read whole.
    bool readItem (const juce::String& packName, const juce::String& itemName, juce::MemoryBlock& out) const;

    juce::Image loadImage (const juce::String& packName, const juce::String& itemName) const;
    juce::String getOptionData (const juce::String& packName, const juce::String& key) const;

    // The part after the last backslash, cut before the last full stop that follows it.
    static juce::String getShortName (const juce::String& storedName);

private:
    juce::File file;
    juce::int64 fileSize = 0;
    int binaryFileVersion = 0;
    std::vector<SxContentPackEntry> entries;
};

} // namespace corvane

// The product's content pack, "CorvaneBW.bin" beside the executable. Its index is read
// on the first call of any of these and kept for the life of the process.
namespace SxContentPack
{
inline constexpr const char* fileName = "CorvaneBW.bin";

const corvane::ContentPack& getPack();
void readIndex();
int getItemCount (const juce::String& packName);
juce::StringArray getItemNames (const juce::String& packName, bool wholeNames);
bool readItem (const juce::String& packName, const juce::String& itemName, juce::MemoryBlock& out);
juce::Image loadImage (const juce::String& packName, const juce::String& itemName);
void loadData (const juce::String& packName, const juce::String& itemName, juce::MemoryBlock& out);
juce::String getOptionData (const juce::String& packName, const juce::String& key);
} // namespace SxContentPack

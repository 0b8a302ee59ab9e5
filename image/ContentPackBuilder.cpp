/*
 * Assembles a pack file in memory and then writes it in one go. addItem() and addText() only
 * collect properties; build() lays out the item bytes first, noting each position, and appends the
 * index that refers to them. Because the index position is known only at the end, the first four
 * bytes are a placeholder that is filled in last.
 */
#include "image/ContentPackBuilder.h"

#include "image/XorScramble.h"
#include "platform/ReplacingFile.h"

#include <limits>

namespace corvane
{
namespace
{
    void writeText (juce::MemoryOutputStream& out, const juce::String& text)
    {
        // The byte count excludes the terminator, so the NUL that ends each text is written
        // separately.
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.writeByte (0);
    }

    juce::String packIndexXml (const std::vector<std::pair<juce::String, juce::String>>& pairs)
    {
        juce::XmlElement plist ("plist");
        auto* dict = plist.createNewChildElement ("dict");
        for (const auto& [key, value] : pairs)
        {
            dict->createNewChildElement ("key")->addTextElement (key);
            dict->createNewChildElement ("string")->addTextElement (value);
        }
        return plist.toString (juce::XmlElement::TextFormat().singleLine());
    }
} // namespace

ContentPackBuilder::ContentPackBuilder (int binaryFileVersion) : version (binaryFileVersion) {}

void ContentPackBuilder::addItem (const juce::String& packName, const juce::String& itemName, const juce::MemoryBlock& bytes)
{
    // Items of one pack may be added in any order between others; they join the pack's first
    // entry. A plain text with the same key is never matched, since isPack must be set.
    auto it = std::find_if (properties.begin(), properties.end(), [&] (const Property& p)
                            { return p.isPack && p.key == packName; });
    if (it == properties.end())
    {
        properties.push_back ({ packName, {}, {}, true });
        it = std::prev (properties.end());
    }
    it->items.push_back ({ itemName, bytes });
}

void ContentPackBuilder::addText (const juce::String& key, const juce::String& text)
{
    properties.push_back ({ key, {}, text, false });
}

juce::MemoryBlock ContentPackBuilder::build() const
{
    juce::MemoryOutputStream out;
    out.writeInt (0); // index offset, patched below

    std::vector<std::pair<juce::String, juce::String>> index;
    index.emplace_back ("binaryFileVersion", juce::String (version));

    for (const auto& property : properties)
    {
        if (! property.isPack)
        {
            index.emplace_back (property.key, property.text);
            continue;
        }

        std::vector<std::pair<juce::String, juce::String>> pack;
        pack.emplace_back ("Count", juce::String ((int) property.items.size()));
        for (size_t i = 0; i < property.items.size(); ++i)
        {
            const auto& item = property.items[i];
            const auto n = juce::String ((int) i);
            pack.emplace_back ("Name" + n, item.name);
            // Positions count from the start of the file, so the first item, right after the
            // placeholder, is at 4.
            pack.emplace_back ("Location" + n, juce::String (out.getPosition()));
            pack.emplace_back ("Size" + n, juce::String ((juce::int64) item.bytes.getSize()));

            // Scrambling works in place, so it is done on a copy; the stored items stay as added
            // and build() can run again with the same result.
            juce::MemoryBlock bytes (item.bytes);
            if (version > 0)
                xorScrambleBuffer (contentPackScrambleByte, bytes.getData(), (std::int64_t) bytes.getSize());
            out.write (bytes.getData(), bytes.getSize());
        }
        index.emplace_back (property.key, packIndexXml (pack));
    }

    juce::MemoryOutputStream indexBytes;
    indexBytes.writeInt ((int) index.size());
    for (const auto& [key, value] : index)
    {
        writeText (indexBytes, key);
        writeText (indexBytes, value);
    }

    const auto indexPos = out.getPosition();
    out.writeInt ((int) indexBytes.getDataSize());
    out << indexBytes.getMemoryBlock();

    // The format holds 32-bit offsets.
    if (out.getPosition() > std::numeric_limits<juce::int32>::max())
        return {};

    // The offset is patched in little-endian order, matching what writeInt() produces for the
    // other numbers.
    auto result = out.getMemoryBlock();
    const auto offset = juce::ByteOrder::swapIfBigEndian ((juce::uint32) indexPos);
    result.copyFrom (&offset, 0, 4);
    return result;
}

bool ContentPackBuilder::writeTo (const juce::File& target) const
{
    // Even a pack without items has an index, so an empty block means that the size limit was
    // exceeded; the target is then left untouched.
    const auto bytes = build();
    if (bytes.isEmpty())
        return false;
    return platform::replaceFileContent (target, bytes.getData(), bytes.getSize());
}

} // namespace corvane

/*
 * Finds named items inside one binary pack file and hands them out as bytes, decoded images or
 * option text. ContentPack::read follows the offset in the first four bytes to a length-prefixed
 * property set, and makeEntry turns each property into an entry. Item bytes stay on disk: readItem
 * looks up the entry, checks its range, reopens the file and unscrambles what it read, and the
 * image loaders build on that. The free functions at the end forward to the pack chosen by
 * getPack, which is a ScopedPackFile's while one is installed and otherwise the one beside the
 * executable.
 */
#include "image/SxContentPack.h"
#include "framework_changes/ImageFormats.h"
#include "image/ContentPackOverride.h"

#include "image/PictureFromImage.h"
#include "image/SafeXml.h"
#include "image/SxImageCache.h"
#include "image/SxPropertySet.h"
#include "image/XorScramble.h"

#include <atomic>
#include <limits>
#include <mutex>
#include <unordered_map>

namespace
{
// Leading white space, an optional minus sign, then decimal digits up to the first other
// character (none gives 0); saturates instead of wrapping on overlong numbers.
juce::int64 readInteger (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative)
        ++p;

    // Overlong negative numbers stop at minus this maximum, so the final negation cannot overflow.
    // For example, " -12px" gives -12.
    constexpr auto limit = std::numeric_limits<juce::int64>::max();
    juce::int64 value = 0;
    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
    {
        const int digit = (int) (c - '0');
        // Tested before multiplying, so no signed overflow occurs. Once at the limit, value
        // exceeds (limit - digit) / 10 and stays there for further digits.
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    return negative ? -value : value;
}

// Finds values of a table read from the file by key. The table's own lookup is a linear
// search, and a pack asks for three keys per item.
class KeyIndex
{
public:
    // Keeps a reference to the table's values, so the table must outlive the index. Of equal keys
    // the first position counts, because emplace leaves an existing key alone.
    explicit KeyIndex (const juce::StringPairArray& table) : values (table.getAllValues())
    {
        const auto& keys = table.getAllKeys();
        for (int i = 0; i < keys.size(); ++i)
            positions.emplace (keys[i], i);
    }

    const juce::String* find (const juce::String& key) const
    {
        const auto it = positions.find (key);
        return it != positions.end() ? &values.getReference (it->second) : nullptr;
    }

    // The fallback stands in only for a missing key; a value without leading digits reads as 0.
    juce::int64 integerOr (const juce::String& key, juce::int64 fallback) const
    {
        const auto* value = find (key);
        return value != nullptr ? readInteger (*value) : fallback;
    }

private:
    const juce::StringArray& values;
    std::unordered_map<juce::String, int> positions;
};

// A value that parses as XML becomes a pack with items; other non-empty text becomes the option
// text.
SxContentPackEntry makeEntry (const juce::String& key, const juce::String& value)
{
    SxContentPackEntry entry;
    entry.packName = key;

    if (const auto xml = corvane::parseUntrustedXml (value))
    {
        SxPropertySet set;
        set.fromXml (xml.get());
        const KeyIndex pack (set.getAllProperties());

        // The count comes from the file; only as many items as have a name are taken.
        const auto count = pack.integerOr ("Count", 0);
        // Stops at the first gap: a Count of 5 with Name0, Name1 and Name3 yields two items.
        for (juce::int64 i = 0; i < count; ++i)
        {
            const auto* name = pack.find ("Name" + juce::String (i));
            if (name == nullptr)
                break;
            // Offsets and sizes are kept as read here, with 0 for a missing one; readItem tests
            // them against the file size before use.
            entry.items.push_back ({ *name,
                                     pack.integerOr ("Location" + juce::String (i), 0),
                                     pack.integerOr ("Size" + juce::String (i), 0) });
        }
    }
    else if (value.isNotEmpty())
    {
        entry.optionText = value;
    }
    return entry;
}

std::unique_ptr<juce::FileInputStream> openPackFile (const juce::File& file)
{
    auto stream = std::make_unique<juce::FileInputStream> (file);
    return stream->openedOk() ? std::move (stream) : nullptr;
}

// Reads exactly size bytes at offset, which the caller has checked against the file size.
bool readExactly (juce::FileInputStream& stream, juce::int64 offset, size_t size, void* destination)
{
    // The size must fit an int, since the byte count is compared as one. A size of 0 succeeds
    // after the seek without touching destination, and a short read gives false.
    if (! stream.setPosition (offset))
        return false;
    return size == 0 || stream.read (destination, size) == (int) size;
}

juce::Image decodePackImage (const void* data, size_t size)
{
    return corvane::loadImage (data, size);
}

} // namespace

namespace corvane
{
// Each early return leaves a pack that knows its file but has no entries, so later lookups find
// nothing.
ContentPack ContentPack::read (const juce::File& packFile)
{
    ContentPack pack;
    pack.file = packFile;

    auto stream = openPackFile (packFile);
    if (stream == nullptr)
        return pack;

    const auto fileSize = stream->getTotalLength();
    char word[4];
    if (fileSize < 4 || ! readExactly (*stream, 0, 4, word))
        return pack;

    // The cast makes the offset signed, so a word with its top bit set turns negative and is
    // refused below.
    const juce::int64 indexPos = (juce::int32) juce::ByteOrder::littleEndianInt (word);
    // The length word must fit behind the offset: in a 100-byte file the index can start at 96 at
    // the latest.
    if (indexPos < 0 || indexPos > fileSize - 4 || ! readExactly (*stream, indexPos, 4, word))
        return pack;

    const juce::int64 indexSize = (juce::int32) juce::ByteOrder::littleEndianInt (word);
    // With 100 bytes and the index at 60, at most 36 remain after the length word. Checking before
    // the allocation keeps a wrong length from reserving memory.
    if (indexSize < 0 || indexSize > fileSize - indexPos - 4)
        return pack;

    juce::MemoryBlock index ((size_t) indexSize);
    if (! readExactly (*stream, indexPos + 4, (size_t) indexSize, index.getData()))
        return pack;

    // Passing false makes the stream read straight from the block, so index has to stay alive
    // until the set is read.
    juce::MemoryInputStream indexStream (index, false);
    SxPropertySet properties;
    properties.readFromStream (indexStream);
    const auto& table = properties.getAllProperties();

    const auto version = readInteger (table.getValue ("binaryFileVersion", "0"));
    // Clamped before narrowing: 3000000000 becomes 2147483647, where a plain cast would turn
    // negative.
    pack.binaryFileVersion = (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(),
                                                              std::numeric_limits<int>::max(),
                                                              version);
    pack.fileSize = fileSize;
    for (int i = 0; i < table.size(); ++i)
        pack.entries.push_back (makeEntry (table.getAllKeys()[i], table.getAllValues()[i]));
    return pack;
}

// "Grain\fine.v2.png" gives "fine.v2". A full stop in the folder part is ignored, and with no
// backslash slash is -1, so the name starts at 0.
juce::String ContentPack::getShortName (const juce::String& storedName)
{
    const int slash = storedName.lastIndexOfChar ('\\');
    const int dot = storedName.lastIndexOfChar ('.');
    const int end = dot > slash ? dot : storedName.length();
    return storedName.substring (slash + 1, end);
}

int ContentPack::getItemCount (const juce::String& packName) const
{
    for (const auto& entry : entries)
        if (entry.packName == packName)
            return (int) entry.items.size();
    return 0;
}

juce::StringArray ContentPack::getItemNames (const juce::String& packName, bool wholeNames) const
{
    juce::StringArray names;
    for (const auto& entry : entries)
        if (entry.packName == packName)
            for (const auto& item : entry.items)
                names.add (wholeNames ? item.name : getShortName (item.name));
    return names;
}

// The location is tested for being negative before it is subtracted from the file size. In a
// 1000-byte file an item at 900 may have at most 100 bytes; a location past the end leaves a
// negative rest, which refuses every size.
bool ContentPack::readItem (const juce::String& packName, const juce::String& itemName, juce::MemoryBlock& out) const
{
    for (const auto& entry : entries)
    {
        if (entry.packName != packName)
            continue;

        for (const auto& item : entry.items)
        {
            // Either the stored name or its short form matches, so of two items sharing a short
            // name the first in index order is taken.
            if (item.name != itemName && getShortName (item.name) != itemName)
                continue;

            // The first match ends the search, whether or not its bytes can be read.
            if (item.location < 0 || item.size < 0 || item.size > fileSize - item.location
                || item.size > std::numeric_limits<int>::max())
                return false;

            auto stream = openPackFile (file);
            // The range check used the size recorded with the index, so a file whose length has
            // changed since is refused.
            if (stream == nullptr || stream->getTotalLength() != fileSize)
                return false;

            // Read into a local block and swapped out only at the end, which keeps out untouched
            // on failure.
            juce::MemoryBlock bytes ((size_t) item.size);
            if (! readExactly (*stream, item.location, bytes.getSize(), bytes.getData()))
                return false;

            if (binaryFileVersion > 0)
                xorScrambleBuffer (contentPackScrambleByte, bytes.getData(), (std::int64_t) bytes.getSize());

            out.swapWith (bytes);
            return true;
        }
    }
    return false;
}

juce::Image ContentPack::loadImage (const juce::String& packName, const juce::String& itemName) const
{
    juce::MemoryBlock bytes;
    // An item of size 0 reads successfully but has nothing to decode, so it gives an invalid image
    // like a failed read.
    if (! readItem (packName, itemName, bytes) || bytes.getSize() == 0)
        return {};
    return decodePackImage (bytes.getData(), bytes.getSize());
}

SxImageRgbaBytes* ContentPack::loadColorImage (const juce::String& packName, const juce::String& itemName) const
{
    return newPictureFrom (loadImage (packName, itemName));
}

SxImageAlphaByte* ContentPack::loadGrayImage (const juce::String& packName, const juce::String& itemName) const
{
    return newGreyMaskReplacing (loadColorImage (packName, itemName));
}

namespace
{
    template <typename ImageType, typename Cache, typename Load>
    ImageType* loadThroughCache (Cache& cache, const juce::String& key, Load&& load)
    {
        // The cache holds a reference for the life of the entry, so ours can go. Copied
        // out first: the pointer outlives our reference, which the compiler cannot see.
        ImageType* image = nullptr;
        if (const Retained<ImageType> cached { cache.getImage (key) })
        {
            image = cached.get();
        }
        else
        {
            // Our reference keeps the new image alive until addImage has had the chance to take
            // its own.
            const Retained<ImageType> loaded { load() };
            cache.addImage (key, loaded.get());
            image = loaded.get();
        }
        return image;
    }
} // namespace

SxImageRgbaBytes* ContentPack::loadColorImageCached (const juce::String& packName, const juce::String& itemName, SxColorImageCache& cache) const
{
    // The loader runs only on a miss, so a hit neither opens the file nor decodes.
    return loadThroughCache<SxImageRgbaBytes> (cache, packName + itemName, [&]
                                               { return loadColorImage (packName, itemName); });
}

SxImageAlphaByte* ContentPack::loadGrayImageCached (const juce::String& packName, const juce::String& itemName, SxGrayImageCache& cache) const
{
    return loadThroughCache<SxImageAlphaByte> (cache, packName + itemName, [&]
                                               { return loadGrayImage (packName, itemName); });
}

// The text of the "_optionData" entry is a flat run of keys and values: from "size 12 mode soft"
// the key "mode" gives "soft". An unknown key gives an empty string.
juce::String ContentPack::getOptionData (const juce::String& packName, const juce::String& key) const
{
    const auto optionName = packName + "_optionData";
    for (const auto& entry : entries)
    {
        if (entry.packName != optionName)
            continue;

        juce::StringArray tokens;
        tokens.addTokens (entry.optionText, " \t\r\n", "\"");
        // Repeated separators produce empty tokens, which would otherwise sit between a key and
        // its value.
        tokens.removeEmptyStrings();
        const int index = tokens.indexOf (key);
        // For a key that is the last token the index is out of range, and StringArray then returns
        // an empty string.
        if (index >= 0)
            return tokens[index + 1];
    }
    return {};
}

} // namespace corvane

namespace SxContentPack
{
namespace
{
    // Null means that no override is active and getPack uses its own pack.
    std::atomic<const corvane::ContentPack*> packOverride { nullptr };
}

ScopedPackFile::ScopedPackFile (const juce::File& packFile)
    : pack (std::make_unique<corvane::ContentPack> (corvane::ContentPack::read (packFile))),
      previous (packOverride.exchange (pack.get()))
{
}

ScopedPackFile::~ScopedPackFile()
{
    // Scopes must end in the reverse order of their creation, since each puts back the pointer it
    // found. References taken from getPack inside the scope must not be used after it.
    packOverride.store (previous);
}

const corvane::ContentPack& getPack()
{
    if (const auto* replaced = packOverride.load())
        return *replaced;

    static std::once_flag once;
    static corvane::ContentPack pack;
    // Simultaneous first callers wait here until the index is complete. A read that finds no file
    // is not repeated; the empty pack stays.
    std::call_once (once, []
                    {
                        const auto exe = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
                        pack = corvane::ContentPack::read (exe.getSiblingFile (fileName)); });
    return pack;
}

void readIndex()
{
    getPack();
}

int getItemCount (const juce::String& packName)
{
    return getPack().getItemCount (packName);
}

juce::StringArray getItemNames (const juce::String& packName, bool wholeNames)
{
    return getPack().getItemNames (packName, wholeNames);
}

bool readItem (const juce::String& packName, const juce::String& itemName, juce::MemoryBlock& out)
{
    return getPack().readItem (packName, itemName, out);
}

juce::Image loadImage (const juce::String& packName, const juce::String& itemName)
{
    return getPack().loadImage (packName, itemName);
}

void loadData (const juce::String& packName, const juce::String& itemName, juce::MemoryBlock& out)
{
    // The result is dropped, so a failed read shows only in out keeping its former content.
    getPack().readItem (packName, itemName, out);
}

juce::String getOptionData (const juce::String& packName, const juce::String& key)
{
    return getPack().getOptionData (packName, key);
}

SxImageRgbaBytes* loadColorImage (const juce::String& packName, const juce::String& itemName)
{
    return getPack().loadColorImage (packName, itemName);
}

SxImageAlphaByte* loadGrayImage (const juce::String& packName, const juce::String& itemName)
{
    return getPack().loadGrayImage (packName, itemName);
}

namespace
{
    // The caches are not thread-safe themselves, and both threads may ask.
    std::mutex cacheLock;
} // namespace

SxImageRgbaBytes* loadColorImageCached (const juce::String& packName, const juce::String& itemName)
{
    static SxColorImageCache cache;
    // Held during the load as well, so two threads missing the same item do not both decode it.
    const std::scoped_lock lock (cacheLock);
    return getPack().loadColorImageCached (packName, itemName, cache);
}

SxImageAlphaByte* loadGrayImageCached (const juce::String& packName, const juce::String& itemName)
{
    static SxGrayImageCache cache;
    // The same lock as for the colour cache, so grey and colour loads also wait for each other.
    const std::scoped_lock lock (cacheLock);
    return getPack().loadGrayImageCached (packName, itemName, cache);
}

} // namespace SxContentPack

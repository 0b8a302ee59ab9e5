#include "image/SxContentPack.h"

#include "framework_changes/SafeUtf8.h"
#include "image/XorScramble.h"

#include <limits>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace
{
// Ordered text pairs where a repeated key keeps its first place and takes the later value.
class OrderedPairs
{
public:
    void set (const juce::String& key, const juce::String& value)
    {
        const auto [it, added] = positions.try_emplace (key.toStdString(), pairs.size());
        if (added)
            pairs.emplace_back (key, value);
        else
            pairs[it->second].second = value;
    }

    const juce::String* find (const juce::String& key) const
    {
        const auto it = positions.find (key.toStdString());
        return it != positions.end() ? &pairs[it->second].second : nullptr;
    }

    const std::vector<std::pair<juce::String, juce::String>>& get() const noexcept { return pairs; }

private:
    std::vector<std::pair<juce::String, juce::String>> pairs;
    std::unordered_map<std::string, size_t> positions;
};

// Leading white space, an optional minus sign, then decimal digits up to the first other
// character (none gives 0); saturates instead of wrapping on overlong numbers.
juce::int64 readInteger (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative)
        ++p;

    constexpr auto limit = std::numeric_limits<juce::int64>::max();
    juce::int64 value = 0;
    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
    {
        const int digit = (int) (c - '0');
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    return negative ? -value : value;
}

juce::int64 integerOr (const OrderedPairs& set, const juce::String& key, juce::int64 fallback)
{
    const auto* value = set.find (key);
    return value != nullptr ? readInteger (*value) : fallback;
}

// The binary property-set form: int32 count, then count pairs of NUL-terminated UTF-8
// texts. Stops at the end of the data; an empty key is skipped with its value.
OrderedPairs parseBinaryProperties (const char* data, size_t size)
{
    OrderedPairs result;
    if (size < 4)
        return result;

    const auto count = (juce::int32) juce::ByteOrder::littleEndianInt (data);
    size_t pos = 4;

    const auto readText = [&]
    {
        const size_t start = pos;
        while (pos < size && data[pos] != 0)
            ++pos;
        auto text = corvane::stringFromUntrustedUtf8 (data + start, pos - start);
        if (pos < size)
            ++pos; // the NUL
        return text;
    };

    for (juce::int32 i = 0; i < count && pos < size; ++i)
    {
        const auto key = readText();
        const auto value = readText();
        if (key.isNotEmpty())
            result.set (key, value);
    }
    return result;
}

// Deep nesting would exhaust the stack of the framework's recursive parser, and a
// document type may define entities that expand without bound, so both are refused
// before the text reaches it. Tags are scanned with their quoted attribute values
// skipped; anything odd only makes the count higher.
bool isSafeToParse (const juce::String& text)
{
    constexpr int maxDepth = 64;
    if (text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY"))
        return false;

    int depth = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        if (p.getAndAdvance() != '<')
            continue;

        const auto first = *p;
        if (first == '?' || first == '!')
            continue;
        if (first == '/')
        {
            --depth;
            continue;
        }

        juce::juce_wchar previous = 0, quote = 0;
        while (! p.isEmpty())
        {
            const auto c = p.getAndAdvance();
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                break;
            previous = c;
        }
        if (previous != '/' && ++depth > maxDepth)
            return false;
    }
    return true;
}

// The XML form of a property set: the root's first child element is the dictionary and
// its child elements alternate key and value, whatever their tags. Nothing when the text
// is not an XML document.
std::optional<OrderedPairs> parseXmlProperties (const juce::String& text)
{
    if (! text.trimStart().startsWithChar ('<') || ! isSafeToParse (text))
        return std::nullopt;

    const auto root = juce::XmlDocument::parse (text);
    if (root == nullptr)
        return std::nullopt;

    OrderedPairs result;
    if (const auto* dict = root->getFirstChildElement())
    {
        for (auto* key = dict->getFirstChildElement(); key != nullptr;)
        {
            auto* value = key->getNextElement();
            result.set (key->getAllSubText(), value != nullptr ? value->getAllSubText() : juce::String());
            key = value != nullptr ? value->getNextElement() : nullptr;
        }
    }
    return result;
}

SxContentPackEntry makeEntry (const juce::String& key, const juce::String& value)
{
    SxContentPackEntry entry;
    entry.packName = key;

    if (const auto set = parseXmlProperties (value))
    {
        // The count comes from the file; only as many items as have a name are taken.
        const auto count = integerOr (*set, "Count", 0);
        for (juce::int64 i = 0; i < count; ++i)
        {
            const auto* name = set->find ("Name" + juce::String (i));
            if (name == nullptr)
                break;
            entry.items.push_back ({ *name,
                                     integerOr (*set, "Location" + juce::String (i), 0),
                                     integerOr (*set, "Size" + juce::String (i), 0) });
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
    if (! stream.setPosition (offset))
        return false;
    return size == 0 || stream.read (destination, size) == (int) size;
}

juce::Image decodePackImage (const void* data, size_t size)
{
    return juce::ImageFileFormat::loadFrom (data, size);
}

} // namespace

namespace corvane
{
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

    const juce::int64 indexPos = (juce::int32) juce::ByteOrder::littleEndianInt (word);
    if (indexPos < 0 || indexPos > fileSize - 4 || ! readExactly (*stream, indexPos, 4, word))
        return pack;

    const juce::int64 indexSize = (juce::int32) juce::ByteOrder::littleEndianInt (word);
    if (indexSize < 0 || indexSize > fileSize - indexPos - 4)
        return pack;

    juce::MemoryBlock index ((size_t) indexSize);
    if (! readExactly (*stream, indexPos + 4, (size_t) indexSize, index.getData()))
        return pack;

    const auto properties = parseBinaryProperties (static_cast<const char*> (index.getData()), index.getSize());
    const auto version = integerOr (properties, "binaryFileVersion", 0);
    pack.binaryFileVersion = (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(),
                                                              std::numeric_limits<int>::max(),
                                                              version);
    pack.fileSize = fileSize;
    for (const auto& [key, value] : properties.get())
        pack.entries.push_back (makeEntry (key, value));
    return pack;
}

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

bool ContentPack::readItem (const juce::String& packName, const juce::String& itemName, juce::MemoryBlock& out) const
{
    for (const auto& entry : entries)
    {
        if (entry.packName != packName)
            continue;

        for (const auto& item : entry.items)
        {
            if (item.name != itemName && getShortName (item.name) != itemName)
                continue;

            // The first match ends the search, whether or not its bytes can be read.
            if (item.location < 0 || item.size < 0 || item.size > fileSize - item.location
                || item.size > std::numeric_limits<int>::max())
                return false;

            auto stream = openPackFile (file);
            if (stream == nullptr || stream->getTotalLength() != fileSize)
                return false;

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
    if (! readItem (packName, itemName, bytes) || bytes.getSize() == 0)
        return {};
    return decodePackImage (bytes.getData(), bytes.getSize());
}

juce::String ContentPack::getOptionData (const juce::String& packName, const juce::String& key) const
{
    const auto optionName = packName + "_optionData";
    for (const auto& entry : entries)
    {
        if (entry.packName != optionName)
            continue;

        juce::StringArray tokens;
        tokens.addTokens (entry.optionText, " \t\r\n", "\"");
        tokens.removeEmptyStrings();
        const int index = tokens.indexOf (key);
        if (index >= 0)
            return tokens[index + 1];
    }
    return {};
}

} // namespace corvane

namespace SxContentPack
{
const corvane::ContentPack& getPack()
{
    static std::once_flag once;
    static corvane::ContentPack pack;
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
    getPack().readItem (packName, itemName, out);
}

juce::String getOptionData (const juce::String& packName, const juce::String& key)
{
    return getPack().getOptionData (packName, key);
}

} // namespace SxContentPack

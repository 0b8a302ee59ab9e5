#include "image/SxContentPack.h"

#include "framework_changes/SafeUtf8.h"
#include "image/XorScramble.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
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

// Reads the XML form of a property set: the root's first child element is the dictionary
// and its child elements alternate key and value, whatever their tags; an element's text
// is all the text inside it, white-space-only runs dropped. The framework's XML parser
// can hang or run out of stack on crafted text, so this small reader walks the text once
// without recursion and refuses anything it does not know (a document type, an unknown
// entity, deep nesting, unbalanced tags). Nothing when the text is not such a document.
class PropertyXmlReader
{
public:
    explicit PropertyXmlReader (const std::string& xml) : text (xml) {}

    std::optional<OrderedPairs> read()
    {
        std::vector<std::string> open;
        bool rootSeen = false, dictSeen = false, inDict = false;
        std::vector<std::string> values; // texts of the dictionary's child elements

        while (pos < text.size())
        {
            if (text[pos] != '<')
            {
                const auto end = std::min (text.find ('<', pos), text.size());
                std::string decoded;
                if (! decodeText (pos, end, decoded))
                    return std::nullopt;
                pos = end;
                if (inDict && open.size() > 2 && ! isBlank (decoded))
                    values.back() += decoded;
                else if (open.empty() && ! isBlank (decoded))
                    return std::nullopt;
                continue;
            }

            if (startsWith ("<!--"))
            {
                if (! skipPast ("-->"))
                    return std::nullopt;
            }
            else if (startsWith ("<![CDATA["))
            {
                const auto begin = pos + 9;
                if (! skipPast ("]]>"))
                    return std::nullopt;
                if (inDict && open.size() > 2)
                    values.back().append (text, begin, pos - 3 - begin);
            }
            else if (startsWith ("<?"))
            {
                if (! skipPast ("?>"))
                    return std::nullopt;
            }
            else if (startsWith ("<!"))
            {
                return std::nullopt; // document types may define entities
            }
            else if (startsWith ("</"))
            {
                pos += 2;
                const auto name = readName();
                skipSpace();
                if (open.empty() || name != open.back() || ! consume ('>'))
                    return std::nullopt;
                open.pop_back();
                if (open.size() == 1)
                    inDict = false;
                if (open.empty())
                    break;
            }
            else
            {
                ++pos;
                const auto name = readName();
                bool selfClosing = false;
                if (name.empty() || ! skipAttributes (selfClosing))
                    return std::nullopt;

                if (open.empty())
                {
                    if (rootSeen)
                        return std::nullopt;
                    rootSeen = true;
                }
                else if (open.size() == 1 && ! dictSeen)
                {
                    dictSeen = true;
                    inDict = ! selfClosing;
                }
                else if (inDict && open.size() == 2)
                {
                    values.emplace_back();
                }

                if (! selfClosing)
                {
                    if (open.size() >= maxDepth)
                        return std::nullopt;
                    open.push_back (name);
                }
                else if (open.empty())
                {
                    break;
                }
            }
        }

        if (! rootSeen || ! open.empty())
            return std::nullopt;

        OrderedPairs result;
        for (size_t i = 0; i < values.size(); i += 2)
            result.set (juce::String::fromUTF8 (values[i].data(), (int) values[i].size()),
                        i + 1 < values.size() ? juce::String::fromUTF8 (values[i + 1].data(), (int) values[i + 1].size())
                                              : juce::String());
        return result;
    }

private:
    static constexpr size_t maxDepth = 64;

    static bool isBlank (const std::string& s)
    {
        return std::all_of (s.begin(), s.end(), [] (char c)
                            { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
    }

    bool startsWith (const char* prefix) const { return text.compare (pos, std::strlen (prefix), prefix) == 0; }

    bool consume (char c)
    {
        if (pos < text.size() && text[pos] == c)
        {
            ++pos;
            return true;
        }
        return false;
    }

    bool skipPast (const char* terminator)
    {
        const auto found = text.find (terminator, pos);
        if (found == std::string::npos)
            return false;
        pos = found + std::strlen (terminator);
        return true;
    }

    void skipSpace()
    {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' || text[pos] == '\n'))
            ++pos;
    }

    std::string readName()
    {
        const auto start = pos;
        while (pos < text.size())
        {
            const auto c = (unsigned char) text[pos];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>' || c == '=' || c == '<'
                || c == '"' || c == '\'')
                break;
            ++pos;
        }
        return text.substr (start, pos - start);
    }

    // Attributes are read past and ignored; ends after '>' or "/>".
    bool skipAttributes (bool& selfClosing)
    {
        for (;;)
        {
            skipSpace();
            if (consume ('>'))
                return true;
            if (startsWith ("/>"))
            {
                pos += 2;
                selfClosing = true;
                return true;
            }
            if (readName().empty() || (skipSpace(), ! consume ('=')))
                return false;
            skipSpace();
            if (pos >= text.size() || (text[pos] != '"' && text[pos] != '\''))
                return false;
            const auto quote = text[pos++];
            const auto close = text.find (quote, pos);
            if (close == std::string::npos)
                return false;
            pos = close + 1;
        }
    }

    // Text with the five named entities and numeric character references.
    bool decodeText (size_t start, size_t end, std::string& out) const
    {
        for (size_t i = start; i < end; ++i)
        {
            if (text[i] != '&')
            {
                out += text[i];
                continue;
            }
            const auto limit = std::min (end, i + 14);
            const auto semicolon = (size_t) (std::find (text.begin() + (std::ptrdiff_t) i, text.begin() + (std::ptrdiff_t) limit, ';') - text.begin());
            if (semicolon >= limit)
                return false;
            const auto entity = text.substr (i + 1, semicolon - i - 1);
            i = semicolon;

            static const std::pair<const char*, char> named[] = { { "amp", '&' }, { "lt", '<' }, { "gt", '>' }, { "quot", '"' }, { "apos", '\'' } };
            const auto it = std::find_if (std::begin (named), std::end (named), [&] (const auto& n)
                                          { return entity == n.first; });
            if (it != std::end (named))
            {
                out += it->second;
                continue;
            }

            if (entity.size() < 2 || entity[0] != '#')
                return false;
            const bool hex = entity[1] == 'x' || entity[1] == 'X';
            const auto digits = entity.substr (hex ? 2 : 1);
            if (digits.empty() || digits.find_first_not_of (hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
                return false;
            const auto code = std::strtoul (digits.c_str(), nullptr, hex ? 16 : 10);
            if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                return false;
            out += juce::String::charToString ((juce::juce_wchar) code).toStdString();
        }
        return true;
    }

    const std::string& text;
    size_t pos = 0;
};

std::optional<OrderedPairs> parseXmlProperties (const juce::String& text)
{
    if (! text.trimStart().startsWithChar ('<'))
        return std::nullopt;
    const auto utf8 = text.toStdString();
    return PropertyXmlReader (utf8).read();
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

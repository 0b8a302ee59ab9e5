#include "image/Base64Text.h"

#include <cstring>

namespace corvane
{
namespace
{
    // Characters from '+' to 'z' carry a 6-bit value; those in that range that are
    // not in the alphabet count as 0, anything outside it is skipped. That is how
    // the framework's own reader treats them, and older files may rely on it.
    constexpr char firstCodedChar = '+';
    constexpr char lastCodedChar = 'z';

    constexpr signed char valueOf (char c)
    {
        if (c == '.')
            return 0;
        if (c >= 'A' && c <= 'Z')
            return (signed char) (c - 'A' + 1);
        if (c >= 'a' && c <= 'z')
            return (signed char) (c - 'a' + 27);
        if (c >= '0' && c <= '9')
            return (signed char) (c - '0' + 53);
        if (c == '+')
            return 63;
        return 0;
    }

    bool parseCount (const char* begin, const char* end, size_t& count)
    {
        if (begin == end)
            return false;

        count = 0;
        for (auto* p = begin; p != end; ++p)
        {
            if (*p < '0' || *p > '9')
                return false;
            if (count > (SIZE_MAX - 9) / 10)
                return false;
            count = count * 10 + (size_t) (*p - '0');
        }
        return true;
    }
} // namespace

juce::String toBase64Text (const void* data, size_t numBytes)
{
    return juce::MemoryBlock (data, numBytes).toBase64Encoding();
}

juce::String toBase64Text (const juce::MemoryBlock& block)
{
    return block.toBase64Encoding();
}

bool fromBase64Text (juce::StringRef text, juce::MemoryBlock& out)
{
    out.reset();

    // A String's storage is UTF-8; every byte of a multi-byte character lies
    // outside the coded range and is skipped like the character itself.
    const char* const begin = text.text.getAddress();
    const char* const end = begin + std::strlen (begin);
    const auto* dot = static_cast<const char*> (std::memchr (begin, '.', (size_t) (end - begin)));

    size_t count = 0;
    if (dot == nullptr || ! parseCount (begin, dot, count))
        return false;

    const auto numChars = (size_t) (end - dot - 1);
    if (count > numChars / 8 * 6 + (numChars % 8) * 6 / 8 + 1)
        return false;

    out.setSize (count, true);
    auto* const bytes = static_cast<uint8_t*> (out.getData());
    size_t written = 0;
    uint32_t bits = 0;
    int numBits = 0;

    for (auto* p = dot + 1; p != end && written < count; ++p)
    {
        if (*p < firstCodedChar || *p > lastCodedChar)
            continue;

        bits |= (uint32_t) valueOf (*p) << numBits;
        numBits += 6;

        while (numBits >= 8 && written < count)
        {
            bytes[written++] = (uint8_t) bits;
            bits >>= 8;
            numBits -= 8;
        }
    }

    // A last group that does not fill a byte still sets its low bits.
    if (numBits > 0 && written < count)
        bytes[written] = (uint8_t) bits;

    return true;
}

} // namespace corvane

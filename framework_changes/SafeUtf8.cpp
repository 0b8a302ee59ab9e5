/*
 * Builds a checked copy of the input sequence by sequence: the length check either accepts a whole
 * sequence, which is copied unchanged, or returns 0, which costs one byte, so the framework
 * decodes only complete sequences.
 */
#include "framework_changes/SafeUtf8.h"

#include <string>

namespace corvane
{
namespace
{
    // Length of the well-formed sequence at p (RFC 3629: no overlongs, no surrogates, at
    // most U+10FFFF), or 0.
    size_t sequenceLength (const unsigned char* p, size_t available)
    {
        const unsigned char c = p[0];
        if (c < 0x80)
            return 1;

        size_t length = 0;
        // Bounds for the second byte alone, the only one whose range depends on the lead byte.
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            length = 2;
        else if (c >= 0xE0 && c <= 0xEF)
        {
            length = 3;
            // E0 9F BF would spell U+07FF, which fits in two bytes.
            low = c == 0xE0 ? 0xA0 : 0x80;
            // ED A0 80 would be U+D800, the first surrogate.
            high = c == 0xED ? 0x9F : 0xBF;
        }
        else if (c >= 0xF0 && c <= 0xF4)
        {
            length = 4;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        }
        else
            return 0;

        // The length is tested first, so p[1] is not read past the end.
        if (available < length || p[1] < low || p[1] > high)
            return 0;
        for (size_t i = 2; i < length; ++i)
            if (p[i] < 0x80 || p[i] > 0xBF)
                return 0;
        return length;
    }
} // namespace

juce::String stringFromUntrustedUtf8 (const char* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    const auto* bytes = reinterpret_cast<const unsigned char*> (data);
    std::string clean;
    clean.reserve (size);
    for (size_t i = 0; i < size && bytes[i] != 0;)
    {
        if (const auto length = sequenceLength (bytes + i, size - i); length > 0)
        {
            clean.append (data + i, length);
            i += length;
        }
        else
        {
            clean.append ("\xEF\xBF\xBD");
            // Stepping one byte keeps what follows a broken lead: E2 41 gives U+FFFD, then "A".
            ++i;
        }
    }
    return juce::String::fromUTF8 (clean.data(), (int) clean.size());
}

} // namespace corvane

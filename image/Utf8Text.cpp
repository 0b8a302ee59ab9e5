/*
 * Checks bytes against the UTF-8 rules and turns them into framework strings. One function
 * measures a single sequence; the whole-buffer check and the repairing conversion both step
 * through their input by its result. The conversion copies nothing by hand unless the check fails.
 */
#include "image/Utf8Text.h"

#include <string>

namespace corvane
{
int wellFormedUtf8Length (const uint8_t* s, size_t available) noexcept
{
    if (available == 0 || s[0] == 0)
        return 0;

    const auto lead = s[0];
    if (lead < 0x80)
        return 1;

    int length = 0;
    uint8_t low = 0x80, high = 0xbf; // allowed range of the second byte

    // 0xc0 and 0xc1 are left out because they could only encode values below 0x80, which fit in
    // one byte.
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        // The narrowed second byte rejects e0 80 80 (overlong), ed a0 80 (U+D800) and, below, f4
        // 90 80 80 (U+110000).
        if (lead == 0xe0)
            low = 0xa0;
        else if (lead == 0xed)
            high = 0x9f;
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;
        if (lead == 0xf0)
            low = 0x90;
        else if (lead == 0xf4)
            high = 0x8f;
    }
    else
        return 0;

    // The length test must come first: it keeps s[1] and the loop's later bytes inside the buffer.
    if (available < (size_t) length || s[1] < low || s[1] > high)
        return 0;

    for (int i = 2; i < length; ++i)
        if ((s[i] & 0xc0) != 0x80)
            return 0;

    return length;
}

bool isWellFormedUtf8 (const void* bytes, size_t numBytes) noexcept
{
    const auto* s = static_cast<const uint8_t*> (bytes);

    for (size_t i = 0; i < numBytes;)
    {
        // Plain ASCII skips the call; NUL goes through it and so makes the buffer malformed.
        if (s[i] != 0 && s[i] < 0x80)
        {
            ++i;
            continue;
        }

        const auto length = wellFormedUtf8Length (s + i, numBytes - i);
        if (length == 0)
            return false;
        i += (size_t) length;
    }

    return true;
}

juce::String stringFromUntrustedUtf8 (const void* bytes, size_t numBytes)
{
    // The framework's range constructor looks at the first byte even of an empty
    // range, which may lie past the caller's buffer.
    if (numBytes == 0)
        return {};

    const auto* s = static_cast<const char*> (bytes);

    if (isWellFormedUtf8 (bytes, numBytes))
        return juce::String (juce::CharPointer_UTF8 (s), juce::CharPointer_UTF8 (s + numBytes));

    static constexpr char replacement[] = "\xef\xbf\xbd";
    const auto* u = static_cast<const uint8_t*> (bytes);
    std::string repaired;
    repaired.reserve (numBytes + 16);

    for (size_t i = 0; i < numBytes;)
    {
        if (const auto length = wellFormedUtf8Length (u + i, numBytes - i); length > 0)
        {
            repaired.append (s + i, (size_t) length);
            i += (size_t) length;
            continue;
        }

        // Skip the lead byte and any continuation bytes that belong to the same
        // broken sequence, then mark the damage once.
        ++i;
        // For e2 82 41 this passes 82 and stops at 41, giving one U+FFFD followed by "A".
        while (i < numBytes && (u[i] & 0xc0) == 0x80)
            ++i;
        repaired.append (replacement, 3);
    }

    return juce::String (juce::CharPointer_UTF8 (repaired.data()),
                         juce::CharPointer_UTF8 (repaired.data() + repaired.size()));
}

} // namespace corvane

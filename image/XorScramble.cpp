#include "image/XorScramble.h"

#include <cstring>

namespace corvane
{
void xorScrambleBuffer (std::uint8_t value, void* buffer, std::int64_t length) noexcept
{
    if (buffer == nullptr || length <= 0)
        return;

    auto* bytes = static_cast<std::uint8_t*> (buffer);
    const auto count = (size_t) length;
    size_t i = 0;

    // Eight bytes at a time through a word (the compiler widens this further); the tail
    // goes byte by byte. Both give the same bytes.
    const std::uint64_t pattern = value * 0x0101010101010101ull;
    for (; i + 8 <= count; i += 8)
    {
        std::uint64_t word;
        std::memcpy (&word, bytes + i, 8);
        word ^= pattern;
        std::memcpy (bytes + i, &word, 8);
    }
    for (; i < count; ++i)
        bytes[i] ^= value;
}

} // namespace corvane

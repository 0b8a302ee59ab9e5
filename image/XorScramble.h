#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane
{
// XORs every byte of the buffer with the value, in place; applying it twice restores
// the bytes. This only hides shipped artwork from casual viewing, it protects nothing.
void xorScrambleBuffer (std::uint8_t value, void* buffer, std::int64_t length) noexcept;

// The one-byte values of the two stored forms (content pack items, image store blobs).
inline constexpr std::uint8_t contentPackScrambleByte = 0xA7;
inline constexpr std::uint8_t imageStoreScrambleByte = 0x5B;

} // namespace corvane

#pragma once

#include <cstdint>

// One colour pixel, straight (not premultiplied), bytes A, R, G, B in memory. Read as a
// little-endian word it is A | R << 8 | G << 16 | B << 24.
struct SxRgbaPixel
{
    std::uint8_t a = 0, r = 0, g = 0, b = 0;

    constexpr SxRgbaPixel() noexcept = default;
    constexpr SxRgbaPixel (std::uint8_t alpha, std::uint8_t red, std::uint8_t green, std::uint8_t blue) noexcept
        : a (alpha), r (red), g (green), b (blue)
    {
    }

    static constexpr SxRgbaPixel fromWord (std::uint32_t word) noexcept
    {
        return { (std::uint8_t) word, (std::uint8_t) (word >> 8), (std::uint8_t) (word >> 16), (std::uint8_t) (word >> 24) };
    }

    constexpr std::uint32_t toWord() const noexcept
    {
        return (std::uint32_t) a | ((std::uint32_t) r << 8) | ((std::uint32_t) g << 16) | ((std::uint32_t) b << 24);
    }

    constexpr bool operator== (const SxRgbaPixel&) const noexcept = default;
};

static_assert (sizeof (SxRgbaPixel) == 4, "a pixel is one 32-bit word");

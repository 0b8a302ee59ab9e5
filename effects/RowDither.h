#pragma once

#include <cstdint>

// Dither noise for row loops. Each row gets its own small generator seeded from the pass
// seed, a layer index and the row number, so a pass gives the same bytes however its rows
// are spread over threads, and a fixed pass seed gives a reproducible picture.
namespace corvane
{
class RowDither
{
public:
    RowDither (std::uint32_t passSeed, std::uint32_t layer, std::uint32_t row) noexcept
        : base (mix (passSeed ^ mix (layer * 0x9e3779b9u + 0x7f4a7c15u) ^ mix (row + 0x632be5abu)))
    {
    }

    // The value of position i of the row, uniform in [0, 1); positions are independent,
    // so a row loop can compute them in any order.
    float at (int i) const noexcept
    {
        return (float) (mix (base + 0x6d2b79f5u * (std::uint32_t) (i + 1)) >> 8) * (1.0f / 16777216.0f);
    }

private:
    std::uint32_t base;

    static std::uint32_t mix (std::uint32_t z) noexcept
    {
        z = (z ^ (z >> 16)) * 0x7feb352du;
        z = (z ^ (z >> 15)) * 0x846ca68bu;
        return z ^ (z >> 16);
    }
};

// A fresh pass seed from the calling thread's own generator.
std::uint32_t freshDitherSeed();

} // namespace corvane

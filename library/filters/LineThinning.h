#pragma once

#include "image/SxImageAlphaByte.h"

#include <array>
#include <cstdint>

// Thinning of bright shapes (bytes of 200 or more) to lines one pixel wide, table driven
// over 3 x 3 neighbourhoods in four directional sub-passes until nothing changes. Removed
// pixels become 0; bytes below 200 keep their values.
namespace corvane
{
void thinBinaryImage (SxImageAlphaByte* mask);

// 1 for the neighbourhood maps whose centre may be removed. A map has one bit per set
// pixel: 0400 upper left, 0200 upper, 0100 upper right, 040 left, 020 the pixel, 010
// right, 04 lower left, 02 lower, 01 lower right.
const std::array<std::uint8_t, 512>& thinningDeletionTable() noexcept;

} // namespace corvane

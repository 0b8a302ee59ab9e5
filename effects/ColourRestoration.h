#pragma once

#include "image/SxRgbaPixel.h"

#include <cstdint>

#include <immintrin.h>

// Puts a new luminance back into a pixel's colour after a local-contrast change: the
// colour goes into a tristimulus space, is scaled to the new luminance, pulled toward the
// white point where it would leave the displayable range, and comes back. Mode 1 is the
// one the effects use; the others are kept for the local-contrast options.
namespace corvane
{
struct RestoredColour
{
    std::uint8_t r = 0, g = 0, b = 0;
};

// h may lie outside 0 .. 255. Modes 0 .. 8; any other mode behaves as mode 4 (grey).
RestoredColour restoreColourLuminance (std::uint8_t r, std::uint8_t g, std::uint8_t b, int h, int colourMode) noexcept;

// Four pixels at once on the usual road of modes 0 .. 3: a colour (not grey, not near
// black) whose new luminance h needs no pull toward the white point. Answers a bit per pixel that
// took it (bit i for p[i]) with its colour in out[i], the bytes restoreColourLuminance
// gives; the other pixels are left to it. 0 for other modes and without AVX2.
int restoreColoursFour (const SxRgbaPixel* p, const int* h, int colourMode, RestoredColour* out) noexcept;

// Limits a brighter colour of chromaticity (x, y) and luminance h to what the three
// channels can show: with desaturation allowed the chromaticity moves toward the white
// point (white from h 255 on) and the result is the excess h - l over the reachable
// luminance l; without it h becomes l and the result is 0. 0 when nothing had to change.
int fitChromaticityToGamut (float& x, float& y, int& h, bool allowDesaturation) noexcept;

// The luminance the local contrast works on: trunc(0.71516 G + 0.212671 R + 0.072169 B).
inline int luminanceOf (std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept
{
    return (int) (0.71516 * g + 0.212671 * r + 0.072169 * b);
}

// The same sum on four lanes of whole channel values, before the truncation: the same
// products added in the same order.
__attribute__ ((target ("avx2"))) inline __m256d luminanceSums (__m256d r, __m256d g, __m256d b) noexcept
{
    return _mm256_add_pd (_mm256_add_pd (_mm256_mul_pd (_mm256_set1_pd (0.71516), g), _mm256_mul_pd (_mm256_set1_pd (0.212671), r)), _mm256_mul_pd (_mm256_set1_pd (0.072169), b));
}

} // namespace corvane

#pragma once

#include "image/SxRgbaPixel.h"

#include <algorithm>
#include <cstdint>

// Per-pixel rules shared by the picture operations and the effects.
namespace corvane
{
// x / 255 rounded, for 0 <= x <= 255 * 255.
inline int divideBy255Rounded (int x) noexcept
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// A float clamped into a byte after truncation; NaN gives 0.
inline std::uint8_t truncToByte (float v) noexcept
{
    // Branch-free so row loops vectorise; max (0, NaN) is 0.
    return (std::uint8_t) (int) std::min (std::max (0.0f, v), 255.0f);
}

// Source-over of a straight colour with alpha a onto a straight pixel.
inline void blendPixelOverWithAlpha (SxRgbaPixel* dst, SxRgbaPixel colour, int a) noexcept
{
    if (a <= 0)
        return;

    if (a >= 255)
    {
        *dst = { 255, colour.r, colour.g, colour.b };
        return;
    }

    const int c = divideBy255Rounded ((255 - a) * dst->a);
    const int s = a + c;
    dst->r = (std::uint8_t) ((c * dst->r + a * colour.r) / s);
    dst->g = (std::uint8_t) ((c * dst->g + a * colour.g) / s);
    dst->b = (std::uint8_t) ((c * dst->b + a * colour.b) / s);
    dst->a = (std::uint8_t) s;
}

// Source-over of colour onto dst: alpha 0 leaves dst, alpha 255 replaces it.
inline void blendPixelOver (SxRgbaPixel* dst, SxRgbaPixel colour) noexcept
{
    if (colour.a == 255)
        *dst = colour;
    else
        blendPixelOverWithAlpha (dst, colour, colour.a);
}

// Source-over with the colour's alpha scaled by a weight (truncated); a weight of 1 or more
// on an opaque colour replaces the pixel.
inline void blendPixelOverScaled (SxRgbaPixel* dst, SxRgbaPixel colour, float weight) noexcept
{
    const int a = std::min (255, (int) ((float) colour.a * weight));

    if (a == 255)
        *dst = colour;
    else
        blendPixelOverWithAlpha (dst, colour, a);
}

// Source-over with the colour's alpha scaled by an opacity byte (rounded).
inline void blendPixelOverWithOpacity (SxRgbaPixel* dst, SxRgbaPixel colour, std::uint8_t opacity) noexcept
{
    const int a = divideBy255Rounded (colour.a * opacity);

    if (a == 255)
        *dst = colour;
    else
        blendPixelOverWithAlpha (dst, colour, a);
}

// Every byte, alpha included, moves toward colour by t: trunc(colour * t + dst * (1 - t)).
inline void lerpPixel (SxRgbaPixel* dst, SxRgbaPixel colour, float t) noexcept
{
    const float u = 1.0f - t;
    dst->a = truncToByte ((float) colour.a * t + (float) dst->a * u);
    dst->r = truncToByte ((float) colour.r * t + (float) dst->r * u);
    dst->g = truncToByte ((float) colour.g * t + (float) dst->g * u);
    dst->b = truncToByte ((float) colour.b * t + (float) dst->b * u);
}

} // namespace corvane

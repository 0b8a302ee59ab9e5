#pragma once

#include "image/PictureLoops.h"
#include "image/PixelRules.h"
#include "image/SxRgbaPixel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Sampling arithmetic shared by the samplers and the resampling loops, so a loop that
// precomputes coordinates gives exactly what the sampler gives. Internal.
namespace corvane::sampling
{
// Into 0 .. size - 1 as floats; NaN lands on 0.
inline float clampCoordinate (float v, int size) noexcept
{
    const float hi = (float) (size - 1);
    return v > 0.0f ? (v < hi ? v : hi) : 0.0f;
}

// One axis of a bilinear lookup: the two neighbours and the fraction between them.
struct Axis
{
    int i0 = 0, i1 = 0;
    float f = 0.0f;
};

inline Axis bilinearAxis (float v, int size) noexcept
{
    v = clampCoordinate (v, size);
    Axis a;
    a.i0 = (int) v;
    a.f = v - (float) a.i0;
    a.i1 = a.i0 + 1 < size ? a.i0 + 1 : a.i0;
    return a;
}

inline SxRgbaPixel lerp (SxRgbaPixel from, SxRgbaPixel to, float t) noexcept
{
    lerpPixel (&from, to, t);
    return from;
}

// Bilinear from two rows: each step truncates, as lerpPixel does.
inline SxRgbaPixel bilinear (const SxRgbaPixel* row0, const SxRgbaPixel* row1, const Axis& x, float fy) noexcept
{
    const auto top = lerp (row0[x.i0], row0[x.i1], x.f);
    const auto bottom = lerp (row1[x.i0], row1[x.i1], x.f);
    return lerp (top, bottom, fy);
}

// Cubic convolution weight, a = -0.5.
inline float cubicWeight (float d) noexcept
{
    d = d < 0.0f ? -d : d;

    if (d < 1.0f)
        return 1.5f * d * d * d - 2.5f * d * d + 1.0f;

    return -0.5f * d * d * d + 2.5f * d * d - 4.0f * d + 2.0f;
}

inline void cubicWeights (float f, float (&w)[4]) noexcept
{
    w[0] = cubicWeight (f + 1.0f);
    w[1] = cubicWeight (f);
    w[2] = cubicWeight (1.0f - f);
    w[3] = cubicWeight (2.0f - f);
}

// Passes through p1 at t = 0 and p2 at t = 1.
inline float smoothCubic (float p0, float p1, float p2, float p3, float t) noexcept
{
    const float s = t * t * (3.0f - 2.0f * t);
    const float u = 1.0f - t;
    const float first = p0 + (p2 - p0) * (t + 1.0f) / 2.0f + (p1 - (p0 + p2) / 2.0f) * (1.0f - t * t * t);
    const float second = p1 + (p3 - p1) * t / 2.0f + (p2 - (p1 + p3) / 2.0f) * (1.0f - u * u * u);
    return first * (1.0f - s) + second * s;
}

// trunc(v + 0.5) clamped into a byte.
inline std::uint8_t roundToByte (float v) noexcept
{
    return truncToByte (v + 0.5f);
}

// The 4 x 4 neighbour indices around i (offsets -1 .. 2), clamped into 0 .. size - 1.
inline void neighbourIndices (int i, int size, int (&out)[4]) noexcept
{
    for (int k = 0; k < 4; ++k)
    {
        const int v = i - 1 + k;
        out[k] = v < 0 ? 0 : (v >= size ? size - 1 : v);
    }
}

// The mask sampler's fixed-point bilinear axis: neighbours and the fraction in 1/256.
struct FixedAxis
{
    int i0 = 0, i1 = 0, h = 0;
};

inline FixedAxis fixedAxis (float v, int size) noexcept
{
    const auto a = bilinearAxis (v, size);
    return { a.i0, a.i1, (int) (a.f * 256.0f) };
}

// The two halves of fixedBilinear: along a row, then between two such row values.
inline int fixedAlongRow (const std::uint8_t* row, const FixedAxis& x) noexcept
{
    return (row[x.i0] * (256 - x.h) + row[x.i1] * x.h + 127) / 256;
}

inline std::uint8_t fixedBetweenRows (int top, int bottom, int hy) noexcept
{
    return (std::uint8_t) ((hy * bottom + (256 - hy) * top + 127) >> 8);
}

inline std::uint8_t fixedBilinear (const std::uint8_t* row0, const std::uint8_t* row1, const FixedAxis& x, int hy) noexcept
{
    return fixedBetweenRows (fixedAlongRow (row0, x), fixedAlongRow (row1, x), hy);
}

// A mask box: positions first .. end - 1, those inside the mask in [inFirst, inEnd).
struct MaskBox
{
    int inFirst = 0, inEnd = 0;
    std::int64_t count = 0;
};

inline MaskBox maskBoxFor (float from, float to, int size) noexcept
{
    if (from >= to)
        to = from + 1.0f;

    const auto first = (std::int64_t) loops::truncSaturated (from);
    const auto end = (std::int64_t) std::ceil (std::max (std::min ((float) size, to), -(float) (1 << 30)));

    MaskBox b;
    b.count = std::max<std::int64_t> (0, end - first);
    b.inFirst = (int) std::clamp<std::int64_t> (first, 0, size);
    b.inEnd = (int) std::clamp<std::int64_t> (end, b.inFirst, size);
    return b;
}

} // namespace corvane::sampling

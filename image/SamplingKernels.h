#pragma once

#include "image/PixelRules.h"
#include "image/SxRgbaPixel.h"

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

} // namespace corvane::sampling

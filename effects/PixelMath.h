#pragma once

#include "image/ParallelRows.h"
#include "image/PixelRules.h"
#include "image/RowSpan.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

// Per-pixel arithmetic shared by the pixel operations of the effects. Internal: the
// formulas here are the bit-exact forms the operations are defined by.
namespace corvane::pixelmath
{
inline std::uint8_t clampToByte (int v) noexcept
{
    return (std::uint8_t) std::clamp (v, 0, 255);
}

// trunc() of a double into a byte, clamped; NaN gives 0.
inline std::uint8_t truncDoubleToByte (double v) noexcept
{
    if (! (v > 0.0))
        return 0;

    return v >= 255.0 ? (std::uint8_t) 255 : (std::uint8_t) (int) v;
}

inline int div255Round (int x) noexcept
{
    return divideBy255Rounded (x);
}

// p moved toward q by t (every byte, alpha included), as a value.
inline SxRgbaPixel lerp (SxRgbaPixel p, SxRgbaPixel q, float t) noexcept
{
    lerpPixel (&p, q, t);
    return p;
}

// q laid over p (source-over), as a value.
inline SxRgbaPixel over (SxRgbaPixel p, SxRgbaPixel q) noexcept
{
    blendPixelOver (&p, q);
    return p;
}

//==============================================================================
// The area an operation walks: the region (null = everything) inside the overlap of
// every picture it touches.

struct Extent
{
    int width = 0, height = 0;

    void include (int w, int h) noexcept
    {
        width = std::min (width, w);
        height = std::min (height, h);
    }

    void include (const SxImageRgbaBytes* p) noexcept { include (p->getWidth(), p->getHeight()); }
    void include (const SxImageAlphaByte* p) noexcept { include (p->getWidth(), p->getHeight()); }
};

template <typename... Pictures>
inline bool allPresent (const Pictures*... pictures) noexcept
{
    return ((pictures != nullptr && ! pictures->isEmpty()) && ...);
}

template <typename First, typename... Rest>
inline Extent overlapOf (const First* first, const Rest*... rest) noexcept
{
    Extent e { first->getWidth(), first->getHeight() };
    (e.include (rest), ...);
    return e;
}

// A region used as given, kept inside the overlap.
inline span::Area unclampedArea (const SxPixelRect* region, Extent e) noexcept
{
    return span::visit (region, e.width, e.height);
}

// A region first clamped to the named picture's bounds (where all zero or the empty
// marker mean the whole picture), then kept inside the overlap.
inline span::Area clampedArea (const SxPixelRect* region, int namedWidth, int namedHeight, Extent e) noexcept
{
    if (region == nullptr)
        return span::visit (nullptr, e.width, e.height);

    auto copy = *region;
    clampRectToBounds (&copy, 0.0f, 0.0f, (float) (namedWidth - 1), (float) (namedHeight - 1));
    return span::visit (&copy, e.width, e.height);
}

// Calls rowFn (y) for every row of the area, rows spread over the cores.
template <typename RowFn>
inline void forEachAreaRow (const span::Area& area, RowFn&& rowFn)
{
    if (area.isEmpty())
        return;

    const int first = area.rows.first;
    parallelRows (area.rows.size(), area.columns.size(), [&] (int begin, int end)
                  {
                        for (int i = begin; i < end; ++i)
                            rowFn (first + i); });
}

// dst[x] = fn (dst[x], a[x], b[x]) over the area, for pictures or masks.
template <typename Picture, typename Fn>
inline void blendRows (const span::Area& area, Picture* dst, const Picture* a, const Picture* b, Fn&& fn)
{
    forEachAreaRow (area, [&] (int y)
                    {
                        auto* d = dst->getLinePointer (y);
                        const auto* pa = a->getLinePointer (y);
                        const auto* pb = b->getLinePointer (y);

                        for (int x = area.columns.first; x <= area.columns.last; ++x)
                            d[x] = fn (d[x], pa[x], pb[x]); });
}

// The same over the whole overlap of the three (and the region, used as given).
template <typename Picture, typename Fn>
inline void blendWhole (Picture* dst, const Picture* a, const Picture* b, const SxPixelRect* region, Fn&& fn)
{
    if (allPresent (dst, a, b))
        blendRows (unclampedArea (region, overlapOf (dst, a, b)), dst, a, b, fn);
}

} // namespace corvane::pixelmath

#pragma once

#include "image/ParallelRows.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

// Loop helpers of the picture operations. Internal.
namespace corvane::loops
{
// Calls fn (y) for rows first .. first + count - 1, spread over the cores when allowed.
template <typename Fn>
void forRows (int first, int count, int rowWidth, bool allowParallel, Fn&& fn)
{
    if (count <= 0)
        return;

    if (! allowParallel)
    {
        for (int y = first; y < first + count; ++y)
            fn (y);
        return;
    }

    parallelRows (count, rowWidth, [&] (int a, int b)
                  {
        for (int r = a; r < b; ++r)
            fn (first + r); });
}

// Calls fn (bandFirst, bandEnd) over bands of rows first .. first + count - 1, so a band
// can keep scratch rows between its rows.
template <typename Fn>
void forRowBands (int first, int count, int rowWidth, bool allowParallel, Fn&& fn)
{
    if (count <= 0)
        return;

    if (! allowParallel)
    {
        fn (first, first + count);
        return;
    }

    parallelRows (count, rowWidth, [&] (int a, int b)
                  { fn (first + a, first + b); });
}

// float to int, truncating toward zero, saturated well inside int; NaN gives 0.
inline int truncSaturated (float v) noexcept
{
    constexpr float limit = (float) (1 << 30);

    if (! (v == v))
        return 0;

    return (int) std::clamp (v, -limit, limit);
}

inline int floorSaturated (float v) noexcept
{
    constexpr float limit = (float) (1 << 30);

    if (! (v == v))
        return 0;

    const float c = std::clamp (v, -limit, limit);
    const int t = (int) c;
    return ((float) t > c) ? t - 1 : t;
}

// An unscaled copy of source columns and rows [sx0 .. sx1] x [sy0 .. sy1] to (dx, dy),
// cut to what lies inside both pictures.
struct CopyPlan
{
    int srcX = 0, srcY = 0, dstX = 0, dstY = 0, columns = 0, rows = 0;

    bool isEmpty() const noexcept { return columns <= 0 || rows <= 0; }
};

inline CopyPlan planCopy (int sx0, int sy0, int sx1, int sy1, int dx, int dy, int srcW, int srcH, int dstW, int dstH) noexcept
{
    CopyPlan p;
    const auto skipX = std::max ({ 0, -sx0, -dx });
    const auto skipY = std::max ({ 0, -sy0, -dy });
    p.srcX = sx0 + skipX;
    p.dstX = dx + skipX;
    p.srcY = sy0 + skipY;
    p.dstY = dy + skipY;
    p.columns = std::min ({ sx1 - p.srcX + 1, srcW - p.srcX, dstW - p.dstX });
    p.rows = std::min ({ sy1 - p.srcY + 1, srcH - p.srcY, dstH - p.dstY });
    return p;
}

// Turns a width x height buffer into dst (sized for the turn). quarterTurns 1: source
// (x, y) goes to (height - 1 - y, x); 2: to (width - 1 - x, height - 1 - y); 3: to (y, width - 1 - x).
template <typename Pixel>
void rotate (const Pixel* src, int width, int height, Pixel* dst, int quarterTurns)
{
    if (quarterTurns == 2)
    {
        forRows (0, height, width, true, [=] (int y)
                 {
            const Pixel* s = src + (std::size_t) (height - 1 - y) * (std::size_t) width;
            Pixel* d = dst + (std::size_t) y * (std::size_t) width;

            for (int x = 0, last = width - 1; x <= last; ++x)
                d[x] = s[last - x]; });
        return;
    }

    // The turned picture is height wide and width high. Bands of destination rows read
    // source rows in short runs, a tile at a time, to stay in cache.
    const int dstW = height, dstH = width;
    constexpr int tile = 16;
    const int tiles = (dstH + tile - 1) / tile;

    forRows (0, tiles, dstW * tile, true, [=] (int t)
             {
        const int y0 = t * tile, y1 = std::min (dstH, y0 + tile);
        const auto at = [src, width] (int x, int y) { return src[(std::size_t) y * (std::size_t) width + (std::size_t) x]; };

        for (int x = 0; x < dstW; ++x)
            for (int y = y0; y < y1; ++y)
                dst[(std::size_t) y * (std::size_t) dstW + (std::size_t) x] = quarterTurns == 1 ? at (y, height - 1 - x)
                                                                                                : at (width - 1 - y, x); });
}

// The one-pixel line: endpoints truncated, steps along the longer axis, the other
// coordinate start + step * delta / steps with truncating division. Only positions
// inside 0 .. width - 1, 0 .. height - 1 reach plot.
template <typename Plot>
void drawLine (float fx0, float fy0, float fx1, float fy1, int width, int height, Plot&& plot)
{
    const std::int64_t x0 = truncSaturated (fx0), y0 = truncSaturated (fy0);
    const std::int64_t x1 = truncSaturated (fx1), y1 = truncSaturated (fy1);
    const auto inside = [width, height] (std::int64_t x, std::int64_t y)
    { return x >= 0 && y >= 0 && x < width && y < height; };

    if (x0 == x1 && y0 == y1)
    {
        if (inside (x0, y0))
            plot ((int) x0, (int) y0);
        return;
    }

    const auto dx = x1 - x0, dy = y1 - y0;
    const bool alongX = std::abs (dx) >= std::abs (dy);
    const auto steps = alongX ? std::abs (dx) : std::abs (dy);
    const auto dir = (alongX ? dx : dy) > 0 ? 1 : -1;
    const auto start = alongX ? x0 : y0;
    const auto limit = alongX ? width : height;

    // Only the steps whose main coordinate lies inside the picture.
    auto first = dir > 0 ? -start : start - (limit - 1);
    auto last = dir > 0 ? (limit - 1) - start : start;
    first = std::max<std::int64_t> (first, 0);
    last = std::min<std::int64_t> (last, steps);

    for (auto i = first; i <= last; ++i)
    {
        const auto x = alongX ? x0 + dir * i : x0 + i * dx / steps;
        const auto y = alongX ? y0 + i * dy / steps : y0 + dir * i;

        if (inside (x, y))
            plot ((int) x, (int) y);
    }
}

// The Bresenham walk from (x0, y0) to (x1, y1), both ends included, start first. visit
// (x, y) returns false to stop the walk; the result is false when it stopped early.
template <typename Visit>
bool bresenhamLine (int x0, int y0, int x1, int y1, Visit&& visit)
{
    const std::int64_t dx = std::abs ((std::int64_t) x1 - x0), dy = -std::abs ((std::int64_t) y1 - y0);
    const int sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
    std::int64_t error = dx + dy;
    int x = x0, y = y0;

    for (;;)
    {
        if (! visit (x, y))
            return false;
        if (x == x1 && y == y1)
            return true;

        const std::int64_t e2 = 2 * error;
        if (e2 >= dy)
        {
            error += dy;
            x += sx;
        }
        if (e2 <= dx)
        {
            error += dx;
            y += sy;
        }
    }
}

// Midpoint circle steps: calls step (x, y) for each octant point pair generator.
template <typename Step>
void midpointCircle (int radius, Step&& step)
{
    if (radius < 0)
        return;

    int x = radius, y = 0, err = 1 - radius;

    while (x >= y)
    {
        step (x, y);
        ++y;

        if (err < 0)
            err += 2 * y + 1;
        else
        {
            --x;
            err += 2 * (y - x) + 1;
        }
    }
}

} // namespace corvane::loops

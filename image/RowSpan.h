#pragma once

#include "image/SxPixelRect.h"

#include <algorithm>
#include <cmath>

// The integer rows and columns a float rectangle visits, kept inside the pictures an
// operation touches. Internal to the picture operations.
namespace corvane::span
{
struct Span
{
    int first = 0, last = -1; // inclusive

    bool isEmpty() const noexcept { return last < first; }
    int size() const noexcept { return isEmpty() ? 0 : last - first + 1; }
};

inline float clampForConversion (float v, int lo, int hi) noexcept
{
    // Keeps the value convertible to int; NaN lands below the range.
    if (! (v >= (float) lo - 1.0f))
        return (float) lo - 1.0f;

    return std::min (v, (float) hi + 1.0f);
}

// Positions trunc(from), trunc(from) + 1, ... while <= to, within lo .. hi.
inline Span visit (float from, float to, int lo, int hi) noexcept
{
    if (hi < lo || from != from || to != to)
        return {};

    Span s;
    s.first = std::max ((int) clampForConversion (from, lo, hi), lo);
    s.last = std::min ((int) std::floor (clampForConversion (to, lo, hi)), hi);
    return s;
}

// Positions trunc(from) .. trunc(to) inclusive, within lo .. hi.
inline Span visitTruncated (float from, float to, int lo, int hi) noexcept
{
    if (hi < lo || from != from || to != to)
        return {};

    Span s;
    s.first = std::max ((int) clampForConversion (from, lo, hi), lo);
    s.last = std::min ((int) clampForConversion (to, lo, hi), hi);
    return s;
}

struct Area
{
    Span columns, rows;

    bool isEmpty() const noexcept { return columns.isEmpty() || rows.isEmpty(); }
};

// The visited area of a rectangle (null = the whole width x height) inside width x height.
inline Area visit (const SxPixelRect* rect, int width, int height) noexcept
{
    if (rect == nullptr)
        return { { 0, width - 1 }, { 0, height - 1 } };

    return { visit (rect->left, rect->right, 0, width - 1), visit (rect->top, rect->bottom, 0, height - 1) };
}

} // namespace corvane::span

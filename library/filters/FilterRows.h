#pragma once

#include "image/ParallelRows.h"
#include "image/RowSpan.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <algorithm>

// Row walking shared by the filters. Internal.
namespace corvane::filterrows
{
// Width and height of the overlap of the pictures and masks given.
struct Extent
{
    int width = 0, height = 0;

    template <typename Picture>
    Extent& include (const Picture* p) noexcept
    {
        width = std::min (width, p->getWidth());
        height = std::min (height, p->getHeight());
        return *this;
    }
};

template <typename First, typename... Rest>
Extent overlapOf (const First* first, const Rest*... rest) noexcept
{
    Extent e { first->getWidth(), first->getHeight() };
    (e.include (rest), ...);
    return e;
}

// The rectangle (null = everything) inside the extent.
inline span::Area areaOf (const SxPixelRect* rect, Extent e) noexcept
{
    return span::visit (rect, e.width, e.height);
}

// fn (y) for every row of the area, rows over the cores.
template <typename RowFn>
void forEachRow (const span::Area& area, RowFn&& fn)
{
    if (area.isEmpty())
        return;

    const int first = area.rows.first;
    parallelRows (area.rows.size(), area.columns.size(), [&] (int begin, int end)
                  {
        for (int i = begin; i < end; ++i)
            fn (first + i); });
}

// fn (y) for rows 0 .. height - 1 of a picture width wide, over the cores.
template <typename RowFn>
void forEachRow (int width, int height, RowFn&& fn)
{
    if (width <= 0 || height <= 0)
        return;

    parallelRows (height, width, [&] (int begin, int end)
                  {
        for (int y = begin; y < end; ++y)
            fn (y); });
}

} // namespace corvane::filterrows

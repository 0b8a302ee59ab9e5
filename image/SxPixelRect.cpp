#include "image/SxPixelRect.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace corvane
{
void clampRectToBounds (SxPixelRect* rect, float leftBound, float topBound, float rightBound, float bottomBound) noexcept
{
    if (rect == nullptr)
        return;

    if (rect->isAllZero() || rect->isEmptyMarker())
    {
        *rect = { leftBound, topBound, rightBound, bottomBound };
        return;
    }

    // max before min: an empty picture's bounds (0 .. -1) must not trip a clamp.
    const auto clampInto = [] (float v, float lo, float hi)
    { return std::min (std::max (v, lo), hi); };
    rect->left = clampInto (rect->left, leftBound, rightBound);
    rect->right = clampInto (rect->right, leftBound, rightBound);
    rect->top = clampInto (rect->top, topBound, bottomBound);
    rect->bottom = clampInto (rect->bottom, topBound, bottomBound);
}

SxPixelRect aspectFitRect (SxPixelRect source, SxPixelRect box)
{
    const auto side = [] (float from, float to)
    { return (std::int64_t) std::clamp ((double) to - (double) from, -1.0e9, 1.0e9); };

    const auto sw = side (source.left, source.right), sh = side (source.top, source.bottom);
    const auto tw = side (box.left, box.right), th = side (box.top, box.bottom);

    if (sw == 0 || sh == 0)
        return source;

    auto nh = tw * sh / sw;
    auto nw = tw;
    if (th < nh)
    {
        nw = sw * th / sh;
        nh = th;
    }

    const auto left = (tw - nw) / 2, top = (th - nh) / 2;
    return { (float) left, (float) top, (float) (left + nw), (float) (top + nh) };
}

bool fitKeepsShape (int fittedWidth, int fittedHeight, int width, int height) noexcept
{
    // The cross products are equal for the same shape; their difference over the longer
    // source side is what the fitted shorter side misses by, in pixels.
    const auto across = (std::int64_t) fittedWidth * height, down = (std::int64_t) fittedHeight * width;
    const auto off = std::abs (across - down);
    return off <= 2 * (std::int64_t) std::max (width, height) || off <= std::max (across, down) / 10;
}

} // namespace corvane

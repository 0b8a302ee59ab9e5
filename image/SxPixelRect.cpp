#include "image/SxPixelRect.h"

#include <algorithm>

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

} // namespace corvane

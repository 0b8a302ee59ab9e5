#pragma once

#include "image/SxImageRgbaBytes.h"

#include <algorithm>

// Where strokes take their colour from a picture.
namespace corvane
{
// The pixel at (trunc(x), trunc(y)); transparent black outside the picture.
inline SxRgbaPixel pixelAtPoint (const SxImageRgbaBytes& picture, float x, float y) noexcept
{
    if (! (x > -1.0f && y > -1.0f && x < (float) picture.getWidth() && y < (float) picture.getHeight()))
        return {};
    return picture.getPixel ((int) x, (int) y);
}

// The same with the position held to the picture first (NaN reads column or row 0).
inline SxRgbaPixel pixelAtClampedPoint (const SxImageRgbaBytes& picture, float x, float y) noexcept
{
    if (picture.isEmpty())
        return {};

    const auto held = [] (float v, int size)
    { return v >= 0.0f ? (int) std::min (v, (float) (size - 1)) : 0; };
    return picture.getPixel (held (x, picture.getWidth()), held (y, picture.getHeight()));
}

} // namespace corvane

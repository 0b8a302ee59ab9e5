#pragma once

#include "image/SxImageRgbaBytes.h"

namespace corvane
{
// Fits a rectangle into a box keeping its aspect ratio, enlarging as well as
// shrinking, in whole numbers (truncating): with sw, sh the source's right - left and
// bottom - top and tw, th the box's, the result is (tw - nw) / 2, (th - nh) / 2 and
// that plus nw, nh, measured from 0. A source with a zero side is returned as it is.
// A picture made from the result is (nw + 1) x (nh + 1).
SxPixelRect aspectFitRect (SxPixelRect source, SxPixelRect box);

// The preview-size copy of a picture fitted into the box (resampling mode 1, or 3 for
// box averaging); the caller's reference, or null when memory is short.
SxImageRgbaBytes* createWorkingPicture (const SxImageRgbaBytes& full, SxPixelRect box, int resampleMode);

// The scale the layers multiply their pixel sizes by: the picture's longer side / 1024.
float renderScaleFor (const SxImageRgbaBytes& picture) noexcept;

} // namespace corvane

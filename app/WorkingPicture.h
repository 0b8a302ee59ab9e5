#pragma once

#include "image/SxImageRgbaBytes.h"

namespace corvane
{
// The preview-size copy of a picture fitted into the box (resampling mode 1, or 3 for
// box averaging); the caller's reference, or null when memory is short.
SxImageRgbaBytes* createWorkingPicture (const SxImageRgbaBytes& full, SxPixelRect box, int resampleMode);

// The scale the layers multiply their pixel sizes by: the picture's longer side / 1024.
float renderScaleFor (const SxImageRgbaBytes& picture) noexcept;

} // namespace corvane

#pragma once

#include "image/SxImageRgbaBytes.h"

namespace corvane
{
// Byte-coded L*a*b*: each pixel's red, green and blue become L* x 2.55, a* + 128 and
// b* + 128, clamped to 0 .. 255 and truncated; alpha is copied. Source and target have
// one size and may be the same picture.
void rgbaImageToLabBytes (const SxImageRgbaBytes* source, SxImageRgbaBytes* target);

} // namespace corvane

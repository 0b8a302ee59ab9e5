#pragma once

#include "image/SxRgbaPixel.h"

// Hue, lightness and saturation in bytes, shared by the effects and the filter library.
namespace corvane
{
// Bytes 1 .. 3 of the pixel become hue, lightness and saturation (hue 0 .. 255 around the
// circle), truncated; alpha stays. hslToRgbBytes goes back.
void rgbToHslBytes (SxRgbaPixel* pixel) noexcept;
void hslToRgbBytes (SxRgbaPixel* pixel) noexcept;

} // namespace corvane

#pragma once

#include "effects/ColourConversions.h"
#include "image/SxImageRgbaBytes.h"

#include <algorithm>

// Colour-space conversions of the filter library. rgbToHsvInts (hue in whole degrees,
// saturation and value 0 .. 255) comes from the effects' conversions; its inverse lives here.
namespace corvane
{
// Hue in whole degrees (360 is 0), saturation and value 0 .. 255 in; red, green and blue
// out, rounded. Saturation 0 gives grey at the value; a hue outside 0 .. 360 leaves the
// three values as they are.
void hsvIntsToRgb (int& hueToRed, int& saturationToGreen, int& valueToBlue) noexcept;

// HSL lightness of three channels: round ((max + min) / 2).
inline int hslLightnessInt (int r, int g, int b) noexcept
{
    return (std::max ({ r, g, b }) + std::min ({ r, g, b }) + 1) / 2;
}

// Byte-coded L*a*b*: each pixel's red, green and blue become L* x 2.55, a* + 128 and
// b* + 128, clamped to 0 .. 255 and truncated; alpha is copied. Source and target have
// one size and may be the same picture.
void rgbaImageToLabBytes (const SxImageRgbaBytes* source, SxImageRgbaBytes* target);

} // namespace corvane

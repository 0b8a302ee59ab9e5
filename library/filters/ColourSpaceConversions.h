#pragma once

#include "effects/ColourConversions.h"

// Colour-space conversions of the filter library. rgbToHsvInts (hue in whole degrees,
// saturation and value 0 .. 255) comes from the effects' conversions; its inverse lives here.
namespace corvane
{
// Hue in whole degrees (360 is 0), saturation and value 0 .. 255 in; red, green and blue
// out, rounded. Saturation 0 gives grey at the value; a hue outside 0 .. 360 leaves the
// three values as they are.
void hsvIntsToRgb (int& hueToRed, int& saturationToGreen, int& valueToBlue) noexcept;

} // namespace corvane

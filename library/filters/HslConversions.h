#pragma once

#include "image/HslBytes.h"
#include "image/SxImageRgbaBytes.h"

#include <cstdint>

// Pixel colour conversions between red-green-blue and hue-lightness-saturation. The hue
// circle is 255 units long (42.5 units are 60 degrees); rgbToHslBytes and hslToRgbBytes
// (image/HslBytes.h) truncate, the int forms round.
namespace corvane
{
// Red, green and blue in; hue, saturation and lightness out, rounded.
void rgbToHslInts (int& redToHue, int& greenToSaturation, int& blueToLightness) noexcept;
// Hue, saturation and lightness in; red, green and blue out, rounded.
void hslIntsToRgb (int& hueToRed, int& saturationToGreen, int& lightnessToBlue) noexcept;

// (max + min) / 2 of the colour bytes of a pixel packed as SxRgbaPixel::toWord.
int pixelLightness (std::uint32_t packedPixel) noexcept;

// One channel of the HSL to RGB conversion for a hue on the 255-unit circle, times 255,
// truncated; the hue is wrapped once.
int hueToChannel (double m1, double m2, double hue) noexcept;

// Recombine hue, saturation and lightness of A and B (same size) into the destination,
// which may be A or B.
// Colour: hue and saturation of A, lightness and alpha of B; B's pixel moved by A's alpha.
void blendColorHsl (SxImageRgbaBytes* destination, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b);
// Luminosity: hue, saturation and alpha of A, lightness of B; the destination's pixel
// moved by B's alpha.
void blendLuminosityHsl (SxImageRgbaBytes* destination, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b);
// Hue: hue of A, saturation, lightness and alpha of B; the destination's pixel moved by
// A's alpha.
void blendHueHsl (SxImageRgbaBytes* destination, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b);

} // namespace corvane

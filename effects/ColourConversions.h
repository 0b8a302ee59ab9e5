#pragma once

#include "effects/BlendTables.h"
#include "image/HslBytes.h"
#include "image/SxRgbaPixel.h"

#include <cstdint>

// The colour conversions and tone tables the dormant tone and colour-key operations use.
namespace corvane
{
// R, G, B 0 .. 255 become hue in whole degrees 0 .. 359, saturation 0 .. 255, value 0 .. 255.
void rgbToHsvInts (int& r, int& g, int& b) noexcept;

// sRGB channels 0 .. 1 to CIE XYZ (D65), and XYZ to L*a*b* (white 0.950456, 1, 1.088754).
void rgbToXyz (double r, double g, double b, double& x, double& y, double& z) noexcept;
void xyzToLab (double x, double y, double z, double& l, double& a, double& bStar) noexcept;

// The two steps of rgbToXyz, for callers that linearise through a table of the same values.
double srgbToLinear (double t) noexcept;
void linearRgbToXyz (double r, double g, double b, double& x, double& y, double& z) noexcept;

} // namespace corvane

#pragma once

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

// The two tone ramps over R + G + B (0 .. 765): rising 2 i / 765 x 255 and falling
// (1 - (i / 765 - 0.5) x 2) x 255; built on first use.
const float* getToneRampRising() noexcept;
const float* getToneRampFalling() noexcept;

// Each colour byte c of p := trunc(q.c x q.A / 255) + trunc(p.c x (1 - q.A / 255)); p's
// alpha stays.
void blendPixelThroughTables (SxRgbaPixel* p, SxRgbaPixel q) noexcept;

} // namespace corvane

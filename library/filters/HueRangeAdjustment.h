#pragma once

#include "image/SxImageRgbaBytes.h"

#include <array>

// Hue, saturation and lightness by colour range: reds, yellows, greens, cyans, blues and
// magentas, each with its own settings on top of a master setting, with soft transitions
// between neighbouring ranges.
namespace corvane
{
struct HueRangeAdjustment
{
    // 0 master hue shift, 1..6 the ranges' hue shifts (degrees); 7 master lightness,
    // 8..13 the ranges' (percent); 14 master saturation, 15..20 the ranges' (percent);
    // 21 range feather (percent of the largest overlap).
    std::array<double, 22> values {};

    // Per range, filled by buildHueRangeTables.
    std::array<std::array<int, 256>, 6> hueTables {}, lightnessTables {}, saturationTables {};
};

void buildHueRangeTables (HueRangeAdjustment& adjustment) noexcept;

// Every destination pixel from the source pixel at the same place (over the overlap of
// the two); alpha is the source's. Builds the tables first.
void applyHueRangeAdjustment (HueRangeAdjustment& adjustment, const SxImageRgbaBytes* source, SxImageRgbaBytes* destination);

// One pixel's colour bytes, with tables already built; alpha stays.
void applyHueRangeAdjustmentToPixel (const HueRangeAdjustment& adjustment, SxRgbaPixel* pixel) noexcept;

// Master saturation amount x 100 percent (-1 grey, +1 doubled).
void adjustSaturation (const SxImageRgbaBytes* source, SxImageRgbaBytes* destination, float amount);
// The same for one pixel; the tables are kept per thread for the last amount.
void adjustPixelSaturation (SxRgbaPixel* pixel, float amount) noexcept;

} // namespace corvane

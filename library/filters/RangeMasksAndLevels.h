#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <array>
#include <cstdint>

// Luminance range masks, levels for pictures and masks, and automatic levels. Luminance is
// trunc((R + G + B) / 3.0).
namespace corvane
{
// 255 for luminance in low .. high, ramps of the feather's width on both sides. A feather
// of 0 or less gives a hard selection.
void luminanceRangeMask (const SxImageRgbaBytes* picture, SxImageAlphaByte* mask, int low, int high, int feather);
// 255 for luminance in low .. high - 1; below that and above it a ramp measured from high.
void luminanceRangeMaskUpper (const SxImageRgbaBytes* picture, SxImageAlphaByte* mask, int low, int high, int feather);

// The levels table: 0 at or below black, 255 at or above white, stretched between and bent
// by a power curve from the gamma setting (0.5 is straight), mixed with the identity by
// amount.
std::array<std::uint8_t, 256> buildLevelsTable (int black, int white, float gammaSetting, float amount) noexcept;

// Levels on the colour bytes of every pixel of the rectangle (null = all) whose alpha is
// not 0.
void applyLevels (SxImageRgbaBytes* picture, int black, int white, float gammaSetting, float amount, const SxPixelRect* rect = nullptr);
// Levels on every non-zero value of the rectangle; zeros stay 0.
void applyLevelsAlpha (SxImageAlphaByte* mask, int black, int white, float gammaSetting, float amount, const SxPixelRect* rect = nullptr);
// The same operation under the name the image routines use.
inline void applyLevelsCurveAlpha (SxImageAlphaByte* mask, int black, int white, float control, float mix, const SxPixelRect* rect = nullptr)
{
    applyLevelsAlpha (mask, black, white, control, mix, rect);
}

// Luminance histogram of a 100 x 100 nearest-neighbour thumbnail: each bin counts opaque
// samples, scaled to parts of 10000 of the opaque samples (all 0 when none is opaque).
std::array<int, 256> lightnessHistogram (const SxImageRgbaBytes* picture);

// Levels from the histogram's ends (bins above 10). Leaves the picture as it is when the
// ends do not make a range.
void autoLevels (SxImageRgbaBytes* picture, float amount, const SxPixelRect* rect = nullptr);

// Every pixel, row by row, is copied to a random offset within the distance; a pixel
// moved forward may move again. The same seed gives the same scatter.
void scatterPixels (SxImageRgbaBytes* picture, float distance, int seed) noexcept;
void scatterMask (SxImageAlphaByte* mask, float distance, int seed) noexcept;

// buffer[y] = pixel (x, y) for every row, transparent black outside the picture.
void getImageColumn (const SxImageRgbaBytes* picture, SxRgbaPixel* buffer, int x) noexcept;
// pixel (x, y) = buffer[y] for every row; nothing when x lies outside the picture.
void setImageColumn (SxImageRgbaBytes* picture, const SxRgbaPixel* buffer, int x) noexcept;

} // namespace corvane

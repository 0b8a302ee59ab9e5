#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <cstdint>

// Single-picture adjustments. Colour pictures keep their alpha unless said otherwise.
namespace corvane
{
// Mask sharpening: the source blurred at the radius (a mix of the box blurs at the
// radius and at its ceiling, at least 1), then s + (s - blurred) x amount, truncated and
// clamped. Destination and source have one size (otherwise nothing happens) and may be
// the same mask.
void unsharpMaskAlpha (SxImageAlphaByte* destination, const SxImageAlphaByte* source, float amount, float radius);

// The source's weighted grey, inverted and box-blurred, laid over the source in soft
// light: a pencil tone. Pictures of one size (otherwise nothing happens); they may be
// the same picture.
void pencilSketch (SxImageRgbaBytes* destination, const SxImageRgbaBytes* source);

// Hue byte (rgbToHslBytes) + amount x 100, wrapped modulo 256.
void hueRotate (SxImageRgbaBytes* picture, float amount);

// v = (v / 255)^exponent x 255, truncated, on every mask value.
void gammaAlpha (SxImageAlphaByte* mask, float exponent);
// The same power curve on red, green and blue, each on its own.
void gammaPicture (SxImageRgbaBytes* picture, float exponent);

// Colour bytes of 128 or more become 255 minus themselves; alpha is copied. Over the
// overlap of the two pictures, which may be the same.
void solarize (SxImageRgbaBytes* destination, const SxImageRgbaBytes* source);

// Median of red, green and blue over the clamped square window of radius
// round(radius); the destination keeps its own alpha. Copies the source when the radius
// rounds to 0 or 3 x radius exceeds a side. Source and destination may be the same.
void medianFilterColorSimple (const SxImageRgbaBytes* source, SxImageRgbaBytes* destination, float radius);

// The first value at which the running sum of the counts reaches count; 0 when none does.
int histogramPercentile (const int counts[256], int count) noexcept;

} // namespace corvane

#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <cstdint>

// Soft paint tones: washes with darker ink-like edges. Every pixel is pulled toward
// overlay-lit, re-saturated versions of itself by amounts read from blurred lightness.
// Radii scale with max(width, height) / 1024.
namespace corvane
{
// Per-pixel tones. out starts as p; q is the overlay value, r the blurred weight byte.
void paintTonePixel (SxRgbaPixel* out, SxRgbaPixel p, std::uint8_t q, std::uint8_t r, float opacity, float saturation) noexcept;
void paintBlendPixel (SxRgbaPixel* out, SxRgbaPixel p, std::uint8_t q, std::uint8_t r, float opacity) noexcept;
void paintWashPixel (SxRgbaPixel* out, SxRgbaPixel p, std::uint8_t q, std::uint8_t r, float opacity, float saturation) noexcept;
void contrastBumpPixel (SxRgbaPixel* out, SxRgbaPixel p, std::uint8_t q, float opacity) noexcept;

// Picture recipes; destination and source have the same size.
void softPaintTone (SxImageRgbaBytes* destination, const SxImageRgbaBytes* source, float opacityA, float opacityB, float saturation);
void softPaintWash (SxImageRgbaBytes* destination, const SxImageRgbaBytes* source, float saturation);
void softPaintOverlay (SxImageRgbaBytes* destination, const SxImageRgbaBytes* source, float opacity);
void softPaintLevels (SxImageRgbaBytes* destination, const SxImageRgbaBytes* source, float opacityA, float opacityB, float saturation);
void softPaintContrast (SxImageRgbaBytes* destination, const SxImageRgbaBytes* source, float opacityA, float opacityB, float saturation);
// The grey of the source (by 1 - greyAmount toward it) toned, then sharpened where the
// levelled picture is not dark.
void softPaintSharpGrey (SxImageRgbaBytes* picture, const SxImageRgbaBytes* source, float opacityA, float opacityB, float sharpenAmount, float greyAmount);

} // namespace corvane

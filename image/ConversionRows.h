#pragma once

#include "image/SxRgbaPixel.h"

#include <cstdint>

// Row kernels between SxRgbaPixel rows (A, R, G, B straight) and the framework's
// premultiplied ARGB rows (B, G, R, A in memory).
namespace corvane::rows
{
// Colour c at alpha a premultiplied: trunc(c * (a / 255)), single precision.
const std::uint8_t* premultiplyTable() noexcept; // [a * 256 + c]
// Colour c at alpha a > 0 straightened: min(255, c * 255 / a), integer division.
const std::uint8_t* unpremultiplyTable() noexcept; // [a * 256 + c]

// Full conversion to the framework; dst may alias src.
void toFrameworkRow (const SxRgbaPixel* src, std::uint8_t* dst, int count) noexcept;
// Full conversion back; alpha 0 gives an all-zero pixel.
void fromFrameworkRow (const std::uint8_t* src, int pixelStride, SxRgbaPixel* dst, int count) noexcept;
// The display refresh: (c * A + 127) >> 8, alpha 0 gives four zero bytes.
void toFrameworkRowRounded (const SxRgbaPixel* src, std::uint8_t* dst, int count) noexcept;
void fromFrameworkRgbRow (const std::uint8_t* src, int pixelStride, SxRgbaPixel* dst, int count) noexcept;
void fromFrameworkGreyRow (const std::uint8_t* src, int pixelStride, SxRgbaPixel* dst, int count) noexcept;

} // namespace corvane::rows

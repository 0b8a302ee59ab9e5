#pragma once

#include "image/SxImageAlphaByte.h"

#include <array>
#include <cstdint>

// One-pixel edge lines with the SUSAN detector: brightness similarity table, edge response
// over a 3 x 3 or a 37-pixel circular mask, non-maximum marking, thinning and drawing.
// Marks are one byte a pixel: below 8 is an edge point (1 gradient test, 2 symmetry test,
// 3 and up added by the thinning), 100 none.
namespace corvane
{
// Entry k (-256 .. 256) at index k + 258: trunc(100 exp(-(k / t)^2)) for form 2,
// trunc(100 exp(-((k / t)^2)^3)) for form 6.
using SusanBrightnessTable = std::array<std::uint8_t, 516>;
constexpr int susanTableCentre = 258;

// Replaces the mask by black edge lines on white.
void susanEdgeDrawing (SxImageAlphaByte* mask);

void susanBrightnessTable (SusanBrightnessTable& table, int threshold, int form);

// 3 x 3 response (geometric threshold 730; the argument is not read) and marks. The
// response plane is cleared first; marks are only lowered to 1 or 2.
void susanEdgesSmall (const std::uint8_t* grey, int* response, std::uint8_t* marks, const SusanBrightnessTable& table, int geometricThreshold, int width, int height);
// The same with the 37-pixel circular mask and the given geometric threshold.
void susanEdges (const std::uint8_t* grey, int* response, std::uint8_t* marks, const SusanBrightnessTable& table, int geometricThreshold, int width, int height);

// Removes, bridges and extends marks in one ordered scan (not parallel: it steps back).
void susanThin (const int* response, std::uint8_t* marks, int width, int height);

// Mode 0 whitens the eight neighbours of every edge point first; every mode then blackens
// the edge points.
void susanDrawEdges (std::uint8_t* grey, const std::uint8_t* marks, int width, int height, int mode);

} // namespace corvane

#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <cstdint>
#include <memory>

// Printed halftone screens: each colour channel is compared with a threshold matrix (one
// dot cell) laid over the picture at the channel's screen angle.
namespace corvane
{
// Spot functions of buildThresholdMatrix, in table order.
enum class HalftoneSpot
{
    round = 0,
    line,
    diamond,
    euclideanSquare,
    psDiamond
};

constexpr int halftoneSpotCount = 5;
// Names of the spot functions, by index.
const char* getHalftoneSpotName (int spotIndex) noexcept;

// Cells wider than this (after oversampling) are built at this size: the matrix holds
// side x side bytes.
constexpr int halftoneMaxMatrixSide = 4096;
constexpr int halftoneMaxOversample = 16;

// A w x w threshold matrix, row by row. Balanced spot functions ("Diamond") store the spot
// value x 254; the others rank the cells by spot value (0 .. 254). A 1 x 1 matrix holds 0.
// The index is clamped to 0 .. 4 and w to 1 .. halftoneMaxMatrixSide.
std::unique_ptr<std::uint8_t[]> buildThresholdMatrix (int spotIndex, int w);

// Screens the R, G, B bytes of source into destination (alpha copied). Screen type 0 puts
// all three screens at 15 degrees, type 3 at 45, any other at 15, 75 and 0. The cell width
// acts as its absolute value and at least 1; the oversample is kept in
// 1 .. halftoneMaxOversample and the spot index in 0 .. 4. Only the part of destination
// that source covers is written.
void halftoneScreen (const SxImageRgbaBytes* source, SxImageRgbaBytes* destination, float cellWidth, int oversample, int screenType, int spotIndex);

// Each colour byte becomes 255 where the source's byte exceeds the mask's four-neighbour
// sample at the same place, else 0; alpha is the source's.
void thresholdByMask (const SxImageRgbaBytes* source, SxImageRgbaBytes* destination, const SxImageAlphaByte* thresholdMask);

} // namespace corvane

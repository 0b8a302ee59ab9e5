#pragma once

#include "image/SxBrush.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxStroke.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// Stroke lists stamped into pictures with a brush, dab by dab. A dab of w x h has its
// top-left corner at (trunc(x - w / 2), trunc(y - h / 2)) and is clipped to the picture.
// Painting is source-over in stroke order, so one picture is painted on one thread.
namespace corvane
{
// Dab images by whole degree 0 .. 359; entries may share one image.
struct OrientedDabTable
{
    std::array<std::shared_ptr<const SxImageAlphaByte>, 360> entries;
};

// ceil(diameter) square, the brush's dab sampled at every position, for every angle
// (the dab is not turned). The brush keeps its own dab images.
OrientedDabTable makeUnrotatedDabTable (SxBrush& brush);

// The angle in radians as a table index: trunc(degrees), wrapped once and clamped.
int dabTableIndex (float angle) noexcept;

// Shuffles a copy of the strokes (framework generator), then stamps every point but
// each stroke's first, skipping repeats, the second half fading out; the paper
// texture (if any) thins the paint, which is then laid over the target.
void paintStrokes (SxImageRgbaBytes* target, std::vector<SxStroke> strokes, SxBrush* brush, float textureStrength, const SxImageAlphaByte* texture, float textureScale, bool densify);

// The brush's dab in the colour: amount t x m x opacity / 65025 for dab value m, with
// t = 255 or the tiled texture value times (textureStrength + 0.15).
void stampDab (SxImageRgbaBytes* picture, SxPathPoint point, SxRgbaPixel colour, SxBrush* brush, float opacity, float textureStrength, const SxImageAlphaByte* texture);

// As paintStrokes without texture; each dab's strength is the faded stroke opacity.
void paintStrokesOriented (SxImageRgbaBytes* target, std::vector<SxStroke> strokes, SxBrush* brush, bool densify);

// The table's dab for the angle (the brush's own dab without a table), amount
// m x strength / 255.
void stampOrientedDab (SxImageRgbaBytes* picture, SxPathPoint point, SxRgbaPixel colour, SxBrush* brush, float angle, float strength, const OrientedDabTable* table);

// Wet paint straight into the target: every dab picks the canvas up into the paint
// load and deposits the load; strokes of five points or fewer only refill the load.
void paintStrokesWet (SxImageRgbaBytes* target, std::vector<SxStroke> strokes, SxBrush* brush, float opacityFactor, int seed, bool densify, float pickUp);

// One wet dab; the load is the paint held by the brush, dab-relative. Pixels of the dab
// beyond the load are not stamped.
void stampWetDab (SxImageRgbaBytes* picture, SxImageRgbaBytes* paintLoad, SxPathPoint point, SxBrush* brush, float strength, float angle, float pickUp, const OrientedDabTable* table);

// Products, quotients and alpha unions of bytes, made once for the process:
// product[j][k] = round(k / 255 x j), quotient[i][j] = round(i / j x 255) (0 for j = 0),
// alphaUnion[j][k] = trunc(j + k (255 - j) / 255), all held to 0 .. 255.
struct WetPaintTables
{
    std::uint8_t product[256][256];
    std::uint8_t quotient[256][256];
    std::uint8_t alphaUnion[256][256];
};

const WetPaintTables& getWetPaintTables();

// Table-driven source-over of src onto dst with an amount of 8 bits (0 .. 255) or 16
// bits (0 .. 65535); the colour sums wrap as bytes.
void mixPixelOver8 (SxRgbaPixel& dst, SxRgbaPixel src, int amount) noexcept;
void mixPixelOver16 (SxRgbaPixel& dst, SxRgbaPixel src, int amount) noexcept;

} // namespace corvane

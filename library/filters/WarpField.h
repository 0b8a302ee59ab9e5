#pragma once

#include "image/SxBrush.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxPathPoint.h"
#include "image/SxPixelRect.h"

#include <cstdint>
#include <vector>

// A warp brush: a field holds for every pixel the offset to where its colour is taken
// from; strokes of a soft round brush change the offsets under it, and the field is
// applied to a picture by bilinear resampling.
namespace corvane
{
// width x height records, row by row; x and y of each are the offset in pixels, the other
// words are carried along. The caller owns the records.
struct WarpField
{
    SxPathPoint* data = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Modes: 0 restore, 1 push, 2 enlarge, 3 shrink, 4 and 5 twist one way and the other.
struct WarpStroke
{
    std::vector<SxPathPoint> points;
    float diameter = 0.0f;
    std::int32_t mode = 0;
    float strength = 0.0f;
};

// applyWarpStroke for each stroke in order.
void applyWarpStrokes (WarpField& field, const std::vector<WarpStroke>& strokes, int unused);
// Replays one stroke: dabs of full strength, one fifth of the dab's width apart, from a
// brush whose opacity is the stroke's strength.
void applyWarpStroke (WarpField& field, const WarpStroke& stroke, int unused);
// Changes the offsets under one dab of the brush at point; previous is the point before
// it on the stroke. Modes outside 0 .. 5 leave the field alone.
void stampWarpDab (WarpField& field, SxPathPoint point, SxPathPoint previous, float strength, SxBrush* brush, int mode);

// destination (c, r) := source bilinearly sampled at (c, r) + scale x offset, or the
// source's own pixel where that falls outside. Pixels beyond the field take no offset.
// The rectangle (null: everything) is clamped to the destination.
void applyDisplacementField (SxImageRgbaBytes* destination, const SxImageRgbaBytes* source, const WarpField& field, float scale, const SxPixelRect* rectangle);

} // namespace corvane

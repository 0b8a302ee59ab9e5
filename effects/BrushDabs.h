#pragma once

#include "image/SxBrush.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxStroke.h"

#include <cstdint>
#include <vector>

// Dabs of a round brush into pictures, masks and float buffers, redrawn strokes, and
// pictures modulated by a tiled texture; for the brush tools and stroke renderers.
//
// A dab puts the brush mask M (mw x mh) with its top-left corner at
// (trunc(x - mw / 2), trunc(y - mh / 2)), clipped to the target. A coverage mask (null:
// 255 everywhere) limits it: a pixel's weight is w = M x coverage / 255 rounded, and
// pixels where either is 0 are skipped. A coverage mask of another width than the
// target is sampled (bilinear) at the position times coverage width / target width.
namespace corvane
{
// Each covered pixel: the colour laid over it with opacity byte trunc(w x opacity).
// The brush mask is taken at scale size.
void stampColourBrushStroke (SxImageRgbaBytes* picture, const SxImageAlphaByte* coverage, float x, float y, float opacity, SxRgbaPixel colour, SxBrush* brush, float size);

// Erases: each covered pixel's alpha is lowered by w, not below 0; colours stay.
void stampColourBrushDab (SxImageRgbaBytes* picture, const SxImageAlphaByte* coverage, float x, float y, SxBrush* brush);

// Each covered target pixel inside the region (null: everywhere) gets the source pixel
// at the same place laid over it with opacity byte trunc(w x opacity). Source and target
// have one size.
void stampCloneDab (SxImageRgbaBytes* target, const SxImageRgbaBytes* source, const SxImageAlphaByte* coverage, float x, float y, float opacity, SxBrush* brush, float size, const SxPixelRect* region);

// Paints: with D = trunc(trunc(w / 255 x value) x opacity) (0 .. 255), each covered byte
// m becomes m + D (255 - m) / 255; never lowers a byte.
void stampBrushDab (SxImageAlphaByte* mask, const SxImageAlphaByte* coverage, float x, float y, float opacity, std::uint8_t value, SxBrush* brush);

// Erases: each covered byte m becomes m - w x strength x factor, truncated, in 0 .. 255.
void stampBrushSegment (SxImageAlphaByte* mask, const SxImageAlphaByte* coverage, float x, float y, float factor, SxBrush* brush, float strength);

// Into a buffer of width x height values in 0 .. 1: v becomes v + w / 255 x amount x (1 - v).
void stampFloatDab (float* values, int width, int height, const SxImageAlphaByte* coverage, float x, float y, float amount, SxBrush* brush);

// Redraws every stroke into the mask, one dab a point, with a brush of the stroke's
// diameter (softness 0.5, opacity 1): style 1 erases with the point's weight as factor
// and the stroke's opacity as strength; other styles paint with the point's weight as
// opacity. The brush belongs to the call, so strokes may be drawn on several threads.
void drawPointListStroke (SxImageAlphaByte* mask, const std::vector<SxStroke>& strokes);

// Reorders the strokes by swaps drawn from the shared generator seeded with the seed;
// returns the count - 1.
int shuffleStrokes (std::vector<SxStroke>& strokes, int seed);

// Each stroke with points takes the picture's colour under its middle point.
void colourStrokesFromPicture (const SxImageRgbaBytes* picture, std::vector<SxStroke>& strokes);

// dst = src with every alpha times g / 255, g from the texture (resized by scale, tiled)
// against d = trunc(255 - threshold x 255): 0 below d; soft ramps from d to 255, hard
// is 255. src and dst have one size (they may be the same picture).
void applyTextureAlpha (const SxImageRgbaBytes* src, SxImageRgbaBytes* dst, const SxImageAlphaByte* texture, float scale, float threshold, bool soft);

// Every mask byte m moves toward m x g / 255 by amount, g from the tiled texture (resized
// by scale): linear scales it by gain + 0.25, else it goes through a fixed tone curve.
void modulateMaskByTexture (SxImageAlphaByte* mask, const SxImageAlphaByte* texture, float scale, float gain, bool linear, float amount);

} // namespace corvane

#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

// Filters that turn a picture into drawn lines or ink: Sobel edges, edge and line sketches
// at a reduced working size, a dodge-style pencil and a local threshold. Where source and
// destination may be the same, the filter works from a copy of the source.
namespace corvane
{
// min(|Gx| + |Gy|, 255) of the 3 x 3 Sobel kernels; border pixels become 0. Source and
// destination may be the same mask.
void sobelEdgeMagnitude (const SxImageAlphaByte* source, SxImageAlphaByte* destination);
// The same for red, green and blue; the destination's alpha bytes are left alone.
void sobelEdgeMagnitudeRgba (const SxImageRgbaBytes* source, SxImageRgbaBytes* destination);

// Edges at a working size (the longer side fitted into workingSize), brightened by
// amount, softened and scaled back to the destination's size.
void edgeSketch (const SxImageAlphaByte* source, SxImageAlphaByte* destination, float amount, float workingSize);

// A line drawing of source into destination (same size): median smoothing, edges,
// contrast, a soft blur and, with a dark threshold above 0, the darkest areas screened on.
// source is left holding the smoothed (and, without keepPolarity, inverted) mask.
void sketchLines (SxImageAlphaByte* source, SxImageAlphaByte* destination, float edgeAmount, float smoothing, float darkThreshold, bool keepPolarity, float scale);
// sketchLines at a working size; the mask is replaced by the result.
void sketchLinesAtSize (SxImageAlphaByte* mask, float edgeAmount, float smoothing, float workingSize);

// The source divided by its own blur, then levels from 120 bent by the contrast.
void dodgeSketch (const SxImageAlphaByte* source, SxImageAlphaByte* destination, float radius, float contrast);
// dodgeSketch with radius and contrast; the two middle values are not read.
void dodgeSketchEx (const SxImageAlphaByte* source, SxImageAlphaByte* destination, float radius, float unused1, float unused2, float contrast);

// 0 where the source is darker than its blur by more than (1 - strength) x 12.75, else 255.
void adaptiveThreshold (const SxImageAlphaByte* source, SxImageAlphaByte* destination, float radius, float strength);
// The same on 0.218 R + 0.718 G + 0.064 B into red, green and blue; alpha is the source's.
void adaptiveThresholdRgba (const SxImageRgbaBytes* source, SxImageRgbaBytes* destination, float radius, float strength);

// Every non-zero byte becomes trunc(v x factor) within 0 .. 255; zeros stay.
void scaleNonZeroValues (SxImageAlphaByte* mask, float factor);
// Every byte becomes trunc(v x (1 - amount)) within 0 .. 255.
void fadeAlpha (SxImageAlphaByte* mask, float amount);

} // namespace corvane

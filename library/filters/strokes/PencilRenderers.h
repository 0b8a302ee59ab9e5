#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxStroke.h"

#include <vector>

// Pictures drawn as pencil sketches: strokes generated from the picture and painted
// into the target with a pencil brush (densified, optionally thinned by a paper
// texture). Source and target may be the same picture.
namespace corvane
{
// A grid field of about density strokes (seed 0) turned by the brightness, plus the
// picture's hatching with the seed.
void renderPencilStrokeField (const SxImageRgbaBytes* source,
                              SxImageRgbaBytes* target,
                              float density,
                              int seed,
                              float strokeLength,
                              float variation,
                              float strokeSize,
                              float baseAngle,
                              float textureStrength,
                              const SxImageAlphaByte* texture,
                              float textureScale);

// The picture's hatching alone.
void renderPencilHatching (const SxImageRgbaBytes* source,
                           SxImageRgbaBytes* target,
                           float density,
                           int seed,
                           float brushDiameter,
                           float textureStrength,
                           const SxImageAlphaByte* texture,
                           float textureScale);

// Hatching of the line sketch of a copy fitted into 1500 x 1500 (its picture is one
// pixel larger each way than the fitted size), appended to strokes stretched back to
// the source's size and all in the colour.
void extractHatchingReduced (const SxImageRgbaBytes* source, std::vector<SxStroke>& strokes, float density, int seed, float brushDiameter, SxRgbaPixel colour, float edgeThreshold);

// The size of that copy for a source of the size.
SxPathPoint hatchingReducedSize (int width, int height);

// extractHatchingReduced, then painted.
void renderPencilHatchingReduced (const SxImageRgbaBytes* source,
                                  SxImageRgbaBytes* target,
                                  float density,
                                  int seed,
                                  float brushDiameter,
                                  float textureStrength,
                                  const SxImageAlphaByte* texture,
                                  float textureScale,
                                  SxRgbaPixel colour,
                                  float edgeThreshold);

} // namespace corvane

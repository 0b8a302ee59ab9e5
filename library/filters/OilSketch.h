#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <memory>

// An oil-painted copy of a picture with its sketch lines, worked at a reduced size.
namespace corvane
{
// The working size: the picture fitted into 1500 x 1500 with limitSize (else into its
// width squared), k = (fitted width + 1) / width in single precision, the sides
// trunc(side x k) and at least 1. 3000 x 2000 with the limit works at 1500 x 1000.
SxPathPoint oilSketchWorkingSize (int width, int height, bool limitSize);

// Oil-paints the picture at the working size over mid grey (radius from the coarseness
// and the brush mask) and draws it back at full size; sketch becomes a new line
// drawing of the painted copy (from the edge detail and strength) at the picture's size,
// scattered by (1 - coarseness) x scatter with seed 0.
void oilPaintSketch (SxImageRgbaBytes* picture,
                     std::unique_ptr<SxImageAlphaByte>& sketch,
                     const SxImageAlphaByte* brushMask,
                     float edgeDetail,
                     float edgeStrength,
                     float coarseness,
                     float scatter,
                     bool limitSize);

} // namespace corvane

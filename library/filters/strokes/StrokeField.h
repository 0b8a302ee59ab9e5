#pragma once

#include "image/SxBrush.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxStroke.h"

#include <vector>

// Short brush strokes covering a picture: straight strokes on a jittered grid turned by
// the brightness (mode 0), straight strokes at random places and angles (mode 1), or a
// curl (7) or hook (9) template scattered over the grid. Positions come from
// positionRandom with the seed, so a seed always gives the same field.
namespace corvane
{
// Empties the list and fills it. After the first grid cell or random stroke the brush
// (when given) takes diameter size, softness 1 and the stroke's opacity as strength, and
// rebuilds its dab in its own way. Coverage positions outside the mask read its nearest pixel;
// picture positions outside the picture read a transparent black pixel. An empty
// picture, an unknown mode, a length that is not finite and a grid of more than
// maxStrokeFieldCells cells give an empty list and leave the brush as it is.
void generateStrokeField (const SxImageRgbaBytes* picture,
                          const SxImageAlphaByte* coverage,
                          int mode,
                          int count,
                          int seed,
                          float length,
                          float variation,
                          float size,
                          float baseAngle,
                          SxBrush* brush,
                          std::vector<SxStroke>& strokes,
                          float angleRange,
                          bool opacityFromCoverage,
                          bool colourFromPicture,
                          SxRgbaPixel fixedColour);

constexpr double maxStrokeFieldCells = 1 << 26;

} // namespace corvane

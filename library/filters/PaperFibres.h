#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

// Loose paper fibres: short soft strokes scattered over a mask.
namespace corvane
{
// For every pixel (x, y) of the mask with value m > 0, row by row, with g = y x H + x
// (H the destination's height): when positionRandom (g, 0) < m x (1 / density)^2 /
// scale / 255, a fibre from (x + (r1 - 0.5) R, y + (r3 - 0.5) R) to (x + (r2 - 0.5) R,
// y + (r4 - 0.5) R), rk = positionRandom (g + k, 0) and R = spread x scale, drawn with
// drawTaperedStroke at fibreWidth, opacity 1 and the scale as the minimum width. Its
// colour is the colour given, or with takeColour the colour picture's pixel at (x, y)
// (scaled to the colour picture's size and held inside it).
void drawPaperFibres (SxImageRgbaBytes* destination,
                      const SxImageRgbaBytes* colourPicture,
                      const SxImageAlphaByte* mask,
                      float density,
                      float spread,
                      bool takeColour,
                      SxRgbaPixel colour,
                      float fibreWidth,
                      float scale);

// One soft stroke whose width and opacity run linearly from the first end to the
// second, its ends rounded; widths below the minimum are widened to it with the opacity
// thinned in proportion. A stroke of no length draws nothing.
void drawTaperedStroke (SxImageRgbaBytes* picture,
                        SxRgbaPixel colour,
                        float x0,
                        float y0,
                        float width0,
                        float opacity0,
                        float x1,
                        float y1,
                        float width1,
                        float opacity1,
                        float minimumWidth);

} // namespace corvane

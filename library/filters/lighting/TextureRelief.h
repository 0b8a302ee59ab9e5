#pragma once

#include "image/SxPixelRect.h"
#include "image/SxRgbaPixel.h"
#include "library/filters/geometry/SxVector3.h"

class SxImageAlphaByte;
class SxImageRgbaBytes;
class SxLight;

// Relief from a byte texture instead of a height field, and drop shadows of a blurred,
// shifted mask.
namespace corvane
{
// Repeats the texture over the target at a scale (nearest from a shrunk copy below 0.5,
// bilinear from 0.5 on). A scale of 0 or less leaves the target unchanged.
void fillTiledTexture (SxImageAlphaByte* target, const SxImageAlphaByte* texture, float scale, float offsetX, float offsetY);

// Lights one pixel by a light's colour bytes: brighter where the normal faces the light
// more than a flat surface, darker where less; alpha is kept.
void lightPixel (SxRgbaPixel& pixel, SxVector3 normal, float weight, const SxLight& light, float brightness, float highlight) noexcept;

// The texture's grey values as a relief under one light given in degrees. A mask (of
// the picture's size, else nothing is drawn) weights by 1 - value / 255.
void embossByTexture (SxImageRgbaBytes* picture,
                      const SxImageAlphaByte* texture,
                      const SxImageAlphaByte* mask,
                      float scale,
                      float angle,
                      float elevation,
                      float depth,
                      float brightness,
                      float highlight,
                      const SxPixelRect* rect);

// An integer emboss of the tiled texture; an elevation whose sine is 0 changes nothing.
void embossByTiledTexture (SxImageRgbaBytes* picture,
                           const SxImageAlphaByte* texture,
                           float scale,
                           float azimuthDegrees,
                           float elevationDegrees,
                           float depth,
                           float ambient);

// The picture's own alpha, blurred and shifted, composited with the colour.
void dropShadowFromAlpha (SxImageRgbaBytes* picture, SxRgbaPixel colour, float radius, int offsetX, int offsetY);
// Every pixel (x, y) takes the blurred mask at (x + x2 - x1, y + y2 - y1).
void dropShadowFromMaskCopy (SxImageRgbaBytes* picture, const SxImageAlphaByte* mask, SxRgbaPixel colour, float radius, int x1, int y1, int x2, int y2);
// The part of the mask that, moved by the offset, covers the rectangle (or the whole
// picture) grown by 1.25 x radius is blurred and composited there. An all-zero rectangle
// is not grown; an inverted one (the empty marker too) draws nothing.
void dropShadowFromMask (SxImageRgbaBytes* picture,
                         const SxImageAlphaByte* mask,
                         SxRgbaPixel colour,
                         float radius,
                         float offsetX,
                         float offsetY,
                         const SxPixelRect* rect);
} // namespace corvane

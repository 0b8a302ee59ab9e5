#pragma once

#include "library/filters/CImgBridge.h"

// Smoothing along a diffusion-tensor field with code of our own: an explicit diffusion of
// a mask at 16-bit precision, and a line-integral smoothing along streamlines for a fan of
// directions. A field smaller than the picture is read at scaled, truncated positions.
namespace corvane
{
// Tensors of a grey picture (values 0..255) at full size.
void tensorFieldFromGrey (CImgFloats& field, const SxImageAlphaByte* grey);

// trunc(12 x time x scale) + 1 in-place scan-order iterations; none for a negative or
// non-finite time. Without a field one is estimated on a 701-pixel proxy.
void tensorDiffuseAlpha (SxImageAlphaByte* mask, float time, const CImgFloats* field);
// Red, green and blue diffused with one field from the grey picture; alpha untouched.
void tensorDiffuseRgba (SxImageRgbaBytes* image, float time);

// Replaces each channel by its sum of streamline means over the angles. Does nothing for
// angleStep or step at or below 0 (or not finite). A length mask must have the image's size.
void lineIntegralConvolve (CImgBytes& image, const CImgFloats& field, float amplitude, float step, float angleStep, float lengthScale, const SxImageAlphaByte* lengthMask);
// The picture's red, green and blue; the field of its grey picture when none is given.
void lineIntegralSmoothRgba (SxImageRgbaBytes* image, float amplitude, float step, float angleStep, float lengthScale, const CImgFloats* field, const SxImageAlphaByte* lengthMask);

} // namespace corvane

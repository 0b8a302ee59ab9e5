#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

// Multiplying pictures with pictures, masks and colours. Each walks the overlap of the
// pictures and masks it is given (and the region, where there is one); the destination
// may be one of the sources.
namespace corvane
{
// (a x b) >> 8; the destination moves toward it by b's alpha.
void multiplyBlend (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, const SxPixelRect* region = nullptr);
void multiplyColourByMask (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageAlphaByte* mask, SxRgbaPixel colour);
void multiplyAlpha (SxImageAlphaByte* dst, const SxImageAlphaByte* a, const SxImageAlphaByte* b);
void multiplyByMask (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageAlphaByte* mask, float amount);

// A null coverage counts as 255 everywhere; pixels with coverage 0 stay as they are.
void multiplyByMaskWithCoverage (SxImageRgbaBytes* dst,
                                 const SxImageRgbaBytes* a,
                                 const SxImageAlphaByte* mask,
                                 const SxImageAlphaByte* coverage,
                                 float amount);

// In place: where the mask is set, the destination's colours are multiplied by s.
void multiplyMaskedInPlace (SxImageRgbaBytes* dst, const SxImageRgbaBytes* s, const SxImageAlphaByte* mask, float amount);

} // namespace corvane

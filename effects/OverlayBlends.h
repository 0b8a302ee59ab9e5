#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

// Overlay blends: b (or a colour) over the base a, laid over the destination with an
// alpha from both pictures and an optional mask. Regions (null = everything) are kept
// inside every picture involved.
namespace corvane
{
// b may have another size than a; it is then sampled at the scaled position.
void blendImagesMasked (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, const SxPixelRect* region = nullptr);
void blendImagesMaskedScaled (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, float amount, const SxPixelRect* region = nullptr);

void overlayBlendThroughMask (SxImageRgbaBytes* dst,
                              const SxImageRgbaBytes* a,
                              const SxImageRgbaBytes* b,
                              const SxImageAlphaByte* mask,
                              const SxPixelRect* region = nullptr);
void overlayColourThroughMask (SxImageRgbaBytes* dst,
                               const SxImageRgbaBytes* a,
                               const SxImageAlphaByte* mask,
                               SxRgbaPixel colour,
                               const SxPixelRect* region = nullptr);
void overlayAlpha (SxImageAlphaByte* dst, const SxImageAlphaByte* a, const SxImageAlphaByte* b, const SxPixelRect* region = nullptr);

// The overlay's alpha grows with the distance of b's grey from level.
void overlayByGreyDistance (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, float amount, int level);

} // namespace corvane

#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

// Box blurs whose box is clipped at the picture's border: every output is the mean of the
// pixels of its box that lie inside the picture. Source and destination may be the same
// picture; the blur works over the overlap of the two.
namespace corvane
{
// Radius r = trunc(radius + 0.5); a radius below 1 copies. All four bytes are averaged.
void boxBlurRgba (const SxImageRgbaBytes* src, SxImageRgbaBytes* dst, float radius);

// The same for masks; with a region only the destination bytes inside it are written,
// while the boxes read the whole source around them.
void boxBlurAlpha (const SxImageAlphaByte* src, SxImageAlphaByte* dst, float radius, const SxPixelRect* region = nullptr);

} // namespace corvane

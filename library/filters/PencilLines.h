#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

// Pencil lines of a picture: its grey divided by its own blur, inverted and lifted, so
// that edges come out as soft light lines on black. Two arguments are kept for callers
// and not read.
namespace corvane
{
// Into the output mask (its size is the working size): dodge of radius r and tone c,
// inverted, brightness 0.4 and contrast 0.985, blurred by b when b > 0, then scaled by
// shading / 255 where a shading mask is given.
void pencilLineMask (const SxImageAlphaByte* source, SxImageAlphaByte* output, const SxImageAlphaByte* shading, float r, float unused1, float unused2, float b, float c);

// The lines of a colour picture's grey, as an opaque grey picture.
void pencilLinePicture (const SxImageRgbaBytes* source, SxImageRgbaBytes* output, const SxImageAlphaByte* shading, float r, float unused1, float unused2, float b, float c);

// The lines of a colour picture's grey, into a mask.
void pencilLineMaskFromPicture (const SxImageRgbaBytes* source, SxImageAlphaByte* output, const SxImageAlphaByte* shading, float r, float unused1, float unused2, float b, float c);

} // namespace corvane

#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <memory>

// The line images the stroke generators trace and hatch: light lines on black that
// follow a picture's edges.
namespace corvane
{
// The contour drawing of the source (radius edgeScale, detail 1, the contrast) written
// into work, as a grey mask inverted and lifted by brightness 0.4, contrast 0.95.
std::unique_ptr<SxImageAlphaByte> invertedContourMask (const SxImageRgbaBytes& source, SxImageRgbaBytes& work, float edgeScale, float contrast);

// A copy of the picture with inverted colours, box-blurred by the radius and laid over
// the picture (blendImagesMasked); with twice, laid over itself once more.
std::unique_ptr<SxImageRgbaBytes> dodgedCopy (const SxImageRgbaBytes& picture, float radius, bool twice);

// The contour drawing of the picture's lightness (the scale as its radius, detail and
// contrast as given; the middle value is not read), inverted so the lines are light.
void edgeLineMask (const SxImageRgbaBytes* picture, SxImageAlphaByte* mask, float scale, float detail, float unused, float contrast);

} // namespace corvane

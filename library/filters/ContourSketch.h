#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <cstdint>

// Contour drawing from the ratio of a fine and a coarse recursive Gaussian of the grey
// picture: where the fine blur falls below the coarse one the pixel darkens, where it rises
// above it lightens, both normalised by percentiles of that ratio over the whole picture.
namespace corvane
{
// Red = green = blue = the drawn value of the lightness; alpha is the source's. Source and
// destination may be the same picture.
void contourSketchRgba (const SxImageRgbaBytes* source, SxImageRgbaBytes* destination, float radius, float detail, float contrast);
// The drawn value of the colour picture's lightness into a mask.
void contourSketchToMask (const SxImageRgbaBytes* source, SxImageAlphaByte* destination, float radius, float detail, float contrast);
// The drawn value of a mask; source and destination may be the same mask.
void contourSketchMask (const SxImageAlphaByte* source, SxImageAlphaByte* destination, float radius, float detail, float contrast);
// Detail 1 and contrast 0.25.
void contourSketchMaskDefault (const SxImageAlphaByte* source, SxImageAlphaByte* destination, float radius);

// The fine radius of a detail (2 at detail 1, 11 at detail 0), and the sigma at which a
// Gaussian falls to 1/255 at that distance.
float contourSketchFineRadius (float detail) noexcept;
double contourSketchSigma (float radius) noexcept;

// The two blurs of the filter: columns and then rows of grey, each line filtered causally and
// anti-causally with the line continuing its end values, bytes between the passes. fine may
// be grey; coarse must be a plane of its own.
void recursiveGaussianTwoScales (const std::uint8_t* grey, std::uint8_t* fine, std::uint8_t* coarse, int width, int height, double fineSigma, double coarseSigma);

} // namespace corvane

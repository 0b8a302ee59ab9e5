#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <cstdint>

// CImg's header is large and brings its own macros: only the few .cpp files that run
// CImg algorithms include it. Callers that hold CImg images include it themselves.
namespace cimg_library
{
template <typename T>
struct CImg;
}

namespace corvane
{
using CImgBytes = cimg_library::CImg<unsigned char>;
using CImgFloats = cimg_library::CImg<float>;

// Conversions between our pictures and masks and CImg images. The CImg target is
// (re)allocated to the source's size; a library target must already have the CImg
// source's width and height (std::invalid_argument otherwise). Colour CImg images hold
// the planes red, green, blue; float planes hold byte / 255. Float-to-byte conversions
// truncate, clamp to 0..255 and give 0 for NaN.
void cimgFromAlpha (CImgBytes& target, const SxImageAlphaByte* mask);
void alphaFromCimg (const CImgBytes& source, SxImageAlphaByte* mask);
void cimgFloatFromAlpha (CImgFloats& target, const SxImageAlphaByte* mask);
void alphaFromCimgFloat (const CImgFloats& source, SxImageAlphaByte* mask);
void cimgFromRgba (CImgBytes& target, const SxImageRgbaBytes* image);
void rgbaFromCimg (const CImgBytes& source, SxImageRgbaBytes* image);
void rgbaFromCimgFloat (const CImgFloats& source, SxImageRgbaBytes* image);
void rgbaFromCimgFloatOpaque (const CImgFloats& source, SxImageRgbaBytes* image);
// 1 where a channel is 255, else 0.
void cimgBytesFromRgbaUnit (CImgBytes& target, const SxImageRgbaBytes* image);

// The byte of a float value (already scaled to 0..255): truncated, clamped, NaN gives 0.
inline std::uint8_t byteFromScaledFloat (float v) noexcept
{
    if (! (v > 0.0f))
        return 0;
    return v >= 255.0f ? (std::uint8_t) 255 : (std::uint8_t) v;
}

// Whole-picture CImg filters on red, green and blue; alpha is untouched. CImg's
// exceptions (cimg_library::CImgException, a std::exception) pass to the caller.
// A negative sigma is a percentage of the picture's larger side.
void blurRgbaCimg (SxImageRgbaBytes* image, float sigma);
// Throws for 0 levels.
void quantizeRgbaCimg (SxImageRgbaBytes* image, int levels);
// A NaN or infinite setting, or one whose bilateral grid would outgrow both 16M cells
// and 64 cells a pixel, leaves the picture unchanged; a grid finer than a cell a pixel
// samples every pixel.
void bilateralRgbaCimg (SxImageRgbaBytes* image, float sigmaSpatial, float sigmaRange, float grid, int passes);
// All four channels are resampled; the picture takes the new size. Sizes below 1 are
// refused with std::invalid_argument.
void resizeRgbaLanczos (SxImageRgbaBytes* image, int width, int height);
void localContrastPreset (SxImageRgbaBytes* image);

// Gradient magnitudes, optionally pre-blurred, raised to a power and normalised to 0..1.
// The picture form writes (sum of the three channels' magnitudes) x 85 into R, G and B.
void gradientMagnitudeRgba (SxImageRgbaBytes* image, float sigma, float power, bool normalise);
void gradientMagnitudeAlpha (SxImageAlphaByte* mask, float sigma, float power, bool normalise);
void gradientMagnitudeCimg (CImgFloats& image, float sigma, float power, bool normalise);

// 1 where g is below the threshold and below the four neighbours of its position
// clamped one pixel inside the picture, else 0: edge pixels (corners excepted) never are.
void gradientMinimumSeeds (CImgFloats& seeds, const CImgFloats& g, float threshold);

// Flattens the picture into regions flooded from the quiet minima of its gradient, each
// taking its seed's smoothed value. The mask's threshold is on 0..255, the picture's on
// 0..1. Pictures with a side below 3 are left unchanged.
void watershedAlpha (SxImageAlphaByte* mask, float sigma, float threshold);
void watershedRgba (SxImageRgbaBytes* image, float sigma, float threshold);

} // namespace corvane

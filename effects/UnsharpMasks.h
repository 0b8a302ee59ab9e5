#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <cstdint>
#include <vector>

// Unsharp masks: destination := source + (source - blur) x amount for every byte, alpha
// included, truncated and clamped. A negative amount softens. Destination and source must
// have the same size (otherwise nothing happens) and may be the same picture.
namespace corvane
{
class BlurWorkspace;

// Blur: a sampled Gaussian with sigma |radius| + 1 below radius 10, three box passes
// from radius 10 on.
void sharpenGaussian (SxImageRgbaBytes* dst, const SxImageRgbaBytes* src, double radius, double amount);

// Blur: boxBlurRgba at radius x 1.75.
void unsharpMaskBox (SxImageRgbaBytes* dst, const SxImageRgbaBytes* src, double radius, double amount);
void unsharpMaskBoxAlpha (SxImageAlphaByte* dst, const SxImageAlphaByte* src, double radius, double amount);

// sharpenGaussian and unsharpMaskBox of a picture onto itself, with the same bytes but
// without a copy of the picture: its rows are overwritten in order, and what a blur still
// reaches is kept aside (a few dozen rows, or about the box's height), in the workspace
// when one is given.
void sharpenGaussianInPlace (SxImageRgbaBytes& picture, double radius, double amount, BlurWorkspace* workspace = nullptr);
// ... and with a spare picture of the same size, whose bytes it leaves undefined: the
// picture's rows blurred along go into the spare, and each row blurred down is merged
// over the picture as it is made.
void sharpenGaussianThrough (SxImageRgbaBytes& picture, SxImageRgbaBytes& spare, double radius, double amount);
void unsharpMaskBoxInPlace (SxImageRgbaBytes& picture, double radius, double amount, BlurWorkspace* workspace = nullptr);

// Blur: box blurs at the two whole radii around radius, mixed by its fraction; the colour
// bytes are sharpened and alpha is the source's. The further picture is not used.
void unsharpMaskBoxFractional (SxImageRgbaBytes* dst, const SxImageRgbaBytes* src, const SxImageRgbaBytes* unused, float amount, float radius);

// The normalised kernel sharpenGaussian samples below radius 10.
std::vector<double> makeGaussianKernel (double radius);

// The box width sharpenGaussian uses from radius 10 on; 0 below.
int gaussianBoxWidth (double radius);

// One row or column copied into or out of a picture; positions outside copy nothing.
void writeImageRow (SxImageRgbaBytes* image, const std::uint8_t* bytes, int row);
void readImageRow (const SxImageRgbaBytes* image, std::uint8_t* bytes, int row);
void writeAlphaRow (SxImageAlphaByte* image, const std::uint8_t* bytes, int row);
void readAlphaRow (const SxImageAlphaByte* image, std::uint8_t* bytes, int row);
void readImageColumn (const SxImageRgbaBytes* image, SxRgbaPixel* pixels, int column);
void writeImageColumn (SxImageRgbaBytes* image, const SxRgbaPixel* pixels, int column);

} // namespace corvane

#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <cstdint>

// The colour steps the black-and-white effects run after their grey conversion: toning
// along a black, tint, white ramp by luminance, and grain added around the mask value 127.
// Regions (null = the whole picture) are cut to the picture.
namespace corvane
{
// Every pixel moves by strength toward the ramp colour of its luminance (R + G + B) / 765:
// black at 0, the tint at 0.5, white at 1. Alpha never changes; strength 0 changes nothing.
void splitTintByLuminance (SxImageRgbaBytes* picture, SxRgbaPixel tint, float strength, const SxPixelRect* region = nullptr);
// The same over the whole picture, from src into dst of the same size (other sizes are
// left as they are); strength 0 copies.
void splitTintByLuminance (SxImageRgbaBytes* dst, const SxImageRgbaBytes* src, SxRgbaPixel tint, float strength);

// R, G and B each get (mask byte - 127) x strength, truncated and clamped; alpha stays.
// Without a mask, one of the picture's size is generated from value noise with the scale,
// second scale and seed. A mask smaller than the region limits it.
void applyGrainMask (SxImageRgbaBytes* picture,
                     const SxImageAlphaByte* mask,
                     float scale,
                     float secondScale,
                     int seed,
                     float strength,
                     const SxPixelRect* region = nullptr);

// One pixel: (m - 127) added to R, G and B (clamped), then moved back toward the unchanged
// pixel by 1 - strength.
void applyGrainPixel (SxRgbaPixel* pixel, std::uint8_t m, float strength) noexcept;
// The same with a mask byte per channel.
void applyGrainPixelThreeMasks (SxRgbaPixel* pixel, std::uint8_t mRed, std::uint8_t mGreen, std::uint8_t mBlue, float strength) noexcept;

} // namespace corvane

#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <cstdint>

// Grey conversion by channel weights and the brightness / contrast tone curve.
// Destination and source may be the same picture. Regions (null = everything) are
// clamped to the destination and kept inside every picture involved.
namespace corvane
{
// Each pixel becomes its grey (the clamped weighted sum of R, G, B) moved back toward the
// source pixel by 1 - amount; alpha is kept.
void channelMixToGrey (SxImageRgbaBytes* dst,
                       const SxImageRgbaBytes* src,
                       float weightRed,
                       float weightGreen,
                       float weightBlue,
                       float amount,
                       const SxPixelRect* region = nullptr);

// The clamped weighted sum of R, G, B written into a mask.
void channelMixToAlpha (SxImageAlphaByte* dst,
                        const SxImageRgbaBytes* src,
                        float weightRed,
                        float weightGreen,
                        float weightBlue,
                        const SxPixelRect* region = nullptr);

// channelMixToGrey from src into dst, then splitTintByLuminance (Toning.h) and
// adjustBrightnessContrast on the result, in one pass; the same bytes as the three calls.
// Pictures of different sizes are left as they are.
void greyTintAndCurve (SxImageRgbaBytes* dst,
                       const SxImageRgbaBytes* src,
                       float weightRed,
                       float weightGreen,
                       float weightBlue,
                       float amount,
                       SxRgbaPixel tint,
                       float tintStrength,
                       float brightness,
                       float contrast);

// Brightness in -1 .. 1 scales toward black or lifts toward white; contrast bends an
// S-curve about middle grey (limited to -0.99 .. 0.99). Alpha is kept.
void adjustBrightnessContrast (SxImageRgbaBytes* dst,
                               const SxImageRgbaBytes* src,
                               float brightness,
                               float contrast,
                               const SxPixelRect* region = nullptr);

// As adjustBrightnessContrast, with brightness shifting every level by brightness x 100.
void adjustBrightnessContrastShift (SxImageRgbaBytes* dst,
                                    const SxImageRgbaBytes* src,
                                    float brightness,
                                    float contrast,
                                    const SxPixelRect* region = nullptr);

// The curve of adjustBrightnessContrast applied to every byte of a mask.
void adjustBrightnessContrastAlpha (SxImageAlphaByte* dst, const SxImageAlphaByte* src, float brightness, float contrast);

// The curve for one value in 0 .. 1.
float toneCurveValue (float value, float brightness, float contrast);

// The curve applied to the colour bytes of one pixel (or to one byte); the tables of the
// last arguments are kept per thread and rebuilt only when the arguments change.
void buildContrastCurve (SxRgbaPixel* pixel, float brightness, float contrast);
void buildContrastCurveAlpha (std::uint8_t* value, float brightness, float contrast);

} // namespace corvane

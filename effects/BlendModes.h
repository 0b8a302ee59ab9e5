#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <cstdint>

// Image-editor blend modes over pictures of the same size: destination first, then the
// sources (a, b), then scalars. Each walks the overlap of the pictures it is given; the
// destination may be one of the sources.
namespace corvane
{
// Screen of top over base; the destination moves toward it by top's alpha.
void screenBlend (SxImageRgbaBytes* dst, const SxImageRgbaBytes* base, const SxImageRgbaBytes* top);
// The same over one row of count pixels, for passes that do more to each row.
void screenBlendRow (SxRgbaPixel* dst, const SxRgbaPixel* base, const SxRgbaPixel* top, int count) noexcept;
void screenBlendColour (SxImageRgbaBytes* dst, const SxImageRgbaBytes* base, SxRgbaPixel colour);
void screenBlendAlpha (SxImageAlphaByte* dst, const SxImageAlphaByte* a, const SxImageAlphaByte* b);

void hardLightBlend (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, float amount);
void hardLightAlpha (SxImageAlphaByte* dst, const SxImageAlphaByte* a, const SxImageAlphaByte* b);
void hardLightPixel (SxRgbaPixel* dst, SxRgbaPixel colour, SxRgbaPixel other);
void blendModePixel (SxRgbaPixel* dst, SxRgbaPixel colour, std::uint8_t value);

// Soft light of b over a.
void blendThreeImages (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, const SxPixelRect* region = nullptr);

void lightenBlend (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, float amount);
void lightenBlendAlpha (SxImageAlphaByte* dst, const SxImageAlphaByte* a, const SxImageAlphaByte* b, float amount);
void darkenBlend (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b);

// b over a weighted by both alphas; two transparent pixels leave the destination as it is.
void alphaMergeBlend (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b);

void colorDodgeBlend (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b);
void colorBurnBlend (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, float amount);
void colorBurnByMask (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageAlphaByte* mask, float amount, const SxPixelRect* region = nullptr);
void colorDodgePixel (SxRgbaPixel* result, const SxRgbaPixel* a, SxRgbaPixel colour);
void colorDodgePixelByValue (SxRgbaPixel* result, const SxRgbaPixel* a, std::uint8_t value);
void linearBurnBlend (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b);
void dodgeBurnMixBlend (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b);
void greyDodgeBurnBlend (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, float amount);
void softDodgeBlend (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b);

} // namespace corvane

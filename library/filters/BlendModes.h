#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

// Blend modes of a blend picture B over a base picture A into a destination D (which may
// be A), most of them through a mask M of A's size. Each walks the base picture (B for
// blendReflect), or the rectangle where one is given, inside the pictures it touches;
// B's pixels outside B read as transparent black.
namespace corvane
{
// The output's previous value moves toward the result by the blend's alpha; the
// result's alpha is the base's.
// Dodge: a x 256 / (256 - b), capped at 255.
void blendColorDodgePixel (SxRgbaPixel* output, SxRgbaPixel base, SxRgbaPixel blend) noexcept;
// Burn: a - (1 - b / 255) x (255 - a), clamped.
void blendBurnPixel (SxRgbaPixel* output, SxRgbaPixel base, SxRgbaPixel blend) noexcept;

// The dodge-burn family: the result moved from D's pixel by B's alpha, its alpha scaled
// by the mask, laid over A. All but blendVividMasked blend with B's grey.
void blendVividMasked (SxImageRgbaBytes* d, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, const SxImageAlphaByte* mask);
void blendVividGreyMasked (SxImageRgbaBytes* d, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, const SxImageAlphaByte* mask, float amount);
void blendVividLightnessMasked (SxImageRgbaBytes* d, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, const SxImageAlphaByte* mask);
void blendBurnMasked (SxImageRgbaBytes* d, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, const SxImageAlphaByte* mask);
void blendDodgeMasked (SxImageRgbaBytes* d, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, const SxImageAlphaByte* mask);

// Overlay by the blend's luminance, laid over D, then moved back toward A where the mask
// is low.
void blendOverlayMasked (SxImageRgbaBytes* d, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, const SxImageAlphaByte* mask, const SxPixelRect* rect = nullptr);

// (a x b) >> 8 (squared: once more with itself), D moved toward it by mask x b's alpha x
// amount / 65535.
void blendMultiplySquaredMasked (SxImageRgbaBytes* d, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, const SxImageAlphaByte* mask, float amount, const SxPixelRect* rect = nullptr);
void blendMultiplyMasked (SxImageRgbaBytes* d, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, const SxImageAlphaByte* mask, float amount, const SxPixelRect* rect = nullptr);

// Soft light (alpha becomes the blend's) and darken, moved back toward A by 1 - amount.
void blendSoftLight (SxImageRgbaBytes* d, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, float amount);
void blendDarken (SxImageRgbaBytes* d, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, float amount);

// b² / (255 - a), 255 where a is 255; alpha the blend's. Walks B.
void blendReflect (SxImageRgbaBytes* d, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b);

} // namespace corvane

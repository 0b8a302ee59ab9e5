#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxPixelRect.h"

// Blurs with a fractional radius, built from the clipped box blurs: below 3 the box blurs
// at the two whole radii around the radius are mixed by its fraction; from 3 on two box
// passes of half the radius give a triangular profile. Source and destination may be the
// same picture.
namespace corvane
{
class BlurWorkspace;

void blurRgbaFractional (const SxImageRgbaBytes* src, SxImageRgbaBytes* dst, float radius);
void blurFractional (const SxImageAlphaByte* src, SxImageAlphaByte* dst, float radius);

// The same with a picture of the destination's size to work in, so that no picture is
// allocated (spare must differ from src and dst; null allocates one when needed).
void blurRgbaFractional (const SxImageRgbaBytes* src, SxImageRgbaBytes* dst, float radius, SxImageRgbaBytes* spare);
void blurFractional (const SxImageAlphaByte* src, SxImageAlphaByte* dst, float radius, SxImageAlphaByte* spare);

// The picture moved toward its blurRgbaFractional by amount (blendImageToward), and the
// mask's blurFractional onto itself: from radius 3 on without a second picture, the rows
// overwritten in order (boxBlurRgbaInPlace, its rows aside in the workspace when one is
// given); below, through a temporary one.
void blendTowardFractionalBlur (SxImageRgbaBytes& picture, float radius, float amount, BlurWorkspace* workspace = nullptr);
void blurFractionalInPlace (SxImageAlphaByte& mask, float radius, BlurWorkspace* workspace = nullptr);
// The same move with a spare picture of the picture's size, whose bytes it overwrites:
// the first box pass goes into the spare, the second back into the picture's rows.
void blendTowardFractionalBlur (SxImageRgbaBytes& picture, SxImageRgbaBytes& spare, float radius, float amount);

// blurFractional written only inside the box (clamped to the masks): the blur reads the
// source around it, so the pixels inside equal those of a whole-mask blur.
void blurFractionalInBox (const SxImageAlphaByte* src, SxImageAlphaByte* dst, float radius, SxPixelRect box);

// How many box passes of which whole radius the fractional blurs run from radius 3 on
// (2 passes), and for whole radii below (1 pass); 0 passes copy. Fractional radii below 3
// mix two blurs and report passes = -1.
struct FractionalBlurPlan
{
    int passes = 0;
    int radius = 0;
};
FractionalBlurPlan planFractionalBlur (float radius) noexcept;

} // namespace corvane

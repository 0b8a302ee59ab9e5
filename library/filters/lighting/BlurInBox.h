#pragma once

#include "image/SxPixelRect.h"

class SxImageAlphaByte;

namespace corvane
{
// blurFractional written only inside the box (clamped to the masks): the boxes read the
// source around it, so the pixels inside equal those of a whole-mask blur.
void blurFractionalInBox (const SxImageAlphaByte* src, SxImageAlphaByte* dst, float radius, SxPixelRect box);
} // namespace corvane

#pragma once

#include "effects/ToneSteps.h"

// The per-pixel tone steps over a run of a row, [first, end), eight pixels at a time
// where the processor has AVX2; in may be out. Each gives the bytes of its step's
// operator() pixel by pixel.
namespace corvane::tonesteps
{
void greyMixPixels (const GreyMix& mix, const SxRgbaPixel* in, SxRgbaPixel* out, int first, int end) noexcept;
void tintPixels (const TintRamp& ramp, const SxRgbaPixel* in, SxRgbaPixel* out, int first, int end) noexcept;

} // namespace corvane::tonesteps

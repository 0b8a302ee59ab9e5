#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <juce_core/juce_core.h>

#include <cstdint>

// Oil paint: every pixel takes the dominant colour of its neighbourhood, chosen on a
// 256-level luminance histogram whose bins carry the colour sums of their pixels. Only
// the colour bytes are written; alpha stays.
namespace corvane
{
// Radii above this act as this: the brush mask is resampled to a square of the radius.
constexpr int oilPaintMaxRadius = 2048;

// Brush-shaped window: the mask is resampled to (r + 1) x (r + 1) with r = (int) radius
// and laid over the (2h + 1)-wide window (h = r / 2), clipped to the picture, from the
// window's first row and column. Mask values of 128 or more count.
void oilPaintFilter (SxImageRgbaBytes* picture, const SxImageAlphaByte* brushMask, float radius);

// Disc-shaped window of radius n = (int) radius / 2, centred on the pixel.
void oilPaintFilterCircular (SxImageRgbaBytes* picture, float radius);

// oilPaintFilter in row bands, one per processor (getCpuCount), each band carrying r
// rows of context; the result equals oilPaintFilter's.
void oilPaintFilterThreaded (SxImageRgbaBytes* picture, const SxImageAlphaByte* brushMask, float radius);

// Writes bytes 1 .. channels - 1 of out: the bins' mean colours weighted by
// (count / largest count) ^ exponent. sums[0] is not read.
void oilPaintPickColour (const std::int32_t counts[256], const std::int32_t sums[4][256], float exponent, std::uint8_t* out, int channels) noexcept;

// Runs oilPaintFilter on one band; the threaded driver starts one per extra band.
class WeightedMaskThread : public juce::Thread
{
public:
    WeightedMaskThread (SxImageRgbaBytes* bandToFilter, const SxImageAlphaByte* brushMask, float radius);
    void run() override;

private:
    SxImageRgbaBytes* band;
    const SxImageAlphaByte* mask;
    float radiusValue;
};

} // namespace corvane

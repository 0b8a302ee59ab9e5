/*
 * Tints pictures along a luminance ramp and adds mask grain. The picture functions return early
 * when there is nothing to work on, build a lookup table once, cut the region with span::visit and
 * hand a per-row lambda to forRegionRows. That table is only read while the bands run, and each
 * call writes its own row. The two grain pixel functions use no table and work on one pixel in
 * place.
 */
#include "effects/Toning.h"

#include "effects/FilmGrain.h"
#include "effects/ToneStepRows.h"
#include "image/ParallelRows.h"
#include "image/PixelRules.h"
#include "image/RowSpan.h"

#include <algorithm>
#include <array>
#include <memory>

namespace corvane
{
namespace
{
    template <typename RowFn>
    void forRegionRows (const span::Area& area, RowFn&& rowFn)
    {
        if (area.isEmpty())
            return;

        const int first = area.rows.first;
        // The second argument shrinks as rows get wider: 4000 columns give 4, and above 16384
        // columns the quotient is 0, so max raises it to 1. Bands count from 0, hence first is
        // added back below.
        forEachRowBand (area.rows.size(), std::max (1, 16384 / area.columns.size()), [&] (int begin, int end)
                        {
                            for (int y = first + begin; y < first + end; ++y)
                                rowFn (y); });
    }

} // namespace

void splitTintByLuminance (SxImageRgbaBytes* picture, SxRgbaPixel tint, float strength, const SxPixelRect* region)
{
    // lerpPixel by 0 gives every byte back unchanged.
    if (picture == nullptr || picture->isEmpty() || strength == 0.0f)
        return;

    const tonesteps::TintRamp ramp (tint, strength);
    const auto area = span::visit (region, picture->getWidth(), picture->getHeight());
    const int x0 = area.columns.first, x1 = area.columns.last;

    forRegionRows (area, [&] (int y)
                   {
                       auto* row = picture->getLinePointer (y);
                       // The area's last column is inclusive while tintPixels takes an exclusive
                       // end, hence x1 + 1.
                       tonesteps::tintPixels (ramp, row, row, x0, x1 + 1); });
}

void splitTintByLuminance (SxImageRgbaBytes* dst, const SxImageRgbaBytes* src, SxRgbaPixel tint, float strength)
{
    if (dst == nullptr || src == nullptr || dst->isEmpty() || dst->getWidth() != src->getWidth() || dst->getHeight() != src->getHeight())
        return;

    // Unlike the in-place overload, this one can't just return, or dst would keep its old pixels.
    if (strength == 0.0f)
    {
        dst->copyFrom (src);
        return;
    }

    const tonesteps::TintRamp ramp (tint, strength);
    const int width = dst->getWidth();

    forRegionRows (span::visit (nullptr, width, dst->getHeight()), [&] (int y)
                   { tonesteps::tintPixels (ramp, src->getLinePointer (y), dst->getLinePointer (y), 0, width); });
}

void applyGrainMask (SxImageRgbaBytes* picture, const SxImageAlphaByte* mask, float scale, float secondScale, int seed, float strength, const SxPixelRect* region)
{
    if (picture == nullptr || picture->isEmpty())
        return;

    std::unique_ptr<SxImageAlphaByte> generated;

    if (mask == nullptr)
    {
        // generated owns the mask until the function returns; mask only points to it.
        generated = std::make_unique<SxImageAlphaByte> (picture->getWidth(), picture->getHeight());
        generateGrain (generated.get(), scale, secondScale, seed);
        mask = generated.get();
    }

    if (mask->isEmpty())
        return;

    // One offset per mask byte: at strength 0.5, byte 187 gives 30 and byte 127 gives 0.
    std::array<float, 256> offsets;
    for (int m = 0; m < 256; ++m)
        offsets[(size_t) m] = (float) (m - 127) * strength;

    const auto area = span::visit (region, std::min (picture->getWidth(), mask->getWidth()), std::min (picture->getHeight(), mask->getHeight()));
    const int x0 = area.columns.first, x1 = area.columns.last;

    forRegionRows (area, [&] (int y)
                   {
                       auto* row = picture->getLinePointer (y);
                       const auto* m = mask->getLinePointer (y);

                       for (int x = x0; x <= x1; ++x)
                       {
                           const float g = offsets[m[x]];
                           auto& p = row[x];
                           // The sum is truncated, not the offset: 100 with -0.5 becomes 99, with
                           // +0.5 stays 100.
                           p.r = truncToByte ((float) p.r + g);
                           p.g = truncToByte ((float) p.g + g);
                           p.b = truncToByte ((float) p.b + g);
                       } });
}

void applyGrainPixelThreeMasks (SxRgbaPixel* pixel, std::uint8_t mRed, std::uint8_t mGreen, std::uint8_t mBlue, float strength) noexcept
{
    const auto original = *pixel;
    pixel->r = (std::uint8_t) std::clamp (pixel->r + mRed - 127, 0, 255);
    pixel->g = (std::uint8_t) std::clamp (pixel->g + mGreen - 127, 0, 255);
    pixel->b = (std::uint8_t) std::clamp (pixel->b + mBlue - 127, 0, 255);
    // Clamping comes before the strength, unlike in applyGrainMask: 200 with mask byte 187 at
    // strength 0.5 goes to 255, then halfway back to about 227, where applyGrainMask gives 230.
    lerpPixel (pixel, original, 1.0f - strength);
}

void applyGrainPixel (SxRgbaPixel* pixel, std::uint8_t m, float strength) noexcept
{
    applyGrainPixelThreeMasks (pixel, m, m, m, strength);
}

} // namespace corvane

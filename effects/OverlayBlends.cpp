/*
 * Overlays a picture or a colour on a base picture and composites the result over the destination;
 * the mask version writes its result directly. For each pixel the base a picks the dark or light
 * branch of the curve per channel, then an alpha built from the inputs sets how strongly the new
 * colour covers the old destination. Two forms of the curve with different rounding are used, and
 * each operation keeps to one.
 */
#include "effects/OverlayBlends.h"

#include "effects/PixelMath.h"

#include <cmath>
#include <cstdint>

namespace corvane
{
using namespace pixelmath;

namespace
{
    // a picks the branch, so swapping a and b changes the result. a 64 with b 128 gives 16384 /
    // 255 = 64; a 200 with b 100 gives 255 - 66 = 189, as the division truncates.
    std::uint8_t overlayByte (int a, int b) noexcept
    {
        return clampToByte (a < 128 ? 2 * a * b / 255 : 255 - 2 * (255 - a) * (255 - b) / 255);
    }

    // The same curve in steps of 1/128.
    std::uint8_t overlayByteShift (int a, int b) noexcept
    {
        // Not interchangeable with overlayByte: a 100 with b 255 gives 25500 >> 7 = 199 here and
        // 200 there.
        return clampToByte (a >= 128 ? 255 - (((255 - b) * (255 - a)) >> 7) : (a * b) >> 7);
    }

    SxRgbaPixel overlayOf (SxRgbaPixel a, SxRgbaPixel b, std::uint8_t alpha) noexcept
    {
        return { alpha, overlayByte (a.r, b.r), overlayByte (a.g, b.g), overlayByte (a.b, b.b) };
    }

    // Overlays b (sampled at the scaled position when its size differs) on a, then lays
    // the result with alphaOf (a, b) over the destination.
    template <typename AlphaFn>
    void overlayScaled (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, const SxPixelRect* region, AlphaFn&& alphaOf)
    {
        if (! allPresent (dst, a, b))
            return;

        // b is left out of the overlap because it is resampled to a's size. When the sizes differ,
        // dst must not be b: rows run in parallel, and a sampled pixel may already be overwritten.
        const auto area = unclampedArea (region, overlapOf (dst, a));
        const auto aw = (std::int64_t) a->getWidth(), ah = (std::int64_t) a->getHeight();
        const auto bw = (std::int64_t) b->getWidth(), bh = (std::int64_t) b->getHeight();
        const bool sameSize = aw == bw && ah == bh;

        forEachAreaRow (area, [&] (int y)
                        {
                        auto* d = dst->getLinePointer (y);
                        const auto* pa = a->getLinePointer (y);
                        // y is below ah, so the scaled row stays below bh: with 100 rows in a and
                        // 50 in b, row 99 reads row 49. The 64-bit sizes keep the product from
                        // overflowing.
                        const auto* pb = b->getLinePointer (sameSize ? y : (int) (y * bh / ah));

                        for (int x = area.columns.first; x <= area.columns.last; ++x)
                        {
                            const auto va = pa[x];
                            const auto vb = pb[sameSize ? x : (int) (x * bw / aw)];
                            d[x] = over (d[x], overlayOf (va, vb, alphaOf (va, vb)));
                        } });
    }

} // namespace

void blendImagesMasked (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, const SxPixelRect* region)
{
    overlayScaled (dst, a, b, region, [] (SxRgbaPixel va, SxRgbaPixel vb)
                   { return truncToByte ((float) (va.a * vb.a) / 255.0f); });
}

void blendImagesMaskedScaled (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, float amount, const SxPixelRect* region)
{
    // The alpha is cut to a byte before amount is applied: two alphas of 200 with amount 0.9 give
    // 156, then 140, where one cut at the end would give 141.
    overlayScaled (dst, a, b, region, [amount] (SxRgbaPixel va, SxRgbaPixel vb)
                   { return truncToByte ((float) truncToByte ((float) (va.a * vb.a) / 255.0f) * amount); });
}

void overlayBlendThroughMask (SxImageRgbaBytes* dst,
                              const SxImageRgbaBytes* a,
                              const SxImageRgbaBytes* b,
                              const SxImageAlphaByte* mask,
                              const SxPixelRect* region)
{
    if (! allPresent (dst, a, b, mask))
        return;

    // b is read at the same position as a here, so its size limits the area too.
    const auto area = unclampedArea (region, overlapOf (dst, a, b, mask));

    forEachAreaRow (area, [&] (int y)
                    {
                        auto* d = dst->getLinePointer (y);
                        const auto* pa = a->getLinePointer (y);
                        const auto* pb = b->getLinePointer (y);
                        const auto* m = mask->getLinePointer (y);

                        for (int x = area.columns.first; x <= area.columns.last; ++x)
                        {
                            // Both divisions round, so two alphas of 200 give 157 before the mask
                            // is applied, not the 156 of blendImagesMasked.
                            const auto alpha = (std::uint8_t) div255Round (div255Round (pa[x].a * pb[x].a) * m[x]);
                            d[x] = over (d[x], overlayOf (pa[x], pb[x], alpha));
                        } });
}

void overlayColourThroughMask (SxImageRgbaBytes* dst,
                               const SxImageRgbaBytes* a,
                               const SxImageAlphaByte* mask,
                               SxRgbaPixel colour,
                               const SxPixelRect* region)
{
    if (! allPresent (dst, a, mask))
        return;

    const auto area = unclampedArea (region, overlapOf (dst, a, mask));

    forEachAreaRow (area, [&] (int y)
                    {
                        auto* d = dst->getLinePointer (y);
                        const auto* pa = a->getLinePointer (y);
                        const auto* m = mask->getLinePointer (y);

                        for (int x = area.columns.first; x <= area.columns.last; ++x)
                        {
                            // The first division rounds and the second truncates: mask 128 and
                            // colour.a 128 give 64, and a's alpha of 200 then gives 50.
                            const auto alpha = truncToByte ((float) (pa[x].a * div255Round (m[x] * colour.a)) / 255.0f);
                            d[x] = over (d[x], overlayOf (pa[x], colour, alpha));
                        } });
}

void overlayAlpha (SxImageAlphaByte* dst, const SxImageAlphaByte* a, const SxImageAlphaByte* b, const SxPixelRect* region)
{
    // The old destination value is ignored. Where a is 0 or 255 the result equals a, whatever b
    // holds.
    blendWhole (dst, a, b, region, [] (std::uint8_t, std::uint8_t va, std::uint8_t vb)
                { return overlayByteShift (va, vb); });
}

void overlayByGreyDistance (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, float amount, int level)
{
    blendWhole (dst, a, b, nullptr, [amount, level] (SxRgbaPixel d, SxRgbaPixel pa, SxRgbaPixel pb)
                {
                    const int grey = (pb.r + pb.g + pb.b) / 3;
                    const float distance = (float) std::abs (grey - level);
                    // Greys equally far above and below level get the same alpha, and a grey equal
                    // to level gets 0. For opaque pixels and amount 1 the alpha is about the
                    // distance itself.
                    const auto alpha = truncToByte (distance / 255.0f * (float) pa.a * (float) pb.a * amount / 255.0f);
                    const SxRgbaPixel result { alpha, overlayByteShift (pa.r, pb.r), overlayByteShift (pa.g, pb.g), overlayByteShift (pa.b, pb.b) };
                    return over (d, result); });
}

} // namespace corvane

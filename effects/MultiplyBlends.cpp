/*
 * Multiplies colours or mask values pixel by pixel and mixes most products with an unmultiplied
 * picture. Operations whose inputs share the destination's pixel type go through blendWhole; those
 * that bring a mask to a colour picture go through forEachMaskedPixel, which hands a writable
 * destination pixel to a small function. The operations differ mainly in what the product fades
 * back to, the old destination or the source a, so an amount of 0 leaves pixels alone in one and
 * copies a in another.
 */
#include "effects/MultiplyBlends.h"

#include "effects/PixelMath.h"

namespace corvane
{
using namespace pixelmath;

namespace
{
    // A colour picture and a mask (and a second mask, which may be null) walked together.
    template <typename Fn>
    void forEachMaskedPixel (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageAlphaByte* mask, const SxImageAlphaByte* second, Fn&& fn)
    {
        // second is tested apart because allPresent rejects null, while here null only means no
        // second mask; one that is given but empty stops the whole operation.
        if (! allPresent (dst, a, mask) || (second != nullptr && second->isEmpty()))
            return;

        auto extent = overlapOf (dst, a, mask);

        if (second != nullptr)
            extent.include (second);

        const auto area = unclampedArea (nullptr, extent);

        // Rows are spread over the cores, so fn runs concurrently and must write nothing shared
        // beyond its own pixel d.
        forEachAreaRow (area, [&] (int y)
                        {
                        auto* d = dst->getLinePointer (y);
                        const auto* pa = a->getLinePointer (y);
                        const auto* m = mask->getLinePointer (y);
                        const auto* c = second != nullptr ? second->getLinePointer (y) : nullptr;

                        for (int x = area.columns.first; x <= area.columns.last; ++x)
                            fn (d[x], pa[x], m[x], c != nullptr ? c[x] : (std::uint8_t) 255); });
    }

    // The mask scales the colours only, so mask 0 gives black with a's alpha unchanged.
    SxRgbaPixel multipliedByMask (SxRgbaPixel a, int m) noexcept
    {
        return { a.a, (std::uint8_t) div255Round (a.r * m), (std::uint8_t) div255Round (a.g * m), (std::uint8_t) div255Round (a.b * m) };
    }

} // namespace

void multiplyBlend (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, const SxPixelRect* region)
{
    blendWhole (dst, a, b, region, [] (SxRgbaPixel d, SxRgbaPixel pa, SxRgbaPixel pb)
                {
                    // The shift divides by 256, so even white times white gives 65025 >> 8 = 254.
                    const SxRgbaPixel result { pa.a,
                                               (std::uint8_t) ((pa.r * pb.r) >> 8),
                                               (std::uint8_t) ((pa.g * pb.g) >> 8),
                                               (std::uint8_t) ((pa.b * pb.b) >> 8) };
                    return lerp (d, result, (float) pb.a / 255.0f); });
}

void multiplyColourByMask (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageAlphaByte* mask, SxRgbaPixel colour)
{
    forEachMaskedPixel (dst, a, mask, nullptr, [colour] (SxRgbaPixel& d, SxRgbaPixel pa, std::uint8_t m, std::uint8_t)
                        {
                            const SxRgbaPixel result { pa.a,
                                                       (std::uint8_t) div255Round (pa.r * colour.r),
                                                       (std::uint8_t) div255Round (pa.g * colour.g),
                                                       (std::uint8_t) div255Round (pa.b * colour.b) };
                            // colour.a and the mask together set how far the old destination
                            // moves: 128 and 128 give 64, so t is about 0.25.
                            d = lerp (d, result, (float) div255Round (colour.a * m) / 255.0f); });
}

void multiplyAlpha (SxImageAlphaByte* dst, const SxImageAlphaByte* a, const SxImageAlphaByte* b)
{
    // 255 is not neutral under the shift: 255 with v gives v - 1 for v above 0.
    blendWhole (dst, a, b, nullptr, [] (std::uint8_t, std::uint8_t va, std::uint8_t vb)
                { return (std::uint8_t) ((va * vb) >> 8); });
}

void multiplyByMask (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageAlphaByte* mask, float amount)
{
    forEachMaskedPixel (dst, a, mask, nullptr, [amount] (SxRgbaPixel& d, SxRgbaPixel pa, std::uint8_t m, std::uint8_t)
                        {
                            auto result = multipliedByMask (pa, m);

                            // The old destination is not used: the product fades back to a. With
                            // a.r 200, mask 128 and amount 0.5, the product 100 ends near 150.
                            if (amount != 1.0f)
                                result = lerp (result, pa, 1.0f - amount);

                            d = result; });
}

void multiplyByMaskWithCoverage (SxImageRgbaBytes* dst,
                                 const SxImageRgbaBytes* a,
                                 const SxImageAlphaByte* mask,
                                 const SxImageAlphaByte* coverage,
                                 float amount)
{
    forEachMaskedPixel (dst, a, mask, coverage, [amount] (SxRgbaPixel& d, SxRgbaPixel pa, std::uint8_t m, std::uint8_t c)
                        {
                            if (c == 0)
                                return;

                            auto result = multipliedByMask (pa, m);

                            // Partial coverage fades toward a, not toward the old destination, so
                            // where dst differs from a, coverage 1 writes nearly a while coverage
                            // 0 keeps dst.
                            if (amount != 1.0f || c != 255)
                                result = lerp (result, pa, 1.0f - (float) c / 255.0f * amount);

                            d = result; });
}

void multiplyMaskedInPlace (SxImageRgbaBytes* dst, const SxImageRgbaBytes* s, const SxImageAlphaByte* mask, float amount)
{
    forEachMaskedPixel (dst, s, mask, nullptr, [amount] (SxRgbaPixel& d, SxRgbaPixel ps, std::uint8_t m, std::uint8_t)
                        {
                            if (m == 0)
                                return;

                            const auto old = d;
                            SxRgbaPixel result { old.a,
                                                 (std::uint8_t) div255Round (old.r * ps.r),
                                                 (std::uint8_t) div255Round (old.g * ps.g),
                                                 (std::uint8_t) div255Round (old.b * ps.b) };
                            const int t = div255Round (ps.a * m);

                            // The old pixel is both a factor and what the product fades back to.
                            // With amount 1 and t 128, old.r 200 times ps.r 128 gives 100, then
                            // ends near 150.
                            if (amount != 1.0f || t < 255)
                                result = lerp (result, old, 1.0f - (float) t / 255.0f * amount);

                            d = result; });
}

} // namespace corvane

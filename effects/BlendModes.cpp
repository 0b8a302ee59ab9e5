/*
 * Blends pictures, masks and single pixels channel by channel. Small byte formulas give the
 * blended colour; a blend then either stores it as it is or mixes it with the destination or the
 * first input by an alpha, an amount or both. The picture functions pass a per-pixel lambda to
 * blendWhole or blendRows, or walk the rows of an area themselves. Only the screen of two pictures
 * has a faster route, through AVX2 lanes and a lookup table that is the one thing kept between
 * calls. Pixels are written as alpha, red, green, blue. The formulas truncate or round
 * differently, so two that look alike are not interchangeable.
 */
#include "effects/BlendModes.h"

#include "effects/PixelMath.h"
#include "image/PixelLanes.h"

#include <array>
#include <cstdlib>

namespace corvane
{
using namespace pixelmath;

namespace
{
    // trunc(255 - (255 - t) x (255 - b) / 255), the division in single precision.
    std::uint8_t screenByte (int t, int b) noexcept
    {
        // For 128 and 128 this is 255 - 16129 / 255 = 191.75, stored as 191. An integer division
        // would give 192, so the float division matters to the bytes.
        return truncToByte (255.0f - (float) ((255 - t) * (255 - b)) / 255.0f);
    }

    const std::array<std::uint8_t, 65536>& screenTable()
    {
        // Filled on the first call and only read afterwards; the language makes the initialisation
        // of a local static safe when several threads arrive at once. The top byte is the high
        // half of the index, and screenPixel has to look it up the same way.
        static const auto table = []
        {
            std::array<std::uint8_t, 65536> t {};

            for (int top = 0; top < 256; ++top)
                for (int base = 0; base < 256; ++base)
                    t[(size_t) (top << 8 | base)] = screenByte (top, base);

            return t;
        }();

        return table;
    }

    int hardLightByte (int a, int b) noexcept
    {
        // b picks the branch, so the arguments cannot be swapped: below 128 it multiplies,
        // otherwise it screens. With a = 100, b = 64 gives 12800 / 255 = 50 and b = 200 gives 255
        // - 17050 / 255 = 189.
        return b < 128 ? 2 * a * b / 255 : 255 - 2 * (255 - a) * (255 - b) / 255;
    }

    int dodgeByte (int a, int b) noexcept
    {
        // The divisor runs from 256 down to 1, so it is never 0. b = 0 leaves a unchanged and b =
        // 128 doubles it: 100 becomes 200, while 200 would reach 400 and stops at 255. The result
        // fits a byte, which is why callers cast it without clamping.
        return std::min (255, a * 256 / (256 - b));
    }

    std::uint8_t burnByte (int a, int b) noexcept
    {
        // Takes from a its distance to white, scaled by how dark b is. b = 255 leaves a alone; b =
        // 0 gives about 2a - 255, so 200 falls to about 145 and an a below 128 hands truncToByte a
        // negative number. This is a different curve from colourBurnByte, which divides by b.
        return truncToByte ((float) a - (1.0f - (float) b / 255.0f) * ((1.0f - (float) a / 255.0f) * 255.0f));
    }

    // a moved toward its dodge (or burn) by b, each with a's alpha.
    SxRgbaPixel dodgeOf (SxRgbaPixel a, SxRgbaPixel b) noexcept
    {
        const SxRgbaPixel dodge { a.a, (std::uint8_t) dodgeByte (a.r, b.r), (std::uint8_t) dodgeByte (a.g, b.g), (std::uint8_t) dodgeByte (a.b, b.b) };
        return lerp (a, dodge, (float) b.a / 255.0f);
    }

    SxRgbaPixel burnOf (SxRgbaPixel a, SxRgbaPixel b) noexcept
    {
        const SxRgbaPixel burn { a.a, burnByte (a.r, b.r), burnByte (a.g, b.g), burnByte (a.b, b.b) };
        return lerp (a, burn, (float) b.a / 255.0f);
    }

    // The dodge-burn mix of a by b: burn where b is dark, dodge where it is light.
    SxRgbaPixel dodgeBurnMixOf (SxRgbaPixel a, SxRgbaPixel b, std::uint8_t alpha) noexcept
    {
        // Both candidates are already weighted by b's alpha, so a transparent b yields a itself in
        // either of them.
        const auto d = dodgeOf (a, b);
        const auto u = burnOf (a, b);
        const auto mix = [] (int uk, int dk, int bk)
        {
            // The weight comes from the same channel of b, so one pixel can be burned in red and
            // dodged in blue. At 255 only the dodge counts, at 0 only the burn.
            const float w = (float) bk / 255.0f;
            return truncToByte ((1.0f - w) * (float) uk + w * (float) dk);
        };

        return { alpha, mix (u.r, d.r, b.r), mix (u.g, d.g, b.g), mix (u.b, d.b, b.b) };
    }

} // namespace

namespace
{
    SxRgbaPixel screenPixel (const std::uint8_t* screen, SxRgbaPixel d, SxRgbaPixel b, SxRgbaPixel t) noexcept
    {
        const SxRgbaPixel mixed { t.a, screen[t.r << 8 | b.r], screen[t.g << 8 | b.g], screen[t.b << 8 | b.b] };

        // Exactly what the move by 0 or 1 gives, without the arithmetic.
        if (t.a == 255)
            return mixed;

        if (t.a == 0)
            return d;

        return lerp (d, mixed, (float) t.a / 255.0f);
    }

    // 255 - (255 - t) x (255 - b) / 255 on eight lanes, the division in single precision.
    __attribute__ ((target ("avx2"))) inline __m256 screenedLanes (__m256i t, __m256i b) noexcept
    {
        const __m256i full = _mm256_set1_epi32 (255);
        // The largest product is 255 x 255 = 65025, which a float holds exactly. The steps match
        // those of screenByte, so lanes and table agree as long as packPixels truncates as
        // truncToByte does.
        const __m256i product = _mm256_mullo_epi32 (_mm256_sub_epi32 (full, t), _mm256_sub_epi32 (full, b));
        return _mm256_sub_ps (_mm256_set1_ps (255.0f), _mm256_div_ps (_mm256_cvtepi32_ps (product), _mm256_set1_ps (255.0f)));
    }

    // Eight pixels at a time where the top is opaque (the usual case), screenByte's
    // arithmetic on every lane; eight with a translucent top go through the table.
    __attribute__ ((target ("avx2"))) int screenRowLanes (const std::uint8_t* screen, SxRgbaPixel* dst, const SxRgbaPixel* base, const SxRgbaPixel* top, int count) noexcept
    {
        using namespace lanes;
        const __m256i full = _mm256_set1_epi32 (255);
        int x = 0;

        for (; x + 8 <= count; x += 8)
        {
            const __m256i t = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (top + x));

            // The compare fills a lane with ones where the alpha is 255, so the mask is -1 only if
            // all eight pixels are opaque. A single translucent one sends the whole group to
            // screenPixel, which needs the old destination.
            if (_mm256_movemask_epi8 (_mm256_cmpeq_epi32 (channelBytes<0> (t), full)) != -1)
            {
                for (int i = x; i < x + 8; ++i)
                    dst[i] = screenPixel (screen, dst[i], base[i], top[i]);

                continue;
            }

            // Both inputs are loaded before the store below, so dst may be the same row as base or
            // top.
            const __m256i b = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (base + x));
            const __m256 red = screenedLanes (channelBytes<8> (t), channelBytes<8> (b));
            const __m256 green = screenedLanes (channelBytes<16> (t), channelBytes<16> (b));
            const __m256 blue = screenedLanes (channelBytes<24> (t), channelBytes<24> (b));
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (dst + x), packPixels (t, red, green, blue));
        }

        // Tells the caller where to go on: a count of 20 returns 16 and leaves four pixels.
        return x;
    }
} // namespace

void screenBlend (SxImageRgbaBytes* dst, const SxImageRgbaBytes* base, const SxImageRgbaBytes* top)
{
    if (! allPresent (dst, base, top))
        return;

    // Only the part that the three pictures share is blended. The first column is added to each
    // row pointer below, so the row function counts from 0.
    const auto area = unclampedArea (nullptr, overlapOf (dst, base, top));
    const int first = area.columns.first, count = area.columns.size();

    forEachAreaRow (area, [&] (int y)
                    { screenBlendRow (dst->getLinePointer (y) + first, base->getLinePointer (y) + first, top->getLinePointer (y) + first, count); });
}

void screenBlendRow (SxRgbaPixel* dst, const SxRgbaPixel* base, const SxRgbaPixel* top, int count) noexcept
{
    const auto* screen = screenTable().data();

    // The lane function may run only on a processor with AVX2, hence the test. Its return value is
    // the starting x, so this loop does the remainder, or the whole row without AVX2.
    for (int x = lanes::hasAvx2() ? screenRowLanes (screen, dst, base, top, count) : 0; x < count; ++x)
        dst[x] = screenPixel (screen, dst[x], base[x], top[x]);
}

void screenBlendColour (SxImageRgbaBytes* dst, const SxImageRgbaBytes* base, SxRgbaPixel colour)
{
    if (! allPresent (dst, base))
        return;

    // Divides in integers, unlike screenByte: 128 on 128 gives 255 - 63 = 192 here and 191 there.
    // The table therefore cannot stand in for it.
    const auto screenInt = [] (int c, int a)
    { return (std::uint8_t) (255 - (255 - c) * (255 - a) / 255); };
    const float t = (float) colour.a / 255.0f;

    // blendRows takes two source pictures, so base is passed twice and the lambda ignores the
    // second one.
    blendRows (unclampedArea (nullptr, overlapOf (dst, base)), dst, base, base, [&] (SxRgbaPixel d, SxRgbaPixel a, SxRgbaPixel)
               {
                   const SxRgbaPixel result { colour.a, screenInt (colour.r, a.r), screenInt (colour.g, a.g), screenInt (colour.b, a.b) };
                   return lerp (d, result, t); });
}

void screenBlendAlpha (SxImageAlphaByte* dst, const SxImageAlphaByte* a, const SxImageAlphaByte* b)
{
    // The old destination byte is ignored and nothing weights the result; it simply replaces it.
    blendWhole (dst, a, b, nullptr, [] (std::uint8_t, std::uint8_t va, std::uint8_t vb)
                { return screenByte (va, vb); });
}

void hardLightBlend (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, float amount)
{
    blendWhole (dst, a, b, nullptr, [amount] (SxRgbaPixel d, SxRgbaPixel pa, SxRgbaPixel pb)
                {
                    // The strength goes into the alpha of the blended pixel, which over then lays
                    // on the destination: an alpha of 200 at an amount of 0.5 becomes 100. The
                    // picture b decides the branch of the hard light.
                    const SxRgbaPixel result { truncToByte ((float) pb.a * amount),
                                               clampToByte (hardLightByte (pa.r, pb.r)),
                                               clampToByte (hardLightByte (pa.g, pb.g)),
                                               clampToByte (hardLightByte (pa.b, pb.b)) };
                    return over (d, result); });
}

void hardLightAlpha (SxImageAlphaByte* dst, const SxImageAlphaByte* a, const SxImageAlphaByte* b)
{
    blendWhole (dst, a, b, nullptr, [] (std::uint8_t, std::uint8_t va, std::uint8_t vb)
                { return clampToByte (hardLightByte (va, vb)); });
}

void hardLightPixel (SxRgbaPixel* dst, SxRgbaPixel colour, SxRgbaPixel other)
{
    if (dst == nullptr)
        return;

    // Here the colour decides the branch.
    const auto mix = [] (int c, int o)
    { return clampToByte (hardLightByte (o, c)); };
    *dst = over (*dst, { colour.a, mix (colour.r, other.r), mix (colour.g, other.g), mix (colour.b, other.b) });
}

void blendModePixel (SxRgbaPixel* dst, SxRgbaPixel colour, std::uint8_t value)
{
    // The alpha of 0 has no effect, because hardLightPixel reads only the three colour channels of
    // its last argument.
    hardLightPixel (dst, colour, { 0, value, value, value });
}

void blendThreeImages (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, const SxPixelRect* region)
{
    // Mixes the product and the screen of the two bytes, with va as the weight of the screen. For
    // 100 and 200 the product is 78 and the screen 222, and 47 + 87 gives 134. The two parts are
    // rounded separately before they are added.
    const auto softLight = [] (int va, int vb)
    {
        const int m = div255Round (va * vb);
        const int s = 255 - div255Round ((255 - va) * (255 - vb));
        return clampToByte (div255Round (m * (255 - va)) + div255Round (s * va));
    };

    blendWhole (dst, a, b, region, [&] (SxRgbaPixel, SxRgbaPixel pa, SxRgbaPixel pb)
                {
                    const SxRgbaPixel result { pa.a, softLight (pa.r, pb.r), softLight (pa.g, pb.g), softLight (pa.b, pb.b) };
                    // Starts at the result and moves back toward a as b gets more transparent. An
                    // opaque b gives the full soft light, a transparent one gives a, and the old
                    // destination is not used.
                    return lerp (result, pa, 1.0f - (float) pb.a / 255.0f); });
}

void lightenBlend (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, float amount)
{
    // b is scaled before the comparison: against a = 100, a b of 180 at an amount of 0.5 counts as
    // 90, and a stays.
    const auto lighten = [amount] (int va, int vb)
    { return std::max ((std::uint8_t) va, truncToByte ((float) vb * amount)); };

    blendWhole (dst, a, b, nullptr, [&] (SxRgbaPixel d, SxRgbaPixel pa, SxRgbaPixel pb)
                {
                    const SxRgbaPixel result { d.a, lighten (pa.r, pb.r), lighten (pa.g, pb.g), lighten (pa.b, pb.b) };
                    return lerp (d, result, (float) pb.a / 255.0f); });
}

void lightenBlendAlpha (SxImageAlphaByte* dst, const SxImageAlphaByte* a, const SxImageAlphaByte* b, float amount)
{
    blendWhole (dst, a, b, nullptr, [amount] (std::uint8_t d, std::uint8_t va, std::uint8_t vb)
                {
                    // b is its own weight here, brought to 0 to 256 so that the shift by 8 can
                    // divide. At b = 255 the weight is 256 and the lighter value comes out
                    // exactly; at b = 0 the destination byte is kept.
                    const int w = (int) ((float) vb / 255.0f * 256.0f);
                    const int lighter = std::max ((int) va, (int) truncToByte ((float) vb * amount));
                    return (std::uint8_t) ((lighter * w + (256 - w) * d + 127) >> 8); });
}

void darkenBlend (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b)
{
    // The alpha of b is not looked at, so a transparent pixel of b darkens as much as an opaque
    // one. The destination keeps its own alpha.
    blendWhole (dst, a, b, nullptr, [] (SxRgbaPixel d, SxRgbaPixel pa, SxRgbaPixel pb) -> SxRgbaPixel
                { return { d.a, std::min (pa.r, pb.r), std::min (pa.g, pb.g), std::min (pa.b, pb.b) }; });
}

void alphaMergeBlend (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b)
{
    blendWhole (dst, a, b, nullptr, [] (SxRgbaPixel d, SxRgbaPixel pa, SxRgbaPixel pb)
                {
                    // The alpha of one layer over another: b adds only what a leaves open. Two
                    // alphas of 128 give 128 + 127 x 128 / 255, about 191.7.
                    const float s = (float) pa.a + (float) ((255 - pa.a) * pb.a) / 255.0f;

                    // Both transparent: nothing to merge, and nothing to divide by.
                    if (! (s > 0.0f))
                        return d;

                    const auto merge = [&] (int va, int vb) { return truncToByte ((float) (vb * pb.a + va * pa.a) / s); };
                    const auto alpha = truncToByte (s);
                    const SxRgbaPixel result { alpha, merge (pa.r, pb.r), merge (pa.g, pb.g), merge (pa.b, pb.b) };
                    return lerp (d, result, (float) alpha / 255.0f); });
}

void colorDodgeBlend (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b)
{
    blendWhole (dst, a, b, nullptr, [] (SxRgbaPixel d, SxRgbaPixel pa, SxRgbaPixel pb)
                {
                    const SxRgbaPixel result { pa.a,
                                               (std::uint8_t) dodgeByte (pa.r, pb.r),
                                               (std::uint8_t) dodgeByte (pa.g, pb.g),
                                               (std::uint8_t) dodgeByte (pa.b, pb.b) };
                    return lerp (d, result, (float) pb.a / 255.0f); });
}

namespace
{
    std::uint8_t colourBurnByte (int a, int b) noexcept
    {
        // Has to come before the division by b. It makes the result 0 for every a, white included.
        if (b == 0)
            return 0;

        // For a = 200 and b = 128 this is 1 - 55 / 128 = 0.57, stored as 145. When a is further
        // from white than b is from black, as with 100 and 100, the difference is negative and max
        // turns it into 0.
        return truncDoubleToByte (std::max (0.0, 1.0 - (1.0 - a / 255.0) / (b / 255.0)) * 255.0);
    }

} // namespace

void colorBurnBlend (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, float amount)
{
    blendWhole (dst, a, b, nullptr, [amount] (SxRgbaPixel d, SxRgbaPixel pa, SxRgbaPixel pb)
                {
                    const SxRgbaPixel result { pa.a, colourBurnByte (pa.r, pb.r), colourBurnByte (pa.g, pb.g), colourBurnByte (pa.b, pb.b) };
                    // The amount scales the alpha of b, so a half-transparent b at an amount of
                    // 0.5 moves the destination about a quarter of the way.
                    return lerp (d, result, (float) pb.a / 255.0f * amount); });
}

void colorBurnByMask (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageAlphaByte* mask, float amount, const SxPixelRect* region)
{
    if (! allPresent (dst, a, mask))
        return;

    const auto area = clampedArea (region, dst->getWidth(), dst->getHeight(), overlapOf (dst, a, mask));

    forEachAreaRow (area, [&] (int y)
                    {
                        auto* d = dst->getLinePointer (y);
                        const auto* pa = a->getLinePointer (y);
                        const auto* m = mask->getLinePointer (y);

                        // The last column belongs to the area, hence the <=.
                        for (int x = area.columns.first; x <= area.columns.last; ++x)
                        {
                            const auto p = pa[x];
                            // The mask byte is the burn value for all three channels, not a
                            // weight: 0 turns the colour black and high values hardly change it.
                            // How far the destination moves depends on amount alone.
                            const SxRgbaPixel result { p.a, colourBurnByte (p.r, m[x]), colourBurnByte (p.g, m[x]), colourBurnByte (p.b, m[x]) };
                            d[x] = lerp (d[x], result, amount);
                        } });
}

void colorDodgePixel (SxRgbaPixel* result, const SxRgbaPixel* a, SxRgbaPixel colour)
{
    if (result == nullptr || a == nullptr)
        return;

    // The pixel is copied first, so result and a may point at the same one. The dodge replaces the
    // target outright, and the alpha of colour plays no part.
    const auto p = *a;
    *result = { p.a, (std::uint8_t) dodgeByte (p.r, colour.r), (std::uint8_t) dodgeByte (p.g, colour.g), (std::uint8_t) dodgeByte (p.b, colour.b) };
}

void colorDodgePixelByValue (SxRgbaPixel* result, const SxRgbaPixel* a, std::uint8_t value)
{
    colorDodgePixel (result, a, { 0, value, value, value });
}

void linearBurnBlend (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b)
{
    // The sum is taken in int, where it may go below 0: 200 and 100 give 45, while 100 and 100
    // give -55, which is clamped to 0.
    const auto burn = [] (int va, int vb)
    { return clampToByte (va + vb - 255); };

    blendWhole (dst, a, b, nullptr, [&] (SxRgbaPixel d, SxRgbaPixel pa, SxRgbaPixel pb)
                {
                    const SxRgbaPixel result { pa.a, burn (pa.r, pb.r), burn (pa.g, pb.g), burn (pa.b, pb.b) };
                    return lerp (d, result, (float) pb.a / 255.0f); });
}

void dodgeBurnMixBlend (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b)
{
    // The alpha of b acts twice, inside the mix and again in this move. Where the destination
    // equals a, an alpha of 128 therefore applies only about a quarter of the effect.
    blendWhole (dst, a, b, nullptr, [] (SxRgbaPixel d, SxRgbaPixel pa, SxRgbaPixel pb)
                { return lerp (d, dodgeBurnMixOf (pa, pb, d.a), (float) pb.a / 255.0f); });
}

void greyDodgeBurnBlend (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, float amount)
{
    blendWhole (dst, a, b, nullptr, [amount] (SxRgbaPixel, SxRgbaPixel pa, SxRgbaPixel pb)
                {
                    // The plain average of b's channels stands in for its colour, so its hue has
                    // no influence. Its alpha still weights the dodge and burn below.
                    const int g = (pb.r + pb.g + pb.b) / 3;
                    const SxRgbaPixel grey { pb.a, (std::uint8_t) g, (std::uint8_t) g, (std::uint8_t) g };
                    const auto mixed = lerp (dodgeBurnMixOf (pa, grey, pa.a), pa, 0.5f);

                    // Applies the grey twice: first as a hard light branching on v, then as a
                    // screen. With g = 128, v = 100 stays 100 after the first step and ends at
                    // 178; v = 200 becomes 201 and ends at 229.
                    const auto shape = [g] (int v)
                    {
                        v = v < 128 ? (v * g) >> 7 : 255 - (255 - g) * (255 - v) / 128;
                        v = std::clamp (v, 0, 255);
                        return clampToByte (255 - (255 - g) * (255 - v) / 255);
                    };

                    const SxRgbaPixel result { pa.a, shape (mixed.r), shape (mixed.g), shape (mixed.b) };
                    // An amount of 1 keeps the result and 0 returns a; the old destination is not
                    // used.
                    return lerp (result, pa, 1.0f - amount); });
}

void softDodgeBlend (SxImageRgbaBytes* dst, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b)
{
    const auto dodge = [] (int va, int vb)
    {
        // Below a sum of 256, va = 255 is possible only with vb = 0, and the test keeps that case
        // from dividing by 0. Otherwise 100 and 100 give 12800 / 155 = 82, and this branch never
        // exceeds 128.
        if (va + vb < 256)
            return va == 255 ? (std::uint8_t) 255 : truncToByte ((float) (vb * 128) / (float) (255 - va));

        // A sum of at least 256 means vb is at least 1, so the division is defined. For va = 200
        // and vb = 100 it gives 255 - 70 = 185, and the branch starts at 128, where the other one
        // ends.
        return clampToByte (255 - (255 - va) * 128 / vb);
    };

    blendWhole (dst, a, b, nullptr, [&] (SxRgbaPixel, SxRgbaPixel pa, SxRgbaPixel pb) -> SxRgbaPixel
                { return { pb.a, dodge (pa.r, pb.r), dodge (pa.g, pb.g), dodge (pa.b, pb.b) }; });
}

} // namespace corvane

/*
 * Applies a grey mix or a tint ramp to the pixels from first up to, but not including, end. Where
 * the processor has AVX2, a vector loop takes blocks of eight and returns the index it stopped at,
 * and the scalar step carries on from there. Without AVX2 the scalar step does the whole range.
 */
#include "effects/ToneStepRows.h"

#include "image/PixelLanes.h"

namespace corvane::tonesteps
{
namespace
{
    // The vector loops stop before the last block of fewer than eight pixels and say
    // where: the callers finish with the scalar step.

    // GreyMix on eight pixels at a time.
    __attribute__ ((target ("avx2"))) int greyMixLanes (const GreyMix& mix, const SxRgbaPixel* in, SxRgbaPixel* out, int first, int end) noexcept
    {
        const __m256 wr = _mm256_set1_ps (mix.weights[0]), wg = _mm256_set1_ps (mix.weights[1]), wb = _mm256_set1_ps (mix.weights[2]);
        const __m256 t = _mm256_set1_ps (mix.t), u = _mm256_set1_ps (mix.u);
        int x = first;

        // With first 3 and end 22, blocks start at 3 and 11; a third would need pixels up to 26,
        // so 19 is returned and the caller does 19 to 21.
        for (; x + 8 <= end; x += 8)
        {
            // The unaligned load and store let a range start at any pixel.
            const __m256i p = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (in + x));
            const __m256 r = lanes::channelFloats<8> (p), g = lanes::channelFloats<16> (p), b = lanes::channelFloats<24> (p);
            // The sum keeps a fixed order, red and green and then blue, since float rounding
            // depends on it and the truncation could turn a tiny difference into a whole level.
            const __m256 grey = lanes::truncatedBytes (_mm256_add_ps (_mm256_add_ps (_mm256_mul_ps (r, wr), _mm256_mul_ps (g, wg)), _mm256_mul_ps (b, wb)));
            const __m256 fromGrey = _mm256_mul_ps (grey, u);
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + x),
                                 lanes::packPixels (p, _mm256_add_ps (_mm256_mul_ps (r, t), fromGrey), _mm256_add_ps (_mm256_mul_ps (g, t), fromGrey), _mm256_add_ps (_mm256_mul_ps (b, t), fromGrey)));
        }

        return x;
    }

    // Eight pixels must fill one 32-byte vector exactly, and the ramp's colours are read as ints.
    static_assert (sizeof (SxRgbaPixel) == 4);

    // c * strength + own * keep, in that order, as TintRamp does.
    __attribute__ ((target ("avx2"))) inline __m256 tintMix (__m256 tint, __m256i own, __m256 strength, __m256 keep) noexcept
    {
        return _mm256_add_ps (_mm256_mul_ps (tint, strength), _mm256_mul_ps (_mm256_cvtepi32_ps (own), keep));
    }

    // TintRamp on eight pixels at a time.
    __attribute__ ((target ("avx2"))) int tintLanes (const TintRamp& ramp, const SxRgbaPixel* in, SxRgbaPixel* out, int first, int end) noexcept
    {
        const auto* colours = reinterpret_cast<const int*> (ramp.colours());
        const __m256 strength = _mm256_set1_ps (ramp.tintWeight()), keep = _mm256_set1_ps (ramp.keptWeight());
        int x = first;

        for (; x + 8 <= end; x += 8)
        {
            const __m256i p = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (in + x));
            const __m256i r = lanes::channelBytes<8> (p), g = lanes::channelBytes<16> (p), b = lanes::channelBytes<24> (p);
            // The sum of the three channels picks the colour: 10, 20 and 30 read entry 60. The sum
            // can reach 765, so the table needs 766 entries. The 4 is the size of an entry in
            // bytes.
            const __m256i c = _mm256_i32gather_epi32 (colours, _mm256_add_epi32 (_mm256_add_epi32 (r, g), b), 4);
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + x),
                                 lanes::packPixels (p, tintMix (lanes::channelFloats<8> (c), r, strength, keep), tintMix (lanes::channelFloats<16> (c), g, strength, keep), tintMix (lanes::channelFloats<24> (c), b, strength, keep)));
        }

        return x;
    }

} // namespace

void greyMixPixels (const GreyMix& mix, const SxRgbaPixel* in, SxRgbaPixel* out, int first, int end) noexcept
{
    // The check must come before the call, as AVX2 instructions fault on a processor without them.
    // in and out may be the same row, because each block is read before it is written.
    for (int x = lanes::hasAvx2() ? greyMixLanes (mix, in, out, first, end) : first; x < end; ++x)
        out[x] = mix (in[x]);
}

void tintPixels (const TintRamp& ramp, const SxRgbaPixel* in, SxRgbaPixel* out, int first, int end) noexcept
{
    for (int x = lanes::hasAvx2() ? tintLanes (ramp, in, out, first, end) : first; x < end; ++x)
        out[x] = ramp (in[x]);
}

} // namespace corvane::tonesteps

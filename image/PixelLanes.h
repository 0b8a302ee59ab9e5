#pragma once

#include <immintrin.h>

// Eight pixels at a time with AVX2, for the per-pixel passes whose scalar loops the
// compiler cannot vectorise (table lookups, byte clamps). Callers check hasAvx2() once
// and finish a row's last pixels with their scalar code; every lane computes the same
// single-precision products and sums in the same order (no fused multiply-adds), so the
// bytes match the scalar loop.
namespace corvane::lanes
{
inline bool hasAvx2() noexcept
{
    static const bool supported = __builtin_cpu_supports ("avx2");
    return supported;
}

// The byte at bit shift Shift of eight pixels, as integers.
template <int Shift>
__attribute__ ((target ("avx2"))) inline __m256i channelBytes (__m256i pixels) noexcept
{
    if constexpr (Shift == 24)
        return _mm256_srli_epi32 (pixels, 24);
    else
        return _mm256_and_si256 (_mm256_srli_epi32 (pixels, Shift), _mm256_set1_epi32 (0xff));
}

template <int Shift>
__attribute__ ((target ("avx2"))) inline __m256 channelFloats (__m256i pixels) noexcept
{
    return _mm256_cvtepi32_ps (channelBytes<Shift> (pixels));
}

// truncToByte on eight floats, still as floats.
__attribute__ ((target ("avx2"))) inline __m256 truncatedBytes (__m256 v) noexcept
{
    return _mm256_round_ps (_mm256_min_ps (_mm256_max_ps (v, _mm256_setzero_ps()), _mm256_set1_ps (255.0f)), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}

__attribute__ ((target ("avx2"))) inline __m256i truncatedInts (__m256 v) noexcept
{
    return _mm256_cvttps_epi32 (truncatedBytes (v));
}

// Eight pixels from the alpha byte of alphaFrom and three channel values, each
// truncated and clamped into its byte.
__attribute__ ((target ("avx2"))) inline __m256i packPixels (__m256i alphaFrom, __m256 r, __m256 g, __m256 b) noexcept
{
    return _mm256_or_si256 (_mm256_or_si256 (_mm256_and_si256 (alphaFrom, _mm256_set1_epi32 (0xff)), _mm256_slli_epi32 (truncatedInts (r), 8)),
                            _mm256_or_si256 (_mm256_slli_epi32 (truncatedInts (g), 16), _mm256_slli_epi32 (truncatedInts (b), 24)));
}

} // namespace corvane::lanes

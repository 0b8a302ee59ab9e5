#include "effects/LocalContrastRun.h"

#include "image/ParallelRows.h"

// The luminance in: eight pixels at a time with AVX2, else from tables; the same bytes.
namespace corvane
{
namespace
{
#if defined(__GNUC__) && defined(__x86_64__)
    using localcontrast::load8;

    // luminanceOf four pixels' channels given as whole numbers.
    __attribute__ ((target ("avx2"))) inline __m128i luminanceFour (__m128i r, __m128i g, __m128i b) noexcept
    {
        return _mm256_cvttpd_epi32 (luminanceSums (_mm256_cvtepi32_pd (r), _mm256_cvtepi32_pd (g), _mm256_cvtepi32_pd (b)));
    }

    // The luminance bytes of a row eight pixels at a time, as luminanceTables gives them:
    // the same products added in the same order (a grey's entry is the same sum). Answers
    // the pixels done.
    __attribute__ ((target ("avx2"))) int luminanceRowEight (const SxRgbaPixel* src, std::uint8_t* h, int count) noexcept
    {
        const __m256i byte = _mm256_set1_epi32 (0xff);
        int x = 0;

        for (; x + 8 <= count; x += 8)
        {
            const __m256i p = load8 (src + x, 0);
            const __m256i r = _mm256_and_si256 (_mm256_srli_epi32 (p, 8), byte), g = _mm256_and_si256 (_mm256_srli_epi32 (p, 16), byte), b = _mm256_srli_epi32 (p, 24);
            const __m128i low = luminanceFour (_mm256_castsi256_si128 (r), _mm256_castsi256_si128 (g), _mm256_castsi256_si128 (b));
            const __m128i high = luminanceFour (_mm256_extracti128_si256 (r, 1), _mm256_extracti128_si256 (g, 1), _mm256_extracti128_si256 (b, 1));
            const __m128i words = _mm_packus_epi32 (low, high);
            _mm_storel_epi64 ((__m128i*) (h + x), _mm_packus_epi16 (words, words));
        }

        return x;
    }
#endif
} // namespace

// The luminance of a picture into high bytes and, for two-byte precision, low bytes:
// grey input keeps its 16-bit value in the red (high) and green (low) bytes, colour
// input gives the luminance in 1/256 grey levels.
void LocalContrastRun::extractLuminance (const SxImageRgbaBytes* picture, std::uint8_t* high, std::uint8_t* lowBytes) const
{
    const bool greyInput = options.inputKind == 2;

    forEachRowBand (height, std::max (1, 16384 / width), [&] (int begin, int end)
                    {
                        for (int y = begin; y < end; ++y)
                        {
                            const auto* src = picture->getLinePointer (y);
                            auto* h = high + index (0, y);

                            if (lowBytes == nullptr)
                            {
                                const auto& luminance = localcontrast::luminanceTables();
                                int x = 0;
#if defined(__GNUC__) && defined(__x86_64__)
                                if (localcontrast::hasAvx2())
                                    x = luminanceRowEight (src, h, width);
#endif
                                for (; x < width; ++x)
                                    h[x] = luminance (src[x]);

                                continue;
                            }

                            auto* l = lowBytes + index (0, y);

                            for (int x = 0; x < width; ++x)
                            {
                                int v;
                                if (greyInput)
                                    v = (src[x].r << 8) | src[x].g;
                                else
                                    v = std::clamp ((int) ((0.71516 * src[x].g + 0.212671 * src[x].r + 0.072169 * src[x].b) * 256.0), 0, 65535);

                                h[x] = (std::uint8_t) (v >> 8);
                                l[x] = (std::uint8_t) v;
                            }
                        } });
}

} // namespace corvane

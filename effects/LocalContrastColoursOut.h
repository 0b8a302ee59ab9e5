#pragma once

// The new colours out: eight pixels at a time with AVX2 (grey sources, or the colours a
// small table knows), four at a time where the colour restoration allows, else one by
// one; the same bytes on every road. The tiles and the per-term passes write their rows
// with these: each file has its own copy, so the calls for every eight pixels stay
// inside the file that makes the rows.

#include "effects/ColourRestoration.h"
#include "effects/LocalContrastRun.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace corvane
{
namespace localcontrast
{
    // Colour restoration is a pure function of a pixel's bytes and its new luminance, and
    // neighbouring pixels often ask the same: a small direct-mapped table of recent answers.
    struct RestorationCache
    {
        static constexpr int size = 4096;

        struct Entry
        {
            std::uint32_t rgb;
            std::int32_t h;
            RestoredColour colour;
        };

        Entry entries[size];

        // No real pixel has these bits set.
        void clear() noexcept
        {
            for (auto& e : entries)
                e.rgb = ~0u;
        }

        static std::uint32_t keyOf (SxRgbaPixel p) noexcept { return (std::uint32_t) p.r << 16 | (std::uint32_t) p.g << 8 | p.b; }

        Entry& slotFor (std::uint32_t rgb, int h) noexcept { return entries[((rgb * 0x9e3779b1u) ^ ((std::uint32_t) h * 0x85ebca6bu)) >> 20]; }

        RestoredColour restore (SxRgbaPixel p, int h, int mode) noexcept
        {
            const auto rgb = keyOf (p);
            auto& e = slotFor (rgb, h);

            if (e.rgb != rgb || e.h != h)
                e = { rgb, h, restoreColourLuminance (p.r, p.g, p.b, h, mode) };

            return e.colour;
        }
    };

    namespace
    {
#if defined(__GNUC__) && defined(__x86_64__)
        // All bits set in the lanes of the pixels whose red, green and blue are equal.
        __attribute__ ((target ("avx2"))) inline __m256i greyLanes (__m256i p) noexcept
        {
            return _mm256_cmpeq_epi32 (_mm256_and_si256 (_mm256_srli_epi32 (p, 8), _mm256_set1_epi32 (0xffff)), _mm256_srli_epi32 (p, 16));
        }

        // The new luminance (a + 16320) / 128 of eight pixels, rounded toward zero as the
        // division is.
        __attribute__ ((target ("avx2"))) inline __m256i newLuminanceEight (const std::int32_t* a) noexcept
        {
            const __m256i t = _mm256_add_epi32 (load8 (a, 0), _mm256_set1_epi32 (16320));
            return _mm256_srai_epi32 (_mm256_add_epi32 (t, _mm256_and_si256 (_mm256_srai_epi32 (t, 31), _mm256_set1_epi32 (127))), 7);
        }

        // A grey of luminance h, kept within 0..255, in the red, green and blue bytes.
        __attribute__ ((target ("avx2"))) inline __m256i greyChannels (__m256i h) noexcept
        {
            const __m256i v = _mm256_min_epi32 (_mm256_max_epi32 (h, _mm256_setzero_si256()), _mm256_set1_epi32 (255));
            return _mm256_mullo_epi32 (v, _mm256_set1_epi32 (0x01010100));
        }

        // Colour output of eight pixels when all their sources are grey: the new luminance in
        // every channel; the target's alpha stays. False, and nothing written, when one of them
        // has a colour.
        __attribute__ ((target ("avx2"))) inline bool writeGreyEight (const std::int32_t* a, const SxRgbaPixel* src, SxRgbaPixel* dst) noexcept
        {
            if (_mm256_movemask_epi8 (greyLanes (load8 (src, 0))) != -1)
                return false;

            const __m256i alpha = _mm256_and_si256 (load8 (dst, 0), _mm256_set1_epi32 (0xff));
            _mm256_storeu_si256 ((__m256i*) dst, _mm256_or_si256 (alpha, greyChannels (newLuminanceEight (a))));
            return true;
        }

        // The first look of writeColourEight, eight pixels at once: each one's new luminance
        // into h, greys and the colours the table knows written (the targets' alpha stays).
        // Answers a bit per colour pixel the table did not know; those are left as they were.
        __attribute__ ((target ("avx2"))) inline int writeKnownEight (const std::int32_t* a, const SxRgbaPixel* src, SxRgbaPixel* dst, const RestorationCache& cache, int* h) noexcept
        {
            using Entry = RestorationCache::Entry;
            static_assert (sizeof (Entry) == 12 && offsetof (Entry, h) == 4 && offsetof (Entry, colour) == 8);

            const __m256i p = load8 (src, 0);
            const __m256i hv = newLuminanceEight (a);
            _mm256_storeu_si256 ((__m256i*) h, hv);

            const __m256i grey = greyLanes (p);
            __m256i known = _mm256_setzero_si256(), colour = _mm256_setzero_si256();

            if (_mm256_movemask_ps (_mm256_castsi256_ps (grey)) != 0xff)
            {
                // keyOf: bytes a r g b become r << 16 | g << 8 | b.
                const __m256i key = _mm256_shuffle_epi8 (p, _mm256_setr_epi8 (3, 2, 1, -1, 7, 6, 5, -1, 11, 10, 9, -1, 15, 14, 13, -1, 3, 2, 1, -1, 7, 6, 5, -1, 11, 10, 9, -1, 15, 14, 13, -1));
                const __m256i slot = _mm256_srli_epi32 (_mm256_xor_si256 (_mm256_mullo_epi32 (key, _mm256_set1_epi32 ((int) 0x9e3779b1u)), _mm256_mullo_epi32 (hv, _mm256_set1_epi32 ((int) 0x85ebca6bu))), 20);
                const __m256i word = _mm256_add_epi32 (slot, _mm256_add_epi32 (slot, slot));
                const auto* words = reinterpret_cast<const int*> (cache.entries);

                known = _mm256_andnot_si256 (grey,
                                             _mm256_and_si256 (_mm256_cmpeq_epi32 (_mm256_i32gather_epi32 (words, word, 4), key),
                                                               _mm256_cmpeq_epi32 (_mm256_i32gather_epi32 (words + 1, word, 4), hv)));
                // A colour's bytes r g b sit in the low three bytes of its word.
                colour = _mm256_slli_epi32 (_mm256_mask_i32gather_epi32 (_mm256_setzero_si256(), words + 2, word, known, 4), 8);
            }
            const __m256i channels = _mm256_blendv_epi8 (colour, greyChannels (hv), grey);

            const __m256i done = _mm256_or_si256 (grey, known);
            const __m256i old = load8 (dst, 0);
            const __m256i written = _mm256_or_si256 (_mm256_and_si256 (old, _mm256_set1_epi32 (0xff)), channels);
            _mm256_storeu_si256 ((__m256i*) dst, _mm256_blendv_epi8 (old, written, done));
            return ~_mm256_movemask_ps (_mm256_castsi256_ps (done)) & 0xff;
        }
#endif

        inline void writeOutputPixelsPlain (const HeSeriesOptions& options, const std::int32_t* a, const SxRgbaPixel* src, SxRgbaPixel* dst, int count, RestorationCache* cache) noexcept
        {
            const bool greyOutput = options.inputKind != 0;
            const int mode = options.colourMode;

            for (int x = 0; x < count; ++x)
            {
                if (greyOutput)
                {
                    if (options.twoByteGrayOutput)
                    {
                        const int v = std::clamp (2 * a[x] + 32640, 0, 65535);
                        dst[x].a = dst[x].r = (std::uint8_t) (v >> 8);
                        dst[x].g = (std::uint8_t) v;
                    }
                    else
                    {
                        const auto v = (std::uint8_t) std::clamp ((a[x] + 16320) >> 7, 0, 255);
                        dst[x].r = dst[x].g = dst[x].b = v;
                    }

                    continue;
                }

                const int h = (a[x] + 16320) / 128;
                const auto p = src[x];

                // Grey stays grey: the new luminance in every channel.
                if (p.r == p.g && p.g == p.b)
                {
                    const auto v = (std::uint8_t) std::clamp (h, 0, 255);
                    dst[x].r = dst[x].g = dst[x].b = v;
                    continue;
                }

                const auto c = cache != nullptr ? cache->restore (p, h, mode) : restoreColourLuminance (p.r, p.g, p.b, h, mode);
                dst[x].r = c.r;
                dst[x].g = c.g;
                dst[x].b = c.b;
            }
        }

        // The colour pixels of eight that the table did not know (a bit each in unknown), made
        // and written; their sources are still unwritten. Four at a time reads all four
        // sources, but answers only from each pixel's own.
        inline void writeUnknownColours (const HeSeriesOptions& options, const SxRgbaPixel* src, SxRgbaPixel* dst, const int* h, int unknown, RestorationCache* cache) noexcept
        {
            const int mode = options.colourMode;
            RestoredColour made[8];
            int taken = 0;
            if ((unknown & 0x0f) != 0)
                taken |= restoreColoursFour (src, h, mode, made);
            if ((unknown & 0xf0) != 0)
                taken |= restoreColoursFour (src + 4, h + 4, mode, made + 4) << 4;

            for (int i = 0; i < 8; ++i)
            {
                if ((unknown >> i & 1) == 0)
                    continue;

                const auto p = src[i];
                RestoredColour c;

                if ((taken >> i & 1) == 0)
                    c = cache != nullptr ? cache->restore (p, h[i], mode) : restoreColourLuminance (p.r, p.g, p.b, h[i], mode);
                else
                {
                    c = made[i];
                    if (cache != nullptr)
                    {
                        const auto rgb = RestorationCache::keyOf (p);
                        cache->slotFor (rgb, h[i]) = { rgb, h[i], c };
                    }
                }

                dst[i].r = c.r;
                dst[i].g = c.g;
                dst[i].b = c.b;
            }
        }

        // Eight pixels of which one at least has a colour (reached with AVX2 only): what
        // writeOutputPixelsPlain writes.
        // Colours the table knows come from it; the others that need no pull toward white are
        // made four at a time (and kept in the table), the rest one by one.
        inline void writeColourEight (const HeSeriesOptions& options, const std::int32_t* a, const SxRgbaPixel* src, SxRgbaPixel* dst, RestorationCache* cache) noexcept
        {
            int h[8];

#if defined(__GNUC__) && defined(__x86_64__)
            if (cache != nullptr)
            {
                if (const int unknown = writeKnownEight (a, src, dst, *cache, h); unknown != 0)
                    writeUnknownColours (options, src, dst, h, unknown, cache);
                return;
            }
#endif

            RestoredColour known[8];
            int unknown = 0;

            for (int i = 0; i < 8; ++i)
            {
                h[i] = (a[i] + 16320) / 128;
                const auto p = src[i];

                if (p.r == p.g && p.g == p.b)
                    continue;

                if (cache != nullptr)
                {
                    const auto rgb = RestorationCache::keyOf (p);
                    const auto& e = cache->slotFor (rgb, h[i]);

                    if (e.rgb == rgb && e.h == h[i])
                    {
                        known[i] = e.colour;
                        continue;
                    }
                }

                unknown |= 1 << i;
            }

            // The pixels to make read their sources before any of the eight is written over.
            writeUnknownColours (options, src, dst, h, unknown, cache);

            for (int i = 0; i < 8; ++i)
            {
                if ((unknown >> i & 1) != 0)
                    continue;

                const auto p = src[i];

                if (p.r == p.g && p.g == p.b)
                {
                    const auto v = (std::uint8_t) std::clamp (h[i], 0, 255);
                    dst[i].r = dst[i].g = dst[i].b = v;
                    continue;
                }

                dst[i].r = known[i].r;
                dst[i].g = known[i].g;
                dst[i].b = known[i].b;
            }
        }

        // The new luminance of count pixels from their accumulator values; src may be dst.
        inline void writeOutputPixels (const HeSeriesOptions& options, const std::int32_t* a, const SxRgbaPixel* src, SxRgbaPixel* dst, int count, RestorationCache* cache = nullptr) noexcept
        {
#if defined(__GNUC__) && defined(__x86_64__)
            // Eight at a time: grey sources (the usual input) alone, or with the table all
            // sources in writeColourEight.
            if (options.inputKind == 0 && hasAvx2())
            {
                int x = 0;

                for (; x + 8 <= count; x += 8)
                    if (cache != nullptr || ! writeGreyEight (a + x, src + x, dst + x))
                        writeColourEight (options, a + x, src + x, dst + x, cache);

                writeOutputPixelsPlain (options, a + x, src + x, dst + x, count - x, cache);
                return;
            }
#endif
            writeOutputPixelsPlain (options, a, src, dst, count, cache);
        }
    } // namespace
} // namespace localcontrast
} // namespace corvane

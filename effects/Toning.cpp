#include "effects/Toning.h"

#include "effects/FilmGrain.h"
#include "effects/PixelLanes.h"
#include "effects/ToneSteps.h"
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
        forEachRowBand (area.rows.size(), std::max (1, 16384 / area.columns.size()), [&] (int begin, int end)
                        {
                            for (int y = first + begin; y < first + end; ++y)
                                rowFn (y); });
    }

    static_assert (sizeof (SxRgbaPixel) == 4);

    // c * strength + own * keep, in that order, as TintRamp does.
    __attribute__ ((target ("avx2"))) inline __m256 tintMix (__m256 tint, __m256i own, __m256 strength, __m256 keep) noexcept
    {
        return _mm256_add_ps (_mm256_mul_ps (tint, strength), _mm256_mul_ps (_mm256_cvtepi32_ps (own), keep));
    }

    // TintRamp on eight pixels at a time; in may be out.
    __attribute__ ((target ("avx2"))) void tintRow (const tonesteps::TintRamp& ramp, const SxRgbaPixel* in, SxRgbaPixel* out, int first, int end) noexcept
    {
        const auto* colours = reinterpret_cast<const int*> (ramp.colours());
        const __m256 strength = _mm256_set1_ps (ramp.tintWeight()), keep = _mm256_set1_ps (ramp.keptWeight());
        int x = first;

        for (; x + 8 <= end; x += 8)
        {
            const __m256i p = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (in + x));
            const __m256i r = lanes::channelBytes<8> (p), g = lanes::channelBytes<16> (p), b = lanes::channelBytes<24> (p);
            const __m256i c = _mm256_i32gather_epi32 (colours, _mm256_add_epi32 (_mm256_add_epi32 (r, g), b), 4);
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + x),
                                 lanes::packPixels (p, tintMix (lanes::channelFloats<8> (c), r, strength, keep), tintMix (lanes::channelFloats<16> (c), g, strength, keep), tintMix (lanes::channelFloats<24> (c), b, strength, keep)));
        }

        for (; x < end; ++x)
            out[x] = ramp (in[x]);
    }

    void tintPixels (const tonesteps::TintRamp& ramp, const SxRgbaPixel* in, SxRgbaPixel* out, int first, int end) noexcept
    {
        if (lanes::hasAvx2())
            tintRow (ramp, in, out, first, end);
        else
            for (int x = first; x < end; ++x)
                out[x] = ramp (in[x]);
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
                       tintPixels (ramp, row, row, x0, x1 + 1); });
}

void splitTintByLuminance (SxImageRgbaBytes* dst, const SxImageRgbaBytes* src, SxRgbaPixel tint, float strength)
{
    if (dst == nullptr || src == nullptr || dst->isEmpty() || dst->getWidth() != src->getWidth() || dst->getHeight() != src->getHeight())
        return;

    if (strength == 0.0f)
    {
        dst->copyFrom (src);
        return;
    }

    const tonesteps::TintRamp ramp (tint, strength);
    const int width = dst->getWidth();

    forRegionRows (span::visit (nullptr, width, dst->getHeight()), [&] (int y)
                   { tintPixels (ramp, src->getLinePointer (y), dst->getLinePointer (y), 0, width); });
}

void applyGrainMask (SxImageRgbaBytes* picture, const SxImageAlphaByte* mask, float scale, float secondScale, int seed, float strength, const SxPixelRect* region)
{
    if (picture == nullptr || picture->isEmpty())
        return;

    std::unique_ptr<SxImageAlphaByte> generated;

    if (mask == nullptr)
    {
        generated = std::make_unique<SxImageAlphaByte> (picture->getWidth(), picture->getHeight());
        generateGrain (generated.get(), scale, secondScale, seed);
        mask = generated.get();
    }

    if (mask->isEmpty())
        return;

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
    lerpPixel (pixel, original, 1.0f - strength);
}

void applyGrainPixel (SxRgbaPixel* pixel, std::uint8_t m, float strength) noexcept
{
    applyGrainPixelThreeMasks (pixel, m, m, m, strength);
}

} // namespace corvane

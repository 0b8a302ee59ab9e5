#include "effects/CorvaneInfrared.h"

#include "effects/BlendModes.h"
#include "effects/FactoryPresets.h"
#include "effects/FractionalBlurs.h"
#include "effects/GreyAndContrast.h"
#include "effects/Toning.h"
#include "image/ParallelRows.h"
#include "image/PixelLanes.h"

#include <algorithm>
#include <cstdint>

#include <immintrin.h>

CorvaneInfrared::CorvaneInfrared()
{
    CorvaneInfrared::resetParameters();
}

CorvaneInfrared::~CorvaneInfrared() = default;

void CorvaneInfrared::resetParameters()
{
    BlackWhite::resetParameters();
    dropGrainTexture();
    storeDefaultValues();
    randomizeParameters();
}

bool CorvaneInfrared::installFactoryPresets()
{
    return installPresetTable (corvane::getFactoryPresetTable (corvane::FactoryPresetSet::infrared));
}

namespace
{
// Each colour channel of the source moves toward the pixel's blurred luminance by its
// channel weight: keep x c + m x weight, the second product in single precision; alpha
// is the source's.
struct TowardLuminance
{
    double keep[3];
    float weights[3];

    explicit TowardLuminance (const float (&w)[3]) noexcept
        : keep { 1.0 - (double) w[0], 1.0 - (double) w[1], 1.0 - (double) w[2] }, weights { w[0], w[1], w[2] }
    {
    }

    SxRgbaPixel pixel (SxRgbaPixel p, std::uint8_t luminance) const noexcept
    {
        const float m = (float) luminance;
        const auto mix = [&] (std::uint8_t c, int i)
        {
            const double v = keep[i] * (double) c + (double) (m * weights[i]);
            return (std::uint8_t) std::clamp ((int) std::clamp (v, -1.0e6, 1.0e6), 0, 255);
        };
        return { p.a, mix (p.r, 0), mix (p.g, 1), mix (p.b, 2) };
    }

    // The same, a pixel's four channels in one vector (alpha's lane weighs nothing and is
    // replaced): clamped to 0 .. 255 before the truncation, which gives the bytes above.
    __attribute__ ((target ("avx2"))) void rowLanes (SxRgbaPixel* out, const SxRgbaPixel* in, const std::uint8_t* l, int count) const noexcept
    {
        const __m256d keeps = _mm256_setr_pd (0.0, keep[0], keep[1], keep[2]);
        const __m128 w = _mm_setr_ps (0.0f, weights[0], weights[1], weights[2]);
        const __m256d low = _mm256_setzero_pd(), high = _mm256_set1_pd (255.0);

        for (int x = 0; x < count; ++x)
        {
            const auto p = in[x];
            const __m256d c = _mm256_cvtepi32_pd (_mm_cvtepu8_epi32 (_mm_cvtsi32_si128 ((int) p.toWord())));
            const __m256d toward = _mm256_cvtps_pd (_mm_mul_ps (_mm_set1_ps ((float) l[x]), w));
            const __m256d v = _mm256_min_pd (_mm256_max_pd (_mm256_add_pd (_mm256_mul_pd (keeps, c), toward), low), high);
            const __m128i i = _mm256_cvttpd_epi32 (v);
            auto word = (std::uint32_t) _mm_cvtsi128_si32 (_mm_packus_epi16 (_mm_packs_epi32 (i, i), i));
            out[x] = SxRgbaPixel::fromWord ((word & 0xffffff00u) | p.a);
        }
    }

    void row (SxRgbaPixel* out, const SxRgbaPixel* in, const std::uint8_t* l, int count) const noexcept
    {
        if (corvane::lanes::hasAvx2())
        {
            rowLanes (out, in, l, count);
            return;
        }

        for (int x = 0; x < count; ++x)
            out[x] = pixel (in[x], l[x]);
    }
};

// The source lightened toward its blurred luminance, screened with the source and moved
// back toward it by 0.65: the three steps on each row in turn, one pass over the picture.
void lightenScreenAndBlendBack (SxImageRgbaBytes* out, const SxImageRgbaBytes* in, const SxImageAlphaByte* luminance, const float (&weights)[3])
{
    const int width = out->getWidth();
    const TowardLuminance toward (weights);

    corvane::forEachRowBand (out->getHeight(), std::max (1, 16384 / width), [&] (int begin, int end)
                             {
                                 for (int y = begin; y < end; ++y)
                                 {
                                     auto* row = out->getLinePointer (y);
                                     const auto* source = in->getLinePointer (y);
                                     toward.row (row, source, luminance->getLinePointer (y), width);
                                     corvane::screenBlendRow (row, row, source, width);
                                     SxImageRgbaBytes::blendRowToward (row, source, width, 0.65f);
                                 } });
}

} // namespace

void CorvaneInfrared::render (const LayerRenderRequest& request)
{
    Layer::render (request);

    auto* out = getOutputImage();
    const auto* in = request.inputImage;

    if (out == nullptr || in == nullptr || in->isEmpty())
        return;

    const RenderScope scope (*this, *out);
    const auto snapshot = takeRenderSnapshot();
    const auto& p = snapshot.parameters;
    const float k = p.contrastOutsideStrength;
    const float weights[3] = { p.redColorOutsideStrength, p.greenColorOutsideStrength, p.blueColorOutsideStrength };

    // The weighted luminance (clamped: loaded weights may sum to more than 1), blurred.
    // The first passes read the input itself: no copy first.
    // A preview blurs it through a spare mask; a large picture over its own rows.
    const float radius = BlackWhiteRadii::forScale (request.scale).infraredLuminance;
    const bool overItself = rendersOverItself (*out);
    auto* luminance = getMaskBuffer (0, out->getWidth(), out->getHeight());
    auto* spare = overItself ? nullptr : getMaskBuffer (1, out->getWidth(), out->getHeight());

    corvane::channelMixToAlpha (luminance, in, weights[0], weights[1], weights[2]);
    if (overItself)
        corvane::blurFractionalInPlace (*luminance, radius, getBlurWorkspace());
    else
        corvane::blurFractional (luminance, luminance, radius, spare);
    lightenScreenAndBlendBack (out, in, luminance, weights);
    releaseLargePlanes (*out);

    spendInput (request, *out);
    auto* toned = prepareUnsharpSource (request, out, k);
    applyGreyToneAndCurve (snapshot, toned, out, weights[0] * 2.5f - 0.5f, weights[1] * 2.5f - 0.5f, weights[2] * 2.5f - 0.5f);
    applyUnsharpMask (request, out, toned, k);
    applySpotlights (snapshot, out);
    applySoftenOrSharpen (snapshot, request, out);
    applyGrain (snapshot, request, out);
    // The output has the input's transparency: the first pass carried it already (a
    // second multiply would square it), and spotlights over translucent pixels raise it.
    finishAlpha (*out, *in);
}

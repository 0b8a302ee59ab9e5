#include "effects/CorvaneInfrared.h"

#include "effects/BlendModes.h"
#include "effects/FactoryPresets.h"
#include "effects/FractionalBlurs.h"
#include "effects/GreyAndContrast.h"
#include "effects/Toning.h"
#include "image/ParallelRows.h"

#include <algorithm>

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
// channel weight; alpha is the source's.
void lightenTowardLuminance (SxImageRgbaBytes* out, const SxImageRgbaBytes* in, const SxImageAlphaByte* luminance, const float (&weights)[3])
{
    const int width = out->getWidth();
    const double keep[3] = { 1.0 - (double) weights[0], 1.0 - (double) weights[1], 1.0 - (double) weights[2] };

    corvane::forEachRowBand (out->getHeight(), std::max (1, 16384 / width), [&] (int begin, int end)
                             {
                                 for (int y = begin; y < end; ++y)
                                 {
                                     auto* row = out->getLinePointer (y);
                                     const auto* source = in->getLinePointer (y);
                                     const auto* l = luminance->getLinePointer (y);

                                     for (int x = 0; x < width; ++x)
                                     {
                                         const float m = (float) l[x];
                                         const auto mix = [&] (std::uint8_t c, int i)
                                         {
                                             const double v = keep[i] * (double) c + (double) (m * weights[i]);
                                             return (std::uint8_t) std::clamp ((int) std::clamp (v, -1.0e6, 1.0e6), 0, 255);
                                         };
                                         const auto p = source[x];
                                         row[x] = { p.a, mix (p.r, 0), mix (p.g, 1), mix (p.b, 2) };
                                     }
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

    if (luminance != nullptr && (overItself || spare != nullptr))
    {
        corvane::channelMixToAlpha (luminance, in, weights[0], weights[1], weights[2]);
        if (overItself)
            corvane::blurFractionalInPlace (*luminance, radius, getBlurWorkspace());
        else
            corvane::blurFractional (luminance, luminance, radius, spare);
        lightenTowardLuminance (out, in, luminance, weights);
        releaseLargePlanes (*out);
    }
    else
    {
        out->copyFrom (in);
    }

    corvane::screenBlend (out, out, in);
    out->blendImageToward (in, 0.65f);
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
    releaseLargePlanes (*out, true);
}

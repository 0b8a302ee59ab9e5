#include "effects/CorvaneBlackWhite.h"

#include "effects/FactoryPresets.h"
#include "effects/GreyAndContrast.h"
#include "effects/Toning.h"

CorvaneBlackWhite::CorvaneBlackWhite()
{
    CorvaneBlackWhite::resetParameters();
}

CorvaneBlackWhite::~CorvaneBlackWhite() = default;

void CorvaneBlackWhite::resetParameters()
{
    BlackWhite::resetParameters();
    dropGrainTexture();
    storeDefaultValues();
    randomizeParameters();
}

bool CorvaneBlackWhite::installFactoryPresets()
{
    return installPresetTable (corvane::getFactoryPresetTable (corvane::FactoryPresetSet::corvane));
}

void CorvaneBlackWhite::render (const LayerRenderRequest& request)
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

    // The grey conversion reads the input itself: no copy first. Nothing reads the input
    // after it, so the local contrast keeps its luminance there where it may.
    corvane::channelMixToGrey (out, in, p.redColorOutsideStrength, p.greenColorOutsideStrength, p.blueColorOutsideStrength, corvane::blackWhiteRender::greyAmount (p.saturationOutsideStrength));
    spendInput (request, *out);
    lendSpentInput (true);
    corvane::localContrastSeries (out, out, 0.4375f, 0.5f * k + 0.4f, 1.0f, 0.15f, 0.0f, getLocalContrastWorkspace());
    lendSpentInput (false);
    releaseLargePlanes (*out);
    const float sharpening = k * 0.35f;
    auto* toned = prepareUnsharpSource (request, out, sharpening);
    const float toning = corvane::blackWhiteRender::toningStrength (p.toneColorStrength);
    if (toned == out)
        corvane::splitTintByLuminance (out, p.toneColor, toning);
    else
        corvane::splitTintByLuminance (toned, out, p.toneColor, toning);
    applyUnsharpMask (request, out, toned, sharpening);
    applySpotlights (snapshot, out);
    applySoftenOrSharpen (snapshot, request, out);
    applyGrain (snapshot, request, out);
    // The output has the input's transparency: the grey conversion carried it already (a
    // second multiply would square it), and spotlights over translucent pixels raise it.
    finishAlpha (*out, *in);
}

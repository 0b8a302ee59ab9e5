#include "effects/BlackWhite.h"

#include "app/GenericAppComponent.h"
#include "effects/BoxBlurs.h"
#include "effects/FactoryPresets.h"
#include "effects/FractionalBlurs.h"
#include "effects/GrainTextures.h"
#include "effects/GreyAndContrast.h"
#include "effects/LayerManager.h"
#include "effects/RandomSources.h"
#include "effects/RowDither.h"
#include "effects/StaticImageLayer.h"
#include "effects/Toning.h"
#include "effects/UnsharpMasks.h"
#include "image/SxPropertySet.h"

#include <cmath>
#include <limits>

namespace
{
// Loading more spotlights than this is refused: the tool keeps at most four, and a
// damaged count must not make the load loop for long.
constexpr int maxLoadedSpotlights = 64;

const char* const spotlightKeys[] = { "ellipseXValue", "ellipseYValue", "ellipseRadiusXValue", "ellipseRadiusYValue", "mOrientation" };

float randomValue()
{
    return corvane::sharedRandomFloat();
}

// A stored float; non-finite text takes the default.
float readFloat (const SxPropertySet& set, const char* key, float fallback = 0.0f)
{
    const double value = set.getDoubleValue (key, (double) fallback);
    return std::isfinite (value) && std::abs (value) <= (double) std::numeric_limits<float>::max() ? (float) value : fallback;
}

// A stored colour byte: truncated to an int (limited to the int range), low byte kept.
std::uint8_t readColourByte (const SxPropertySet& set, const char* key)
{
    const double value = set.getDoubleValue (key, 0.0);

    if (! std::isfinite (value))
        return 0;

    const auto whole = (std::int64_t) std::clamp (value, (double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max());
    return (std::uint8_t) (whole & 0xff);
}

} // namespace

//==============================================================================
BlackWhite::BlackWhite()
{
    parameters.toneColor = {};
    parameters.grainFileName = {};
    BlackWhite::resetParameters();
}

BlackWhite::~BlackWhite() = default;

std::vector<SpotlightEllipse>& BlackWhite::getSharedEllipses()
{
    static std::vector<SpotlightEllipse> shared;
    return shared;
}

std::mutex& BlackWhite::getSharedEllipsesLock()
{
    static std::mutex lock;
    return lock;
}

//==============================================================================
void BlackWhite::dropGrainTexture()
{
    corvane::Retained<SxImageAlphaByte> dropped;
    const std::scoped_lock lock (getFieldLock());
    dropped.swap (grainTexture);
}

void BlackWhite::storeBaseValues (float contrast, float spotlight, std::optional<float> brightness, std::optional<float> grainStrength)
{
    const std::scoped_lock lock (getFieldLock());
    auto& p = parameters;
    p.redColorOutsideStrength = 0.2f;
    p.greenColorOutsideStrength = 0.2f;
    p.blueColorOutsideStrength = 0.6f;
    p.saturationOutsideStrength = 1.0f;
    p.contrastOutsideStrength = contrast;
    p.brightnessOutsideStrength = spotlight;
    p.blurOutsideStrength = 0.0f;
    p.toneColorStrength = 0.0f;
    p.toneColor = { 255, 103, 91, 26 };
    p.grainFileName = "Grain-01";

    if (brightness.has_value())
        p.brightnessStrength = *brightness;

    if (grainStrength.has_value())
        p.grainStrength = *grainStrength;
}

void BlackWhite::resetParameters()
{
    dropGrainTexture();
    storeBaseValues (0.25f, 0.75f, std::nullopt, std::nullopt);
    randomizeParameters();
}

void BlackWhite::drawBaseRandomValues()
{
    const auto names = corvane::getGrainTextureNames();
    const float grainPick = randomValue();
    const auto grainName = names.isEmpty() ? juce::String() : names[std::clamp ((int) (grainPick * (float) names.size()), 0, names.size() - 1)];

    const std::scoped_lock lock (getFieldLock());
    auto& p = parameters;
    p.grainFileName = grainName;
    p.grainStrength = randomValue() * 0.65f;
    p.toneColorStrength = randomValue() * 0.35f;
    p.toneColor.r = (std::uint8_t) (int) (25.0f + randomValue() * 45.0f);
    p.toneColor.g = (std::uint8_t) (int) (25.0f + randomValue() * 45.0f);
    p.toneColor.b = (std::uint8_t) (int) (25.0f + randomValue() * 45.0f);
    p.redColorOutsideStrength = randomValue() * 0.6f;
    p.greenColorOutsideStrength = randomValue() * (1.0f - p.redColorOutsideStrength);
    p.blueColorOutsideStrength = 1.0f - (p.greenColorOutsideStrength + p.redColorOutsideStrength);
    p.saturationOutsideStrength = 0.75f + randomValue() * 0.25f;
    p.contrastOutsideStrength = 0.25f + randomValue() * 0.75f;
    p.brightnessOutsideStrength = 0.5f + randomValue() * 0.5f;
    p.blurOutsideStrength = randomValue() - 0.5f;
    p.brightnessStrength = randomValue() - 0.5f;
}

void BlackWhite::drawSecondRandomValues (bool withBrightness)
{
    const std::scoped_lock lock (getFieldLock());
    auto& p = parameters;
    p.toneColorStrength = randomValue() * 0.35f;
    p.toneColor.r = (std::uint8_t) (int) (25.0f + randomValue() * 45.0f);
    p.toneColor.g = (std::uint8_t) (int) (25.0f + randomValue() * 45.0f);
    p.toneColor.b = (std::uint8_t) (int) (25.0f + randomValue() * 45.0f);
    p.redColorOutsideStrength = randomValue() * 0.6f;
    p.greenColorOutsideStrength = randomValue() * (1.0f - p.redColorOutsideStrength);
    p.blueColorOutsideStrength = 1.0f - (p.greenColorOutsideStrength + p.redColorOutsideStrength);
    p.saturationOutsideStrength = 0.75f + randomValue() * 0.25f;
    p.contrastOutsideStrength = 0.25f + randomValue() * 0.75f;
    p.brightnessOutsideStrength = 0.5f + randomValue() * 0.5f;
    p.blurOutsideStrength = randomValue() - 0.5f;

    if (withBrightness)
        p.brightnessStrength = randomValue() - 0.5f;

    p.grainStrength = randomValue() * 0.65f;
}

void BlackWhite::randomizeParameters()
{
    dropGrainTexture();
    drawBaseRandomValues();

    if (! tabPages.empty())
        updateUI();
}

void BlackWhite::deselectAllEllipses()
{
    const std::scoped_lock lock (getEllipsesLock());
    for (auto& e : getEllipses())
        e.selected = false;
}

bool BlackWhite::usesOwnEllipses() const
{
    const std::scoped_lock lock (getFieldLock());
    return useOwnEllipses;
}

std::vector<SpotlightEllipse>& BlackWhite::getEllipses()
{
    return usesOwnEllipses() ? ownEllipses : getSharedEllipses();
}

std::mutex& BlackWhite::getEllipsesLock() const
{
    // One lock for every spotlight list: edits are short and come from one thread.
    return getSharedEllipsesLock();
}

std::vector<SpotlightEllipse> BlackWhite::copyEllipses() const
{
    const std::scoped_lock lock (getEllipsesLock());
    return usesOwnEllipses() ? ownEllipses : getSharedEllipses();
}

void BlackWhite::replaceActiveEllipses (std::vector<SpotlightEllipse> list)
{
    const std::scoped_lock lock (getEllipsesLock());
    getEllipses().swap (list);
}

SpotlightEllipse BlackWhite::makeDefaultEllipse() const
{
    int w = 0, h = 0;

    if (auto* callback = getLayerCallback())
        if (const auto* picture = callback->getSourceImage())
        {
            w = picture->getWidth();
            h = picture->getHeight();
        }

    SpotlightEllipse e;
    e.center = SxPathPoint ((float) (w / 2), (float) (h / 2));
    e.radius = SxPathPoint ((float) (w / 2), (float) (h / 2));

    const auto* app = GenericAppComponent::getInstance();
    e.orientation = (app != nullptr && app->isHostMode (7)) ? 0.0 : (double) (randomValue() * 0.2f - 0.1f);
    e.softness = 0.4;
    e.selected = true;
    e.updateCache();
    return e;
}

void BlackWhite::resetToolState()
{
    replaceActiveEllipses ({ makeDefaultEllipse() });
    ellipsesChanged();
}

void BlackWhite::ellipsesChanged()
{
    updateUI();
    settingsChanged();
    layerChanged (nullptr);
}

//==============================================================================
BlackWhiteParameters BlackWhite::getParameters() const
{
    const std::scoped_lock lock (getFieldLock());
    return parameters;
}

void BlackWhite::setParameters (const BlackWhiteParameters& newParameters)
{
    corvane::Retained<SxImageAlphaByte> dropped;
    {
        const std::scoped_lock lock (getFieldLock());
        if (newParameters.grainFileName != parameters.grainFileName)
            dropped.swap (grainTexture);

        parameters = newParameters;
    }
    setNeedsRender (true);
}

corvane::Retained<SxImageAlphaByte> BlackWhite::getGrainTexture()
{
    juce::String name;
    {
        const std::scoped_lock lock (getFieldLock());
        if (grainTexture != nullptr || parameters.grainFileName.isEmpty())
            return corvane::retainShared (grainTexture.get());

        name = parameters.grainFileName;
    }

    // Loading takes a while: not under the lock.
    corvane::Retained<SxImageAlphaByte> loaded (corvane::loadGrainTexture (name));

    const std::scoped_lock lock (getFieldLock());

    // The name changed meanwhile: this render goes on with what it loaded.
    if (parameters.grainFileName != name)
        return loaded;

    // A name the pack does not hold is forgotten, so it is not looked up again.
    if (loaded == nullptr)
    {
        parameters.grainFileName = {};
        return nullptr;
    }

    if (grainTexture == nullptr)
        grainTexture = corvane::retainShared (loaded.get());

    return corvane::retainShared (grainTexture.get());
}

void BlackWhite::setDitherSeed (std::optional<std::uint32_t> seed)
{
    const std::scoped_lock lock (getFieldLock());
    ditherSeed = seed;
}

//==============================================================================
void BlackWhite::installFactoryPresets()
{
    installPresetTable (corvane::getFactoryPresetTable (corvane::FactoryPresetSet::blackWhite));
}

void BlackWhite::installPresetTable (const FactoryPresetTable& table)
{
    corvane::installFactoryPresetTable (corvane::getEffectPresetsRoot(), getEffectName(), table);
}

//==============================================================================
SxImageRgbaBytes* BlackWhite::getSavePictureFrame() const
{
    auto* callback = getLayerCallback();
    return callback != nullptr ? callback->getSourceImage() : nullptr;
}

SxImageRgbaBytes* BlackWhite::getLoadPictureFrame() const
{
    if (auto* owner = getManager())
        if (auto* bottom = dynamic_cast<StaticImageLayer*> (owner->getLayer (0)))
            if (auto* picture = bottom->getPicture())
                return picture;

    return getSavePictureFrame();
}

namespace
{
// The picture's size, or the 1000 x 1000 frame itself when there is no usable picture:
// spotlights then keep their stored values.
std::pair<float, float> frameOf (const SxImageRgbaBytes* picture)
{
    if (picture == nullptr || picture->isEmpty())
        return { 1000.0f, 1000.0f };

    return { (float) picture->getWidth(), (float) picture->getHeight() };
}

} // namespace

void BlackWhite::saveSettings (SxPropertySet& set, const LayerSettingsOptions& options)
{
    Layer::saveSettings (set, options);

    const auto p = getParameters();
    set.setString ("grainFileName", p.grainFileName);
    set.setFloat ("grainStrength", p.grainStrength);
    set.setFloat ("redColorOutsideStrength", p.redColorOutsideStrength);
    set.setFloat ("greenColorOutsideStrength", p.greenColorOutsideStrength);
    set.setFloat ("blueColorOutsideStrength", p.blueColorOutsideStrength);
    set.setFloat ("saturationOutsideStrength", p.saturationOutsideStrength);
    set.setFloat ("contrastOutsideStrength", p.contrastOutsideStrength);
    set.setFloat ("brightnessOutsideStrength", p.brightnessOutsideStrength);
    set.setFloat ("blurOutsideStrength", p.blurOutsideStrength);
    set.setFloat ("brightnessStrength", p.brightnessStrength);
    set.setFloat ("toneColorStrength", p.toneColorStrength);
    set.setFloat ("toneColorRed", (float) p.toneColor.r);
    set.setFloat ("toneColorGreen", (float) p.toneColor.g);
    set.setFloat ("toneColorBlue", (float) p.toneColor.b);
    set.setFloat ("toneColorAlpha", (float) p.toneColor.a);

    // Copies are converted: the live list stays as the render and the tool see it.
    auto spotlights = copyEllipses();

    if (spotlights.empty())
        return;

    const auto [width, height] = frameOf (getSavePictureFrame());

    for (size_t i = 0; i < spotlights.size(); ++i)
    {
        auto e = spotlights[i];
        e.rescale (1000.0f, 1000.0f, width, height, 1);

        const auto suffix = i == 0 ? juce::String() : juce::String ((int) i);
        set.setFloat (spotlightKeys[0] + suffix, e.center.x);
        set.setFloat (spotlightKeys[1] + suffix, e.center.y);
        set.setFloat (spotlightKeys[2] + suffix, e.radius.x);
        set.setFloat (spotlightKeys[3] + suffix, e.radius.y);
        set.setFloat (spotlightKeys[4] + suffix, (float) e.orientation);

        if (i == 0)
            set.setFloat ("numberEllipses", (float) spotlights.size());
    }
}

void BlackWhite::loadSettings (const SxPropertySet& set, const LayerSettingsOptions& options)
{
    {
        const std::scoped_lock lock (getFieldLock());
        useOwnEllipses = options.isolated;
    }

    dropGrainTexture();

    BlackWhiteParameters p;
    p.redColorOutsideStrength = readFloat (set, "redColorOutsideStrength");
    p.greenColorOutsideStrength = readFloat (set, "greenColorOutsideStrength");
    p.blueColorOutsideStrength = readFloat (set, "blueColorOutsideStrength");
    p.saturationOutsideStrength = readFloat (set, "saturationOutsideStrength");
    p.contrastOutsideStrength = readFloat (set, "contrastOutsideStrength");
    p.brightnessOutsideStrength = readFloat (set, "brightnessOutsideStrength");
    p.blurOutsideStrength = readFloat (set, "blurOutsideStrength");
    p.brightnessStrength = readFloat (set, "brightnessStrength");
    p.toneColorStrength = readFloat (set, "toneColorStrength");
    p.toneColor.r = readColourByte (set, "toneColorRed");
    p.toneColor.g = readColourByte (set, "toneColorGreen");
    p.toneColor.b = readColourByte (set, "toneColorBlue");
    p.toneColor.a = readColourByte (set, "toneColorAlpha");
    p.grainStrength = readFloat (set, "grainStrength");

    auto grainName = set.getValue ("grainFileName", {});
    if (grainName.endsWithIgnoreCase (".jpg") || grainName.endsWithIgnoreCase (".png"))
        grainName = grainName.dropLastCharacters (4);
    p.grainFileName = grainName;

    {
        const std::scoped_lock lock (getFieldLock());
        parameters = p;
    }

    // Named variables, not a structured binding: the lambda below captures them.
    const auto frame = frameOf (getLoadPictureFrame());
    const float width = frame.first, height = frame.second;
    std::vector<SpotlightEllipse> loaded;

    // A spotlight whose values are not finite or whose radius is (nearly) zero cannot be
    // drawn: it is left out.
    const auto readSpotlight = [&] (const juce::String& suffix, bool selected)
    {
        float values[5];

        for (int k = 0; k < 5; ++k)
        {
            const double v = set.getDoubleValue (spotlightKeys[k] + suffix, 0.0);

            if (! std::isfinite (v) || std::abs (v) > 1.0e30)
                return;

            values[k] = (float) v;
        }

        if (std::abs (values[2]) < 1.0e-6f || std::abs (values[3]) < 1.0e-6f)
            return;

        auto e = SpotlightEllipse::makeLoadTemplate();
        e.center = SxPathPoint (values[0], values[1]);
        e.radius = SxPathPoint (values[2], values[3]);
        e.orientation = (double) values[4];
        e.selected = selected;
        e.rescale (width, height, 1000.0f, 1000.0f, 1);
        e.updateCache();
        loaded.push_back (e);
    };

    readSpotlight ({}, true);

    const double stored = set.getDoubleValue ("numberEllipses", 0.0);
    const int count = std::isfinite (stored) ? (int) std::clamp (stored, 0.0, (double) maxLoadedSpotlights) : 0;

    for (int i = 1; i < count; ++i)
        readSpotlight (juce::String (i), false);

    replaceActiveEllipses (std::move (loaded));

    if (! options.isolated)
        updateUI();

    Layer::loadSettings (set, options);
}

void BlackWhite::imageChanged (SxImageRgbaBytes* picture, bool resetToDefaults)
{
    Layer::imageChanged (picture, resetToDefaults);
    dropGrainTexture();
    replaceActiveEllipses ({});
    updateUI();
}

void BlackWhite::dropCachedImages()
{
    Layer::dropCachedImages();
    dropGrainTexture();
    renderBuffersStale = true;
}

void BlackWhite::mapGeometry (SxImageRgbaBytes* from, SxImageRgbaBytes* to)
{
    if (from == nullptr || to == nullptr)
        return;

    const std::scoped_lock lock (getEllipsesLock());
    for (auto& e : getEllipses())
    {
        e.updateCache();
        e.rescale ((float) to->getWidth(), (float) to->getHeight(), (float) from->getWidth(), (float) from->getHeight(), 1);
    }
}

void BlackWhite::unmapGeometry (SxImageRgbaBytes* from, SxImageRgbaBytes* to)
{
    mapGeometry (to, from);
}

//==============================================================================
BlackWhite::RenderSnapshot BlackWhite::takeRenderSnapshot()
{
    if (renderBuffersStale.exchange (false))
    {
        for (auto& buffer : maskBuffers)
            buffer.reset();

        localContrastWorkspace.release();
    }

    RenderSnapshot snapshot;
    snapshot.grain = getGrainTexture();

    std::optional<std::uint32_t> seed;
    {
        const std::scoped_lock lock (getFieldLock());
        snapshot.parameters = parameters;
        seed = ditherSeed;
    }

    snapshot.spotlights = copyEllipses();
    snapshot.ditherSeed = seed.has_value() ? *seed : corvane::freshDitherSeed();
    return snapshot;
}

SxImageAlphaByte* BlackWhite::getMaskBuffer (int index, int width, int height)
{
    auto& buffer = maskBuffers[index];

    if (buffer == nullptr || buffer->getWidth() != width || buffer->getHeight() != height)
    {
        buffer.reset();
        buffer.reset (SxImageAlphaByte::create (width, height));
    }

    return buffer.get();
}

void BlackWhite::applyUnsharpMask (const LayerRenderRequest& request, SxImageRgbaBytes* out, float amount)
{
    // An amount of 0 leaves every byte as it is.
    if (amount == 0.0f)
        return;

    prepareWorkImage (request);
    auto* work = getWorkImage();

    if (work == nullptr)
        return;

    work->copyFrom (out);
    corvane::unsharpMaskBox (out, work, BlackWhiteRadii::forScale (request.scale).unsharpMask, amount);
}

void BlackWhite::applySpotlights (const RenderSnapshot& snapshot, SxImageRgbaBytes* out)
{
    if (snapshot.spotlights.size() == 1)
        singleEllipse = corvane::makeRenderedSpotlight (snapshot.spotlights.front());

    corvane::darkenOutsideSpotlights (out, snapshot.spotlights, snapshot.parameters.brightnessOutsideStrength, snapshot.ditherSeed);
}

void BlackWhite::applySoftenOrSharpen (const RenderSnapshot& snapshot, const LayerRenderRequest& request, SxImageRgbaBytes* out)
{
    const float v = snapshot.parameters.blurOutsideStrength;

    if (v < 0.0f)
    {
        prepareWorkImage (request);
        prepareScratchImage (request);
        auto* blurred = getScratchImage();

        if (blurred == nullptr)
            return;

        corvane::blurRgbaFractional (out, blurred, BlackWhiteRadii::forScale (request.scale).soften, getWorkImage());
        out->blendImageToward (blurred, -0.5f * v);
    }
    else if (v > 0.0f)
    {
        prepareWorkImage (request);
        auto* work = getWorkImage();

        if (work == nullptr)
            return;

        work->copyFrom (out);
        corvane::sharpenGaussian (out, work, (double) BlackWhiteRadii::forScale (request.scale).sharpen, (double) (v * 0.95f));
    }
}

void BlackWhite::applyGrain (const RenderSnapshot& snapshot, const LayerRenderRequest& request, SxImageRgbaBytes* out)
{
    const float strength = snapshot.parameters.grainStrength * 0.75f;

    // Without a texture there is no grain; strength 0 would add 0 to every byte.
    if (snapshot.grain == nullptr || snapshot.grain->isEmpty() || strength == 0.0f)
        return;

    auto* mask = getMaskBuffer (0, out->getWidth(), out->getHeight());

    if (mask == nullptr)
        return;

    const auto& texture = *snapshot.grain;
    mask->drawScaled (&texture,
                      { 0.0f, 0.0f, (float) texture.getWidth(), (float) texture.getHeight() },
                      { 0.0f, 0.0f, (float) mask->getWidth(), (float) mask->getHeight() },
                      request.fullResolution ? 1 : 3);
    corvane::applyGrainMask (out, mask, 6.0f, request.scale, 0, strength);
}

//==============================================================================
void BlackWhite::render (const LayerRenderRequest& request)
{
    Layer::render (request);

    auto* out = getOutputImage();
    const auto* in = request.inputImage;

    if (out == nullptr || in == nullptr || in->isEmpty())
        return;

    const auto snapshot = takeRenderSnapshot();
    const auto& p = snapshot.parameters;
    const float k = p.contrastOutsideStrength;
    const float b = p.brightnessStrength;

    out->copyFrom (in);
    corvane::channelMixToGrey (out, out, p.redColorOutsideStrength, p.greenColorOutsideStrength, p.blueColorOutsideStrength, 0.85f + 0.15f * p.saturationOutsideStrength);
    corvane::splitTintByLuminance (out, p.toneColor, p.toneColorStrength * 0.875f);

    const float brightness = (b * 0.35f) * 0.7f * k + (b * 0.35f) * 0.3f;
    const float contrast = k * 0.15f;
    if (brightness != 0.0f || contrast != 0.0f)
        corvane::adjustBrightnessContrast (out, out, brightness, contrast);

    // Two passes of the box unsharp mask: into the work picture, then back.
    if (k != 0.0f)
    {
        prepareWorkImage (request);

        if (auto* work = getWorkImage())
        {
            const float radius = BlackWhiteRadii::forScale (request.scale).unsharpMask;
            corvane::unsharpMaskBox (work, out, radius, k);
            corvane::unsharpMaskBox (out, work, radius, k * 0.3f);
        }
    }

    applySpotlights (snapshot, out);
    applySoftenOrSharpen (snapshot, request, out);
    applyGrain (snapshot, request, out);
    out->multiplyAlphaFrom (in);
}

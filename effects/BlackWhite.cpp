/*
 * Renders a black-and-white effect for one layer and keeps its settings, spotlights and grain
 * texture. A render starts with a snapshot taken under locks, so later edits do not reach it; the
 * passes then run in a fixed order over the output: grey, tone and curve, two unsharp masks,
 * spotlights, soften or sharpen, grain, and finally alpha. Large pictures are worked on in place,
 * or through the caller's input once it has been read, while smaller ones use work images and kept
 * buffers. Spotlights live either in a list shared between layers or in the layer's own list.
 * Where both locks are needed, the ellipse lock is taken first and the field lock inside it; the
 * reverse order could deadlock.
 */
#include "effects/BlackWhite.h"

#include "effects/BoxBlurs.h"
#include "effects/FactoryPresets.h"
#include "effects/FilmGrain.h"
#include "effects/FractionalBlurs.h"
#include "effects/GrainTextures.h"
#include "effects/GreyAndContrast.h"
#include "effects/LayerManager.h"
#include "effects/RandomSources.h"
#include "effects/RowDither.h"
#include "effects/StaticImageLayer.h"
#include "effects/Toning.h"
#include "effects/UnsharpMasks.h"
#include "image/ParallelRows.h"
#include "image/SxPropertySet.h"

#include <atomic>
#include <cmath>
#include <system_error>

namespace
{
// Loading more spotlights than this is refused: the tool keeps at most four, and a
// damaged count must not make the load loop for long.
constexpr int maxLoadedSpotlights = 64;

// The order is fixed by index: saving and loading both use 0 and 1 for the center, 2 and 3 for the
// radius and 4 for the orientation. The first spotlight uses the bare keys and later ones append
// their index, so the second one's center is stored under ellipseXValue1.
const char* const spotlightKeys[] = { "ellipseXValue", "ellipseYValue", "ellipseRadiusXValue", "ellipseRadiusYValue", "mOrientation" };

float randomValue()
{
    return corvane::sharedRandomFloat();
}

} // namespace

//==============================================================================
BlackWhite::BlackWhite()
{
    parameters.toneColor = {};
    parameters.grainFileName = {};
    // The qualified name states which version runs: during construction a virtual call cannot
    // reach a derived class anyway.
    BlackWhite::resetParameters();
}

// The tool pointer reads as null once the component is gone, and deleting null does nothing, so it
// does not matter whether a strip was ever shown or was closed earlier.
BlackWhite::~BlackWhite()
{
    // A strip still on screen must not keep a tool that reports to this layer.
    delete ellipseTool.getComponent();
}

// One list for the whole process, created on first use. Hold the lock from getSharedEllipsesLock
// while using the returned reference.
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
    // Declared before the lock so that it is destroyed after it: if this was the last reference,
    // the texture is freed with the field lock already released.
    corvane::Retained<SxImageAlphaByte> dropped;
    const std::scoped_lock lock (getFieldLock());
    dropped.swap (grainTexture);
}

void BlackWhite::storeDefaultValues()
{
    const std::scoped_lock lock (getFieldLock());
    corvane::storeDefaultParameters (getParameterTable(), parameters);
}

// The random draws go on top of the defaults, so a parameter that no draw round touches ends up at
// its default value.
void BlackWhite::resetParameters()
{
    dropGrainTexture();
    storeDefaultValues();
    randomizeParameters();
}

void BlackWhite::randomizeParameters()
{
    const auto& table = getParameterTable();
    const auto grainNames = corvane::getGrainTextureNames();

    for (const auto round : table.drawRounds)
    {
        // A draw can change the grain file name, so the texture loaded for the old name goes
        // first. It is dropped in its own call because that takes the same field lock as the draw
        // below.
        dropGrainTexture();
        const std::scoped_lock lock (getFieldLock());
        corvane::drawRandomParameters (table, round, grainNames, parameters);
    }

    // The constructor also comes through here; a layer without tab pages has no panel to refresh.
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

// Returns a reference into the active list, so the caller must hold the ellipse lock for as long
// as it uses it. The field lock is taken briefly inside, so do not call this with that lock held.
std::vector<SpotlightEllipse>& BlackWhite::getEllipses()
{
    return usesOwnEllipses() ? ownEllipses : getSharedEllipses();
}

std::mutex& BlackWhite::getEllipsesLock() const
{
    // One lock for every spotlight list: edits are short and come from one thread.
    return getSharedEllipsesLock();
}

// Returns a copy so that rendering and saving can work through the list without holding the lock.
std::vector<SpotlightEllipse> BlackWhite::copyEllipses() const
{
    const std::scoped_lock lock (getEllipsesLock());
    return usesOwnEllipses() ? ownEllipses : getSharedEllipses();
}

void BlackWhite::replaceActiveEllipses (std::vector<SpotlightEllipse> list)
{
    const std::scoped_lock lock (getEllipsesLock());
    // After the swap the old list sits in the parameter, which outlives the lock, so its memory is
    // released without holding up other users of the lists.
    getEllipses().swap (list);
}

// Builds a selected spotlight centered on the source picture and reaching to its edges. Halves are
// whole numbers: a 1001 x 600 picture gives center and radius (500, 300). Without a callback or
// source picture both stay at 0.
SpotlightEllipse BlackWhite::makeDefaultEllipse() const
{
    int w = 0, h = 0;
    bool level = false;

    if (auto* callback = getLayerCallback())
    {
        if (const auto* picture = callback->getSourceImage())
        {
            w = picture->getWidth();
            h = picture->getHeight();
        }
        level = callback->isHostMode (7);
    }

    SpotlightEllipse e;
    e.center = SxPathPoint ((float) (w / 2), (float) (h / 2));
    e.radius = SxPathPoint ((float) (w / 2), (float) (h / 2));

    // Unless the host mode asks for a level spotlight, a small random tilt is used: a draw of 0.5
    // gives 0, a draw of 0.75 gives 0.05.
    e.orientation = level ? 0.0 : (double) (randomValue() * 0.2f - 0.1f);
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
        // The loaded texture is kept when the name is unchanged, so moving another setting does
        // not cause a new lookup. The name has to be compared before the parameters are
        // overwritten.
        if (newParameters.grainFileName != parameters.grainFileName)
            dropped.swap (grainTexture);

        parameters = newParameters;
    }
    setNeedsRender (true);
}

// Returns a reference of the caller's own, so the texture stays alive even if the layer drops it
// during a render. The lookup runs unlocked, which is why the name and the member are checked
// again afterwards. Null means no grain.
corvane::Retained<SxImageAlphaByte> BlackWhite::getGrainTexture()
{
    juce::String name;
    {
        const std::scoped_lock lock (getFieldLock());
        if (grainTexture != nullptr || parameters.grainFileName.isEmpty())
            return corvane::retainShared (grainTexture.get());

        name = parameters.grainFileName;
    }

    // Shared with every layer of the same name and decoded once; the first decode
    // takes a while, so not under the lock.
    auto loaded = corvane::getSharedGrainTexture (name);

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

    // Another call may have stored the texture while the lock was open; the one already stored is
    // kept and returned.
    if (grainTexture == nullptr)
        grainTexture = corvane::retainShared (loaded.get());

    return corvane::retainShared (grainTexture.get());
}

// Gives the render a future for its texture, so that loading can run beside the first passes. A
// texture already present, or an empty name, needs no thread and yields a future that is ready at
// once.
std::shared_future<corvane::Retained<SxImageAlphaByte>> BlackWhite::startGrainTextureLoad()
{
    bool loaded = false;
    {
        const std::scoped_lock lock (getFieldLock());
        loaded = grainTexture != nullptr || parameters.grainFileName.isEmpty();
    }

    if (! loaded)
    {
        // The render waits for the thread before it ends, so the layer outlives it.
        try
        {
            // A future from std::async blocks when its last copy is destroyed, until the thread
            // has finished. The render's snapshot holds that copy, which keeps the captured this
            // valid even when the grain pass is never reached.
            return std::async (std::launch::async, [this]
                               { return getGrainTexture(); })
                .share();
        }
        catch (const std::system_error&)
        {
            // Without a thread the texture is loaded here.
        }
    }

    std::promise<corvane::Retained<SxImageAlphaByte>> now;
    now.set_value (getGrainTexture());
    return now.get_future().share();
}

void BlackWhite::setDitherSeed (std::optional<std::uint32_t> seed)
{
    const std::scoped_lock lock (getFieldLock());
    ditherSeed = seed;
}

//==============================================================================
bool BlackWhite::installFactoryPresets()
{
    return installPresetTable (corvane::getFactoryPresetTable (corvane::FactoryPresetSet::blackWhite));
}

bool BlackWhite::installPresetTable (const FactoryPresetTable& table)
{
    // Succeeds only when the whole table was installed: 9 presets written out of a table of 10
    // returns false.
    return corvane::installFactoryPresetTable (corvane::getEffectPresetsRoot(), getEffectName(), table) == table.count;
}

//==============================================================================
SxImageRgbaBytes* BlackWhite::getSavePictureFrame() const
{
    auto* callback = getLayerCallback();
    return callback != nullptr ? callback->getSourceImage() : nullptr;
}

// Loaded spotlights are scaled to the picture of the bottom layer when that is a static image with
// a picture; otherwise the frame is the same source image that saving uses.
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

    corvane::saveParameters (getParameterTable(), getParameters(), set);

    // Copies are converted: the live list stays as the render and the tool see it.
    auto spotlights = copyEllipses();

    if (spotlights.empty())
        return;

    const auto [width, height] = frameOf (getSavePictureFrame());

    for (size_t i = 0; i < spotlights.size(); ++i)
    {
        auto e = spotlights[i];
        // The first pair of sizes is the target and the second the source, so this converts from
        // picture pixels to the 1000 x 1000 frame. loadSettings passes the pairs the other way
        // round.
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
        // Must be set before the spotlights are stored below: it decides which list
        // replaceActiveEllipses changes. An isolated load fills the layer's own list and leaves
        // the shared one as it was.
        useOwnEllipses = options.isolated;
    }

    dropGrainTexture();

    BlackWhiteParameters p;
    corvane::loadParameters (getParameterTable(), set, p);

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

            // The limit also keeps the conversion to float defined, since 1.0e30 is well within
            // float's range.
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

    // The first spotlight is read whatever the stored count says. If its keys are missing, its
    // radius reads as 0 and it is left out.
    readSpotlight ({}, true);

    const double stored = set.getDoubleValue ("numberEllipses", 0.0);
    // A count that is not finite becomes 0, because converting it to int would be undefined. The
    // clamp comes before the conversion for the same reason. The loop starts at 1, so a stored 3
    // reads suffixes 1 and 2, and a stored 1000 stops after suffix 63.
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
    // The render's buffers are only marked here, since a render may be using them;
    // takeRenderSnapshot releases them when the next render starts.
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
    // Undoing a mapping is the same scaling with the two pictures exchanged.
    mapGeometry (to, from);
}

//==============================================================================
BlackWhite::RenderSnapshot BlackWhite::takeRenderSnapshot()
{
    // Reading and clearing the mark is one atomic step, so a mark set after this point is kept for
    // the next render instead of being lost.
    if (renderBuffersStale.exchange (false))
    {
        for (auto& buffer : maskBuffers)
            buffer.reset();

        localContrastWorkspace.release();
        blurWorkspace.release();
        keptGrain = {};
    }

    RenderSnapshot snapshot;
    // Started before anything else is copied, to give the load as much time as possible beside the
    // earlier passes. Only applyGrain waits for it.
    snapshot.grain = startGrainTextureLoad();

    std::optional<std::uint32_t> seed;
    {
        const std::scoped_lock lock (getFieldLock());
        snapshot.parameters = parameters;
        seed = ditherSeed;
    }

    snapshot.spotlights = copyEllipses();
    // With a seed set, renders repeat the same dither; otherwise each render gets a fresh seed.
    snapshot.ditherSeed = seed.has_value() ? *seed : corvane::freshDitherSeed();
    return snapshot;
}

// Gives back the memory a large render needed. Pictures of up to previewPixels keep their buffers,
// so repeated previews need not allocate them again.
void BlackWhite::releaseLargePlanes (const SxImageRgbaBytes& picture, bool rowsToo) noexcept
{
    if (picture.getNumPixels() > previewPixels)
    {
        for (auto& buffer : maskBuffers)
            buffer.reset();

        localContrastWorkspace.release();

        if (rowsToo)
            blurWorkspace.release();
    }
}

// Runs on every way out of the render. The spent input belongs to the caller, so neither the
// pointer nor the bytes lent to the workspace may remain after the render.
BlackWhite::RenderScope::~RenderScope()
{
    owner.spentInput = nullptr;
    owner.lendSpentInput (false);
    owner.releaseLargePlanes (picture, true);
}

// Returns the kept buffer if its size still fits, with whatever it last held, so callers must not
// expect it to be cleared. The index is not checked.
SxImageAlphaByte* BlackWhite::getMaskBuffer (int index, int width, int height)
{
    auto& buffer = maskBuffers[index];

    if (buffer == nullptr || buffer->getWidth() != width || buffer->getHeight() != height)
    {
        // The old buffer is freed before the new one is allocated, so the two never take up memory
        // together.
        buffer.reset();
        buffer.reset (new SxImageAlphaByte (width, height));
    }

    return buffer.get();
}

// One more than previewPixels, so that this test with >= starts at the same picture size as the >
// in releaseLargePlanes.
std::atomic<std::size_t> BlackWhite::overwritingFromPixels { BlackWhite::previewPixels + 1 };

bool BlackWhite::rendersOverItself (const SxImageRgbaBytes& picture) noexcept
{
    return picture.getNumPixels() >= overwritingFromPixels.load();
}

namespace
{
bool isOpaque (const SxImageRgbaBytes& picture)
{
    // The flag only ever goes from false to true, so relaxed reads are enough in the loop: a
    // thread that sees it late merely scans a few more rows.
    std::atomic<bool> translucent { false };
    const int width = picture.getWidth();

    corvane::parallelRows (picture.getHeight(), width, [&] (int begin, int end)
                           {
                                   for (int y = begin; y < end && ! translucent.load (std::memory_order_relaxed); ++y)
                                   {
                                       const auto* row = picture.getLinePointer (y);
                                       std::uint8_t all = 255;

                                       // ANDing the alphas leaves 255 only if each one is 255: a
                                       // single 254 turns the result into 254. This avoids a
                                       // branch per pixel.
                                       for (int x = 0; x < width; ++x)
                                           all &= row[x].a;

                                       if (all != 255)
                                           translucent = true;
                                   } });

    return ! translucent.load();
}
} // namespace

// Decides whether the caller's input may serve as a work picture. It must be a separate picture of
// the output's size, and the request must allow overwriting it. It must also be opaque, because
// its alpha is lost once it is written over and finishAlpha could not copy it back. That scan
// comes last, as it reads the whole picture.
void BlackWhite::spendInput (const LayerRenderRequest& request, const SxImageRgbaBytes& out)
{
    auto* in = request.inputImage;
    const bool spendable = request.inputMayBeOverwritten && in != nullptr && in != &out && rendersOverItself (out)
                           && in->getWidth() == out.getWidth() && in->getHeight() == out.getHeight();

    spentInput = spendable && isOpaque (*in) ? in : nullptr;
}

void BlackWhite::lendSpentInput (bool lend) noexcept
{
    auto* bytes = lend && spentInput != nullptr ? reinterpret_cast<std::uint8_t*> (spentInput->getData()) : nullptr;
    // The size is in bytes, four per pixel: a 100 x 100 picture lends 40000. Null and 0 take the
    // loan back.
    localContrastWorkspace.lendLuminanceBytes (bytes, bytes != nullptr ? spentInput->getNumPixels() * 4 : 0);
}

void BlackWhite::finishAlpha (SxImageRgbaBytes& out, const SxImageRgbaBytes& in)
{
    if (spentInput == nullptr)
    {
        out.copyAlphaFrom (&in);
        return;
    }

    spentInput = nullptr;
    // The spent input no longer holds its own alpha, but it was only accepted because it was fully
    // opaque, so full alpha is the same result.
    out.raiseAlpha (1.0f);
}

// The spent input stands in for the work image, which saves a large render from allocating another
// picture of the same size.
SxImageRgbaBytes* BlackWhite::workFor (const LayerRenderRequest& request)
{
    if (spentInput != nullptr)
        return spentInput;

    prepareWorkImage (request);
    return getWorkImage();
}

// Chooses where the first unsharp pass writes. Getting the output itself back means that both
// passes run in place, or that neither does when the amount is 0.
SxImageRgbaBytes* BlackWhite::prepareUnsharpSource (const LayerRenderRequest& request, SxImageRgbaBytes* out, float amount)
{
    // An amount of 0 leaves every byte as it is; a large picture is masked over itself
    // unless it has its spent input to go through.
    if (amount == 0.0f || (rendersOverItself (*out) && spentInput == nullptr))
        return out;

    return workFor (request);
}

void BlackWhite::applyUnsharpMask (const LayerRenderRequest& request, SxImageRgbaBytes* out, const SxImageRgbaBytes* source, float amount)
{
    if (amount == 0.0f)
        return;

    const float radius = BlackWhiteRadii::forScale (request.scale).unsharpMask;

    if (source == out)
        corvane::unsharpMaskBoxInPlace (*out, radius, amount, getBlurWorkspace());
    else
        corvane::unsharpMaskBox (out, source, radius, amount);
}

void BlackWhite::applyGreyToneAndCurve (const RenderSnapshot& snapshot, SxImageRgbaBytes* dst, const SxImageRgbaBytes* src, float weightRed, float weightGreen, float weightBlue)
{
    const auto& p = snapshot.parameters;
    corvane::greyTintAndCurve (dst,
                               src,
                               weightRed,
                               weightGreen,
                               weightBlue,
                               corvane::blackWhiteRender::greyAmount (p.saturationOutsideStrength),
                               p.toneColor,
                               corvane::blackWhiteRender::toningStrength (p.toneColorStrength),
                               corvane::blackWhiteRender::brightness (p.brightnessStrength, p.contrastOutsideStrength),
                               corvane::blackWhiteRender::contrast (p.contrastOutsideStrength));
}

void BlackWhite::applySpotlights (const RenderSnapshot& snapshot, SxImageRgbaBytes* out)
{
    // Kept only for a single spotlight; with none or several, singleEllipse keeps its previous
    // value. The darkening below works from the whole list in either case.
    if (snapshot.spotlights.size() == 1)
        singleEllipse = corvane::makeRenderedSpotlight (snapshot.spotlights.front());

    corvane::darkenOutsideSpotlights (out, snapshot.spotlights, snapshot.parameters.brightnessOutsideStrength, snapshot.ditherSeed);
}

// The sign of the strength picks the effect: below 0 softens, above 0 sharpens, and 0 leaves the
// picture alone. Each effect works in place on large pictures, through the spent input if there is
// one, and through work images otherwise.
void BlackWhite::applySoftenOrSharpen (const RenderSnapshot& snapshot, const LayerRenderRequest& request, SxImageRgbaBytes* out)
{
    const float v = snapshot.parameters.blurOutsideStrength;
    const auto radii = BlackWhiteRadii::forScale (request.scale);
    const bool overItself = rendersOverItself (*out);

    if (v < 0.0f)
    {
        if (overItself)
        {
            if (spentInput != nullptr)
                corvane::blendTowardFractionalBlur (*out, *spentInput, radii.soften, corvane::blackWhiteRender::softenBlend (v));
            else
                corvane::blendTowardFractionalBlur (*out, radii.soften, corvane::blackWhiteRender::softenBlend (v), getBlurWorkspace());
            return;
        }

        prepareWorkImage (request);
        prepareScratchImage (request);
        auto* blurred = getScratchImage();
        // The blur goes to the scratch image because the unblurred output is still needed: the
        // next line blends it toward the blurred copy.
        corvane::blurRgbaFractional (out, blurred, radii.soften, getWorkImage());
        out->blendImageToward (blurred, corvane::blackWhiteRender::softenBlend (v));
    }
    else if (v > 0.0f)
    {
        const auto amount = (double) corvane::blackWhiteRender::sharpenAmount (v);

        if (overItself && spentInput == nullptr)
        {
            corvane::sharpenGaussianInPlace (*out, (double) radii.sharpen, amount, getBlurWorkspace());
            return;
        }

        corvane::sharpenGaussianThrough (*out, *workFor (request), (double) radii.sharpen, amount);
    }
}

void BlackWhite::applyGrain (const RenderSnapshot& snapshot, const LayerRenderRequest& request, SxImageRgbaBytes* out)
{
    const float strength = corvane::blackWhiteRender::grainAmount (snapshot.parameters.grainStrength);

    if (! snapshot.grain.valid())
        return;
    // Waits here if the texture is still loading. The reference stays valid as long as the
    // snapshot holds the future.
    const auto& grain = snapshot.grain.get();

    // Without a texture there is no grain; strength 0 would add 0 to every byte.
    if (grain == nullptr || grain->isEmpty() || strength == 0.0f)
        return;

    // The texture stretched over the picture (bilinear at full resolution, box averages
    // otherwise) and added in the same pass, without a mask of the picture's size; a
    // preview keeps the stretched texture for the next render of the same texture.
    if (rendersOverItself (*out))
    {
        corvane::applyGrainTexture (out, *grain, request.fullResolution, strength);
        return;
    }

    auto& kept = keptGrain;
    // Comparing addresses is enough to recognize the texture: the kept entry holds a reference, so
    // its address cannot be reused by another one. Strength is not compared because it is applied
    // when the grain is added, so a change of strength reuses the mask.
    if (kept.texture.get() != grain.get() || kept.bilinear != request.fullResolution || kept.mask == nullptr
        || kept.mask->getWidth() != out->getWidth() || kept.mask->getHeight() != out->getHeight())
    {
        kept = {};
        corvane::Retained<SxImageAlphaByte> mask (SxImageAlphaByte::create (out->getWidth(), out->getHeight()));

        // Without room to keep it, the texture is stretched as it is added: the same bytes.
        if (mask == nullptr || ! corvane::stretchGrainTexture (*grain, request.fullResolution, *mask))
        {
            corvane::applyGrainTexture (out, *grain, request.fullResolution, strength);
            return;
        }

        kept = { corvane::retainShared (grain.get()), std::move (mask), request.fullResolution };
    }

    corvane::applyGrainTexture (out, *kept.mask, request.fullResolution, strength);
}

//==============================================================================
void BlackWhite::render (const LayerRenderRequest& request)
{
    Layer::render (request);

    auto* out = getOutputImage();
    const auto* in = request.inputImage;

    if (out == nullptr || in == nullptr || in->isEmpty())
        return;

    // Declared before the snapshot, so it is destroyed after it: the texture thread has finished
    // by the time the buffers are released.
    const RenderScope scope (*this, *out);
    const auto snapshot = takeRenderSnapshot();
    const auto& p = snapshot.parameters;
    const float k = p.contrastOutsideStrength;

    // The first pass reads the input itself: no copy first.
    applyGreyToneAndCurve (snapshot, out, in, p.redColorOutsideStrength, p.greenColorOutsideStrength, p.blueColorOutsideStrength);
    // Must follow the first pass, which still needs the input's pixels. From here on later passes
    // may overwrite the input.
    spendInput (request, *out);

    // Two passes of the box unsharp mask: over the output itself, or into the work picture
    // and back.
    auto* first = prepareUnsharpSource (request, out, k);
    applyUnsharpMask (request, first, out, k);
    // The second pass brings the result back into the output, so dropping one of the two would
    // leave it in the work picture. It is weaker: a strength of 0.5 is followed by 0.15.
    applyUnsharpMask (request, out, first, k * 0.3f);

    applySpotlights (snapshot, out);
    applySoftenOrSharpen (snapshot, request, out);
    applyGrain (snapshot, request, out);
    // The output has the input's transparency: the first pass carried it already (a
    // second multiply would square it), and spotlights over translucent pixels raise it.
    finishAlpha (*out, *in);
}

#include "PresetThumbnailThread.h"

#include "effects/BlackWhite.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "effects/PresetThumbnails.h"
#include "effects/StaticImageLayer.h"
#include "image/ParallelRows.h"
#include "image/SxContainerFile.h"
#include "presets/PresetImageList.h"

#include <span>
#include <vector>

namespace
{
// Every thread gets a new number; only the one of the thread that exists delivers.
std::atomic<juce::uint32> generationCounter { 0 };
std::atomic<juce::uint32> liveGeneration { 0 };

// The same spotlight dither for every thumbnail, so a preset always looks the same.
constexpr std::uint32_t thumbnailDitherSeed = 1u;

class PresetThumbnailMessage : public juce::CallbackMessage
{
public:
    PresetThumbnailMessage (juce::Component::SafePointer<PresetImageList> target, juce::uint32 generationOfThread, juce::File presetFile, corvane::Retained<SxImageRgbaBytes> picture)
        : strip (std::move (target)), generation (generationOfThread), preset (std::move (presetFile)), thumbnail (std::move (picture))
    {
    }

    void messageCallback() override
    {
        if (! RenderPresetImagePreviewsThread::isLiveGeneration (generation))
            return;

        if (auto* list = strip.getComponent())
        {
            list->addRenderedPreview (preset, thumbnail.get());
            list->repaint();
        }
    }

private:
    juce::Component::SafePointer<PresetImageList> strip;
    const juce::uint32 generation;
    const juce::File preset;
    corvane::Retained<SxImageRgbaBytes> thumbnail;
};

// A layer other than the black-and-white family: its own stack over the source.
corvane::Retained<SxImageRgbaBytes> renderWithStack (const Layer& effect, SxImageRgbaBytes& source, SxPropertySet& preset)
{
    auto instance = effect.createInstance();
    if (instance == nullptr)
        return nullptr;

    PresetRenderingLayerCallback owner (corvane::presetThumbnailScale, &source);
    auto* layer = instance.get();
    LayerManager stack;
    stack.setCallback (&owner);
    stack.appendLayer (new StaticImageLayer (&source));
    layer->setLayerCallback (&owner);
    stack.setEffectLayer (instance.release(), true);

    if (preset.getAllProperties().size() > 0)
        layer->loadSettings (preset, { false, true, false });

    layer->setNeedsRender (true);

    LayerRenderRequest request;
    request.scale = corvane::presetThumbnailScale;
    request.thumbnailRender = true;
    stack.setPendingRequest (request);

    return corvane::Retained<SxImageRgbaBytes> (stack.render (nullptr, false, true));
}

// The multi-layer configuration: the effect with random parameters over the picture,
// then a layer preset's layers on top of it, or an effect preset's whole stack in its
// place. Everything in the stack reports to its own owner, and loads isolated.
corvane::Retained<SxImageRgbaBytes> renderLayerStack (const Layer& effect, SxImageRgbaBytes& source, SxPropertySet& preset, bool layerPreset)
{
    auto instance = effect.createInstance();
    if (instance == nullptr)
        return nullptr;

    PresetRenderingLayerCallback owner (corvane::presetThumbnailScale, &source);
    LayerManager stack;
    stack.setCallback (&owner);
    stack.appendLayer (new StaticImageLayer (&source));

    instance->setLayerCallback (&owner);
    instance->randomizeParameters();
    stack.appendLayer (instance.release());

    const LayerSettingsOptions isolated { false, true, false };
    if (preset.getAllProperties().size() > 0)
    {
        if (layerPreset)
            stack.loadPreset (preset, &owner, isolated);
        else
            stack.loadDocument (preset, &owner, isolated, false);
    }

    for (auto* layer : stack.getLayers())
        if (auto* family = dynamic_cast<BlackWhite*> (layer))
            family->setDitherSeed (thumbnailDitherSeed);

    stack.invalidateAll();

    LayerRenderRequest request;
    request.scale = corvane::presetThumbnailScale;
    request.thumbnailRender = true;
    stack.setPendingRequest (request);

    return corvane::Retained<SxImageRgbaBytes> (stack.render (nullptr, false, true));
}
} // namespace

RenderPresetImagePreviewsThread::RenderPresetImagePreviewsThread (corvane::PresetThumbnailJob newJob, PresetImageList* target)
    : juce::Thread ({}), job (std::move (newJob)), strip (target), generation (++generationCounter)
{
    liveGeneration.store (generation);
}

RenderPresetImagePreviewsThread::~RenderPresetImagePreviewsThread()
{
    stopThread (-1);

    // Messages still queued for this thread must not deliver.
    auto expected = generation;
    liveGeneration.compare_exchange_strong (expected, 0u);
}

bool RenderPresetImagePreviewsThread::isLiveGeneration (juce::uint32 generationOfThread) noexcept
{
    return generationOfThread != 0 && liveGeneration.load() == generationOfThread;
}

void RenderPresetImagePreviewsThread::post (const juce::File& preset, corvane::Retained<SxImageRgbaBytes> thumbnail)
{
    if (thumbnail == nullptr)
        return;

    (new PresetThumbnailMessage (strip, generation, preset, std::move (thumbnail)))->post();
    posted.fetch_add (1);
}

void RenderPresetImagePreviewsThread::run()
{
    // Thumbnails are a convenience: without memory for them the strip shows fewer, and
    // the program goes on.
    try
    {
        renderJob();
    }
    catch (const std::bad_alloc&)
    {
    }
}

void RenderPresetImagePreviewsThread::renderJob()
{
    if (job.picture == nullptr || job.picture->isEmpty() || job.effect == nullptr)
        return;

    // The presets still without a preview, and what each of them holds.
    std::vector<juce::File> files;
    std::vector<SxPropertySet> sets;

    for (const auto& file : job.presetFiles)
    {
        // Layer presets need a stack of several layers: only the multi-layer
        // configuration renders them.
        if ((corvane::isLayerPresetFile (file) && ! job.multiLayer) || job.renderedPaths.contains (file.getFullPathName()))
            continue;

        if (threadShouldExit())
            return;

        // A file that gives nothing is rendered with the effect's own settings; plain
        // text would only mark the layer for rendering, which a new stack is anyway.
        SxPropertySet set;
        juce::StringArray lines;
        corvane::container::readPresetFile (file, set, lines);
        files.push_back (file);
        sets.push_back (std::move (set));
    }

    if (files.empty())
        return;

    SxImageRgbaBytes source (*job.picture);
    const auto last = (float) corvane::presetThumbnailSide - 1.0f;
    source.scaleToCover (0.0f, 0.0f, last, last, 1);

    const auto* family = job.multiLayer ? nullptr : dynamic_cast<const BlackWhite*> (job.effect.get());
    // One preset per pool thread, a pool's worth at a time, so a stop waits for at most
    // one round of renders.
    const size_t round = family != nullptr ? (size_t) juce::jmax (1, corvane::getRowBandThreadCount()) : 1;

    for (size_t first = 0; first < files.size(); first += round)
    {
        if (threadShouldExit())
            return;

        const size_t count = juce::jmin (round, files.size() - first);
        std::vector<corvane::Retained<SxImageRgbaBytes>> thumbnails;

        if (family != nullptr)
            thumbnails = corvane::renderPresetThumbnails (*family, source, std::span<const SxPropertySet> (sets.data() + first, count), corvane::presetThumbnailScale, thumbnailDitherSeed);
        else if (job.multiLayer)
            thumbnails.push_back (renderLayerStack (*job.effect, source, sets[first], corvane::isLayerPresetFile (files[first])));
        else
            thumbnails.push_back (renderWithStack (*job.effect, source, sets[first]));

        for (size_t i = 0; i < thumbnails.size(); ++i)
        {
            // Asked to stop: what is rendered is dropped, nothing more is posted.
            if (threadShouldExit())
                return;

            post (files[first + i], std::move (thumbnails[i]));
        }
    }
}

bool corvane::isLayerPresetFile (const juce::File& file)
{
    return file.getFileExtension().equalsIgnoreCase (".prel") || file.getParentDirectory().getFileName() == "Layer_Presets";
}

#include "effects/PresetThumbnails.h"

#include "effects/BlackWhite.h"
#include "effects/LayerManager.h"
#include "effects/StaticImageLayer.h"
#include "image/ParallelRows.h"

#include <memory>
#include <new>

namespace corvane
{
Retained<SxImageRgbaBytes> renderPresetThumbnail (const BlackWhite& effect,
                                                  SxImageRgbaBytes& source,
                                                  const SxPropertySet& preset,
                                                  float renderScale,
                                                  std::uint32_t ditherSeed)
{
    auto instance = effect.createInstance();
    auto* layer = dynamic_cast<BlackWhite*> (instance.get());

    if (layer == nullptr || source.isEmpty())
        return nullptr;

    LayerManager stack;
    stack.appendLayer (new StaticImageLayer (&source));
    stack.setEffectLayer (instance.release(), true);

    // Isolated: the preset's spotlights stay with this layer, and no control is refreshed.
    layer->loadSettings (preset, { false, true, false });
    layer->setDitherSeed (ditherSeed);
    layer->setNeedsRender (true);

    LayerRenderRequest request;
    request.scale = renderScale;
    request.thumbnailRender = true;
    stack.setPendingRequest (request);

    return Retained<SxImageRgbaBytes> (stack.render (nullptr, false, true));
}

std::vector<Retained<SxImageRgbaBytes>> renderPresetThumbnails (const BlackWhite& effect,
                                                                SxImageRgbaBytes& source,
                                                                std::span<const SxPropertySet> presets,
                                                                float renderScale,
                                                                std::uint32_t ditherSeed)
{
    std::vector<Retained<SxImageRgbaBytes>> thumbnails (presets.size());
    const auto count = (int) presets.size();

    // One band per preset: a whole small render per thread beats splitting each
    // thumbnail's rows over the cores, whose bands are too short to pay for the wake-ups.
    forEachRowBand (
        count,
        1,
        [&] (int begin, int end)
        {
            for (int i = begin; i < end; ++i)
            {
                // A preset whose render runs out of memory gets no thumbnail; the others
                // still try, and may find the memory it could not.
                try
                {
                    thumbnails[(size_t) i] = renderPresetThumbnail (effect, source, presets[(size_t) i], renderScale, ditherSeed);
                }
                catch (const std::bad_alloc&)
                {
                }
            }
        },
        count);

    return thumbnails;
}

} // namespace corvane

// The twenty factory presets of each effect rendered as 300 x 300 thumbnails from the
// working picture (1301 x 975), each through a layer stack of its own: one preset after
// the other on the calling thread (each render's rows spread over the cores), and one
// preset per pool thread. "cold" starts every iteration without a decoded grain texture,
// as the first thumbnails after start-up do; "warm" keeps what earlier iterations decoded.

#include "BenchPictures.h"
#include "effects/BlackWhite.h"
#include "effects/CorvaneBlackWhite.h"
#include "effects/CorvaneInfrared.h"
#include "effects/FactoryPresets.h"
#include "effects/GrainTextures.h"
#include "effects/PresetThumbnails.h"
#include "image/ContentPackBuilder.h"
#include "image/PictureLoading.h"
#include "image/SxContentPack.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int thumbnailSide = 300;
constexpr float thumbnailScale = (float) thumbnailSide / 1024.0f;

std::unique_ptr<SxImageRgbaBytes> makeWorkingPicture() { return benchpictures::makePhoto (1301, 975); }

const SxImageRgbaBytes& getWorkingPicture()
{
    static const auto picture = makeWorkingPicture();
    return *picture;
}

// The generated grain textures (the same the build packs). Making them takes seconds
// (minutes under callgrind), so a pack left by an earlier run is used again.
std::shared_ptr<const corvane::ContentPack> getGrainPack()
{
    static const auto pack = []
    {
        const juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("corvane-bench-thumbnail-grains.bin");
        auto existing = corvane::ContentPack::read (file);

        if (existing.getItemCount (corvane::grainPackName) == corvane::getGeneratedGrainCount())
            return std::make_shared<const corvane::ContentPack> (std::move (existing));

        corvane::ContentPackBuilder builder (1);
        corvane::addGrainTexturesToPack (builder);
        builder.writeTo (file);
        return std::make_shared<const corvane::ContentPack> (corvane::ContentPack::read (file));
    }();
    return pack;
}

std::vector<SxPropertySet> loadPresets (corvane::FactoryPresetSet which)
{
    const auto& table = corvane::getFactoryPresetTable (which);
    std::vector<SxPropertySet> presets;

    for (int i = 1; i < table.count; i += 2)
    {
        const auto& entry = table.entries[i];
        const auto xml = juce::parseXML (juce::String::fromUTF8 (*entry.data, entry.size));
        SxPropertySet set;
        set.fromXml (xml.get());
        presets.push_back (set);
    }

    return presets;
}

std::unique_ptr<BlackWhite> makeEffect (int index)
{
    switch (index)
    {
        case 1:
            return std::make_unique<CorvaneBlackWhite>();
        case 2:
            return std::make_unique<CorvaneInfrared>();
        default:
            return std::make_unique<BlackWhite>();
    }
}

const corvane::FactoryPresetSet presetSets[] = { corvane::FactoryPresetSet::blackWhite, corvane::FactoryPresetSet::corvane, corvane::FactoryPresetSet::infrared };

void renderThumbnails (benchmark::State& state, bool parallel, bool cold)
{
    const auto effectIndex = (int) state.range (0);
    const auto pack = getGrainPack();
    corvane::useGrainTexturePack (pack);

    const auto& working = getWorkingPicture();
    static const std::vector<SxPropertySet> presetLists[] = { loadPresets (presetSets[0]), loadPresets (presetSets[1]), loadPresets (presetSets[2]) };
    const auto& presets = presetLists[effectIndex];
    const auto effect = makeEffect (effectIndex);

    const auto renderAll = [&]
    {
        SxImageRgbaBytes source (working);
        source.scaleToCover (0.0f, 0.0f, (float) thumbnailSide - 1.0f, (float) thumbnailSide - 1.0f, 1);

        std::vector<corvane::Retained<SxImageRgbaBytes>> thumbnails;

        if (parallel)
        {
            thumbnails = corvane::renderPresetThumbnails (*effect, source, presets, thumbnailScale, 1u);
        }
        else
        {
            for (const auto& preset : presets)
                thumbnails.push_back (corvane::renderPresetThumbnail (*effect, source, preset, thumbnailScale, 1u));
        }

        benchmark::DoNotOptimize (thumbnails.data());
        benchmark::ClobberMemory();
    };

    // Warm: the textures the presets use are decoded before the clock starts.
    if (! cold)
        renderAll();

    for (auto _ : state)
    {
        if (cold)
        {
            state.PauseTiming();
            corvane::useGrainTexturePack (pack); // a fresh pack: nothing decoded yet
            state.ResumeTiming();
        }

        renderAll();
    }

    state.SetItemsProcessed (state.iterations() * (std::int64_t) presets.size());
    corvane::useGrainTexturePack (nullptr);
}

const bool registered = []
{
    for (const bool parallel : { false, true })
        for (const bool cold : { true, false })
        {
            const std::string name = std::string ("PresetThumbnails/") + (parallel ? "perThread" : "oneByOne") + (cold ? "/cold" : "/warm");
            benchmark::RegisterBenchmark (name.c_str(), [parallel, cold] (benchmark::State& s)
                                          { renderThumbnails (s, parallel, cold); })
                ->ArgName ("effect")
                ->DenseRange (0, 2)
                ->Unit (benchmark::kMillisecond)
                ->MeasureProcessCPUTime()
                ->UseRealTime();
        }
    return true;
}();

} // namespace

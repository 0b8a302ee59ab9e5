// The twenty factory presets of each effect turned into 300 x 300 thumbnails by the
// preset-thumbnail thread itself, as the strip asks for them: from the start of the
// thread, through reading the preset files and rendering, to its last posted
// thumbnail (waited for by joining the thread). No message loop runs, so the posted
// thumbnails are dropped at once instead of being shown. Beside PresetThumbnails/*,
// which render the same presets without files or thread.

#include "BenchPictures.h"

#include "app/PresetThumbnailThread.h"
#include "effects/BlackWhite.h"
#include "effects/CorvaneBlackWhite.h"
#include "effects/CorvaneInfrared.h"
#include "effects/FactoryPresets.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
const corvane::FactoryPresetSet presetSets[] = { corvane::FactoryPresetSet::blackWhite, corvane::FactoryPresetSet::corvane, corvane::FactoryPresetSet::infrared };

std::unique_ptr<Layer> makeEffect (int index)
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

// The effect's factory presets as the installer leaves them, in a folder of their own.
juce::Array<juce::File> writeFactoryPresets (const juce::File& folder, corvane::FactoryPresetSet which)
{
    folder.deleteRecursively();
    folder.createDirectory();

    const auto& table = corvane::getFactoryPresetTable (which);
    juce::Array<juce::File> files;

    // The table alternates thumbnail and preset.
    for (int i = 1; i < table.count; i += 2)
    {
        const auto& entry = table.entries[i];
        const auto file = folder.getChildFile ("Preset " + juce::String (files.size() + 1) + ".pre");
        file.replaceWithData (*entry.data, (size_t) entry.size);
        files.add (file);
    }

    return files;
}

void renderThroughThread (benchmark::State& state)
{
    const auto effectIndex = (int) state.range (0);
    benchpictures::useGeneratedGrains();

    const corvane::Retained<SxImageRgbaBytes> working (benchpictures::makePhoto (1301, 975).release());
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("corvane-bench-thumbnail-thread");
    const auto presets = writeFactoryPresets (folder, presetSets[effectIndex]);
    const auto effect = makeEffect (effectIndex);

    int posted = 0;
    const auto runOnce = [&]
    {
        corvane::PresetThumbnailJob job;
        job.presetFiles = presets;
        job.effect = effect->createInstance();
        job.picture = corvane::retainShared (working.get());

        RenderPresetImagePreviewsThread thread (std::move (job), nullptr);
        thread.startThread();
        thread.waitForThreadToExit (-1);
        posted = thread.getPostedCount();
    };

    // The grain textures the presets use are decoded before the clock starts.
    runOnce();

    for (auto _ : state)
        runOnce();

    if (posted != presets.size())
        state.SkipWithError ("not every preset gave a thumbnail");

    state.SetItemsProcessed (state.iterations() * (std::int64_t) presets.size());
    folder.deleteRecursively();
}

const bool registered = []
{
    benchmark::RegisterBenchmark ("PresetThumbnails/thread", renderThroughThread)
        ->ArgName ("effect")
        ->DenseRange (0, 2)
        ->Unit (benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
    return true;
}();

} // namespace

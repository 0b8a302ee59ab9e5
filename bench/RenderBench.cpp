// The render road of the three effects as the program drives it:
//  - Preview/<effect>/presets, /random: the working size (1301 x 975), each iteration the
//    next of 20 layers (the factory presets, or settings drawn at random), each layer
//    keeping its buffers between renders as it does between slider moves;
//  - Preview/<effect>/draws: 200 draws of random settings, one render each through one
//    layer (the grain textures decoded before), with the median, the 99th percentile and
//    the slowest render; the slowest draws and their settings go to standard error. The
//    first draws that take a road for the first time make its buffers; the same 200 draws
//    again (*_again_ms) show the renders once every road has them;
//  - Full/<effect>: 24 MP at the first factory preset through a fresh layer, as a batch
//    renders (buffers allocated and first touched, the grain loaded, inside the timing);
//  - Renders/<effect>/presets, /random: the same renders, a fixed count of them, for
//    instruction counts under callgrind (repeatable on a loaded machine);
//  - PerMegapixel/<effect>/<MP>: ms per megapixel at 1, 6, 24 and 48 MP, buffers kept.
//  - FirstTouch96MB: a fresh 24 MP buffer allocated, written once in row bands on every
//    core and freed: calloc against mapped buffers with and without huge pages, the
//    three interleaved in each iteration; counters are the medians in ms.
// Counters: peak_RSS_MiB is the peak resident size of the process during the case
// (getrusage ru_maxrss, its high-water mark reset when the case starts).

#include "BenchPictures.h"
#include "effects/BlackWhite.h"
#include "effects/CorvaneBlackWhite.h"
#include "effects/CorvaneInfrared.h"
#include "effects/FactoryPresets.h"
#include "effects/GrainTextures.h"
#include "effects/RandomSources.h"
#include "image/ContentPackBuilder.h"
#include "image/ParallelRows.h"
#include "image/PictureLoading.h"
#include "image/SxContentPack.h"
#include "image/SxPropertySet.h"
#include "platform/LargeBuffers.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

// Under callgrind (--instr-atstart=no) the Renders cases count only the renders.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using benchpictures::makePhoto;
using benchpictures::useGeneratedGrains;

// Starts a new peak for ru_maxrss (Linux: "5" to clear_refs resets the high-water mark),
// so each case reports its own; where that is refused, the peak is the process's.
void resetPeakResident()
{
    if (auto* f = std::fopen ("/proc/self/clear_refs", "w"))
    {
        std::fputs ("5", f);
        std::fclose (f);
    }
}

double peakResidentMiB()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_maxrss / 1024.0;
}

class PictureCallback : public LayerCallback
{
public:
    explicit PictureCallback (SxImageRgbaBytes* p) : picture (p) {}
    SxImageRgbaBytes* getSourceImage() override { return picture; }

private:
    SxImageRgbaBytes* picture;
};

struct Effect
{
    const char* name;
    corvane::FactoryPresetSet presets;
    std::function<std::unique_ptr<BlackWhite>()> make;
};

const Effect effects[] = {
    { "BlackWhite", corvane::FactoryPresetSet::blackWhite, []
      { return std::make_unique<BlackWhite>(); } },
    { "CorvaneBlackWhite", corvane::FactoryPresetSet::corvane, []
      { return std::make_unique<CorvaneBlackWhite>(); } },
    { "CorvaneInfrared", corvane::FactoryPresetSet::infrared, []
      { return std::make_unique<CorvaneInfrared>(); } },
};

SxPropertySet presetSettings (const Effect& effect, int number)
{
    const auto& table = corvane::getFactoryPresetTable (effect.presets);
    const auto name = juce::String (table.prefix) + " " + juce::String (number).paddedLeft ('0', 2) + ".pre";
    const auto resource = corvane::findPresetResource (table, name);
    SxPropertySet set;
    const auto xml = juce::parseXML (juce::String::fromUTF8 ((const char*) resource.data, resource.size));
    set.fromXml (xml.get());
    return set;
}

// A layer with factory preset `number` (1 .. 20), or with random settings for 0.
std::unique_ptr<BlackWhite> makeLayer (const Effect& effect, PictureCallback& callback, int number, int seed)
{
    auto layer = effect.make();
    layer->setLayerCallback (&callback);

    if (number > 0)
    {
        layer->loadSettings (presetSettings (effect, number), { false, true, false });
    }
    else
    {
        corvane::seedSharedRandom (seed);
        layer->randomizeParameters();
        layer->resetToolState();
    }

    layer->setDitherSeed (1u);
    return layer;
}

LayerRenderRequest requestFor (SxImageRgbaBytes& photo, bool fullResolution)
{
    LayerRenderRequest request;
    request.scale = (float) std::max (photo.getWidth(), photo.getHeight()) / 1024.0f;
    request.inputImage = &photo;
    request.baseImage = &photo;
    request.fullResolution = fullResolution;
    return request;
}

void renderOnce (BlackWhite& layer, LayerRenderRequest& request)
{
    layer.setNeedsRender (true);
    benchmark::DoNotOptimize (layer.getRenderedImage (request));
    benchmark::ClobberMemory();
}

void clearSharedSpotlights()
{
    const std::scoped_lock lock (BlackWhite::getSharedEllipsesLock());
    BlackWhite::getSharedEllipses().clear();
}

void preview (benchmark::State& state, const Effect& effect, bool presets)
{
    resetPeakResident();
    useGeneratedGrains();
    auto photo = makePhoto (1301, 975);
    PictureCallback callback (photo.get());
    std::vector<std::unique_ptr<BlackWhite>> layers;

    for (int i = 0; i < 20; ++i)
        layers.push_back (makeLayer (effect, callback, presets ? i + 1 : 0, 100 + i));

    auto request = requestFor (*photo, false);

    // Every layer renders once first: buffers and grain textures are in place, as after
    // the first render of a preview.
    for (auto& layer : layers)
        renderOnce (*layer, request);

    size_t next = 0;
    std::vector<double> renderMs;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        renderOnce (*layers[next++ % layers.size()], request);
        renderMs.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }

    // The goal is about a typical render: the median over the settings, beside the slowest.
    std::sort (renderMs.begin(), renderMs.end());
    state.counters["median_ms"] = renderMs.empty() ? 0.0 : renderMs[renderMs.size() / 2];
    state.counters["max_ms"] = renderMs.empty() ? 0.0 : renderMs.back();
    state.counters["peak_RSS_MiB"] = peakResidentMiB();
    layers.clear();
    clearSharedSpotlights();
}

// The render times of 200 random draws, each rendered once by the same layer as a preview
// does after "Randomize"; the grain textures are decoded first, as after their first use.
void previewDraws (benchmark::State& state, const Effect& effect)
{
    useGeneratedGrains();
    for (const auto& name : corvane::getGrainTextureNames())
        corvane::getSharedGrainTexture (name);

    auto photo = makePhoto (1301, 975);
    PictureCallback callback (photo.get());
    auto request = requestFor (*photo, false);
    auto layer = makeLayer (effect, callback, 0, 1);
    renderOnce (*layer, request);

    struct Draw
    {
        double ms;
        int seed;
        BlackWhiteParameters parameters;
    };
    std::vector<Draw> draws, again;
    const auto drawAll = [&] (std::vector<Draw>& into)
    {
        into.clear();

        for (int seed = 1000; seed < 1200; ++seed)
        {
            corvane::seedSharedRandom (seed);
            layer->randomizeParameters();
            layer->resetToolState();
            const auto start = std::chrono::steady_clock::now();
            renderOnce (*layer, request);
            into.push_back ({ std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count(), seed, layer->getParameters() });
        }

        std::sort (into.begin(), into.end(), [] (const Draw& a, const Draw& b)
                   { return a.ms < b.ms; });
    };

    for (auto _ : state)
    {
        drawAll (draws);
        state.PauseTiming();
        drawAll (again);
        state.ResumeTiming();
    }

    state.counters["median_ms"] = draws[draws.size() / 2].ms;
    state.counters["p99_ms"] = draws[draws.size() * 99 / 100 - 1].ms;
    state.counters["max_ms"] = draws.back().ms;
    state.counters["median_again_ms"] = again[again.size() / 2].ms;
    state.counters["p99_again_ms"] = again[again.size() * 99 / 100 - 1].ms;
    state.counters["max_again_ms"] = again.back().ms;

    for (size_t i = draws.size() - 3; i < draws.size(); ++i)
    {
        const auto& d = draws[i];
        const auto& p = d.parameters;
        std::fprintf (stderr, "  slow draw %s seed %d: %.2f ms (soften/sharpen %.2f, contrast %.2f, grain \"%s\" %.2f, tone %.2f)\n", effect.name, d.seed, d.ms, (double) p.blurOutsideStrength, (double) p.contrastOutsideStrength, p.grainFileName.toRawUTF8(), (double) p.grainStrength, (double) p.toneColorStrength);
    }

    layer.reset();
    clearSharedSpotlights();
}

// Four layers, each rendered once before and then in turn: short enough for callgrind, with
// the renders making most of the instructions.
void renders (benchmark::State& state, const Effect& effect, bool presets)
{
    useGeneratedGrains();
    auto photo = makePhoto (1301, 975);
    PictureCallback callback (photo.get());
    std::vector<std::unique_ptr<BlackWhite>> layers;

    for (int i = 0; i < 4; ++i)
        layers.push_back (makeLayer (effect, callback, presets ? i + 1 : 0, 100 + i));

    auto request = requestFor (*photo, false);

    for (auto& layer : layers)
        renderOnce (*layer, request);

    size_t next = 0;
    CALLGRIND_START_INSTRUMENTATION;

    for (auto _ : state)
        renderOnce (*layers[next++ % layers.size()], request);

    CALLGRIND_STOP_INSTRUMENTATION;

    layers.clear();
    clearSharedSpotlights();
}

void full (benchmark::State& state, const Effect& effect)
{
    resetPeakResident();
    useGeneratedGrains();
    auto photo = makePhoto (6000, 4000);
    PictureCallback callback (photo.get());
    auto request = requestFor (*photo, true);

    for (auto _ : state)
    {
        state.PauseTiming();
        auto layer = makeLayer (effect, callback, 1, 0);
        state.ResumeTiming();

        renderOnce (*layer, request);

        state.PauseTiming();
        layer.reset();
        state.ResumeTiming();
    }

    state.counters["peak_RSS_MiB"] = peakResidentMiB();
    clearSharedSpotlights();
}

void perMegapixel (benchmark::State& state, const Effect& effect)
{
    resetPeakResident();
    useGeneratedGrains();
    const int megapixels = (int) state.range (0);
    // 4:3 pictures of the given size.
    const int width = (int) std::lround (std::sqrt (megapixels * 1.0e6 * 4.0 / 3.0));
    const int height = (int) std::lround (megapixels * 1.0e6 / width);
    auto photo = makePhoto (width, height);
    PictureCallback callback (photo.get());
    auto request = requestFor (*photo, true);
    auto layer = makeLayer (effect, callback, 1, 0);
    renderOnce (*layer, request);

    for (auto _ : state)
        renderOnce (*layer, request);

    // A rate of megapixels per thousand iterations, inverted: milliseconds per megapixel.
    state.counters["ms_per_MP"] = benchmark::Counter ((double) state.iterations() * ((double) width * height / 1.0e6) / 1.0e3,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["peak_RSS_MiB"] = peakResidentMiB();
    layer.reset();
    clearSharedSpotlights();
}

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void firstTouch (benchmark::State& state)
{
    constexpr int rows = 4000;
    constexpr std::size_t rowBytes = 6000 * 4, bytes = rowBytes * rows;
    std::vector<double> times[3];
    int round = 0;

    for (auto _ : state)
    {
        for (int k = 0; k < 3; ++k)
        {
            const int variant = (k + round) % 3;
            const auto start = std::chrono::steady_clock::now();
            auto* buffer = static_cast<std::uint8_t*> (variant == 0 ? std::calloc (bytes, 1) : corvane::platform::mapZeroedBuffer (bytes, variant == 2));

            corvane::parallelRows (rows, 6000, [&] (int first, int end)
                                   { std::memset (buffer + rowBytes * (std::size_t) first, 1, rowBytes * (std::size_t) (end - first)); });
            benchmark::DoNotOptimize (buffer);

            if (variant == 0)
                std::free (buffer);
            else
                corvane::platform::unmapBuffer (buffer);

            times[variant].push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
        }

        ++round;
    }

    state.counters["calloc_ms"] = median (times[0]);
    state.counters["mapped_ms"] = median (times[1]);
    state.counters["mapped_huge_ms"] = median (times[2]);
}

const bool registered = []
{
    benchmark::RegisterBenchmark ("FirstTouch96MB", firstTouch)->Unit (benchmark::kMillisecond)->Iterations (30);

    for (const auto& effect : effects)
    {
        const std::string name (effect.name);
        benchmark::RegisterBenchmark (("Preview/" + name + "/presets").c_str(), [&effect] (benchmark::State& s)
                                      { preview (s, effect, true); })
            ->Unit (benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime()
            ->Repetitions (3)
            ->ReportAggregatesOnly (true);
        benchmark::RegisterBenchmark (("Preview/" + name + "/random").c_str(), [&effect] (benchmark::State& s)
                                      { preview (s, effect, false); })
            ->Unit (benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime()
            ->Repetitions (3)
            ->ReportAggregatesOnly (true);
        benchmark::RegisterBenchmark (("Preview/" + name + "/draws").c_str(), [&effect] (benchmark::State& s)
                                      { previewDraws (s, effect); })
            ->Unit (benchmark::kMillisecond)
            ->Iterations (1);
    }

    for (const auto& effect : effects)
        for (const bool presets : { true, false })
            benchmark::RegisterBenchmark (("Renders/" + std::string (effect.name) + (presets ? "/presets" : "/random")).c_str(), [&effect, presets] (benchmark::State& s)
                                          { renders (s, effect, presets); })
                ->Unit (benchmark::kMillisecond)
                ->Iterations (8);

    for (const auto& effect : effects)
        benchmark::RegisterBenchmark (("Full/" + std::string (effect.name)).c_str(), [&effect] (benchmark::State& s)
                                      { full (s, effect); })
            ->Unit (benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime()
            ->Iterations (5);

    for (const auto& effect : effects)
        benchmark::RegisterBenchmark (("PerMegapixel/" + std::string (effect.name)).c_str(), [&effect] (benchmark::State& s)
                                      { perMegapixel (s, effect); })
            ->Arg (1)
            ->Arg (6)
            ->Arg (24)
            ->Arg (48)
            ->Unit (benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime()
            ->Iterations (3);

    return true;
}();

} // namespace

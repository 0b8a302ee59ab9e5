// Renders of the three black-and-white effects at the working size (1301 x 975) and at
// 24 MP (6000 x 4000), every step switched on: grey conversion, toning, local contrast,
// one spotlight, soften, grain. The layer keeps its buffers between iterations, as it
// does between renders. Items per second are pixels.

#include "BenchPictures.h"
#include "effects/BlackWhite.h"
#include "effects/CorvaneBlackWhite.h"
#include "effects/CorvaneInfrared.h"
#include "effects/GrainTextures.h"
#include "effects/LocalContrast.h"
#include "image/ContentPackBuilder.h"
#include "image/PictureLoading.h"
#include "image/SxContentPack.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace
{
using benchpictures::makePhoto;
using benchpictures::useGeneratedGrains;

// The preset photograph enlarged to the size asked for.
// The generated grain textures, once per run.
void renderEffect (benchmark::State& state, const std::function<std::unique_ptr<BlackWhite>()>& make, bool fullResolution)
{
    // The grain pack is set up before the layer is made and rendered, because the parameters below
    // name a texture, Grain-03, by its file name. Repeated calls cost nothing more, since the pack
    // is built once per run.
    useGeneratedGrains();

    const int width = (int) state.range (0), height = (int) state.range (1);
    const auto photo = makePhoto (width, height);
    // One layer serves the whole timed loop. Making it inside the loop would add the cost of
    // filling its buffers to every iteration.
    auto layer = make();

    BlackWhiteParameters p;
    p.toneColor = { 255, 112, 84, 40 };
    p.toneColorStrength = 0.3f;
    p.grainFileName = "Grain-03";
    p.grainStrength = 0.3f;
    p.redColorOutsideStrength = 0.4f;
    p.greenColorOutsideStrength = 0.45f;
    p.blueColorOutsideStrength = 0.15f;
    p.saturationOutsideStrength = 1.0f;
    p.contrastOutsideStrength = 0.6f;
    p.brightnessOutsideStrength = 0.8f;
    p.blurOutsideStrength = -0.3f;
    p.brightnessStrength = 0.1f;
    layer->setParameters (p);
    layer->setDitherSeed (1u);

    {
        // The spotlight is centred and covers most of the picture: at 6000 x 4000 the centre is
        // (3000, 2000) and the radii are 2400 and 1800, so the ellipse stays inside the edges.
        // Fields are set before updateCache, so what it computes matches them.
        SpotlightEllipse spot;
        spot.center = SxPathPoint ((float) width * 0.5f, (float) height * 0.5f);
        spot.radius = SxPathPoint ((float) width * 0.4f, (float) height * 0.45f);
        spot.softness = 0.4;
        spot.updateCache();
        // The inner block ends the lock's life here, before the first render begins.
        const std::scoped_lock lock (layer->getEllipsesLock());
        layer->getEllipses() = { spot };
    }

    LayerRenderRequest request;
    // Larger side over 1024, so about 1.27 for 1301 x 975 and 5.86 for 6000 x 4000.
    request.scale = (float) std::max (width, height) / 1024.0f;
    // The request holds plain pointers, so photo must outlive the loop. Input and base are the
    // same picture.
    request.inputImage = photo.get();
    request.baseImage = photo.get();
    request.fullResolution = fullResolution;

    for (auto _ : state)
    {
        layer->render (request);
        benchmark::ClobberMemory();
    }

    // iterations() is 64-bit and comes first, so the whole product is computed in 64 bits: 90
    // iterations of 24 million pixels already exceed a 32-bit int.
    state.SetItemsProcessed (state.iterations() * width * height);

    // The shared list is static and outlives this layer. It is emptied under its own lock so that
    // the next benchmark starts without leftovers.
    const std::scoped_lock lock (BlackWhite::getSharedEllipsesLock());
    BlackWhite::getSharedEllipses().clear();
}

void registerEffect (const char* name, std::function<std::unique_ptr<BlackWhite>()> make)
{
    // make is captured by value, because the callback runs long after registerEffect has returned.
    benchmark::RegisterBenchmark ((std::string (name) + "/preview").c_str(), [make] (benchmark::State& s)
                                  { renderEffect (s, make, false); })
        ->Args ({ 1301, 975 })
        ->Unit (benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
    // The iteration count is fixed at 5, which bounds the time spent on the large picture instead
    // of letting the library choose.
    benchmark::RegisterBenchmark ((std::string (name) + "/full").c_str(), [make] (benchmark::State& s)
                                  { renderEffect (s, make, true); })
        ->Args ({ 6000, 4000 })
        ->Unit (benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime()
        ->Iterations (5);
}

void localContrastOnly (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    const auto photo = makePhoto (width, height);
    SxImageRgbaBytes work (width, height);
    corvane::LocalContrastWorkspace workspace;

    for (auto _ : state)
    {
        // The series writes its result over its input, so each iteration starts again from the
        // photograph. This copy is part of the measured time.
        work.copyFrom (photo.get());
        corvane::localContrastSeries (&work, &work, 0.4375f, 0.7f, 1.0f, 0.15f, 0.0f, workspace);
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * width * height);
}

// Initialising this constant runs the lambda before main, which is what registers the benchmarks.
// A further effect needs one more registerEffect call with its factory.
const bool registered = []
{
    registerEffect ("BlackWhite", []
                    { return std::make_unique<BlackWhite>(); });
    registerEffect ("CorvaneBlackWhite", []
                    { return std::make_unique<CorvaneBlackWhite>(); });
    registerEffect ("CorvaneInfrared", []
                    { return std::make_unique<CorvaneInfrared>(); });
    benchmark::RegisterBenchmark ("LocalContrastSeries", localContrastOnly)->Args ({ 1301, 975 })->Args ({ 6000, 4000 })->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
    return true;
}();

} // namespace

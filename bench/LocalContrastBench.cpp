// Local contrast alone, with the settings CorvaneBlackWhite passes at contrast 0.6, in
// place as the effect calls it, on the photograph after the effect's grey conversion: the
// working size (1301 x 975), 24 MP (6000 x 4000), and milliseconds per megapixel at 1, 6,
// 24 and 48 MP (3:2 pictures), which should stay flat. The third argument is the black and
// white strength: 1 (most presets) leaves grey pixels, 0.75 keeps some colour, which every
// pixel then has restored. The workspace is kept between iterations, as the layer keeps it
// between renders; "workspace_MB" is what it holds. The copy of the input before each run
// is not timed.

#include "BenchPictures.h"
#include "effects/BlackWhiteRenderConstants.h"
#include "effects/GreyAndContrast.h"
#include "effects/LocalContrast.h"
#include "image/PictureLoading.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace
{
using benchpictures::makePhoto;

void localContrast (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    const auto photo = makePhoto (width, height);
    const float strength = (float) state.range (2) * 0.01f;
    corvane::channelMixToGrey (photo.get(), photo.get(), 0.4f, 0.45f, 0.15f, corvane::blackWhiteRender::greyAmount (strength));
    SxImageRgbaBytes work (width, height);
    corvane::LocalContrastWorkspace workspace;

    double milliseconds = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        work.copyFrom (photo.get());
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        corvane::localContrastSeries (&work, &work, 0.4375f, 0.5f * 0.6f + 0.4f, 1.0f, 0.15f, 0.0f, workspace);
        milliseconds += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        benchmark::ClobberMemory();
    }

    const double megapixels = (double) width * (double) height * 1.0e-6;
    state.SetItemsProcessed (state.iterations() * width * height);
    state.counters["ms_per_MP"] = milliseconds / ((double) state.iterations() * megapixels);
    state.counters["workspace_MB"] = (double) workspace.getAllocatedBytes() * 1.0e-6;
}

const bool registered = []
{
    benchmark::RegisterBenchmark ("LocalContrast/preview", localContrast)->Args ({ 1301, 975, 100 })->Args ({ 1301, 975, 75 })->Unit (benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark ("LocalContrast/24MP", localContrast)->Args ({ 6000, 4000, 100 })->Args ({ 6000, 4000, 75 })->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);

    // 1, 6, 24 and 48 MP at 3:2.
    for (const double megapixels : { 1.0, 6.0, 24.0, 48.0 })
    {
        const auto height = (std::int64_t) std::lround (std::sqrt (megapixels * 1.0e6 / 1.5));
        const auto width = (std::int64_t) std::lround (megapixels * 1.0e6 / (double) height);
        benchmark::RegisterBenchmark ("LocalContrast/perMegapixel", localContrast)->Args ({ width, height, 100 })->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (megapixels > 10.0 ? 3 : 10);
    }

    return true;
}();

} // namespace

/*
 * Times the painterly filters on a synthetic photograph, and the crease renderer on bare float
 * planes. The photograph benchmarks hand runOnPhoto a lambda with the filter call; runOnPhoto owns
 * the pictures, the loop and the clock. Oil paint and creases also set the processor count for the
 * run, so that one thread can be compared with all. The argument functions list the combinations,
 * and the order of their values must match the state.range indices read by the benchmark they are
 * applied to.
 */
#include "BenchPictures.h"
#include "library/filters/ColourQuantising.h"
#include "library/filters/HalftoneScreens.h"
#include "library/filters/OilPaint.h"
#include "library/filters/PaperCreases.h"
#include "library/filters/SoftPaintTones.h"
#include "platform/CpuCount.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

using namespace corvane;

namespace
{
// The working size of the live picture and a 24-megapixel photograph.
void sizeArguments (benchmark::internal::Benchmark* b)
{
    for (const auto& size : { std::pair { 1301, 975 }, std::pair { 6000, 4000 } })
        b->Args ({ size.first, size.second });
}

// Each run starts from a fresh copy of the photograph, made outside the timing.
template <typename Op>
void runOnPhoto (benchmark::State& state, int width, int height, Op&& op)
{
    const auto photo = benchpictures::makePhoto (width, height);
    SxImageRgbaBytes work (width, height);

    for (auto _ : state)
    {
        state.PauseTiming();
        work.copyFrom (photo.get());
        state.ResumeTiming();
        // op gets the work copy, which it may change, and the untouched photograph, for filters
        // that read from a separate source.
        op (work, *photo);
        benchmark::ClobberMemory();
    }
}

std::unique_ptr<SxImageAlphaByte> roundBrush (int side)
{
    auto m = std::make_unique<SxImageAlphaByte> (side, side);
    // For side 32 the centre is 15.5. Pixel (1, 15) is 14.51 away and set to 255, but (0, 15) is
    // 15.51 away and gets 0, so the brush does not reach its outer rows and columns. With an odd
    // side it touches them: side 5 has (0, 2) exactly 2 from the centre.
    const float c = (float) (side - 1) * 0.5f;

    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            m->setValue (std::hypot ((float) x - c, (float) y - c) <= c ? 255 : 0, x, y);

    return m;
}

// Args: width, height, radius, threads (1 or 0 = one band per processor).
void BM_OilPaint (benchmark::State& state)
{
    const auto brush = roundBrush (32);
    const auto radius = (float) state.range (2);
    const int cpus = state.range (3) == 1 ? 1 : getCpuCount();
    // Has to be a named object: a temporary would be destroyed at the end of this line, before the
    // filter runs.
    const ScopedCpuCountOverride bands (cpus);
    runOnPhoto (state, (int) state.range (0), (int) state.range (1), [&] (SxImageRgbaBytes& p, const SxImageRgbaBytes&)
                { oilPaintFilterThreaded (&p, brush.get(), radius); });
}

void oilPaintArguments (benchmark::internal::Benchmark* b)
{
    // 5 combinations per thread setting, 10 runs. The largest picture is timed with radius 3 only.
    for (const int threads : { 1, 0 })
    {
        for (const int radius : { 3, 9, 19 })
            b->Args ({ 1301, 975, radius, threads });

        b->Args ({ 1500, 1000, 19, threads });
        b->Args ({ 6000, 4000, 3, threads });
    }
}

// Args: width, height, segments, threads.
void BM_PaperCreases (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1), count = (int) state.range (2);
    const int cpus = state.range (3) == 1 ? 1 : getCpuCount();
    const ScopedCpuCountOverride bands (cpus);
    // The sizes are multiplied as size_t, and heights is declared first since second takes its
    // length from it. At 6000 x 4000 each plane is 96 million bytes.
    std::vector<float> heights ((std::size_t) width * (std::size_t) height), second (heights.size());
    SxSegmentList segments;
    SxCreaseStyleList styles;

    for (int i = 0; i < count; ++i)
    {
        // Segments run from top to bottom and all cross in the middle of the picture: with 20 of
        // them, i = 5 goes from a quarter of the width to three quarters.
        const float t = (float) i / (float) count;
        segments.emplace_back (SxPathPoint (t * (float) width, 0.0f), SxPathPoint ((1.0f - t) * (float) width, (float) height));
        SxCreaseData style;
        // One style per segment, in the same order, with the two types alternating. Seeding by
        // index gives the same seeds in every run.
        style.mCreaseType = i % 2;
        style.mSeed = i;
        styles.push_back (style);
    }

    for (auto _ : state)
    {
        renderCreases ({ heights.data(), width, height }, { second.data(), width, height }, segments, styles, nullptr);
        benchmark::ClobberMemory();
    }
}

void creaseArguments (benchmark::internal::Benchmark* b)
{
    for (const auto& size : { std::pair { 1301, 975 }, std::pair { 6000, 4000 } })
        for (const int segments : { 20, 50 })
            for (const int threads : { 1, 0 })
                b->Args ({ size.first, size.second, segments, threads });
}

// Args: width, height, oversample.
void BM_Halftone (benchmark::State& state)
{
    const auto oversample = (int) state.range (2);
    // halftoneScreen takes the photograph first and the picture it writes second, the reverse of
    // softPaintTone.
    runOnPhoto (state, (int) state.range (0), (int) state.range (1), [&] (SxImageRgbaBytes& p, const SxImageRgbaBytes& photo)
                { halftoneScreen (&photo, &p, 8.0f, oversample, 1, 0); });
}

void halftoneArguments (benchmark::internal::Benchmark* b)
{
    for (const auto& size : { std::pair { 1301, 975 }, std::pair { 6000, 4000 } })
        for (const int oversample : { 1, 4 })
            b->Args ({ size.first, size.second, oversample });
}

void BM_SoftPaintTone (benchmark::State& state)
{
    runOnPhoto (state, (int) state.range (0), (int) state.range (1), [] (SxImageRgbaBytes& p, const SxImageRgbaBytes& photo)
                { softPaintTone (&p, &photo, 0.8f, 0.6f, 1.3f); });
}

void BM_SoftPaintSharpGrey (benchmark::State& state)
{
    runOnPhoto (state, (int) state.range (0), (int) state.range (1), [] (SxImageRgbaBytes& p, const SxImageRgbaBytes& photo)
                { softPaintSharpGrey (&p, &photo, 0.8f, 0.6f, 0.7f, 0.2f); });
}

// Args: width, height, colours, dither.
void BM_QuantizeImageColors (benchmark::State& state)
{
    const auto colours = (int) state.range (2);
    const bool dither = state.range (3) != 0;
    runOnPhoto (state, (int) state.range (0), (int) state.range (1), [&] (SxImageRgbaBytes& p, const SxImageRgbaBytes&)
                { benchmark::DoNotOptimize (quantizeImageColors (&p, colours, dither)); });
}

void quantiserArguments (benchmark::internal::Benchmark* b)
{
    for (const auto& size : { std::pair { 1301, 975 }, std::pair { 6000, 4000 } })
        for (const int colours : { 4, 16, 64, 256 })
            for (const int dither : { 0, 1 })
                b->Args ({ size.first, size.second, colours, dither });
}

// Args: width, height, levels, dither.
void BM_PosterizeOptimal (benchmark::State& state)
{
    const auto levels = (int) state.range (2);
    const bool dither = state.range (3) != 0;
    runOnPhoto (state, (int) state.range (0), (int) state.range (1), [&] (SxImageRgbaBytes& p, const SxImageRgbaBytes&)
                { posterizeOptimal (&p, levels, dither); });
}

void posterizeArguments (benchmark::internal::Benchmark* b)
{
    // The level count stays at 6 but is passed as an argument, so it shows in the benchmark's
    // name.
    for (const auto& size : { std::pair { 1301, 975 }, std::pair { 6000, 4000 } })
        for (const int dither : { 0, 1 })
            b->Args ({ size.first, size.second, 6, dither });
}

} // namespace

// Wall-clock time is used because the filter can spread its work over several threads, and the
// processor time of the calling thread would miss the rest.
BENCHMARK (BM_OilPaint)->Apply (oilPaintArguments)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_PaperCreases)->Apply (creaseArguments)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_Halftone)->Apply (halftoneArguments)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_SoftPaintTone)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_SoftPaintSharpGrey)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_QuantizeImageColors)->Apply (quantiserArguments)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_PosterizeOptimal)->Apply (posterizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();

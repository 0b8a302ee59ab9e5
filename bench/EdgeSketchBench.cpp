/*
 * Times edge, threshold and sketch filters on the photograph's grey mask, line thinning on random
 * strokes, and a displacement warp on the colour photograph. The mask filters share onMask, which
 * prepares one source and one output and calls the given operation in the timed loop. Thinning and
 * warping need other input, so they build it themselves and run their own loops. Every benchmark
 * reports pixels per second.
 */
#include "BenchPictures.h"
#include "library/filters/ContourSketch.h"
#include "library/filters/EdgeSketches.h"
#include "library/filters/LineThinning.h"
#include "library/filters/SusanEdges.h"
#include "library/filters/WarpField.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

using namespace corvane;

namespace
{
// The working size of the live picture and a 24-megapixel photograph.
void pictureSizes (benchmark::internal::Benchmark* b)
{
    b->Args ({ 1301, 975 })->Args ({ 6000, 4000 });
}

// The colour photograph is only needed to derive the mask and is freed on return. The caller owns
// the mask.
std::unique_ptr<SxImageAlphaByte> photoMask (int width, int height)
{
    const auto photo = benchpictures::makePhoto (width, height);
    return std::make_unique<SxImageAlphaByte> (photo.get());
}

// Runs op (source, destination) on the photograph's grey mask.
template <typename Op>
void onMask (benchmark::State& state, Op&& op)
{
    const int w = (int) state.range (0), h = (int) state.range (1);
    // The source is made once and handed to op as const, so all iterations read the same input and
    // no refill is needed.
    const auto source = photoMask (w, h);
    SxImageAlphaByte out (w, h);

    for (auto _ : state)
    {
        op (*source, out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * w * h);
}

void BM_SobelEdgeMagnitude (benchmark::State& state)
{
    onMask (state, [] (const SxImageAlphaByte& s, SxImageAlphaByte& d)
            { sobelEdgeMagnitude (&s, &d); });
}

void BM_AdaptiveThreshold (benchmark::State& state)
{
    onMask (state, [] (const SxImageAlphaByte& s, SxImageAlphaByte& d)
            { adaptiveThreshold (&s, &d, 10.0f, 0.5f); });
}

void BM_DodgeSketch (benchmark::State& state)
{
    onMask (state, [] (const SxImageAlphaByte& s, SxImageAlphaByte& d)
            { dodgeSketch (&s, &d, 10.0f, 0.5f); });
}

void BM_SketchLinesAtSize (benchmark::State& state)
{
    onMask (state, [] (const SxImageAlphaByte& s, SxImageAlphaByte& d)
            {
        // The sketch works in place on its one mask, so the source is copied to the output first.
        // The copy happens inside op and is therefore part of the measured time.
        d.copyFrom (&s);
        sketchLinesAtSize (&d, 0.6f, 0.5f, 1000.0f); });
}

// range (2): the coarse radius.
void BM_ContourSketchMask (benchmark::State& state)
{
    // Reads a third range, so this benchmark lists its own arguments at registration instead of
    // using pictureSizes, which sets only two.
    const float radius = (float) state.range (2);
    onMask (state, [radius] (const SxImageAlphaByte& s, SxImageAlphaByte& d)
            { contourSketchMask (&s, &d, radius, 1.0f, 0.25f); });
}

void BM_SusanEdgeDrawing (benchmark::State& state)
{
    onMask (state, [] (const SxImageAlphaByte& s, SxImageAlphaByte& d)
            {
        // As in the sketch above, the drawing overwrites its mask, and this copy is timed with it.
        d.copyFrom (&s);
        susanEdgeDrawing (&d); });
}

// 200 strokes 9 px wide, thinned from a fresh copy each time.
void BM_ThinBinaryImage (benchmark::State& state)
{
    const int w = (int) state.range (0), h = (int) state.range (1);
    SxImageAlphaByte strokes (w, h), work (w, h);
    // The fixed seed makes runs repeatable, so timings can be compared from one run to the next.
    std::mt19937 rng (11);
    // Gives a whole-number coordinate from 0 to side - 1, so both ends of every stroke lie inside
    // the picture. side must be positive, as it is the divisor.
    const auto at = [&] (int side)
    { return (float) (rng() % (unsigned) side); };
    for (int i = 0; i < 200; ++i)
        strokes.drawThickLine (SxPathPoint (at (w), at (h)), SxPathPoint (at (w), at (h)), 9.0f, 255);

    for (auto _ : state)
    {
        // Thinning wears the strokes down in place. Without an untimed refill, later iterations
        // would start from lines that are already thin and measure much less work.
        state.PauseTiming();
        work.copyFrom (&strokes);
        state.ResumeTiming();
        thinBinaryImage (&work);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * w * h);
}

void BM_ApplyDisplacementField (benchmark::State& state)
{
    const int w = (int) state.range (0), h = (int) state.range (1);
    const auto source = benchpictures::makePhoto (w, h);
    SxImageRgbaBytes out (w, h);
    // One displacement per pixel, stored row by row: the record for (x, y) is at y * w + x. The
    // index is computed in size_t.
    std::vector<SxPathPoint> records ((std::size_t) w * (std::size_t) h);
    // A smooth wave: the horizontal shift depends only on the row and stays within 3.5 pixels, the
    // vertical one only on the column and within 2.25. At (0, 0) the shift is (0, 2.25), at row
    // 157 about 3.5 across. Most shifts are fractional, so pixels rarely land exactly on the grid.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            records[(std::size_t) y * (std::size_t) w + (std::size_t) x] = SxPathPoint (3.5f * std::sin ((float) y * 0.01f), 2.25f * std::cos ((float) x * 0.013f));
    // The field points into records, which must stay alive and unresized until the loop ends.
    const WarpField field { records.data(), w, h };

    for (auto _ : state)
    {
        applyDisplacementField (&out, source.get(), field, 1.0f, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * w * h);
}
} // namespace

BENCHMARK (BM_SobelEdgeMagnitude)->Apply (pictureSizes)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_AdaptiveThreshold)->Apply (pictureSizes)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_DodgeSketch)->Apply (pictureSizes)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_SketchLinesAtSize)->Apply (pictureSizes)->Unit (benchmark::kMillisecond)->UseRealTime();
// Both sizes with coarse radii 10 and 60, four runs in all.
BENCHMARK (BM_ContourSketchMask)->Args ({ 1301, 975, 10 })->Args ({ 1301, 975, 60 })->Args ({ 6000, 4000, 10 })->Args ({ 6000, 4000, 60 })->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_SusanEdgeDrawing)->Apply (pictureSizes)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_ThinBinaryImage)->Apply (pictureSizes)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_ApplyDisplacementField)->Apply (pictureSizes)->Unit (benchmark::kMillisecond)->UseRealTime();

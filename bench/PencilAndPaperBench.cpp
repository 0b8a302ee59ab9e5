/*
 * Times the pencil, oil sketch, paper grain, noise and bevel renderers on whole pictures and
 * reports megapixels per second. Inputs such as the photograph, the brush disc and the bevel shape
 * are built before each loop, while targets that a renderer paints over are refilled inside it, so
 * those copies count in the measured time. The two hatching benchmarks also report how many
 * segments or strokes there were, counted outside the loop so that the counting costs no measured
 * time.
 */
#include "BenchPictures.h"
#include "library/filters/BevelEdges.h"
#include "library/filters/OilSketch.h"
#include "library/filters/PaperGrain.h"
#include "library/filters/lighting/SxShading.h"
#include "library/filters/strokes/EdgeLineMasks.h"
#include "library/filters/strokes/Hatching.h"
#include "library/filters/strokes/PencilRenderers.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace corvane;

namespace
{
// The working size of the live picture and a 24-megapixel photograph.
constexpr int sizes[][2] = { { 1301, 975 }, { 6000, 4000 } };

void sizeArguments (benchmark::internal::Benchmark* b)
{
    for (const auto& size : sizes)
        b->Args ({ size[0], size[1] });
}

// Call this after the timed loop, when iterations() holds the finished count. The library divides
// the total by the elapsed seconds because of kIsRate: ten rounds of 6000 x 4000 are 240
// megapixels, which gives 120 MP/s if they take two seconds.
void report (benchmark::State& state, int width, int height)
{
    state.counters["MP/s"] = benchmark::Counter ((double) width * height * 1.0e-6 * (double) state.iterations(), benchmark::Counter::kIsRate);
}

// The segments the hatching chains, found as extractHatching finds them.
std::size_t hatchingSegmentCount (const SxImageRgbaBytes& photo)
{
    // A scratch copy for the two contour calls, so that the photograph itself stays const.
    SxImageRgbaBytes work (&photo);
    const auto lines = invertedContourMask (photo, work, 10.0f, 0.3625f);
    const auto dodge = dodgedCopy (photo, 6.0f, true);
    const auto dodgeLines = invertedContourMask (*dodge, work, 10.0f, 0.3625f);
    std::vector<SxSegment> segments;
    // Both extractions get the same vector, first for the lines of the photograph and then for
    // those of its dodged copy. The numeric arguments are the same in both calls.
    extractLineSegments (lines.get(), segments, 5.0f, 50.0f, 4.0f, 1.0f);
    extractLineSegments (dodgeLines.get(), segments, 5.0f, 50.0f, 4.0f, 1.0f);
    return segments.size();
}

// The whole renderer at full size: edge drawings, segment floods, chains, painting.
void BM_RenderPencilHatching (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    const auto photo = benchpictures::makePhoto (width, height);
    SxImageRgbaBytes target (width, height);

    for (auto _ : state)
    {
        // The target starts again from the photograph, so strokes do not pile up from round to
        // round.
        target.copyFrom (photo.get());
        renderPencilHatching (photo.get(), &target, 100.0f, 1, 3.0f, 0.0f, nullptr, 1.0f);
        benchmark::ClobberMemory();
    }

    report (state, width, height);
    // Runs once after the loop, on the untouched photograph.
    state.counters["segments"] = (double) hatchingSegmentCount (*photo);
}

// Hatching found on the copy fitted into 1500 x 1500, painted at full size.
void BM_RenderPencilHatchingReduced (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    const auto photo = benchpictures::makePhoto (width, height);
    SxImageRgbaBytes target (width, height);
    std::vector<SxStroke> strokes;
    // This extraction serves only the strokes counter; the timed call below does not receive the
    // vector. Its arguments 100, 1, 4, the colour and 0.3 must stay equal to those of the
    // renderer, or the counter would describe a different drawing.
    extractHatchingReduced (photo.get(), strokes, 100.0f, 1, 4.0f, { 255, 40, 40, 40 }, 0.3f);

    for (auto _ : state)
    {
        target.copyFrom (photo.get());
        renderPencilHatchingReduced (photo.get(), &target, 100.0f, 1, 4.0f, 0.0f, nullptr, 1.0f, { 255, 40, 40, 40 }, 0.3f);
        benchmark::ClobberMemory();
    }

    report (state, width, height);
    state.counters["strokes"] = (double) strokes.size();
}

// With the limit flag: worked at most 1500 wide.
void BM_OilPaintSketch (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    const auto photo = benchpictures::makePhoto (width, height);
    // A hard-edged disc of radius 12, centred at 11.5, the midpoint of the indices 0 to 23. Pixel
    // (11, 0) lies about 11.51 from the centre and becomes 255; the corner (0, 0) lies about 16.26
    // away and stays 0.
    SxImageAlphaByte brush (24, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            brush.setValue (std::hypot ((float) x - 11.5f, (float) y - 11.5f) < 12.0f ? 255 : 0, x, y);

    SxImageRgbaBytes picture (width, height);
    // Declared outside the loop, so each call after the first is handed whatever the one before
    // left in it.
    std::unique_ptr<SxImageAlphaByte> sketch;

    for (auto _ : state)
    {
        picture.copyFrom (photo.get());
        oilPaintSketch (&picture, sketch, &brush, 0.5f, 0.5f, 0.5f, 2.0f, true);
        benchmark::ClobberMemory();
    }

    report (state, width, height);
}

// Every round computes: the mask alternates between two sizes, so the cache misses.
void BM_CachedPaperGrain (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    // One row is enough to make the sizes differ, 975 against 974, and keeps the work of the two
    // masks nearly equal.
    SxImageAlphaByte a (width, height), b (width, height - 1);
    bool useA = true;

    for (auto _ : state)
    {
        // The scale comes from the full size for both masks, about 1.27 at 1301 x 975 and 5.86 at
        // 6000 x 4000, so only the mask size changes between rounds.
        cachedPaperGrain (useA ? &a : &b, 3, (float) std::max (width, height) / 1024.0f);
        useA = ! useA;
        benchmark::ClobberMemory();
    }

    report (state, width, height);
}

void BM_NoiseTexture (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    SxImageAlphaByte mask (width, height);

    for (auto _ : state)
    {
        // The same mask and arguments are used in each round, and nothing is cleared in between.
        noiseTexture (&mask, 6.0f, (float) std::max (width, height) / 1024.0f, 3);
        benchmark::ClobberMemory();
    }

    report (state, width, height);
}

// Range (2): the edge type, 0 (torn paper, lit) or 2 (ripped).
void BM_RenderBevel (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    const int type = (int) state.range (2);
    const auto photo = benchpictures::makePhoto (width, height);
    const float scale = (float) std::max (width, height) / 1024.0f;

    // An ellipse over most of the picture.
    SxImageAlphaByte shape (width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // The half axes are 0.4 of each side, so the ellipse spans 80% of the width and of the
            // height. At 6000 x 4000 the centre is (3000, 2000): on the middle row x = 5399 is
            // inside, while x = 5400 gives u = 1 and is outside.
            const float u = ((float) x - (float) width / 2.0f) / ((float) width * 0.4f);
            const float v = ((float) y - (float) height / 2.0f) / ((float) height * 0.4f);
            shape.setValue (u * u + v * v < 1.0f ? 255 : 0, x, y);
        }

    SxImageRgbaBytes destination (width, height);
    SxImageAlphaByte mask (width, height), edges (width, height);
    SxHeightField field (width, height);
    SxShading shading;

    for (auto _ : state)
    {
        destination.fill ({ 255, 255, 255, 255 });
        // The renderer gets a mask it may write to, so the ellipse is kept in shape and copied
        // back each round. The height field, edges and shading are not reset.
        mask.copyFrom (&shape);
        // Only type 0 is given the shading; type 2 passes null in its place.
        renderBevel (&destination, photo.get(), &mask, &field, &edges, 0.5f, 0.5f, { 255, 245, 240, 230 }, 1, type, 1.0f, scale, 1.0f, type == 0 ? &shading : nullptr, 0.5f);
        benchmark::ClobberMemory();
    }

    report (state, width, height);
}

} // namespace

BENCHMARK (BM_RenderPencilHatching)->Apply (sizeArguments)->Unit (benchmark::kMillisecond);
// Only the large size is run: 6000 x 4000 is fitted to 1500 x 1000, while 1301 x 975 already lies
// within the limit.
BENCHMARK (BM_RenderPencilHatchingReduced)->Args ({ 6000, 4000 })->Unit (benchmark::kMillisecond);
BENCHMARK (BM_OilPaintSketch)->Apply (sizeArguments)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_CachedPaperGrain)->Apply (sizeArguments)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_NoiseTexture)->Apply (sizeArguments)->Unit (benchmark::kMillisecond);
// Crosses the two sizes with the two types into four runs. BM_RenderBevel reads a third argument,
// so sizeArguments, which supplies only two, cannot serve here.
BENCHMARK (BM_RenderBevel)->Apply ([] (benchmark::internal::Benchmark* b)
                                   {
    for (const auto& size : sizes)
        for (int type : { 0, 2 })
            b->Args ({ size[0], size[1], type }); })
    ->Unit (benchmark::kMillisecond);

/*
 * Times stroke painting, dry and wet, and mask tracing at two picture sizes. Photo, strokes and
 * edge mask are built before each timed loop, so the loops measure the painting, packing or
 * tracing itself. The painting loops also copy the photo back into the target, and that copy
 * counts towards their time. The painting rates rest on countDabs, which has to match how many
 * dabs a stroke is taken to have.
 */
#include "BenchPictures.h"
#include "library/filters/strokes/MaskTracing.h"
#include "library/filters/strokes/StrokeField.h"
#include "library/filters/strokes/StrokePainting.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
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

// A line of n points counts as n - 1 dabs, but a single point still counts as one: 0, 1 and 24
// points give 0, 1 and 23. Testing the size first also keeps the unsigned subtraction from
// wrapping on an empty line.
std::size_t countDabs (const std::vector<SxStroke>& strokes)
{
    std::size_t dabs = 0;
    for (const auto& s : strokes)
        dabs += s.mLine.size() <= 1 ? s.mLine.size() : s.mLine.size() - 1;
    return dabs;
}

// A mode-0 field of 20000 strokes of size 8 over the photograph.
std::vector<SxStroke> brushField (const SxImageRgbaBytes& photo, SxBrush& brush)
{
    std::vector<SxStroke> strokes;
    generateStrokeField (&photo, nullptr, 0, 20000, 1, 24.0f, 0.5f, 8.0f, 0.0f, &brush, strokes, 180.0f, false, true, {});
    return strokes;
}

// Pixels whose grey differs from the one to the right or below by more than 24, the
// neighbour as far away as one pixel of the 1301-wide picture, so both sizes trace the
// same edges.
SxImageAlphaByte edgeMask (const SxImageRgbaBytes& photo)
{
    const SxImageAlphaByte grey (&photo);
    const int w = grey.getWidth(), h = grey.getHeight();
    // Rounds w / 1301 to the nearest whole number: 1301 gives 1, 6000 gives 6650 / 1301 = 5. Below
    // a width of 651 the division gives 0, which would compare each pixel with itself, hence the
    // minimum of 1.
    const int step = std::max (1, (w + 650) / 1301);
    SxImageAlphaByte edges (w, h);

    for (int y = 0; y + step < h; ++y)
    {
        const auto* row = grey.getLinePointer (y);
        const auto* below = grey.getLinePointer (y + step);
        auto* out = edges.getLinePointer (y);
        // The two differences are added before the test: 13 to the right and 12 below make 25, an
        // edge, though neither passes 24 alone. The last step columns and rows have no neighbour
        // and are not written.
        for (int x = 0; x + step < w; ++x)
            out[x] = std::abs (row[x] - row[x + step]) + std::abs (row[x] - below[x]) > 24 ? 255 : 0;
    }
    return edges;
}

// range (2): 1 with a paper texture.
void BM_PaintStrokes (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    const auto photo = benchpictures::makePhoto (width, height);
    SxBrush brush (8, 1.0f, 1.0f);
    const auto strokes = brushField (*photo, brush);

    SxImageAlphaByte texture (256, 256);
    std::mt19937 rng (5);
    for (std::size_t i = 0; i < texture.getNumPixels(); ++i)
        texture.getData()[i] = (std::uint8_t) (128 + rng() % 128);

    SxImageRgbaBytes target (width, height);
    for (auto _ : state)
    {
        // Starts each iteration from the unpainted photo; otherwise the strokes would pile up on
        // the previous result.
        target.copyFrom (photo.get());
        paintStrokes (&target, strokes, &brush, 0.5f, state.range (2) != 0 ? &texture : nullptr, 1.0f, false);
        benchmark::ClobberMemory();
    }

    // The count is for one iteration; the library multiplies it by the iterations and divides by
    // the time.
    state.counters["dabs/s"] = benchmark::Counter ((double) countDabs (strokes), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PaintStrokesWet (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    const auto photo = benchpictures::makePhoto (width, height);

    // 2000 strokes of 24 points across the picture.
    std::vector<SxStroke> strokes;
    std::mt19937 rng (9);
    for (int i = 0; i < 2000; ++i)
    {
        std::vector<SxPathPoint> line;
        const float x = (float) (rng() % (unsigned) width), y = (float) (rng() % (unsigned) height);
        // The line runs 46 pixels right and 23 down, so it may leave the picture. Its first point
        // is inside, which the getPixel call below relies on.
        for (int k = 0; k < 24; ++k)
            line.emplace_back (x + 2.0f * (float) k, y + (float) k);
        strokes.emplace_back (std::move (line), photo->getPixel ((int) x, (int) y), 1.0f);
    }

    SxBrush brush (12, 1.0f, 1.0f);
    SxImageRgbaBytes target (width, height);
    for (auto _ : state)
    {
        target.copyFrom (photo.get());
        paintStrokesWet (&target, strokes, &brush, 1.0f, 3, false, 0.3f);
        benchmark::ClobberMemory();
    }

    // countDabs gives 23 for each 24-point stroke; the added 2000 makes it one per point, 48000 in
    // all.
    state.counters["dabs/s"] = benchmark::Counter ((double) countDabs (strokes) + 2000.0, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PackMaskForTrace (benchmark::State& state)
{
    const auto photo = benchpictures::makePhoto ((int) state.range (0), (int) state.range (1));
    const auto mask = edgeMask (*photo);

    for (auto _ : state)
        benchmark::DoNotOptimize (packMaskForTrace (mask, -1, -1).words.get());
}

// The whole trace; BM_PackMaskForTrace is the share that is not potrace's.
void BM_TraceMaskToCurves (benchmark::State& state)
{
    const auto photo = benchpictures::makePhoto ((int) state.range (0), (int) state.range (1));
    const auto mask = edgeMask (*photo);
    std::size_t curveCount = 0;

    for (auto _ : state)
    {
        std::vector<std::unique_ptr<SxBezierCurve>> curves;
        traceMaskToCurves (curves, &mask, 10, -1, -1);
        // Kept outside the loop because the curves die with each iteration; the counter shows the
        // last trace's number, not a sum.
        curveCount = curves.size();
        benchmark::DoNotOptimize (curves.data());
    }

    state.counters["curves"] = (double) curveCount;
}

} // namespace

// sizeArguments passes only width and height, while BM_PaintStrokes also reads range (2), so its
// four combinations are listed here.
BENCHMARK (BM_PaintStrokes)->Apply ([] (benchmark::internal::Benchmark* b)
                                    {
    for (const auto& size : sizes)
        for (int textured : { 0, 1 })
            b->Args ({ size[0], size[1], textured }); })
    ->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PaintStrokesWet)->Apply (sizeArguments)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PackMaskForTrace)->Apply (sizeArguments)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_TraceMaskToCurves)->Apply (sizeArguments)->Unit (benchmark::kMillisecond);

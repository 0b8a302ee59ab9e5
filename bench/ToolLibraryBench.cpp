/*
 * Times single image operations on noise pictures, masks and strokes at two sizes. Each operation
 * is a small function taking Buffers; registerOperation wraps it in a benchmark that builds the
 * buffers untimed and then calls it in the loop. Registration happens while the program's static
 * objects are initialised, before main runs the benchmarks.
 */
#include "BenchPictures.h"
#include "effects/BrushDabs.h"
#include "effects/ColourListsAndRegions.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>

using namespace corvane;

namespace
{
using benchpictures::noisePicture;

constexpr int sizes[][2] = { { 1301, 975 }, { 6000, 4000 } };

// Buffers made once per size and reused by every iteration.
struct Buffers
{
    // Declared before mask because members are initialised in this order and mask is made from
    // source.
    std::unique_ptr<SxImageRgbaBytes> source, dst;
    std::unique_ptr<SxImageAlphaByte> mask, texture, blobs;
    RegionLabelMap labels;
    std::vector<SxPixelRect> bounds;
    std::vector<SxPathPoint> seeds;
    std::vector<SxStroke> strokes;

    Buffers (int width, int height)
        : source (noisePicture (width, height, 1)), dst (noisePicture (width, height, 2)), mask (std::make_unique<SxImageAlphaByte> (source.get())), texture (std::make_unique<SxImageAlphaByte> (256, 256)), blobs (std::make_unique<SxImageAlphaByte> (width, height)), labels (width, height)
    {
        // One generator feeds the texture, the blobs and the strokes in turn, so an extra draw in
        // one changes all that follow.
        std::mt19937 rng (3);
        for (std::size_t i = 0; i < texture->getNumPixels(); ++i)
            texture->getData()[i] = (std::uint8_t) rng();

        // Scattered blobs: about one per 30000 pixels, 3 to 40 pixels across.
        for (std::int64_t i = 0, n = (std::int64_t) width * height / 30000; i < n; ++i)
        {
            // The smaller size gets 42 blobs, the larger 800. They may overlap or run over the
            // right and bottom edges.
            const auto x = (float) (rng() % (unsigned) width), y = (float) (rng() % (unsigned) height);
            const auto s = (float) (3 + rng() % 38u);
            blobs->fillRect (x, y, x + s, y + s * 0.6f, 255);
        }

        // 20 strokes of 200 points with a 250-pixel brush.
        for (int s = 0; s < 20; ++s)
        {
            std::vector<SxPathPoint> line;
            float x = (float) (rng() % (unsigned) width), y = (float) (rng() % (unsigned) height);
            for (int p = 0; p < 200; ++p)
            {
                // The draw is made an int before 20 is taken off, as an unsigned result would wrap
                // below zero. Each step is -20 to 20, and the clamp holds the walk within the
                // picture.
                x = std::clamp (x + (float) ((int) (rng() % 41u) - 20), 0.0f, (float) width);
                y = std::clamp (y + (float) ((int) (rng() % 41u) - 20), 0.0f, (float) height);
                line.emplace_back (x, y, 0.8f);
            }
            strokes.emplace_back (line, SxRgbaPixel { 255, 255, 255, 255 }, 0.7f);
            strokes.back().mDiameter = 250.0f;
            // Strokes 4, 9, 14 and 19 get style 1, the other sixteen style 0.
            strokes.back().strokeStyle = s % 5 == 4 ? 1 : 0;
        }
    }
};

using Operation = std::function<void (Buffers&)>;

void registerOperation (const char* name, Operation op)
{
    // Captures op by value, since the benchmark runs long after registerOperation has returned.
    auto* b = benchmark::RegisterBenchmark (name, [op] (benchmark::State& state)
                                            {
        // Shared by all iterations of a run: what an operation writes is still there for the next
        // one, unless it resets it itself.
        Buffers buffers ((int) state.range (0), (int) state.range (1));
        for (auto _ : state)
        {
            op (buffers);
            benchmark::ClobberMemory();
        }
        // Counts pixels as items, so the rates of the two sizes can be compared.
        state.SetItemsProcessed (state.iterations() * state.range (0) * state.range (1)); });

    for (const auto& size : sizes)
        b->Args ({ size[0], size[1] });

    b->Unit (benchmark::kMillisecond)->UseRealTime();
}

// The value only gives the lambda a reason to run at start-up.
const bool registered = []
{
    registerOperation ("applyTextureAlpha", [] (Buffers& b)
                       { applyTextureAlpha (b.source.get(), b.dst.get(), b.texture.get(), 1.5f, 0.4f, true); });
    registerOperation ("modulateMaskByTexture", [] (Buffers& b)
                       { modulateMaskByTexture (b.mask.get(), b.texture.get(), 1.5f, 0.5f, false, 0.6f); });
    registerOperation ("toneAdjustHueTint", [] (Buffers& b)
                       { toneAdjustHueTint (b.dst.get(), b.source.get(), 0.1f, 0.2f, { 200, 240, 200, 150 }, 0.5f, 0.3f); });
    registerOperation ("tintThroughMask", [] (Buffers& b)
                       { tintThroughMask (b.dst.get(), b.mask.get(), { 200, 240, 200, 150 }); });
    registerOperation ("labelMaskRegions/blobs", [] (Buffers& b)
                       {
        // Clears what the previous iteration left, so each labelling starts from the same state;
        // the clearing is part of the measured time.
        std::fill (b.labels.labels.begin(), b.labels.labels.end(), (std::uint16_t) 0);
        b.bounds.clear();
        b.seeds.clear();
        labelMaskRegions (b.blobs.get(), &b.labels, b.bounds, b.seeds, 128, true, nullptr); });
    // The name repeats the stroke count, points and diameter set in Buffers and must change with
    // them.
    registerOperation ("drawPointListStroke/20x200/250px", [] (Buffers& b)
                       { drawPointListStroke (b.mask.get(), b.strokes); });
    return true;
}();

} // namespace

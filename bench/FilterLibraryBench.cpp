/*
 * Times the median filter over a grid of sizes, radii, channels and threading, and a group of
 * blend, level, sharpening and sketch filters on noise pictures. The median has its own loop and
 * five ranges. The others pass a lambda to runOnPictures, which builds one set of pictures per
 * call and applies the lambda to it repeatedly. Noise content comes from fixed seeds, so the input
 * is the same from run to run.
 */
#include "BenchPictures.h"
#include "image/ParallelRows.h"
#include "library/filters/BlendModes.h"
#include "library/filters/HslConversions.h"
#include "library/filters/HueRangeAdjustment.h"
#include "library/filters/MedianFilters.h"
#include "library/filters/PictureAdjustments.h"
#include "library/filters/RangeMasksAndLevels.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

using namespace corvane;

namespace
{
using benchpictures::noisePicture;

// The working size of the live picture and a 24-megapixel photograph.
constexpr int sizes[][2] = { { 1301, 975 }, { 6000, 4000 } };

// Median: range (0, 1) size, (2) radius, (3) 1 for RGBA, (4) 1 for one thread.
void BM_Median (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1), radius = (int) state.range (2);
    const bool colour = state.range (3) != 0;
    // The optional lets the guard be created conditionally and still last until the function
    // returns. Declared inside the if, it would end before the loop starts.
    std::optional<ScopedSingleThreadRows> oneThread;
    if (state.range (4) != 0)
        oneThread.emplace();

    const auto picture = benchpictures::makePhoto (width, height);
    SxImageRgbaBytes out (width, height);
    SxImageAlphaByte grey (picture.get()), greyOut (width, height);

    for (auto _ : state)
    {
        // Both the colour and the grey pictures are prepared in either case, outside the timing.
        // Only the chosen filter runs in the loop.
        if (colour)
            medianFilterColor (picture.get(), &out, radius);
        else
            medianFilterAlpha (&grey, &greyOut, radius);
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * width * height);
}

void medianArguments (benchmark::internal::Benchmark* b)
{
    // Every combination is registered: 2 sizes x 4 radii x 2 channel kinds x 2 threading modes
    // make 32 runs. The order of the values must match the ranges BM_Median reads.
    for (const auto& size : sizes)
        for (int radius : { 1, 5, 20, 50 })
            for (int colour : { 0, 1 })
                for (int single : { 0, 1 })
                    b->Args ({ size[0], size[1], radius, colour, single });
}

BENCHMARK (BM_Median)->Apply (medianArguments)->Unit (benchmark::kMillisecond)->UseRealTime();

// Three different noise pictures and a mask of the same size. Members are initialised in the order
// they are declared, so b must stay above mask, which is made from it.
struct Pictures
{
    std::unique_ptr<SxImageRgbaBytes> a, b, d;
    std::unique_ptr<SxImageAlphaByte> mask;

    Pictures (int width, int height)
        : a (noisePicture (width, height, 1)), b (noisePicture (width, height, 2)), d (noisePicture (width, height, 3)), mask (std::make_unique<SxImageAlphaByte> (b.get()))
    {
    }
};

template <typename Op>
void runOnPictures (benchmark::State& state, Op&& op)
{
    // Made once and not restored between iterations. An operation that writes over its own input
    // therefore continues from the previous result.
    Pictures p ((int) state.range (0), (int) state.range (1));

    for (auto _ : state)
    {
        op (p);
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * state.range (0) * state.range (1));
}

void BM_BlendColorHsl (benchmark::State& state)
{
    runOnPictures (state, [] (Pictures& p)
                   { blendColorHsl (p.d.get(), p.a.get(), p.b.get()); });
}

void BM_HueRangeAdjustment (benchmark::State& state)
{
    // The settings are filled in once. The lambda refers to them by reference, which holds because
    // runOnPictures finishes before this function returns.
    HueRangeAdjustment adjustment;
    adjustment.values[2] = 30.0;
    adjustment.values[16] = -40.0;
    adjustment.values[21] = 60.0;
    runOnPictures (state, [&] (Pictures& p)
                   { applyHueRangeAdjustment (adjustment, p.a.get(), p.d.get()); });
}

void BM_ApplyLevels (benchmark::State& state)
{
    runOnPictures (state, [] (Pictures& p)
                   { applyLevels (p.d.get(), 20, 230, 0.4f, 0.8f); });
}

void BM_BlendVividMasked (benchmark::State& state)
{
    // The mask is derived from picture b, so its values follow that picture's noise instead of
    // being independent of it.
    runOnPictures (state, [] (Pictures& p)
                   { blendVividMasked (p.d.get(), p.a.get(), p.b.get(), p.mask.get()); });
}

void BM_UnsharpMaskAlpha (benchmark::State& state)
{
    // Source and destination are the same mask, so each iteration sharpens the result of the one
    // before.
    runOnPictures (state, [] (Pictures& p)
                   { unsharpMaskAlpha (p.mask.get(), p.mask.get(), 1.5f, 2.4f); });
}

void BM_PencilSketch (benchmark::State& state)
{
    runOnPictures (state, [] (Pictures& p)
                   { pencilSketch (p.d.get(), p.a.get()); });
}

void sizeArguments (benchmark::internal::Benchmark* b)
{
    // Sets only width and height, which is all that runOnPictures reads. The median needs
    // medianArguments instead.
    for (const auto& size : sizes)
        b->Args ({ size[0], size[1] });
}

BENCHMARK (BM_BlendColorHsl)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_HueRangeAdjustment)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_ApplyLevels)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_BlendVividMasked)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_UnsharpMaskAlpha)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_PencilSketch)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();

} // namespace

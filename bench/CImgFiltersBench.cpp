/*
 * Times smoothing, resizing, median, watershed, canvas and mask filters on the enlarged preset
 * photograph or its grey mask. Filters that write over their picture go through onPictureCopies or
 * onMaskCopies, which refill a work picture with the clock stopped and then pass it to the given
 * operation. The resize and the canvas effect run their own loops, because one changes the
 * picture's size and the other has a separate output. The registrations at the end supply the
 * sizes as ranges 0 and 1, and a radius as range 2 for the benchmarks that read one.
 */
#include "BenchPictures.h"
#include "library/filters/AnisotropicSmoothing.h"
#include "library/filters/CImgBridge.h"
#include "library/filters/DistanceMaps.h"
#include "library/filters/TensorSmoothing.h"
#include "library/filters/TextureComposites.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace corvane;

namespace
{
// Range (0, 1) is the picture size: the live working size and 24 megapixels.
void sizeArguments (benchmark::internal::Benchmark* b)
{
    b->Args ({ 1301, 975 })->Args ({ 6000, 4000 });
}

// Adds both sizes for each radius, with the radius as range (2). Radii 10 and 60 therefore give
// four runs: both sizes at 10, then both at 60.
void sizeAndRadiusArguments (benchmark::internal::Benchmark* b, std::initializer_list<int> radii)
{
    for (const int r : radii)
        b->Args ({ 1301, 975, r })->Args ({ 6000, 4000, r });
}

// Makes a new picture on each call, owned by the caller, so it is called once before a timed loop
// and not inside it. Ranges 0 and 1 must be set.
std::unique_ptr<SxImageRgbaBytes> photo (const benchmark::State& state)
{
    return benchpictures::makePhoto ((int) state.range (0), (int) state.range (1));
}

// Runs op on a fresh copy of the photograph each time; the copy is not timed.
template <typename Op>
void onPictureCopies (benchmark::State& state, Op&& op)
{
    const auto original = photo (state);
    SxImageRgbaBytes work (original->getWidth(), original->getHeight());

    for (auto _ : state)
    {
        // The filters write over the work picture. Without this refill, the second iteration would
        // measure a picture that had already been filtered once.
        state.PauseTiming();
        work.copyFrom (original.get());
        state.ResumeTiming();
        op (&work);
        benchmark::ClobberMemory();
    }
}

void BM_BlurRgbaCimg (benchmark::State& state)
{
    onPictureCopies (state, [] (SxImageRgbaBytes* p)
                     { blurRgbaCimg (p, 5.0f); });
}

void BM_BilateralRgbaCimg (benchmark::State& state)
{
    onPictureCopies (state, [] (SxImageRgbaBytes* p)
                     { bilateralRgbaCimg (p, 5.0f, 20.0f, -20.0f, 1); });
}

void BM_ResizeRgbaLanczos (benchmark::State& state)
{
    // The resize replaces the picture by a smaller one: each round starts from a full copy.
    const auto original = photo (state);

    // The work picture is built anew inside the loop, because after a resize it no longer has the
    // size of the original and could not simply be refilled.
    for (auto _ : state)
    {
        state.PauseTiming();
        SxImageRgbaBytes work (original.get());
        state.ResumeTiming();
        // Integer halves: 1301 x 975 becomes 650 x 487, and 6000 x 4000 becomes 3000 x 2000.
        resizeRgbaLanczos (&work, original->getWidth() / 2, original->getHeight() / 2);
        benchmark::ClobberMemory();
    }
}

void BM_SmoothRgbaAnisotropic (benchmark::State& state)
{
    onPictureCopies (state, [] (SxImageRgbaBytes* p)
                     { smoothRgbaAnisotropic (p, 1.0f, 0.5f, 1); });
}

void BM_LineIntegralSmoothRgba (benchmark::State& state)
{
    onPictureCopies (state, [] (SxImageRgbaBytes* p)
                     { lineIntegralSmoothRgba (p, 20.0f, 0.8f, 45.0f, 1.0f, nullptr, nullptr); });
}

void BM_WatershedRgba (benchmark::State& state)
{
    onPictureCopies (state, [] (SxImageRgbaBytes* p)
                     { watershedRgba (p, 1.5f, 10.0f); });
}

void BM_MedianFilterRgbaSquare (benchmark::State& state)
{
    // Needs a third range, so it must be registered with sizeAndRadiusArguments. Source and
    // destination are the same picture, hence the fresh copies.
    const auto radius = (float) state.range (2);
    onPictureCopies (state, [radius] (SxImageRgbaBytes* p)
                     { medianFilterRgbaSquare (p, p, radius); });
}

void BM_CanvasOilEffect (benchmark::State& state)
{
    const auto original = photo (state);
    // The output is a second picture made once, so the loop needs neither a copy nor a pause.
    SxImageRgbaBytes out (original->getWidth(), original->getHeight());

    for (auto _ : state)
    {
        canvasOilEffect (original.get(), &out, 4.0f);
        benchmark::ClobberMemory();
    }
}

// Mask operations on the photograph's grey picture, thresholded where they want a shape.
template <typename Op>
void onMaskCopies (benchmark::State& state, bool threshold, Op&& op)
{
    const auto picture = photo (state);
    // The grey original is kept apart from work, so that every iteration can be refilled from it.
    SxImageAlphaByte original (picture.get()), work (original.getWidth(), original.getHeight());

    // Turns the grey values into a two-valued shape once, before the loop: 127 becomes 0 and 128
    // becomes 255.
    if (threshold)
        for (std::size_t i = 0; i < original.getNumPixels(); ++i)
            original.getData()[i] = original.getData()[i] >= 128 ? 255 : 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        work.copyFrom (&original);
        state.ResumeTiming();
        op (&work);
        benchmark::ClobberMemory();
    }
}

void BM_DistanceMap (benchmark::State& state)
{
    const int radius = (int) state.range (2);
    // Passes true so that the distance is measured from a hard-edged shape rather than from grey
    // tones. The result overwrites the mask.
    onMaskCopies (state, true, [radius] (SxImageAlphaByte* m)
                  { distanceMap (m, m, radius, true); });
}

void BM_SmoothMaskAnisotropic (benchmark::State& state)
{
    // Works on the unthresholded grey mask, which keeps its in-between values, and so does the
    // tensor diffusion below.
    onMaskCopies (state, false, [] (SxImageAlphaByte* m)
                  { smoothMaskAnisotropic (m, 1.0f, 1.0f, false, 0, 1); });
}

void BM_TensorDiffuseAlpha (benchmark::State& state)
{
    onMaskCopies (state, false, [] (SxImageAlphaByte* m)
                  { tensorDiffuseAlpha (m, 0.5f, nullptr); });
}
} // namespace

// UseRealTime bases the results on wall-clock time, which also covers work that a filter hands to
// other threads.
BENCHMARK (BM_BlurRgbaCimg)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_BilateralRgbaCimg)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_ResizeRgbaLanczos)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();
// Apply passes only the benchmark itself, so this lambda adds the radii that become range (2).
BENCHMARK (BM_DistanceMap)->Apply ([] (auto* b)
                                   { sizeAndRadiusArguments (b, { 10, 60 }); }) -> Unit (benchmark::kMillisecond) -> UseRealTime();
BENCHMARK (BM_SmoothRgbaAnisotropic)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_SmoothMaskAnisotropic)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_TensorDiffuseAlpha)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_LineIntegralSmoothRgba)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_WatershedRgba)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_MedianFilterRgbaSquare)->Apply ([] (auto* b)
                                              { sizeAndRadiusArguments (b, { 2, 10 }); }) -> Unit (benchmark::kMillisecond) -> UseRealTime();
BENCHMARK (BM_CanvasOilEffect)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();

/*
 * Times palette and posterizing operations, plus a flood select, at the two sizes in
 * sizeArguments. The colour operations go as lambdas to runOnPhoto, which owns the photograph, the
 * working picture and the timed loop. The flood select runs a loop of its own, because it reads
 * one flat picture and has a mask to reset instead of a picture.
 */
#include "BenchPictures.h"
#include "library/filters/PaletteMapping.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

using namespace corvane;

namespace
{
// The working size of the live picture and a 24-megapixel photograph.
void sizeArguments (benchmark::internal::Benchmark* b)
{
    for (const auto& size : { std::pair { 1301, 975 }, std::pair { 6000, 4000 } })
        b->Args ({ size.first, size.second });
}

// The multipliers 97, 57 and 31 are odd, so each of the three channels steps through all 256
// values before it repeats. Up to 256 entries therefore differ from one another; entry 3 is { 255,
// 35, 171, 93 }.
SxPalette spreadPalette (int count)
{
    SxPalette palette;

    for (int i = 0; i < count; ++i)
        palette.push_back ({ 255, (std::uint8_t) (i * 97 % 256), (std::uint8_t) (i * 57 % 256), (std::uint8_t) (i * 31 % 256) });

    return palette;
}

// The operation changes the picture: each run starts from a fresh copy of the photograph,
// made outside the timing.
template <typename Op>
void runOnPhoto (benchmark::State& state, Op&& op)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    const auto photo = benchpictures::makePhoto (width, height);
    SxImageRgbaBytes work (width, height);

    for (auto _ : state)
    {
        state.PauseTiming();
        work.copyFrom (photo.get());
        state.ResumeTiming();
        op (work);
        benchmark::ClobberMemory();
    }

    // iterations() is 64 bits wide and stands first, so the whole product is computed in 64 bits.
    // One round at 6000 x 4000 counts as 24,000,000 items.
    state.SetItemsProcessed (state.iterations() * width * height);
}

void BM_PosterizeRgba (benchmark::State& state)
{
    runOnPhoto (state, [] (SxImageRgbaBytes& p)
                { posterizeRgba (&p, 4); });
}

void BM_MapImageToPalette16 (benchmark::State& state)
{
    // The lambda holds the palette by reference, which works because runOnPhoto finishes all its
    // calls before this frame ends.
    auto palette = spreadPalette (16);
    runOnPhoto (state, [&] (SxImageRgbaBytes& p)
                { mapImageToPalette (&p, palette, false); });
}

void BM_MapImageToPalette256 (benchmark::State& state)
{
    auto palette = spreadPalette (256);
    runOnPhoto (state, [&] (SxImageRgbaBytes& p)
                { mapImageToPalette (&p, palette, false); });
}

void BM_ReplaceColorsInImage16 (benchmark::State& state)
{
    auto palette = spreadPalette (16);
    runOnPhoto (state, [&] (SxImageRgbaBytes& p)
                { replaceColorsInImage (&p, palette, false); });
}

void BM_GradientMap (benchmark::State& state)
{
    const SxPalette colours { { 255, 0, 0, 0 }, { 255, 90, 0, 40 }, { 255, 200, 60, 0 }, { 255, 250, 220, 90 }, { 255, 255, 255, 255 } };
    runOnPhoto (state, [&] (SxImageRgbaBytes& p)
                { gradientMap (&p, colours); });
}

// A uniform picture: the fill stops after its 99999 positions.
void BM_SoftColourFloodSelect (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    SxImageRgbaBytes flat (width, height);
    flat.fill ({ 255, 120, 130, 140 });
    SxImageAlphaByte mask (width, height);

    for (auto _ : state)
    {
        state.PauseTiming();
        // Without this, each round after the first would start from the selection the previous one
        // left.
        mask.fill (0);
        state.ResumeTiming();
        // The start point is the middle of the picture, (650.5, 487.5) for 1301 x 975.
        softColourFloodSelect (&flat, &mask, (float) width / 2.0f, (float) height / 2.0f, 20, 20, 20, 20);
        benchmark::ClobberMemory();
    }
}

BENCHMARK (BM_PosterizeRgba)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_MapImageToPalette16)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_MapImageToPalette256)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_ReplaceColorsInImage16)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_GradientMap)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_SoftColourFloodSelect)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();

} // namespace

/*
 * Times the conversion of a photograph to Lab bytes, the conversion back, and a tile mosaic. Each
 * function makes its pictures before the timed loop and reports its speed as pixels per second.
 * The two conversions write to a separate picture and can repeat on the same input, while the
 * mosaic overwrites its picture and needs a fresh copy each time.
 */
#include "BenchPictures.h"
#include "library/filters/ColourSpaceConversions.h"
#include "library/filters/PolygonMosaic.h"

#include <benchmark/benchmark.h>

#include <utility>

using namespace corvane;

namespace
{
// The working size of the live picture and a 24-megapixel photograph.
void photoSizes (benchmark::internal::Benchmark* b)
{
    // Each pair becomes ranges 0 and 1, which every benchmark here reads as width and height.
    for (const auto& size : { std::pair { 1301, 975 }, std::pair { 6000, 4000 } })
        b->Args ({ size.first, size.second });
}

void BM_RgbaImageToLabBytes (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    const auto photo = benchpictures::makePhoto (width, height);
    SxImageRgbaBytes lab (width, height);

    for (auto _ : state)
    {
        // The source comes first and the destination second, the reverse of labBytesImageToRgba
        // below.
        rgbaImageToLabBytes (photo.get(), &lab);
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * width * height);
}

void BM_LabBytesImageToRgba (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    const auto photo = benchpictures::makePhoto (width, height);
    SxImageRgbaBytes lab (width, height), back (width, height);
    // Prepares real Lab input once, outside the loop, so only the way back is measured.
    rgbaImageToLabBytes (photo.get(), &lab);

    for (auto _ : state)
    {
        labBytesImageToRgba (&back, &lab);
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * width * height);
}

// The mosaic changes the picture: each run starts from a fresh copy, made untimed.
void BM_MosaicTiles (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    const auto photo = benchpictures::makePhoto (width, height);
    SxImageRgbaBytes work (width, height);

    for (auto _ : state)
    {
        state.PauseTiming();
        // Refilled with the clock stopped. Otherwise the second iteration would tile a picture
        // that is already a mosaic.
        work.copyFrom (photo.get());
        state.ResumeTiming();
        mosaicTiles (&work, nullptr, 15.0f, 1.0f, 0.65f, false);
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * width * height);
}

} // namespace

BENCHMARK (BM_RgbaImageToLabBytes)->Apply (photoSizes)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_LabBytesImageToRgba)->Apply (photoSizes)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_MosaicTiles)->Apply (photoSizes)->Unit (benchmark::kMillisecond)->UseRealTime();

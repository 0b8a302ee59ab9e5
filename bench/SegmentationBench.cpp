#include "BenchPictures.h"
#include "library/filters/segmentation/GraphSegmentation.h"
#include "library/filters/segmentation/LabelMaps.h"
#include "library/filters/segmentation/SeedsMeanPixels.h"
#include "library/filters/segmentation/Slic.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <vector>

using namespace corvane;

namespace
{
// The working size of the live picture and a 24-megapixel photograph.
constexpr int sizes[][2] = { { 1301, 975 }, { 6000, 4000 } };

// The process's peak resident size so far, in MB (each size is best run on its own).
double peakRssMegabytes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_maxrss / 1024.0;
}

void sizeArguments (benchmark::internal::Benchmark* b)
{
    for (const auto& size : sizes)
        b->Args ({ size[0], size[1] });
}

void BM_GraphSegmentation (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    const auto source = benchpictures::makePhoto (width, height);
    SxImageRgbaBytes picture (width, height);

    for (auto _ : state)
    {
        picture.copyFrom (source.get());
        segmentPictureByGraph (picture, 0.8f, 300.0f, 20.0f);
        benchmark::ClobberMemory();
    }

    state.counters["peakRssMB"] = peakRssMegabytes();
}

// range (2): the desired superpixel count.
void BM_SeedsMeanColours (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1), desired = (int) state.range (2);
    const auto source = benchpictures::makePhoto (width, height);
    SxImageRgbaBytes picture (width, height);

    for (auto _ : state)
    {
        picture.copyFrom (source.get());
        seedsSuperpixelsMeanColours (picture, desired, 2, 5, 1, 0.1f, 0.5f);
        benchmark::ClobberMemory();
    }

    state.counters["peakRssMB"] = peakRssMegabytes();
}

void seedsArguments (benchmark::internal::Benchmark* b)
{
    for (const auto& size : sizes)
        for (int desired : { 200, 1000, 5000 })
            b->Args ({ size[0], size[1], desired });
}

void BM_SlicRandomColours (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    const auto source = benchpictures::makePhoto (width, height);
    SxImageRgbaBytes picture (width, height);

    for (auto _ : state)
    {
        picture.copyFrom (source.get());
        SLIC().paintRandomSuperpixels (picture, 1000);
        benchmark::ClobberMemory();
    }

    state.counters["peakRssMB"] = peakRssMegabytes();
}

void BM_LabelMeans (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    auto picture = benchpictures::makePhoto (width, height);
    std::vector<int> cells ((std::size_t) width * (std::size_t) height);
    std::vector<int*> rows ((std::size_t) height);
    for (int y = 0; y < height; ++y)
    {
        rows[(std::size_t) y] = cells.data() + (std::size_t) y * (std::size_t) width;
        for (int x = 0; x < width; ++x)
            rows[(std::size_t) y][x] = (y / 40) * (width / 40 + 1) + x / 40;
    }

    for (auto _ : state)
    {
        paintLabelMeans (rows.data(), *picture);
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * width * height);
}

} // namespace

BENCHMARK (BM_GraphSegmentation)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_SeedsMeanColours)->Apply (seedsArguments)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_SlicRandomColours)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_LabelMeans)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();

/*
 * Times graph, SEEDS and SLIC segmentation, a palette mosaic and the painting of label means at
 * two picture sizes. The photograph is made once before each timed loop, and the three
 * segmentation filters work in place on a copy of it. The argument functions turn the size table
 * into cases, and the macros at the end register them before main runs. Peak memory belongs to the
 * whole process, so a case's figure depends on what ran before it.
 */
#include "BenchPictures.h"
#include "library/filters/segmentation/GraphSegmentation.h"
#include "library/filters/segmentation/LabelMaps.h"
#include "library/filters/segmentation/RegionGraph.h"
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
    // Linux counts ru_maxrss in KiB, so the division gives MiB: 204800 becomes 200.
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
        // The filter overwrites its picture, so without this copy the second iteration would
        // segment the flat result of the first. The copy is part of the measured time.
        picture.copyFrom (source.get());
        segmentPictureByGraph (picture, 0.8f, 300.0f, 20.0f);
        benchmark::ClobberMemory();
    }

    // Read before the extra segmentation below, so that run's memory does not enter this case's
    // figure.
    state.counters["peakRssMB"] = peakRssMegabytes();
    // Once more outside the timing, for the count beside the peer's.
    state.counters["components"] = segmentGraphComponents (*source, 0.8f, 300.0f, 20.0f)->getSetCount();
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
        // A new SLIC object for each iteration keeps state from carrying over, and puts its
        // construction and destruction inside the timing.
        SLIC().paintRandomSuperpixels (picture, 1000);
        benchmark::ClobberMemory();
    }

    state.counters["peakRssMB"] = peakRssMegabytes();
}

// range (2): 1 mean colours, 0 random colours.
void BM_SeedsDriver (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    const bool means = state.range (2) != 0;
    const auto source = benchpictures::makePhoto (width, height);
    SxImageRgbaBytes picture (width, height);

    for (auto _ : state)
    {
        picture.copyFrom (source.get());
        // With means set this is the same call as BM_SeedsMeanColours at 1000 superpixels, so
        // those two times can be compared directly.
        if (means)
            seedsSuperpixelsMeanColours (picture, 1000, 2, 5, 1, 0.1f, 0.5f);
        else
            seedsSuperpixelsRandomColours (picture, 1000, 2, 5, 1, 0.1f, 0.5f);
        benchmark::ClobberMemory();
    }

    state.counters["peakRssMB"] = peakRssMegabytes();
}

// Regions of a graph segmentation measured in the photograph, snapped to a palette of
// sixteen greys and merged by colour.
void BM_PaletteMosaic (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    const auto colours = benchpictures::makePhoto (width, height);
    SxImageRgbaBytes labels (width, height), output (width, height);
    // The segmentation runs once before the loop and is not timed; the untouched photograph stays
    // in colours for measuring the regions.
    labels.copyFrom (colours.get());
    segmentPictureByGraph (labels, 0.8f, 300.0f, 20.0f);

    // Steps of 17 spread the greys evenly over the byte: 0, 17, 34 and so on to 15 * 17 = 255.
    RegionPalette palette;
    for (int i = 0; i < 16; ++i)
        palette.push_back (SxRgbaPixel (255, (std::uint8_t) (i * 17), (std::uint8_t) (i * 17), (std::uint8_t) (i * 17)));

    for (auto _ : state)
    {
        RegionGraph graph;
        paletteMosaic (graph, labels, *colours, output, palette, true, true, 1);
        benchmark::DoNotOptimize (graph.getRegionCount());
    }

    state.counters["peakRssMB"] = peakRssMegabytes();
}

void seedsDriverArguments (benchmark::internal::Benchmark* b)
{
    for (const auto& size : sizes)
        for (int means : { 0, 1 })
            b->Args ({ size[0], size[1], means });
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
        // Labels are 40 x 40 cells numbered row by row. At 1301 x 975 a row has 33 labels, so the
        // last pixel gets 24 * 33 + 32 = 824. At width 6000 the stride is 151 but only 150 columns
        // exist, so label 150 is skipped.
        for (int x = 0; x < width; ++x)
            rows[(std::size_t) y][x] = (y / 40) * (width / 40 + 1) + x / 40;
    }

    for (auto _ : state)
    {
        // The picture is not restored here: later iterations start from what the previous one
        // left, and no copy is timed.
        paintLabelMeans (rows.data(), *picture);
        benchmark::ClobberMemory();
    }

    // The iteration count is 64-bit and comes first, so 100 rounds of 24 million pixels do not
    // overflow an int.
    state.SetItemsProcessed (state.iterations() * width * height);
}

} // namespace

BENCHMARK (BM_GraphSegmentation)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_SeedsMeanColours)->Apply (seedsArguments)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_SlicRandomColours)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_SeedsDriver)->Apply (seedsDriverArguments)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_PaletteMosaic)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_LabelMeans)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();

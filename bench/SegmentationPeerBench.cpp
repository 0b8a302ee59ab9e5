// Peers of the segmentation filters on the same photograph: graph segmentation, SEEDS
// and SLIC (SLICO) of the image-processing library's extra modules, with peak memory.
#include "BenchPictures.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/ximgproc/seeds.hpp>
#include <opencv2/ximgproc/segmentation.hpp>
#include <opencv2/ximgproc/slic.hpp>

#include <sys/resource.h>

#include <cmath>

namespace
{
// The high-water mark does not fall between cases: in a full run, the 1301 x 975 SEEDS case
// reports at least the peak of the 6000 x 4000 graph case before it.
double peakRssMegabytes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_maxrss / 1024.0;
}

// The photograph as three bytes a pixel, blue first.
cv::Mat photoBgr (int width, int height)
{
    const auto photo = benchpictures::makePhoto (width, height);
    cv::Mat out (height, width, CV_8UC3);

    for (int y = 0; y < height; ++y)
    {
        // Both pictures are addressed row by row, so neither needs its rows to be adjacent in
        // memory.
        const auto* p = photo->getLinePointer (y);
        auto* row = out.ptr<std::uint8_t> (y);
        for (int x = 0; x < width; ++x)
        {
            // Pixel 2 fills bytes 6, 7 and 8. The Lab conversions below rely on this blue, green,
            // red order.
            row[3 * x] = p[x].b;
            row[3 * x + 1] = p[x].g;
            row[3 * x + 2] = p[x].r;
        }
    }

    return out;
}

void graphSegmentationPeer (benchmark::State& state)
{
    const auto image = photoBgr ((int) state.range (0), (int) state.range (1));
    // The same three settings as the graph segmentation in SegmentationBench.cpp, so times and
    // component counts can be set side by side.
    auto segmentation = cv::ximgproc::segmentation::createGraphSegmentation (0.8, 300.0f, 20);
    cv::Mat labels;

    for (auto _ : state)
    {
        // The labels go to a picture of their own and the input stays as it was, so no copy is
        // needed in the loop.
        segmentation->processImage (image, labels);
        benchmark::ClobberMemory();
    }

    double lowest, highest;
    cv::minMaxLoc (labels, &lowest, &highest);
    // Labels count from 0, so a highest label of 411 means 412 components.
    state.counters["components"] = highest + 1;
    state.counters["peakRssMB"] = peakRssMegabytes();
}

// range (2): the desired superpixel count; in L*a*b*, as its authors advise.
void seedsPeer (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    cv::Mat lab;
    cv::cvtColor (photoBgr (width, height), lab, cv::COLOR_BGR2Lab);
    // Made once, outside the timing, for this exact width, height and three channels; iterate can
    // then be called repeatedly on pictures of that shape.
    auto seeds = cv::ximgproc::createSuperpixelSEEDS (width, height, 3, (int) state.range (2), 4, 2, 5, false);

    for (auto _ : state)
    {
        seeds->iterate (lab, 4);
        benchmark::ClobberMemory();
    }

    // The count reached can differ from the one asked for, because the superpixels grow from a
    // regular grid of blocks.
    state.counters["superpixels"] = seeds->getNumberOfSuperpixels();
    state.counters["peakRssMB"] = peakRssMegabytes();
}

// About 1000 superpixels, ten iterations and the connectivity step.
void slicPeer (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    cv::Mat lab;
    cv::cvtColor (photoBgr (width, height), lab, cv::COLOR_BGR2Lab);
    // The side of a square holding a thousandth of the picture: 1301 x 975 gives 35.6, rounded to
    // 36, and 6000 x 4000 gives 154.9, rounded to 155.
    const int regionSize = (int) std::lround (std::sqrt ((double) width * height / 1000.0));
    int superpixels = 0;

    for (auto _ : state)
    {
        // The object is bound to its picture and iterate moves its centres on from where they are,
        // so each round needs a new one; its setup is timed too.
        auto slic = cv::ximgproc::createSuperpixelSLIC (lab, cv::ximgproc::SLICO, regionSize);
        slic->iterate (10);
        slic->enforceLabelConnectivity();
        // Read after the connectivity step, which merges small fragments and so changes the count.
        superpixels = slic->getNumberOfSuperpixels();
        benchmark::ClobberMemory();
    }

    state.counters["superpixels"] = superpixels;
    state.counters["peakRssMB"] = peakRssMegabytes();
}

void seedsArguments (benchmark::internal::Benchmark* b)
{
    for (const auto& size : { std::pair { 1301, 975 }, std::pair { 6000, 4000 } })
        for (int desired : { 200, 1000, 5000 })
            b->Args ({ size.first, size.second, desired });
}

// Name replaces the function's name in the report, so a filter on "peer/" picks out just these
// cases.
BENCHMARK (graphSegmentationPeer)->Name ("peer/graphSegmentation")->Args ({ 1301, 975 })->Args ({ 6000, 4000 })->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (seedsPeer)->Name ("peer/superpixelSEEDS")->Apply (seedsArguments)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (slicPeer)->Name ("peer/superpixelSLICO")->Args ({ 1301, 975 })->Args ({ 6000, 4000 })->Unit (benchmark::kMillisecond)->UseRealTime();

} // namespace

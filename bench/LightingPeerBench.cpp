// The peer for moving every pixel by the relief under it: a bilinear remap of the same
// picture through a precomputed map of the positions displaceByHeight samples.
#include "BenchPictures.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>

namespace
{
void remapPeer (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    const auto photo = benchpictures::makePhoto (width, height);
    const cv::Mat source (height, width, CV_8UC4, photo->getData());
    cv::Mat target (height, width, CV_8UC4), mapX (height, width, CV_32FC1), mapY (height, width, CV_32FC1);

    // Positions pushed toward the centre by a rolling relief, as the displacement does.
    const float cx = (float) width * 0.5f, cy = (float) height * 0.5f;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const float h = 0.25f + 0.2f * std::sin ((float) x * 0.013f) * std::cos ((float) y * 0.017f);
            mapX.at<float> (y, x) = (float) x - ((float) x - cx) / cx * h * 2.75f;
            mapY.at<float> (y, x) = (float) y - ((float) y - cy) / cy * h * 2.75f;
        }

    for (auto _ : state)
    {
        cv::remap (source, target, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * width * height);
}

BENCHMARK (remapPeer)->Name ("peer/remap/linear")->Args ({ 1301, 975 })->Args ({ 6000, 4000 })->Unit (benchmark::kMillisecond)->UseRealTime();

} // namespace

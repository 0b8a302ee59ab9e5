// The peer for drawing a picture through a turned quad: a perspective warp with bilinear
// sampling into the same target, over the same quad as SxTransform::drawImage.
#include "library/tools/geometry/SxTransform.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace
{
void warpPerspectivePeer (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    SxTransform quad (SxPathPoint ((float) width / 2, (float) height / 2), 0.2, SxPathPoint ((float) width * 0.8f, (float) height * 0.8f));
    quad.updateCorners();

    cv::Mat source (1000, 1000, CV_8UC4), target (height, width, CV_8UC4);
    cv::randu (source, 0, 256);
    cv::randu (target, 0, 256);

    const cv::Point2f from[4] = { { 0, 0 }, { 0, 1000 }, { 1000, 0 }, { 1000, 1000 } };
    cv::Point2f to[4];
    for (int i = 0; i < 4; ++i)
        to[i] = { quad.corners[i].x, quad.corners[i].y };
    const auto matrix = cv::getPerspectiveTransform (from, to);

    for (auto _ : state)
    {
        cv::warpPerspective (source, target, matrix, target.size(), cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * width * height);
}

BENCHMARK (warpPerspectivePeer)->Name ("peer/warpPerspective/linear")->Args ({ 1301, 975 })->Args ({ 6000, 4000 })->Unit (benchmark::kMillisecond)->UseRealTime();

} // namespace

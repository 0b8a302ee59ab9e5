/*
 * Times four operations on a turned quad or a turned soft ellipse at two target sizes. During
 * static initialisation each one is registered with Google Benchmark together with its sizes. When
 * a benchmark runs, it builds its own QuadBuffers before the timed loop and passes the same
 * buffers to the operation in every iteration, so later results land on top of earlier ones.
 */
#include "BenchPictures.h"
#include "library/tools/geometry/SpotlightEllipseDrawing.h"
#include "library/tools/geometry/SxTransform.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace
{
using benchpictures::noisePicture;

constexpr int sizes[][2] = { { 1301, 975 }, { 6000, 4000 } };

// A turned quad covering most of the target, and a 1000 x 1000 picture to draw into it.
struct QuadBuffers
{
    std::unique_ptr<SxImageRgbaBytes> source, target;
    std::unique_ptr<SxImageAlphaByte> mask;
    SxTransform quad;
    SpotlightEllipse ellipse;

    QuadBuffers (int width, int height)
        : source (noisePicture (1000, 1000, 1)), target (noisePicture (width, height, 2)), mask (std::make_unique<SxImageAlphaByte> (width, height)), quad (SxPathPoint ((float) width / 2, (float) height / 2), 0.2, SxPathPoint ((float) width * 0.8f, (float) height * 0.8f))
    {
        // At 1301 x 975 the centre is (650.5, 487.5) and the radii are about 455 and 292.5.
        ellipse.center = { (float) width / 2, (float) height / 2 };
        ellipse.radius = { (float) width * 0.35f, (float) height * 0.3f };
        ellipse.orientation = 0.4;
        ellipse.softness = 0.4;
    }
};

void registerOperation (const char* name, std::function<void (QuadBuffers&)> op)
{
    // The lambda holds its own copy of op, since it is called after registerOperation has
    // returned.
    auto* b = benchmark::RegisterBenchmark (name, [op] (benchmark::State& state)
                                            {
        QuadBuffers buffers ((int) state.range (0), (int) state.range (1));
        for (auto _ : state)
        {
            op (buffers);
            benchmark::ClobberMemory();
        }
        // Counts the pixels of the whole target, 1,268,475 per iteration at 1301 x 975, even where
        // the shape leaves them alone.
        state.SetItemsProcessed (state.iterations() * state.range (0) * state.range (1)); });

    for (const auto& size : sizes)
        b->Args ({ size[0], size[1] });

    b->Unit (benchmark::kMillisecond)->UseRealTime();
}

// The constant exists for its initialiser, which registers the benchmarks.
const bool registered = []
{
    registerOperation ("SxTransform::drawImage/interpolated", [] (QuadBuffers& b)
                       { b.quad.drawImage (b.target.get(), b.source.get(), nullptr, true, true, 1.0f); });
    registerOperation ("SxTransform::fillMask/soft", [] (QuadBuffers& b)
                       { b.quad.fillMask (b.mask.get(), nullptr, true); });
    registerOperation ("SxTransform::drawBorderBandMask", [] (QuadBuffers& b)
                       { b.quad.drawBorderBandMask (b.mask.get(), 0.5f, nullptr); });
    registerOperation ("paintSoftColour/turned", [] (QuadBuffers& b)
                       { corvane::paintSoftColour (b.ellipse, b.target.get(), { 200, 10, 20, 30 }, false); });
    return true;
}();

} // namespace

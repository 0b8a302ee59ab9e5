// The detail-ellipse add-on's render: the mask of four soft, turned ellipses at the
// working size (1301 x 975) and at 24 MP (6000 x 4000). The mask is kept between
// iterations, as between renders. Items per second are pixels.

#include "BenchPictures.h"
#include "effects/Layer.h"
#include "library/tools/addons/EllipseAddon.h"

#include <benchmark/benchmark.h>

namespace
{
void detailMask (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    const auto picture = benchpictures::noisePicture (width, height, 1);

    Layer host;
    auto* addon = new EllipseAddon (&host);
    std::vector<SpotlightEllipse> list;
    const float w = (float) width, h = (float) height;
    const float spots[4][5] = { { 0.3f, 0.3f, 0.15f, 0.1f, 0.3f }, { 0.7f, 0.35f, 0.1f, 0.2f, -0.5f }, { 0.4f, 0.75f, 0.2f, 0.12f, 1.1f }, { 0.8f, 0.8f, 0.08f, 0.08f, 0.0f } };
    for (const auto& s : spots)
    {
        SpotlightEllipse e;
        e.center = SxPathPoint (w * s[0], h * s[1]);
        e.radius = SxPathPoint (w * s[2], h * s[3]);
        e.orientation = s[4];
        e.softness = 0.4;
        e.updateCache();
        list.push_back (e);
    }
    addon->setEllipses (list);

    LayerRenderRequest request;
    request.inputImage = picture.get();
    for (auto _ : state)
    {
        addon->render (request);
        benchmark::DoNotOptimize (addon->getDetailMask()->getData());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * width * height);
}
} // namespace

BENCHMARK (detailMask)->Name ("DetailMask/FourEllipses")->Args ({ 1301, 975 })->Args ({ 6000, 4000 })->Unit (benchmark::kMillisecond)->UseRealTime();

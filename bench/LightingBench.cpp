/*
 * Times the lighting filters on a synthetic photograph at two sizes: lighting a relief, displacing
 * pixels by height, casting shadows, applying light maps, embossing by a texture and projecting
 * the shadows of a mask. Each benchmark builds its inputs before the loop, so that the timed part
 * is a single filter call. Four of them start each iteration from a fresh copy of the photograph,
 * made with the clock stopped; displacement and embossing keep working on their own output. At the
 * end, report turns iterations and size into pixel rates.
 */
#include "BenchPictures.h"
#include "library/filters/lighting/HeightDisplacement.h"
#include "library/filters/lighting/PaperShadows.h"
#include "library/filters/lighting/SxHeightField.h"
#include "library/filters/lighting/SxMaterial.h"
#include "library/filters/lighting/SxShading.h"
#include "library/filters/lighting/TextureRelief.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace corvane;

namespace
{
// The working size of the live picture and a 24-megapixel photograph.
constexpr int sizes[][2] = { { 1301, 975 }, { 6000, 4000 } };

// Rolling hills with a few raised blocks, heights 0 .. 1.
SxHeightField makeRelief (int width, int height)
{
    SxHeightField field (width, height);

    for (int y = 0; y < height; ++y)
    {
        auto* row = field.getLinePointer (y);
        // The waves span 0.05 to 0.45 and a raised block adds 0.5, so heights stay between 0.05
        // and 0.95. Blocks are 97 x 89 pixels; x = 97, y = 356 gives (1 + 4) % 5 == 0, a raised
        // one.
        for (int x = 0; x < width; ++x)
            row[x] = 0.25f + 0.2f * std::sin ((float) x * 0.013f) * std::cos ((float) y * 0.017f) + (((x / 97) + (y / 89)) % 5 == 0 ? 0.5f : 0.0f);
    }

    return field;
}

SxImageAlphaByte makeTexture()
{
    SxImageAlphaByte texture (256, 256);
    // The product x * y keeps the pattern from being a plain slope, and the mask keeps the low 8
    // bits: x = 10, y = 20 gives 130 + 140 + 200 = 470, stored as 214.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            texture.setValue ((std::uint8_t) ((x * 13 + y * 7 + x * y) & 0xff), x, y);
    return texture;
}

void report (benchmark::State& state, int width, int height)
{
    state.SetItemsProcessed (state.iterations() * width * height);
    // kIsRate divides the value by the elapsed time, so it has to be the total over all
    // iterations; 1301 x 975 adds about 1.27 per iteration.
    state.counters["MP/s"] = benchmark::Counter ((double) width * height * 1.0e-6 * (double) state.iterations(), benchmark::Counter::kIsRate);
}

void sizeArguments (benchmark::internal::Benchmark* b)
{
    for (const auto& size : sizes)
        b->Args ({ size[0], size[1] });
}

// Range (0, 1) size, (2) number of lights, (3) 1 with a relief texture.
void BM_Illuminate3D (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    const auto source = benchpictures::makePhoto (width, height);
    SxImageRgbaBytes picture (width, height);
    const auto field = makeRelief (width, height);
    const auto texture = makeTexture();

    SxMaterial material;
    if (state.range (3) != 0)
    {
        // The material stores only the address, so the texture has to live as long as the material
        // is used. At 256 x 256 it is smaller than both picture sizes, hence the tiling.
        material.texture = &texture;
        material.tileTexture = true;
    }
    material.setHeightField (&field, false);

    SxShading shading;
    // Starts at 1 because a new SxShading already holds one light, which BM_CastShadows relies on
    // as well. A count of 3 therefore adds two, with first values 0.2 and 0.4.
    for (int i = 1; i < (int) state.range (2); ++i)
        shading.addLight (std::make_unique<SxLight> (0.2f * (float) i, 0.4f, SxRgbaPixel (127, 255, 230, 200)));
    shading.prepareLights (&picture, material, true);

    for (auto _ : state)
    {
        state.PauseTiming();
        picture.copyFrom (source.get());
        state.ResumeTiming();
        // Source and target are the same picture, so without the copy above each iteration would
        // light the result of the last one.
        shading.illuminate3D (&picture, &picture, nullptr, &field, material, 1.0f, nullptr);
        benchmark::ClobberMemory();
    }

    report (state, width, height);
}

void illuminateArguments (benchmark::internal::Benchmark* b)
{
    // 2 sizes x 2 light counts x 2 texture settings make 8 runs.
    for (const auto& size : sizes)
        for (int lights : { 1, 3 })
            for (int textured : { 0, 1 })
                b->Args ({ size[0], size[1], lights, textured });
}

BENCHMARK (BM_Illuminate3D)->Apply (illuminateArguments)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_DisplaceByHeight (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    auto picture = benchpictures::makePhoto (width, height);
    const auto field = makeRelief (width, height);
    SxMaterial material;
    material.textureDisplacement = 2.0f;

    for (auto _ : state)
    {
        // The last two arguments are the middle of the picture, (650.5, 487.5) at the smaller
        // size.
        displaceByHeight (picture.get(), &field, material, (float) width * 0.5f, (float) height * 0.5f);
        benchmark::ClobberMemory();
    }

    report (state, width, height);
}

BENCHMARK (BM_DisplaceByHeight)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_CastShadows (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    const auto source = benchpictures::makePhoto (width, height);
    SxImageRgbaBytes picture (width, height);
    const auto field = makeRelief (width, height);
    SxShading shading;
    shading.getLight (0)->elevation = 0.3f;

    for (auto _ : state)
    {
        state.PauseTiming();
        picture.copyFrom (source.get());
        state.ResumeTiming();
        castShadows (shading, &picture, nullptr, &field, &field, 4.0f);
        benchmark::ClobberMemory();
    }

    report (state, width, height);
}

BENCHMARK (BM_CastShadows)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_ApplyLightMaps (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    const auto source = benchpictures::makePhoto (width, height);
    SxImageRgbaBytes picture (width, height);
    const auto field = makeRelief (width, height);
    SxMaterial material;
    material.setHeightField (&field, false);
    SxShading shading;
    shading.prepareLights (&picture, material, false);
    SxHeightField diffuse (width, height), specular (width, height);
    // Both maps are computed once for light 0, after the lights are prepared with the material
    // that was given the relief; the loop measures only applying them.
    shading.computeLightMaps (&diffuse, &specular, &field, material, 0, SxPixelRect());

    for (auto _ : state)
    {
        state.PauseTiming();
        picture.copyFrom (source.get());
        state.ResumeTiming();
        shading.applyLightMaps (&picture, &diffuse, &specular, 0, 1.0f, SxPixelRect());
        benchmark::ClobberMemory();
    }

    report (state, width, height);
}

BENCHMARK (BM_ApplyLightMaps)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_EmbossByTexture (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    auto picture = benchpictures::makePhoto (width, height);
    const auto texture = makeTexture();

    for (auto _ : state)
    {
        embossByTexture (picture.get(), &texture, nullptr, 1.0f, -45.0f, 55.0f, 1.0f, 0.0f, 0.3f, nullptr);
        benchmark::ClobberMemory();
    }

    report (state, width, height);
}

BENCHMARK (BM_EmbossByTexture)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_RenderProjectedShadows (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    auto source = benchpictures::makePhoto (width, height);
    SxImageAlphaByte objects (width, height);
    objects.fillRect ((float) width * 0.3f, (float) height * 0.3f, (float) width * 0.6f, (float) height * 0.7f, 255);
    SxImageRgbaBytes picture (width, height);
    SxHeightField field (width, height);
    SxShading shading;

    for (auto _ : state)
    {
        state.PauseTiming();
        picture.copyFrom (source.get());
        state.ResumeTiming();
        // The fifth argument grows with the longer side, about 1.27 at 1301 pixels and 5.86 at
        // 6000.
        shading.renderProjectedShadows (&picture, &objects, &field, nullptr, (float) std::max (width, height) / 1024.0f, 1.0f, true);
        benchmark::ClobberMemory();
    }

    report (state, width, height);
}

BENCHMARK (BM_RenderProjectedShadows)->Apply (sizeArguments)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace

/*
 * Builds grey grain masks from layered value noise and film grain, and tiles a stored grain
 * picture over a mask. cachedPaperGrain runs noiseTexture and the film grain generator only when
 * its single kept mask has another size, then copies the kept mask out. That mask and its counter
 * are shared by the whole process and are touched only under the cache's lock. noiseTexture and
 * applyGrainTexture work on the caller's mask alone and do not use the cache.
 */
#include "library/filters/PaperGrain.h"

#include "effects/FilmGrain.h"
#include "effects/GreyAndContrast.h"
#include "effects/ValueNoise.h"
#include "image/ParallelRows.h"
#include "image/SxContentPack.h"
#include "library/filters/lighting/TextureRelief.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace corvane
{
namespace
{
    struct GrainCache
    {
        // Guards both members below; hold it for any read or write of them.
        std::mutex lock;
        std::unique_ptr<SxImageAlphaByte> grain;
        int computations = 0;
    };

    GrainCache& getGrainCache()
    {
        static GrainCache cache;
        return cache;
    }

    float smooth (float t) noexcept
    {
        return t * t * (3.0f - 2.0f * t);
    }

    // Per octave, the lattice column and blend weight of every column; rows share them.
    struct OctaveColumns
    {
        std::vector<int> lattice;
        std::vector<float> weight;
    };

} // namespace

void noiseTexture (SxImageAlphaByte* mask, float k, float scale, int seed)
{
    if (mask == nullptr || mask->isEmpty())
        return;

    const float cell = k / 15.0f * scale;
    ValueNoise noise;
    noise.init (seed);
    noise.setLacunarity (5.0f);
    noise.setScale (20.0f);
    noise.setOctaves (4);
    noise.setPersistence (0.75f);

    const int w = mask->getWidth(), h = mask->getHeight();
    const int octaves = noise.octaves;
    float highest = 0.0f;
    for (int i = 0; i < octaves; ++i)
        highest = std::max (highest, noise.frequencies[i]);

    // The bound of 1e9 leaves room under the int limit for the casts and for the + 1 to the next
    // lattice point. It is checked at the highest frequency, which covers the other octaves too.
    if (! (cell > 0.0f) || ! std::isfinite (cell) || ! ((float) std::max (w, h) * highest / cell < 1.0e9f))
        return;

    std::vector<OctaveColumns> columns ((std::size_t) octaves);
    for (int i = 0; i < octaves; ++i)
    {
        auto& c = columns[(std::size_t) i];
        c.lattice.resize ((std::size_t) w);
        c.weight.resize ((std::size_t) w);
        for (int x = 0; x < w; ++x)
        {
            const float fx = (float) x * noise.frequencies[i] / cell;
            c.lattice[(std::size_t) x] = (int) fx;
            c.weight[(std::size_t) x] = smooth (fx - (float) (int) fx);
        }
    }

    const std::uint16_t* hash = getNoiseHashTable();
    // The mask keeps the index within 0 .. 65535 whatever the sign of a ^ b.
    const auto lattice = [hash] (int a, int b)
    { return (int) hash[(unsigned) (a ^ b) & 0xffffu]; };
    const float offset = noise.seed;
    const int offsetKey = (int) offset;

    // Bands can run side by side because each has its own sums and writes only its own rows; the
    // column tables are only read.
    forEachRowBand (h, 8, [&] (int begin, int end)
                    {
        std::vector<int> sums ((std::size_t) w);

        for (int y = begin; y < end; ++y)
        {
            std::fill (sums.begin(), sums.end(), 0);

            for (int i = 0; i < octaves; ++i)
            {
                const float fy = (float) y * noise.frequencies[i] / cell;
                const int iy = (int) fy;
                const float sy = smooth (fy - (float) iy);
                // Hashes in two steps: the row with the seed first, then that result with the
                // column in the inner loop. The row part is thus worked out once per octave and
                // row.
                const int top = (int) ((float) lattice (iy, offsetKey) + offset);
                const int bottom = (int) ((float) lattice (iy + 1, offsetKey) + offset);
                const float amplitude = noise.amplitudes[i];
                const int* ix = columns[(std::size_t) i].lattice.data();
                const float* sx = columns[(std::size_t) i].weight.data();

                for (int x = 0; x < w; ++x)
                {
                    const int t0 = lattice (ix[x], top), t1 = lattice (ix[x] + 1, top);
                    const int b0 = lattice (ix[x], bottom), b1 = lattice (ix[x] + 1, bottom);
                    // Cuts the blend to a whole number at each stage, which is part of the result:
                    // 1000 and 3000 at weight 0.15625 give 1312.5, kept as 1312. Blending in float
                    // throughout would change the grain.
                    const int upper = (int) ((float) t0 + (float) (t1 - t0) * sx[x]);
                    const int lower = (int) ((float) b0 + (float) (b1 - b0) * sx[x]);
                    const float v = (float) upper + (float) (lower - upper) * sy;
                    sums[(std::size_t) x] += (int) (v * amplitude);
                }
            }

            std::uint8_t* out = mask->getLinePointer (y);
            // Dividing by 257 takes 0 .. 65535 onto 0 .. 255 (65535 / 257 = 255). The octaves can
            // add up to more, so 70000 gives 272 and is held at 255.
            for (int x = 0; x < w; ++x)
                out[x] = (std::uint8_t) std::clamp (sums[(std::size_t) x] / 257, 0, 255);
        } });
}

void cachedPaperGrain (SxImageAlphaByte* output, int seed, float scale)
{
    if (output == nullptr || output->isEmpty())
        return;

    auto& cache = getGrainCache();
    // Held through the computation as well, so a second caller of the same size waits and then
    // copies instead of computing again.
    const std::scoped_lock hold (cache.lock);
    const int w = output->getWidth(), h = output->getHeight();

    if (cache.grain != nullptr && cache.grain->getWidth() == w && cache.grain->getHeight() == h)
    {
        output->copyFrom (cache.grain.get());
        return;
    }

    // Frees the old grain before the new masks are allocated; the new one is stored only once it
    // is finished.
    cache.grain.reset();

    SxImageAlphaByte noise (w, h);
    noiseTexture (&noise, 6.0f, scale, seed);
    adjustBrightnessContrastAlpha (&noise, &noise, -0.06f, 1.0f);

    auto grain = std::make_unique<SxImageAlphaByte> (w, h);
    generateGrain (grain.get(), 60.0f, scale, seed);
    adjustBrightnessContrastAlpha (grain.get(), grain.get(), -0.06f, 0.45f);
    grain->subtract (&noise);
    adjustBrightnessContrastAlpha (grain.get(), grain.get(), 0.04f, 0.0f);

    ++cache.computations;
    cache.grain = std::move (grain);
    output->copyFrom (cache.grain.get());
}

int getPaperGrainComputationCount() noexcept
{
    auto& cache = getGrainCache();
    const std::scoped_lock hold (cache.lock);
    return cache.computations;
}

void applyGrainTexture (SxImageAlphaByte* mask, int tileOffset, float scale)
{
    if (mask == nullptr || mask->isEmpty())
        return;

    const Retained<SxImageAlphaByte> texture (SxContentPack::loadGrayImage ("General_Pellinor_Content", "GrainF_t"));
    if (texture == nullptr || texture->isEmpty())
        return;

    const auto tw = (float) texture->getWidth(), th = (float) texture->getHeight();
    // One factor, taken from the width, scales the tile: a texture 512 wide gets about 1.318 at
    // scale 1, which makes 675 pixels.
    fillTiledTexture (mask, texture.get(), 4500.0f / tw * 0.15f * scale, (float) tileOffset * tw, (float) tileOffset * th);
}

} // namespace corvane

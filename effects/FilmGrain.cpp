#include "effects/FilmGrain.h"

#include "effects/ValueNoise.h"
#include "image/ParallelRows.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace corvane
{
namespace
{
    float smooth (float t) noexcept
    {
        return t * t * (3.0f - 2.0f * t);
    }

    int truncToInt (float v) noexcept
    {
        if (! (v > -2147483648.0f))
            return v != v ? 0 : INT32_MIN;

        return v >= 2147483648.0f ? INT32_MAX : (int) v;
    }

    // The noise of the grain: seven octaves from lattice size 4 up.
    ValueNoise makeGrainNoise (int seed)
    {
        ValueNoise noise;
        noise.init (seed);
        noise.setLacunarity (5.0f);
        noise.setScale (20.0f);
        noise.setOctaves (7);
        noise.setPersistence (0.75f);
        return noise;
    }

} // namespace

void generateGrainRowRange (std::uint8_t* rows,
                            std::size_t stride,
                            int width,
                            int firstRow,
                            int rowCount,
                            float grainSize,
                            float scale,
                            int seed,
                            float offsetX,
                            float offsetY)
{
    if (rows == nullptr || width <= 0 || rowCount <= 0)
        return;

    const float d = grainSize / 15.0f * scale;

    // No grain size, nothing to scale the lattice by: the neutral mask.
    if (! (d > 0.0f))
    {
        for (int y = 0; y < rowCount; ++y)
            std::memset (rows + (std::size_t) y * stride, 127, (std::size_t) width);

        return;
    }

    const auto noise = makeGrainNoise (seed);
    const int octaves = noise.octaves;
    const int s = truncToInt (noise.seed);
    const auto w = (std::size_t) width;

    // The column positions are the same on every row: lattice cell and smoothed fraction.
    std::vector<std::int32_t> cells (w * (std::size_t) octaves);
    std::vector<float> weights (w * (std::size_t) octaves);

    for (int i = 0; i < octaves; ++i)
    {
        const float f = noise.frequencies[i];

        for (int x = 0; x < width; ++x)
        {
            const float px = ((float) x + offsetX) * f / d;
            const int ix = truncToInt (px);
            cells[(std::size_t) i * w + (std::size_t) x] = ix;
            weights[(std::size_t) i * w + (std::size_t) x] = smooth (px - (float) ix);
        }
    }

    std::vector<std::int32_t> sums (w);
    const auto* hash = getNoiseHashTable();
    const auto h = [hash] (int a, int b)
    { return (int) hash[(unsigned) (a ^ b) & 0xffffu]; };

    for (int row = 0; row < rowCount; ++row)
    {
        std::fill (sums.begin(), sums.end(), 0);

        for (int i = 0; i < octaves; ++i)
        {
            const float f = noise.frequencies[i];
            const float a = noise.amplitudes[i];
            const float py = ((float) (firstRow + row) + offsetY) * f / d;
            const int iy = truncToInt (py);
            const float wy = smooth (py - (float) iy);
            const int kA = truncToInt ((float) h (iy, s) + noise.seed);
            const int kB = truncToInt ((float) h (iy + 1, s) + noise.seed);
            const auto* cell = cells.data() + (std::size_t) i * w;
            const auto* wx = weights.data() + (std::size_t) i * w;

            for (std::size_t x = 0; x < w; ++x)
            {
                const int ix = cell[x];
                const int lA = h (ix, kA), rA = h (ix + 1, kA);
                const int lB = h (ix, kB), rB = h (ix + 1, kB);
                const int top = (int) ((float) (rA - lA) * wx[x] + (float) lA);
                const int bottom = (int) ((float) (rB - lB) * wx[x] + (float) lB);
                sums[x] = (int) ((float) sums[x] + a * ((float) (bottom - top) * wy + (float) top));
            }
        }

        auto* out = rows + (std::size_t) row * stride;

        for (std::size_t x = 0; x < w; ++x)
            out[x] = (std::uint8_t) std::clamp (sums[x] / 257, 0, 255);
    }
}

void generateGrainRows (SxImageAlphaByte* mask, float grainSize, float scale, int seed, float offsetX, float offsetY)
{
    if (mask == nullptr || mask->isEmpty())
        return;

    generateGrainRowRange (mask->getData(), (std::size_t) mask->getWidth(), mask->getWidth(), 0, mask->getHeight(), grainSize, scale, seed, offsetX, offsetY);
}

void generateGrain (SxImageAlphaByte* mask, float grainSize, float scale, int seed)
{
    if (mask == nullptr || mask->isEmpty())
        return;

    const int width = mask->getWidth();

    parallelRows (mask->getHeight(), width, [&] (int begin, int end)
                  { generateGrainRowRange (mask->getLinePointer (begin), (std::size_t) width, width, begin, end - begin, grainSize, scale, seed, 0.0f, 0.0f); });
}

GenerateGrainThread::GenerateGrainThread() : juce::Thread ("GenerateGrainThread")
{
}

GenerateGrainThread::~GenerateGrainThread()
{
    // The run never looks at the exit flag: wait for it to finish its rows.
    stopThread (-1);
}

void GenerateGrainThread::run()
{
    if (target == nullptr || target->isEmpty() || firstRow < 0 || firstRow >= target->getHeight())
        return;

    const int available = target->getHeight() - firstRow;
    const int count = rowCount < 0 ? available : std::min (rowCount, available);
    generateGrainRowRange (target->getLinePointer (firstRow),
                           (std::size_t) target->getWidth(),
                           target->getWidth(),
                           0,
                           count,
                           grainSize,
                           scale,
                           seed,
                           offsetX,
                           offsetY);
}

} // namespace corvane

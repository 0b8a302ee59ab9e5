#pragma once

#include "image/ParallelRows.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace corvane::test
{
using Picture = std::unique_ptr<SxImageRgbaBytes>;
using Mask = std::unique_ptr<SxImageAlphaByte>;

inline Picture solidPicture (int width, int height, SxRgbaPixel value)
{
    auto p = std::make_unique<SxImageRgbaBytes> (width, height);
    p->fill (value);
    return p;
}

// Every byte from a seeded generator; with opaque, alpha 255 everywhere.
inline Picture randomPicture (int width, int height, unsigned seed, bool opaque = false)
{
    auto p = std::make_unique<SxImageRgbaBytes> (width, height);
    std::mt19937 rng (seed);

    for (std::size_t i = 0; i < p->getNumPixels(); ++i)
    {
        const auto word = (std::uint32_t) rng();
        p->getData()[i] = SxRgbaPixel::fromWord (opaque ? word | 0xffu : word);
    }

    return p;
}

// Values from a small set, so medians meet repeated values and ties.
inline Mask randomMask (int width, int height, unsigned seed, int levels = 256)
{
    auto m = std::make_unique<SxImageAlphaByte> (width, height);
    std::mt19937 rng (seed);

    for (std::size_t i = 0; i < m->getNumPixels(); ++i)
        m->getData()[i] = (std::uint8_t) ((int) (rng() % (unsigned) levels) * 255 / std::max (1, levels - 1));

    return m;
}

inline Picture copyOf (const SxImageRgbaBytes& p)
{
    return std::make_unique<SxImageRgbaBytes> (&p);
}

inline bool samePixels (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b)
{
    return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight()
           && std::memcmp (a.getData(), b.getData(), a.getNumPixels() * 4) == 0;
}

inline bool sameValues (const SxImageAlphaByte& a, const SxImageAlphaByte& b)
{
    return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight()
           && std::memcmp (a.getData(), b.getData(), a.getNumPixels()) == 0;
}

// Runs op on a copy with all cores and on a copy with one thread; the two must agree.
template <typename Op>
void expectSameOnOneThread (const SxImageRgbaBytes& input, Op&& op)
{
    auto parallel = copyOf (input);
    auto single = copyOf (input);
    op (*parallel);
    {
        const ScopedSingleThreadRows oneThread;
        op (*single);
    }
    EXPECT_TRUE (samePixels (*parallel, *single));
}

// The median of the clamped (2r + 1)² window, the reference for the filters: the window's
// samples are counted with their repeats (edge rows and columns repeat), and the median is
// the sample at index (2r + 1)² / 2 in sorted order.
inline std::vector<std::uint8_t> bruteForceMedian (const std::uint8_t* values, int width, int height, int channels, int r)
{
    std::vector<std::uint8_t> out ((std::size_t) width * (std::size_t) height * (std::size_t) channels);
    const std::int64_t middle = ((std::int64_t) (2 * r + 1) * (2 * r + 1)) / 2;

    // How often position p (inside the window, 0 .. size - 1) stands in the window around
    // centre: the edge positions also stand for those beyond the edge.
    const auto times = [r] (int p, int centre, int size) -> std::int64_t
    {
        std::int64_t n = 1;
        if (p == 0)
            n += std::max (0, r - centre);
        if (p == size - 1)
            n += std::max (0, centre + r - (size - 1));
        return n;
    };

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
            {
                std::int64_t counts[256] = {};

                for (int sy = std::max (0, y - r); sy <= std::min (height - 1, y + r); ++sy)
                    for (int sx = std::max (0, x - r); sx <= std::min (width - 1, x + r); ++sx)
                        counts[values[((std::size_t) sy * (std::size_t) width + (std::size_t) sx) * (std::size_t) channels + (std::size_t) c]] += times (sy, y, height) * times (sx, x, width);

                std::int64_t seen = 0;
                int v = 0;
                while ((seen += counts[v]) <= middle)
                    ++v;

                out[((std::size_t) y * (std::size_t) width + (std::size_t) x) * (std::size_t) channels + (std::size_t) c] = (std::uint8_t) v;
            }

    return out;
}

} // namespace corvane::test

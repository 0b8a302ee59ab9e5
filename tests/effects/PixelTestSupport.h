/*
 * Builds small pictures and masks for the effect tests, either filled with one value or with
 * repeatable noise. Two helpers turn plain ints into pixels and back, and another runs a callable
 * inside a row band.
 */
#pragma once

#include "image/ParallelRows.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace corvane::test
{
using Picture = std::unique_ptr<SxImageRgbaBytes>;
using Mask = std::unique_ptr<SxImageAlphaByte>;

inline Picture makePicture (int width, int height, SxRgbaPixel value = {})
{
    auto p = std::make_unique<SxImageRgbaBytes> (width, height);
    p->fill (value);
    return p;
}

inline Picture makeNoisePicture (int width, int height, unsigned seed)
{
    auto p = std::make_unique<SxImageRgbaBytes> (width, height);
    // std::mt19937 yields the same sequence for a given seed on every platform, and each byte
    // keeps the low 8 bits of one draw. Alpha is random too, so a colour byte can exceed it.
    std::mt19937 rng (seed);
    auto* bytes = reinterpret_cast<std::uint8_t*> (p->getData());

    for (std::size_t i = 0; i < p->getNumPixels() * 4; ++i)
        bytes[i] = (std::uint8_t) rng();

    return p;
}

inline Mask makeMask (int width, int height, std::uint8_t value = 0)
{
    auto m = std::make_unique<SxImageAlphaByte> (width, height);
    m->fill (value);
    return m;
}

inline Mask makeNoiseMask (int width, int height, unsigned seed)
{
    auto m = std::make_unique<SxImageAlphaByte> (width, height);
    std::mt19937 rng (seed);

    for (std::size_t i = 0; i < m->getNumPixels(); ++i)
        m->getData()[i] = (std::uint8_t) rng();

    return m;
}

// Runs fn on one thread: inside a band of the shared row helper every further split of
// rows stays on that band's thread.
template <typename Fn>
void runOnOneThread (Fn&& fn)
{
    // Two rows are offered for splitting, and only the band starting at row 0 calls fn, so a
    // second band does not run it again.
    parallelRows (2, parallelRowsMinPixels, [&] (int first, int)
                  {
                      if (first == 0)
                          fn(); });
}

// One channel of a one-row (or one-column) picture.
inline std::vector<int> reds (const SxImageRgbaBytes& p)
{
    std::vector<int> out;

    for (std::size_t i = 0; i < p.getNumPixels(); ++i)
        out.push_back (p.getData()[i].r);

    return out;
}

inline Picture pictureFromReds (int width, int height, const std::vector<int>& values)
{
    auto p = makePicture (width, height);

    // values must not hold more than width * height entries; with fewer, the remaining pixels keep
    // makePicture's default. The cast wraps, so 256 is stored as 0.
    for (std::size_t i = 0; i < values.size(); ++i)
        p->getData()[i] = { 255, (std::uint8_t) values[i], (std::uint8_t) values[i], (std::uint8_t) values[i] };

    return p;
}

} // namespace corvane::test

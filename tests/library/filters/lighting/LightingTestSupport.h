/*
 * Builds the small pictures and reliefs that the lighting tests share, and runs a filter under
 * several processor counts to compare the bytes. The builders give new objects with repeatable
 * contents. expectSameOnAnyCpuCount takes the result for one processor as its reference, so it
 * shows sameness, not correctness.
 */
#pragma once

#include "image/ParallelRows.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"
#include "library/filters/lighting/SxHeightField.h"
#include "platform/CpuCount.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>

namespace corvane::test
{
inline std::unique_ptr<SxImageRgbaBytes> filledPicture (int w, int h, SxRgbaPixel value)
{
    auto p = std::make_unique<SxImageRgbaBytes> (w, h);
    p->fill (value);
    return p;
}

inline std::unique_ptr<SxImageRgbaBytes> noisePicture (int w, int h, unsigned seed)
{
    auto p = std::make_unique<SxImageRgbaBytes> (w, h);
    // The C++ standard fixes this generator's output, so a seed gives the same words on each
    // platform.
    std::mt19937 rng (seed);
    for (std::size_t i = 0; i < p->getNumPixels(); ++i)
        p->getData()[i] = SxRgbaPixel::fromWord ((std::uint32_t) rng());
    return p;
}

// Flat fields, a raised block and a ramp: the reliefs of the tests.
inline SxHeightField flatField (int w, int h, float value = 0.0f)
{
    SxHeightField f (w, h);
    f.fill (value);
    return f;
}

// The block has to lie inside the field, since the loops do not clip it.
inline SxHeightField blockField (int w, int h, int x0, int y0, int side, float height)
{
    SxHeightField f (w, h);
    for (int y = y0; y < y0 + side; ++y)
        for (int x = x0; x < x0 + side; ++x)
            f.setValue (height, x, y);
    return f;
}

// Rows rise twice as fast as columns, so swapped axes show up: step 0.5 at (5, 3) gives 5.5.
inline SxHeightField rampField (int w, int h, float step)
{
    SxHeightField f (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            f.setValue (step * (float) (x + 2 * y), x, y);
    return f;
}

inline bool samePictures (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b)
{
    // The sizes are compared first, so that memcmp does not read past the smaller picture.
    return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight()
           && std::memcmp (a.getData(), b.getData(), a.getNumPixels() * sizeof (SxRgbaPixel)) == 0;
}

// Runs a filter on copies of the picture with getCpuCount answering 1, 2, 4 and 8 (and
// this thread's row bands split as for as many threads), and expects the same bytes from
// each.
inline void expectSameOnAnyCpuCount (const SxImageRgbaBytes& input, const std::function<void (SxImageRgbaBytes&)>& filter)
{
    SxImageRgbaBytes reference (&input);
    {
        // The inner block ends these overrides before the loop sets its own.
        ScopedCpuCountOverride one (1);
        ScopedRowBandThreadCount oneBand (1);
        filter (reference);
    }

    for (const int count : { 2, 4, 8 })
    {
        // The filter writes in place, so each run needs a fresh copy of the input.
        SxImageRgbaBytes copy (&input);
        ScopedCpuCountOverride cpus (count);
        ScopedRowBandThreadCount bands (count);
        filter (copy);
        EXPECT_TRUE (samePictures (reference, copy)) << count << " processors, " << input.getWidth() << " x " << input.getHeight();
    }
}
} // namespace corvane::test

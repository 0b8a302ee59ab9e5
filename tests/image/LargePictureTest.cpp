// Pictures large enough for buffers of their own mapping, and copies in row bands.

#include "image/ParallelRows.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxImageRgbaFloat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using corvane::Retained;

namespace
{
// The generator's sequence is fixed by its seed, so two calls with the same size and seed give
// equal pictures. The copy test relies on this for its three identical targets.
Retained<SxImageRgbaBytes> noisePicture (int width, int height, unsigned seed)
{
    Retained<SxImageRgbaBytes> picture (new SxImageRgbaBytes (width, height));
    std::mt19937 rng (seed);

    for (std::size_t i = 0; i < picture->getNumPixels(); ++i)
        picture->getData()[i] = SxRgbaPixel::fromWord ((std::uint32_t) rng());

    return picture;
}

// The count is in bytes, so callers with wider pixels have to multiply by the pixel size.
bool allZero (const void* data, std::size_t count)
{
    const auto* bytes = static_cast<const std::uint8_t*> (data);

    for (std::size_t i = 0; i < count; ++i)
        if (bytes[i] != 0)
            return false;

    return true;
}

} // namespace

TEST (LargePictures, StartZeroAfterALargeOneWasWrittenAndFreed)
{
    // Twice: the second set must not see what the first wrote.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        // All three buffers come out above 4 MiB (4194304 bytes): 1100 * 1000 * 4 = 4400000, 2100
        // * 2001 = 4202100, and 601 * 500 float pixels.
        Retained<SxImageRgbaBytes> picture (SxImageRgbaBytes::create (1100, 1000));
        Retained<SxImageAlphaByte> mask (new SxImageAlphaByte (2100, 2001));
        Retained<SxImageRgbaFloat> floats (SxImageRgbaFloat::create (601, 500));
        const std::size_t floatBytes = 601 * 500 * sizeof (SxImageRgbaFloat::Pixel);

        ASSERT_NE (picture, nullptr);
        ASSERT_NE (floats, nullptr);
        EXPECT_TRUE (allZero (picture->getData(), picture->getNumPixels() * sizeof (SxRgbaPixel)));
        EXPECT_TRUE (allZero (mask->getData(), mask->getNumPixels()));
        // Reads all rows from the first line's pointer, which relies on the rows lying one after
        // the other without gaps.
        EXPECT_TRUE (allZero (floats->getLinePointer (0), floatBytes));

        // Dirties every byte just before the buffers are freed at the end of the round, so that
        // memory reused without clearing would fail the next round.
        picture->fill ({ 255, 1, 2, 3 });
        mask->fill (7);
        std::memset (static_cast<void*> (floats->getLinePointer (0)), 0x55, floatBytes);
    }
}

TEST (LargePictures, CopiesTakeTheOverlapOnOneThreadAndOnAll)
{
    const struct
    {
        int dstW, dstH, srcW, srcH;
    } cases[] = {
        { 1, 1, 1, 1 },
        { 1, 300, 1, 300 },
        { 300, 1, 300, 1 },
        { 1500, 1000, 1500, 1000 }, // mapped buffers, many bands
        { 1500, 1000, 700, 1200 }, // narrower, taller source
        { 700, 1200, 1500, 1000 }, // wider, shorter source
        { 5, 3, 400, 400 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.dstW) + "x" + juce::String (c.dstH) + " from " + juce::String (c.srcW) + "x" + juce::String (c.srcH));
        const auto source = noisePicture (c.srcW, c.srcH, 1);
        // The three targets start out equal. Pixels outside the overlap must keep this noise, so a
        // copy that writes too far is noticed as well as one that stops short.
        const auto parallel = noisePicture (c.dstW, c.dstH, 2);
        const auto single = noisePicture (c.dstW, c.dstH, 2);
        const auto expected = noisePicture (c.dstW, c.dstH, 2);

        // Builds the reference with a plain loop over the smaller sides: 1500 x 1000 from 700 x
        // 1200 changes only 700 x 1000 pixels.
        for (int y = 0; y < std::min (c.dstH, c.srcH); ++y)
            for (int x = 0; x < std::min (c.dstW, c.srcW); ++x)
                expected->getLinePointer (y)[x] = source->getLinePointer (y)[x];

        parallel->copyFrom (source.get());
        {
            // Holds for this block only, so the next case's parallel copy is split again.
            corvane::ScopedSingleThreadRows oneThread;
            single->copyFrom (source.get());
        }

        EXPECT_TRUE (parallel->equals (expected.get()));
        EXPECT_TRUE (single->equals (expected.get()));
    }
}

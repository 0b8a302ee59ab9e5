/*
 * Checks that the noise hash, value noise, grain masks and random sources give repeatable numbers,
 * and that grain made in rows, bands or threads has the bytes of one plain pass. The grain
 * comparisons build a reference first, run the routine on an equal target and compare with memcmp,
 * so a single differing byte fails. The hash and noise tests hold worked values, ranges and
 * periods instead. Where workers reseed the shared generator while others draw from it, only the
 * range of the draws is asserted.
 */
#include "PixelTestSupport.h"
#include "effects/FilmGrain.h"
#include "effects/RandomSources.h"
#include "effects/Toning.h"
#include "effects/ValueNoise.h"
#include "image/ParallelRows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

using namespace corvane;
using namespace corvane::test;

TEST (NoiseHash, ReadsThePermutationTablesAndOnlyTheLow16BitsOfAXorB)
{
    // h = 14 x 256 + 0: high = P3[P2[0] ^ 14] = P3[0] = 88, low = P1[P0[14] ^ 0] = P1[1] = 36.
    EXPECT_EQ (noiseHash16 (3584, 0), 88 * 256 + 36);
    // h = 13 x 256 + 0: high = P3[14 ^ 13] = P3[3] = 91, low = P1[P0[13]] = P1[11] = 183.
    EXPECT_EQ (noiseHash16 (0, 3328), 91 * 256 + 183);

    // The pairs include negative numbers and numbers above 65535, so sign and high bits are
    // exercised too. Swapping a and b changes nothing because XOR is symmetric.
    for (const auto& [a, b] : { std::pair { 5, 9 }, { -3, 70000 }, { 123456, -98765 } })
    {
        EXPECT_EQ (noiseHash16 (a, b), noiseHash16 (b, a));
        // Adding 65536 changes bits only from bit 16 upwards, which the hash drops.
        EXPECT_EQ (noiseHash16 (a, b), noiseHash16 (a + 65536, b));
        EXPECT_GE (noiseHash16 (a, b), 0);
        EXPECT_LE (noiseHash16 (a, b), 65535);
    }
}

// The fields are read straight after the setters, with no separate update call, so each setter has
// to leave the octave tables up to date.
TEST (ValueNoise, RebuildsSizesFrequenciesAndAmplitudes)
{
    ValueNoise defaults;
    defaults.init (0);
    const int sizes[] = { 10, 19, 37, 72 };
    // Each frequency is the octave's size divided by 10: 19 / 10 = 1.9 and 72 / 10 = 7.2.
    const float frequencies[] = { 1.0f, 1.9f, 3.7f, 7.2f };
    // Amplitudes halve from one octave to the next and are normalised to a sum of 1: 8 + 4 + 2 + 1
    // = 15, hence the fifteenths.
    const float amplitudes[] = { 8.0f / 15, 4.0f / 15, 2.0f / 15, 1.0f / 15 };
    ASSERT_EQ (defaults.octaves, 4);

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (defaults.sizes[i], sizes[i]);
        EXPECT_NEAR (defaults.frequencies[i], frequencies[i], 1e-6f);
        EXPECT_NEAR (defaults.amplitudes[i], amplitudes[i], 1e-6f);
    }

    // The grain generator's settings.
    ValueNoise grain;
    grain.init (3);
    grain.setLacunarity (5.0f);
    grain.setScale (20.0f);
    grain.setOctaves (7);
    grain.setPersistence (0.75f);
    // The first size is scale / lacunarity = 20 / 5 = 4. Frequencies are size / scale, so 4 / 20 =
    // 0.2 and 189 / 20 = 9.45.
    const int grainSizes[] = { 4, 7, 13, 25, 49, 96, 189 };
    const float grainFrequencies[] = { 0.2f, 0.35f, 0.65f, 1.25f, 2.45f, 4.8f, 9.45f };

    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (grain.sizes[i], grainSizes[i]);
        EXPECT_NEAR (grain.frequencies[i], grainFrequencies[i], 1e-5f);
    }

    // The divisor is 1 + 0.75 + 0.75^2 and so on up to 0.75^6, one term for each of the seven
    // octaves.
    EXPECT_NEAR (grain.amplitudes[0], 1.0f / 3.466064453125f, 1e-5f);
    EXPECT_NEAR (grain.amplitudes[1] / grain.amplitudes[0], 0.75f, 1e-6f);

    // scale / lacunarity below 2: the first size is 2 and every frequency is scaled by r / 2.
    ValueNoise small;
    small.init (0);
    small.setScale (3.0f);
    small.setLacunarity (2.0f);
    // Here r = 3 / 2 = 1.5, so the factor is 0.75: sizes 2 and 3 give 2/3 x 0.75 = 0.5 and 3/3 x
    // 0.75 = 0.75.
    EXPECT_EQ (small.sizes[0], 2);
    EXPECT_NEAR (small.frequencies[0], 2.0f / 3.0f * 0.75f, 1e-6f);
    EXPECT_NEAR (small.frequencies[1], 3.0f / 3.0f * 0.75f, 1e-6f);

    // The octave count is clamped to 1 to 8, not rejected: 9 becomes 8 and 0 becomes 1.
    small.setOctaves (9);
    EXPECT_EQ (small.octaves, 8);
    small.setOctaves (0);
    EXPECT_EQ (small.octaves, 1);
}

TEST (ValueNoise, SamplesAreRepeatableAndSeeded)
{
    ValueNoise a, b, c;
    a.init (17);
    b.init (17);
    c.init (18);
    int differing = 0;

    for (int i = 0; i < 50; ++i)
    {
        // x runs from -20 to about 47, so the plain and turbulence forms also see negative
        // positions. Adding 20 or 25 below moves the other two forms to start at 0 and 5.
        const float x = (float) i * 1.37f - 20.0f, y = (float) i * 0.71f;
        EXPECT_EQ (a.sample (x, y), b.sample (x, y));

        // The wrapped form and the 1-D form are made for positions from 0 on.
        for (const float v : { a.sample (x, y), a.sampleWrapped (x + 20.0f, y), a.sampleTurbulence (x, y), a.sample1D (x + 25.0f) })
        {
            EXPECT_GE (v, 0.0f);
            EXPECT_LE (v, 1.0f);
        }

        // Two seeds may agree at a point by chance, so more than 40 of the 50 samples must differ,
        // not all of them.
        differing += a.sample (x, y) != c.sample (x, y) ? 1 : 0;
    }

    EXPECT_GT (differing, 40);
    // The third argument picks the warp: 3 gives exactly 0, while 1 and 5 give the same result.
    EXPECT_EQ (a.sampleWarped (1.0f, 2.0f, 3), 0.0f);
    EXPECT_EQ (a.sampleWarped (1.0f, 2.0f, 1), a.sampleWarped (1.0f, 2.0f, 5));

    // sampleWrapped repeats along y every size cells of the first octave when alone.
    a.setOctaves (1);
    // Size counts lattice cells, and dividing by the frequency turns it into y units: 10 / 1.0 =
    // 10. The sum 0.25 + 10 is exact in float, so the samples can be compared for equality.
    const float period = (float) a.sizes[0] / a.frequencies[0];
    EXPECT_EQ (a.sampleWrapped (3.3f, 0.25f), a.sampleWrapped (3.3f, 0.25f + period));
}

TEST (FilmGrain, SameSeedSameRowsAndBandsJoin)
{
    auto whole = makeMask (450, 190);
    auto again = makeMask (450, 190);
    auto other = makeMask (450, 190);

    // The reference is made on one thread, so the comparison with generateGrain also shows that
    // spreading rows over the cores leaves the bytes alone.
    runOnOneThread ([&]
                    { generateGrainRows (whole.get(), 6.0f, 1.27f, 5, 0.0f, 0.0f); });

    generateGrain (again.get(), 6.0f, 1.27f, 5); // rows spread over the cores
    generateGrain (other.get(), 6.0f, 1.27f, 6);

    EXPECT_EQ (std::memcmp (whole->getData(), again->getData(), whole->getNumPixels()), 0);
    EXPECT_NE (std::memcmp (whole->getData(), other->getData(), whole->getNumPixels()), 0);

    // The lower half on its own with the y offset of its first row.
    auto lower = makeMask (450, 95);
    // With a y offset of 95, row 0 of this mask sits at the noise position of row 95 of the whole
    // one.
    generateGrainRows (lower.get(), 6.0f, 1.27f, 5, 0.0f, 95.0f);
    EXPECT_EQ (std::memcmp (lower->getData(), whole->getLinePointer (95), lower->getNumPixels()), 0);

    // The upper half on its thread.
    auto threaded = makeMask (450, 190);
    {
        GenerateGrainThread thread;
        thread.target = threaded.get();
        thread.grainSize = 6.0f;
        thread.scale = 1.27f;
        thread.seed = 5;
        // firstRow keeps its default here, and the band covers rows 0 to 94.
        thread.rowCount = 95;
        thread.startThread();
        // The mask may be read only after the thread has ended; -1 waits without a time limit.
        ASSERT_TRUE (thread.waitForThreadToExit (-1));
    }
    EXPECT_EQ (std::memcmp (threaded->getData(), whole->getData(), 450 * 95), 0);
    EXPECT_EQ (threaded->getValue (10, 120), 0); // rows past the band untouched

    // Grain spreads around the middle grey.
    int low = 0, high = 0;

    // The conditional yields one of the two counters itself, which is then incremented. Of 85500
    // pixels more than 1000 must fall on each side of 127, which a flat mask would fail.
    for (std::size_t i = 0; i < whole->getNumPixels(); ++i)
        (whole->getData()[i] < 127 ? low : high) += 1;

    EXPECT_GT (low, 1000);
    EXPECT_GT (high, 1000);
}

TEST (FilmGrain, RowsSpreadOverTheCoresGiveTheBytesOfOnePass)
{
    struct Case
    {
        int width, height;
        float grainSize, scale;
        int seed;
        float offsetX, offsetY;
    };

    const Case cases[] = {
        { 1, 1, 6.0f, 1.0f, 0, 0.0f, 0.0f },
        { 1, 70001, 6.0f, 0.3f, 3, 0.0f, 0.0f }, // one column, enough rows for bands
        { 70001, 1, 6.0f, 0.3f, 3, 0.0f, 0.0f },
        { 257, 263, 6.0f, 1.27f, -9, 0.5f, 17.25f },
        { 1031, 97, 0.5f, 1.0f, 12345, 0.0f, 0.0f }, // lattice finer than the pixels
        { 301, 333, 1.0e6f, 4.0f, 2, -1.0e6f, 3.0e7f }, // one lattice cell, far out
        { 400, 200, 40.0f, 0.29f, 1 << 30, -3.0f, -501.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.width << " x " << c.height << " size " << c.grainSize);

        // The whole mask in one call on this thread, as the rows were made before bands.
        auto onePass = makeMask (c.width, c.height, 1);
        generateGrainRowRange (onePass->getData(), (std::size_t) c.width, c.width, 0, c.height, c.grainSize, c.scale, c.seed, c.offsetX, c.offsetY);

        // The fills 1 and 2 differ, so a pixel left unwritten by either routine shows up as a
        // difference.
        auto spread = makeMask (c.width, c.height, 2);
        generateGrainRows (spread.get(), c.grainSize, c.scale, c.seed, c.offsetX, c.offsetY);
        ASSERT_EQ (std::memcmp (spread->getData(), onePass->getData(), onePass->getNumPixels()), 0);

        // The thread's band from a middle row, joined by its y offset.
        const int first = c.height / 3;
        // Integer division gives 70001 / 3 = 23333, and 0 for a height of 1, where the band is the
        // whole mask.
        auto banded = makeMask (c.width, c.height, 0);
        {
            GenerateGrainThread thread;
            thread.target = banded.get();
            thread.grainSize = c.grainSize;
            thread.scale = c.scale;
            thread.seed = c.seed;
            thread.offsetX = c.offsetX;
            thread.offsetY = c.offsetY + (float) first;
            // rowCount is not set, so the band has to run from this row to the last one.
            thread.firstRow = first;
            thread.startThread();
            ASSERT_TRUE (thread.waitForThreadToExit (-1));
        }

        // With offset 0 the band's offset is exactly its first row. Far out the float sum can
        // round: near 3.0e7 floats lie 2 apart, so 3.0e7 + 111 cannot be held and equal bytes are
        // not asked for.
        if (c.offsetY == 0.0f)
        {
            EXPECT_EQ (std::memcmp (banded->getLinePointer (first), onePass->getLinePointer (first), (std::size_t) c.width * (std::size_t) (c.height - first)), 0);
        }

        // The row above the band must keep its fill of 0; when the band starts at row 0 there is
        // no such row.
        if (first > 0)
        {
            EXPECT_EQ (banded->getValue (0, first - 1), 0);
        }
    }
}

TEST (FilmGrain, TextureGrainInOnePassEqualsTheScaledMaskAndItsApplication)
{
    // The effects' grain step as it was made: the texture drawn over a mask of the
    // picture's size, then that mask applied.
    const auto twoPasses = [] (SxImageRgbaBytes& picture, const SxImageAlphaByte& texture, bool bilinear, float strength)
    {
        SxImageAlphaByte mask (picture.getWidth(), picture.getHeight());
        mask.drawScaled (&texture,
                         { 0.0f, 0.0f, (float) texture.getWidth(), (float) texture.getHeight() },
                         { 0.0f, 0.0f, (float) mask.getWidth(), (float) mask.getHeight() },
                         bilinear ? 1 : 3);
        applyGrainMask (&picture, &mask, 6.0f, 1.0f, 0, strength);
    };

    struct Case
    {
        int pictureWidth, pictureHeight, textureWidth, textureHeight;
        float strength;
    };

    const Case cases[] = {
        { 1, 1, 1, 1, 0.75f },
        { 1, 1, 64, 48, 0.3f }, // the whole texture into one pixel
        { 1, 301, 37, 1, 0.6f },
        { 301, 1, 1, 37, 0.6f },
        { 64, 48, 64, 48, 0.9f }, // same size: the texture is the mask
        { 300, 300, 1024, 1024, 0.2f }, // a thumbnail from a full texture
        { 401, 257, 150, 113, 0.45f }, // enlarged, uneven spans
        { 257, 401, 389, 173, 7.5f }, // stretched both ways, clamped hard
        { 97, 61, 1000, 3, -0.8f },
        { 333, 222, 64, 48, 0.0f }, // no change
    };

    for (const auto& c : cases)
        for (const bool bilinear : { false, true })
        {
            SCOPED_TRACE (testing::Message() << c.pictureWidth << " x " << c.pictureHeight << " from " << c.textureWidth << " x " << c.textureHeight << (bilinear ? " bilinear" : " box"));

            const auto texture = makeNoiseMask (c.textureWidth, c.textureHeight, (unsigned) c.textureWidth * 31u + (unsigned) c.textureHeight);
            auto expected = makeNoisePicture (c.pictureWidth, c.pictureHeight, (unsigned) c.pictureWidth + 7u);
            // Both copies are taken before the reference is altered, because each routine changes
            // its picture in place.
            auto spread = std::make_unique<SxImageRgbaBytes> (*expected);
            auto oneThread = std::make_unique<SxImageRgbaBytes> (*expected);

            runOnOneThread ([&]
                            { twoPasses (*expected, *texture, bilinear, c.strength); });
            // Run once over the cores and once on one thread, so a mismatch caused by the row
            // split can be told from one in the arithmetic.
            applyGrainTexture (spread.get(), *texture, bilinear, c.strength);
            runOnOneThread ([&]
                            { applyGrainTexture (oneThread.get(), *texture, bilinear, c.strength); });

            const auto bytes = expected->getNumPixels() * sizeof (SxRgbaPixel);
            ASSERT_EQ (std::memcmp (spread->getData(), expected->getData(), bytes), 0);
            ASSERT_EQ (std::memcmp (oneThread->getData(), expected->getData(), bytes), 0);
        }

    // Nothing to add to, or nothing to add: no change, no crash.
    auto picture = makeNoisePicture (5, 4, 1);
    const auto before = std::make_unique<SxImageRgbaBytes> (*picture);
    applyGrainTexture (picture.get(), SxImageAlphaByte (0, 0), false, 1.0f);
    applyGrainTexture (nullptr, *makeMask (3, 3, 255), false, 1.0f);
    EXPECT_EQ (std::memcmp (picture->getData(), before->getData(), picture->getNumPixels() * sizeof (SxRgbaPixel)), 0);
}

TEST (FilmGrain, NoGrainSizeGivesTheNeutralMask)
{
    for (const float size : { 0.0f, -3.0f })
    {
        auto mask = makeMask (20, 7);
        generateGrain (mask.get(), size, 1.0f, 1);
        // The size of 6 is usable here but the scale is 0, which must lead to the same flat 127.
        generateGrainRows (mask.get(), 6.0f, 0.0f, 1, 0.0f, 0.0f);

        for (std::size_t i = 0; i < mask->getNumPixels(); ++i)
            ASSERT_EQ (mask->getData()[i], 127);
    }

    // A one-row mask writes that row only.
    auto one = makeMask (33, 1);
    generateGrainRows (one.get(), 3.0f, 2.0f, 4, 0.0f, 0.0f);
    generateGrainRows (nullptr, 3.0f, 2.0f, 4, 0.0f, 0.0f);
}

TEST (RandomSources, SharedSequencesRepeat)
{
    EXPECT_EQ (positionRandom (3, 5), positionRandom (3, 5));
    EXPECT_NE (positionRandom (3, 5), positionRandom (5, 3));

    seedSharedRandom (42);
    // Braced initialisers are evaluated left to right, so first[0] is the first draw after seeding
    // and the loop below replays the order.
    const float first[] = { sharedRandomFloat(), sharedRandomFloat(), sharedRandomFloat() };
    seedSharedRandom (42);

    for (const float v : first)
    {
        EXPECT_EQ (sharedRandomFloat(), v);
        EXPECT_GE (v, 0.0f);
        EXPECT_LT (v, 1.0f);
    }
}

TEST (RandomSources, SafeFromSeveralThreads)
{
    constexpr int threads = 6, draws = 2000;
    std::atomic<int> outOfRange { 0 };
    std::vector<std::thread> workers;

    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([t, &outOfRange]
                              {
                                  for (int i = 0; i < draws; ++i)
                                  {
                                      const float values[] = { randomFloat(), sharedRandomFloat(), positionRandom (i, t) };

                                      // Written as a negated range test so that NaN, which fails
                                      // both comparisons, is counted as well.
                                      for (const float v : values)
                                          if (! (v >= 0.0f && v < 1.0f))
                                              ++outOfRange;

                                      // Reseeding at i = 0, 500, 1000 and 1500 while others draw
                                      // mixes up the shared sequence, so values cannot be
                                      // predicted here.
                                      if (i % 500 == 0)
                                          seedSharedRandom (i);
                                  } });

    // Joining first makes the count final, and keeps the captured atomic alive for as long as a
    // worker uses it.
    for (auto& w : workers)
        w.join();

    EXPECT_EQ (outOfRange, 0);

    // Each thread's own generator is seeded apart from the others.
    float firstOfThread[2] = {};
    // Each thread writes its own array element, so no lock is needed; both are joined before the
    // elements are read.
    std::thread one ([&]
                     { firstOfThread[0] = randomFloat(); });
    std::thread two ([&]
                     { firstOfThread[1] = randomFloat(); });
    one.join();
    two.join();
    EXPECT_NE (firstOfThread[0], firstOfThread[1]);
}

/*
 * Checks bevel profiles, functions that reshape a mask value and may depend on its position, in
 * three steps: single values, whole rows, then inside corvane::distanceMap and
 * corvane::softEdgeMask. The result of profile is the yardstick: expectedByte turns it into a
 * byte, and the rows must match it. Straight maps are compared with the same map made without a
 * profile, and the ripped map with its own run on one thread.
 */
#include "library/filters/BevelProfiles.h"

#include "FilterTestSupport.h"
#include "effects/FractionalBlurs.h"
#include "library/filters/DistanceMaps.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using namespace corvane::test;

// A profile that only overrides profile: the base row loop serves it.
struct Halving : SxBevelCallback
{
    // Ignores the position, so a test may ask for the expected byte at (0, 0) whatever the pixel.
    float profile (float v, float, float, float) const override { return v * 0.5f; }
};

// Clamps first, as profile may return values below 0, and then truncates: Halving takes 101 to
// 50.5, which gives 50.
std::uint8_t expectedByte (const SxBevelCallback& p, int v, int x, int y)
{
    const float value = std::clamp (p.profile ((float) v / 255.0f, (float) x, (float) y, 1.0f), 0.0f, 1.0f);
    return (std::uint8_t) (int) (value * 255.0f);
}

// For size 64 the centre is pixel (32, 32). The limit is strict: with radius 12, x = 43 is the
// last one set in the middle row and x = 44 stays 0.
Mask discMask (int size, float radius)
{
    auto m = std::make_unique<SxImageAlphaByte> (size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            m->setValue (std::hypot ((float) x - (float) size / 2.0f, (float) y - (float) size / 2.0f) < radius ? 255 : 0, x, y);
    return m;
}

} // namespace

TEST (BevelProfiles, ProfileValues)
{
    const SxBevelCallback plain;
    const SxBevelStraight straight;
    const SxBevelRipInside inside (4, 2.0f);
    const SxBevelRipOutside outside (4, 2.0f);

    struct Case
    {
        float v;
        float plain, straight;
    };
    // Plain hands back even -0.2 unclamped, while straight gives 1 for values above 0, however
    // small.
    const Case cases[] = { { 0.0f, 0.0f, 0.0f }, { 0.001f, 0.001f, 1.0f }, { 0.5f, 0.5f, 1.0f }, { 1.0f, 1.0f, 1.0f }, { -0.2f, -0.2f, 0.0f } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (plain.profile (c.v, 3.0f, 4.0f, 1.0f), c.plain) << c.v;
        EXPECT_EQ (straight.profile (c.v, 3.0f, 4.0f, 1.0f), c.straight) << c.v;
    }

    // The ripped ones hold the ends and threshold against noise between them, the two
    // agreeing wherever the noise is not exactly v.
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> pos (0.0f, 500.0f), value (0.0f, 1.0f);
    int ones = 0, zeros = 0;
    for (int i = 0; i < 2000; ++i)
    {
        const float x = pos (rng), y = pos (rng), v = value (rng);
        EXPECT_EQ (inside.profile (v, x, y, 1.0f), outside.profile (v, x, y, 1.0f));
        (inside.profile (v, x, y, 1.0f) == 1.0f ? ones : zeros) += 1;
        for (const SxBevelCallback* p : { (const SxBevelCallback*) &inside, (const SxBevelCallback*) &outside })
        {
            EXPECT_EQ (p->profile (1.0f, x, y, 1.0f), 1.0f);
            EXPECT_EQ (p->profile (1.5f, x, y, 1.0f), 1.0f);
            EXPECT_EQ (p->profile (0.0f, x, y, 1.0f), 0.0f);
        }
    }
    // Both outcomes have to occur among the 2000 draws, or a profile that ignores the noise would
    // pass.
    EXPECT_GT (ones, 100);
    EXPECT_GT (zeros, 100);

    // Another seed rips elsewhere; the scale divides the position.
    const SxBevelRipInside otherSeed (5, 2.0f);
    int differing = 0;
    for (int x = 0; x < 400; x += 3)
        differing += inside.profile (0.5f, (float) x, 7.0f, 1.0f) != otherSeed.profile (0.5f, (float) x, 7.0f, 1.0f) ? 1 : 0;
    EXPECT_GT (differing, 10);
    // Both calls come to the position (30, 15).
    EXPECT_EQ (inside.profile (0.4f, 60.0f, 30.0f, 2.0f), inside.profile (0.4f, 30.0f, 15.0f, 1.0f));
}

TEST (BevelProfiles, RowsMatchThePixels)
{
    const SxBevelCallback plain;
    const SxBevelStraight straight;
    const SxBevelRipInside inside (9, 1.0f);
    const SxBevelRipOutside outside (9, 1.0f);
    const Halving halving;

    for (const SxBevelCallback* p : std::initializer_list<const SxBevelCallback*> { &plain, &straight, &inside, &outside, &halving })
    {
        std::uint8_t row[256];
        for (int x = 0; x < 256; ++x)
            row[x] = (std::uint8_t) x;
        // Reshapes the row in place. Each index holds its own number, so one pass covers all 256
        // values, each at a different x of row 11.
        p->profileRow (row, 256, 11);
        for (int x = 0; x < 256; ++x)
            ASSERT_EQ (row[x], expectedByte (*p, x, x, 11)) << x;
    }
}

TEST (BevelProfiles, DistanceMapsTakeAProfile)
{
    const auto disc = discMask (64, 12.0f);

    // Straight turns the outward ramp into a hard grown disc.
    SxImageAlphaByte ramp (64, 64), grown (64, 64);
    corvane::distanceMap (disc.get(), &ramp, 6, true);
    const SxBevelStraight straight;
    corvane::distanceMap (disc.get(), &grown, 6, true, &straight);
    for (std::size_t i = 0; i < ramp.getNumPixels(); ++i)
        ASSERT_EQ (grown.getData()[i], ramp.getData()[i] > 0 ? 255 : 0) << i;

    // Inward maps are reshaped before their inversion: straight leaves only the core.
    SxImageAlphaByte inwardRamp (64, 64), core (64, 64);
    corvane::distanceMap (disc.get(), &inwardRamp, 6, false);
    corvane::distanceMap (disc.get(), &core, 6, false, &straight);
    // An inward 200 was 55 before the inversion; straight makes that 255, which inverts to 0. Only
    // what was 0 ends as 255.
    for (std::size_t i = 0; i < inwardRamp.getNumPixels(); ++i)
        ASSERT_EQ (core.getData()[i], inwardRamp.getData()[i] == 255 ? 255 : 0) << i;

    // A ripped profile on any number of threads.
    const SxBevelRipOutside rip (2, 0.5f);
    SxImageAlphaByte reference (64, 64);
    {
        const corvane::ScopedRowBandThreadCount one (1);
        corvane::distanceMap (disc.get(), &reference, 8, true, &rip);
    }
    for (int threads : { 2, 4, 8 })
    {
        // The rip depends on the row, so a band has to pass the picture's y and not count from its
        // own start.
        const corvane::ScopedRowBandThreadCount count (threads);
        SxImageAlphaByte out (64, 64);
        corvane::distanceMap (disc.get(), &out, 8, true, &rip);
        EXPECT_TRUE (sameValues (out, reference)) << threads << " threads";
    }

    // The soft edge reshapes only its soft values.
    SxImageAlphaByte soft (64, 64), blurred (64, 64);
    const Halving halving;
    corvane::blurFractional (disc.get(), &blurred, 4.0f);
    corvane::softEdgeMask (disc.get(), &soft, 4, &halving);
    int halved = 0;
    for (std::size_t i = 0; i < soft.getNumPixels(); ++i)
    {
        const int b = blurred.getData()[i];
        // 0 and 255 must bypass the profile: Halving would turn 255 into 127.
        ASSERT_EQ (soft.getData()[i], b == 0 || b == 255 ? b : expectedByte (halving, b, 0, 0)) << i;
        halved += b > 0 && b < 255 ? 1 : 0;
    }
    // Makes sure there were enough soft values to check.
    EXPECT_GT (halved, 20);
}

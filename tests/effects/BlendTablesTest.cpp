/*
 * Pins down a table-driven pixel blend and two tone ramps with values worked out by hand. The keep
 * and take tables have one row of 256 bytes per alpha, indexed as alpha x 256 + value, and a blend
 * adds one entry from each. The last test has eight threads use tables and ramps at once, without
 * calling buildToneRampTables first.
 */
#include "effects/BlendTables.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace corvane;

TEST (BlendTables, BlendThroughTables)
{
    const struct
    {
        SxRgbaPixel p, q, expected;
    } cases[] = {
        // trunc (q.c x q.A / 255) + trunc (p.c x (1 - q.A / 255)), alpha of p kept.
        { { 255, 200, 100, 0 }, { 128, 255, 255, 255 }, { 255, 227, 177, 128 } },
        { { 9, 200, 100, 0 }, { 0, 255, 255, 255 }, { 9, 200, 100, 0 } },
        { { 9, 200, 100, 0 }, { 255, 1, 2, 3 }, { 9, 1, 2, 3 } },
        // Each product is truncated on its own: together they can lose one.
        { { 0, 255, 255, 255 }, { 254, 255, 255, 255 }, { 0, 254, 254, 254 } },
    };

    for (const auto& c : cases)
    {
        auto p = c.p;
        blendPixelThroughTables (&p, c.q);
        EXPECT_EQ (p, c.expected) << (int) c.q.a;
    }
}

TEST (BlendTables, ScaledBlendRowsStayInTheTable)
{
    const SxRgbaPixel p { 40, 200, 100, 0 }, q { 200, 0, 255, 60 };

    const auto scaled = [&] (int amount)
    {
        auto out = p;
        blendPixelThroughTablesScaled (&out, q, amount);
        return out;
    };
    const auto plain = [&] (std::uint8_t alpha)
    {
        auto out = p;
        blendPixelThroughTables (&out, { alpha, q.r, q.g, q.b });
        return out;
    };

    EXPECT_EQ (scaled (256), plain (200));
    // The row is q's alpha scaled by amount / 256: 200 x 128 / 256 = 100.
    EXPECT_EQ (scaled (128), plain (100));
    EXPECT_EQ (scaled (0), p);
    // Beyond 0 .. 256 the row is clamped, never read outside the table.
    EXPECT_EQ (scaled (-50), p);
    // The limit applies to the computed row, not to the amount: 200 x 100000 / 256 ends at row
    // 255, while a limited amount would give row 200.
    EXPECT_EQ (scaled (100000), plain (255));
    // Multiplied by 200 this amount no longer fits 32 bits, and the row must still come out as 0.
    EXPECT_EQ (scaled (-2147483647), p);
}

TEST (BlendTables, TablesAndRamps)
{
    buildToneRampTables();
    const auto* keep = getBlendKeepTable();
    const auto* take = getBlendTakeTable();
    EXPECT_EQ (keep[0 * 256 + 200], 200);
    EXPECT_EQ (keep[255 * 256 + 200], 0);
    EXPECT_EQ (take[128 * 256 + 255], 128);
    // 200 x 127 / 255 = 99.6, truncated.
    EXPECT_EQ (keep[128 * 256 + 200], 99);

    // The blend adds the two entries for a channel, so a pair above 255 for equal values would
    // wrap round in a byte.
    for (int a = 0; a < 256; ++a)
        for (int v = 0; v < 256; ++v)
            ASSERT_LE (keep[a * 256 + v] + take[a * 256 + v], 255) << a << " " << v;

    // The ramps meet at mid-grey.
    EXPECT_NEAR (getToneRampRising()[382], 254.6667f, 1e-3f);
    // The values fit a slope of 2/3 over indices 0 to 765: rising[382] = 382 x 2/3, and
    // falling[383] = (765 - 383) x 2/3 is the same.
    EXPECT_NEAR (getToneRampFalling()[383], 254.6667f, 1e-3f);
    EXPECT_FLOAT_EQ (getToneRampRising()[765], 510.0f);
    EXPECT_FLOAT_EQ (getToneRampFalling()[0], 510.0f);
}

TEST (BlendTables, FirstUseFromManyThreadsAgrees)
{
    // Each test runs in a process of its own, so these threads are the first users.
    const SxRgbaPixel q { 128, 255, 255, 255 };
    std::vector<SxRgbaPixel> results (8, SxRgbaPixel { 255, 200, 100, 0 });
    std::vector<float> ramps (8);
    std::vector<std::thread> threads;

    // Each thread writes only its own elements, so the results need no lock. Odd threads take the
    // scaled form with amount 256, which must equal the plain blend.
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back ([&, i]
                              {
            if (i % 2 == 0)
                blendPixelThroughTables (&results[i], q);
            else
                blendPixelThroughTablesScaled (&results[i], q, 256);
            ramps[i] = getToneRampRising()[382]; });

    for (auto& t : threads)
        t.join();

    for (std::size_t i = 0; i < results.size(); ++i)
    {
        EXPECT_EQ (results[i], SxRgbaPixel (255, 227, 177, 128)) << i;
        EXPECT_NEAR (ramps[i], 254.6667f, 1e-3f);
    }
}

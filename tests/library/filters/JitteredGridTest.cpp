/*
 * Checks the points that jitteredGridPoints scatters around the corners of a grid, one per corner,
 * row by row. Positions depend on the seed alone: they follow the numbers the shared generator
 * would give, yet the call leaves that generator's state as it was. Calls on several threads must
 * therefore not disturb each other.
 */
#include "library/filters/JitteredGrid.h"

#include "effects/RandomSources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace corvane;

TEST (JitteredGrid, OnePointPerCellInRowOrder)
{
    const struct
    {
        // The expected counts are the whole-number quotient plus 2: 101 / 10 gives 10 + 2 = 12
        // columns, and an empty picture still gets 2 x 2 points.
        int width, height, cell, columns, rows;
    } cases[] = {
        { 100, 100, 50, 4, 4 },
        { 100, 30, 50, 4, 2 },
        { 101, 99, 10, 12, 11 },
        { 0, 0, 7, 2, 2 },
    };

    for (const auto& c : cases)
    {
        const auto points = jitteredGridPoints (c.width, c.height, c.cell, 3);
        ASSERT_EQ (points.size(), (std::size_t) (c.columns * c.rows)) << c.width << "x" << c.height << " / " << c.cell;

        for (std::size_t i = 0; i < points.size(); ++i)
        {
            const int column = (int) i % c.columns, row = (int) i / c.columns;
            const auto& p = points[i];
            // Whole numbers within half a cell of the cell's corner.
            EXPECT_EQ (p.x, std::trunc (p.x));
            EXPECT_EQ (p.y, std::trunc (p.y));
            // The extra 1 allows for truncation. With cell 7, the lowest position in column 1 is
            // 3.5, which becomes 3. The upper bound needs no such room.
            EXPECT_GE (p.x, (float) (column * c.cell) - (float) c.cell / 2.0f - 1.0f);
            EXPECT_LT (p.x, (float) (column * c.cell) + (float) c.cell / 2.0f);
            EXPECT_GE (p.y, (float) (row * c.cell) - (float) c.cell / 2.0f - 1.0f);
            EXPECT_LT (p.y, (float) (row * c.cell) + (float) c.cell / 2.0f);
            EXPECT_EQ (p.weight, 1.0f);
            EXPECT_EQ (p.extra[0] | p.extra[1] | p.extra[2], 0u);
        }
    }
}

TEST (JitteredGrid, DrawsTheSharedSequenceWithoutTouchingIt)
{
    // The numbers are those the shared generator gives for the seed, x before y.
    seedSharedRandom (77);
    // Two draws for each of the 16 points.
    std::vector<float> draws;
    for (int i = 0; i < 32; ++i)
        draws.push_back (sharedRandomFloat());

    seedSharedRandom (5);
    const float firstOfFive = sharedRandomFloat();
    // Seeding again puts the generator back before its first number, so the draw at the end of the
    // test shows whether the call moved it.
    seedSharedRandom (5);

    const auto points = jitteredGridPoints (100, 100, 50, 77);
    ASSERT_EQ (points.size(), 16u);

    for (int i = 0; i < 16; ++i)
    {
        const int column = i % 4, row = i / 4;
        // Point i uses draws 2i and 2i + 1. A draw of 0.9 in column 1 gives 45 - 25 + 50 = 70.
        EXPECT_EQ (points[(std::size_t) i].x, (float) (int) (draws[(std::size_t) (2 * i)] * 50.0f - 25.0f + (float) (column * 50))) << i;
        EXPECT_EQ (points[(std::size_t) i].y, (float) (int) (draws[(std::size_t) (2 * i + 1)] * 50.0f - 25.0f + (float) (row * 50))) << i;
    }

    // The shared generator goes on where it was.
    EXPECT_EQ (sharedRandomFloat(), firstOfFive);

    EXPECT_EQ (jitteredGridPoints (100, 100, 50, 77).size(), 16u);
    const auto again = jitteredGridPoints (100, 100, 50, 77);
    const auto other = jitteredGridPoints (100, 100, 50, 78);
    bool differs = false;
    for (std::size_t i = 0; i < 16; ++i)
    {
        EXPECT_EQ (again[i].x, points[i].x);
        EXPECT_EQ (again[i].y, points[i].y);
        // One differing coordinate is enough, since single positions can coincide after
        // truncation.
        differs = differs || other[i].x != points[i].x || other[i].y != points[i].y;
    }
    EXPECT_TRUE (differs);
}

TEST (JitteredGrid, ConcurrentCallsGiveTheirOwnSequences)
{
    const auto expected = jitteredGridPoints (300, 200, 9, 11);
    // Sized before the threads start, so the references they hold stay valid and each thread
    // writes only its own vector.
    std::vector<std::vector<SxPathPoint>> results (4);
    std::vector<std::thread> threads;

    for (auto& r : results)
        threads.emplace_back ([&r]
                              {
            for (int i = 0; i < 20; ++i)
                r = jitteredGridPoints (300, 200, 9, 11); });

    // All threads must have ended before their results are read.
    for (auto& t : threads)
        t.join();

    for (const auto& r : results)
    {
        ASSERT_EQ (r.size(), expected.size());
        for (std::size_t i = 0; i < r.size(); ++i)
            ASSERT_TRUE (r[i].x == expected[i].x && r[i].y == expected[i].y) << i;
    }
}

TEST (JitteredGrid, CellSizeZeroOrBelowGivesNoPoints)
{
    // A cell size of 0 yields an empty list, unlike an empty picture, which still has points.
    EXPECT_TRUE (jitteredGridPoints (100, 100, 0, 1).empty());
    EXPECT_TRUE (jitteredGridPoints (100, 100, -5, 1).empty());
}

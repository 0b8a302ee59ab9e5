#include "image/ParallelRows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace corvane;

TEST (ParallelRows, EveryRowOnceAlsoFromSeveralCallersAndNested)
{
    constexpr int rows = 1000;
    std::vector<std::atomic<int>> visits (rows);

    const auto visitAll = [&]
    {
        forEachRowBand (rows, 1, [&] (int begin, int end)
                        {
                            for (int y = begin; y < end; ++y)
                            {
                                visits[(size_t) y].fetch_add (1);

                                // A nested call runs on the band's own thread.
                                int inner = 0;
                                forEachRowBand (3, 1, [&] (int b, int e) { inner += e - b; });
                                EXPECT_EQ (inner, 3);
                            } });
    };

    std::vector<std::thread> callers;

    for (int i = 0; i < 3; ++i)
        callers.emplace_back (visitAll);

    visitAll();

    for (auto& t : callers)
        t.join();

    for (int y = 0; y < rows; ++y)
        ASSERT_EQ (visits[(size_t) y].load(), 4) << y;
}

TEST (ParallelRows, SplitsIntoBandsAndHonoursTheLimits)
{
    std::atomic<int> bands { 0 }, covered { 0 };
    forEachRowBand (64, 8, [&] (int begin, int end)
                    {
                        EXPECT_GE (end - begin, 8);
                        ++bands;
                        covered += end - begin; });
    EXPECT_EQ (covered, 64);
    EXPECT_LE (bands, std::min (8, getRowBandThreadCount()));

    bands = 0;
    {
        ScopedSingleThreadRows single;
        forEachRowBand (64, 1, [&] (int begin, int end)
                        {
                            EXPECT_EQ (begin, 0);
                            EXPECT_EQ (end, 64);
                            ++bands; });
    }
    EXPECT_EQ (bands, 1);

    forEachRowBand (0, 1, [&] (int, int)
                    { ++bands; });
    EXPECT_EQ (bands, 1);
}

TEST (ParallelRows, AnExceptionInABandReachesTheCaller)
{
    EXPECT_THROW (forEachRowBand (
                      100,
                      1,
                      [] (int begin, int)
                      { if (begin > 0) throw std::runtime_error ("band"); },
                      4),
                  std::runtime_error);

    // The pool is still usable afterwards.
    std::atomic<int> covered { 0 };
    forEachRowBand (100, 1, [&] (int begin, int end)
                    { covered += end - begin; });
    EXPECT_EQ (covered, 100);
}

#include "image/ParallelRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

TEST (ParallelRows, EveryRowOnceFromSeveralCallers)
{
    constexpr int rows = 5000;

    const auto run = []
    {
        std::vector<std::atomic<int>> visits (rows);
        corvane::parallelRows (rows, 1000, [&] (int first, int end)
                               {
            for (int y = first; y < end; ++y)
                visits[(size_t) y].fetch_add (1); });

        for (auto& v : visits)
            if (v.load() != 1)
                return false;
        return true;
    };

    std::vector<std::thread> callers;
    std::atomic<int> good { 0 };
    for (int i = 0; i < 4; ++i)
        callers.emplace_back ([&]
                              {
            for (int k = 0; k < 20; ++k)
                good += run() ? 1 : 0; });
    for (auto& t : callers)
        t.join();

    EXPECT_EQ (good, 80);
}

TEST (ParallelRows, SmallAndNestedJobsRunOnTheCallingThread)
{
    const auto caller = std::this_thread::get_id();
    bool sameThread = true;
    corvane::parallelRows (10, 10, [&] (int, int)
                           { sameThread = sameThread && std::this_thread::get_id() == caller; });
    EXPECT_TRUE (sameThread);

    std::atomic<int> nestedOnOtherThreads { 0 }, outerRows { 0 };
    corvane::parallelRows (64, 100000, [&] (int first, int end)
                           {
        outerRows += end - first;
        const auto here = std::this_thread::get_id();
        corvane::parallelRows (64, 100000, [&] (int, int) {
            if (std::this_thread::get_id() != here)
                ++nestedOnOtherThreads;
        }); });
    EXPECT_EQ (outerRows, 64);
    EXPECT_EQ (nestedOnOtherThreads, 0);

    int calls = 0;
    corvane::parallelRows (0, 1000, [&] (int, int)
                           { ++calls; });
    EXPECT_EQ (calls, 0);
}

TEST (ParallelRows, ThreadCountOverrideSetsTheBandSplit)
{
    for (const int threads : { 1, 2, 4, 13 })
    {
        const corvane::ScopedRowBandThreadCount scoped (threads);
        EXPECT_EQ (corvane::getRowBandThreadCount(), threads);

        std::mutex lock;
        std::vector<std::pair<int, int>> bands;
        corvane::forEachRowBand (100, 1, [&] (int begin, int end)
                                 {
            const std::scoped_lock guard (lock);
            bands.emplace_back (begin, end); });

        std::sort (bands.begin(), bands.end());
        ASSERT_EQ ((int) bands.size(), threads);
        EXPECT_EQ (bands.front().first, 0);
        EXPECT_EQ (bands.back().second, 100);
        for (size_t i = 1; i < bands.size(); ++i)
            EXPECT_EQ (bands[i].first, bands[i - 1].second);
    }
}

/*
 * Tests the two functions that cut a range of rows into bands and run them on a shared pool of
 * threads together with the caller. A body gets a first row and an end row that is not included,
 * and may run on several threads at once, so shared results sit in atomics or behind a mutex. Both
 * calls return only when their bands are done, after which the results are read without a lock.
 * Scoped objects set the number of threads, and a helper that occupies the whole pool makes the
 * order of bands predictable.
 */
#include "image/ParallelRows.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

TEST (ParallelRows, EveryRowOnceFromSeveralCallers)
{
    constexpr int rows = 5000;

    // Every run has its own counters, so rows handed to the wrong one of several simultaneous
    // calls show up as missed here or visited twice there.
    const auto run = []
    {
        std::vector<std::atomic<int>> visits (rows);
        corvane::parallelRows (rows, 1000, [&] (int first, int end)
                               {
            // Counts visits where a flag would do for missed rows, because a row run twice has to
            // fail too.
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

    // 4 callers with 20 runs each make 80, and each good run adds one.
    EXPECT_EQ (good, 80);
}

TEST (ParallelRows, SmallAndNestedJobsRunOnTheCallingThread)
{
    const auto caller = std::this_thread::get_id();
    bool sameThread = true;
    // 10 rows with so small a second argument are too little work to share, so the body has to
    // stay on the calling thread.
    corvane::parallelRows (10, 10, [&] (int, int)
                           { sameThread = sameThread && std::this_thread::get_id() == caller; });
    EXPECT_TRUE (sameThread);

    std::atomic<int> nestedOnOtherThreads { 0 }, outerRows { 0 };
    corvane::parallelRows (64, 100000, [&] (int first, int end)
                           {
        outerRows += end - first;
        // Taken inside the outer band, which may be on any thread; the inner call has to stay on
        // that thread, not on the test's.
        const auto here = std::this_thread::get_id();
        corvane::parallelRows (64, 100000, [&] (int, int) {
            if (std::this_thread::get_id() != here)
                ++nestedOnOtherThreads;
        }); });
    EXPECT_EQ (outerRows, 64);
    EXPECT_EQ (nestedOnOtherThreads, 0);

    int calls = 0;
    // With no rows the body must not be called at all, not even with an empty range.
    corvane::parallelRows (0, 1000, [&] (int, int)
                           { ++calls; });
    EXPECT_EQ (calls, 0);
}

TEST (ParallelRows, ThreadCountOverrideSetsTheBandSplit)
{
    // 13 does not divide 100, so that case has bands of unequal length.
    for (const int threads : { 1, 2, 4, 13 })
    {
        const corvane::ScopedRowBandThreadCount scoped (threads);
        EXPECT_EQ (corvane::getRowBandThreadCount(), threads);

        std::mutex lock;
        std::vector<std::pair<int, int>> bands;
        corvane::forEachRowBand (100, 1, [&] (int begin, int end)
                                 {
            const std::scoped_lock guard (lock);
            // Bands finish in any order and on any thread, hence the lock here and the sort before
            // the checks.
            bands.emplace_back (begin, end); });

        std::sort (bands.begin(), bands.end());
        ASSERT_EQ ((int) bands.size(), threads);
        EXPECT_EQ (bands.front().first, 0);
        EXPECT_EQ (bands.back().second, 100);
        // Each band starts where the one before ended, so together with the two end checks there
        // is neither gap nor overlap.
        for (size_t i = 1; i < bands.size(); ++i)
            EXPECT_EQ (bands[i].first, bands[i - 1].second);
    }
}

namespace
{
// Both entry points over the same rows, so one table covers them.
void runRows (bool viaBands, int rows, const std::function<void (int, int)>& body)
{
    // The second arguments differ in meaning: here it is the least number of rows in a band, so 1
    // allows the finest split, while parallelRows gets a large value so that the job is worth
    // sharing.
    if (viaBands)
        corvane::forEachRowBand (rows, 1, body);
    else
        corvane::parallelRows (rows, 100000, body);
}

// Run after a failed call to show that the pool still takes work and gives out each row once.
bool visitsEveryRowOnce (bool viaBands)
{
    constexpr int rows = 3000;
    std::vector<std::atomic<int>> visits (rows);
    runRows (viaBands, rows, [&] (int first, int end)
             {
        for (int y = first; y < end; ++y)
            visits[(size_t) y].fetch_add (1); });

    return std::all_of (visits.begin(), visits.end(), [] (const std::atomic<int>& v)
                        { return v.load() == 1; });
}
} // namespace

TEST (ParallelRows, ABandsBadAllocReachesTheCallerAndThePoolGoesOn)
{
    // One band failing alone, several failing at once, of which the caller sees a single
    // exception, and a failure inside an inner call, which has to pass through both calls.
    enum class Throws
    {
        bandOfOneRow,
        everyBand,
        nestedCall
    };

    for (const bool viaBands : { false, true })
        for (const bool oneThread : { true, false })
            for (const auto throws : { Throws::bandOfOneRow, Throws::everyBand, Throws::nestedCall })
            {
                SCOPED_TRACE (testing::Message() << (viaBands ? "forEachRowBand" : "parallelRows") << (oneThread ? ", one thread" : ", all threads") << ", case " << (int) throws);
                // An optional lets the guard exist only in some cases and still last to the end of
                // the iteration, so the follow-up check runs under the same setting.
                std::optional<corvane::ScopedSingleThreadRows> single;
                if (oneThread)
                    single.emplace();

                std::atomic<int> bandsRun { 0 };
                const auto body = [&] (int first, int end)
                {
                    ++bandsRun;
                    // The end row is not included, so exactly one band contains row 1234, however
                    // the rows are split.
                    if (throws == Throws::everyBand || (throws == Throws::bandOfOneRow && first <= 1234 && 1234 < end))
                        throw std::bad_alloc();
                    if (throws == Throws::nestedCall && first == 0)
                        runRows (viaBands, 500, [] (int, int)
                                 { throw std::bad_alloc(); });
                };

                EXPECT_THROW (runRows (viaBands, 3000, body), std::bad_alloc);
                // How many bands start before the failure depends on threads and timing, so only
                // one can be demanded.
                EXPECT_GE (bandsRun.load(), 1);
                EXPECT_TRUE (visitsEveryRowOnce (viaBands));
            }
}

TEST (ParallelRows, AWorkerThreadsExceptionReachesTheCaller)
{
    // Without a worker the caller would wait below for a band that nobody takes, until the time
    // limit.
    if (corvane::getRowBandThreadCount() < 2)
        GTEST_SKIP() << "no worker threads";

    for (const bool viaBands : { false, true })
    {
        SCOPED_TRACE (viaBands ? "forEachRowBand" : "parallelRows");
        const auto caller = std::this_thread::get_id();
        std::mutex lock;
        std::condition_variable started;
        bool workerStarted = false;

        // The caller's band waits until a worker has a band of its own, so the exception
        // surely comes from another thread: every worker's band throws.
        const auto body = [&] (int, int)
        {
            std::unique_lock guard (lock);
            if (std::this_thread::get_id() == caller)
            {
                // Waiting gives up the mutex, so workers can enter the body meanwhile. The
                // condition is tested first, so a worker that started before the caller is not
                // missed, and the time limit turns a hang into a failure.
                if (! started.wait_for (guard, std::chrono::milliseconds (corvane::test::hangGuardMs), [&]
                                        { return workerStarted; }))
                    ADD_FAILURE() << "no worker took a band while the caller held its own";
                return;
            }

            // Set under the lock before the notification, so the caller cannot miss it. The throw
            // then releases the lock as the guard is destroyed.
            workerStarted = true;
            started.notify_all();
            throw std::runtime_error ("from a worker");
        };

        EXPECT_THROW (runRows (viaBands, 3000, body), std::runtime_error);
        EXPECT_TRUE (visitsEveryRowOnce (viaBands));
    }
}

TEST (ParallelRows, BandsKeepTheirMinimumRows)
{
    struct Case
    {
        // The expected number of bands is rows / minRowsPerBand rounded down, at most the thread
        // count and at least 1: 10 / 4 gives 2, 100 / 30 gives 3, 1000 / 1 is cut to 6, and 7 / 8
        // is raised to 1.
        int rows, minRowsPerBand, threads, bands;
    };
    // Fewer bands than threads where the rows do not reach a minimum for each.
    const Case cases[] = { { 10, 4, 13, 2 }, { 100, 30, 4, 3 }, { 65, 16, 8, 4 }, { 64, 16, 4, 4 }, { 7, 8, 4, 1 }, { 1000, 1, 6, 6 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rows << " rows, at least " << c.minRowsPerBand << " a band, " << c.threads << " threads");
        const corvane::ScopedRowBandThreadCount scoped (c.threads);

        std::mutex lock;
        std::vector<std::pair<int, int>> bands;
        corvane::forEachRowBand (c.rows, c.minRowsPerBand, [&] (int begin, int end)
                                 {
            const std::scoped_lock guard (lock);
            bands.emplace_back (begin, end); });

        std::sort (bands.begin(), bands.end());
        ASSERT_EQ ((int) bands.size(), c.bands);
        EXPECT_EQ (bands.front().first, 0);
        EXPECT_EQ (bands.back().second, c.rows);
        for (size_t i = 0; i < bands.size(); ++i)
        {
            // With 7 rows and a minimum of 8 the single band can hold only 7, so the lower of the
            // two is what counts.
            EXPECT_GE (bands[i].second - bands[i].first, std::min (c.minRowsPerBand, c.rows)) << "band " << i;
            if (i > 0)
            {
                EXPECT_EQ (bands[i].first, bands[i - 1].second);
            }
        }
    }
}

namespace
{
// Holds every thread of the pool (and one caller of its own) in the bands of another
// call while alive, so a call made meanwhile has only its caller, which takes the
// bands one after the other. Made where no thread count is set for the test.
class HeldPool
{
public:
    HeldPool() : holder ([this]
                         { corvane::forEachRowBand (
                               1000,
                               1,
                               [this] (int, int)
                               { holdBand(); },
                               1000); })
    {
        std::unique_lock guard (lock);
        // Stays false if the time runs out, so a test has to check it before relying on the pool
        // being held. The count includes the holder thread, which runs a band as the caller.
        allHeld = changed.wait_for (guard, std::chrono::milliseconds (corvane::test::hangGuardMs), [this]
                                    { return held == corvane::getRowBandThreadCount(); });
    }

    ~HeldPool()
    {
        {
            const std::scoped_lock guard (lock);
            // The lock must be given up before the join, since the held bands need it to wake and
            // finish. The join comes last because they use the members until then.
            released = true;
        }
        changed.notify_all();
        holder.join();
    }

    bool allHeld = false;

private:
    // A thread blocks in its first band, so while nothing is released the number held is the
    // number of threads. Bands started after the release pass straight through.
    void holdBand()
    {
        std::unique_lock guard (lock);
        ++held;
        changed.notify_all();
        changed.wait (guard, [this]
                      { return released; });
    }

    std::mutex lock;
    std::condition_variable changed;
    int held = 0;
    bool released = false;
    // Declared last, so the mutex, the condition and the flags exist before the thread starts to
    // use them.
    std::thread holder;
};
} // namespace

// Once a band has failed, the bands not started yet are not run.
TEST (ParallelRows, NoBandStartsAfterOneFailed)
{
    for (const bool viaBands : { false, true })
    {
        SCOPED_TRACE (viaBands ? "forEachRowBand" : "parallelRows");
        // Made before the thread count is set to 8, because its constructor compares the held
        // threads with the current count.
        HeldPool pool;
        ASSERT_TRUE (pool.allHeld);
        const corvane::ScopedRowBandThreadCount eightThreads (8);

        constexpr int failingRow = 1234;
        // Needs no lock, as only the calling thread is left to run these bands.
        std::vector<std::pair<int, int>> bands;
        EXPECT_THROW (runRows (viaBands, 3000, [&] (int first, int end)
                               {
                                   // Recorded before the throw, so the failing band is the last
                                   // entry.
                                   bands.emplace_back (first, end);
                                   if (first <= failingRow && failingRow < end)
                                       throw std::bad_alloc(); }),
                      std::bad_alloc);

        // Taken in order from the top, up to the one that failed.
        ASSERT_GE (bands.size(), 2u) << "the rows were not split";
        EXPECT_EQ (bands.front().first, 0);
        for (size_t i = 1; i < bands.size(); ++i)
            EXPECT_EQ (bands[i].first, bands[i - 1].second);
        // If the 3000 rows were cut into 8 bands of 375, row 1234 would lie in 1125 to 1499, so
        // four bands would be recorded and the other four never started.
        EXPECT_TRUE (bands.back().first <= failingRow && failingRow < bands.back().second) << "bands ran up to row " << bands.back().second;
    }
}

#include "image/ParallelRows.h"

#include "platform/CpuCount.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace corvane
{
namespace
{
    thread_local bool runsInsideBand = false;
    thread_local bool singleThreadRows = false;
    thread_local int threadCountOverride = 0;

    struct RowJob
    {
        const RowBandFunction* fn = nullptr;
        int rowCount = 0;
        int bandCount = 0;
        std::atomic<int> nextBand { 0 };
        std::atomic<int> bandsDone { 0 };
        std::atomic<bool> failed { false };
        int users = 0; // workers holding a pointer to this job, guarded by the pool's lock
        std::exception_ptr error;
        std::condition_variable finished;

        // Claims and runs bands until none is left.
        void work (std::mutex& lock)
        {
            const bool wasInside = runsInsideBand;
            runsInsideBand = true;

            for (int band; (band = nextBand.fetch_add (1)) < bandCount;)
            {
                const auto begin = (int) ((std::int64_t) rowCount * band / bandCount);
                const auto end = (int) ((std::int64_t) rowCount * (band + 1) / bandCount);

                // Once a band failed the call fails anyway: the rest are only counted.
                if (! failed.load (std::memory_order_relaxed))
                {
                    try
                    {
                        (*fn) (begin, end);
                    }
                    catch (...)
                    {
                        const std::scoped_lock guard (lock);
                        if (error == nullptr)
                            error = std::current_exception();
                        failed = true;
                    }
                }

                bandsDone.fetch_add (1);
            }

            runsInsideBand = wasInside;
        }

        bool isComplete() const noexcept { return bandsDone.load() == bandCount && users == 0; }
    };

    class RowPool
    {
    public:
        RowPool()
        {
            const auto workerCount = getRowPoolWorkerCount();

            // Without threads (or memory for them) the pool works with those it has;
            // the caller always works too.
            try
            {
                for (int i = 0; i < workerCount; ++i)
                    workers.emplace_back ([this]
                                          { runWorker(); });
            }
            catch (...)
            {
            }
        }

        ~RowPool()
        {
            {
                const std::scoped_lock guard (lock);
                stopping = true;
            }
            wake.notify_all();

            for (auto& t : workers)
                t.join();
        }

        int getThreadCount() const noexcept { return (int) workers.size() + 1; }

        void run (RowJob& job)
        {
            bool queued = false;
            {
                const std::scoped_lock guard (lock);
                try
                {
                    queue.push_back (&job);
                    queued = true;
                }
                catch (const std::bad_alloc&)
                {
                    // The caller then takes every band itself: the same result.
                }
            }
            if (queued)
                wake.notify_all();

            job.work (lock);

            std::unique_lock guard (lock);
            removeFromQueue (&job);
            job.finished.wait (guard, [&job]
                               { return job.isComplete(); });

            if (job.error != nullptr)
                std::rethrow_exception (job.error);
        }

    private:
        std::mutex lock;
        std::condition_variable wake;
        std::deque<RowJob*> queue;
        std::vector<std::thread> workers;
        bool stopping = false;

        void removeFromQueue (RowJob* job)
        {
            if (auto it = std::find (queue.begin(), queue.end(), job); it != queue.end())
                queue.erase (it);
        }

        void runWorker()
        {
            for (;;)
            {
                RowJob* job = nullptr;
                {
                    std::unique_lock guard (lock);
                    wake.wait (guard, [this]
                               { return stopping || ! queue.empty(); });

                    if (stopping)
                        return;

                    job = queue.front();
                    ++job->users;
                }

                job->work (lock);

                const std::scoped_lock guard (lock);
                // Every band is claimed now; nobody else needs to find this job.
                removeFromQueue (job);
                --job->users;

                if (job->isComplete())
                    job->finished.notify_all();
            }
        }
    };

    RowPool& getPool()
    {
        // Never destroyed: its idle threads end with the process, which then need not wake
        // and join each of them (several milliseconds at the end of every batch), and a
        // pass run from a static destructor still finds its pool.
        static RowPool& pool = *new RowPool();
        return pool;
    }

} // namespace

void parallelRows (int numRows, std::int64_t pixelsPerRow, const std::function<void (int, int)>& body)
{
    if (numRows <= 0)
        return;

    const auto total = (std::int64_t) numRows * std::max<std::int64_t> (pixelsPerRow, 1);

    if (numRows < 2 || total < parallelRowsMinPixels || runsInsideBand || singleThreadRows)
    {
        body (0, numRows);
        return;
    }

    // A few bands per thread evens out uneven rows.
    forEachRowBand (numRows, 1, body, std::min (numRows, getRowBandThreadCount() * 4));
}

int getRowPoolWorkerCount() noexcept
{
    // The processors this process may really run on, not every one the machine has.
    return std::min (getUsableCpuCount(), 64) - 1;
}

int getPlannedRowBandThreadCount() noexcept
{
    return threadCountOverride > 0 ? threadCountOverride : getRowPoolWorkerCount() + 1;
}

int getRowBandThreadCount() noexcept
{
    if (threadCountOverride > 0)
        return threadCountOverride;

    return getPool().getThreadCount();
}

void forEachRowBand (int rowCount, int minRowsPerBand, const RowBandFunction& fn, int maxBands)
{
    if (rowCount <= 0)
        return;

    if (runsInsideBand || singleThreadRows)
    {
        fn (0, rowCount);
        return;
    }

    auto& pool = getPool();
    auto bands = maxBands > 0 ? maxBands : getRowBandThreadCount();
    bands = std::min (bands, rowCount / std::max (1, minRowsPerBand));

    if (bands <= 1)
    {
        fn (0, rowCount);
        return;
    }

    RowJob job;
    job.fn = &fn;
    job.rowCount = rowCount;
    job.bandCount = bands;
    pool.run (job);
}

ScopedSingleThreadRows::ScopedSingleThreadRows() noexcept : previous (singleThreadRows)
{
    singleThreadRows = true;
}

ScopedSingleThreadRows::~ScopedSingleThreadRows()
{
    singleThreadRows = previous;
}

ScopedRowBandThreadCount::ScopedRowBandThreadCount (int threadCount) noexcept : previous (threadCountOverride)
{
    threadCountOverride = std::max (1, threadCount);
}

ScopedRowBandThreadCount::~ScopedRowBandThreadCount()
{
    threadCountOverride = previous;
}

} // namespace corvane

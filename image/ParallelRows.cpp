#include "image/ParallelRows.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace corvane
{
namespace
{
    thread_local bool insideBand = false;

    struct Job
    {
        const std::function<void (int, int)>* body = nullptr;
        int numRows = 0, bandRows = 1, numBands = 0;
        std::atomic<int> nextBand { 0 };
        std::atomic<int> bandsLeft { 0 };
        std::mutex doneLock;
        std::condition_variable doneSignal;

        // Claims and runs bands until none are left.
        void work()
        {
            const auto wasInside = insideBand;
            insideBand = true;

            for (int band; (band = nextBand.fetch_add (1, std::memory_order_relaxed)) < numBands;)
            {
                const auto first = band * bandRows;
                (*body) (first, std::min (numRows, first + bandRows));

                if (bandsLeft.fetch_sub (1, std::memory_order_acq_rel) == 1)
                {
                    std::lock_guard<std::mutex> lock (doneLock);
                    doneSignal.notify_all();
                }
            }

            insideBand = wasInside;
        }
    };

    // Workers that live for the whole run and help whichever job is queued.
    class RowWorkers
    {
    public:
        RowWorkers()
        {
            const auto cores = (int) std::max (1u, std::thread::hardware_concurrency());

            for (int i = 0; i < cores - 1; ++i)
                threads.emplace_back ([this]
                                      { run(); });
        }

        ~RowWorkers()
        {
            {
                std::lock_guard<std::mutex> lock (queueLock);
                stopping = true;
            }
            queueSignal.notify_all();

            for (auto& t : threads)
                t.join();
        }

        int getNumThreads() const noexcept { return (int) threads.size() + 1; }

        void submit (const std::shared_ptr<Job>& job)
        {
            {
                std::lock_guard<std::mutex> lock (queueLock);
                queue.push_back (job);
            }
            queueSignal.notify_all();
        }

        void withdraw (const std::shared_ptr<Job>& job)
        {
            std::lock_guard<std::mutex> lock (queueLock);
            queue.erase (std::remove (queue.begin(), queue.end(), job), queue.end());
        }

    private:
        std::vector<std::thread> threads;
        std::deque<std::shared_ptr<Job>> queue;
        std::mutex queueLock;
        std::condition_variable queueSignal;
        bool stopping = false;

        void run()
        {
            for (;;)
            {
                std::shared_ptr<Job> job;
                {
                    std::unique_lock<std::mutex> lock (queueLock);
                    queueSignal.wait (lock, [this]
                                      { return stopping || ! queue.empty(); });

                    if (stopping)
                        return;

                    job = queue.front();

                    // Once every band is taken nobody else needs to find it.
                    if (job->nextBand.load (std::memory_order_relaxed) >= job->numBands)
                    {
                        queue.pop_front();
                        continue;
                    }
                }

                job->work();
            }
        }
    };

    RowWorkers& getWorkers()
    {
        static RowWorkers workers;
        return workers;
    }

} // namespace

void parallelRows (int numRows, std::int64_t pixelsPerRow, const std::function<void (int, int)>& body) noexcept
{
    if (numRows <= 0)
        return;

    const auto total = (std::int64_t) numRows * std::max<std::int64_t> (pixelsPerRow, 1);

    if (numRows < 2 || total < parallelRowsMinPixels || insideBand)
    {
        body (0, numRows);
        return;
    }

    std::shared_ptr<Job> job;

    try
    {
        auto& workers = getWorkers();
        job = std::make_shared<Job>();
        job->body = &body;
        job->numRows = numRows;
        // A few bands per thread evens out uneven rows.
        const auto wanted = std::min (numRows, workers.getNumThreads() * 4);
        job->bandRows = (numRows + wanted - 1) / wanted;
        job->numBands = (numRows + job->bandRows - 1) / job->bandRows;
        job->bandsLeft = job->numBands;
        workers.submit (job);
    }
    catch (...)
    {
        // No threads or no memory for the job: one pass here gives the same result.
        if (job == nullptr || job->nextBand.load() == 0)
        {
            body (0, numRows);
            return;
        }
    }

    job->work();
    getWorkers().withdraw (job);

    std::unique_lock<std::mutex> lock (job->doneLock);
    job->doneSignal.wait (lock, [&job]
                          { return job->bandsLeft.load (std::memory_order_acquire) == 0; });
}

namespace
{
    thread_local bool runsInsideBand = false;
    thread_local bool singleThreadRows = false;

    struct RowJob
    {
        const RowBandFunction* fn = nullptr;
        int rowCount = 0;
        int bandCount = 0;
        std::atomic<int> nextBand { 0 };
        std::atomic<int> bandsDone { 0 };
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

                try
                {
                    (*fn) (begin, end);
                }
                catch (...)
                {
                    const std::scoped_lock guard (lock);
                    if (error == nullptr)
                        error = std::current_exception();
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
            const auto cores = (int) std::max (1u, std::thread::hardware_concurrency());
            const auto workerCount = std::min (cores, 64) - 1;

            for (int i = 0; i < workerCount; ++i)
                workers.emplace_back ([this]
                                      { runWorker(); });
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
            {
                const std::scoped_lock guard (lock);
                queue.push_back (&job);
            }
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
        static RowPool pool;
        return pool;
    }

} // namespace

int getRowBandThreadCount() noexcept
{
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
    auto bands = maxBands > 0 ? maxBands : pool.getThreadCount();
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

} // namespace corvane

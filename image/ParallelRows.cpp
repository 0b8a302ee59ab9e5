#include "image/ParallelRows.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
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

} // namespace corvane

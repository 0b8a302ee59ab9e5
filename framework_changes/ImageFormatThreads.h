#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace corvane::detail
{
// Runs task (i) for every i in 0..count-1 on all cores. Callers cut the work into
// pieces that do not depend on the number of threads, so results never do either.
inline void forEachPiece (int count, const std::function<void (int)>& task)
{
    const int threads = std::min (count, (int) std::max (1u, std::thread::hardware_concurrency()));

    if (threads <= 1)
    {
        for (int i = 0; i < count; ++i)
            task (i);
        return;
    }

    std::atomic<int> next { 0 };
    auto worker = [&]
    {
        for (int i = next++; i < count; i = next++)
            task (i);
    };

    std::vector<std::thread> pool;
    pool.reserve ((size_t) threads - 1);
    for (int t = 1; t < threads; ++t)
        pool.emplace_back (worker);
    worker();
    for (auto& t : pool)
        t.join();
}

// Splits rows 0..height-1 into pieces of about rowsPerPiece rows and runs
// task (firstRow, endRow) for each, in parallel.
inline void forEachRowBand (int height, int rowsPerPiece, const std::function<void (int, int)>& task)
{
    rowsPerPiece = std::max (1, rowsPerPiece);
    const int pieces = (height + rowsPerPiece - 1) / rowsPerPiece;
    forEachPiece (pieces, [&] (int i)
                  { task (i * rowsPerPiece, std::min (height, (i + 1) * rowsPerPiece)); });
}

} // namespace corvane::detail

/*
 * Divides rows into contiguous bands and runs them side by side, with the calling thread taking
 * the last band before it waits for the workers. Callbacks may run at the same time, so they must
 * not write to each other's rows.
 */
#include "library/filters/lighting/LightingBands.h"

#include "platform/CpuCount.h"

#include <algorithm>
#include <cstdint>

namespace corvane
{
std::vector<std::pair<int, int>> splitRowsIntoBands (int rowCount, int bandCount)
{
    std::vector<std::pair<int, int>> bands;

    if (rowCount <= 0)
        return bands;

    const int k = std::clamp (bandCount, 1, rowCount);
    bands.reserve ((std::size_t) k);

    for (int b = 0; b < k; ++b)
    {
        // A band ends where the next begins, so rows are neither lost nor repeated: 10 rows in 4
        // bands give 0-1, 2-4, 5-6 and 7-9. The 64-bit product cannot overflow.
        const int first = (int) ((std::int64_t) rowCount * b / k);
        const int end = (int) ((std::int64_t) rowCount * (b + 1) / k);
        bands.emplace_back (first, end - 1);
    }

    return bands;
}

void runLightingBands (int rowCount,
                       const std::function<std::unique_ptr<juce::Thread> (int, int)>& makeWorker,
                       const std::function<void (int, int)>& runHere)
{
    const auto bands = splitRowsIntoBands (rowCount, getCpuCount());
    if (bands.empty())
        return;

    std::vector<std::unique_ptr<juce::Thread>> workers;
    workers.reserve (bands.size());

    for (std::size_t b = 0; b + 1 < bands.size(); ++b)
    {
        auto worker = makeWorker (bands[b].first, bands[b].second);

        // Only started workers are kept for the wait below.
        if (worker->startThread())
            workers.push_back (std::move (worker));
        else
            runHere (bands[b].first, bands[b].second);
    }

    runHere (bands.back().first, bands.back().second);

    // Never destroyed while running: wait without a limit.
    for (auto& worker : workers)
        worker->waitForThreadToExit (-1);
}
} // namespace corvane

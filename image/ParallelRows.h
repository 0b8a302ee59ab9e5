#pragma once

#include <cstdint>
#include <functional>

namespace corvane
{
// Runs body (firstRow, endRow) over bands of [0, numRows) on all cores and returns when
// every band is done. Use it only where rows are computed independently of each other,
// so the result is the same as one pass on one thread. Small jobs (below minPixels) and
// calls from inside a band run on the calling thread. A band's exception reaches the
// caller as forEachRowBand's does.
void parallelRows (int numRows, std::int64_t pixelsPerRow, const std::function<void (int, int)>& body);

// Fewer pixels than this are not worth waking other threads for.
constexpr std::int64_t parallelRowsMinPixels = 1 << 16;

// Row bands: splits independent rows of a picture operation over the cores. Each band is a
// half-open row range [begin, end); the calling thread works on bands too and returns when
// every band is done. Operations stay deterministic because a row's result never depends on
// the band it falls in.
using RowBandFunction = std::function<void (int begin, int end)>;

// Runs fn over rows 0 .. rowCount - 1 in at most maxBands bands (0 = one per core), each
// with at least minRowsPerBand rows. Calls made from inside a band run on their own thread.
// A band that throws ends the call: bands not started yet are skipped, and the exception
// (the first one, when several threw) reaches the caller once the others have ended.
void forEachRowBand (int rowCount, int minRowsPerBand, const RowBandFunction& fn, int maxBands = 0);

// The number of threads (workers plus the caller) that bands are spread over.
int getRowBandThreadCount() noexcept;

// The threads the pool starts besides its callers (at most; without them it works with
// fewer), known without starting it.
int getRowPoolWorkerCount() noexcept;

// The threads bands are spread over as getRowBandThreadCount gives them once the pool has
// started them all (this thread's ScopedRowBandThreadCount too), known without starting it.
int getPlannedRowBandThreadCount() noexcept;

// While alive, forEachRowBand calls from this thread run all bands on it, in order;
// used to compare a parallel result with the one-thread result.
class ScopedSingleThreadRows
{
public:
    ScopedSingleThreadRows() noexcept;
    ~ScopedSingleThreadRows();
    ScopedSingleThreadRows (const ScopedSingleThreadRows&) = delete;
    ScopedSingleThreadRows& operator= (const ScopedSingleThreadRows&) = delete;

private:
    bool previous;
};

// While alive, this thread's calls split their rows as if the pool had threadCount
// threads; used to check that results do not depend on how many cores a machine has.
class ScopedRowBandThreadCount
{
public:
    explicit ScopedRowBandThreadCount (int threadCount) noexcept;
    ~ScopedRowBandThreadCount();
    ScopedRowBandThreadCount (const ScopedRowBandThreadCount&) = delete;
    ScopedRowBandThreadCount& operator= (const ScopedRowBandThreadCount&) = delete;

private:
    int previous;
};

} // namespace corvane

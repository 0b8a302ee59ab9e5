#pragma once

#include <functional>

// Splits independent rows of a picture operation over the cores. Each band is a half-open
// row range [begin, end); the calling thread works on bands too and returns when every
// band is done. Operations stay deterministic because a row's result never depends on
// the band it falls in.
namespace corvane
{
using RowBandFunction = std::function<void (int begin, int end)>;

// Runs fn over rows 0 .. rowCount - 1 in at most maxBands bands (0 = one per core), each
// with at least minRowsPerBand rows. Calls made from inside a band run on their own thread.
void forEachRowBand (int rowCount, int minRowsPerBand, const RowBandFunction& fn, int maxBands = 0);

// The number of threads (workers plus the caller) that bands are spread over.
int getRowBandThreadCount() noexcept;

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

} // namespace corvane

#pragma once

#include <cstdint>
#include <functional>

namespace corvane
{
// Runs body (firstRow, endRow) over bands of [0, numRows) on all cores and returns when
// every band is done. Use it only where rows are computed independently of each other,
// so the result is the same as one pass on one thread. Small jobs (below minPixels) and
// calls from inside a band run on the calling thread.
void parallelRows (int numRows, std::int64_t pixelsPerRow, const std::function<void (int, int)>& body) noexcept;

// Fewer pixels than this are not worth waking other threads for.
constexpr std::int64_t parallelRowsMinPixels = 1 << 16;

} // namespace corvane

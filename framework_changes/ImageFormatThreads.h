#pragma once

#include "image/ParallelRows.h"

#include <algorithm>
#include <functional>

namespace corvane::detail
{
// Runs task (i) for every i in 0..count-1 on the shared row threads, each piece claimed
// on its own. Callers cut the work into pieces that do not depend on the number of
// threads, so results never do either.
inline void forEachPiece (int count, const std::function<void (int)>& task)
{
    corvane::forEachRowBand (
        count,
        1,
        [&] (int first, int end)
        {
            for (int i = first; i < end; ++i)
                task (i);
        },
        count);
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

#pragma once

#include "image/ParallelRows.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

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

// Makes pieces 0..count-1 on the shared row threads and writes them in order: make (i)
// on whichever thread claims piece i, write (i) once every piece before it is written, on
// the thread whose piece let it go, one write at a time. A piece `ahead` or more past the
// next one to write waits before it is made, so at most `ahead` made pieces wait for their
// write. Stops at the first make or write that answers false (or throws: the exception
// reaches the caller); answers whether every piece was made and written.
inline bool makeAndWriteInOrder (int count, int ahead, const std::function<bool (int)>& make, const std::function<bool (int)>& write)
{
    ahead = std::max (1, ahead);
    std::mutex lock;
    std::condition_variable wrote;
    std::vector<char> made ((size_t) std::max (0, count), 0);
    int nextToWrite = 0;
    bool writing = false, failed = false;

    const auto fail = [&]
    {
        const std::lock_guard guard (lock);
        failed = true;
        wrote.notify_all();
    };

    forEachPiece (count, [&] (int i)
                  {
                      {
                          std::unique_lock guard (lock);
                          wrote.wait (guard, [&] { return failed || i < nextToWrite + ahead; });
                          if (failed)
                              return;
                      }

                      try
                      {
                          if (! make (i))
                              return fail();
                      }
                      catch (...)
                      {
                          fail();
                          throw;
                      }

                      std::unique_lock guard (lock);
                      made[(size_t) i] = 1;
                      if (writing)
                          return; // the thread writing takes it up
                      writing = true;
                      while (! failed && nextToWrite < count && made[(size_t) nextToWrite] != 0)
                      {
                          const int piece = nextToWrite;
                          guard.unlock();
                          bool ok = false;
                          try
                          {
                              ok = write (piece);
                          }
                          catch (...)
                          {
                              guard.lock();
                              writing = false;
                              failed = true;
                              wrote.notify_all();
                              throw;
                          }
                          guard.lock();
                          failed = failed || ! ok;
                          ++nextToWrite;
                          wrote.notify_all();
                      }
                      writing = false; });

    return ! failed && nextToWrite == count;
}

} // namespace corvane::detail

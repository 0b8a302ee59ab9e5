#include "framework_changes/ImageFormatThreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <stdexcept>
#include <vector>

using namespace corvane;

namespace
{
// Work of an uneven length, so that some pieces end long after those made after them.
unsigned work (int piece)
{
    volatile unsigned sum = 0;
    for (unsigned k = 0; k < (piece % 5 == 0 ? 200000u : 2000u); ++k)
        sum = sum + k;
    return sum;
}
} // namespace

// However the threads' timing falls, the writes come in the pieces' order, and no more
// than `ahead` pieces are begun and not yet written at any time.
TEST (ImageFormatThreads, PiecesAreWrittenInOrderWithAtMostAheadBetweenMakeAndWrite)
{
    for (const int ahead : { 1, 3, 8 })
    {
        std::atomic<int> open { 0 }, mostOpen { 0 };
        std::vector<int> written;
        const bool done = detail::makeAndWriteInOrder (
            120,
            ahead,
            [&] (int piece)
            {
                const int now = open.fetch_add (1) + 1;
                for (int most = mostOpen.load(); now > most && ! mostOpen.compare_exchange_weak (most, now);)
                {
                }
                work (piece);
                return true;
            },
            [&] (int piece)
            {
                written.push_back (piece);
                open.fetch_sub (1);
                return true;
            });

        std::vector<int> inOrder (120);
        std::iota (inOrder.begin(), inOrder.end(), 0);
        EXPECT_TRUE (done) << ahead;
        EXPECT_EQ (written, inOrder) << ahead;
        EXPECT_LE (mostOpen.load(), ahead);
    }
}

// A make or a write that fails ends the run without a later piece written, and one that
// throws reaches the caller; none of them leaves a thread waiting for its turn.
TEST (ImageFormatThreads, AFailedPieceStopsTheWrites)
{
    struct Case
    {
        int failingMake, failingWrite;
    };
    for (const auto& c : { Case { 40, -1 }, Case { -1, 40 }, Case { 0, -1 } })
    {
        std::vector<int> written;
        const bool done = detail::makeAndWriteInOrder (
            100,
            4,
            [&] (int piece)
            {
                work (piece);
                return piece != c.failingMake;
            },
            [&] (int piece)
            {
                written.push_back (piece);
                return piece != c.failingWrite;
            });

        EXPECT_FALSE (done);
        // A failed make may stop pieces before it that still waited for their write; a
        // failed write comes after every piece before it.
        if (c.failingMake >= 0)
            ASSERT_LE ((int) written.size(), c.failingMake);
        else
            ASSERT_EQ ((int) written.size(), c.failingWrite + 1);
        for (size_t i = 0; i < written.size(); ++i)
            EXPECT_EQ (written[i], (int) i);
    }

    std::atomic<int> writes { 0 };
    EXPECT_THROW (detail::makeAndWriteInOrder (
                      100,
                      4,
                      [] (int piece)
                      {
                          if (piece == 30)
                              throw std::runtime_error ("no piece");
                          work (piece);
                          return true;
                      },
                      [&] (int piece)
                      {
                          writes.fetch_add (1);
                          return piece < 30;
                      }),
                  std::runtime_error);
    EXPECT_LE (writes.load(), 30);
}

#include "framework_changes/ImageFormatThreads.h"
#include "framework_changes/ImageFormats.h"
#include "image/ParallelRows.h"
#include "platform/BufferRefusals.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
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

// A file that takes its writes slowly: each band's first write waits until the writer's
// threads have made every band the bound lets them make ahead of it, and the most bands
// made ahead of a write are noted. Each band's make asks for one buffer, counted by a
// refusal that refuses none; the header goes before any band is made.
class HeldBandWrites : public juce::MemoryOutputStream
{
public:
    HeldBandWrites (const platform::ScopedBufferRefusal& bandsMade, int writesPerBand, int bands, int bound)
        : made (bandsMade), perBand (writesPerBand), bandCount (bands), ahead (bound)
    {
    }

    bool write (const void* data, size_t bytes) override
    {
        if (made.getRequests() > 0 && writes < perBand * bandCount)
        {
            if (writes % perBand == 0)
            {
                const int band = writes / perBand;
                const int reachable = std::min (bandCount, band + ahead);
                held = test::waitUntil ([this, reachable]
                                        { return made.getRequests() >= reachable; })
                       && held;
                mostAhead = std::max (mostAhead, made.getRequests() - band);
            }
            ++writes;
        }
        return juce::MemoryOutputStream::write (data, bytes);
    }

    int mostAhead = 0;
    bool held = true;

private:
    const platform::ScopedBufferRefusal& made;
    const int perBand, bandCount, ahead;
    int writes = 0;
};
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

// However slowly the file takes the writes, the banded writers make no more bands ahead
// of it than their bound of two a thread.
TEST (ImageFormatThreads, TheBandedWritersMakeNoMoreThanTheirBoundAheadOfTheWrite)
{
    if (getRowPoolWorkerCount() < 1)
        GTEST_SKIP() << "while a write is held no other thread would make a band";

    const ScopedRowBandThreadCount threads (2);
    const int bound = 2 * getRowBandThreadCount();

    const int width = 512, height = 512;
    std::vector<uint8_t> rows ((size_t) width * height * 4);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = (uint8_t) (i * 7 % 251);
    juce::Image picture (juce::Image::RGB, 1024, 2048, false);
    picture.clear (picture.getBounds(), juce::Colours::orange);
    const juce::NamedValueSet none;

    const struct
    {
        const char* name;
        int writesPerBand; // a band's coded bytes and its marker; a chunk's head, data and end
        std::function<bool (juce::OutputStream&)> write;
    } writers[] = {
        { "JPEG", 2, [&] (juce::OutputStream& out)
          { return JPEGImageFormat::writeOpaqueArgb (rows.data(), width, height, none, out, 64); } },
        { "PNG", 3, [&] (juce::OutputStream& out)
          { return PNGImageFormat().writeImageToStream (picture, out); } },
    };

    for (const auto& writer : writers)
    {
        int bands = 0;
        {
            const platform::ScopedBufferRefusal counting (INT_MAX);
            juce::MemoryOutputStream out;
            ASSERT_TRUE (writer.write (out)) << writer.name;
            bands = counting.getRequests();
        }
        ASSERT_GT (bands, bound) << writer.name;

        const platform::ScopedBufferRefusal made (INT_MAX);
        HeldBandWrites out (made, writer.writesPerBand, bands, bound);
        EXPECT_TRUE (writer.write (out)) << writer.name;
        EXPECT_TRUE (out.held) << writer.name;
        EXPECT_EQ (out.mostAhead, bound) << writer.name;
    }
}

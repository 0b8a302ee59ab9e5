#include "platform/LargeBuffers.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace corvane::platform;

TEST (LargeBuffers, MappedBuffersAreZeroAlignedAndGivenBackOnce)
{
    for (const std::size_t bytes : { std::size_t (1), std::size_t (4) << 20, (std::size_t (5) << 20) + 3 })
    {
        for (const bool hugePages : { false, true })
        {
            SCOPED_TRACE (juce::String ((juce::int64) bytes) + (hugePages ? " huge" : ""));
            const auto mappedBefore = getMappedBufferBytes();
            auto* buffer = static_cast<std::uint8_t*> (mapZeroedBuffer (bytes, hugePages));
            ASSERT_NE (buffer, nullptr);
            // Counted whole, in 2 MiB steps.
            EXPECT_EQ (getMappedBufferBytes() - mappedBefore, (bytes + (std::size_t (2) << 20) - 1) / (std::size_t (2) << 20) * (std::size_t (2) << 20));
            EXPECT_EQ (reinterpret_cast<std::uintptr_t> (buffer) % (std::uintptr_t (2) << 20), 0u);

            bool zero = true;
            for (std::size_t i = 0; i < bytes; i += 4093)
                zero = zero && buffer[i] == 0;
            EXPECT_TRUE (zero && buffer[bytes - 1] == 0);

            buffer[0] = 1;
            buffer[bytes - 1] = 2;
            EXPECT_TRUE (unmapBuffer (buffer));
            EXPECT_FALSE (unmapBuffer (buffer));
            EXPECT_EQ (getMappedBufferBytes(), mappedBefore);
        }
    }
}

TEST (LargeBuffers, RefusesWhatItCannotMapAndLeavesOtherMemoryAlone)
{
    EXPECT_EQ (mapZeroedBuffer (0, true), nullptr);
    EXPECT_EQ (mapZeroedBuffer (SIZE_MAX, true), nullptr);
    EXPECT_FALSE (unmapBuffer (nullptr));

    void* other = std::malloc (64);
    EXPECT_FALSE (unmapBuffer (other));
    std::free (other);
}

TEST (LargeBuffers, PreparedBuffersServeRequestsOfTheirLengthAndTheRestGoBack)
{
    constexpr std::size_t mib = std::size_t (1) << 20;
    const auto isZero = [] (const std::uint8_t* b, std::size_t bytes)
    {
        for (std::size_t i = 0; i < bytes; i += 4093)
            if (b[i] != 0)
                return false;
        return b[bytes - 1] == 0;
    };

    // 9 MiB and 10 MiB map the same whole huge pages; 7 MiB does not.
    ASSERT_EQ (prepareZeroedBuffers (9 * mib, 2, true), 2);
    ASSERT_EQ (prepareZeroedBuffers (3 * mib, 1, false), 1);

    // Two from the first preparation, a fresh one (7 MiB), a fresh one once those two are
    // taken, and the 3 MiB one for a 4 MiB request.
    const std::size_t requests[] = { 10 * mib, 7 * mib, 9 * mib - 5, 9 * mib, 4 * mib };

    std::vector<std::uint8_t*> given;
    for (const auto bytes : requests)
    {
        SCOPED_TRACE (juce::String ((juce::int64) bytes));
        auto* b = static_cast<std::uint8_t*> (mapZeroedBuffer (bytes, true));
        ASSERT_NE (b, nullptr);
        // Handed out while its pages may still be coming in: zero, and writable at once.
        EXPECT_TRUE (isZero (b, bytes));
        b[0] = 1;
        b[bytes - 1] = 2;
        EXPECT_EQ (b[0], 1);
        EXPECT_EQ (std::find (given.begin(), given.end(), b), given.end());
        given.push_back (b);
    }

    // One of the first buffers goes back before the faulting-in may have ended.
    EXPECT_TRUE (unmapBuffer (given[0]));
    EXPECT_FALSE (unmapBuffer (given[0]));

    dropPreparedBuffers();

    // Nothing is left to hand out: the same lengths now get fresh mappings.
    auto* fresh = static_cast<std::uint8_t*> (mapZeroedBuffer (9 * mib, true));
    ASSERT_NE (fresh, nullptr);
    EXPECT_TRUE (isZero (fresh, 9 * mib));
    EXPECT_TRUE (unmapBuffer (fresh));

    for (size_t i = 1; i < given.size(); ++i)
    {
        EXPECT_EQ (given[i][0], 1);
        EXPECT_TRUE (unmapBuffer (given[i]));
    }

    // Prepared buffers nobody asked for go back too, and refusals prepare nothing.
    EXPECT_EQ (prepareZeroedBuffers (5 * mib, 3, true), 3);
    dropPreparedBuffers();
    EXPECT_EQ (prepareZeroedBuffers (0, 3, true), 0);
    EXPECT_EQ (prepareZeroedBuffers (5 * mib, 0, true), 0);
    EXPECT_EQ (prepareZeroedBuffers (SIZE_MAX, 1, true), 0);
}

// A prepared buffer is handed out once the steps under way are done, not after the rest of
// its faulting-in: a gigabyte takes a good part of a second to come in.
TEST (LargeBuffers, APreparedBufferIsHandedOutWithoutWaitingForItsFaultingIn)
{
    constexpr std::size_t bytes = std::size_t (1) << 30, page = 4096;
    const auto resident = []
    {
        std::ifstream statm ("/proc/self/statm");
        std::size_t size = 0, pages = 0;
        statm >> size >> pages;
        return pages * (std::size_t) sysconf (_SC_PAGESIZE);
    };

    // Taken while its faulting-in is under way.
    const auto before = resident();
    ASSERT_EQ (prepareZeroedBuffers (bytes, 1, false), 1);
    while (resident() < before + (std::size_t (16) << 20))
        std::this_thread::yield();

    auto* buffer = static_cast<std::uint8_t*> (mapZeroedBuffer (bytes, false));
    ASSERT_NE (buffer, nullptr);

    std::vector<unsigned char> pages (bytes / page);
    ASSERT_EQ (mincore (buffer, bytes, pages.data()), 0);
    const auto in = std::count_if (pages.begin(), pages.end(), [] (unsigned char r)
                                   { return (r & 1) != 0; });
    EXPECT_LT ((std::size_t) in, pages.size() / 2);

    EXPECT_TRUE (unmapBuffer (buffer));
    dropPreparedBuffers();
}

// Long mappings go back on threads of their own; the next mapping waits for them, so the
// memory in use never holds a buffer on its way back and a new one at once.
TEST (LargeBuffers, LongBuffersAreGoneBeforeTheNextMappingIsMade)
{
    constexpr std::size_t mib = std::size_t (1) << 20;
    // Resident bytes of the whole process: freed addresses may be mapped again at once.
    const auto resident = []
    {
        std::ifstream statm ("/proc/self/statm");
        std::size_t size = 0, pages = 0;
        statm >> size >> pages;
        return pages * (std::size_t) sysconf (_SC_PAGESIZE);
    };

    // Several at once from several threads, one of a length that is no whole number of
    // steps, and a short one given back by its caller.
    const std::size_t lengths[] = { 40 * mib, 17 * mib + 4096, 64 * mib, 2 * mib };
    std::size_t total = 0;
    std::vector<std::uint8_t*> buffers;
    for (const auto bytes : lengths)
    {
        auto* b = static_cast<std::uint8_t*> (mapZeroedBuffer (bytes, false));
        ASSERT_NE (b, nullptr);
        for (std::size_t i = 0; i < bytes; i += 4096)
            b[i] = 1;
        buffers.push_back (b);
        total += bytes;
    }

    const auto before = resident();
    std::vector<std::thread> givers;
    for (auto* b : buffers)
        givers.emplace_back ([b]
                             { EXPECT_TRUE (unmapBuffer (b)); });
    for (auto& t : givers)
        t.join();

    auto* next = static_cast<std::uint8_t*> (mapZeroedBuffer (mib, false));
    ASSERT_NE (next, nullptr);
    const auto after = resident();
    EXPECT_LE (after + total - 8 * mib, before) << "resident before " << before << ", after " << after;
    // The next mapping may lie where one of them was.
    for (auto* b : buffers)
    {
        if (b != next)
        {
            EXPECT_FALSE (unmapBuffer (b));
        }
    }
    EXPECT_TRUE (unmapBuffer (next));

    // A prepared buffer nobody took goes the same way.
    ASSERT_EQ (prepareZeroedBuffers (20 * mib, 1, false), 1);
    dropPreparedBuffers();
    ASSERT_EQ (prepareZeroedBuffers (mib, 1, false), 1);
    dropPreparedBuffers();
}

// A child process the toolkit forks (to run another program) gets none of these buffers, so
// the parent's next writes to them do not fault page by page.
TEST (LargeBuffers, ForkedChildrenGetNoCopyOfTheBuffers)
{
    constexpr std::size_t bytes = std::size_t (8) << 20;
    auto* buffer = static_cast<std::uint8_t*> (mapZeroedBuffer (bytes, false));
    ASSERT_NE (buffer, nullptr);
    for (std::size_t i = 0; i < bytes; i += 4096)
        buffer[i] = 1;

    int toChild[2];
    ASSERT_EQ (pipe (toChild), 0);
    const pid_t child = fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        // Mapped in the child, the range would answer mincore.
        unsigned char page = 0;
        const bool mapped = mincore (buffer, 4096, &page) == 0;
        char go = 0;
        [[maybe_unused]] const auto got = read (toChild[0], &go, 1);
        _exit (mapped ? 1 : 0);
    }

    // The child still runs: a shared page would be copied, or at least fault, on its write.
    rusage before {}, after {};
    getrusage (RUSAGE_THREAD, &before);
    for (std::size_t i = 0; i < bytes; i += 4096)
        buffer[i] = 2;
    getrusage (RUSAGE_THREAD, &after);

    [[maybe_unused]] const auto sent = write (toChild[1], "x", 1);
    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    close (toChild[0]);
    close (toChild[1]);

    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "the child has the buffer";
    EXPECT_LT (after.ru_minflt - before.ru_minflt, 16) << "writes after the fork faulted";
    EXPECT_TRUE (unmapBuffer (buffer));
}

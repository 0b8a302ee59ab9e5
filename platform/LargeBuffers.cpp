#include "platform/LargeBuffers.h"

#include "platform/BufferRefusals.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace corvane::platform
{
namespace
{
    constexpr std::size_t hugePageSize = std::size_t (2) << 20;
    constexpr std::size_t smallPageSize = 4096;

    // The address space of the buffers mapped here.
    std::atomic<std::size_t> mappedBytes { 0 };

    void countMapped (std::size_t length) noexcept
    {
        mappedBytes.fetch_add (length);
    }

    void unmapCounted (void* buffer, std::size_t length) noexcept
    {
        munmap (buffer, length);
        mappedBytes.fetch_sub (length);
    }

    // Threads that fault in one prepared buffer, each over a part of it: small pages come
    // in side by side (about four times as fast on four threads), so a batch's first
    // buffer is mostly in before its decode takes it.
    constexpr int faultingParts = 3;

    // A mapping made ahead of its use, its pages faulted in by faultingParts threads, each
    // over its share of the huge pages one at a time, until it is taken or dropped.
    struct Prepared
    {
        Prepared (void* b, std::size_t l) noexcept : buffer (b), length (l) {}

        void* const buffer;
        const std::size_t length;
        bool taken = false; // guarded by the mappings' lock

        struct Part
        {
            std::mutex stepLock; // held while a step writes
            std::atomic<bool> stop { false };
        };
        std::array<Part, faultingParts> parts;

        // Stops the faulting-in once the steps under way (if any) are done: nothing writes
        // to the buffer after this returns. The flag goes first: a faulting thread takes
        // the step lock again at once after each step, and a waiter on the lock alone
        // would often wait for the whole part.
        void stopFaulting() noexcept
        {
            for (auto& part : parts)
                part.stop = true;

            for (auto& part : parts)
                const std::scoped_lock step (part.stepLock);
        }

        // Writes a zero into every small page of part index's share: the pages come in
        // (huge ones where the system gives them) and stay zero. The caller stops it
        // before anyone else may write to the buffer, so no write here meets another.
        void faultIn (int index) noexcept
        {
            auto& part = parts[(std::size_t) index];
            auto* bytes = static_cast<volatile std::uint8_t*> (buffer);
            const auto pages = (length + hugePageSize - 1) / hugePageSize;
            const auto first = pages * (std::size_t) index / faultingParts, end = pages * (std::size_t) (index + 1) / faultingParts;

            for (auto page = first; page < end && ! part.stop; ++page)
            {
                const std::scoped_lock step (part.stepLock);
                if (part.stop)
                    return;
                const auto from = page * hugePageSize, to = std::min (length, from + hugePageSize);
                for (auto at = from; at < to; at += smallPageSize)
                    bytes[at] = 0;
            }
        }
    };

    // Mappings at least this long go back to the system on threads of their own: the
    // pages of a 24 MP picture take about 17 ms to give back on one thread (4 KiB pages),
    // which the caller (a batch about to end, a render between two draws) need not wait for.
    constexpr std::size_t backgroundReleaseBytes = std::size_t (16) << 20;

    // Unmapping takes the address space's lock for writing while it gives the pages back,
    // and a page fault on any other thread waits for it; discarding the pages a step at a
    // time only reads it, so the rest of the program runs on meanwhile, and the steps of
    // one mapping go back side by side on releasingThreads threads (about twice as fast
    // on three, measured).
    constexpr std::size_t releaseStep = std::size_t (4) << 20;
    constexpr int releasingThreads = 3;

    // A mapping on its way back: its steps are taken in order, and the thread that
    // finishes the last one unmaps what is left of it.
    struct Release
    {
        void* buffer;
        std::size_t length;
        std::size_t nextStep = 0, stepsDone = 0;

        std::size_t steps() const noexcept { return (length + releaseStep - 1) / releaseStep; }
    };

    // The live mappings; only a few large pictures exist at a time.
    struct Mappings
    {
        std::mutex lock;
        std::vector<std::pair<void*, std::size_t>> live;

        // Entries stay until dropPreparedBuffers, after their threads have ended.
        std::vector<std::unique_ptr<Prepared>> prepared;
        std::vector<std::thread> faulting;

        // Mappings handed to the releasing threads; each stays here until it is unmapped
        // (all guarded by lock).
        std::vector<Release> releasing;
        bool stopReleasing = false;
        std::condition_variable releaseWork, releasesDone;
        std::vector<std::thread> releasers;

        ~Mappings()
        {
            stopAndJoin();
            {
                const std::scoped_lock guard (lock);
                stopReleasing = true;
            }
            releaseWork.notify_all();
            for (auto& t : releasers)
                t.join();
        }

        // Gives buffer back, on the releasing threads where it is long enough and they
        // can run; the caller holds lock.
        void releaseLocked (void* buffer, std::size_t length) noexcept
        {
            if (length >= backgroundReleaseBytes && ! stopReleasing)
            {
                try
                {
                    releasing.push_back ({ buffer, length });
                }
                catch (...)
                {
                    unmapCounted (buffer, length);
                    return;
                }

                try
                {
                    while (releasers.size() < (std::size_t) releasingThreads)
                        releasers.emplace_back ([this]
                                                { releaseUntilStopped(); });
                }
                catch (...)
                {
                    // Fewer threads share the steps; with none, the caller gives it back.
                    if (releasers.empty())
                    {
                        releasing.pop_back();
                        unmapCounted (buffer, length);
                        return;
                    }
                }
                releaseWork.notify_all();
                return;
            }
            unmapCounted (buffer, length);
        }

        // New mappings wait for the ones on their way back, so that memory in use never
        // holds both.
        void waitForReleasesLocked (std::unique_lock<std::mutex>& guard) noexcept
        {
            releasesDone.wait (guard, [this]
                               { return releasing.empty(); });
        }

        void releaseUntilStopped() noexcept
        {
            std::unique_lock guard (lock);
            for (;;)
            {
                const auto open = [this]
                { return std::find_if (releasing.begin(), releasing.end(), [] (const Release& r)
                                       { return r.nextStep < r.steps(); }); };
                // The vector may move while the lock is let go; the buffer names its entry.
                const auto entryOf = [this] (const void* b)
                { return std::find_if (releasing.begin(), releasing.end(), [b] (const Release& r)
                                       { return r.buffer == b; }); };

                releaseWork.wait (guard, [this, &open]
                                  { return stopReleasing || open() != releasing.end(); });
                const auto it = open();
                if (it == releasing.end())
                    return;

                auto* const buffer = it->buffer;
                const auto at = it->nextStep++ * releaseStep;
                const auto stepBytes = std::min (releaseStep, it->length - at);
                guard.unlock();
                madvise (static_cast<std::uint8_t*> (buffer) + at, stepBytes, MADV_DONTNEED);
                guard.lock();

                const auto done = entryOf (buffer);
                if (++done->stepsDone < done->steps())
                    continue;

                const auto length = done->length;
                guard.unlock();
                unmapCounted (buffer, length);
                guard.lock();

                releasing.erase (entryOf (buffer));
                if (releasing.empty())
                    releasesDone.notify_all();
            }
        }

        void stopAndJoin() noexcept
        {
            std::vector<std::thread> running;
            {
                const std::scoped_lock guard (lock);
                for (auto& p : prepared)
                    p->stopFaulting();
                running.swap (faulting);
            }
            for (auto& t : running)
                t.join();
        }
    };

    Mappings& getMappings()
    {
        static Mappings mappings;
        return mappings;
    }

    std::size_t mappedLength (std::size_t bytes) noexcept
    {
        return (bytes + hugePageSize - 1) / hugePageSize * hugePageSize;
    }

    bool isMappableSize (std::size_t bytes) noexcept
    {
        return bytes > 0 && bytes <= SIZE_MAX / 2 - 2 * hugePageSize;
    }

    // Whole huge pages, placed on a 2 MiB boundary inside a mapping one page larger.
    void* mapAligned (std::size_t length, bool hugePages) noexcept
    {
        const auto reserved = length + hugePageSize;
        void* base = mmap (nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);

        if (base == MAP_FAILED)
            return nullptr;

        const auto start = reinterpret_cast<std::uintptr_t> (base);
        const auto aligned = (start + hugePageSize - 1) & ~(std::uintptr_t) (hugePageSize - 1);
        const auto head = aligned - start;
        const auto tail = reserved - head - length;

        if (head > 0)
            munmap (base, head);
        if (tail > 0)
            munmap (reinterpret_cast<void*> (aligned + length), tail);

        auto* buffer = reinterpret_cast<void*> (aligned);
        countMapped (length);

        // A child process (the toolkit starts one to read the desktop's theme, while a
        // batch's picture decodes) starts another program at once and never reads these.
        // Left to fork, every page of them would be write-protected and each next write to
        // a page would fault (about a microsecond per 4 KiB page, on the decode's threads).
        madvise (buffer, length, MADV_DONTFORK);

        // Only advice: without huge pages the buffer works the same.
        if (hugePages)
            madvise (buffer, length, MADV_HUGEPAGE);

        return buffer;
    }

} // namespace

void* mapZeroedBuffer (std::size_t bytes, bool hugePages) noexcept
{
    if (! isMappableSize (bytes) || isBufferRefused())
        return nullptr;

    const auto length = mappedLength (bytes);
    auto& mappings = getMappings();

    {
        // A prepared mapping of the same length is zero too, with some or all of its
        // pages in already.
        std::unique_lock guard (mappings.lock);
        mappings.waitForReleasesLocked (guard);
        for (auto& p : mappings.prepared)
        {
            if (p->taken || p->length != length)
                continue;

            try
            {
                mappings.live.emplace_back (p->buffer, length);
            }
            catch (...)
            {
                break;
            }
            p->stopFaulting();
            p->taken = true;
            return p->buffer;
        }
    }

    auto* buffer = mapAligned (length, hugePages);
    if (buffer == nullptr)
        return nullptr;

    try
    {
        const std::scoped_lock guard (mappings.lock);
        mappings.live.emplace_back (buffer, length);
    }
    catch (...)
    {
        unmapCounted (buffer, length);
        return nullptr;
    }

    return buffer;
}

bool unmapBuffer (void* buffer) noexcept
{
    if (buffer == nullptr)
        return false;

    auto& mappings = getMappings();
    const std::scoped_lock guard (mappings.lock);
    const auto it = std::find_if (mappings.live.begin(), mappings.live.end(), [buffer] (const auto& m)
                                  { return m.first == buffer; });

    if (it == mappings.live.end())
        return false;

    // A prepared buffer was stopped from faulting in when it was taken.
    const auto length = it->second;
    mappings.live.erase (it);
    mappings.releaseLocked (buffer, length);
    return true;
}

int prepareZeroedBuffers (std::size_t bytes, int count, bool hugePages) noexcept
{
    if (! isMappableSize (bytes) || count <= 0)
        return 0;

    const auto length = mappedLength (bytes);
    auto& mappings = getMappings();
    int made = 0;

    {
        std::unique_lock guard (mappings.lock);
        mappings.waitForReleasesLocked (guard);
    }

    for (int i = 0; i < count; ++i)
    {
        auto* buffer = mapAligned (length, hugePages);
        if (buffer == nullptr)
            break;

        const std::scoped_lock guard (mappings.lock);
        Prepared* entry = nullptr;
        try
        {
            mappings.prepared.reserve (mappings.prepared.size() + 1);
            mappings.faulting.reserve (mappings.faulting.size() + faultingParts);
            mappings.prepared.push_back (std::make_unique<Prepared> (buffer, length));
            entry = mappings.prepared.back().get();
        }
        catch (...)
        {
            unmapCounted (buffer, length);
            break;
        }

        try
        {
            for (int part = 0; part < faultingParts; ++part)
                mappings.faulting.emplace_back ([entry, part]
                                                { entry->faultIn (part); });
        }
        catch (...)
        {
            // Without a thread its part stays a fresh mapping, faulted in by its first use.
        }
        ++made;
    }

    return made;
}

void dropPreparedBuffers() noexcept
{
    auto& mappings = getMappings();
    mappings.stopAndJoin();

    // Taken buffers are live mappings now, given back through unmapBuffer.
    const std::scoped_lock guard (mappings.lock);
    for (auto& p : mappings.prepared)
        if (! p->taken)
            mappings.releaseLocked (p->buffer, p->length);
    mappings.prepared.clear();
}

std::size_t getMappedBufferBytes() noexcept
{
    return mappedBytes.load();
}

std::size_t getPreparedBufferBytes() noexcept
{
    auto& mappings = getMappings();
    const std::scoped_lock guard (mappings.lock);
    std::size_t bytes = 0;
    for (const auto& p : mappings.prepared)
        if (! p->taken)
            bytes += p->length;
    return bytes;
}

} // namespace corvane::platform

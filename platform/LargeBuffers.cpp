#include "platform/LargeBuffers.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace corvane::platform
{
namespace
{
    constexpr std::size_t hugePageSize = std::size_t (2) << 20;

    // The live mappings; only a few large pictures exist at a time.
    struct Mappings
    {
        std::mutex lock;
        std::vector<std::pair<void*, std::size_t>> live;
    };

    Mappings& getMappings()
    {
        static Mappings mappings;
        return mappings;
    }

} // namespace

void* mapZeroedBuffer (std::size_t bytes, bool hugePages) noexcept
{
    if (bytes == 0 || bytes > SIZE_MAX / 2 - 2 * hugePageSize)
        return nullptr;

    // Whole huge pages, placed on a 2 MiB boundary inside a mapping one page larger.
    const auto length = (bytes + hugePageSize - 1) / hugePageSize * hugePageSize;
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

    // Only advice: without huge pages the buffer works the same.
    if (hugePages)
        madvise (buffer, length, MADV_HUGEPAGE);

    auto& mappings = getMappings();

    try
    {
        const std::scoped_lock guard (mappings.lock);
        mappings.live.emplace_back (buffer, length);
    }
    catch (...)
    {
        munmap (buffer, length);
        return nullptr;
    }

    return buffer;
}

bool unmapBuffer (void* buffer) noexcept
{
    if (buffer == nullptr)
        return false;

    std::size_t length = 0;
    {
        auto& mappings = getMappings();
        const std::scoped_lock guard (mappings.lock);
        const auto it = std::find_if (mappings.live.begin(), mappings.live.end(), [buffer] (const auto& m)
                                      { return m.first == buffer; });

        if (it == mappings.live.end())
            return false;

        length = it->second;
        mappings.live.erase (it);
    }

    munmap (buffer, length);
    return true;
}

} // namespace corvane::platform

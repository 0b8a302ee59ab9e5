#include "platform/CpuCount.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace corvane
{
namespace
{
    // -1 until first asked; the render and thumbnail threads may ask at once.
    std::atomic<int> cachedCount { -1 };
    std::atomic<int> overrideCount { 0 };

    // The processors in the process's affinity mask; 0 when the system does not say.
    int countAffinityCpus() noexcept
    {
        // The mask grows until it holds every processor the kernel knows of.
        for (int size = 1024; size <= (1 << 20); size *= 2)
        {
            auto* set = CPU_ALLOC ((size_t) size);
            if (set == nullptr)
                return 0;

            const auto bytes = CPU_ALLOC_SIZE ((size_t) size);
            CPU_ZERO_S (bytes, set);
            const bool read = sched_getaffinity (0, bytes, set) == 0;
            const int count = read ? CPU_COUNT_S (bytes, set) : 0;
            const bool tooSmall = ! read && errno == EINVAL;
            CPU_FREE (set);

            if (! tooSmall)
                return count;
        }
        return 0;
    }
} // namespace

int countUsableCpus (const platform::ControlGroupFiles& files) noexcept
{
    int count = countAffinityCpus();
    if (count <= 0)
        count = (int) std::max (1L, sysconf (_SC_NPROCESSORS_ONLN));

    if (const int quota = platform::getControlGroupCpuLimit (files); quota > 0)
        count = std::min (count, quota);

    return std::max (1, count);
}

int getUsableCpuCount() noexcept
{
    int count = cachedCount.load (std::memory_order_relaxed);

    if (count < 0)
    {
        count = countUsableCpus ({});
        cachedCount.store (count, std::memory_order_relaxed);
    }

    return count;
}

int getCpuCount() noexcept
{
    if (const int forced = overrideCount.load(); forced > 0)
        return forced;

    return getUsableCpuCount();
}

ScopedCpuCountOverride::ScopedCpuCountOverride (int count) noexcept
    : previous (overrideCount.exchange (std::max (1, count)))
{
}

ScopedCpuCountOverride::~ScopedCpuCountOverride()
{
    overrideCount.store (previous);
}

} // namespace corvane

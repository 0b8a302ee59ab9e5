#include "platform/CpuCount.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>

namespace corvane
{
namespace
{
    // -1 until first asked; the render and thumbnail threads may ask at once.
    std::atomic<int> cachedCount { -1 };
    std::atomic<int> overrideCount { 0 };

} // namespace

int getCpuCount() noexcept
{
    if (const int forced = overrideCount.load(); forced > 0)
        return forced;

    int count = cachedCount.load (std::memory_order_relaxed);

    if (count < 0)
    {
        count = std::max (1, juce::SystemStats::getNumCpus());
        cachedCount.store (count, std::memory_order_relaxed);
    }

    return count;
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

#include "platform/BufferRefusals.h"

#include <algorithm>
#include <atomic>

namespace corvane::platform
{
namespace
{
    std::atomic<bool> active { false };
    std::atomic<int> requests { 0 };
    std::atomic<int> allowance { 0 };
} // namespace

ScopedBufferRefusal::ScopedBufferRefusal (int allowed) noexcept
{
    requests = 0;
    allowance = std::max (0, allowed);
    active = true;
}

ScopedBufferRefusal::~ScopedBufferRefusal()
{
    active = false;
}

int ScopedBufferRefusal::getRequests() const noexcept
{
    return requests.load();
}

int ScopedBufferRefusal::getRefusals() const noexcept
{
    return std::max (0, requests.load() - allowance.load());
}

bool isBufferRefused() noexcept
{
    if (! active.load (std::memory_order_relaxed))
        return false;

    return requests.fetch_add (1) >= allowance.load();
}

} // namespace corvane::platform

#include "SystemMemory.h"

#include <unistd.h>

namespace corvane::platform
{
uint64_t getPhysicalMemorySize() noexcept
{
    const long pages = sysconf (_SC_PHYS_PAGES);
    const long pageSize = sysconf (_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return (uint64_t) pages * (uint64_t) pageSize;
}

} // namespace corvane::platform

#pragma once

#include <cstdint>

namespace corvane::platform
{
// The machine's physical memory in bytes; 0 when the system does not say.
uint64_t getPhysicalMemorySize() noexcept;

// What this process may count on using now: the smallest of the memory available
// without swapping (MemAvailable), its control group's limit (memory.max, or
// memory.limit_in_bytes of the first hierarchy, the tightest along the group's path)
// and its address-space limit (RLIMIT_AS). 0 when none of them can be read.
uint64_t getUsableMemorySize() noexcept;

} // namespace corvane::platform

#pragma once

#include <cstdint>

namespace corvane::platform
{
// The machine's physical memory in bytes; 0 when the system does not say.
uint64_t getPhysicalMemorySize() noexcept;

} // namespace corvane::platform

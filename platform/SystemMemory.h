#pragma once

#include <cstdint>

namespace corvane::platform
{
// The machine's physical memory in bytes; 0 when the system does not say.
uint64_t getPhysicalMemorySize() noexcept;

// The memory this process may count on taking now, on top of what it holds: the smaller
// of the memory available without swapping (MemAvailable) and what its control groups'
// limits leave (getControlGroupMemoryRoom). 0 when neither can be read, at least 1
// otherwise.
uint64_t getAvailableMemorySize() noexcept;

// The process's limit on its address space (RLIMIT_AS), 0 when it has none. Under it
// every mapping counts whole, touched or not: thread stacks, reserved heaps, buffers.
uint64_t getAddressSpaceLimit() noexcept;

// The address space the process holds now (its VmSize); 0 when the system does not say.
uint64_t getAddressSpaceInUse() noexcept;

// The address space a new thread's stack takes (with its guard page).
uint64_t getThreadStackBytes() noexcept;

} // namespace corvane::platform

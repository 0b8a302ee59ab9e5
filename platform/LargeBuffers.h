#pragma once

#include <cstddef>

// Large zeroed buffers straight from the system: fresh pages are zero already, so
// nothing is written before the first real pass (which may touch them on every core),
// and 2 MiB-aligned mappings can be backed by huge pages, one fault per 2 MiB.
namespace corvane::platform
{
// Zeroed memory of at least bytes from a mapping of its own, aligned to 2 MiB; asked to
// be backed by huge pages when hugePages is set. Null when the system refuses.
void* mapZeroedBuffer (std::size_t bytes, bool hugePages) noexcept;

// Gives back memory from mapZeroedBuffer and answers true; false (and nothing done) for
// any other pointer.
bool unmapBuffer (void* buffer) noexcept;

} // namespace corvane::platform

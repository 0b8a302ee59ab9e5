#pragma once

#include <cstddef>

// Large zeroed buffers straight from the system: fresh pages are zero already, so
// nothing is written before the first real pass (which may touch them on every core),
// and 2 MiB-aligned mappings can be backed by huge pages, one fault per 2 MiB.
namespace corvane::platform
{
// Whether picture-sized buffers ask for huge pages. They do not: a fresh huge page needs a
// whole free 2 MiB block, and where the computer is a virtual machine whose host takes
// back free memory, those blocks come back from the host one after the other (about
// 3 ms per MiB, measured). Small pages come from memory the system keeps at hand (about
// 0.7 ms per MiB on one thread) and fault in side by side on several threads.
inline constexpr bool pictureHugePages = false;

// Zeroed memory of at least bytes from a mapping of its own, aligned to 2 MiB; asked to
// be backed by huge pages when hugePages is set. Null when the system refuses. A child
// process made by fork does not have it (children here start other programs at once).
void* mapZeroedBuffer (std::size_t bytes, bool hugePages) noexcept;

// Gives back memory from mapZeroedBuffer and answers true; false (and nothing done) for
// any other pointer. Long buffers go back on threads of their own; the next mapping waits
// until they have.
bool unmapBuffer (void* buffer) noexcept;

// Maps count buffers of bytes each ahead of their use and faults their pages in on
// threads of their own, so that the first pass over them clears no pages: for a run
// that knows the sizes it will need while its cores have little else to do.
// mapZeroedBuffer hands them out to requests of the same mapped length, zero as ever;
// one taken while its pages are still coming in stops there (after at most one huge
// page), and its first use faults in the rest. Answers how many were mapped.
int prepareZeroedBuffers (std::size_t bytes, int count, bool hugePages) noexcept;

// Stops the faulting-in and gives back the prepared buffers nobody took.
void dropPreparedBuffers() noexcept;

// The bytes of the prepared buffers not taken yet: held for pictures that are still to come.
std::size_t getPreparedBufferBytes() noexcept;

// The address space the buffers mapped here take now, prepared, handed out and on their
// way back alike: the large buffers' share of what the program holds.
std::size_t getMappedBufferBytes() noexcept;

} // namespace corvane::platform

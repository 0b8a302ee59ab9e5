#pragma once

namespace corvane::platform
{
// Called first thing in main, before any thread starts. A limit on the size of files
// (RLIMIT_FSIZE) makes a write past it fail with EFBIG, reported like a full disk,
// instead of ending the program with SIGXFSZ (caught by a handler that does nothing, so
// the programs it starts have the signal's default again). Under a limit on the address space
// (RLIMIT_AS) the allocator keeps one arena: each further one reserves 64 MiB of address
// space for the first thread that allocates, so the space left for pictures would
// depend on how many threads had run.
void adaptToProcessLimits() noexcept;

} // namespace corvane::platform

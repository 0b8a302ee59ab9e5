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

// Called first thing in main too. A write to a pipe nobody reads any more (standard output
// into `head`, closed) fails with EPIPE instead of ending the program with SIGPIPE, so a
// batch whose output is not read still saves what it has to and says in its exit code
// what was lost. Caught the same way as SIGXFSZ, for the same reason.
void keepClosedPipesFromEndingTheProgram() noexcept;

} // namespace corvane::platform

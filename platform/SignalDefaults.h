#pragma once

namespace corvane::platform
{
// Ends the process as the signal's default action would have from the start: the
// default put back, the signal unblocked and raised, and an exit with 128 + the signal
// should it not end the process. Safe in a signal handler. Not marked noreturn:
// sanitizers hook calls to noreturn functions with code that allocates, and in a
// crash the allocator's lock may be held for ever.
void endWithDefaultAction (int signal) noexcept;

// Ends the process with the code at once, for the same reason without a noreturn call.
void exitNow (int code) noexcept;
} // namespace corvane::platform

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

// A file that goes with the process when endWithDefaultAction ends it, as it would go at a
// quit (the instance socket). One at a time, and only this process's: a fork of it that
// has not started another program yet leaves it be. Its owner forgets it with
// forgetAtSignalEnd before the file is no longer the process's to remove.
void removeAtSignalEnd (const char* path) noexcept;
void forgetAtSignalEnd (const char* path) noexcept;
} // namespace corvane::platform

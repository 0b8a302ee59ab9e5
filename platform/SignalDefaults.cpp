/*
 * Ends the process from a signal handler with the signal's default action, first unlinking one
 * registered path. That path sits in a static buffer and counts only while the atomic owner holds
 * this process's id.
 */
#include "SignalDefaults.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace corvane::platform
{
namespace
{
    // The file endWithDefaultAction removes, and the process it belongs to (0: none).
    char removedAtEnd[PATH_MAX] = {};
    std::atomic<pid_t> removedAtEndOwner { 0 };
    static_assert (std::atomic<pid_t>::is_always_lock_free, "read in a signal handler");
} // namespace

void endWithDefaultAction (int signal) noexcept
{
    if (const auto owner = removedAtEndOwner.load(); owner != 0 && owner == ::getpid())
        ::unlink (removedAtEnd);

    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset (&byDefault.sa_mask);
    sigaction (signal, &byDefault, nullptr);

    // A signal is normally blocked while its own handler runs, so without this raise would leave
    // it pending.
    sigset_t unblocked;
    sigemptyset (&unblocked);
    sigaddset (&unblocked, signal);
    pthread_sigmask (SIG_UNBLOCK, &unblocked, nullptr);
    raise (signal);
    exitNow (128 + signal);
}

void exitNow (int code) noexcept
{
    syscall (SYS_exit_group, code);
}

void removeAtSignalEnd (const char* path) noexcept
{
    // Cleared before the copy and set after it, so a handler running in between skips a
    // half-written path.
    removedAtEndOwner = 0;
    if (path == nullptr || std::strlen (path) >= sizeof (removedAtEnd))
        return;
    std::strcpy (removedAtEnd, path);
    removedAtEndOwner = ::getpid();
}

void forgetAtSignalEnd (const char* path) noexcept
{
    if (path != nullptr && std::strcmp (removedAtEnd, path) == 0)
        removedAtEndOwner = 0;
}
} // namespace corvane::platform

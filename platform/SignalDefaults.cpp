#include "SignalDefaults.h"

#include <csignal>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace corvane::platform
{
void endWithDefaultAction (int signal) noexcept
{
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset (&byDefault.sa_mask);
    sigaction (signal, &byDefault, nullptr);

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
} // namespace corvane::platform

#include "platform/ProcessLimits.h"

#include <csignal>
#include <malloc.h>
#include <sys/resource.h>

namespace corvane::platform
{
namespace
{
    extern "C" void doNothing (int) {}

    // Caught, not ignored: the write that raised it fails all the same, and the programs
    // this one starts get the default back with their exec, where an ignored signal would
    // stay ignored.
    void catchWithoutAction (int signalNumber) noexcept
    {
        struct sigaction action
        {
        };
        action.sa_handler = doNothing;
        sigemptyset (&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction (signalNumber, &action, nullptr);
    }
} // namespace

void adaptToProcessLimits() noexcept
{
    catchWithoutAction (SIGXFSZ);

    if (rlimit limit {}; getrlimit (RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        mallopt (M_ARENA_MAX, 1);
}

void keepClosedPipesFromEndingTheProgram() noexcept
{
    catchWithoutAction (SIGPIPE);
}

} // namespace corvane::platform

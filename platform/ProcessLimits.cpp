#include "platform/ProcessLimits.h"

#include <csignal>
#include <malloc.h>
#include <sys/resource.h>

namespace corvane::platform
{
namespace
{
    extern "C" void onFileSizeLimit (int) {}
} // namespace

void adaptToProcessLimits() noexcept
{
    // Caught, not ignored: a write past the limit fails with EFBIG all the same, and the
    // programs this one starts get the default back with their exec, where an ignored
    // signal would stay ignored.
    struct sigaction action
    {
    };
    action.sa_handler = onFileSizeLimit;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction (SIGXFSZ, &action, nullptr);

    if (rlimit limit {}; getrlimit (RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        mallopt (M_ARENA_MAX, 1);
}

} // namespace corvane::platform

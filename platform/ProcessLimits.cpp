#include "platform/ProcessLimits.h"

#include <csignal>
#include <malloc.h>
#include <sys/resource.h>

namespace corvane::platform
{
void adaptToProcessLimits() noexcept
{
    std::signal (SIGXFSZ, SIG_IGN);

    if (rlimit limit {}; getrlimit (RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        mallopt (M_ARENA_MAX, 1);
}

} // namespace corvane::platform

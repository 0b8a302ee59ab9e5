#include "TerminationRequests.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <initializer_list>

#include <sys/eventfd.h>
#include <unistd.h>

namespace corvane::platform
{
namespace
{
    volatile std::sig_atomic_t requested = 0;
    int requestFd = -1;

    extern "C" void onTerminationSignal (int)
    {
        requested = 1;

        if (requestFd >= 0)
        {
            const int saved = errno;
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write (requestFd, &one, sizeof (one));
            errno = saved;
        }
    }
} // namespace

void installTerminationHandler()
{
    if (requestFd < 0)
        requestFd = ::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);

    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    for (int signalNumber : { SIGTERM, SIGINT, SIGHUP })
        sigaction (signalNumber, &action, nullptr);
}

int terminationRequestDescriptor()
{
    return requestFd;
}

bool takeTerminationRequest()
{
    if (requestFd >= 0)
    {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto got = ::read (requestFd, &count, sizeof (count));
    }

    if (requested == 0)
        return false;

    requested = 0;
    return true;
}

} // namespace corvane::platform

#include "TerminationRequests.h"

#include <atomic>
#include <csignal>

namespace corvane::platform
{
namespace
{
    volatile std::sig_atomic_t requested = 0;

    extern "C" void onTerminationSignal (int)
    {
        requested = 1;
    }
} // namespace

void installTerminationHandler()
{
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    for (int signalNumber : { SIGTERM, SIGINT, SIGHUP })
        sigaction (signalNumber, &action, nullptr);
}

bool takeTerminationRequest()
{
    if (requested == 0)
        return false;

    requested = 0;
    return true;
}

} // namespace corvane::platform

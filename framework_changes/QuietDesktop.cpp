#include "QuietDesktop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cerrno>
#include <dlfcn.h>
#include <unistd.h>

namespace
{
thread_local bool refusingProcesses = false;

// The C library's fork (or a sanitizer's in front of it), found before main runs.
using ForkFunction = pid_t (*)();
const ForkFunction nextFork = reinterpret_cast<ForkFunction> (::dlsym (RTLD_NEXT, "fork"));
} // namespace

// The toolkit starts its helpers through fork; this program's own fork stands in front
// of the C library's, so that it can be refused while the desktop is made.
extern "C" pid_t fork() noexcept
{
    if (refusingProcesses || nextFork == nullptr)
    {
        errno = EAGAIN;
        return -1;
    }

    return nextFork();
}

namespace corvane
{
void makeDesktopWithoutHelperProcesses()
{
    refusingProcesses = true;
    juce::Desktop::getInstance();
    refusingProcesses = false;
}

} // namespace corvane

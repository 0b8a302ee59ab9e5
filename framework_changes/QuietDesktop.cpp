#include "QuietDesktop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cerrno>
#include <dlfcn.h>
#include <unistd.h>

// The C library's fork under its other exported name, which nothing stands in front of.
extern "C" pid_t __fork() noexcept;

namespace
{
thread_local bool refusingProcesses = false;

corvane::quiet_desktop_detail::ForkFunction libraryFork()
{
    // Found at the first fork rather than before main, so a fork made while statics are
    // still being set up finds it too.
    static const auto found = corvane::quiet_desktop_detail::forkBehind (
        reinterpret_cast<corvane::quiet_desktop_detail::ForkFunction> (::dlsym (RTLD_NEXT, "fork")));
    return found;
}

class RefusedProcesses
{
public:
    RefusedProcesses() noexcept : previous (refusingProcesses) { refusingProcesses = true; }
    ~RefusedProcesses() { refusingProcesses = previous; }

    RefusedProcesses (const RefusedProcesses&) = delete;
    RefusedProcesses& operator= (const RefusedProcesses&) = delete;

private:
    bool previous;
};
} // namespace

// The toolkit starts its helpers through fork; this program's own fork stands in front
// of the C library's, so that it can be refused while the desktop is made. Any other
// fork goes through, also when the lookup of the one behind found nothing.
extern "C" pid_t fork() noexcept
{
    if (refusingProcesses)
    {
        errno = EAGAIN;
        return -1;
    }

    return libraryFork()();
}

namespace corvane
{
namespace quiet_desktop_detail
{
    ForkFunction forkBehind (ForkFunction next) noexcept
    {
        return next != nullptr ? next : &__fork;
    }
} // namespace quiet_desktop_detail

void withProcessesRefused (const std::function<void()>& work)
{
    const RefusedProcesses refused;
    work();
}

void makeDesktopWithoutHelperProcesses()
{
    withProcessesRefused ([]
                          { juce::Desktop::getInstance(); });
}

} // namespace corvane

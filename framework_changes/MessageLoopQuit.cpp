#include "MessageLoopQuit.h"

#include <juce_events/juce_events.h>

#include <sys/eventfd.h>
#include <unistd.h>

namespace corvane
{
namespace
{
    // An event source of our own in the framework's loop; it only ever wakes the loop.
    class LoopWakeUp
    {
    public:
        LoopWakeUp() : fd (::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC))
        {
            if (fd >= 0)
                juce::LinuxEventLoop::registerFdCallback (fd, [] (int readyFd)
                                                          {
                                                              eventfd_t value = 0;
                                                              [[maybe_unused]] const auto ignored = ::eventfd_read (readyFd, &value); });
        }

        void wake() const
        {
            if (fd >= 0)
                ::eventfd_write (fd, 1);
        }

    private:
        // Stays registered and open for the rest of the process, as the loop does.
        const int fd;
    };
} // namespace

void quitMessageLoop()
{
    static const LoopWakeUp wakeUp;
    juce::JUCEApplicationBase::quit();
    wakeUp.wake();
}

} // namespace corvane

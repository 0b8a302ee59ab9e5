#include "ModalLoop.h"

// The framework's own declaration of the run loop's descriptors, which its headers do
// not export; the descriptors are those its main loop polls.
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <poll.h>

// Relies on: LinuxEventLoopInternal's descriptors being all the main loop waits on,
// each polled for input and dispatched by invokeEventLoopCallbackForFd, which leaves
// alone the list of ready callbacks the main loop's dispatch walks, and on
// ModalComponentManager calling a callback attached to the modal component when its
// modal state ends (juce_linux_Messaging.cpp, juce_ModalComponentManager.cpp). Check
// them before raising the version.
static_assert (JUCE_MAJOR_VERSION == 7 && JUCE_MINOR_VERSION == 0 && JUCE_BUILDNUMBER == 5,
               "Check what ModalLoop.cpp relies on in the framework's Linux run loop, then raise this version");

#include <memory>
#include <vector>

namespace corvane::platform
{
void waitForAndDispatchEvents()
{
    const auto descriptors = juce::LinuxEventLoopInternal::getRegisteredFds();

    std::vector<pollfd> polled;
    polled.reserve (descriptors.size());
    for (const int fd : descriptors)
        polled.push_back ({ fd, POLLIN, 0 });

    // The same turn as the framework's main loop, in case a descriptor is added while
    // this one waits.
    if (::poll (polled.data(), (nfds_t) polled.size(), 2000) <= 0)
        return;

    // A callback may take another's descriptor away: that one is then skipped.
    for (const auto& entry : polled)
        if (entry.revents != 0)
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (entry.fd);
}

int runModalLoop (juce::Component& component)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const juce::WeakReference<juce::Component> hadFocus (juce::Component::getCurrentlyFocusedComponent());

    if (! component.isCurrentlyModal (false))
        component.enterModalState (true);

    // Held by the callback too: it may run after this loop has given up (a quit).
    struct Outcome
    {
        bool finished = false;
        int result = 0;
    };
    auto outcome = std::make_shared<Outcome>();
    juce::ModalComponentManager::getInstance()->attachCallback (&component, juce::ModalCallbackFunction::create ([outcome] (int result)
                                                                                                                 {
                                                                                                                     outcome->result = result;
                                                                                                                     outcome->finished = true; }));

    auto* messages = juce::MessageManager::getInstance();
    while (! outcome->finished && ! messages->hasStopMessageBeenSent())
        waitForAndDispatchEvents();

    if (hadFocus != nullptr && hadFocus->isShowing() && ! hadFocus->isCurrentlyBlockedByAnotherModalComponent())
        hadFocus->grabKeyboardFocus();

    return outcome->finished ? outcome->result : 0;
}

} // namespace corvane::platform

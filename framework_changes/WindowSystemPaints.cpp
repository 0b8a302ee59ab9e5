// The toolkit's window-system class is declared with the X headers only; this file,
// and no other, is compiled with them (and without the shared precompiled header).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "WindowSystemPaints.h"

namespace corvane
{
void takeFinishedWindowSystemPaints (juce::ComponentPeer& peer)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem != nullptr && windowSystem->getDisplay() != nullptr && peer.getNativeHandle() != nullptr)
        windowSystem->processPendingPaintsForWindow ((::Window) peer.getNativeHandle());
}

} // namespace corvane

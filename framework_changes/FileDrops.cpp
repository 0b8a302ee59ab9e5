#include "FileDrops.h"

namespace corvane
{
void forgetRefusedFileDrag (juce::Component& target, const juce::StringArray& files)
{
    if (files.isEmpty())
        return;

    juce::MessageManager::callAsync ([window = juce::Component::SafePointer<juce::Component> (target.getTopLevelComponent()), files]
                                     {
                                         auto* peer = window != nullptr ? window->getPeer() : nullptr;
                                         if (peer == nullptr)
                                             return;

                                         // A file drag's leaving, as when the pointer moves out of the
                                         // window: a component still entered is told it was left.
                                         juce::ComponentPeer::DragInfo info;
                                         info.files = files;
                                         peer->handleDragExit (info); });
}

} // namespace corvane

#pragma once

#include "image/SxPixelRect.h"

#include <juce_gui_basics/juce_gui_basics.h>

class GenericAppComponent;

// Composites the layer stack off the message thread once, then posts its completion
// to the main component. At most one exists at a time; the main component owns it and
// joins it (without a time limit) when the completion arrives or at shut-down.
class RenderThread : public juce::Thread
{
public:
    RenderThread (GenericAppComponent& owner, SxPixelRect region);
    ~RenderThread() override;

    void run() override;

    const SxPixelRect& getRegion() const noexcept { return region; }

private:
    GenericAppComponent& owner;
    const SxPixelRect region;
    // Made on the message thread, posted by the thread when its pass is done; it reaches
    // the component only while that exists.
    juce::MessageManager::MessageBase::Ptr completionMessage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenderThread)
};

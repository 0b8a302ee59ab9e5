#pragma once

#include "image/SxPixelRect.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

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
    // Whether its pass stopped because memory ran out (its layers stay marked).
    bool ranOutOfMemory() const noexcept { return outOfMemory.load(); }

private:
    GenericAppComponent& owner;
    const SxPixelRect region;
    // Made on the message thread, posted by the thread when its pass is done; it reaches
    // the component only while that exists.
    juce::MessageManager::MessageBase::Ptr completionMessage;
    std::atomic<bool> outOfMemory { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenderThread)
};

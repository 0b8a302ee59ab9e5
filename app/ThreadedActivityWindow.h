#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class GenericAppComponent;
class LayerManager;
class SxActivityContainer;

// Runs one long piece of work on a worker thread while the message thread shows a
// busy card over the picture and stays in its modal loop. Construct it on the message
// thread, call runThread, which returns when the work is done, then destroy it.
//
// The worker is always waited for to its end, never stopped by force: it may be
// writing a file. Memory that runs out in the work ends the work, not the program.
class ThreadedActivityWindow : public juce::Thread,
                               private juce::Timer,
                               private juce::AsyncUpdater
{
public:
    ThreadedActivityWindow (GenericAppComponent& owner, const juce::String& message);
    ~ThreadedActivityWindow() override;

    // Starts the work and returns once it has finished; true when the modal loop was
    // ended by the window itself (false when the application quit meanwhile, the work
    // having been waited for all the same).
    bool runThread (juce::Thread::Priority priority = juce::Thread::Priority::normal);

    // From the worker: shown in the card within 50 ms.
    void setStatusMessage (const juce::String& message);
    // From the message thread, before runThread: shown at once.
    void setStatusMessageNow (const juce::String& message);

    SxActivityContainer* getOverlay() const noexcept { return overlay.get(); }

    // Once runThread has returned: whether the work was ended because memory ran out, or
    // never ran for want of a thread.
    bool ranOutOfMemory() const noexcept { return outOfMemory; }

protected:
    // The work, on the worker thread.
    virtual void work() = 0;

    GenericAppComponent& owner;

private:
    void run() final;
    void timerCallback() override;
    void handleAsyncUpdate() override;
    void finishOverlay();

    std::unique_ptr<SxActivityContainer> overlay;
    juce::String statusMessage;
    juce::CriticalSection messageLock;
    // Written by the worker, read once it has ended.
    bool outOfMemory = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThreadedActivityWindow)
};

// The full-resolution render of a save: renders the stack from the full picture, maps
// the geometry back and, when asked, renders the preview again.
class RenderHiResActivityThread : public ThreadedActivityWindow
{
public:
    RenderHiResActivityThread (GenericAppComponent& owner, LayerManager& layerManager, bool rerenderPreview);

private:
    void work() override;

    LayerManager& layerManager;
    const bool rerenderPreview;
};

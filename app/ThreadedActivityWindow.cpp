#include "ThreadedActivityWindow.h"

#include "app/GenericAppComponent.h"
#include "app/GenericAppDocument.h"
#include "effects/LayerManager.h"
#include "effects/StaticImageLayer.h"
#include "platform/ModalLoop.h"
#include "widgets/SxActivityContainer.h"

#include <new>

ThreadedActivityWindow::ThreadedActivityWindow (GenericAppComponent& o, const juce::String& message)
    : juce::Thread ("Activity Window"), owner (o)
{
    overlay = std::make_unique<SxActivityContainer>();
    owner.hideActivityOverlay();

    juce::Component* parent = owner.getDocument();
    if (parent == nullptr)
        parent = &owner;

    parent->addAndMakeVisible (*overlay);
    overlay->toFront (false);
    overlay->setCentreRelative (0.5f, 0.5f);

    statusMessage = message;
    overlay->setTitle (message);
    owner.enterModal (overlay.get(), 1);
}

ThreadedActivityWindow::~ThreadedActivityWindow()
{
    cancelPendingUpdate();
    stopTimer();
    // Waits for the work to end, however long it takes.
    stopThread (-1);

    if (owner.runningActivity == this)
        owner.runningActivity = nullptr;

    if (overlay->isCurrentlyModal (false))
        owner.exitModal (overlay.get());
}

bool ThreadedActivityWindow::runThread (juce::Thread::Priority threadPriority)
{
    // Every activity's work saves something of the picture it began with.
    const GenericAppComponent::OpensWait working (owner);
    owner.runningActivity = this;
    // Without a thread the timer's first tick ends the card: the work is not done.
    outOfMemory = ! startThread (threadPriority);
    startTimer (50);
    overlay->startIndicator();

    {
        const juce::ScopedLock lock (messageLock);
        overlay->setTitle (statusMessage);
    }

    // The worker writes no component; the overlay and owner are touched here only. The
    // loop paints and handles input while the work runs, and wakes for nothing else.
    const int result = corvane::platform::runModalLoop (*overlay);

    stopThread (-1);
    owner.runningActivity = nullptr;
    stopTimer();
    cancelPendingUpdate();
    overlay->stopIndicator();
    overlay->setVisible (false);
    owner.exitModal (overlay.get());

    return result != 0;
}

void ThreadedActivityWindow::run()
{
    try
    {
        work();
    }
    catch (const std::bad_alloc&)
    {
        outOfMemory = true;
    }

    // The card goes at once instead of at the next 50 ms tick.
    triggerAsyncUpdate();
}

void ThreadedActivityWindow::setStatusMessage (const juce::String& message)
{
    const juce::ScopedLock lock (messageLock);
    statusMessage = message;
}

void ThreadedActivityWindow::setStatusMessageNow (const juce::String& message)
{
    {
        const juce::ScopedLock lock (messageLock);
        statusMessage = message;
    }
    overlay->setTitle (message);
}

void ThreadedActivityWindow::timerCallback()
{
    if (isThreadRunning())
    {
        const juce::ScopedLock lock (messageLock);
        overlay->setTitle (statusMessage);
        return;
    }

    finishOverlay();
}

void ThreadedActivityWindow::handleAsyncUpdate()
{
    // run has returned or is about to: nothing is left to wait for.
    waitForThreadToExit (-1);

    if (isTimerRunning())
        finishOverlay();
}

void ThreadedActivityWindow::finishOverlay()
{
    stopTimer();
    overlay->stopIndicator();
    // Ends the modal loop of runThread with the result 1.
    owner.exitModal (overlay.get());
    overlay->setVisible (false);
}

//==============================================================================
RenderHiResActivityThread::RenderHiResActivityThread (GenericAppComponent& o, LayerManager& manager, bool rerender)
    : ThreadedActivityWindow (o, "Rendering..."), layerManager (manager), rerenderPreview (rerender)
{
}

void RenderHiResActivityThread::work()
{
    // The caller owns the full-size result; without it, the save tells the user the
    // picture is too large for the memory.
    try
    {
        owner.fullRenderPicture.reset (layerManager.render (nullptr, false, true));
    }
    catch (const std::bad_alloc&)
    {
        owner.fullRenderPicture = nullptr;
    }

    auto* pictureLayer = owner.getPictureLayer();
    layerManager.unmapGeometry (owner.workingPicture.get(), pictureLayer != nullptr ? pictureLayer->getPicture() : nullptr);

    if (rerenderPreview)
    {
        const auto stackLock = layerManager.lockStack();
        layerManager.setFullResolution (false);
        if (pictureLayer != nullptr)
            pictureLayer->setPicture (owner.workingPicture.get());
        try
        {
            owner.renderedPicture = layerManager.render (nullptr, false, false);
        }
        catch (const std::bad_alloc&)
        {
            owner.renderedPicture = nullptr;
        }
    }
}

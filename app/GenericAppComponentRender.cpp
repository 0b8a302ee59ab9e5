// The render road: a change of the stack starts the one render thread, requests that
// arrive meanwhile are refused, and the completion renders whatever is still marked
// on the message thread before it shows the result.

#include "GenericAppComponent.h"

#include "app/GenericAppDocument.h"
#include "app/RenderThread.h"
#include "app/Utilities.h"
#include "app/WorkingPicture.h"
#include "effects/LayerManager.h"
#include "effects/StaticImageLayer.h"
#include "framework_changes/SettingsFile.h"
#include "framework_changes/WindowSystemPaints.h"
#include "image/PictureMemory.h"
#include "widgets/SxActivityContainer.h"

namespace
{
// The busy card of the render road. While it is modal it blocks input to the window,
// except for a mouse drag that began before it appeared: a slider being dragged keeps
// moving, and its changes are caught up by the render's completion.
class RenderActivityOverlay : public SxActivityContainer
{
public:
    RenderActivityOverlay()
    {
        for (auto& source : juce::Desktop::getInstance().getMouseSources())
            if (source.isDragging() || source.getCurrentModifiers().isAnyMouseButtonDown())
                if (auto* target = source.getComponentUnderMouse())
                    drags.push_back ({ target, source.getIndex(), source.getLastMouseDownTime() });
    }

    bool canModalEventBeSentToComponent (const juce::Component* target) override
    {
        auto& desktop = juce::Desktop::getInstance();

        for (const auto& drag : drags)
        {
            if (drag.target.getComponent() != target)
                continue;

            // The same press, still held: a new press is blocked like any other input.
            for (auto& source : desktop.getMouseSources())
                if (source.getIndex() == drag.sourceIndex && source.getLastMouseDownTime() == drag.pressTime
                    && (source.isDragging() || source.getCurrentModifiers().isAnyMouseButtonDown()))
                    return true;
        }

        return false;
    }

private:
    struct Drag
    {
        juce::Component::SafePointer<juce::Component> target;
        int sourceIndex;
        juce::Time pressTime;
    };

    std::vector<Drag> drags;
};

class RenderPreviewCompleteMessage : public juce::CallbackMessage
{
public:
    RenderPreviewCompleteMessage (GenericAppComponent& c, RenderThread& t) : owner (&c), thread (&t) {}

    void messageCallback() override
    {
        if (auto* component = dynamic_cast<GenericAppComponent*> (owner.getComponent()))
            component->renderPreviewCompleted (thread);
    }

private:
    juce::Component::SafePointer<juce::Component> owner;
    RenderThread* thread;
};
} // namespace

//==============================================================================
RenderThread::RenderThread (GenericAppComponent& o, SxPixelRect r)
    : juce::Thread ("Rendering..."), owner (o), region (r), completionMessage (new RenderPreviewCompleteMessage (o, *this))
{
}

RenderThread::~RenderThread()
{
    // Never stopped by force: a pass cannot be interrupted, so it is waited for.
    stopThread (-1);
}

void RenderThread::run()
{
    auto* manager = owner.getLayerManager();
    try
    {
        if (manager != nullptr)
            manager->render (&region, false, false);
    }
    catch (const std::bad_alloc&)
    {
        outOfMemory = true;
    }

    completionMessage->post();
}

//==============================================================================
void GenericAppComponent::layersChanged (bool showOverlay, const SxPixelRect* region)
{
    // Nothing to render before a picture is open.
    if (workingPicture == nullptr || layerManager == nullptr)
        return;

    markTime1();
    stopTimer (switchEffectTimerId);
    stopTimer (applyPresetTimerId);

    SxPixelRect rect = region != nullptr ? *region : SxPixelRect();
    corvane::clampRectToBounds (&rect, 0.0f, 0.0f, (float) workingPicture->getWidth() - 1.0f, (float) workingPicture->getHeight() - 1.0f);

    // Refused, not queued: the changed layers stay marked, and the running render's
    // completion (or the save's preview render) renders them.
    if (noRender || renderThread != nullptr || busy)
        return;

    // The view shows nothing of the busy state (the card is not shown in this product,
    // and shows itself when it is): a repaint now would paint the same picture once
    // more, a frame ahead of the result.
    busy = true;

    const bool overlayShown = shouldShowBusyOverlay() && showOverlay;
    showActivityOverlay ("Rendering...", true, overlayShown);

    if (activityOverlay != nullptr && ! activityOverlay->isCurrentlyModal (false))
    {
        if (overlayShown)
        {
            enterModal (activityOverlay.get(), 1);
        }
        else
        {
            // The unseen blocker lives in this window at no size. A modal component of
            // no window makes the toolkit's bringing of modal windows to the front
            // recurse without end when this window is raised while another pop-up of
            // it is modal (a render under the crop box).
            if (activityOverlay->getParentComponent() == nullptr)
            {
                addChildComponent (*activityOverlay);
                activityOverlay->setBounds ({});
            }
            activityOverlay->enterModalState (false, nullptr, false);
        }
    }

    layerManager->setFullResolution (false);
    renderThread = std::make_unique<RenderThread> (*this, rect);
    // Without a thread (none could be had) the pass runs here; its completion comes as
    // ever.
    if (! renderThread->startThread())
        renderThread->run();
}

void GenericAppComponent::redrawRequested (bool showOverlay, const SxPixelRect* region)
{
    if (settings != nullptr && corvane::settings::manualRedraw.read (*settings) && supportsManualRedraw() && usesToolTabs())
        return;

    layersChanged (showOverlay, region);
}

float GenericAppComponent::getRenderScale()
{
    // Runs inside a render pass, which holds the stack: the pictures cannot change.
    if (fullPicture == nullptr)
        return 1.0f;

    if (auto* pictureLayer = getPictureLayer())
        if (auto* picture = pictureLayer->getPicture())
            return corvane::renderScaleFor (*picture);

    return corvane::renderScaleFor (*fullPicture);
}

void GenericAppComponent::requestRender()
{
    layersChanged (true, nullptr);
}

void GenericAppComponent::renderPreviewCompleted (RenderThread* thread)
{
    // A completion already handled (a save finished the render itself) is stale.
    if (thread == nullptr || thread != renderThread.get())
        return;

    // Rendered again here only when the thread's pass went through: the same pass would
    // run out of memory twice.
    const bool rendered = ! thread->ranOutOfMemory() && fetchRenderedImage();

    if (activityOverlay != nullptr)
        exitModal (activityOverlay.get());

    hideActivityOverlay();
    busy = false;
    stopRenderThread();
    renderComplete();

    if (! rendered)
        reportPreviewOutOfMemory();

    applyPendingUndoState();
}

bool GenericAppComponent::fetchRenderedImage()
{
    layerManager->setFullResolution (false);
    // Layers changed while the thread ran are rendered now; the thread still exists,
    // so a request made by this render is refused.
    try
    {
        renderedPicture = throughHostSelection (layerManager->render (nullptr, false, false), nullptr);
    }
    catch (const std::bad_alloc&)
    {
        // The view goes on with what it shows; the layers stay marked for the next render.
        return false;
    }
    setDocumentImage (renderedPicture);

    // Painted now: the result would otherwise wait for the window's next frame. The
    // toolkit paints nothing while the server has not reported its last copies done.
    if (auto* peer = document != nullptr ? document->getPeer() : nullptr)
    {
        corvane::takeFinishedWindowSystemPaints (*peer);
        peer->performAnyPendingRepaintsNow();
        corvane::sendWindowSystemRequests();
    }
    return true;
}

void GenericAppComponent::reportPreviewOutOfMemory()
{
    const auto* picture = fullPicture != nullptr ? fullPicture.get() : workingPicture.get();
    if (picture != nullptr)
        showFailure ("Render", corvane::describeMemoryRanOut (pictureFile.getFileName(), picture->getWidth(), picture->getHeight(), "rendered", pictureRoad()));
}

void GenericAppComponent::renderComplete()
{
#if JUCE_DEBUG
    logElapsedTime ("Render Complete ");
#endif
    resumeWaitingPresetPreviews();
}

void GenericAppComponent::stopRenderThread()
{
    if (renderThread != nullptr)
    {
        renderThread->stopThread (-1);
        renderThread.reset();
    }
}

void GenericAppComponent::finishRunningRender()
{
    if (renderThread == nullptr)
        return;

    renderThread->waitForThreadToExit (-1);
    renderPreviewCompleted (renderThread.get());
}

void GenericAppComponent::renderRegionNow (float x1, float y1, float x2, float y2, bool flag)
{
    if (renderThread != nullptr || layerManager == nullptr || document == nullptr)
        return;

    const SxPixelRect region { x1, y1, x2, y2 };
    layerManager->setFullResolution (false);
    SxImageRgbaBytes* rendered = nullptr;
    try
    {
        rendered = layerManager->render (&region, flag, false);
    }
    catch (const std::bad_alloc&)
    {
        reportPreviewOutOfMemory();
        return;
    }
    renderedPicture = throughHostSelection (rendered, &region);

    // The host's combined preview, made just now, is not shown yet.
    if (renderedPicture != rendered && document->getDisplayedImage() != renderedPicture)
        setDocumentImage (renderedPicture);
    else
        document->updateDisplayedRegion (region);
}

void GenericAppComponent::setDocumentImage (SxImageRgbaBytes* picture)
{
    if (document != nullptr)
        document->setDisplayedImage (picture);
}

//==============================================================================
void GenericAppComponent::showActivityOverlay (const juce::String& message, bool animate, bool show)
{
    if (activityOverlay == nullptr)
        activityOverlay = std::make_unique<RenderActivityOverlay>();

    if (! show || document == nullptr)
        return;

    document->addAndMakeVisible (*activityOverlay);
    activityOverlay->setBounds (activityOverlay->getCardBounds());
    activityOverlay->setCentreRelative (0.5f, 0.5f);
    activityOverlay->setTitle (message);

    if (animate)
        activityOverlay->startIndicator();
    else
        activityOverlay->setIndicatorImageVariant (true);
}

void GenericAppComponent::hideActivityOverlay()
{
    if (activityOverlay == nullptr)
        return;

    if (activityOverlay->isCurrentlyModal (false))
        activityOverlay->exitModalState (0);

    if (auto* parent = activityOverlay->getParentComponent())
        parent->removeChildComponent (activityOverlay.get());

    activityOverlay.reset();
}

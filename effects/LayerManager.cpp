/*
 * Edits a picture's layer stack, marks the layers that are due for rendering, and runs the pass
 * that turns the stack into one image. Invalidating sets marks and can tell the callback; a later
 * render() walks the stack bottom to top and hands the last output on through one request. If a
 * layer has a post render, a second walk follows the first. Edits and the pass share one recursive
 * lock, so an edit may call another while holding it. The vector holds bare pointers: removing
 * deletes a layer, detaching leaves it to the caller.
 */
#include "effects/LayerManager.h"

#include "effects/Layer.h"
#include "image/SxImageRgbaBytes.h"

#include <algorithm>
#include <new>
#include <utility>

namespace
{
void destroyLayer (Layer* layer)
{
    const std::unique_ptr<Layer> owned (layer);
}

} // namespace

LayerManager::LayerManager() = default;

LayerManager::~LayerManager()
{
    const std::scoped_lock lock (stackLock);
    // The member is emptied before the first delete, so a layer destructor that asks the manager
    // for its layers finds none instead of freed pointers.
    for (auto* layer : std::exchange (layers, {}))
        destroyLayer (layer);
}

//==============================================================================
void LayerManager::resetAllLayers()
{
    for (auto* layer : getLayers())
        layer->resetParameters();
}

void LayerManager::randomizeAllLayers()
{
    for (auto* layer : getLayers())
        layer->randomizeParameters();
}

void LayerManager::randomizeLayers()
{
    for (auto* layer : getLayers())
        layer->randomize();
}

void LayerManager::mapGeometry (SxImageRgbaBytes* from, SxImageRgbaBytes* to)
{
    for (auto* layer : getLayers())
        layer->mapGeometry (from, to);
}

void LayerManager::unmapGeometry (SxImageRgbaBytes* from, SxImageRgbaBytes* to)
{
    for (auto* layer : getLayers())
        layer->unmapGeometry (from, to);
}

//==============================================================================
std::vector<Layer*> LayerManager::getLayers() const
{
    return layers;
}

int LayerManager::getNumLayers() const
{
    return (int) layers.size();
}

Layer* LayerManager::getLayer (int index) const
{
    return juce::isPositiveAndBelow (index, (int) layers.size()) ? layers[(size_t) index] : nullptr;
}

int LayerManager::indexOf (const Layer* layer) const
{
    const auto it = std::find (layers.begin(), layers.end(), layer);
    return it != layers.end() ? (int) (it - layers.begin()) : -1;
}

int LayerManager::findLayer (const Layer* layer) const
{
    // Null gives 0, the same as the picture layer, while an absent layer in a stack of three gives
    // 3, which is no valid index.
    if (layer == nullptr)
        return 0;

    const auto index = indexOf (layer);
    return index >= 0 ? index : (int) layers.size();
}

//==============================================================================
void LayerManager::selectLayer (Layer* layer, bool deselectOthers)
{
    // Covers the stack and its direct sub-layers. A null layer with deselectOthers set therefore
    // clears every mark in both, and the callback is told even if nothing changed.
    for (auto* each : layers)
    {
        if (each == layer)
            each->setSelected (true);
        else if (deselectOthers)
            each->setSelected (false);

        for (auto* sub : each->getSubLayers())
        {
            if (sub == layer)
                sub->setSelected (true);
            else if (deselectOthers)
                sub->setSelected (false);
        }
    }

    if (auto* owner = getCallback())
        owner->selectionChanged();
}

void LayerManager::deselectLayers (Layer* layer, bool allOthers)
{
    if (! allOthers)
    {
        if (layer != nullptr)
            layer->setSelected (false);
        return;
    }

    // Touches stack layers only: sub-layers keep their marks, the given layer keeps its own, and
    // no selectionChanged is sent.
    for (auto* each : layers)
        if (each != layer)
            each->setSelected (false);
}

Layer* LayerManager::getSelectedLayer() const
{
    // The lowest selected layer wins, and a layer is looked at before its own sub-layers.
    for (auto* layer : layers)
    {
        if (layer->isSelected())
            return layer;

        for (auto* sub : layer->getSubLayers())
            if (sub->isSelected())
                return sub;
    }
    return nullptr;
}

int LayerManager::getSelectedIndex() const
{
    // Sub-layers are not looked at, so a selected sub-layer also gives 0 here, although
    // getSelectedLayer finds it.
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i]->isSelected())
            return (int) i;

    return 0;
}

std::vector<Layer*> LayerManager::getSelectedLayers() const
{
    std::vector<Layer*> result;
    for (auto* layer : layers)
        if (layer->isSelected())
            result.push_back (layer);

    return result;
}

Layer* LayerManager::findBottomPinnedLayer() const
{
    for (size_t i = 1; i < layers.size(); ++i)
        if (layers[i]->wantsBottomPosition())
            return layers[i];

    return nullptr;
}

void LayerManager::moveBottomPinnedLayerFirst()
{
    const std::scoped_lock lock (stackLock);
    if (layers.size() < 2 || layers[1]->wantsBottomPosition())
        return;

    for (size_t i = 2; i < layers.size(); ++i)
    {
        if (layers[i]->wantsBottomPosition())
        {
            // Moves layer i down to index 1 and shifts those between up by one, keeping their
            // order: with i = 3, [picture, A, B, C] becomes [picture, C, A, B].
            std::rotate (layers.begin() + 1, layers.begin() + (std::ptrdiff_t) i, layers.begin() + (std::ptrdiff_t) i + 1);
            return;
        }
    }
}

bool LayerManager::hasVisibleLayerAbove (Layer* layer)
{
    if (layer == nullptr)
        return false;

    layer->setManager (this);
    // A sub-layer has no index of its own in the stack, so its parent's position counts.
    const auto* inStack = layer->getParent() != nullptr ? layer->getParent() : layer;
    const auto index = indexOf (inStack);
    if (index < 0)
        return false;

    return std::any_of (layers.begin() + index + 1, layers.end(), [] (const Layer* above)
                        { return above->isVisible(); });
}

//==============================================================================
void LayerManager::invalidateAll()
{
    for (auto* layer : layers)
        layer->setNeedsRender (true);
}

void LayerManager::invalidateFrom (Layer* layer, bool notify)
{
    // Bottom-up: a pass that sees a layer's mark cleared by its own render then also
    // sees the mark of any layer below it set before (see render).
    if (const auto index = indexOf (layer); index >= 0)
        for (auto i = (size_t) index; i < layers.size(); ++i)
            if (layers[i]->dependsOnLayersBelowIt() || layers[i] == layer)
                layers[i]->setNeedsRender (true);

    // The loop is skipped for a layer that is not in the stack; its own mark is still set here.
    if (layer != nullptr)
        layer->setNeedsRender (true);

    if (notify)
        notifyChanged (nullptr);
}

bool LayerManager::invalidateAbove (Layer* layer, bool notify)
{
    const auto index = indexOf (layer);
    // An absent layer returns before the notification, even when notify is set.
    if (index < 0)
        return false;

    bool anyWillRender = false;
    // The given layer itself is not marked. A layer above that does not depend on those below
    // keeps its state, but counts for the result if it was marked already.
    for (auto i = (int) layers.size() - 1; i > index; --i)
    {
        auto* above = layers[(size_t) i];
        if (above->dependsOnLayersBelowIt())
        {
            above->setNeedsRender (true);
            anyWillRender = true;
        }
        else if (above->needsRender())
        {
            anyWillRender = true;
        }
    }

    if (notify)
        notifyChanged (nullptr);

    return anyWillRender;
}

void LayerManager::notifyChanged (const SxPixelRect* region)
{
    if (auto* owner = getCallback())
        owner->layersChanged (true, region);
}

void LayerManager::setPendingRequest (const LayerRenderRequest& request)
{
    const std::scoped_lock lock (stackLock);
    // Replaces an earlier request that no pass has used yet.
    pendingRequest = std::make_unique<LayerRenderRequest> (request);
}

//==============================================================================
SxImageRgbaBytes* LayerManager::render (const SxPixelRect* region, bool requestFlag, bool takeResult)
{
    const std::scoped_lock lock (stackLock);

    // A layer's render must not render its own stack again.
    jassert (! rendering);
    // The recursive lock lets the same thread in again, so this flag is what reveals a nested
    // pass. It is reset on every way out, also by an exception.
    const juce::ScopedValueSetter<bool> passInProgress (rendering, true);

    // A pass that fails leaves the pending request for the next one.
    auto pending = std::move (pendingRequest);

    try
    {
        return renderPass (region, requestFlag, takeResult, pending.get());
    }
    catch (...)
    {
        // Other threads wait for the lock, so a request found here was set on this thread during
        // the failed pass. It is the newer one and is kept.
        if (pendingRequest == nullptr)
            pendingRequest = std::move (pending);
        throw;
    }
}

SxImageRgbaBytes* LayerManager::renderPass (const SxPixelRect* region, bool requestFlag, bool takeResult, const LayerRenderRequest* pending)
{
    LayerRenderRequest request;
    auto* owner = getCallback();
    request.scale = owner != nullptr ? owner->getRenderScale() : 1.0f;
    const bool freeOutputsOnTheWay = isFullResolution();
    request.fullResolution = freeOutputsOnTheWay;
    request.requestFlag = requestFlag;

    // The copy replaces every field set above, scale and requestFlag included; freeOutputsOnTheWay
    // still follows the manager's own setting.
    if (pending != nullptr)
        request = *pending;

    if (layers.empty())
        return nullptr;

    // The buffers of every layer stay put until the pass ends, whatever other threads
    // ask meanwhile.
    struct PassHolds
    {
        explicit PassHolds (const std::vector<Layer*>& l) : held (l)
        {
            for (auto* layer : held)
                layer->beginRenderHold();
        }

        ~PassHolds()
        {
            for (auto* layer : held)
                layer->endRenderHold();
        }

        const std::vector<Layer*>& held;
    };
    // Refers to the member vector itself, so the stack must keep its layers until the pass ends.
    // The destructor ends the holds when a layer's render throws, too.
    const PassHolds holds (layers);

    const auto count = (int) layers.size();

    if (region != nullptr)
    {
        request.region = *region;
    }
    else if (const auto* picture = layers.front()->getRenderedImage (request))
    {
        // Both corners are inclusive, hence the minus one: a 1000 x 800 picture gives 0, 0, 999,
        // 799.
        request.region = { 0.0f, 0.0f, (float) (picture->getWidth() - 1), (float) (picture->getHeight() - 1) };
    }

    // Hidden layers count as well, so a hidden layer with a post render still sends the pass
    // through the second walk.
    const bool anyPostRender = std::any_of (layers.begin() + 1, layers.end(), [] (const Layer* layer)
                                            { return layer->hasPostRender(); });

    // The index of the layer whose output is request.inputImage, -1 for none.
    int resultOwner = -1;
    std::vector<Layer*> renderedBelow;

    for (int i = 0; i < count; ++i)
    {
        auto* layer = layers[(size_t) i];
        layer->storeRenderRequest (request);

        // A skipped layer leaves request.inputImage alone, so the next layer reads the output from
        // below it. The picture layer at index 0 is rendered even when hidden.
        if (i != 0 && ! layer->isVisible() && ! layer->rendersWhenHidden())
            continue;

        // Only this render is told, not the request the layer keeps.
        request.inputMayBeOverwritten = i == 1 && count == 2 && resultOwner == 0 && ! anyPostRender && pictureSpent.load();
        auto* output = layer->getRenderedImage (request);
        request.inputMayBeOverwritten = false;

        // A layer that gives null is passed over like a hidden one: the earlier output stays the
        // input and the result.
        if (output != nullptr)
        {
            request.inputImage = output;
            resultOwner = i;
        }
        if (i == 0)
            request.baseImage = request.inputImage;

        // A layer below that was marked again while this pass ran gave this one an input
        // that is already out of date: keep this one marked for the next pass.
        if (layer->dependsOnLayersBelowIt()
            && std::any_of (renderedBelow.begin(), renderedBelow.end(), [] (const Layer* below)
                            { return below->needsRender(); }))
            layer->needsRenderFlag.store (true);

        // Layers skipped above never get here, so a mark on a hidden layer does not keep the ones
        // above it marked.
        renderedBelow.push_back (layer);

        // A save render keeps at most the picture and two outputs at a time.
        if (freeOutputsOnTheWay && count > 2 && i >= 2)
        {
            auto* below = layers[(size_t) i - 1];
            if (below->outputImage != nullptr && ! below->hasPostRender()
                && layer->outputImage != nullptr && request.inputImage != below->outputImage.get())
                below->releaseOutputImage();
        }
    }

    if (anyPostRender)
    {
        // Runs after all ordinary renders, so the first postRender gets the topmost output as
        // inputImage. Each one that returns an image replaces it for the next, and null keeps it.
        for (int i = 1; i < count; ++i)
        {
            auto* layer = layers[(size_t) i];
            const bool active = layer->isVisible() || layer->rendersWhenHidden();

            if (active && layer->hasPostRender())
            {
                try
                {
                    if (auto* replaced = layer->postRender (request))
                        request.inputImage = replaced;
                }
                catch (...)
                {
                    // The ordinary render of this layer has already succeeded, so without the mark
                    // the next pass could take the layer as up to date.
                    layer->needsRenderFlag.store (true);
                    throw;
                }
            }

            if (freeOutputsOnTheWay && count > 2 && i >= 2 && active)
            {
                // The same rule as for the outputs, applied to work images: the lower one goes
                // once this layer has its own and the result does not point to it.
                auto* below = layers[(size_t) i - 1];
                if (below->workImage != nullptr && layer->workImage != nullptr
                    && request.inputImage != below->workImage.get())
                    below->releaseWorkImage();
            }
        }

        auto* result = request.inputImage;
        // After a post render the result is copied for the caller, never detached from a layer.
        return (takeResult && result != nullptr) ? result->clone() : result;
    }

    auto* result = request.inputImage;
    if (! takeResult || result == nullptr)
        return result;

    // Hand the top output over instead of copying it; the picture itself is copied.
    if (resultOwner > 0 && layers[(size_t) resultOwner]->outputImage.get() == result)
        return layers[(size_t) resultOwner]->detachOutputImage();

    return result->clone();
}

//==============================================================================
void LayerManager::addLayer (Layer* layer)
{
    const std::scoped_lock lock (stackLock);
    layer->setManager (this);

    auto* anchor = getSelectedLayer();
    // A selected sub-layer stands for its parent. With index 2 selected in [picture, A, B, C], the
    // new layer goes to index 3, between B and C.
    if (anchor != nullptr && anchor->getParent() != nullptr)
        anchor = anchor->getParent();

    const auto index = anchor != nullptr ? indexOf (anchor) : -1;
    if (index < 0)
        layers.push_back (layer);
    else
        layers.insert (layers.begin() + index + 1, layer);
}

void LayerManager::appendLayer (Layer* layer)
{
    const std::scoped_lock lock (stackLock);
    layer->setManager (this);
    layers.push_back (layer);
}

void LayerManager::insertLayerAt (Layer* layer, int index)
{
    const std::scoped_lock lock (stackLock);
    layer->setManager (this);
    // In a stack of three, index -1 gives position 0, below the picture, 0 gives 1, and 9 is cut
    // to 3, the top.
    const auto position = std::clamp (index + 1, 0, (int) layers.size());
    layers.insert (layers.begin() + position, layer);
}

void LayerManager::insertLayerBefore (Layer* layer, Layer* existing)
{
    const std::scoped_lock lock (stackLock);
    layer->setManager (this);

    // If existing is absent, the layer stays out of the stack and still belongs to the caller,
    // though its manager is already set.
    if (const auto index = indexOf (existing); index >= 0)
        layers.insert (layers.begin() + index, layer);
}

void LayerManager::replaceLayer (Layer* newLayer, Layer* oldLayer)
{
    // Held over both steps, so no pass sees the two layers together. The insertion comes first
    // because it needs the old layer's position.
    const std::scoped_lock lock (stackLock);
    insertLayerBefore (newLayer, oldLayer);
    removeLayer (oldLayer);
}

void LayerManager::setEffectLayer (Layer* layer, bool deleteOld)
{
    const std::scoped_lock lock (stackLock);

    // The comparison keeps a layer that is already at index 1 from being deleted just before it is
    // put back.
    if (layers.size() >= 2 && layers[1] != layer)
    {
        if (deleteOld)
            removeLayer (layers[1]);
        else
            detachLayer (layers[1]);
    }

    // Never twice in the stack.
    detachLayer (layer);

    layer->setManager (this);
    layers.push_back (layer);
    layer->setNeedsRender (true);
}

void LayerManager::removeLayer (Layer* layer)
{
    const std::scoped_lock lock (stackLock);

    auto index = indexOf (layer);
    if (index >= 0)
    {
        // Has to run before the erase, while the layer's index can still be found. It does not
        // notify, so asking for a render is left to the caller.
        invalidateFrom (layer, false);
        layers.erase (layers.begin() + index);
        destroyLayer (layer);
    }
    else
    {
        // For an absent layer nothing is deleted, but the loop below then marks every dependent
        // layer in the stack.
        index = 0;
    }

    for (auto i = (int) layers.size() - 1; i >= index; --i)
        if (layers[(size_t) i]->dependsOnLayersBelowIt())
            layers[(size_t) i]->setNeedsRender (true);
}

void LayerManager::detachLayer (Layer* layer)
{
    const std::scoped_lock lock (stackLock);
    // Sets no marks and deletes nothing; the caller owns the layer from here on.
    if (const auto index = indexOf (layer); index >= 0)
        layers.erase (layers.begin() + index);
}

void LayerManager::clearLayers (bool all, bool deleteThem)
{
    const std::scoped_lock lock (stackLock);

    if (all)
    {
        while (! layers.empty())
        {
            if (deleteThem)
                removeLayer (layers.front());
            else
                detachLayer (layers.front());
        }
        return;
    }

    // Keeps the picture layer and takes the others off from the top. Unlike removeLayer, this sets
    // no marks.
    while (layers.size() > 1)
    {
        auto* top = layers.back();
        layers.pop_back();
        if (deleteThem)
            destroyLayer (top);
    }
}

Layer* LayerManager::getEffectLayer() const
{
    return layers.size() >= 2 ? layers[1] : nullptr;
}

int LayerManager::getMaxLayerCount() const
{
    auto* owner = getCallback();
    return owner != nullptr ? owner->getMaxLayerCount() : defaultMaxLayerCount;
}

#pragma once

#include "effects/LayerCallbacks.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class Layer;
class SxImageRgbaBytes;
class SxPropertySet;

// The ordered stack of one picture's layers (index 0: the picture layer) and its
// render pass: each layer renders from the output of the last rendered layer below
// it, reusing cached outputs, so that only invalidated layers and the layers above
// that depend on them render again.
//
// Threads: a render pass runs on whichever thread calls render(), one pass at a time.
// Every change of the stack itself (adding, removing, reordering, the pending request,
// loading a document or preset) waits for a running pass to end, so nothing a pass
// uses is freed or moved under it; lockStack() gives the owner the same guarantee
// around its own edits of a layer (an undo step). Invalidation and selection marks are
// atomic and may change at any time; a pass sees a mark either before or after the
// change, and the change's own notification asks for the next pass.
class LayerManager
{
public:
    LayerManager();
    virtual ~LayerManager();

    // Layers above the picture layer allowed by presets when there is no main component.
    static constexpr int defaultMaxLayerCount = 10;

    //==============================================================================
    virtual void resetAllLayers();
    virtual void randomizeAllLayers();
    virtual void randomizeLayers();
    virtual void mapGeometry (SxImageRgbaBytes* from, SxImageRgbaBytes* to);
    virtual void unmapGeometry (SxImageRgbaBytes* from, SxImageRgbaBytes* to);
    // Inserts directly above the selected layer (or its parent), or on top.
    virtual void addLayer (Layer* layer);
    virtual std::vector<Layer*> getLayers() const;
    // The index of the layer; the layer count when absent, 0 for null.
    virtual int findLayer (const Layer* layer) const;
    virtual void selectLayer (Layer* layer, bool deselectOthers);
    virtual void deselectLayers (Layer* layer, bool allOthers);
    virtual Layer* getSelectedLayer() const;
    // 0 both when the picture layer and when nothing is selected.
    virtual int getSelectedIndex() const;
    virtual std::vector<Layer*> getSelectedLayers() const;
    virtual Layer* findBottomPinnedLayer() const;
    virtual void moveBottomPinnedLayerFirst();
    virtual bool hasVisibleLayerAbove (Layer* layer);
    virtual void invalidateAll();
    // Marks the layer and every dependent layer above it.
    virtual void invalidateFrom (Layer* layer, bool notify);
    // Marks the dependent layers above; true when any layer above will render.
    virtual bool invalidateAbove (Layer* layer, bool notify);
    virtual void notifyChanged (const SxPixelRect* region);
    // Fields for the next pass (scale, flags and region).
    virtual void setPendingRequest (const LayerRenderRequest& request);

    // Renders the stack over the region (null: the whole picture). The result stays
    // owned by its layer unless takeResult is set, in which case the caller owns it and
    // releases it. Null for an empty stack.
    //
    // A pass that cannot get memory for a buffer (or its result's copy) throws
    // std::bad_alloc and gives no result. The stack stays usable: a layer whose render
    // failed, and every layer above it that had not rendered yet, stay marked, the pending
    // request waits for the next pass, and that pass, given the memory, gives the bytes a
    // first render would. Only a picture spent by the render (setPictureSpentByRender)
    // may be left written over.
    virtual SxImageRgbaBytes* render (const SxPixelRect* region, bool requestFlag, bool takeResult);

    //==============================================================================
    // Documents, presets and undo snapshots of the stack.
    void saveDocument (SxPropertySet& set, const LayerSettingsOptions& options) const;
    void loadDocument (const SxPropertySet& set, LayerCallback* layerCallback, const LayerSettingsOptions& options, bool notify);
    void savePreset (SxPropertySet& set) const;
    // False, with the stack unchanged, when the preset would pass the layer limit.
    // Thumbnail stacks load with isolated options, so no live layer is touched.
    bool loadPreset (const SxPropertySet& set, LayerCallback* layerCallback, const LayerSettingsOptions& options = {});

    //==============================================================================
    // Editing the stack (the stack owns its layers unless they are detached).
    void appendLayer (Layer* layer);
    // Inserts at position index + 1.
    void insertLayerAt (Layer* layer, int index);
    // Inserts directly below existing; nothing when existing is not in the stack.
    void insertLayerBefore (Layer* layer, Layer* existing);
    void replaceLayer (Layer* newLayer, Layer* oldLayer);
    // Puts the layer in place of the one at index 1, deleting or detaching that one.
    void setEffectLayer (Layer* layer, bool deleteOld);
    void removeLayer (Layer* layer);
    void detachLayer (Layer* layer);
    void clearLayers (bool all, bool deleteThem);
    Layer* getEffectLayer() const;

    //==============================================================================
    void setCallback (LayerManagerCallback* newCallback) noexcept { callback.store (newCallback); }
    LayerManagerCallback* getCallback() const noexcept { return callback.load(); }
    void setFullResolution (bool shouldBeFullResolution) noexcept { fullResolution.store (shouldBeFullResolution); }
    bool isFullResolution() const noexcept { return fullResolution.load(); }
    // The picture is read by nothing after the coming passes (a batch's save): with the
    // picture and one layer above it, that layer may use the picture's pixels as its
    // own once it has read them.
    void setPictureSpentByRender (bool spent) noexcept { pictureSpent.store (spent); }
    int getNumLayers() const;
    Layer* getLayer (int index) const;

    // Waits for a running render pass to end and keeps the next one from starting
    // until the lock is released. The owner holds it around edits of a layer that a
    // pass must not see half done (an undo step, replacing the picture).
    [[nodiscard]] std::unique_lock<std::recursive_mutex> lockStack() { return std::unique_lock (stackLock); }

private:
    std::unique_ptr<LayerRenderRequest> pendingRequest;
    std::atomic<bool> fullResolution { false };
    std::atomic<bool> pictureSpent { false };
    std::vector<Layer*> layers;
    std::atomic<LayerManagerCallback*> callback { nullptr };

    // Held by every render pass and every change of the stack.
    mutable std::recursive_mutex stackLock;

    // Guarded by stackLock: a pass in progress (a layer's render must not start another).
    bool rendering = false;

    enum class StoredSettings
    {
        nestedSet, // a named nested set (undo snapshots)
        xmlText, // XML text; defaults when missing
        xmlTextWhenPresent // XML text; the class's initial settings when missing
    };

    SxImageRgbaBytes* renderPass (const SxPixelRect* region, bool requestFlag, bool takeResult, const LayerRenderRequest* pending);
    int indexOf (const Layer* layer) const;
    int getMaxLayerCount() const;
    void loadStoredLayer (const SxPropertySet& set, int entry, LayerCallback* layerCallback, const LayerSettingsOptions& options, StoredSettings form);
    static void saveStoredLayer (SxPropertySet& set, Layer& layer, int entry, const LayerSettingsOptions& options);

    JUCE_DECLARE_NON_COPYABLE (LayerManager)
};

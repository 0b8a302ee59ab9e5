#pragma once

#include "effects/LayerCallbacks.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxSmartPtr.h"
#include "widgets/SxCallbacks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class AddonCallback;
class GenericAppDocument;
class LayerItem;
class LayerManager;
class SxPropertySet;
class SxTool;

// One element of a picture stack: the picture layer at the bottom, the effects above.
// A layer owns its settings, its cached render output, its tools and add-ons and the
// pages of its control panel. On its own it renders an all-zero picture of its
// input's size.
//
// Threads: render() and getRenderedImage() run on whichever thread renders the
// stack; everything else runs on the owner's thread (the message thread, or the
// preview thread for the layers it builds). Scalar settings are read by the render
// without a lock. Pointer and container fields that a render reads are guarded by
// getFieldLock(): the render copies them under it at its start, and code that
// replaces or deletes them takes it too. The output, work and scratch buffers belong
// to the rendering thread while a render holds the layer; a drop asked for meanwhile
// is carried out by the layer's next render.
class Layer : public GenericImageListCallback,
              public SegmentControllerCallback,
              public juce::Button::Listener,
              public SxControlChangedCallback,
              public juce::Slider::Listener,
              public juce::MultiTimer,
              public SxMainTabComponentCallback,
              public SxComboBoxCallback
{
public:
    Layer();
    ~Layer() override;

    //==============================================================================
    // The name stored files know the class by ("ClassName" keys). Every class that
    // can be saved returns its own literal.
    virtual juce::String getClassName() const { return "Layer"; }

    // Deletes every tool; an active one is switched off through the owner first.
    virtual void deleteTools();
    // A new default-constructed object of the same class.
    virtual std::unique_ptr<Layer> createInstance() const { return std::make_unique<Layer>(); }
    // Turns this layer into a copy of source's settings and sub-layers.
    virtual void copyFrom (Layer& source);
    // The layers-panel row of this layer; none until the layers panel exists.
    virtual LayerItem* createLayerItem();
    virtual void releaseUI();
    virtual void willShowControls() {}
    virtual bool hasOpacityControl() const { return hasOpacityControlFlag; }
    virtual void resetParameters() {}
    virtual void resetToolState() {}
    virtual void randomizeParameters() {}
    virtual void randomize() { randomizeParameters(); }
    virtual juce::String getTypeName() const { return "Layer"; }
    // The effect's long name, also its preset-folder name.
    virtual juce::String getEffectName() const { return getTypeName(); }
    virtual juce::String getLayerName() const;

    //==============================================================================
    // Tools (message thread).
    virtual void addTool (SxTool* tool);
    virtual void removeTool (SxTool* tool);
    virtual SxTool* getCurrentTool() const { return currentTool; }
    virtual bool hasTools() const { return ! tools.empty(); }
    std::vector<SxTool*> getTools() const { return tools; }
    // Hands the call to every add-on; effects return their tool panel.
    virtual juce::Component* createTools();
    virtual bool acceptsTool (SxTool*) { return true; }
    // Asks the owner to activate the tool (none for null), then makes it current.
    virtual void setCurrentTool (SxTool* tool);

    //==============================================================================
    virtual void addAddon (AddonCallback* addon);
    virtual void removeAddon (AddonCallback* addon);

    //==============================================================================
    // Controls (message thread).
    virtual void createUI();
    virtual void controlsShown() {}
    virtual bool getTabPageFlag() const { return false; }
    // Makes the pages of the control panel (at least one).
    virtual void createTabPages();
    virtual int getTabPageCount() const { return 0; }
    virtual void updateUI();
    // An undo step: tells the owner the settings have changed.
    virtual void settingsChanged();
    virtual std::vector<SxMainTabComponent*> getTabPages() const { return tabPages; }
    virtual SxTool* getDefaultTool();

    //==============================================================================
    // Presets and settings.
    virtual bool hasStoredPresets() const;
    // Writes the built-in presets into the preset folder; false when any file could
    // not be written (an effect without built-in presets has nothing to write).
    virtual bool installFactoryPresets() { return true; }
    virtual void saveSettings (SxPropertySet& set, const LayerSettingsOptions& options);
    virtual void loadSettings (const SxPropertySet& set, const LayerSettingsOptions& options);
    virtual void invalidate() { setNeedsRender (true); }

    //==============================================================================
    // The picture of the stack was replaced.
    virtual void imageChanged (SxImageRgbaBytes* picture, bool resetToDefaults);
    virtual void dropCachedImages();
    virtual SxImageRgbaBytes* prepareFullResolutionImage (SxImageRgbaBytes* picture) { return picture; }
    virtual void mapGeometry (SxImageRgbaBytes* from, SxImageRgbaBytes* to);
    virtual void unmapGeometry (SxImageRgbaBytes* from, SxImageRgbaBytes* to);
    // An edited setting: marks this layer and its dependants and asks for a render of
    // the region (null: the whole picture).
    virtual void layerChanged (const SxPixelRect* region);
    virtual bool wantsBottomPosition() const { return false; }

    //==============================================================================
    virtual bool isSelected() const { return selectedFlag.load (std::memory_order_relaxed); }
    virtual void setSelected (bool shouldBeSelected) { selectedFlag.store (shouldBeSelected, std::memory_order_relaxed); }
    virtual int getCurrentTabIndex() const { return preferredTabIndex != -1 ? preferredTabIndex : getDefaultTabIndex(); }
    virtual int getDefaultTabIndex() const { return 0; }
    virtual bool isVisible() const { return visible.load (std::memory_order_relaxed); }
    virtual void setVisible (bool shouldBeVisible) { visible.store (shouldBeVisible, std::memory_order_relaxed); }
    virtual bool needsRender() const { return needsRenderFlag.load(); }
    // Also sets the mark of every sub-layer.
    virtual void setNeedsRender (bool shouldRender);

    //==============================================================================
    // Rendering (the rendering thread).
    virtual void render (const LayerRenderRequest& request);
    // The cached output when it is current and of the input's size, else a new render.
    virtual SxImageRgbaBytes* getRenderedImage (LayerRenderRequest& request);
    virtual void prepareOutputImage (const LayerRenderRequest& request);
    void prepareWorkImage (const LayerRenderRequest& request);
    virtual void prepareScratchImage (const LayerRenderRequest& request);
    virtual void releaseOutputImage();
    virtual bool rendersWhenHidden() const { return false; }
    virtual bool hasPostRender() const { return false; }
    virtual SxImageRgbaBytes* postRender (LayerRenderRequest&) { return nullptr; }
    virtual void releaseWorkImage();

    //==============================================================================
    // The two-band run (TwoBandRun.cpp): renders the band image on two threads, the top
    // and the bottom half, each band reaching bandOverlap() x scale rows across the seam
    // so that neighbourhood operations see past it. A band render reads only its source
    // view and writes only its destination band. Nothing runs it yet; a layer that does
    // overrides the band operations, whose defaults leave the picture as it is.
    void runInTwoBands (const LayerRenderRequest& request);
    // The picture the run reads and writes: the output image.
    virtual SxImageRgbaBytes* bandImage();
    // Fills the band image before the split: a copy of the request's input.
    virtual void prepareBandRun (const LayerRenderRequest& request);
    // Overlap in rows at render scale 1.
    virtual float bandOverlap() const { return 0.0f; }
    virtual void renderTopBand (const LayerRenderRequest&, SxImageRgbaBytes* /*destination*/, const SxImageRgbaBytes* /*source*/) {}
    virtual void renderBottomBand (const LayerRenderRequest&, SxImageRgbaBytes* /*destination*/, const SxImageRgbaBytes* /*source*/) {}

    //==============================================================================
    // The document view and keys (message thread).
    virtual void paintOverlay (juce::Graphics&, GenericAppDocument*, juce::Rectangle<float> /*picturePlacement*/, juce::Rectangle<int> /*pictureRect*/) {}
    virtual bool keyPressed (const juce::KeyPress&) { return false; }
    virtual bool keyStateChanged (bool /*isKeyDown*/) { return false; }
    virtual void penGesture() {}
    // The copy of the request of the layer's current or last pass.
    virtual const LayerRenderRequest* getRenderRequest() const { return &lastRequest; }
    virtual void repaintRegion (float x1, float y1, float x2, float y2, bool flag);
    // The whole output; nothing before the layer has rendered.
    virtual void repaintAll (bool flag);

    //==============================================================================
    // Sub-layers (owned).
    virtual void addSubLayer (Layer* layer);
    // Inserts after position index.
    virtual void insertSubLayer (int index, Layer* layer);
    // Takes the layer out without deleting it.
    virtual void removeSubLayer (Layer* layer);
    virtual void mapSubLayerGeometry (SxImageRgbaBytes* from, SxImageRgbaBytes* to);
    virtual void unmapSubLayerGeometry (SxImageRgbaBytes* from, SxImageRgbaBytes* to);
    // Hand their arguments to the receiving operations below: the values to every
    // sub-layer, the regions to every visible one.
    virtual void forwardToSubLayers (const std::vector<float>& values, SxImageRgbaBytes* image);
    virtual void forwardRegionToSubLayers (SxImageRgbaBytes* image, float x1, float y1, float x2, float y2);
    virtual void forwardRegionToSubLayersEx (SxImageRgbaBytes* image, float x1, float y1, float x2, float y2, bool flag);
    // What a sub-layer does with what its parent forwards; nothing here, a sub-layer
    // class overrides them.
    virtual void receiveFromParent (const std::vector<float>& /*values*/, SxImageRgbaBytes* /*image*/) {}
    virtual void receiveRegionFromParent (SxImageRgbaBytes* /*image*/, float /*x1*/, float /*y1*/, float /*x2*/, float /*y2*/) {}
    virtual void receiveRegionFromParentEx (SxImageRgbaBytes* /*image*/, float /*x1*/, float /*y1*/, float /*x2*/, float /*y2*/, bool /*flag*/) {}

    //==============================================================================
    // Notifications from the layer's controls go to controlChanged, which hands them to
    // every add-on.
    void buttonClicked (juce::Button* button) override { controlChanged (button); }
    void sliderValueChanged (juce::Slider* slider) override { controlChanged (slider); }
    void comboBoxChanged (juce::Component* box) override { controlChanged (box); }
    void controlChanged (juce::Component* source) override;
    // Layer timers are one-shot unless an effect overrides this.
    void timerCallback (int timerId) override { stopTimer (timerId); }

    // Timers belong to the message thread; layers built on the preview thread never
    // start one.
    void startTimer (int timerId, int intervalMs);

    //==============================================================================
    // Plain fields.
    float getOpacity() const noexcept { return opacity.load (std::memory_order_relaxed); }
    void setOpacity (float newOpacity) noexcept { opacity.store (newOpacity, std::memory_order_relaxed); }
    void setLayerName (const juce::String& newName);

    LayerCallback* getLayerCallback() const noexcept { return layerCallback.load(); }
    void setLayerCallback (LayerCallback* callback) noexcept { layerCallback.store (callback); }
    LayerManager* getManager() const noexcept { return manager.load(); }
    void setManager (LayerManager* newManager) noexcept { manager.store (newManager); }
    Layer* getParent() const noexcept { return parent; }
    void setParent (Layer* newParent) noexcept { parent = newParent; }

    bool dependsOnLayersBelowIt() const noexcept { return dependsOnLayersBelow; }
    bool isIncludedInPresets() const noexcept { return includeInPresets; }
    void setIncludedInPresets (bool shouldBeIncluded) noexcept { includeInPresets = shouldBeIncluded; }
    bool areSubLayersExpanded() const noexcept { return subLayersExpanded; }
    void setSubLayersExpanded (bool shouldBeExpanded) noexcept { subLayersExpanded = shouldBeExpanded; }
    void setPreferredTabIndex (int index) noexcept { preferredTabIndex = index; }

    std::vector<Layer*> getSubLayers() const;
    std::vector<AddonCallback*> getAddons() const;
    void addUpdateComponent (SxUpdateComponent* component) { updateComponents.push_back (component); }

    // Guards the pointer and container fields a render reads (see the class notes); the
    // add-ons guard what their part of the render reads with it too. Never held while
    // calling into the layer.
    std::mutex& getFieldLock() const noexcept { return fieldLock; }

    // The size of the cached output (zero before the first render).
    juce::Point<int> getOutputImageSize() const;

protected:
    // Deletes the pages of the control panel with their controls.
    void deleteTabPages();

    // The buffers, for the render of this layer.
    SxImageRgbaBytes* getOutputImage() const noexcept { return outputImage.get(); }
    SxImageRgbaBytes* getWorkImage() const noexcept { return workImage.get(); }
    SxImageRgbaBytes* getScratchImage() const noexcept { return scratchImage.get(); }

    // Drops the scratch buffer now, or at the next render while a render holds it.
    void dropScratchImage();

    // Clears the needs-render mark before a render, so that a change made while the
    // render runs marks the layer again and is not lost. True when it was set.
    bool takeNeedsRender() noexcept { return needsRenderFlag.exchange (false); }

    // A render hold keeps the buffers from being dropped by other threads.
    class ScopedRenderHold
    {
    public:
        explicit ScopedRenderHold (Layer& l) : layer (l) { layer.beginRenderHold(); }
        ~ScopedRenderHold() { layer.endRenderHold(); }

    private:
        Layer& layer;
        JUCE_DECLARE_NON_COPYABLE (ScopedRenderHold)
    };

    bool hasOpacityControlFlag = false;
    SxTool* currentTool = nullptr;
    std::vector<SxTool*> tools;
    // Owned pages of the control panel.
    std::vector<SxMainTabComponent*> tabPages;
    int preferredTabIndex = -1;
    // Widgets outside the pages that updateUI refreshes; not owned.
    std::vector<SxUpdateComponent*> updateComponents;
    LayerRenderRequest lastRequest;
    bool dependsOnLayersBelow = true;
    bool includeInPresets = true;
    bool subLayersExpanded = true;

private:
    friend class LayerManager;
    using Buffer = corvane::Retained<SxImageRgbaBytes>;

    std::atomic<float> opacity { 1.0f };
    juce::String layerName;
    std::vector<AddonCallback*> addOns;
    Buffer outputImage, workImage, scratchImage;
    std::atomic<LayerCallback*> layerCallback { nullptr };
    std::atomic<LayerManager*> manager { nullptr };
    std::atomic<bool> selectedFlag { false };
    std::atomic<bool> visible { true };
    std::atomic<bool> needsRenderFlag { true };
    std::vector<Layer*> subLayers;
    Layer* parent = nullptr;

    mutable std::mutex fieldLock;
    // Guarded by fieldLock.
    int renderHolds = 0;
    std::thread::id holdingThread;
    bool outputStale = false, workStale = false, scratchStale = false;

    void beginRenderHold();
    void endRenderHold();
    // Whether buffers may be freed by the calling thread now (fieldLock held).
    bool mayDropBuffersNow() const noexcept;
    void dropBuffer (Buffer& buffer, bool& staleFlag);
    void dropStaleBuffers();
    void prepareBuffer (Buffer& buffer, const LayerRenderRequest& request);
    void storeRenderRequest (const LayerRenderRequest& newRequest);
    // Hands the output over to the caller; the layer renders again next time.
    SxImageRgbaBytes* detachOutputImage();

    JUCE_DECLARE_NON_COPYABLE (Layer)
};

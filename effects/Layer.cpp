/*
 * Implements the base behaviour of one element in a picture stack: it caches rendered output,
 * stores settings, and passes events on to add-ons and sub-layers. A pass enters through
 * getRenderedImage, which takes a render hold, carries out postponed drops, and then returns the
 * cached picture or calls render. Drops requested by another thread during a hold only set a stale
 * flag, which the next pass acts on. The buffers, hold count, stale flags, name, add-on list and
 * sub-layer list share fieldLock, a non-recursive mutex, so methods copy what they need and unlock
 * before calling other objects.
 */
#include "effects/Layer.h"

#include "effects/AddonCallback.h"
#include "effects/FactoryPresetFolders.h"
#include "effects/LayerFactory.h"
#include "effects/LayerManager.h"
#include "effects/LayerStoredSets.h"
#include "effects/SxTool.h"
#include "image/SxPropertySet.h"
#include "widgets/SxTabs.h"

#include <algorithm>
#include <utility>

Layer::Layer() = default;

Layer::~Layer()
{
    // A hold still open here would mean a render is using the buffers that are about to go away
    // with this object.
    jassert (renderHolds == 0);

    // Each add-on unregisters itself when deleted; clearing the hosts first keeps them
    // from touching the list this destructor walks.
    const auto ownAddons = std::exchange (addOns, {});
    for (auto* addon : ownAddons)
        addon->host = nullptr;
    for (auto* addon : ownAddons)
    {
        const std::unique_ptr<AddonCallback> owned (addon);
    }

    // Runs while the owner callback may still be used, so the callback must be null or point to a
    // living object when a layer with an active tool is destroyed.
    Layer::deleteTools();
    deleteTabPages();

    // Sub-layers are owned through raw pointers, so they are deleted explicitly. Emptying the
    // member first means the list no longer offers them while they are being destroyed.
    for (auto* sub : std::exchange (subLayers, {}))
    {
        const std::unique_ptr<Layer> owned (sub);
    }
}

juce::String Layer::getLayerName() const
{
    {
        // The inner scope ends the lock before getTypeName, a virtual call, because an override
        // that took fieldLock again would deadlock.
        const std::scoped_lock lock (fieldLock);
        if (layerName.isNotEmpty())
            return layerName;
    }
    return getTypeName();
}

void Layer::setLayerName (const juce::String& newName)
{
    const std::scoped_lock lock (fieldLock);
    layerName = newName;
}

//==============================================================================
void Layer::deleteTools()
{
    // The list is emptied before the loop, so a callback or tool destructor that changes tools
    // cannot invalidate the iteration.
    for (auto* tool : std::exchange (tools, {}))
    {
        // Deactivation comes before deletion, so the owner is told to let go of the tool while the
        // object still exists.
        if (tool->isToolActive())
            if (auto* callback = getLayerCallback())
                callback->activateTool (nullptr);

        const std::unique_ptr<SxTool> owned (tool);
    }

    currentTool = nullptr;
}

void Layer::deleteTabPages()
{
    for (auto* page : std::exchange (tabPages, {}))
    {
        // A JUCE component does not delete its children when it is destroyed, so the controls on
        // the page have to be deleted before the page.
        page->deleteAllChildren();
        const std::unique_ptr<SxMainTabComponent> owned (page);
    }
}

LayerItem* Layer::createLayerItem()
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    return nullptr;
}

void Layer::releaseUI()
{
    for (auto* addon : getAddons())
        addon->releaseUI();

    // Whether an active tool is switched off with the panel is the owner's choice. The tools
    // themselves survive this call; only the pages are deleted.
    if (auto* callback = getLayerCallback(); callback != nullptr && callback->releasesActiveToolWithUI())
        for (auto* tool : tools)
            if (tool->isToolActive())
                callback->activateTool (nullptr);

    deleteTabPages();
    // These pointers are borrowed, so clearing deletes nothing; it stops updateUI from reaching
    // widgets of the released panel.
    updateComponents.clear();
}

void Layer::addTool (SxTool* tool)
{
    // The current tool becomes the first in the list, not the new one: adding B after A leaves A
    // current, even if another tool had been made current in between.
    tools.push_back (tool);
    currentTool = tools.front();
}

void Layer::removeTool (SxTool* tool)
{
    // Only takes the tool out of the list; it is neither deactivated nor deleted here.
    std::erase (tools, tool);
    currentTool = tools.empty() ? nullptr : tools.front();
}

juce::Component* Layer::createTools()
{
    for (auto* addon : getAddons())
        addon->createUI (this);

    return nullptr;
}

void Layer::setCurrentTool (SxTool* tool)
{
    // The owner leaves an already active tool as it is.
    if (auto* callback = getLayerCallback())
        callback->activateTool (tool);

    currentTool = tool;
}

void Layer::addAddon (AddonCallback* addon)
{
    const std::scoped_lock lock (fieldLock);
    addOns.push_back (addon);
}

void Layer::removeAddon (AddonCallback* addon)
{
    const std::scoped_lock lock (fieldLock);
    if (const auto it = std::find (addOns.begin(), addOns.end(), addon); it != addOns.end())
        addOns.erase (it);
}

std::vector<AddonCallback*> Layer::getAddons() const
{
    // Returns a copy so that callers can loop over it without holding fieldLock. An add-on may
    // then call addAddon or removeAddon from inside the loop without deadlocking or upsetting the
    // iteration.
    const std::scoped_lock lock (fieldLock);
    return addOns;
}

//==============================================================================
void Layer::createUI()
{
    // Controls are components: layers built on the preview thread never make them.
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    deleteTools();
    createTabPages();
}

void Layer::createTabPages()
{
    // The default page count of 0 still gives one page. With a count of 3, pages named 0, 1 and 2
    // are made and only page 0 starts visible.
    const int count = juce::jmax (1, getTabPageCount());

    for (int k = 0; k < count; ++k)
    {
        auto* page = new SxMainTabComponent (false, getTabPageFlag());
        page->setName (juce::String (k));
        tabPages.push_back (page);
        page->setBounds (0, 0, 256, 1000);
        page->setVisible (k == 0);
    }
}

void Layer::updateUI()
{
    for (auto* page : tabPages)
        page->update();

    for (auto* component : updateComponents)
        component->update();

    for (auto* addon : getAddons())
        addon->updateUI();
}

void Layer::settingsChanged()
{
    if (auto* callback = getLayerCallback())
        callback->layerSettingsChanged();
}

SxTool* Layer::getDefaultTool()
{
    auto* callback = getLayerCallback();
    return callback != nullptr ? callback->getPanTool() : nullptr;
}

bool Layer::hasStoredPresets() const
{
    return corvane::hasStoredPresets (corvane::getEffectPresetFolder (getEffectName()));
}

//==============================================================================
void Layer::saveSettings (SxPropertySet& set, const LayerSettingsOptions& options)
{
    for (auto* addon : getAddons())
        addon->saveSettings (set, options);

    // Stores the raw name, not getLayerName, so an unnamed layer stays unnamed in the set instead
    // of having its type name fixed as a custom one. The lambda holds the lock only while copying
    // the string.
    set.setString ("layerName", [this]
                   {
                       const std::scoped_lock lock (fieldLock);
                       return layerName; }());
    set.setFloat ("layerOpacity", getOpacity());
    set.setBool ("visible", isVisible());
}

void Layer::loadSettings (const SxPropertySet& set, const LayerSettingsOptions& options)
{
    dropScratchImage();

    for (auto* addon : getAddons())
        addon->loadSettings (set, options);

    // Missing keys give an empty name, full opacity and a visible layer; with an empty name,
    // getLayerName falls back to the type name.
    setLayerName (set.getValue ("layerName", {}));
    setOpacity ((float) set.getDoubleValue ("layerOpacity", 1.0));
    setVisible (set.getIntValue ("visible", 1) != 0);
    setNeedsRender (true);
}

void Layer::copyFrom (Layer& source)
{
    // Copying goes through a property set, so what saveSettings and loadSettings leave out is not
    // carried over unless it is assigned separately below.
    const LayerSettingsOptions options { false, false, true };
    SxPropertySet copy;
    source.saveSettings (copy, options);

    const auto sourceSubs = source.getSubLayers();
    copy.setInt ("SubLayerCount", (int) sourceSubs.size());
    for (size_t j = 0; j < sourceSubs.size(); ++j)
    {
        // Each sub-layer gets a pair of keys ending in its index, so the first uses
        // SubLayerClassNameSub0 and SubLayerEffectDictionarySub0. The loading loop below rebuilds
        // the same keys.
        copy.setString ("SubLayerClassNameSub" + juce::String ((int) j), sourceSubs[j]->getClassName());
        SxPropertySet subSet;
        sourceSubs[j]->saveSettings (subSet, options);
        copy.setPropertySet ("SubLayerEffectDictionarySub" + juce::String ((int) j), subSet);
    }

    setSelected (false);
    setNeedsRender (true);
    includeInPresets = source.includeInPresets;
    setManager (source.getManager());
    setLayerCallback (source.getLayerCallback());

    loadSettings (copy, options);

    const auto count = corvane::readStoredCount (copy, "SubLayerCount");
    for (int j = 0; j < count; ++j)
    {
        auto sub = corvane::createLayerByClassName (copy.getValue ("SubLayerClassNameSub" + juce::String (j), {}));
        if (sub == nullptr)
            continue;

        // The parent is set before the settings are loaded, so a sub-layer's loadSettings can
        // already reach it.
        sub->setParent (this);
        const auto subSet = corvane::readXmlTextSet (copy, "SubLayerEffectDictionarySub" + juce::String (j));
        if (! subSet.has_value())
            continue;

        sub->loadSettings (*subSet, options);
        sub->setManager (getManager());
        sub->setSelected (false);
        sub->setNeedsRender (true);
        // Ownership passes from the unique_ptr to the sub-layer list here; a sub-layer skipped
        // earlier in the loop is deleted by the unique_ptr.
        addSubLayer (sub.release());
    }
}

//==============================================================================
void Layer::imageChanged (SxImageRgbaBytes* picture, bool resetToDefaults)
{
    dropScratchImage();

    // Add-ons are told after the scratch buffer is dropped but before the output is, so their
    // handlers run ahead of the output's release.
    for (auto* addon : getAddons())
        addon->imageChanged (picture, resetToDefaults);

    releaseOutputImage();
}

void Layer::dropCachedImages()
{
    dropScratchImage();
    releaseOutputImage();
}

void Layer::mapGeometry (SxImageRgbaBytes* from, SxImageRgbaBytes* to)
{
    for (auto* addon : getAddons())
        addon->mapGeometry (from, to);
}

void Layer::unmapGeometry (SxImageRgbaBytes* from, SxImageRgbaBytes* to)
{
    for (auto* addon : getAddons())
        addon->unmapGeometry (from, to);
}

void Layer::layerChanged (const SxPixelRect* region)
{
    // Without a manager there is nobody to ask for a render, so the layer only marks itself and
    // its sub-layers.
    auto* owner = getManager();
    if (owner == nullptr)
    {
        setNeedsRender (true);
        return;
    }

    if (region == nullptr)
    {
        owner->invalidateFrom (this, true);
        return;
    }

    owner->invalidateFrom (this, false);
    owner->notifyChanged (region);
}

void Layer::setNeedsRender (bool shouldRender)
{
    needsRenderFlag.store (shouldRender);

    // Walks a copy of the list, so this layer's lock is free while each sub-layer takes its own;
    // the mark travels down through nested sub-layers in the same way.
    for (auto* sub : getSubLayers())
        sub->setNeedsRender (shouldRender);
}

//==============================================================================
void Layer::render (const LayerRenderRequest& renderRequest)
{
    // Add-ons run before the output is prepared, so during their render the output may be absent
    // or still have the size of the previous pass.
    for (auto* addon : getAddons())
        addon->render (renderRequest);

    prepareOutputImage (renderRequest);
}

SxImageRgbaBytes* Layer::getRenderedImage (LayerRenderRequest& renderRequest)
{
    // The hold has to come first: from here on, a drop from another thread is postponed, so the
    // returned pointer is not freed by one before the hold ends. Dropping stale buffers next stops
    // an outdated output from passing as the cache.
    const ScopedRenderHold hold (*this);
    dropStaleBuffers();

    const auto* input = renderRequest.inputImage;
    const bool marked = takeNeedsRender();

    // The cache counts only if the layer was unmarked and the sizes match. A 400 x 300 output is
    // rendered again for an 800 x 600 input, and a null input never uses the cache.
    if (! marked && outputImage != nullptr && input != nullptr
        && outputImage->getWidth() == input->getWidth()
        && outputImage->getHeight() == input->getHeight())
        return outputImage.get();

    try
    {
        render (renderRequest);
    }
    catch (...)
    {
        // The output is half done: the next pass renders this layer again.
        setNeedsRender (true);
        throw;
    }
    return outputImage.get();
}

void Layer::prepareOutputImage (const LayerRenderRequest& renderRequest)
{
    prepareBuffer (outputImage, renderRequest);
}

void Layer::prepareWorkImage (const LayerRenderRequest& renderRequest)
{
    prepareBuffer (workImage, renderRequest);
}

void Layer::prepareScratchImage (const LayerRenderRequest& renderRequest)
{
    prepareBuffer (scratchImage, renderRequest);
}

juce::Point<int> Layer::getOutputImageSize() const
{
    const std::scoped_lock lock (fieldLock);
    return outputImage != nullptr ? juce::Point<int> (outputImage->getWidth(), outputImage->getHeight()) : juce::Point<int>();
}

void Layer::releaseOutputImage()
{
    dropBuffer (outputImage, outputStale);
}

void Layer::releaseWorkImage()
{
    dropBuffer (workImage, workStale);
}

void Layer::dropScratchImage()
{
    dropBuffer (scratchImage, scratchStale);
}

//==============================================================================
void Layer::repaintRegion (float x1, float y1, float x2, float y2, bool flag)
{
    if (auto* callback = getLayerCallback())
        callback->renderRegionNow (x1, y1, x2, y2, flag);
}

void Layer::repaintAll (bool flag)
{
    int width = 0, height = 0;
    {
        // The size is read under the lock because a render may swap the buffer; the scope closes
        // before the owner is called.
        const std::scoped_lock lock (fieldLock);
        if (outputImage == nullptr)
            return;

        width = outputImage->getWidth();
        height = outputImage->getHeight();
    }
    // The region uses inclusive corners, so a 640 x 480 output gives 0, 0 to 639, 479.
    repaintRegion (0.0f, 0.0f, (float) (width - 1), (float) (height - 1), flag);
}

//==============================================================================
void Layer::addSubLayer (Layer* layer)
{
    const std::scoped_lock lock (fieldLock);
    subLayers.push_back (layer);
}

void Layer::insertSubLayer (int index, Layer* layer)
{
    const std::scoped_lock lock (fieldLock);
    // With three sub-layers, index 0 inserts at position 1, index -1 puts the layer first, and
    // index 9 is clamped to 3, the end.
    const auto position = std::clamp (index + 1, 0, (int) subLayers.size());
    subLayers.insert (subLayers.begin() + position, layer);
}

void Layer::removeSubLayer (Layer* layer)
{
    // Ownership goes back to the caller when the layer is found; a layer that is not in the list
    // changes nothing.
    const std::scoped_lock lock (fieldLock);
    if (const auto it = std::find (subLayers.begin(), subLayers.end(), layer); it != subLayers.end())
        subLayers.erase (it);
}

std::vector<Layer*> Layer::getSubLayers() const
{
    const std::scoped_lock lock (fieldLock);
    return subLayers;
}

void Layer::mapSubLayerGeometry (SxImageRgbaBytes* from, SxImageRgbaBytes* to)
{
    for (auto* sub : getSubLayers())
        sub->mapGeometry (from, to);
}

void Layer::unmapSubLayerGeometry (SxImageRgbaBytes* from, SxImageRgbaBytes* to)
{
    for (auto* sub : getSubLayers())
        sub->unmapGeometry (from, to);
}

void Layer::forwardToSubLayers (const std::vector<float>& values, SxImageRgbaBytes* image)
{
    for (auto* sub : getSubLayers())
        sub->receiveFromParent (values, image);
}

void Layer::forwardRegionToSubLayers (SxImageRgbaBytes* image, float x1, float y1, float x2, float y2)
{
    for (auto* sub : getSubLayers())
        if (sub->isVisible())
            sub->receiveRegionFromParent (image, x1, y1, x2, y2);
}

void Layer::forwardRegionToSubLayersEx (SxImageRgbaBytes* image, float x1, float y1, float x2, float y2, bool flag)
{
    for (auto* sub : getSubLayers())
        if (sub->isVisible())
            sub->receiveRegionFromParentEx (image, x1, y1, x2, y2, flag);
}

//==============================================================================
void Layer::controlChanged (juce::Component* source)
{
    for (auto* addon : getAddons())
        addon->controlChanged (source);
}

void Layer::startTimer (int timerId, int intervalMs)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    // The qualified name is needed because this method hides the base one; an unqualified call
    // would recurse.
    juce::MultiTimer::startTimer (timerId, intervalMs);
}

//==============================================================================
void Layer::beginRenderHold()
{
    const std::scoped_lock lock (fieldLock);
    const auto self = std::this_thread::get_id();

    // One manager renders a layer at a time; a second thread here is a caller's fault.
    jassert (renderHolds == 0 || holdingThread == self);

    // Holds nest on one thread, as when a render asks the same layer for its image again; only the
    // outermost records the thread.
    if (renderHolds++ == 0)
        holdingThread = self;
}

void Layer::endRenderHold()
{
    const std::scoped_lock lock (fieldLock);
    jassert (renderHolds > 0);
    // Stale flags are left set here, so a postponed drop waits for the next getRenderedImage. The
    // old holdingThread value does no harm, since it is consulted only while the count is above
    // zero.
    --renderHolds;
}

bool Layer::mayDropBuffersNow() const noexcept
{
    return renderHolds == 0 || holdingThread == std::this_thread::get_id();
}

void Layer::dropBuffer (Buffer& buffer, bool& staleFlag)
{
    // Declared outside the locked scope so that the picture is released after fieldLock is free,
    // which keeps the time under the lock short.
    Buffer dropped;
    {
        const std::scoped_lock lock (fieldLock);
        if (mayDropBuffersNow())
        {
            dropped.swap (buffer);
            staleFlag = false;
        }
        else
        {
            staleFlag = true;
        }
    }
}

void Layer::dropStaleBuffers()
{
    // Declared before the lock, these are destroyed after it, so the old pictures are released
    // with fieldLock already free.
    Buffer output, work, scratch;
    const std::scoped_lock lock (fieldLock);

    if (std::exchange (outputStale, false))
        output.swap (outputImage);
    if (std::exchange (workStale, false))
        work.swap (workImage);
    if (std::exchange (scratchStale, false))
        scratch.swap (scratchImage);
}

void Layer::prepareBuffer (Buffer& buffer, const LayerRenderRequest& renderRequest)
{
    const auto* input = renderRequest.inputImage;
    const int width = input != nullptr ? input->getWidth() : 0;
    const int height = input != nullptr ? input->getHeight() : 0;

    // A buffer of the right size is kept along with its present pixels; nothing is cleared on this
    // path.
    if (buffer != nullptr && width > 0 && height > 0
        && buffer->getWidth() == width && buffer->getHeight() == height)
        return;

    // Throws without memory for it: a pass without its buffer fails the render.
    Buffer fresh;
    if (width > 0 && height > 0)
        fresh.reset (new SxImageRgbaBytes (width, height));

    const std::scoped_lock lock (fieldLock);
    buffer.swap (fresh);
}

void Layer::storeRenderRequest (const LayerRenderRequest& newRequest)
{
    const std::scoped_lock lock (fieldLock);
    lastRequest = newRequest;
}

SxImageRgbaBytes* Layer::detachOutputImage()
{
    const std::scoped_lock lock (fieldLock);
    // A pending drop was meant for the picture leaving now; left set, it would discard the next
    // output instead. With outputImage null afterwards, the size check in getRenderedImage cannot
    // find a cache and renders again.
    outputStale = false;
    return outputImage.release();
}

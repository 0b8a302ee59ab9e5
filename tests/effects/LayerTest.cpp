/*
 * Checks how a layer keeps its rendered picture until something makes it stale, stores its
 * settings, and passes calls on to sub-layers, addons and its owner. StepLayer turns rendering
 * into numbers: its red output is the input doubled plus step and gain, and a counter shows
 * whether a request rendered or returned the held picture. Forwarded calls are seen through
 * recording classes that append to a list, so arrival and order can both be compared. Owners,
 * counters and logs are declared before the layers that refer to them, because they must outlive
 * those layers.
 */
#include "LayerTestSupport.h"

#include "effects/AddonCallback.h"

#include <gtest/gtest.h>

namespace
{
using namespace corvane::test;

TEST (LayerTest, FreshLayerDefaults)
{
    Layer layer;
    EXPECT_TRUE (layer.needsRender());
    EXPECT_TRUE (layer.isVisible());
    EXPECT_FALSE (layer.isSelected());
    EXPECT_FLOAT_EQ (layer.getOpacity(), 1.0f);
    EXPECT_EQ (layer.getLayerName(), "Layer");
    EXPECT_EQ (layer.getClassName(), "Layer");
    EXPECT_EQ (layer.getCurrentTabIndex(), 0);
}

TEST (LayerTest, SettingsRoundTripAndDefaults)
{
    Layer source;
    source.setLayerName ("Sky");
    source.setOpacity (0.25f);
    source.setVisible (false);

    SxPropertySet set;
    source.saveSettings (set, {});
    EXPECT_EQ (set.getValue ("layerName"), "Sky");
    EXPECT_EQ (set.getValue ("layerOpacity"), "0.25");
    EXPECT_EQ (set.getValue ("visible"), "0");

    Layer loaded;
    // A fresh layer already needs rendering, so the mark is cleared first; otherwise the last
    // check could not show that loadSettings sets it.
    loaded.setNeedsRender (false);
    loaded.loadSettings (set, {});
    EXPECT_EQ (loaded.getLayerName(), "Sky");
    EXPECT_FLOAT_EQ (loaded.getOpacity(), 0.25f);
    EXPECT_FALSE (loaded.isVisible());
    EXPECT_TRUE (loaded.needsRender());

    // Missing keys take the defaults.
    loaded.loadSettings (SxPropertySet(), {});
    EXPECT_EQ (loaded.getLayerName(), "Layer");
    EXPECT_FLOAT_EQ (loaded.getOpacity(), 1.0f);
    EXPECT_TRUE (loaded.isVisible());
}

TEST (LayerTest, CachedOutputIsReusedUntilMarkedOrResized)
{
    StepLayer layer (5);
    auto small = makePicture (4, 3, 10);
    auto large = makePicture (6, 2, 10);

    LayerRenderRequest request;
    request.inputImage = small.get();
    auto* first = layer.getRenderedImage (request);
    auto* second = layer.getRenderedImage (request);
    ASSERT_NE (first, nullptr);
    // Equal pointers and a count of 1 together show that the second request returned the held
    // picture without rendering.
    EXPECT_EQ (first, second);
    EXPECT_EQ (layer.renders.load(), 1);
    EXPECT_FALSE (layer.needsRender());
    // The last pixel of the 4 x 3 picture: 10 * 2 + step 5 + gain 0 = 25.
    EXPECT_EQ (first->getPixel (3, 2).r, 25);

    // The layer is no longer marked here, so the new input size alone has to cause this render.
    // The earlier output pointers are not used again after it.
    request.inputImage = large.get();
    auto* resized = layer.getRenderedImage (request);
    EXPECT_EQ (layer.renders.load(), 2);
    EXPECT_EQ (resized->getWidth(), 6);
    EXPECT_EQ (resized->getHeight(), 2);

    layer.invalidate();
    layer.getRenderedImage (request);
    EXPECT_EQ (layer.renders.load(), 3);
}

TEST (LayerTest, BaseLayerRendersZeroPictureOfInputSize)
{
    Layer layer;
    auto picture = makePicture (3, 2, 200);
    LayerRenderRequest request;
    request.inputImage = picture.get();

    auto* output = layer.getRenderedImage (request);
    ASSERT_NE (output, nullptr);
    EXPECT_EQ (output->getWidth(), 3);
    EXPECT_EQ (output->getHeight(), 2);
    // The input is filled with red 200, so a default pixel here shows that the base layer copies
    // nothing from its input.
    EXPECT_EQ (output->getPixel (2, 1), SxRgbaPixel());

    request.inputImage = nullptr;
    // Marks the layer so that the picture held from the 3 x 2 request cannot answer this one. With
    // no input there is no size to render at, and the result is null.
    layer.invalidate();
    EXPECT_EQ (layer.getRenderedImage (request), nullptr);
}

TEST (LayerTest, DroppedImagesRenderAgain)
{
    StepLayer layer;
    auto picture = makePicture (2, 2, 1);
    LayerRenderRequest request;
    request.inputImage = picture.get();

    layer.getRenderedImage (request);
    layer.dropCachedImages();
    EXPECT_FALSE (layer.holdsOutput());
    layer.getRenderedImage (request);
    // A changed input picture drops the held output just as dropCachedImages does. The three
    // requests therefore render three times, although input size and settings stay the same.
    layer.imageChanged (picture.get(), false);
    EXPECT_FALSE (layer.holdsOutput());
    layer.getRenderedImage (request);
    EXPECT_EQ (layer.renders.load(), 3);
}

TEST (LayerTest, NeedsRenderReachesSubLayers)
{
    Layer parent;
    auto* sub = new StepLayer();
    parent.addSubLayer (sub);

    // The sub-layer starts out marked, so clearing it through the parent shows that false is
    // handed down as well as true.
    parent.setNeedsRender (false);
    EXPECT_FALSE (sub->needsRender());
    parent.setNeedsRender (true);
    EXPECT_TRUE (sub->needsRender());
}

TEST (LayerTest, SubLayerInsertAndRemove)
{
    Layer parent;
    auto* a = new Layer();
    auto* b = new Layer();
    auto* c = new Layer();
    parent.addSubLayer (a);
    parent.addSubLayer (b);
    parent.insertSubLayer (0, c); // after position 0
    // The index names the layer to insert behind, not the slot to take: inserting at 0 gives a, c,
    // b, not c, a, b.
    EXPECT_EQ (parent.getSubLayers(), (std::vector<Layer*> { a, c, b }));

    parent.removeSubLayer (c);
    parent.removeSubLayer (c); // absent: nothing
    EXPECT_EQ (parent.getSubLayers(), (std::vector<Layer*> { a, b }));
    // Removing a sub-layer does not delete it. The test owns c from here on and frees it at the
    // end of the scope; the second removal above relied on the pointer still being valid.
    const std::unique_ptr<Layer> removed (c);
}

namespace
{
    // Records what its parent forwards to it.
    class ReceivingLayer : public Layer
    {
    public:
        // Writes down the number of values and whether a picture came along, so { 0.5, 2.0 } with
        // a picture reads "values 2 image".
        void receiveFromParent (const std::vector<float>& values, SxImageRgbaBytes* image) override
        {
            received.push_back ("values " + juce::String ((int) values.size()) + (image != nullptr ? " image" : ""));
        }

        void receiveRegionFromParent (SxImageRgbaBytes*, float x1, float y1, float x2, float y2) override
        {
            received.push_back ("region " + juce::String (x1) + " " + juce::String (y1) + " " + juce::String (x2) + " " + juce::String (y2));
        }

        // Keeps just the first and last coordinate, so 5, 6, 7, 8 reads "regionEx 5 8"; swapped
        // ends would show up in the text.
        void receiveRegionFromParentEx (SxImageRgbaBytes*, float x1, float, float, float y2, bool flag) override
        {
            received.push_back ("regionEx " + juce::String (x1) + " " + juce::String (y2) + (flag ? " flag" : ""));
        }

        std::vector<juce::String> received;
    };
} // namespace

TEST (LayerTest, ForwardersReachSubLayersAndRegionsOnlyVisibleOnes)
{
    Layer parent;
    auto* shown = new ReceivingLayer();
    auto* hidden = new ReceivingLayer();
    hidden->setVisible (false);
    parent.addSubLayer (shown);
    parent.addSubLayer (hidden);

    SxImageRgbaBytes picture (4, 3);
    // Plain values go to hidden sub-layers too, so both receivers log this call. The two region
    // calls below skip a hidden one, which therefore ends with a single entry.
    parent.forwardToSubLayers ({ 0.5f, 2.0f }, &picture);
    parent.forwardRegionToSubLayers (&picture, 1.0f, 2.0f, 3.0f, 4.0f);
    parent.forwardRegionToSubLayersEx (&picture, 5.0f, 6.0f, 7.0f, 8.0f, true);

    EXPECT_EQ (shown->received, (std::vector<juce::String> { "values 2 image", "region 1 2 3 4", "regionEx 5 8 flag" }));
    EXPECT_EQ (hidden->received, (std::vector<juce::String> { "values 2 image" }));

    // Without sub-layers, and on a layer that does not receive, nothing happens.
    Layer plain;
    plain.forwardRegionToSubLayers (&picture, 0.0f, 0.0f, 1.0f, 1.0f);
    // A base Layer as the receiver covers the default versions of the receive methods, which have
    // to accept an empty list and a null picture.
    plain.addSubLayer (new Layer());
    plain.forwardToSubLayers ({}, nullptr);
    plain.forwardRegionToSubLayersEx (nullptr, 0.0f, 0.0f, 1.0f, 1.0f, false);
}

TEST (LayerTest, RepaintAllNeedsAnOutput)
{
    RecordingOwner owner;
    StepLayer layer;
    layer.setLayerCallback (&owner);

    // Nothing has been rendered yet, so there is no picture whose area could be reported and the
    // owner must not be called.
    layer.repaintAll (true);
    EXPECT_TRUE (owner.regionRenders.empty());

    auto picture = makePicture (5, 4, 0);
    LayerRenderRequest request;
    request.inputImage = picture.get();
    layer.getRenderedImage (request);
    layer.repaintAll (true);

    ASSERT_EQ (owner.regionRenders.size(), 1u);
    // The region runs from the first to the last pixel, both included: a picture 5 wide and 4 high
    // gives 0, 0 to 4, 3.
    EXPECT_EQ (owner.regionRenders[0].region, SxPixelRect (0.0f, 0.0f, 4.0f, 3.0f));
    EXPECT_TRUE (owner.regionRenders[0].flag);
}

TEST (LayerTest, SettingsChangedReachesTheOwner)
{
    RecordingOwner owner;
    Layer layer;
    layer.settingsChanged(); // no owner: nothing
    layer.setLayerCallback (&owner);
    layer.settingsChanged();
    // A count of 1 and not 2: the call made before the owner was set is dropped, not delivered
    // later.
    EXPECT_EQ (owner.settingsChanges.load(), 1);
}

//==============================================================================
class CountingAddon : public AddonCallback
{
public:
    // Passing the owner to the base constructor is what enters the addon in the layer's list; the
    // tests make no separate call for it. The counter and the log are held by reference and must
    // outlive the addon, whose destructor still writes to the counter.
    CountingAddon (Layer* owner, int& destroyedCount, std::vector<juce::String>& callLog)
        : AddonCallback (owner), destroyed (destroyedCount), log (callLog)
    {
    }

    ~CountingAddon() override { ++destroyed; }

    void controlChanged (juce::Component*) override { log.push_back ("control"); }
    void createUI (Layer*) override { log.push_back ("createUI"); }
    void loadSettings (const SxPropertySet& set, const LayerSettingsOptions&) override { log.push_back ("load " + set.getValue ("addon")); }
    // Writes its value without logging. A test that saves before it loads therefore finds "load
    // kept" as the first log entry.
    void saveSettings (SxPropertySet& set, const LayerSettingsOptions&) override { set.setString ("addon", "kept"); }
    void imageChanged (SxImageRgbaBytes*, bool) override { log.push_back ("image"); }
    void releaseUI() override { log.push_back ("release"); }
    void mapGeometry (SxImageRgbaBytes*, SxImageRgbaBytes*) override { log.push_back ("map"); }
    void unmapGeometry (SxImageRgbaBytes*, SxImageRgbaBytes*) override { log.push_back ("unmap"); }
    void render (const LayerRenderRequest&) override { log.push_back ("render"); }

private:
    int& destroyed;
    std::vector<juce::String>& log;
};

TEST (LayerTest, DeletingALayerDeletesEachAddonOnce)
{
    int destroyed = 0;
    std::vector<juce::String> log;

    auto layer = std::make_unique<Layer>();
    // The layer owns addons made this way, which is why the returned pointers are not kept.
    new CountingAddon (layer.get(), destroyed, log);
    new CountingAddon (layer.get(), destroyed, log);
    new CountingAddon (layer.get(), destroyed, log);
    EXPECT_EQ (layer->getAddons().size(), 3u);

    // A deleted addon takes itself out of its host's list, so that list can shrink while the layer
    // deletes its addons. With three of them, a skipped or twice deleted entry changes the count.
    layer.reset();
    EXPECT_EQ (destroyed, 3);
}

TEST (LayerTest, DeletedAddonLeavesItsHost)
{
    int destroyed = 0;
    std::vector<juce::String> log;
    Layer layer;
    auto addon = std::make_unique<CountingAddon> (&layer, destroyed, log);
    ASSERT_EQ (layer.getAddons().size(), 1u);

    // The addon goes first here. It has to leave the list, or the layer's own destructor would
    // later delete it a second time.
    addon.reset();
    EXPECT_TRUE (layer.getAddons().empty());
    EXPECT_EQ (destroyed, 1);
}

TEST (LayerTest, LayerDrivesItsAddons)
{
    int destroyed = 0;
    std::vector<juce::String> log;
    Layer layer;
    new CountingAddon (&layer, destroyed, log);

    SxPropertySet set;
    layer.saveSettings (set, {});
    EXPECT_EQ (set.getValue ("addon"), "kept");

    auto picture = makePicture (2, 2, 0);
    LayerRenderRequest request;
    request.inputImage = picture.get();

    layer.loadSettings (set, {});
    layer.getRenderedImage (request);
    layer.controlChanged (nullptr);
    // The addon hears createTools as createUI; the other calls reach it under the same name.
    layer.createTools();
    layer.imageChanged (picture.get(), false);
    layer.mapGeometry (picture.get(), picture.get());
    layer.unmapGeometry (picture.get(), picture.get());
    layer.releaseUI();

    EXPECT_EQ (log, (std::vector<juce::String> { "load kept", "render", "control", "createUI", "image", "map", "unmap", "release" }));
}

//==============================================================================
TEST (LayerTest, CopyFromTakesSettingsAndSubLayers)
{
    // Makes StepLayer known to the layer factory before the copy. Calling it from several tests is
    // harmless, since the registration runs inside call_once.
    registerTestLayerClasses();

    StepLayer source;
    source.setLayerName ("Original");
    source.gain = 4.0f;
    // Selection belongs to the one layer and is not copied, while the preset flag set next to it
    // is.
    source.setSelected (true);
    source.setIncludedInPresets (false);
    auto* sub = new StepLayer();
    sub->gain = 7.0f;
    source.addSubLayer (sub);

    StepLayer copy;
    // The target already has a sub-layer, to show that copying appends: its own one keeps position
    // 0 and the copied one follows.
    auto* ownSub = new StepLayer();
    copy.addSubLayer (ownSub);
    copy.copyFrom (source);

    EXPECT_EQ (copy.getLayerName(), "Original");
    EXPECT_FLOAT_EQ (copy.gain.load(), 4.0f);
    EXPECT_FALSE (copy.isSelected());
    EXPECT_FALSE (copy.isIncludedInPresets());
    EXPECT_TRUE (copy.needsRender());

    const auto subs = copy.getSubLayers();
    ASSERT_EQ (subs.size(), 2u);
    EXPECT_EQ (subs[0], ownSub);
    ASSERT_EQ (subs[1]->getClassName(), "StepLayer");
    // The cast is valid because the class name was asserted just above. Gain 7 shows that the
    // sub-layer's settings came along, not just its class.
    EXPECT_FLOAT_EQ (static_cast<StepLayer*> (subs[1])->gain.load(), 7.0f);
    EXPECT_EQ (subs[1]->getParent(), &copy);
}

} // namespace

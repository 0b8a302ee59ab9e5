#pragma once

#include "effects/Layer.h"
#include "effects/LayerFactory.h"
#include "effects/LayerManager.h"
#include "effects/StaticImageLayer.h"
#include "image/SxPropertySet.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace corvane::test
{
// A layer whose render is easy to follow: each output red byte is input * 2 + step,
// so the result tells which layers ran and in which order. Counts its renders and
// keeps its "gain" setting in a property set.
class StepLayer : public Layer
{
public:
    explicit StepLayer (int stepValue = 1, bool dependsOnBelow = true)
        : step (stepValue)
    {
        dependsOnLayersBelow = dependsOnBelow;
    }

    juce::String getClassName() const override { return "StepLayer"; }
    juce::String getTypeName() const override { return "Step"; }
    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<StepLayer>(); }

    void render (const LayerRenderRequest& request) override
    {
        renders.fetch_add (1);
        lastScale.store (request.scale);
        lastMayOverwrite.store (request.inputMayBeOverwritten);
        Layer::render (request);

        auto* output = getOutputImage();
        const auto* input = request.inputImage;
        if (output == nullptr || input == nullptr)
            return;

        const auto add = (std::uint8_t) (step + (int) gain.load());
        for (int y = 0; y < input->getHeight(); ++y)
        {
            const auto* in = input->getLinePointer (y);
            auto* out = output->getLinePointer (y);
            for (int x = 0; x < input->getWidth(); ++x)
            {
                out[x] = in[x];
                out[x].r = (std::uint8_t) (in[x].r * 2 + add);
            }
        }
    }

    void saveSettings (SxPropertySet& set, const LayerSettingsOptions& options) override
    {
        Layer::saveSettings (set, options);
        set.setFloat ("gain", gain.load());
    }

    void loadSettings (const SxPropertySet& set, const LayerSettingsOptions& options) override
    {
        Layer::loadSettings (set, options);
        gain.store ((float) set.getDoubleValue ("gain", 0.0));
    }

    bool holdsOutput() const { return getOutputImage() != nullptr; }
    void setDependsOnLayersBelow (bool shouldDepend) { dependsOnLayersBelow = shouldDepend; }

    int step;
    std::atomic<float> gain { 0.0f };
    std::atomic<int> renders { 0 };
    std::atomic<float> lastScale { 0.0f };
    std::atomic<bool> lastMayOverwrite { false };
};

// A second class for the factory, so that class changes can be told apart.
class OtherStepLayer : public StepLayer
{
public:
    juce::String getClassName() const override { return "OtherStepLayer"; }
    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<OtherStepLayer>(); }
};

// A render that waits in the middle until the test lets it go, with the layer's
// scratch and output buffers in use on both sides of the wait.
class BlockingLayer : public StepLayer
{
public:
    juce::String getClassName() const override { return "BlockingLayer"; }

    void render (const LayerRenderRequest& request) override
    {
        prepareScratchImage (request);
        auto* scratch = getScratchImage();
        StepLayer::render (request);
        auto* output = getOutputImage();

        if (blockRenders.load())
        {
            std::unique_lock lock (gateLock);
            entered = true;
            gate.notify_all();
            gate.wait (lock, [this]
                       { return released; });
            released = false;
            entered = false;
        }

        // Both buffers must still be alive here, whatever happened during the wait.
        if (scratch != nullptr)
            scratch->fill (SxRgbaPixel (1, 2, 3, 4));
        if (output != nullptr)
            output->getData()[0].a = 255;
    }

    std::atomic<bool> blockRenders { true };

    void waitUntilEntered()
    {
        std::unique_lock lock (gateLock);
        if (! gate.wait_for (lock, std::chrono::milliseconds (corvane::test::hangGuardMs), [this]
                             { return entered; }))
            ADD_FAILURE() << "no render entered the blocking layer";
    }

    void release()
    {
        const std::scoped_lock lock (gateLock);
        released = true;
        gate.notify_all();
    }

private:
    std::mutex gateLock;
    std::condition_variable gate;
    bool entered = false, released = false;
};

// Records what a stack reports to its owner.
class RecordingOwner : public LayerManagerCallback,
                       public LayerCallback
{
public:
    void layersChanged (bool showOverlay, const SxPixelRect* region) override
    {
        const std::scoped_lock lock (recordLock);
        changes.push_back ({ showOverlay, region != nullptr, region != nullptr ? *region : SxPixelRect() });
    }

    float getRenderScale() override { return scale; }
    int getMaxLayerCount() const override { return maxLayers; }
    void selectionChanged() override { selectionChanges.fetch_add (1); }
    void layerSettingsChanged() override { settingsChanges.fetch_add (1); }

    void renderRegionNow (float x1, float y1, float x2, float y2, bool flag) override
    {
        const std::scoped_lock lock (recordLock);
        regionRenders.push_back ({ flag, true, { x1, y1, x2, y2 } });
    }

    struct Change
    {
        bool flag = false;
        bool hasRegion = false;
        SxPixelRect region;
    };

    int getNumChanges()
    {
        const std::scoped_lock lock (recordLock);
        return (int) changes.size();
    }

    std::mutex recordLock;
    std::vector<Change> changes, regionRenders;
    std::atomic<int> selectionChanges { 0 }, settingsChanges { 0 };
    float scale = 1.0f;
    int maxLayers = 10;
};

inline corvane::Retained<SxImageRgbaBytes> makePicture (int width, int height, std::uint8_t red)
{
    corvane::Retained<SxImageRgbaBytes> picture (SxImageRgbaBytes::create (width, height));
    picture->fill (SxRgbaPixel (255, red, 20, 30));
    return picture;
}

// The test classes, registered once for the whole test program (the factory's
// prototype list lives as long as the process).
inline void registerTestLayerClasses()
{
    static StepLayer stepPrototype;
    static OtherStepLayer otherPrototype;
    static std::once_flag once;
    std::call_once (once, []
                    {
                        corvane::registerLayerPrototype (&stepPrototype);
                        corvane::registerLayerPrototype (&otherPrototype); });
}

} // namespace corvane::test

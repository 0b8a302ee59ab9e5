#pragma once

#include "app/CorvaneBWAppComponent.h"
#include "app/GenericAppDocument.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "effects/StaticImageLayer.h"
#include "framework_changes/ImageFormats.h"
#include "image/PictureLoading.h"
#include "platform/BufferRefusals.h"
#include "support/ImageFixtures.h"
#include "support/TempHome.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <vector>

namespace corvane::test
{
// An effect whose output is the inverted input plus a level, so the shown picture
// tells which settings it was rendered with. Counts its renders and keeps the scale
// it was last given; a render can be made slow to keep the render thread busy.
class InvertLayer : public Layer
{
public:
    juce::String getClassName() const override { return "InvertLayer"; }
    juce::String getTypeName() const override { return "Invert"; }
    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<InvertLayer>(); }
    // The tests install no presets.
    bool hasStoredPresets() const override { return true; }
    void randomizeParameters() override { randomized.fetch_add (1); }

    void render (const LayerRenderRequest& request) override
    {
        // As a render does when its memory cannot be had.
        if (request.fullResolution ? runsOutOfMemory.load() : previewRunsOutOfMemory.load())
            throw std::bad_alloc();

        const int blue = level.load();
        started.fetch_add (1);
        waitWhileHeld();

        Layer::render (request);
        auto* output = getOutputImage();
        const auto* input = request.inputImage;
        if (output == nullptr || input == nullptr)
            return;

        for (int y = 0; y < input->getHeight(); ++y)
        {
            const auto* in = input->getLinePointer (y);
            auto* out = output->getLinePointer (y);
            for (int x = 0; x < input->getWidth(); ++x)
                out[x] = SxRgbaPixel (in[x].a, (std::uint8_t) (255 - in[x].r), (std::uint8_t) (255 - in[x].g), (std::uint8_t) blue);
        }

        lastScale.store (request.scale);
        lastWidth.store (input->getWidth());
        renders.fetch_add (1);

        if (request.fullResolution && refusesBuffersAfterFullRender.load())
            refusalAfterFullRender.emplace (0);
    }

    // While held, a render waits after reading its settings (a thread asked to
    // stop goes on), so a test decides when a slow render ends.
    void hold()
    {
        const std::lock_guard<std::mutex> lock (gateLock);
        held = true;
    }

    void release()
    {
        {
            const std::lock_guard<std::mutex> lock (gateLock);
            held = false;
        }
        gateChanged.notify_all();
    }

    std::atomic<int> level { 0 }, started { 0 }, renders { 0 }, randomized { 0 }, lastWidth { 0 };
    std::atomic<float> lastScale { 0.0f };
    std::atomic<bool> runsOutOfMemory { false }, previewRunsOutOfMemory { false };
    // Memory runs out once a full-size render is done: every buffer asked for from then
    // on is refused, until the test resets the refusal (once the save has returned).
    std::atomic<bool> refusesBuffersAfterFullRender { false };
    std::optional<corvane::platform::ScopedBufferRefusal> refusalAfterFullRender;

private:
    void waitWhileHeld()
    {
        std::unique_lock<std::mutex> lock (gateLock);
        while (held && ! juce::Thread::currentThreadShouldExit())
            gateChanged.wait_for (lock, std::chrono::milliseconds (10));
    }

    std::mutex gateLock;
    std::condition_variable gateChanged;
    bool held = false;
};

// The product as shipped, with its three effects; alerts and the save chooser replaced.
struct ProductComponent : CorvaneBWAppComponent
{
    void showFailure (const juce::String&, const juce::String& message) override { failures.add (message); }
    juce::File chooseImageSaveFile (const juce::File&) override { return saveTarget; }

    juce::StringArray failures;
    juce::File saveTarget;
};

// The product's main component with the test effect and recorded alerts instead of
// message boxes.
class TestAppComponent : public CorvaneBWAppComponent
{
public:
    void createEffects() override
    {
        auto layer = std::make_unique<InvertLayer>();
        effect = layer.get();
        addEffect (std::move (layer));
    }

    void showFailure (const juce::String& title, const juce::String& message) override
    {
        failures.add (message);
        if (showsAlerts)
            CorvaneBWAppComponent::showFailure (title, message);
    }
    bool sharpensWorkingPicture() const override { return sharpens; }
    juce::File chooseImageSaveFile (const juce::File& suggested) override
    {
        suggestedSaveFile = suggested;
        return saveTarget;
    }

    InvertLayer* effect = nullptr;
    juce::StringArray failures;
    bool sharpens = false;
    // The alert panel shown too, for a test that answers it.
    bool showsAlerts = false;
    juce::File saveTarget, suggestedSaveFile;
};

// A window holding a component that has been through the settings step.
template <typename ComponentType>
struct SettledWindow
{
    SettledWindow()
        : window ("test", juce::Colours::black, juce::DocumentWindow::allButtons, true)
    {
        component.initialiseSettings();
        component.setSize (1000, 700);
        window.setContentNonOwned (&component, true);
        window.setVisible (true);
    }

    ~SettledWindow()
    {
        component.shutdown();
        window.clearContentComponent();
    }

    // Waits until no render runs.
    bool waitForRenders (int timeoutMs = 120000)
    {
        return runMessageLoopUntil ([this]
                                    { return ! component.isRendering(); },
                                    timeoutMs,
                                    "the render to end");
    }

    juce::DocumentWindow window;
    ComponentType component;
};

using TestWindow = SettledWindow<TestAppComponent>;
using ProductWindow = SettledWindow<ProductComponent>;

// A picture file of the given size: left half red, right half blue.
inline juce::File writePicture (const juce::File& file, int width, int height, const juce::NamedValueSet& properties = {})
{
    juce::Image image (juce::Image::RGB, width, height, false);
    image.clear ({ 0, 0, width / 2, height }, juce::Colours::red);
    image.clear ({ width / 2, 0, width - width / 2, height }, juce::Colours::blue);
    for (const auto& p : properties)
        image.getProperties()->set (p.name, p.value);

    file.deleteFile();
    juce::FileOutputStream out (file);
    if (file.hasFileExtension ("png"))
        PNGImageFormat().writeImageToStream (image, out);
    else
        JPEGImageFormat().writeImageToStream (image, out);
    return file;
}

// JPEGs whose frame header the decoder refuses, with what the window's alert says after
// the file's quoted name. A batch tells the same, but gives a reason of the file itself
// after the name and a colon.
struct RefusedJpegFrame
{
    const char* name;
    juce::MemoryBlock bytes;
    juce::String told;

    juce::String toldInABatch() const
    {
        const juce::String opening (" could not be opened. ");
        return told.startsWith (opening) ? ": " + told.substring (opening.length()) : told;
    }
};

inline std::vector<RefusedJpegFrame> refusedJpegFrames()
{
    const auto small = encodeJpeg (makeQuadrants (16, 16));
    return {
        { "no-width.jpg", withFrameSides (small, 0, 131), " could not be opened. It gives the picture's sides as 0 x 131 pixels: a picture needs at least one pixel each way." },
        { "no-height.jpg", withFrameSides (small, 257, 0), " could not be opened. It gives the picture's sides as 257 x 0 pixels: a picture needs at least one pixel each way." },
        { "widest.jpg", withFrameSides (small, 65535, 65535), " is larger than this program opens (65535 x 65535 pixels; at most 268,435,456 pixels, and 1,048,576 on a side)." },
        // Within the program's limits, past the JPEG library's.
        { "too-wide.jpg", withFrameSides (small, 65501, 16), " could not be opened. It is a JPEG of more than 65,500 pixels on a side (65501 x 16), which this program cannot read." },
        { "twelve-bit.jpg", flatGreyJpeg (8, 8, 12), " could not be opened. It is a JPEG of 12-bit samples, which this program cannot read." },
    };
}

} // namespace corvane::test

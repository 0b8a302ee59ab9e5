#pragma once

#include "effects/LayerCallbacks.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxPropertySet.h"
#include "image/SxSmartPtr.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

class Layer;
class PresetImageList;

namespace corvane
{
// What the thumbnail thread renders from, taken on the message thread when it starts:
// it reads nothing the message thread may change afterwards.
struct PresetThumbnailJob
{
    // The strip's sorted preset files.
    juce::Array<juce::File> presetFiles;
    // Presets that already have a preview on the current picture (full paths).
    juce::StringArray renderedPaths;
    // A new instance of the current effect: the class every preset is rendered with.
    std::unique_ptr<Layer> effect;
    // The working picture, shared; the thread makes its own small copy.
    Retained<SxImageRgbaBytes> picture;
    // The multi-layer configuration: each preset becomes a layer stack of its own,
    // layer presets included.
    bool multiLayer = false;
};

// The side of the square the thumbnails are rendered at, and the scale that goes
// with it (the larger side over 1024).
constexpr int presetThumbnailSide = 300;
constexpr float presetThumbnailScale = (float) presetThumbnailSide / 1024.0f;

// A preset of a whole layer stack: the extension ".prel", or a file in a folder named
// "Layer_Presets".
bool isLayerPresetFile (const juce::File& file);
} // namespace corvane

// The owner of a thumbnail stack and of its layers: it answers with the thumbnail's
// source and scale, and ignores every notification, so nothing a thumbnail render
// calls reaches the main component from the worker.
class PresetRenderingLayerCallback : public LayerCallback,
                                     public LayerManagerCallback
{
public:
    PresetRenderingLayerCallback (float scale, SxImageRgbaBytes* source) : renderScale (scale), picture (source) {}

    SxImageRgbaBytes* getSourceImage() override { return picture; }
    SxImageRgbaBytes* getDisplayImage() override { return picture; }
    float getRenderScale() override { return renderScale; }

    const float renderScale;
    SxImageRgbaBytes* const picture;
};

// Renders the thumbnails of a preset folder from the current picture and hands each
// to the strip in a message of its own, which owns the picture. A message whose
// thread has been deleted since, or whose strip is gone, does nothing. At most one
// thread exists at a time; deleting it waits for the preset being rendered.
class RenderPresetImagePreviewsThread : public juce::Thread
{
public:
    RenderPresetImagePreviewsThread (corvane::PresetThumbnailJob job, PresetImageList* strip);
    ~RenderPresetImagePreviewsThread() override;

    void run() override;

    // Thumbnails handed to the message queue so far.
    int getPostedCount() const noexcept { return posted.load(); }

    // Whether messages of that generation may still deliver.
    static bool isLiveGeneration (juce::uint32 generation) noexcept;

private:
    void renderJob();
    void post (const juce::File& preset, corvane::Retained<SxImageRgbaBytes> thumbnail);

    corvane::PresetThumbnailJob job;
    // Made on the message thread; messages copy it and read it there only.
    const juce::Component::SafePointer<PresetImageList> strip;
    const juce::uint32 generation;
    std::atomic<int> posted { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenderPresetImagePreviewsThread)
};

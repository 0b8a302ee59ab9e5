#pragma once

#include "effects/AddonCallback.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxSmartPtr.h"
#include "library/tools/painting/SxBrushTool.h"

class SxSlider;

// Lets the user paint where an effect applies: one mask of the picture's size that a
// brush-on tool raises and a brush-off tool (erase mode) lowers, each tool with a size
// row and the Fill, Clear and Invert buttons (which leave this mask alone). The host
// blends its result with the unchanged picture through the mask with applyMask, on
// its rendering thread; the mask is guarded by the host's field lock for that.
class BrushAddon : public SxBrushToolCallback,
                   public AddonCallback
{
public:
    BrushAddon (Layer* host, bool startFull);
    ~BrushAddon() override;

    // Message thread; null before the first imageChanged.
    SxImageAlphaByte* getMask() override { return mask.get(); }
    std::mutex* getMaskLock() override;

    void controlChanged (juce::Component* source) override;
    void createUI (Layer* host) override;
    void loadSettings (const SxPropertySet&, const LayerSettingsOptions&) override {}
    void saveSettings (SxPropertySet&, const LayerSettingsOptions&) override {}
    // A new mask of the picture's size, all 0 (all 255 with startFull).
    void imageChanged (SxImageRgbaBytes* picture, bool resetToDefaults) override;
    // The tools belong to the host, which deletes them with its other tools.
    void releaseUI() override;
    void mapGeometry (SxImageRgbaBytes*, SxImageRgbaBytes*) override {}
    void unmapGeometry (SxImageRgbaBytes*, SxImageRgbaBytes*) override {}

    // '[' and ']' step the shared size; true when it changed.
    bool keyPressed (const juce::KeyPress& key);

    // Within the request's region the target becomes the request's input where the
    // mask is 0 and the overlay where it is 255; without an overlay nothing changes. A
    // mask of another size than the target is sampled at the size ratio. Any thread.
    void applyMask (const LayerRenderRequest& request, SxImageRgbaBytes* target, const SxImageRgbaBytes* overlay);

    // The size of every brush add-on's tools; it outlives them.
    inline static float sharedBrushSize = 120.0f;

    const bool startFull;
    SxBrushTool* brushOnTool = nullptr;
    SxBrushTool* brushOffTool = nullptr;
    SxSlider* brushOnSizeSlider = nullptr;
    SxSlider* brushOffSizeSlider = nullptr;

private:
    void showSize();

    corvane::Retained<SxImageAlphaByte> mask;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrushAddon)
};

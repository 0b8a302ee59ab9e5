/*
 * Keeps a paintable mask the size of the picture and blends an effect's result with its input
 * through it. createUI makes an on and an off brush with this object as their callback;
 * imageChanged replaces the mask and applyMask reads it while rendering, both under the host's
 * field lock. The brush size is one static value: sliders and keys change it, and showSize then
 * copies it to both tools and both sliders.
 */
#include "library/tools/addons/BrushAddon.h"

#include "effects/Layer.h"
#include "image/SxImageRgbaBytes.h"
#include "library/tools/addons/BrushToolPanels.h"
#include "widgets/SxSlider.h"

#include <utility>

namespace panels = corvane::brush_panels;

BrushAddon::BrushAddon (Layer* hostLayer, bool full) : AddonCallback (hostLayer), startFull (full)
{
}

BrushAddon::~BrushAddon() = default;

std::mutex* BrushAddon::getMaskLock()
{
    auto* hostLayer = getHost();
    // Null without a host; imageChanged and applyMask then go on with an empty lock that holds no
    // mutex.
    return hostLayer != nullptr ? &hostLayer->getFieldLock() : nullptr;
}

void BrushAddon::createUI (Layer* layer)
{
    if (layer == nullptr)
        return;

    const auto makeTool = [this, layer] (const juce::String& name, const panels::ToolImages& images, bool erase, const juce::String& bounds, const juce::String& tooltip)
    {
        auto* tool = new SxBrushTool (name, images.normal, images.over, images.down, erase);
        panels::placeTool (*layer, *tool, bounds, tooltip);
        tool->setBrushSoftness (0.2f);
        tool->callback = this;
        tool->hideMaskOverlay = true;
        return tool;
    };

    // The second tool starts at 48, so it overlaps the first, which is 50 wide, by two pixels.
    brushOnTool = makeTool ("brushOnTool", panels::brushOnImages(), false, "0, 0, left + 50, top + 27", panels::brushOnTooltip);
    brushOffTool = makeTool ("brushOffTool", panels::brushOffImages(), true, "48, 0, left + 50, top + 27", panels::brushOffTooltip);

    const auto sliders = panels::addPanelRows (*layer, *brushOnTool, *brushOffTool, sharedBrushSize, panels::sizeTooltip);
    brushOnSizeSlider = sliders.brushOn;
    brushOffSizeSlider = sliders.brushOff;

    brushOnTool->setBrushSize (sharedBrushSize);
    brushOffTool->setBrushSize (sharedBrushSize);
}

void BrushAddon::releaseUI()
{
    // The sliders live in the tools' panels and go with them.
    brushOnTool = brushOffTool = nullptr;
    brushOnSizeSlider = brushOffSizeSlider = nullptr;
}

void BrushAddon::controlChanged (juce::Component* source)
{
    auto* moved = dynamic_cast<juce::Slider*> (source);
    // A null source ends here too, as the cast gives null, before its name is read.
    if (moved == nullptr || source->getName() != "manualBrushSizeSlider")
        return;

    sharedBrushSize = (float) moved->getValue();
    showSize();
}

void BrushAddon::showSize()
{
    // Set silently, so that the change does not come back through controlChanged.
    for (auto* row : { brushOnSizeSlider, brushOffSizeSlider })
        if (row != nullptr)
            row->slider->setValue (sharedBrushSize, juce::dontSendNotification);

    for (auto* tool : { brushOnTool, brushOffTool })
        if (tool != nullptr)
            tool->setBrushSize (sharedBrushSize);
}

bool BrushAddon::keyPressed (const juce::KeyPress& key)
{
    // The range is the slider's: none before the panel exists.
    if (brushOnSizeSlider == nullptr || ! panels::stepSize (sharedBrushSize, *brushOnSizeSlider->slider, key))
        return false;

    showSize();
    return true;
}

void BrushAddon::imageChanged (SxImageRgbaBytes* picture, bool)
{
    corvane::Retained<SxImageAlphaByte> fresh;
    // Without a picture the mask becomes null, and applyMask then leaves the plain input in the
    // region.
    if (picture != nullptr && ! picture->isEmpty())
    {
        fresh.reset (SxImageAlphaByte::create (picture->getWidth(), picture->getHeight()));
        if (fresh != nullptr && startFull)
            fresh->fill (255);
    }

    {
        // A render may be reading the old mask.
        auto* lock = getMaskLock();
        const auto held = lock != nullptr ? std::unique_lock (*lock) : std::unique_lock<std::mutex>();
        // The new mask was filled before locking, and the old one, now in fresh, is let go at the
        // end of the function, after the lock. A waiting render is held up for the swap only.
        mask.swap (fresh);
    }

    if (brushOnTool != nullptr && brushOnTool->isToolActive())
        brushOnTool->updateCursor();
    else if (brushOffTool != nullptr && brushOffTool->isToolActive())
        brushOffTool->updateCursor();
}

void BrushAddon::applyMask (const LayerRenderRequest& request, SxImageRgbaBytes* target, const SxImageRgbaBytes* overlay)
{
    if (target == nullptr || target->isEmpty())
        return;

    auto region = request.region;
    // Corners are inclusive: a target 640 wide limits the region to 0 to 639. The region is a
    // copy, so the request stays as it was.
    corvane::clampRectToBounds (&region, 0.0f, 0.0f, (float) target->getWidth() - 1.0f, (float) target->getHeight() - 1.0f);

    if (overlay == nullptr)
        return;

    // The input goes in first, since the overlay is blended on top of it. The overlay must be
    // another image than the target, or this copy would overwrite it. No lock is needed yet, as
    // the mask is not read here.
    target->copyRect (request.inputImage, region.left, region.top, region.right, region.bottom, { region.left, region.top });

    auto* lock = getMaskLock();
    const auto held = lock != nullptr ? std::unique_lock (*lock) : std::unique_lock<std::mutex>();
    if (mask != nullptr)
        target->compositeThroughScaledMask (overlay, mask.get(), &region);
}

/*
 * Records brush painting as lists of points instead of pixels and turns the lists into a mask when
 * asked. Segments from either tool extend the current stroke and the pending points; completion
 * swaps both for one finished stroke, and drawStrokes stamps a snapshot of the lists. The stroke
 * data is shared between threads, so it is touched under the host layer's field lock, which is
 * released before drawing, calling the listener or notifying the host. Brush size and opacity are
 * static, so a change here reaches the other point-list add-ons too.
 */
#include "library/tools/addons/BrushPointListAddon.h"

#include "effects/BrushDabs.h"
#include "effects/Layer.h"
#include "image/SxImageAlphaByte.h"
#include "library/tools/addons/BrushToolPanels.h"
#include "library/tools/painting/PaintingSupport.h"
#include "widgets/SxSlider.h"
#include "widgets/ToolkitHost.h"

#include <algorithm>

namespace panels = corvane::brush_panels;

BrushPointListAddon::BrushPointListAddon (Layer* hostLayer, bool isFilled) : AddonCallback (hostLayer), filled (isFilled)
{
}

BrushPointListAddon::~BrushPointListAddon()
{
    // The cache is freed under the host's lock, so getHost must still give a living layer here, or
    // null.
    const auto lock = lockStrokes();
    cachedResult.reset();
}

std::unique_lock<std::mutex> BrushPointListAddon::lockStrokes() const
{
    // Without a host the returned lock owns no mutex and the caller runs unguarded. Keep the
    // result in a named variable: a discarded temporary would unlock at once.
    auto* hostLayer = getHost();
    return hostLayer != nullptr ? std::unique_lock (hostLayer->getFieldLock()) : std::unique_lock<std::mutex>();
}

void BrushPointListAddon::dropCachedResult()
{
    // Takes no lock itself, because std::mutex is not recursive and the callers already hold it.
    cachedResult.reset();
}

//==============================================================================
void BrushPointListAddon::drawStrokeSegment (SxBrushLineTool* tool, SxPathPoint to, SxPathPoint from, SxBrush* brush, bool eraseMode)
{
    // Style 1 marks a stroke of brushOffTool; another tool, or null, gives 0.
    const int style = tool != nullptr && tool == brushOffTool ? 1 : 0;
    {
        // The point goes into both lists: currentStroke keeps the whole line, while pendingPoints
        // holds what has not been taken yet.
        const auto lock = lockStrokes();
        strokeInProgress = true;
        currentStroke.mOpacity = sharedBrushOpacity;
        currentStroke.mDiameter = sharedBrushSize;
        currentStroke.strokeStyle = style;
        currentStroke.mLine.push_back (to);
        pendingPoints.push_back (to);
    }

    // Half the diameter plus a margin of 1 on each side. With size 120, h is 61, so a point at
    // (30, 100) gives 39 to 161 vertically and -31 to 91 horizontally, the left edge then being
    // clamped to 0.
    const float h = sharedBrushSize * 0.5f + 1.0f;
    SxDirtyRect region { to.x - h, to.y - h, to.x + h, to.y + h };
    const auto size = getHost() != nullptr ? getHost()->getOutputImageSize() : juce::Point<int>();
    if (size.x > 0 && size.y > 0)
    {
        region.left = std::max (region.left, 0.0f);
        region.top = std::max (region.top, 0.0f);
        region.right = std::min (region.right, (float) size.x - 1.0f);
        region.bottom = std::min (region.bottom, (float) size.y - 1.0f);
    }
    // Must stay outside the lock: a render that reached drawStrokes on this thread would wait for
    // the same mutex forever.
    corvane::painting::renderRegionNow (region, false);

    if (strokeListener != nullptr)
        strokeListener->drawStrokeSegment (tool, to, from, brush, eraseMode);
}

void BrushPointListAddon::strokeCompleted (SxBrushLineTool* tool, const std::vector<SxPathPoint>* points)
{
    // The finished stroke is built from the tool's own points, not from currentStroke, and before
    // locking to keep the locked part short. Null points give a stroke without points.
    SxStroke stroke (points != nullptr ? *points : std::vector<SxPathPoint>(), newStrokeColour, sharedBrushOpacity);
    stroke.mDiameter = sharedBrushSize;
    stroke.mSoftness = 1.0f;
    stroke.strokeStyle = tool != nullptr && tool == brushOffTool ? 1 : 0;
    {
        // Ending the current stroke and adding the finished one happen under one lock, so a reader
        // never sees the stroke twice or not at all.
        const auto lock = lockStrokes();
        strokeInProgress = false;
        currentStroke.mLine.clear();
        pendingPoints.clear();
        strokes.push_back (std::move (stroke));
    }

    if (strokeListener != nullptr)
        strokeListener->strokeCompleted (tool, points);

    if (invalidateOnStroke && getHost() != nullptr)
        getHost()->layerChanged (nullptr);
}

std::vector<SxPathPoint>& BrushPointListAddon::takePendingPoints (std::vector<SxPathPoint>& out)
{
    const auto lock = lockStrokes();
    out = pendingPoints;
    pendingPoints.clear();
    return out;
}

void BrushPointListAddon::invertStrokes()
{
    // Flipping the base and the strokes together gives the opposite mask: an unfilled mask with a
    // style 1 stroke becomes a filled one with a style 0 stroke. A style other than 1 becomes 1.
    const auto lock = lockStrokes();
    filled = ! filled;
    for (auto& stroke : strokes)
        stroke.strokeStyle = stroke.strokeStyle == 1 ? 0 : 1;
}

void BrushPointListAddon::drawStrokes (SxImageAlphaByte* mask, int mode)
{
    std::vector<SxStroke> list;
    {
        // Only the list is taken under the lock; the stamping runs without it.
        const auto lock = lockStrokes();
        list = corvane::painting::strokesForMode (mode, strokes, currentStroke, strokeInProgress, pendingPoints);
    }

    // In list order: later strokes paint over earlier ones.
    if (mask != nullptr && ! list.empty())
        corvane::drawPointListStroke (mask, list);
}

bool BrushPointListAddon::keyPressed (const juce::KeyPress& key)
{
    // The order of the tests matters: the slider is checked before it is dereferenced, and
    // stepSize comes last because it changes the size.
    if (isStrokeInProgress() || brushOnSizeSlider == nullptr || ! panels::stepSize (sharedBrushSize, *brushOnSizeSlider->slider, key))
        return false;

    showSize();
    return true;
}

void BrushPointListAddon::showSize()
{
    for (auto* tool : { brushOnTool, brushOffTool })
        if (tool != nullptr)
            tool->setBrushSize (sharedBrushSize);

    // Set silently, since a notification would lead back to the change handling that called this.
    for (auto* row : { brushOnSizeSlider, brushOffSizeSlider })
        if (row != nullptr)
            row->slider->setValue (sharedBrushSize, juce::dontSendNotification);
}

//==============================================================================
void BrushPointListAddon::controlChanged (juce::Component* source)
{
    if (source == nullptr)
        return;

    if ((brushOnSizeSlider != nullptr && source == brushOnSizeSlider->slider) || (brushOffSizeSlider != nullptr && source == brushOffSizeSlider->slider))
    {
        sharedBrushSize = (float) static_cast<juce::Slider*> (source)->getValue();
        showSize();
        return;
    }

    const auto name = source->getName();
    if (name == "fillButton1" || name == "fillButton2" || name == "clearButton1" || name == "clearButton2")
    {
        // Fill and Clear both discard the finished strokes and differ in the base left behind:
        // filled becomes true for "fillButton1" and false for "clearButton1". The suffixes 1 and 2
        // stand for the two tools' panels.
        const auto lock = lockStrokes();
        filled = name.startsWith ("fill");
        strokes.clear();
    }
    else if (name == "invertButton1" || name == "invertButton2")
    {
        // Called without the lock, because invertStrokes takes it itself.
        invertStrokes();
    }
}

void BrushPointListAddon::createUI (Layer* layer)
{
    if (uiSuppressed || layer == nullptr)
        return;

    // Each call of createUI makes new tools and overwrites the pointers, so releaseUI has to come
    // before a second call.
    const auto makeTool = [this, layer] (const juce::String& name, const panels::ToolImages& images, bool erase, const juce::String& bounds, const juce::String& tooltip)
    {
        auto* tool = new SxBrushLineTool (name, images.normal, images.over, images.down, erase);
        panels::placeTool (*layer, *tool, bounds, tooltip);
        tool->setBrushSoftness (sharedBrushSoftness);
        tool->lineCallback = this;
        tool->hideMaskOverlay = true;
        return tool;
    };

    brushOnTool = makeTool ("brushOnTool", panels::brushOnImages(), false, "0, 0, left + 50, top + 27", panels::brushOnTooltip);
    brushOffTool = makeTool ("brushOffTool", panels::brushOffImages(), true, "48, 0, left + 50, top + 27", panels::brushOffTooltip);

    // Both tools must exist by now, as their option panels are what gets filled.
    const auto sliders = panels::addPanelRows (*layer, *brushOnTool, *brushOffTool, sharedBrushSize, "Increase the size of the brush strokes");
    brushOnSizeSlider = sliders.brushOn;
    brushOffSizeSlider = sliders.brushOff;

    brushOnTool->setBrushSize (sharedBrushSize);
    brushOffTool->setBrushSize (sharedBrushSize);
}

void BrushPointListAddon::imageChanged (SxImageRgbaBytes*, bool)
{
    {
        const auto lock = lockStrokes();
        dropCachedResult();
    }

    if (brushOnTool != nullptr && brushOnTool->isToolActive())
        brushOnTool->updateCursor();
    else if (brushOffTool != nullptr && brushOffTool->isToolActive())
        brushOffTool->updateCursor();
}

void BrushPointListAddon::releaseUI()
{
    for (auto** tool : { &brushOnTool, &brushOffTool })
    {
        if (*tool == nullptr)
            continue;

        // The tool is taken out of the layer and deactivated before it is deleted, so that neither
        // keeps using a freed tool. The exchange clears the member before the destructor runs.
        if (auto* layer = getHost())
            layer->removeTool (*tool);
        if (auto* main = corvane::getToolkitHost())
            main->activateTool (nullptr);
        delete std::exchange (*tool, nullptr);
    }

    // The sliders were in the tools' panels.
    brushOnSizeSlider = brushOffSizeSlider = nullptr;
}

void BrushPointListAddon::mapGeometry (SxImageRgbaBytes* from, SxImageRgbaBytes* to)
{
    const auto lock = lockStrokes();
    dropCachedResult();
    // Saved before the null check, so unmapGeometry has the right strokes to restore even when
    // nothing was rescaled. Calls must pair up: a second mapGeometry would overwrite the backup
    // with rescaled strokes.
    strokesBackup = strokes;

    if (from == nullptr || to == nullptr)
        return;

    const SxPathPoint newSize ((float) to->getWidth(), (float) to->getHeight());
    const SxPathPoint oldSize ((float) from->getWidth(), (float) from->getHeight());
    for (auto& stroke : strokes)
        stroke.fitToSize (newSize, oldSize);
}

void BrushPointListAddon::unmapGeometry (SxImageRgbaBytes*, SxImageRgbaBytes*)
{
    const auto lock = lockStrokes();
    dropCachedResult();
    // Restoring the saved copy avoids the rounding of scaling back. Without a preceding
    // mapGeometry the backup is empty, and so would be the strokes.
    strokes = std::move (strokesBackup);
    strokesBackup.clear();
}

//==============================================================================
std::vector<SxStroke> BrushPointListAddon::getStrokes() const
{
    // The returned copy is complete before the lock is released, since locals are destroyed after
    // the return value is built.
    const auto lock = lockStrokes();
    return strokes;
}

SxStroke BrushPointListAddon::getCurrentStroke() const
{
    const auto lock = lockStrokes();
    return currentStroke;
}

std::vector<SxPathPoint> BrushPointListAddon::getPendingPoints() const
{
    const auto lock = lockStrokes();
    return pendingPoints;
}

bool BrushPointListAddon::isStrokeInProgress() const
{
    const auto lock = lockStrokes();
    return strokeInProgress;
}

void BrushPointListAddon::setStrokes (std::vector<SxStroke> newStrokes)
{
    const auto lock = lockStrokes();
    // Replaces finished strokes only; a stroke in progress and its pending points stay.
    strokes = std::move (newStrokes);
}

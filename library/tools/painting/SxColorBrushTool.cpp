/*
 * Paints or erases round dabs in the owner's colour picture, with the press, drag and release
 * handlers all going through layDab. Each handler holds the owner's lock while stamping and drops
 * it before renderRegionNow. lastPoint carries the stroke from one event to the next,
 * strokeDirtyRect gathers the boxes, and draggedSinceDown tells the release whether a drag has
 * already painted. A setting change replaces the brush and, while the tool is active on a
 * document, the pointer picture made from it.
 */
#include "library/tools/painting/SxColorBrushTool.h"

#include "effects/BrushDabs.h"
#include "library/tools/painting/PaintingSupport.h"

#include <cmath>

using namespace corvane::painting;

SxColorBrushTool::SxColorBrushTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, bool erase)
    : SxTool (name, normal, over, down), eraseMode (erase)
{
    rebuildBrush();
}

SxColorBrushTool::~SxColorBrushTool() = default;

// The old brush is destroyed here, so a pointer from getBrush is good only until the next setting
// change. The size is cut to whole pixels: 12.9 gives 12.
void SxColorBrushTool::rebuildBrush()
{
    brush = std::make_unique<SxBrush> ((int) size, softness, opacity);
    brush->rebuildMask();
}

void SxColorBrushTool::settingChanged()
{
    rebuildBrush();
    // An inactive tool needs no update now, because setToolActive calls updateCursor later.
    if (isToolActive() && document != nullptr)
        updateCursor();
}

void SxColorBrushTool::setBrushOpacity (float newOpacity)
{
    opacity = newOpacity;
    settingChanged();
}

void SxColorBrushTool::setBrushSize (float newSize)
{
    size = newSize;
    settingChanged();
}

void SxColorBrushTool::setBrushSoftness (float newSoftness)
{
    softness = newSoftness;
    settingChanged();
}

int SxColorBrushTool::getDabWidth() const
{
    auto* mask = brush->getScaledMask (1.0f, 0.0f);
    return mask != nullptr ? mask->getWidth() : 1;
}

std::unique_lock<std::mutex> SxColorBrushTool::lockPicture() const
{
    return lockOwner (callback);
}

SxPathPoint SxColorBrushTool::paintedPoint (const juce::MouseEvent& e) const
{
    return corvane::painting::paintedPoint (*document, callback, e);
}

// The caller holds the picture lock, so getColorImage must not take that lock itself. The box
// comes back even when there is no picture.
SxDirtyRect SxColorBrushTool::layDab (SxPathPoint p)
{
    if (auto* picture = callback != nullptr ? callback->getColorImage() : nullptr)
    {
        // Erasing passes on neither the point's weight nor the paint colour.
        if (eraseMode)
            corvane::stampColourBrushDab (picture, nullptr, p.x, p.y, brush.get());
        else
            corvane::stampColourBrushStroke (picture, nullptr, p.x, p.y, p.weight, paintColour, brush.get(), 1.0f);
    }

    // A mask 41 wide gives a reach of 41 / 2 + 3 = 23 pixels.
    return boxAround (p, getDabWidth() / 2 + 3);
}

//==============================================================================
void SxColorBrushTool::handleMouseDown (const juce::MouseEvent& e)
{
    buttonDown = true;
    draggedSinceDown = false;

    if (document == nullptr || pressStep (*this, e, multiTouch) != PointerStep::onePointer)
        return;

    lastPoint = paintedPoint (e);
    {
        const auto lock = lockPicture();
        strokeDirtyRect = layDab (lastPoint);
    }
    renderRegionNow (strokeDirtyRect, true);
}

void SxColorBrushTool::handleMouseDrag (const juce::MouseEvent& e)
{
    if (document == nullptr || dragStep (*this, e, multiTouch) != PointerStep::onePointer)
        return;

    const auto target = paintedPoint (e);
    const float spacing = callback != nullptr ? callback->getDabSpacing ((float) getDabWidth()) : (float) getDabWidth() / 5.0f;
    // lastPoint stays put on this return, so several short moves can add up to one dab distance.
    if (! reachesNextDab (lastPoint, target, spacing))
        return;

    auto region = boxAround (target, getDabWidth() / 2 + 3);
    {
        const auto lock = lockPicture();
        forEachDab (lastPoint, target, spacing, [&] (SxPathPoint q)
                    { join (region, layDab (q)); });
    }

    lastPoint = target;
    join (strokeDirtyRect, region);
    draggedSinceDown = true;
    renderRegionNow (region, true);
}

void SxColorBrushTool::handleMouseUp (const juce::MouseEvent& e)
{
    buttonDown = false;

    // releaseStep stands before draggedSinceDown so that it also runs after a drag. A click
    // without a painted drag gets a second dab here, on top of the one from the press.
    if (document == nullptr || releaseStep (*this, e, multiTouch) != PointerStep::onePointer || draggedSinceDown)
        return;

    lastPoint = paintedPoint (e);
    SxDirtyRect box;
    {
        const auto lock = lockPicture();
        box = layDab (lastPoint);
    }
    join (strokeDirtyRect, box);
    renderRegionNow (box, false);
}

//==============================================================================
void SxColorBrushTool::setToolActive (bool shouldBeActive)
{
    // The base call comes first because updateCursor asks isToolActive.
    SxTool::setToolActive (shouldBeActive);
    updateCursor();
}

void SxColorBrushTool::updateCursor()
{
    if (document == nullptr || ! isToolActive())
        return;

    // The zoom is read only at this moment, so a later zoom change needs another call.
    auto* dab = brush->getScaledMask (document->getZoom(), 0.0f);
    if (dab == nullptr)
        return;

    pointerImage = dabPicture (*dab, 25);
    pointerHotSpot = { (int) ((float) pointerImage.getWidth() * 0.5f), (int) ((float) pointerImage.getHeight() * 0.5f) };
    if (pointerImage.isValid())
        document->setDocumentMouseCursor (juce::MouseCursor (pointerImage, pointerHotSpot.x, pointerHotSpot.y));
}

void SxColorBrushTool::paintOverlay (juce::Graphics& g, const SxPixelRect&)
{
    if (document == nullptr || hideImageOverlay || ! buttonDown)
        return;

    auto* picture = callback != nullptr ? callback->getColorImage() : nullptr;
    if (picture == nullptr || picture->isEmpty())
        return;

    // The picture's framework copy is kept and refreshed in place.
    const int w = picture->getWidth(), h = picture->getHeight();
    // The new picture is not cleared, as the copy below covers it from 0 to w - 1 and 0 to h - 1.
    if (overlayImage.getWidth() != w || overlayImage.getHeight() != h)
        overlayImage = juce::Image (juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
    picture->writeToJuceImage (overlayImage, { 0.0f, 0.0f, (float) w - 1.0f, (float) h - 1.0f }, true);

    const auto from = document->imagePointToView ({ 0.0f, 0.0f });
    const auto to = document->imagePointToView ({ (float) w, (float) h });
    g.drawImage (overlayImage, (int) from.x, (int) from.y, (int) (to.x - from.x), (int) (to.y - from.y), 0, 0, w, h);
}

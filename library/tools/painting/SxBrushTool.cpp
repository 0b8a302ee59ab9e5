/*
 * Stamps brush dabs into the owner's mask along a pointer gesture, renders the touched region at
 * once, and draws a red mask overlay and a cursor on the view. From press through drags to
 * release, layDab writes under the owner's lock, if it has one, and gathers boxes in
 * overlayPending, from which refreshMaskOverlay later converts just the changed part. lastPoint
 * links one event to the next, and strokeDirtyRect covers the whole stroke. Setting size, softness
 * or opacity rebuilds the brush, and the cursor follows only while the tool is active and has a
 * document.
 */
#include "library/tools/painting/SxBrushTool.h"

#include "effects/BrushDabs.h"
#include "library/tools/painting/PaintingSupport.h"

#include <algorithm>
#include <cmath>

using namespace corvane::painting;

SxBrushTool::SxBrushTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, bool erase)
    : SxTool (name, normal, over, down), eraseMode (erase)
{
    // Other methods use the brush without a null check, so it must exist from construction on.
    rebuildBrush (opacity);
}

SxBrushTool::~SxBrushTool() = default;

void SxBrushTool::rebuildBrush (float brushOpacity)
{
    // The size is cut to a whole number: 12.9 builds a brush of 12.
    brush = std::make_unique<SxBrush> ((int) size, softness, brushOpacity);
    brush->rebuildMask();
}

int SxBrushTool::getDabWidth() const
{
    auto* mask = brush->getScaledMask (1.0f, 0.0f);
    // The fallback of 1 keeps spacings derived from the width above zero.
    return mask != nullptr ? mask->getWidth() : 1;
}

void SxBrushTool::setBrushOpacity (float newOpacity)
{
    opacity = newOpacity;
    rebuildBrush (opacity);
    if (isToolActive() && document != nullptr)
        updateCursor();
}

void SxBrushTool::setBrushSoftness (float newSoftness)
{
    softness = newSoftness;
    rebuildBrush (opacity);
    if (isToolActive() && document != nullptr)
        updateCursor();
}

void SxBrushTool::setBrushSize (float newSize)
{
    const float oldSize = size;
    size = newSize;
    rebuildBrush (opacity);
    if (isToolActive() && document != nullptr)
        updateCursor();

    if (! hasValidCursorPosition())
        return;

    const float zoom = document != nullptr ? document->getZoom() : 1.0f;
    // The larger of both sizes is used, so a shrinking cursor is wiped completely. Going from 40
    // to 20 at zoom 2 gives (20 + 1) * 2, or 42 view pixels to each side.
    const float d = (std::max (oldSize, newSize) * 0.5f + 1.0f) * zoom;
    if (auto* view = componentOf (document.get()))
        view->repaint ((int) (cursorPosition.x - d), (int) (cursorPosition.y - d), (int) (2.0f * d), (int) (2.0f * d));
}

std::unique_lock<std::mutex> corvane::painting::lockOwner (SxBrushToolCallback* owner)
{
    // Without an owner or a mutex the result is an empty lock, so callers need no special case.
    // They must keep it in a named variable, as a temporary would unlock at once.
    auto* lock = owner != nullptr ? owner->getMaskLock() : nullptr;
    return lock != nullptr ? std::unique_lock (*lock) : std::unique_lock<std::mutex>();
}

SxPathPoint corvane::painting::paintedPoint (const SxToolDocument& document, SxBrushToolCallback* owner, const juce::MouseEvent& e)
{
    // The conversion comes first, so adjustPoint receives image coordinates, not view pixels.
    const auto p = document.viewPointToImage (viewPointOf (e));
    return owner != nullptr ? owner->adjustPoint (p) : p;
}

std::unique_lock<std::mutex> SxBrushTool::lockMask() const
{
    return lockOwner (callback);
}

//==============================================================================
SxPathPoint SxBrushTool::paintedPoint (const juce::MouseEvent& e) const
{
    // Dereferences document, so callers must have checked it, as the three mouse handlers do.
    return corvane::painting::paintedPoint (*document, callback, e);
}

std::uint8_t SxBrushTool::dabAlpha (float dabOpacity, float pressure) noexcept
{
    float alpha = dabOpacity * 255.0f * pressure;
    if (alpha <= 1.0f)
        alpha *= 255.0f;
    // The clamp must precede the cast, because converting a float too large for a byte is
    // undefined. Opacity 0.5 at pressure 1 gives 127.5, which is cut to 127.
    return (std::uint8_t) std::clamp (alpha, 0.0f, 255.0f);
}

SxDirtyRect SxBrushTool::layDab (SxImageAlphaByte* mask, SxPathPoint p, float pressure)
{
    // The caller holds the mask lock. Without a mask nothing is stamped, yet the box is still
    // returned and queued, so the caller's rendering goes on as usual.
    if (mask != nullptr)
    {
        if (eraseMode)
        {
            corvane::stampBrushSegment (mask, nullptr, p.x, p.y, p.weight, brush.get(), opacity * 0.35f * pressure);
        }
        else
        {
            corvane::stampBrushDab (mask, nullptr, p.x, p.y, p.weight, dabAlpha (opacity, pressure), brush.get());
        }
    }

    // A dab 25 wide gives 12 + 1, so the box reaches 13 pixels to each side. The boxes add up in
    // overlayPending until an overlay paint uses them.
    const auto box = boxAround (p, getDabWidth() / 2 + 1);
    join (overlayPending, box);
    return box;
}

void SxBrushTool::handleMouseDown (const juce::MouseEvent& e)
{
    buttonDown = true;
    draggedSinceDown = false;

    if (document == nullptr || pressStep (*this, e, multiTouch) != PointerStep::onePointer)
        return;

    const float pressure = effectivePressure (e);
    if (sizeInViewPixels)
    {
        // Dividing by the zoom keeps the dab's size on screen: size 40 at zoom 2 gives 20 image
        // pixels. The brush is rebuilt only when that diameter differs from the present one.
        const int diameter = (int) (size / document->getZoom());
        if ((float) diameter != brush->getDiameter())
        {
            brush = std::make_unique<SxBrush> (diameter, softness, opacity * pressure);
            brush->rebuildMask();
        }
    }

    // The mask may have been painted by others since the last stroke.
    overlayStale = true;

    const auto p = paintedPoint (e);
    lastPoint = p;
    {
        // The inner block drops the lock before rendering, so a render that takes the same mutex
        // cannot deadlock on it. getMask is called with the lock held and must not take it, since
        // std::mutex is not recursive.
        const auto lock = lockMask();
        strokeDirtyRect = layDab (callback != nullptr ? callback->getMask() : nullptr, p, pressure);
    }
    renderRegionNow (strokeDirtyRect, true);
}

void SxBrushTool::handleMouseDrag (const juce::MouseEvent& e)
{
    if (document == nullptr || dragStep (*this, e, multiTouch) != PointerStep::onePointer)
        return;

    moveCursor (e.getPosition());

    const auto target = paintedPoint (e);
    // Without an owner the dabs lie an eighth of their width apart, so 40 wide means every 5
    // pixels.
    const float spacing = callback != nullptr ? callback->getDabSpacing ((float) getDabWidth()) : (float) getDabWidth() * 0.125f;
    // Leaving lastPoint alone here lets slow movements add up until they reach a full spacing.
    if (! reachesNextDab (lastPoint, target, spacing))
        return;

    const float pressure = effectivePressure (e);
    // Starts around the target, so the rendered region includes the pointer even where the last
    // dab falls short of it.
    auto region = boxAround (target, getDabWidth() / 2 + 1);
    {
        const auto lock = lockMask();
        auto* mask = callback != nullptr ? callback->getMask() : nullptr;
        // With spacing 5 and a target 12 away, dabs land at 5 and 10, all under one lock and with
        // this event's pressure.
        forEachDab (lastPoint, target, spacing, [&] (SxPathPoint q)
                    { join (region, layDab (mask, q, pressure)); });
    }

    // What lies beyond the last dab is dropped.
    lastPoint = target;
    join (strokeDirtyRect, region);
    draggedSinceDown = true;
    renderRegionNow (region, true);
}

void SxBrushTool::handleMouseUp (const juce::MouseEvent& e)
{
    // This also hides the mask overlay, which paintOverlay shows only while the button is down.
    buttonDown = false;

    if (document == nullptr || releaseStep (*this, e, multiTouch) != PointerStep::onePointer)
        return;

    // Applies when no drag reached a spacing. The press has already laid a dab, so a click stamps
    // a second one at the release point.
    if (! draggedSinceDown)
    {
        const auto p = paintedPoint (e);
        lastPoint = p;
        SxDirtyRect box;
        {
            const auto lock = lockMask();
            box = layDab (callback != nullptr ? callback->getMask() : nullptr, p, effectivePressure (e));
        }
        join (strokeDirtyRect, box);
        renderRegionNow (box, false);
    }

    // Called after the last dab and with no lock held here, so the owner may take its mask lock in
    // the callback.
    if (callback != nullptr)
        callback->strokeEnded (this);
}

void SxBrushTool::handleMouseMove (const juce::MouseEvent& e)
{
    if (document != nullptr)
        moveCursor (e.getPosition());
}

void SxBrushTool::handleMouseEnter (const juce::MouseEvent&)
{
    if (document != nullptr)
        document->setDocumentMouseCursor (juce::MouseCursor::NoCursor);
}

void SxBrushTool::handleMouseExit (const juce::MouseEvent&)
{
    if (document == nullptr)
        return;

    if (hasValidCursorPosition())
    {
        // The cursor is drawn at half its picture's size, so a quarter of the width reaches from
        // centre to edge; the 1 is a margin for truncation.
        const float c = (float) cursorJuceImage.getWidth() * 0.25f + 1.0f;
        repaintViewRect (document.get(), { cursorPosition.x - c, cursorPosition.y - c, cursorPosition.x + c, cursorPosition.y + c });
    }

    // Overwritten only now, because the repaint above still needs the old position.
    cursorPosition = { -1000.0f, -1000.0f };
    document->setDocumentMouseCursor (juce::MouseCursor::NormalCursor);
}

void SxBrushTool::moveCursor (juce::Point<int> position)
{
    const float c = (float) cursorJuceImage.getWidth() * 0.25f + 1.0f;
    const auto p = position.toFloat();
    SxDirtyRect area { p.x - c, p.y - c, p.x + c, p.y + c };
    // Joining the old box to the new one lets a single repaint wipe the cursor from its last place
    // and draw it at the next.
    if (hasValidCursorPosition())
        join (area, { cursorPosition.x - c, cursorPosition.y - c, cursorPosition.x + c, cursorPosition.y + c });

    repaintViewRect (document.get(), area);
    cursorPosition = p;
}

//==============================================================================
void SxBrushTool::setToolActive (bool shouldBeActive)
{
    // The base call comes first, because updateCursor returns at once while isToolActive is false.
    SxTool::setToolActive (shouldBeActive);
    updateCursor();
}

void SxBrushTool::updateCursor()
{
    if (document == nullptr || ! isToolActive())
        return;

    const float zoom = document->getZoom();

    if (outlineCursor)
    {
        // Softness shrinks the ring, by 15 percent at most. At softness 0, size 40 and zoom 1 the
        // picture is 80 wide and shows as 40 view pixels.
        const float k = std::clamp (softness * 0.15f, 0.0f, 0.15f);
        const auto c = (float) (int) (size * (1.0f - k));
        const int side = std::max (1, (int) (zoom * 2.0f * c));
        juce::Image ring (juce::Image::ARGB, side, side, true);
        {
            juce::Graphics g (ring);
            // Starting at 3 and being 6 shorter than the picture keeps the 4 pixel line inside it:
            // in a picture of 80 the ring runs from 3 to 77 and its line from 1 to 79.
            const float d = zoom * 2.0f * c - 6.0f;
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 100));
            g.drawEllipse (3.0f, 3.0f, d, d, 4.0f);
            g.setColour (juce::Colours::white);
            g.drawEllipse (3.0f, 3.0f, d, d, 2.0f);
        }
        cursorJuceImage = ring;
    }
    else
    {
        // Built at double size because paintCursor halves it: size 20 at zoom 1.5 asks for a
        // diameter of 60.
        SxBrush shape ((int) (2.0f * size * zoom), brush->getSoftness(), brush->getOpacity());
        cursorJuceImage = dabPicture (*shape.getScaledMask (1.0f, 0.0f), 55);
    }

    document->setDocumentMouseCursor (juce::MouseCursor::NoCursor);
}

void SxBrushTool::refreshMaskOverlay (const SxImageAlphaByte& mask)
{
    const int w = mask.getWidth(), h = mask.getHeight();
    const SxRgbaPixel red (255, 255, 0, 0);

    // Everything is converted again when the flag is set, when another mask object comes in or
    // when the size changes; otherwise the pending box is enough.
    if (overlayStale || overlayImage == nullptr || overlayMask != &mask || overlayImage->getWidth() != w || overlayImage->getHeight() != h)
    {
        if (overlayImage == nullptr || overlayImage->getWidth() != w || overlayImage->getHeight() != h)
            overlayImage.reset (SxImageRgbaBytes::create (w, h));
        // Leaves the image null, so the next paint takes this branch again and retries.
        if (overlayImage == nullptr)
            return;

        overlayImage->clear();
        overlayImage->fillThroughMask (red, &mask);
        // Whole and partial refreshes convert alike, so they give the same pixels.
        if (overlayJuceImage.getWidth() != w || overlayJuceImage.getHeight() != h)
            overlayJuceImage = juce::Image (juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
        overlayImage->writeToJuceImage (overlayJuceImage, { 0.0f, 0.0f, (float) w - 1.0f, (float) h - 1.0f }, true);

        // Recorded only after the conversion. The pending box can go, since the whole mask has
        // just been converted.
        overlayMask = &mask;
        overlayStale = false;
        overlayPending = SxDirtyRect::unset();
        return;
    }

    if (overlayPending.isSentinel())
        return;

    // Whole pixels inside the mask.
    const SxPixelRect rect { std::max (0.0f, std::floor (overlayPending.left)), std::max (0.0f, std::floor (overlayPending.top)), std::min ((float) w - 1.0f, std::ceil (overlayPending.right)), std::min ((float) h - 1.0f, std::ceil (overlayPending.bottom)) };
    overlayPending = SxDirtyRect::unset();
    // A box wholly off the picture comes out inverted: on a mask 100 wide, 120 to 130 becomes left
    // 120 and right 99, and there is nothing to convert.
    if (rect.right < rect.left || rect.bottom < rect.top)
        return;

    // Erasing can lower mask values, so the old red is cleared before the fill rather than painted
    // over.
    overlayImage->clearRect (rect.left, rect.top, rect.right, rect.bottom);
    overlayImage->fillThroughMask (red, &mask, &rect);
    overlayImage->writeToJuceImage (overlayJuceImage, rect, true);
}

void SxBrushTool::paintOverlay (juce::Graphics& g, const SxPixelRect&)
{
    if (document == nullptr)
        return;

    if (auto* mask = callback != nullptr ? callback->getMask() : nullptr; mask != nullptr && ! mask->isEmpty() && ! hideMaskOverlay && buttonDown)
    {
        refreshMaskOverlay (*mask);
        if (overlayJuceImage.isValid())
        {
            // Converting both corners of the mask makes the overlay follow the view's zoom and
            // position.
            const auto from = document->imagePointToView ({ 0.0f, 0.0f });
            const auto to = document->imagePointToView ({ (float) mask->getWidth(), (float) mask->getHeight() });
            g.drawImage (overlayJuceImage, (int) from.x, (int) from.y, (int) (to.x - from.x), (int) (to.y - from.y), 0, 0, overlayJuceImage.getWidth(), overlayJuceImage.getHeight());
        }
    }

    // Drawn last, so the cursor lies above the overlay, and drawn even when the overlay is left
    // out.
    paintCursor (g);
}

void SxBrushTool::paintCursor (juce::Graphics& g) const
{
    if (! cursorJuceImage.isValid() || ! hasValidCursorPosition())
        return;

    // For a picture 80 wide d is 20, so it is drawn 40 by 40 with its centre on the pointer.
    const float d = (float) cursorJuceImage.getWidth() * 0.25f;
    g.drawImage (cursorJuceImage, (int) (cursorPosition.x - d), (int) (cursorPosition.y - d), (int) (2.0f * d), (int) (2.0f * d), 0, 0, cursorJuceImage.getWidth(), cursorJuceImage.getHeight());
}

/*
 * Lets the user select, move, turn and stretch spotlight ellipses on a picture, and draws their
 * outlines and handles. A press records which part was hit and a copy of the ellipse, drags change
 * the selected ellipse in the callback's list, and the release reports a change only if the shape
 * differs from that copy. The list is shared, so it is read and written under the callback's
 * ellipses lock. Two-finger gestures go to the base tool, and they block ellipse editing until the
 * last pointer is lifted.
 */
#include "SxEllipseTool.h"

#include <cmath>

namespace
{
// Compares exactly, and leaves out softness, selection and the cached values, so that selecting an
// ellipse or refreshing its cache does not count as an edit.
bool sameShape (const SpotlightEllipse& a, const SpotlightEllipse& b) noexcept
{
    return a.center.x == b.center.x && a.center.y == b.center.y
           && a.radius.x == b.radius.x && a.radius.y == b.radius.y
           && a.orientation == b.orientation;
}

void fillDot (juce::Graphics& g, SxPathPoint p)
{
    g.setColour (juce::Colour (128, 128, 128));
    g.fillEllipse (p.x - 8.0f, p.y - 8.0f, 16.0f, 16.0f);
    g.setColour (juce::Colours::white);
    g.fillEllipse (p.x - 7.0f, p.y - 7.0f, 14.0f, 14.0f);
}
} // namespace

SxEllipseTool::SxEllipseTool (const juce::String& name, const juce::Image& normal, const juce::Image& hover, const juce::Image& activeImage)
    : SxTool (name, normal, hover, activeImage)
{
}

SxEllipseTool::~SxEllipseTool() = default;

void SxEllipseTool::addEllipse (const SpotlightEllipse& ellipse)
{
    if (ellipseCallback == nullptr)
        return;

    {
        const std::scoped_lock lock (ellipseCallback->getEllipsesLock());
        auto& list = ellipseCallback->getEllipses();

        // A full list returns before the selection is touched and without a notification.
        if ((int) list.size() >= maxEllipses)
            return;

        for (auto& e : list)
            e.selected = false;

        list.push_back (ellipse);
        list.back().selected = true;
    }

    // The block above has released the lock, so the callback can take it again without a deadlock.
    ellipseCallback->ellipsesChanged();
}

void SxEllipseTool::removeSelectedEllipse (bool force)
{
    if (ellipseCallback == nullptr)
        return;

    {
        const std::scoped_lock lock (ellipseCallback->getEllipsesLock());
        auto& list = ellipseCallback->getEllipses();

        // The last ellipse stays unless the caller forces its removal.
        if (list.empty() || (list.size() == 1 && ! force))
            return;

        std::vector<SpotlightEllipse> kept;

        for (auto& e : list)
            if (! e.selected)
                kept.push_back (e);

        // Keeps something selected while the list has entries; if nothing was selected, nothing is
        // removed and the first ellipse becomes the selected one.
        if (! kept.empty())
            kept.front().selected = true;

        list = std::move (kept);
    }

    ellipseCallback->ellipsesChanged();
}

void SxEllipseTool::setToolActive (bool shouldBeActive)
{
    // Setting the state the tool already has keeps hidden outlines hidden; a real change brings
    // them back.
    if (shouldBeActive != isToolActive())
        overlayHidden = false;

    SxTool::setToolActive (shouldBeActive);
}

// Searches from the end, so the most recently added of several selected ellipses wins. The pointer
// leads into the vector: use it only while the lock is held and the list is not resized.
SpotlightEllipse* SxEllipseTool::lastSelected (std::vector<SpotlightEllipse>& list) noexcept
{
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->selected)
            return &*it;

    return nullptr;
}

SxPathPoint SxEllipseTool::toPicture (juce::Point<float> viewPoint) const
{
    // Neither conversion checks document, so callers have to return early when it is null, as the
    // paint and mouse handlers do.
    return document->viewPointToImage (SxPathPoint (viewPoint.x, viewPoint.y));
}

SxPathPoint SxEllipseTool::toView (SxPathPoint picturePoint) const
{
    return document->imagePointToView (picturePoint);
}

//==============================================================================
void SxEllipseTool::paintOverlay (juce::Graphics& g, const SxPixelRect&)
{
    if (overlayHidden || ellipseCallback == nullptr || document == nullptr)
        return;

    const std::scoped_lock lock (ellipseCallback->getEllipsesLock());
    const auto& list = ellipseCallback->getEllipses();
    const float zoom = document->getZoom();

    for (const auto& e : list)
    {
        const auto c = toView (e.center);
        const float rx = e.radius.x * zoom, ry = e.radius.y * zoom;

        juce::Path outline;
        outline.addEllipse (c.x - rx, c.y - ry, rx * 2.0f, ry * 2.0f);
        // The path is built unturned around the view centre and then rotated about that same
        // point, so the centre stays in place.
        outline.applyTransform (juce::AffineTransform::rotation ((float) e.orientation, c.x, c.y));

        g.setColour (juce::Colour ((juce::uint8) 128, 128, 128, (juce::uint8) 150));
        // The wider grey stroke goes first and shows half a unit on each side of the white one,
        // which keeps the outline visible on light areas.
        g.strokePath (outline, juce::PathStrokeType (3.0f));
        g.setColour (juce::Colour ((juce::uint8) 255, 255, 255, (juce::uint8) 150));
        g.strokePath (outline, juce::PathStrokeType (2.0f));
    }

    // A second pass puts the dots above every outline, including those of ellipses later in the
    // list.
    for (const auto& e : list)
    {
        if (! e.selected)
            continue;

        for (int i = 0; i < 4; ++i)
            fillDot (g, toView (e.getHandlePosition (i)));

        fillDot (g, toView (e.center));
    }
}

//==============================================================================
int SxEllipseTool::hitSelected (const SpotlightEllipse& e, juce::Point<float> viewPoint) const
{
    // Entries 0 to 3 are the handles in getHandlePosition() order and entry 4 is the centre. They
    // are measured in view coordinates, so the grab range does not shrink or grow with the zoom.
    float distances[5];
    bool near = false;

    for (int i = 0; i < 5; ++i)
    {
        const auto p = toView (i < 4 ? e.getHandlePosition (i) : e.center);
        distances[i] = viewPoint.getDistanceFrom ({ p.x, p.y });
        near = near || distances[i] < grabDistance;
    }

    if (near)
    {
        // The nearest wins; at equal distance the earlier handle, then the centre.
        float best = 5000.0f;
        int part = body;

        for (int i = 0; i < 4; ++i)
        {
            if (distances[i] < best)
            {
                best = distances[i];
                // The loop index is stored as the part, so the handle constants have to follow the
                // order of getHandlePosition().
                part = i;
            }
        }

        return distances[4] < best ? (int) body : part;
    }

    const auto p = toPicture (viewPoint);
    // contains() reads the cached values, so the caller refreshes the cache first.
    return e.contains (p.x, p.y) ? body : nothing;
}

void SxEllipseTool::handleMouseDown (const juce::MouseEvent& e)
{
    if (document == nullptr)
        return;

    const auto pointerCount = document->getActivePointers().size();
    // Once a second finger has come down, multiTouch keeps the remaining finger from editing an
    // ellipse until all pointers are up.
    if (pointerCount != 1 || multiTouch)
    {
        if (pointerCount == 2)
        {
            multiTouch = true;
            SxTool::handleMouseDown (e);
        }
        return;
    }

    pressed = true;
    lastMousePoint = SxPathPoint (e.position.x, e.position.y);
    hitPart = nothing;

    if (ellipseCallback == nullptr)
        return;

    const auto p = toPicture (e.position);
    bool selectionChanged = false;

    {
        const std::scoped_lock lock (ellipseCallback->getEllipsesLock());
        auto& list = ellipseCallback->getEllipses();

        for (auto& s : list)
        {
            if (hitPart != nothing)
                break;
            if (! s.selected)
                continue;

            // Taken before any drag, as the shape that handleMouseUp compares with.
            pressCopy = s;
            s.updateCache();
            hitPart = hitSelected (s, e.position);
            // Keeps the centre from jumping to the pointer. With the centre at (100, 100) and a
            // press at (110, 95) the offset is (-10, 5), so a drag to (130, 95) puts the centre at
            // (120, 100).
            grabOffset = SxPathPoint (s.center.x - p.x, s.center.y - p.y);
        }

        // Selected ellipses are tried first, so their handles win over another ellipse lying
        // beneath them.
        if (hitPart == nothing)
        {
            for (auto& s : list)
            {
                s.updateCache();
                if (! s.contains (p.x, p.y))
                    continue;

                for (auto& other : list)
                    other.selected = false;

                s.selected = true;
                pressCopy = s;
                // A press that only selects gets a part of its own, which the drag and release
                // code leave alone; moving the ellipse takes another press.
                hitPart = otherSelected;
                selectionChanged = true;
                break;
            }
        }
    }

    if (selectionChanged)
        repaintTarget();
}

void SxEllipseTool::dragHandle (SpotlightEllipse& s, juce::Point<float> m, bool keepProportions) const
{
    const auto c = toView (s.center);
    // x comes first, so the angle is measured from the positive y axis: a pointer straight to the
    // right gives half pi, and the right handle then yields orientation 0.
    const double a = std::atan2 ((double) (m.x - c.x), (double) (m.y - c.y));
    const auto p = toPicture (m);
    const auto d = (float) std::hypot ((double) (p.x - s.center.x), (double) (p.y - s.center.y));
    const bool vertical = hitPart == topHandle || hitPart == bottomHandle;
    const bool farSide = hitPart == bottomHandle || hitPart == leftHandle;

    s.orientation = (vertical ? -a : juce::MathConstants<double>::halfPi - a) + (farSide ? juce::MathConstants<double>::pi : 0.0);

    // Close to the centre the ellipse still turns, but its radii keep their last values instead of
    // collapsing.
    if (d <= minimumRadius)
        return;

    auto& stretched = vertical ? s.radius.y : s.radius.x;
    auto& other = vertical ? s.radius.x : s.radius.y;
    const float before = stretched;
    stretched = d;

    // A zero radius has no proportion to keep.
    if (keepProportions && before != 0.0f)
        other *= d / before;
}

void SxEllipseTool::handleMouseDrag (const juce::MouseEvent& e)
{
    if (document == nullptr)
        return;

    const auto pointerCount = document->getActivePointers().size();
    if (pointerCount != 1 || multiTouch)
    {
        if (pointerCount == 2)
            SxTool::handleMouseDrag (e);
        return;
    }

    if (! pressed)
        return;

    if (hitPart != nothing && hitPart != otherSelected && ellipseCallback != nullptr)
    {
        const std::scoped_lock lock (ellipseCallback->getEllipsesLock());
        // Looked up again for each drag event, because the list may have changed since the press
        // and a kept pointer could dangle.
        auto* s = lastSelected (ellipseCallback->getEllipses());

        if (s != nullptr)
        {
            if (hitPart == body)
            {
                const auto p = toPicture (e.position);
                s->center.x = p.x + grabOffset.x;
                s->center.y = p.y + grabOffset.y;
                lastMousePoint = SxPathPoint (e.position.x, e.position.y);
            }
            else
            {
                dragHandle (*s, e.position, e.mods.isShiftDown());
            }

            // Refreshed before the lock is released, so other users of the list do not meet new
            // radii with old inverse values. The callback is not told until the release.
            s->updateCache();
        }
    }

    repaintTarget();
}

void SxEllipseTool::handleMouseUp (const juce::MouseEvent& e)
{
    if (document == nullptr)
        return;

    const auto pointerCount = document->getActivePointers().size();

    if (pointerCount != 0 || multiTouch)
    {
        if (pointerCount == 1)
            SxTool::handleMouseUp (e);
    }
    else if (pressed)
    {
        // A plain click on empty picture area shows or hides the outlines.
        if (hitPart == nothing && ! e.mouseWasDraggedSinceMouseDown())
            overlayHidden = ! overlayHidden;
        else
            overlayHidden = false;

        repaintTarget();

        if (hitPart != nothing && hitPart != otherSelected)
        {
            bool changed = false;

            if (ellipseCallback != nullptr)
            {
                const std::scoped_lock lock (ellipseCallback->getEllipsesLock());
                if (auto* s = lastSelected (ellipseCallback->getEllipses()))
                    changed = ! sameShape (*s, pressCopy);
            }

            // Also called after the lock is released; a click that leaves the shape as it was
            // sends nothing.
            if (changed)
                ellipseCallback->ellipsesChanged();

            lastMousePoint = SxPathPoint (0.0f, 0.0f);
        }
    }

    // The flags are cleared only when the last pointer is up, so the next press starts afresh.
    if (pointerCount == 0)
    {
        multiTouch = false;
        pressed = false;
    }
}

/*
 * Turns a press, drags and a release, or the scripted begin, continue and end calls, into points
 * one spacing apart in image coordinates, and hands each piece to lineCallback. The next piece
 * starts at lastPoint, strokePoints records the stroke for the owner, and strokeDirtyRect gathers
 * the touched boxes. Both kinds of input finish in completeStroke. Without a lineCallback points
 * are still recorded and regions rendered, but no segment is drawn.
 */
#include "library/tools/painting/SxBrushLineTool.h"

#include "library/tools/painting/PaintingSupport.h"

#include <algorithm>
#include <cmath>

using namespace corvane::painting;

SxBrushLineTool::SxBrushLineTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, bool erase)
    : SxBrushTool (name, normal, over, down, erase)
{
}

SxBrushLineTool::~SxBrushLineTool() = default;

SxPathPoint SxBrushLineTool::imagePointOf (SxPathPoint viewPoint) const
{
    // Only x and y are taken over, so weight and further words of the input are dropped; callers
    // that have pointer values set them afterwards.
    const SxPathPoint fresh (viewPoint.x, viewPoint.y);
    return document != nullptr ? document->viewPointToImage (fresh) : fresh;
}

SxDirtyRect SxBrushLineTool::boxOf (SxPathPoint p) const
{
    // Integer division: a dab 21 wide gives 10 + 3, so the box reaches 13 pixels to each side.
    return boxAround (p, getDabWidth() / 2 + 3);
}

float SxBrushLineTool::spacingFor() const
{
    const auto width = (float) getDabWidth();
    return lineCallback != nullptr ? lineCallback->getDabSpacing (width) : width / 5.0f;
}

void SxBrushLineTool::drawSegment (SxPathPoint to, SxPathPoint from)
{
    if (lineCallback != nullptr)
        lineCallback->drawStrokeSegment (this, to, from, brush.get(), eraseMode);
}

void SxBrushLineTool::renderIfWanted (const SxDirtyRect& region, bool interactive)
{
    if (lineCallback == nullptr || lineCallback->shouldRenderWhilePainting())
        renderRegionNow (region, interactive);
}

bool SxBrushLineTool::layPointsTowards (SxPathPoint target, SxPathPoint attributesFrom, SxDirtyRect& region)
{
    const auto withAttributes = [&attributesFrom] (SxPathPoint q)
    {
        // The stepped points arrive with weight 1 and zero words, so the pointer's values must go
        // in before a point is drawn or stored.
        q.weight = attributesFrom.weight;
        std::copy (std::begin (attributesFrom.extra), std::end (attributesFrom.extra), std::begin (q.extra));
        return q;
    };

    // Moves along with the points, so each segment starts where the one before it ended, while
    // lastPoint stays put until the count is known.
    auto from = lastPoint;
    const auto addPoint = [&] (SxPathPoint step)
    {
        const auto q = withAttributes (step);
        drawSegment (q, from);
        strokePoints.push_back (q);
        join (region, boxOf (q));
        from = q;
    };

    // With spacing 4 and a target 10 away, points land at 4 and 8. lastPoint then sits at 8, and
    // the remaining 2 count towards the next event.
    if (forEachDab (lastPoint, target, spacingFor(), addPoint) < 1)
        return false;

    // What lies beyond the last point carries over to the next event.
    lastPoint = from;
    return true;
}

//==============================================================================
void SxBrushLineTool::handleMouseDown (const juce::MouseEvent& e)
{
    buttonDown = true;
    draggedSinceDown = false;

    if (document == nullptr || pressStep (*this, e, multiTouch) != PointerStep::onePointer)
        return;

    auto p = imagePointOf (viewPointOf (e));
    setPointerAttributes (p, effectivePressure (e), e.orientation, e.tiltX, e.tiltY);
    lastPoint = p;
    // The press draws and records nothing. The down point enters the list with the first movement
    // or the release, which leaves time for its pressure to rise.
    strokePoints.clear();
    strokeDirtyRect = boxOf (lastPoint);
    renderIfWanted (strokeDirtyRect, true);
}

void SxBrushLineTool::handleMouseDrag (const juce::MouseEvent& e)
{
    if (document == nullptr || dragStep (*this, e, multiTouch) != PointerStep::onePointer)
        return;

    moveCursor (e.getPosition());
    const float pressure = effectivePressure (e);
    pointerWeight = pressure;
    pointerOrientation = e.orientation;
    pointerTiltX = e.tiltX;
    pointerTiltY = e.tiltY;

    const auto target = imagePointOf (viewPointOf (e));
    auto attributes = target;
    setPointerAttributes (attributes, pressure, e.orientation, e.tiltX, e.tiltY);

    auto region = boxOf (target);

    if (reachesNextDab (lastPoint, target, spacingFor()))
    {
        // The first movement only starts the stroke at the down point.
        if (! draggedSinceDown)
        {
            // lastPoint stays at the down point here, so the distance covered by this event is not
            // lost: the next one that reaches a spacing lays its points from there.
            drawSegment (lastPoint, lastPoint);
            strokePoints.push_back (lastPoint);
        }
        else
        {
            layPointsTowards (target, attributes, region);
        }

        join (strokeDirtyRect, region);
        draggedSinceDown = true;
    }
    else if (! draggedSinceDown && buttonDown)
    {
        // A pen pressing harder before it moves.
        setPointerAttributes (lastPoint, std::max (lastPoint.weight, pressure), e.orientation, e.tiltX, e.tiltY);
    }

    renderIfWanted (region, true);
}

void SxBrushLineTool::handleMouseUp (const juce::MouseEvent& e)
{
    // Every release clears the flags, even one that belongs to a pinch, so the old values are kept
    // to tell whether a stroke was under way and whether it moved.
    const bool wasDown = buttonDown, moved = draggedSinceDown;
    buttonDown = false;
    draggedSinceDown = false;

    if (document == nullptr || releaseStep (*this, e, multiTouch) != PointerStep::onePointer || ! (wasDown || moved))
        return;

    auto end = imagePointOf (viewPointOf (e));
    // The end point takes its weight and further words from lastPoint; the release event's own
    // pressure is not used.
    end.weight = lastPoint.weight;
    std::copy (std::begin (lastPoint.extra), std::end (lastPoint.extra), std::begin (end.extra));
    completeStroke (end, ! moved);
}

void SxBrushLineTool::completeStroke (SxPathPoint end, bool addWhenUnmoved)
{
    // After a drag the end only moves lastPoint and widens the box; no point is added for it.
    lastPoint = end;
    if (addWhenUnmoved)
    {
        // A click makes a one-point stroke.
        drawSegment (lastPoint, lastPoint);
        strokePoints.push_back (lastPoint);
    }

    const auto box = boxOf (lastPoint);
    join (strokeDirtyRect, box);
    // The owner is told before the final render, so what it changes in strokeCompleted is in place
    // when that render runs. It gets the tool's own list, not a copy.
    if (lineCallback != nullptr)
        lineCallback->strokeCompleted (this, &strokePoints);
    renderIfWanted (box, false);
}

//==============================================================================
void SxBrushLineTool::beginStroke (SxPathPoint viewPoint)
{
    buttonDown = true;
    draggedSinceDown = false;
    lastPoint = imagePointOf (viewPoint);
    strokePoints.assign (1, lastPoint);
    // Unlike a mouse press, a scripted stroke draws and records its first point at once.
    drawSegment (lastPoint, lastPoint);
    strokeDirtyRect = boxOf (lastPoint);
    renderIfWanted (strokeDirtyRect, true);
}

void SxBrushLineTool::continueStroke (SxPathPoint viewPoint)
{
    if (document != nullptr)
        moveCursor ({ (int) viewPoint.x, (int) viewPoint.y });

    const auto target = imagePointOf (viewPoint);
    auto region = boxOf (target);
    if (reachesNextDab (lastPoint, target, spacingFor()))
    {
        // With no pointer event to read, the target supplies the attributes itself.
        layPointsTowards (target, target, region);
        join (strokeDirtyRect, region);
        draggedSinceDown = true;
    }

    renderIfWanted (region, true);
}

void SxBrushLineTool::endStroke (SxPathPoint viewPoint)
{
    buttonDown = false;
    draggedSinceDown = false;
    // Never adds a point, since beginStroke has already recorded the first one; adding here would
    // double it.
    completeStroke (imagePointOf (viewPoint), false);
}

void SxBrushLineTool::paintOverlay (juce::Graphics& g, const SxPixelRect& viewRect)
{
    if (lineCallback != nullptr)
        lineCallback->paintToolOverlay (this, g, document.get(), &viewRect);

    paintCursor (g);
}

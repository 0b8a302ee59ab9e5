/*
 * Collects a freehand line as picture points and passes the owner either a resampled copy or, for
 * a click, the release point. A press starts a new list, drags extend it at one-pixel steps and
 * the release adds the final point. Meanwhile the line is shown by rendering the touched region or
 * by paintOverlay, depending on renderWhileDrawing. The overlay is built up piece by piece, so its
 * stored paths and drawnCount have to be reset together with the points.
 */
#include "library/tools/painting/SxPointListLineTool.h"

#include "library/filters/geometry/PointLists.h"
#include "library/tools/painting/PaintingSupport.h"

#include <algorithm>
#include <cmath>

using namespace corvane::painting;

SxPointListLineTool::SxPointListLineTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down, bool flag)
    : SxTool (name, normal, over, down), callbackFlag (flag)
{
}

SxPointListLineTool::~SxPointListLineTool() = default;

SxPathPoint SxPointListLineTool::imagePointOf (const juce::MouseEvent& e) const
{
    return document->viewPointToImage (viewPointOf (e));
}

void SxPointListLineTool::setToolActive (bool shouldBeActive)
{
    SxTool::setToolActive (shouldBeActive);
    updateCursor();
}

void SxPointListLineTool::handleMouseDown (const juce::MouseEvent& e)
{
    if (document == nullptr || pressStep (*this, e, multiTouch) != PointerStep::onePointer)
        return;

    buttonDown = true;
    outlinePath.clear();
    linePath.clear();
    // Must be cleared along with the points: a count of 50 left from the previous line would make
    // paintOverlay start at index 49 of a list that holds one point.
    drawnCount = 0;
    const auto p = imagePointOf (e);
    lastPoint = p;
    points.assign (1, p);
    dirtyRect = { p.x, p.y, p.x, p.y };

    if (renderWhileDrawing)
        renderRegionNow (dirtyRect, true);
    else
        document->repaintDocument();
}

void SxPointListLineTool::handleMouseDrag (const juce::MouseEvent& e)
{
    if (document == nullptr || dragStep (*this, e, multiTouch) != PointerStep::onePointer)
        return;

    const auto target = imagePointOf (e);
    const float x0 = (float) (int) lastPoint.x, y0 = (float) (int) lastPoint.y;
    const float x1 = (float) (int) target.x, y1 = (float) (int) target.y;
    // This box covers the current step only, with coordinates cut to whole pixels, while dirtyRect
    // grows over the whole line. A step from (10.2, 5.9) to (14.8, 7.3) gives 10, 5, 14, 7.
    SxDirtyRect box { std::min (x0, x1), std::min (y0, y1), std::max (x0, x1), std::max (y0, y1) };

    const float d = std::sqrt (lastPoint.squaredDistanceTo (target));
    // Shorter moves add no point and leave lastPoint alone, so slow movement adds up until it
    // spans a full pixel.
    if (d >= 1.0f)
    {
        // One point per picture pixel; the fraction beyond the last is not filled in.
        const int n = (int) d;
        // A unit step along the move: from (0, 0) to (3, 4) the distance is 5, the step is (0.6,
        // 0.8) and five points are added, the last at (3, 4).
        const float dx = (target.x - lastPoint.x) / d, dy = (target.y - lastPoint.y) / d;
        for (int i = 1; i <= n; ++i)
        {
            auto q = lastPoint;
            q.x += dx * (float) i;
            q.y += dy * (float) i;
            points.push_back (q);
        }
        // The next step starts from the pointer, not from the last stored point. After a move of
        // 2.7 pixels, points lie at 1 and 2 and the next one at 3.7 if the direction holds.
        lastPoint = target;
        join (dirtyRect, box);
    }

    if (renderWhileDrawing)
    {
        renderRegionNow (box, true);
    }
    else if (auto* view = componentOf (document.get()))
    {
        const auto a = document->imagePointToView ({ box.left, box.top });
        const auto b = document->imagePointToView ({ box.right, box.bottom });
        SxDirtyRect area { a.x, a.y, b.x, b.y };
        // The margin is in view pixels, like the overlay's widths: a ring reaches 5 + 1.5 = 6.5
        // pixels from its centre.
        area.expand (10.0f);
        view->repaint (area.getIntBounds());
    }
}

void SxPointListLineTool::handleMouseUp (const juce::MouseEvent& e)
{
    if (document == nullptr)
        return;

    const auto pointers = document->getActivePointers().size();
    const auto step = releaseStep (*this, e, multiTouch);
    if (pointers == 0)
        buttonDown = false;

    if (step == PointerStep::onePointer)
    {
        const auto p = imagePointOf (e);
        points.push_back (p);
        lastPoint = p;
        dirtyRect.addPoint (p.x, p.y);
        // The result is a separate list; getPoints keeps returning the dense one until the next
        // press.
        auto resampled = corvane::densifyPointList (points, 10.0f);

        if (! renderWhileDrawing)
            document->repaintDocument();

        if (callback != nullptr)
        {
            // JUCE still counts a very small movement as a click, in which case the collected
            // points are not reported.
            if (e.mouseWasClicked())
                callback->pointClicked (p, callbackFlag);
            else
                callback->lineDrawn (std::move (resampled), callbackFlag);
        }
    }
}

void SxPointListLineTool::paintOverlay (juce::Graphics& g, const SxPixelRect&)
{
    if (document == nullptr || renderWhileDrawing || ! buttonDown || multiTouch || points.empty())
        return;

    const auto picture = document->getImagePlacement();
    if (picture.x <= 0.0f || picture.y <= 0.0f)
        return;

    const juce::Colour grey (128, 128, 128);
    const auto toView = [this] (const SxPathPoint& p)
    {
        const auto v = document->imagePointToView (p);
        return juce::Point<float> (v.x, v.y);
    };

    juce::Path rings;
    for (const auto& end : { points.front(), points.back() })
        rings.addEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (toView (end)));
    g.setColour (grey);
    g.strokePath (rings, juce::PathStrokeType (3.0f));
    g.setColour (juce::Colours::white);
    g.strokePath (rings, juce::PathStrokeType (2.0f));

    // Only the part added since the last paint is stroked; the paths keep the rest.
    juce::Path piece;
    // Starts at the last point already drawn so that the pieces join up. With drawnCount 5 and 9
    // points, the piece runs from index 4 to index 8; on the first paint the lower bound of 0
    // applies.
    const auto first = (size_t) std::max (drawnCount - 1, 0);
    piece.startNewSubPath (toView (points[first]));
    for (size_t i = first + 1; i < points.size(); ++i)
        piece.lineTo (toView (points[i]));
    drawnCount = (int) points.size();

    juce::Path stroked;
    juce::PathStrokeType (3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (stroked, piece);
    outlinePath.addPath (stroked);
    stroked.clear();
    juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (stroked, piece);
    linePath.addPath (stroked);

    // The grey shape is 3 pixels wide and goes first; the 2 pixel white one on top leaves a grey
    // rim of half a pixel on either side.
    g.setColour (grey);
    g.fillPath (outlinePath);
    g.setColour (juce::Colours::white);
    g.fillPath (linePath);
}

/*
 * Tests the quad against an upright rectangle by corners and edge crossings, and against another
 * quad by clipping the two outlines as polygons. Containment is checked first in both, and the
 * costlier step settles the partial overlaps. Nothing here refreshes the stored corners or
 * coefficients, so updateCorners must have run on the transforms involved after a change.
 */
#include "library/tools/geometry/SxTransform.h"

#include "effects/SpotlightEllipse.h"
#include "image/SxPixelRect.h"
#include "library/tools/geometry/PolygonClipper.h"

namespace
{
corvane::ClipPolygon quadPolygon (const SxTransform& t)
{
    corvane::ClipContour contour;
    // Walks round the outline and closes it; the plain order 0, 1, 2, 3 would cross itself.
    for (int i : { 0, 1, 3, 2, 0 })
        contour.vertices.push_back ({ (double) t.corners[i].x, (double) t.corners[i].y });

    corvane::ClipPolygon polygon;
    polygon.contours.push_back (std::move (contour));
    return polygon;
}

} // namespace

bool SxTransform::intersectsRect (const SxDirtyRect& rect) const noexcept
{
    if (! rect.isEmpty())
    {
        const SxPixelRect r (rect.left, rect.top, rect.right, rect.bottom);
        for (int i : { 0, 2, 1, 3 })
            if (corvane::rectContainsPoint (r, corners[i].x, corners[i].y))
                return true;
    }

    // All four are needed here: this catches a rectangle wholly within the quad, where no borders
    // cross.
    if (containsPoint ({ rect.left, rect.top }) && containsPoint (rect.getBottomLeft())
        && containsPoint (rect.getTopRight()) && containsPoint (rect.getBottomRight()))
        return true;

    const SxSegment rectEdges[] = { { rect.getBottomLeft(), { rect.left, rect.top } },
                                    { rect.getBottomLeft(), rect.getBottomRight() },
                                    { rect.getBottomRight(), rect.getTopRight() },
                                    { rect.getTopRight(), { rect.left, rect.top } } };

    // Any crossing of the borders means the two overlap, however many there are and
    // wherever they lie (a lone crossing at (0, 0) included).
    for (int e = 0; e < 4; ++e)
    {
        // Catches shapes laid across each other like a plus sign, with no corner inside the other.
        const auto edge = getEdge (e);
        for (const auto& r : rectEdges)
            if (edge.intersect (r, nullptr))
                return true;
    }

    return false;
}

bool SxTransform::intersects (SxTransform other) const
{
    const auto allCornersIn = [] (const SxTransform& outer, const SxTransform& inner)
    {
        // Soft coverage lets a corner less than a pixel outside still count as in.
        for (int i : { 0, 2, 1, 3 })
            if (outer.getCoverage (inner.corners[i].x, inner.corners[i].y, true) == 0.0f)
                return false;
        return true;
    };

    if (allCornersIn (*this, other) || allCornersIn (other, *this))
        return true;

    return ! getIntersectionBounds (other).isEmpty();
}

SxDirtyRect SxTransform::getIntersectionBounds (const SxTransform& other) const
{
    const auto result = corvane::intersectPolygons (quadPolygon (*this), quadPolygon (other));
    auto bounds = SxDirtyRect::unset();

    // Two turned rectangles are convex, so their common area is one piece and the first contour is
    // all of it.
    if (! result.contours.empty())
        for (const auto& v : result.contours.front().vertices)
            bounds.addPoint ((float) v.x, (float) v.y);

    return bounds;
}

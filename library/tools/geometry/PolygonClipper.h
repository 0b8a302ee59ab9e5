#pragma once

#include <vector>

// Intersection of two polygons given as lists of contours with double vertices, as
// the quad overlap test needs it: both polygons are turned rectangles.
namespace corvane
{
struct ClipVertex
{
    double x = 0.0, y = 0.0;
};

struct ClipContour
{
    bool isHole = false;
    std::vector<ClipVertex> vertices;
};

struct ClipPolygon
{
    std::vector<ClipContour> contours;
};

// The part of the subject's first contour that lies inside the clip's first contour,
// as at most one contour (other contours and hole flags are not read). The clip must
// be convex, with either winding; a repeated closing vertex is accepted. A clip that
// is not convex, a clip of (near) zero area and an intersection of (near) zero area
// give an empty polygon. Out of memory throws std::bad_alloc.
ClipPolygon intersectPolygons (const ClipPolygon& subject, const ClipPolygon& clip);

// Twice the signed area (positive counter-clockwise with y up) of a closed vertex list.
double twiceSignedArea (const std::vector<ClipVertex>& vertices) noexcept;

} // namespace corvane

#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxPathPoint.h"
#include "image/SxPixelRect.h"

#include <vector>

// Polylines and polygons as lists of points: resampling, smoothing, filling and
// drawing. Every function works on the list it is given and keeps no state.
namespace corvane
{
using PointList = std::vector<SxPathPoint>;

void translatePointList (PointList& points, SxPathPoint offset);
void assignPointList (PointList& points, const SxPathPoint* first, const SxPathPoint* last);

// Keeps the first point, every point at least minDistance from the last kept one, and
// the last point.
void thinPointList (PointList& points, float minDistance);

// n points per segment, ending on each segment's end point; n <= 1 copies the list.
PointList subdividePointList (const PointList& points, int n);

// Thins the list in place by spacing, then walks it in steps of exactly spacing. A
// spacing that is not a positive finite number gives the thinned list.
PointList densifyPointList (PointList& points, float spacing);

// Inner points move toward the middle of their neighbours by amount, in order.
void smoothPointList (PointList& points, float amount);

// Removes sharp turns (smoothing around them) and points closer than 4 to the one
// before; returns the final count - 1 (-1 for an empty list).
int simplifyPointList (PointList& points);

// Replaces the list by a curve through it; the first segment stays straight and the
// last point is dropped.
void buildSmoothCurve (PointList& points);

// Scan-line fill of the closed list (closed in place first); the edges' own crossing
// pixels and last rows stay unfilled. An empty list does nothing.
void fillPolygonMask (PointList& points, SxImageAlphaByte* mask, std::uint8_t value);

// One-pixel polylines of the list thinned by 1, without its first segment.
void drawPointListToImage (const PointList& points, SxImageRgbaBytes* picture);
void drawPointListToMask (const PointList& points, SxImageAlphaByte* mask);

// Separating-axis test of two convex polygons; touching counts as overlapping.
bool convexPolygonsOverlap (const PointList& a, const PointList& b);

// A random point on the border of the inclusive rectangle, relative to its top-left.
SxPathPoint randomPointOnRectBorder (const SxPixelRect& rect);

} // namespace corvane

#pragma once

#include "image/SxDirtyRect.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxPathPoint.h"
#include "library/filters/geometry/SxSegment.h"

#include <algorithm>

// A turned rectangle on a picture: centre, size (scale: x width, y height) and
// orientation (radians, positive turns counter-clockwise on the screen). It keeps its
// corners and the coefficients that map picture points into its unit square; both are
// stale after a direct change of centre, scale or orientation until updateCorners.
class SxTransform
{
public:
    SxTransform() = default;
    // Does not compute the corners.
    SxTransform (SxPathPoint centreToUse, double orientationToUse, SxPathPoint scaleToUse) noexcept
        : centre (centreToUse), orientation (orientationToUse), scale (scaleToUse)
    {
    }

    SxTransform (const SxTransform&) = default;
    SxTransform& operator= (const SxTransform&) = default;
    virtual ~SxTransform() = default;

    // Corners 0 top-left, 1 bottom-left, 2 top-right, 3 bottom-right in the rectangle's
    // own sense, each with the centre's weight and words; then the coefficients.
    virtual void updateCorners();

    // SxPathPoint::fitToSize with the mode on the centre and on the scale (mode 4 moves
    // the scale like a point). Leaves updateCorners to the caller.
    virtual void fitToSize (SxPathPoint newSize, SxPathPoint oldSize, int mode);

    // Corners truncated to whole pixels: {min x, min y, max x - 1, max y - 1}, the
    // minima starting at 50000 and the maxima at 0.
    SxDirtyRect getBounds() const noexcept;

    // Picture point to the unit square (0..1 across from the left and the top edge)
    // and back. A degenerate rectangle maps every point to (-1, -1).
    void imageToUnit (float& x, float& y) const noexcept;
    void unitToImage (float& u, float& v) const noexcept;

    // 1 inside (the right and bottom edges excluded), else 0; with soft, up to one pixel
    // outside an edge falls linearly from 1 to 0. A degenerate rectangle covers nothing.
    float getCoverage (float x, float y, bool soft) const noexcept;
    bool containsPoint (SxPathPoint point) const noexcept;

    // 0..3 the corners, 4 top, 5 bottom, 6 left, 7 right edge midpoints; (0, 0) else.
    SxPathPoint getHandlePoint (int handle) const noexcept;

    // Drags a handle to the point: corner handles keep the opposite corner (or the
    // centre, fromCentre), edge handles the opposite edge (or with keepAspect both move).
    // The size stays at least minimumSize. Leaves updateCorners to the caller.
    void resizeByHandle (int handle, SxPathPoint point, bool keepAspect, bool fromCentre, SxPathPoint minimumSize) noexcept;

    // 0 left (corner 0 to 1), 1 bottom (1 to 3), 2 right (3 to 2), 3 top (2 to 0); a
    // default segment for other values.
    SxSegment getEdge (int edge) const noexcept;
    SxPathPoint getAxisX() const noexcept;
    SxPathPoint getAxisY() const noexcept;

    // Carries the rectangle along when the picture it sits on moves from oldFrame to
    // newFrame: the corners follow, and the result is the rectangle that fits them, its
    // angle taken from the longer side.
    void followFrames (SxTransform newFrame, SxTransform oldFrame);

    //==============================================================================
    // Drawing through the quad. Each refreshes the corners, visits the bounds grown by
    // 2 pixels and cut to the destination and the clip (null: none), and computes every
    // pixel from its unit-square position. Rows run on all cores.

    // The source stretched into the quad (nearest or bilinear), alpha scaled by the
    // opacity, laid over the destination.
    void drawImage (SxImageRgbaBytes* destination, const SxImageRgbaBytes* source, const SxDirtyRect* clip, bool soft, bool interpolate, float opacity);
    // The source stretched into the placing quad, drawn where both quads cover.
    void drawPlacedImageInside (SxImageRgbaBytes* destination, const SxImageRgbaBytes* source, SxTransform placing, const SxDirtyRect* clip, bool soft);
    // The source mask stretched into the quad, added to the destination (d + (255 - d) s / 255).
    void drawMask (SxImageAlphaByte* destination, const SxImageAlphaByte* source, const SxDirtyRect* clip, bool soft, bool interpolate, float opacity);
    // The quad added to the mask; with soft its one-pixel fringe is antialiased.
    void fillMask (SxImageAlphaByte* destination, const SxDirtyRect* clip, bool soft);
    // The colour laid over the picture through the mask stretched into the quad.
    void fillColourThroughMask (SxImageRgbaBytes* destination, const SxImageAlphaByte* mask, SxRgbaPixel colour, const SxDirtyRect* clip, bool soft, bool interpolate, float opacity);
    // Overwrites the visited pixels with a band along the quad's edges, 0.08 of the
    // longer side per unit of the factor wide; factors up to 0.05 write 0.
    void drawBorderBandMask (SxImageAlphaByte* destination, float bandFactor, const SxDirtyRect* clip);

    //==============================================================================
    // Overlap tests. Any crossing of the quad's and the rectangle's edges counts.
    bool intersectsRect (const SxDirtyRect& rect) const noexcept;
    bool intersects (SxTransform other) const;
    // Bounds of the common area of the two quads; the sentinel when they do not overlap.
    SxDirtyRect getIntersectionBounds (const SxTransform& other) const;

    //==============================================================================
    SxPathPoint centre;
    double orientation = 0.0;
    SxPathPoint scale { 100.0f, 100.0f };
    SxPathPoint corners[4];

    // Valid after updateCorners.
    float skew = 0.0f, perspectiveU = 0.0f, perspectiveV = 0.0f;
    SxPathPoint origin;
    float inverseTopLength = 0.0f;
    float axisX = 0.0f, axisY = 0.0f;
    float inverseSideScale = 0.0f;
    // A zero or non-finite top edge, side or skew ratio: nothing is inside.
    bool degenerate = true;
};

// A free quadrilateral with the same mapping, its corners set one by one (numbered as
// SxTransform's), scaled to a unit square of the given size.
class SxQuadTransform
{
public:
    SxQuadTransform() = default;
    SxQuadTransform (SxPathPoint topLeft, SxPathPoint bottomLeft, SxPathPoint topRight, SxPathPoint bottomRight);
    SxQuadTransform (const SxQuadTransform&) = default;
    SxQuadTransform& operator= (const SxQuadTransform&) = default;
    virtual ~SxQuadTransform() = default;

    virtual void update();
    // The mean of the corners, with corner 0's weight and words.
    virtual SxPathPoint getCenter() const noexcept;
    virtual SxPathPoint getCorner (int i) const noexcept;
    // Does not update; indices outside 0..3 are ignored.
    virtual void setCorner (int i, SxPathPoint point) noexcept;

    void unitToImage (float& x, float& y) const noexcept;
    // A degenerate quad maps every point to (-1, -1) times the size.
    void imageToUnit (float& x, float& y) const noexcept;
    // Inside the unturned box from corner 0 to corners 2 (x) and 3 (y), inclusive.
    bool isInsideCornerBox (SxPathPoint point) const noexcept;

    SxPathPoint corners[4];
    SxPathPoint r1, r3; // corners 1 and 3 in the frame of corner 0 and the top edge
    float inverseR1y = 0.0f, skew = 0.0f, r3yRatioMinusOne = 0.0f, bMinusOne = 0.0f;
    float perspectiveU = 0.0f, perspectiveV = 0.0f;
    SxPathPoint origin;
    float inverseTopLength = 0.0f, axisX = 0.0f, axisY = 0.0f, inverseSideScale = 0.0f;
    SxPathPoint size { 1.0f, 1.0f };
    bool degenerate = true;
};

// The point in units of the edge from origin to axisEnd: x along it, y across it
// (towards corner 1 of a transform). A zero edge gives (0, 0).
void toEdgeFrame (SxPathPoint& point, SxPathPoint origin, SxPathPoint axisEnd) noexcept;

//==============================================================================
namespace corvane
{
// Coverage of a point at (u, v) in the unit square of a width x height rectangle: 1
// inside (u, v in [0, 1)), else 0; with soft, up to one pixel outside an edge falls
// linearly from 1 to 0, and a point on the right or bottom edge stays 0.
inline float unitCoverage (float u, float v, float width, float height, bool soft) noexcept
{
    const float inside = (u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f) ? 1.0f : 0.0f;

    if (! soft)
        return inside;

    const auto fringe = [] (float t, float extent)
    {
        if (t < 0.0f)
            return std::min (-t * extent, 1.0f);
        if (t > 1.0f)
            return std::min ((t - 1.0f) * extent, 1.0f);
        return 0.0f;
    };

    const float f = (1.0f - fringe (u, width)) * (1.0f - fringe (v, height));
    return f < 1.0f ? f : inside;
}
} // namespace corvane

inline void SxTransform::imageToUnit (float& x, float& y) const noexcept
{
    if (degenerate)
    {
        x = -1.0f;
        y = -1.0f;
        return;
    }

    const float dx = x - origin.x, dy = y - origin.y;
    const float vp = (axisX * dy - axisY * dx) * inverseSideScale;
    const float up = (axisX * dx + axisY * dy) * inverseTopLength + skew * vp;
    x = up / (perspectiveU * vp + 1.0f);
    y = vp / (perspectiveV * up + 1.0f);
}

/*
 * Turns a centre, size and angle into four corners and into coefficients that map picture points
 * to the unit square, and works out the same coefficients for quads with free corners. The corner
 * order is fixed: 0 top left, 1 bottom left, 2 top right, 3 bottom right, so u grows from corner 0
 * to 2 and v from 0 to 1. Corners and coefficients are derived values that bounds, coverage and
 * handles read. fitToSize and resizeByHandle change just centre and scale, so the caller has to
 * run updateCorners afterwards.
 */
#include "library/tools/geometry/SxTransform.h"

#include "effects/SpotlightEllipse.h"
#include "image/PictureLoops.h"

#include <algorithm>
#include <cmath>

namespace
{
// The coefficients that map a picture point into the unit square of four corners,
// worked out in double and kept as floats.
struct Mapping
{
    // Corners 1 and 3 seen from the edge between corners 0 and 2: x along that edge, y across it,
    // both in units of its length.
    SxPathPoint r1, r3;
    // Height of corner 3 over height of corner 1 above that edge; 1 for a parallelogram.
    double k = 0.0;
    float inverseR1y = 0.0f, skew = 0.0f, perspectiveU = 0.0f, perspectiveV = 0.0f;
    float inverseTopLength = 0.0f, axisX = 0.0f, axisY = 0.0f, inverseSideScale = 0.0f;
    // Stays true when the constructor returns early, so users of the mapping can tell that the
    // coefficients were not worked out.
    bool degenerate = true;

    explicit Mapping (const SxPathPoint* p) noexcept
    {
        const double ex = (double) p[2].x - p[0].x, ey = (double) p[2].y - p[0].y;
        const double squaredLength = ex * ex + ey * ey;
        const double length = std::sqrt (squaredLength);

        // Written as a negated test so that NaN corners are turned away as well.
        if (! (length > 0.0 && std::isfinite (squaredLength)))
            return;

        const auto edgeFrame = [&] (SxPathPoint q)
        {
            const double ax = (double) q.x - p[0].x, ay = (double) q.y - p[0].y;
            // With the edge from (0, 0) to (10, 0), a corner at (0, 5) gives (0, 0.5).
            return SxPathPoint ((float) ((ax * ex + ay * ey) / squaredLength), (float) ((ay * ex - ax * ey) / squaredLength));
        };

        r1 = edgeFrame (p[1]);
        r3 = edgeFrame (p[3]);

        // A side of no height (or a flipped far corner) has no unit square.
        const double r1y = r1.y, r3y = r3.y;
        // A zero r1y makes this infinite or NaN, which the test that follows catches before k is
        // used.
        k = r3y / r1y;
        if (! (r1y != 0.0 && k != 0.0 && std::isfinite (k)))
            return;

        inverseR1y = (float) (1.0 / r1y);
        // Takes out the sideways lean of the left edge, so that corner 1 gets u = 0.
        skew = -r1.x;
        // Both perspective terms are 0 for a parallelogram, where k is 1 and r3.x is r1.x + 1.
        perspectiveU = (float) (((double) r3.x - (double) r1.x * k - 1.0) / k);
        perspectiveV = (float) (k - 1.0);
        inverseTopLength = (float) (1.0 / length);
        axisX = (float) (ex / length);
        axisY = (float) (ey / length);
        // Turns a distance in pixels from the top edge into v: for a 10 x 5 rectangle it is 0.2,
        // so a distance of 5 gives 1.
        inverseSideScale = (float) ((1.0 / length) / r1y);

        // Values that were finite as doubles can overflow as floats, so the stored floats are what
        // gets tested.
        degenerate = ! (std::isfinite (inverseR1y) && std::isfinite (perspectiveU) && std::isfinite (perspectiveV)
                        && std::isfinite (inverseSideScale) && std::isfinite (skew) && inverseTopLength > 0.0f);
    }
};

float dot (SxPathPoint a, SxPathPoint b) noexcept
{
    return a.x * b.x + a.y * b.y;
}

} // namespace

void toEdgeFrame (SxPathPoint& point, SxPathPoint origin, SxPathPoint axisEnd) noexcept
{
    const double ex = (double) axisEnd.x - origin.x, ey = (double) axisEnd.y - origin.y;
    const double squaredLength = ex * ex + ey * ey;

    // An edge without length has no direction, so the point becomes (0, 0) and the division below
    // is avoided.
    if (! (squaredLength > 0.0))
    {
        point.x = point.y = 0.0f;
        return;
    }

    // Both results need both differences, so these are taken before point is overwritten.
    const double ax = (double) point.x - origin.x, ay = (double) point.y - origin.y;
    point.x = (float) ((ax * ex + ay * ey) / squaredLength);
    point.y = (float) ((ay * ex - ax * ey) / squaredLength);
}

//==============================================================================
void SxTransform::updateCorners()
{
    const double c = std::cos (orientation), s = std::sin (orientation);
    const double w = scale.x, h = scale.y;
    // Half sizes in corner order, before the turn: a 100 x 40 item centred on (200, 200) at angle
    // 0 has corner 0 at (150, 180) and corner 3 at (250, 220).
    const double offsets[4][2] = { { -w / 2, -h / 2 }, { -w / 2, h / 2 }, { w / 2, -h / 2 }, { w / 2, h / 2 } };

    for (int i = 0; i < 4; ++i)
    {
        const double lx = offsets[i][0], ly = offsets[i][1];
        corners[i] = centre;
        // A quarter turn takes the x direction to (0, -1), which is up on a picture with y running
        // down. getAxisX and getAxisY follow the same convention and have to change together with
        // this.
        corners[i].x = (float) (centre.x + lx * c + ly * s);
        corners[i].y = (float) (centre.y - lx * s + ly * c);
    }

    const Mapping m (corners);
    origin = corners[0];
    skew = m.skew;
    perspectiveU = m.perspectiveU;
    perspectiveV = m.perspectiveV;
    inverseTopLength = m.inverseTopLength;
    axisX = m.axisX;
    axisY = m.axisY;
    inverseSideScale = m.inverseSideScale;
    degenerate = m.degenerate;
}

void SxTransform::fitToSize (SxPathPoint newSize, SxPathPoint oldSize, int mode)
{
    centre.fitToSize (newSize.x, newSize.y, oldSize.x, oldSize.y, mode);
    scale.fitToSize (newSize.x, newSize.y, oldSize.x, oldSize.y, mode);
}

SxDirtyRect SxTransform::getBounds() const noexcept
{
    // The starting values also act as limits: a shape wholly left of the picture gets a right side
    // of -1, however far out it lies.
    int minX = 50000, minY = 50000, maxX = 0, maxY = 0;

    for (const auto& p : corners)
    {
        const int x = corvane::loops::truncSaturated (p.x), y = corvane::loops::truncSaturated (p.y);
        minX = std::min (minX, x);
        minY = std::min (minY, y);
        maxX = std::max (maxX, x);
        maxY = std::max (maxY, y);
    }

    // Right and bottom are inclusive: corners at 150 and 250 give 150 to 249.
    return { (float) minX, (float) minY, (float) maxX - 1.0f, (float) maxY - 1.0f };
}

void SxTransform::unitToImage (float& u, float& v) const noexcept
{
    const float ax = corners[0].x + (corners[1].x - corners[0].x) * v;
    const float ay = corners[0].y + (corners[1].y - corners[0].y) * v;
    const float bx = corners[2].x + (corners[3].x - corners[2].x) * v;
    const float by = corners[2].y + (corners[3].y - corners[2].y) * v;
    // u is still needed for the y value, so the new x is held back until that is done.
    const float x = ax + (bx - ax) * u;
    v = ay + (by - ay) * u;
    u = x;
}

float SxTransform::getCoverage (float x, float y, bool soft) const noexcept
{
    if (degenerate)
        return 0.0f;

    float u = x, v = y;
    imageToUnit (u, v);
    return corvane::unitCoverage (u, v, scale.x, scale.y, soft);
}

bool SxTransform::containsPoint (SxPathPoint point) const noexcept
{
    // Tests the soft coverage, so partial coverage counts as inside too.
    return getCoverage (point.x, point.y, true) != 0.0f;
}

SxPathPoint SxTransform::getHandlePoint (int handle) const noexcept
{
    switch (handle)
    {
        case 0:
        case 1:
        case 2:
        case 3:
            return corners[handle];
        // Edge midpoints: 4 top, 5 bottom, 6 left, 7 right. resizeByHandle relies on 4 facing 5
        // and on 6 facing 7.
        case 4:
            return corvane::pointMidpoint (corners[0], corners[2]);
        case 5:
            return corvane::pointMidpoint (corners[3], corners[1]);
        case 6:
            return corvane::pointMidpoint (corners[1], corners[0]);
        case 7:
            return corvane::pointMidpoint (corners[2], corners[3]);
        default:
            return {};
    }
}

// Measures from the corners as they were before the drag step, so they must match centre and scale
// on entry. The new values go into centre and scale alone.
void SxTransform::resizeByHandle (int handle, SxPathPoint point, bool keepAspect, bool fromCentre, SxPathPoint minimumSize) noexcept
{
    const float w = scale.x, h = scale.y;
    const auto ax = getAxisX(), ay = getAxisY();

    // A zero side has no ratio to keep.
    const float ratio = w / h;
    const bool aspect = keepAspect && w != 0.0f && h != 0.0f && std::isfinite (ratio);

    if (handle >= 0 && handle <= 3)
    {
        const float sx = (handle >= 2) ? 1.0f : -1.0f;
        const float sy = (handle % 2 != 0) ? 1.0f : -1.0f;
        // Corner 0 faces 3 and corner 1 faces 2, so the two numbers add up to 3. This corner stays
        // in place unless fromCentre is set.
        const auto fixed = corners[3 - handle];
        const SxPathPoint v (point.x - fixed.x, point.y - fixed.y);

        // Projecting onto the item's own axes gives the dragged size even when the item is turned.
        // sx and sy make it positive as long as the point stays on the handle's side of the fixed
        // corner.
        float newW = std::max (sx * dot (v, ax), minimumSize.x);
        float newH = std::max (sy * dot (v, ay), minimumSize.y);

        if (aspect)
        {
            // The side that grew more in proportion wins. For a 200 x 100 item dragged to 260 x
            // 110, 260 exceeds 110 x 2, so the height becomes 130. copysign keeps the sign of a
            // size that a negative minimum let through.
            if (std::abs (newW) <= std::abs (newH * ratio))
                newW = std::copysign (std::abs (newH * ratio), newW);
            else
                newH = std::copysign (std::abs (newW / ratio), newH);
        }

        scale.x = newW;
        scale.y = newH;

        if (! fromCentre)
        {
            // Moving the centre by half the growth keeps the opposite corner still: growing from
            // 200 to 260 on handle 3 moves it 30 along the x axis.
            const float mx = (newW - w) * sx / 2.0f, my = (newH - h) * sy / 2.0f;
            centre.x += ax.x * mx + ay.x * my;
            centre.y += ax.y * mx + ay.y * my;
        }
        return;
    }

    // Edge handles: the axis pointing from the opposite edge towards the dragged one.
    SxPathPoint across, from;
    bool alongX = false;

    switch (handle)
    {
        case 4:
            across = { -ay.x, -ay.y };
            from = getHandlePoint (5);
            break;
        case 5:
            across = ay;
            from = getHandlePoint (4);
            break;
        case 6:
            across = { -ax.x, -ax.y };
            from = getHandlePoint (7);
            alongX = true;
            break;
        case 7:
            across = ax;
            from = getHandlePoint (6);
            alongX = true;
            break;
        default:
            return;
    }

    const float old = alongX ? w : h;
    // Distance of the point from the opposite edge's midpoint, measured across the item; movement
    // along the edge has no effect.
    float extent = std::max (dot (SxPathPoint (point.x - from.x, point.y - from.y), across), alongX ? minimumSize.x : minimumSize.y);

    if (keepAspect)
    {
        // The centre stays and both edges move. With an old extent of 100 and the point 110 from
        // the opposite edge, it lies 60 from the centre, so the new extent is 120.
        extent = 2.0f * extent - old;
    }
    else
    {
        // Half the change goes into the centre, which leaves the opposite edge where it was.
        const float move = (extent - old) / 2.0f;
        centre.x += across.x * move;
        centre.y += across.y * move;
    }

    (alongX ? scale.x : scale.y) = extent;
}

SxSegment SxTransform::getEdge (int edge) const noexcept
{
    // Goes round the shape, left, bottom, right, top, each edge starting where the one before it
    // ended.
    static constexpr int ends[4][2] = { { 0, 1 }, { 1, 3 }, { 3, 2 }, { 2, 0 } };

    if (edge < 0 || edge > 3)
        return {};

    return { corners[ends[edge][0]], corners[ends[edge][1]] };
}

SxPathPoint SxTransform::getAxisX() const noexcept
{
    return { (float) std::cos (orientation), (float) -std::sin (orientation) };
}

SxPathPoint SxTransform::getAxisY() const noexcept
{
    return { (float) std::sin (orientation), (float) std::cos (orientation) };
}

void SxTransform::followFrames (SxTransform newFrame, SxTransform oldFrame)
{
    SxPathPoint n[4];

    for (int i = 0; i < 4; ++i)
    {
        float x = corners[i].x, y = corners[i].y;
        oldFrame.imageToUnit (x, y);
        newFrame.unitToImage (x, y);
        // The mapped corners need not form a rectangle any more, so the code below derives a new
        // size, centre and angle from them.
        n[i] = { x, y };
    }

    // The height is the distance between the top and bottom edges, the width the one between the
    // left and right edges.
    const float height = SxSegment (n[0], n[2]).distanceTo (SxSegment (n[1], n[3]));
    const float width = SxSegment (n[1], n[0]).distanceTo (SxSegment (n[3], n[2]));
    scale = { width, height };
    centre = corvane::pointMidpoint (n[0], n[3]);

    // The longer side sets the angle.
    const bool wide = width > height;
    const auto m = wide ? corvane::pointMidpoint (n[0], n[1]) : corvane::pointMidpoint (n[0], n[2]);
    // The arguments are x before y on purpose: the vector from the top midpoint to the centre is
    // (sin, cos) of the orientation, so this gives the angle itself. From the left midpoint it is
    // (cos, -sin), which comes out a quarter turn too large and is corrected below: an unturned
    // wide item gives pi / 2, then 0.
    double angle = std::atan2 ((double) centre.x - m.x, (double) centre.y - m.y);
    if (wide)
        angle -= juce::MathConstants<double>::halfPi;
    orientation = (double) (float) angle;

    updateCorners();
}

//==============================================================================
SxQuadTransform::SxQuadTransform (SxPathPoint topLeft, SxPathPoint bottomLeft, SxPathPoint topRight, SxPathPoint bottomRight)
    : corners { topLeft, bottomLeft, topRight, bottomRight }
{
    SxQuadTransform::update();
}

void SxQuadTransform::update()
{
    const Mapping m (corners);
    r1 = m.r1;
    r3 = m.r3;
    inverseR1y = m.inverseR1y;
    skew = m.skew;
    r3yRatioMinusOne = m.perspectiveV;
    // Multiplying by k undoes the division in Mapping and leaves r3.x - r1.x * k - 1.
    bMinusOne = (float) ((double) m.perspectiveU * m.k);
    perspectiveU = m.perspectiveU;
    perspectiveV = m.perspectiveV;
    origin = corners[0];
    inverseTopLength = m.inverseTopLength;
    axisX = m.axisX;
    axisY = m.axisY;
    inverseSideScale = m.inverseSideScale;
    degenerate = m.degenerate;
}

SxPathPoint SxQuadTransform::getCenter() const noexcept
{
    auto c = corners[0];
    c.x = (corners[0].x + corners[1].x + corners[2].x + corners[3].x) / 4.0f;
    c.y = (corners[0].y + corners[1].y + corners[2].y + corners[3].y) / 4.0f;
    return c;
}

SxPathPoint SxQuadTransform::getCorner (int i) const noexcept
{
    return (i >= 0 && i < 4) ? corners[i] : SxPathPoint();
}

void SxQuadTransform::setCorner (int i, SxPathPoint point) noexcept
{
    // Moves the corner alone. update has to follow before imageToUnit takes notice, while
    // unitToImage reads the corners directly. An index out of range is ignored.
    if (i >= 0 && i < 4)
        corners[i] = point;
}

void SxQuadTransform::unitToImage (float& x, float& y) const noexcept
{
    // Positions run from 0 to size rather than to 1: with a size of 100 x 50, the point (50, 25)
    // is u = v = 0.5.
    const float u = x / size.x, v = y / size.y;
    const float ax = corners[0].x + (corners[1].x - corners[0].x) * v;
    const float ay = corners[0].y + (corners[1].y - corners[0].y) * v;
    const float bx = corners[2].x + (corners[3].x - corners[2].x) * v;
    const float by = corners[2].y + (corners[3].y - corners[2].y) * v;
    x = ax + (bx - ax) * u;
    y = ay + (by - ay) * u;
}

void SxQuadTransform::imageToUnit (float& x, float& y) const noexcept
{
    // A degenerate quad keeps these values, so with a positive size the result falls outside the
    // quad's range.
    float u = -1.0f, v = -1.0f;

    if (! degenerate)
    {
        const float dx = x - origin.x, dy = y - origin.y;
        // vp and up are the position along the two sides with the lean removed. For a
        // parallelogram both divisors below are 1, so they are already v and u.
        const float vp = (axisX * dy - axisY * dx) * inverseSideScale;
        const float up = (axisX * dx + axisY * dy) * inverseTopLength + skew * vp;
        u = up / (perspectiveU * vp + 1.0f);
        v = vp / (perspectiveV * up + 1.0f);
    }

    x = u * size.x;
    y = v * size.y;
}

bool SxQuadTransform::isInsideCornerBox (SxPathPoint point) const noexcept
{
    // Compares with an upright box whose left and top come from corner 0, right from corner 2 and
    // bottom from corner 3. Its borders count as inside, and slanted edges are not followed.
    return corners[0].x <= point.x && point.x <= corners[2].x && corners[0].y <= point.y && point.y <= corners[3].y;
}

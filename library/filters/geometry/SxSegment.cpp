/*
 * Stores segments, caches their direction and answers crossing and distance questions about them.
 * The crossing test runs on whole-pixel ends in 64-bit integers, while the point distances use the
 * unrounded ends in double precision. The segment distance and the rectangle's border test are
 * both built on that crossing test, so they share its truncation. None of these queries reads the
 * cached direction, so they also work before updateCache has run.
 */
#include "library/filters/geometry/SxSegment.h"

#include "image/PictureLoops.h"
#include "image/SxPropertySet.h"
#include "image/SxStroke.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// Ends come from files: no picture comes near 2^19 pixels, and within it the products
// of the crossing formula stay far inside 64 bits.
std::int64_t wholeCoordinate (float v) noexcept
{
    constexpr int limit = 1 << 19;
    return std::clamp (corvane::loops::truncSaturated (v), -limit, limit);
}

// Division truncating toward zero after adding half the divisor away from zero.
std::int64_t roundedQuotient (std::int64_t num, std::int64_t denom) noexcept
{
    // With a divisor of 2 the offset is 1, so 7 becomes 8 / 2 = 4 and -7 becomes -8 / 2 = -4:
    // halves round away from zero on both sides.
    const auto offset = (denom < 0 ? -denom : denom) / 2;
    return (num < 0 ? num - offset : num + offset) / denom;
}

// Zero belongs to neither side, so an end lying exactly on the other line does not rule out a
// crossing.
bool sameSide (std::int64_t a, std::int64_t b) noexcept
{
    return a != 0 && b != 0 && ((a < 0) == (b < 0));
}

} // namespace

void SxSegment::save (SxPropertySet& parent, const juce::String& key) const
{
    SxPropertySet nested;
    nested.setFloat ("mPt1.x", mPt1.x);
    nested.setFloat ("mPt1.y", mPt1.y);
    nested.setFloat ("mPt2.x", mPt2.x);
    nested.setFloat ("mPt2.y", mPt2.y);
    parent.setValue (key, nested.toXml().get());
}

void SxSegment::load (const SxPropertySet& parent, const juce::String& key)
{
    auto xml = parent.getXmlValue (key);
    if (xml == nullptr)
        return;

    SxPropertySet nested;
    nested.fromXml (xml.get());
    mPt1.x = corvane::readStoredFloat (nested, "mPt1.x", 0.0f);
    mPt1.y = corvane::readStoredFloat (nested, "mPt1.y", 0.0f);
    mPt2.x = corvane::readStoredFloat (nested, "mPt2.x", 0.0f);
    mPt2.y = corvane::readStoredFloat (nested, "mPt2.y", 0.0f);
}

void SxSegment::updateCache() noexcept
{
    // The nudges must come before the differences are taken: with equal ends the length would be 0
    // and the divisions below would have no finite result.
    if (mPt2.x == mPt1.x)
        mPt2.x += 0.01f;
    if (mPt2.y == mPt1.y)
        mPt2.y += 0.01f;

    dx = (double) mPt2.x - (double) mPt1.x;
    dy = (double) mPt2.y - (double) mPt1.y;
    length = std::sqrt (dx * dx + dy * dy);
    inverseLength = 1.0 / length;
    directionX = dx / length;
    directionY = dy / length;
}

bool SxSegment::intersect (const SxSegment& other, SxPathPoint* out) const noexcept
{
    const auto x1 = wholeCoordinate (mPt1.x), y1 = wholeCoordinate (mPt1.y);
    const auto x2 = wholeCoordinate (mPt2.x), y2 = wholeCoordinate (mPt2.y);
    const auto x3 = wholeCoordinate (other.mPt1.x), y3 = wholeCoordinate (other.mPt1.y);
    const auto x4 = wholeCoordinate (other.mPt2.x), y4 = wholeCoordinate (other.mPt2.y);

    // a, b and c describe the line through the first segment; putting a point into a*x + b*y + c
    // gives a value whose sign tells its side. Both segments must pass this test against each
    // other. For (0,0)-(10,10) and (0,10)-(10,0), c1 is 0, c2 is 100 and denom is -200, so both
    // coordinates come out as -1000 / -200 = 5.
    const auto a1 = y2 - y1, b1 = x1 - x2, c1 = x2 * y1 - x1 * y2;
    if (sameSide (a1 * x3 + b1 * y3 + c1, a1 * x4 + b1 * y4 + c1))
        return false;

    const auto a2 = y4 - y3, b2 = x3 - x4, c2 = x4 * y3 - x3 * y4;
    if (sameSide (a2 * x1 + b2 * y1 + c2, a2 * x2 + b2 * y2 + c2))
        return false;

    // Zero for parallel lines, and also when truncation shrinks a segment to a single point, whose
    // a, b and c are then all 0.
    const auto denom = a1 * b2 - a2 * b1;
    if (denom == 0)
        return false;

    if (out != nullptr)
    {
        out->x = (float) roundedQuotient (b1 * c2 - b2 * c1, denom);
        out->y = (float) roundedQuotient (a2 * c1 - a1 * c2, denom);
    }

    return true;
}

float SxSegment::distanceTo (const SxSegment& other) const noexcept
{
    if (intersect (other, nullptr))
        return 0.0f;

    // Segments that do not cross are closest at one of the four ends, so four point distances are
    // enough.
    float d = 65535.0f;
    d = std::min (d, other.distanceToPoint (mPt1.x, mPt1.y));
    d = std::min (d, other.distanceToPoint (mPt2.x, mPt2.y));
    d = std::min (d, distanceToPoint (other.mPt1.x, other.mPt1.y));
    d = std::min (d, distanceToPoint (other.mPt2.x, other.mPt2.y));
    return d;
}

float SxSegment::distanceToPoint (float x, float y) const noexcept
{
    const double ex = (double) mPt2.x - mPt1.x, ey = (double) mPt2.y - mPt1.y;
    double qx = (double) x - mPt1.x, qy = (double) y - mPt1.y;

    if (ex != 0.0 || ey != 0.0)
    {
        // Position of the nearest point along the segment: above 1 the second end is nearest,
        // below 0 the first, for which qx and qy are already right. A segment without length skips
        // this division.
        const double t = (qx * ex + qy * ey) / (ex * ex + ey * ey);

        if (t > 1.0)
        {
            qx = (double) x - mPt2.x;
            qy = (double) y - mPt2.y;
        }
        else if (t >= 0.0)
        {
            qx -= t * ex;
            qy -= t * ey;
        }
    }

    return (float) std::sqrt (qx * qx + qy * qy);
}

//==============================================================================
bool SxDirtyRect::intersectsSegment (const SxSegment& segment) const
{
    const SxPathPoint topLeft (left, top), topRight (right, top);
    const SxPathPoint bottomRight (right, bottom), bottomLeft (left, bottom);
    const SxSegment edges[] = { { topLeft, topRight }, { topRight, bottomRight }, { bottomRight, bottomLeft }, { bottomLeft, topLeft } };

    // Only the border is tested, so a segment lying wholly inside the rectangle gives false.
    for (const auto& edge : edges)
        if (edge.intersect (segment, nullptr))
            return true;

    return false;
}

/*
 * Reshapes, fills, draws and tests polylines and polygons held as lists of points. Many functions
 * work in place, and two do so as a side effect: densifying thins the caller's list and filling
 * closes it, so pass a copy where the original is still needed. The polygon fill turns the points
 * into integer edges, keeps those crossing the current row in left-to-right order and advances
 * each by one row at a time, filling between pairs.
 */
#include "library/filters/geometry/PointLists.h"

#include "effects/RandomSources.h"
#include "image/PictureLoops.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace corvane
{
namespace
{
    SxPathPoint madePoint (float x, float y) noexcept { return { x, y }; }

    // Copies the point's weight and words, with a new position.
    SxPathPoint movedPoint (SxPathPoint from, float x, float y) noexcept
    {
        from.x = x;
        from.y = y;
        return from;
    }

    // A densified list beyond this many points is cut short: spacings and positions
    // come from files.
    constexpr std::size_t maxDensifiedPoints = std::size_t (1) << 24;

    //==============================================================================
    // The scan-line fill works in 64-bit integers on vertices kept within 2^28 of the
    // origin, so that no product below overflows.
    std::int64_t fillCoordinate (float v) noexcept
    {
        constexpr float limit = (float) (1 << 28);
        // NaN would pass through std::clamp, and converting it to an integer is undefined.
        if (! (v == v))
            return 0;
        // Truncates towards zero, so 2.9 becomes 2 and -2.9 becomes -2.
        return (std::int64_t) std::clamp (v, -limit, limit);
    }

    // Integer division rounds towards zero, so a remainder with mixed signs needs one less: -7 / 2
    // is -3, the floor is -4.
    std::int64_t floorDivide (std::int64_t a, std::int64_t b) noexcept
    {
        const auto q = a / b;
        return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
    }

    std::int64_t ceilDivide (std::int64_t a, std::int64_t b) noexcept { return -floorDivide (-a, b); }

    // An edge running downwards, with dy above 0 and dx of either sign. The exact crossing on the
    // current row is x + e / (2 dy), so x is the nearest column and e the remaining error. The
    // edge counts from firstRow up to, but not including, lastRow.
    struct FillEdge
    {
        std::int64_t x0, firstRow, lastRow, dx, dy;
        std::int64_t x, e;

        // One row down: the integer step plus the error term's extra pixel.
        void step() noexcept
        {
            if (dx == 0)
                return;

            // With dx = 7 and dy = 3 from x = 0, the first step gives x = 2, e = 2. The second
            // reaches x = 4, e = 4, which exceeds dy and is corrected to x = 5, e = -2, matching
            // the exact 14 / 3.
            const auto q = dx / dy;
            x += q;
            e += 2 * dx - 2 * dy * q;

            // One correction is enough, because the remainder added per row is smaller than 2 dy.
            if (e > dy || e < -dy)
            {
                if (dx > 0)
                {
                    ++x;
                    e -= 2 * dy;
                }
                else
                {
                    --x;
                    e += 2 * dy;
                }
            }
        }

        // The state after k steps from the first row, in closed form (the error term
        // stays in (-dy, dy] going right and in [-dy, dy) going left).
        void jumpTo (std::int64_t row) noexcept
        {
            const auto k = row - firstRow;
            if (dx == 0 || k <= 0)
            {
                x = x0;
                e = 0;
                return;
            }

            const auto q = dx / dy;
            const auto r = 2 * dx - 2 * dy * q;

            if (dx > 0)
            {
                // m is the number of corrections that stepping would have made: the fewest that
                // bring e down to dy or less. For dx = 7, dy = 3 and k = 2 it is 1, giving x0 + 5
                // and e = -2 as two steps do.
                const auto m = ceilDivide (k * r - dy, 2 * dy);
                x = x0 + k * q + m;
                e = k * r - 2 * dy * m;
            }
            else
            {
                const auto m = ceilDivide (-dy - k * r, 2 * dy);
                x = x0 + k * q - m;
                e = k * r + 2 * dy * m;
            }
        }

        bool comesBefore (const FillEdge& other) const noexcept
        {
            if (x != other.x)
                return x < other.x;
            // At equal x the edge with the smaller dx / dy goes first, since it lies further left
            // on the rows below. Cross-multiplying avoids the division and holds because both dy
            // are positive.
            return dx * other.dy < other.dx * dy;
        }
    };

    // Puts the edge ahead of the first one it precedes, or at the end when there is none, so that
    // neighbours in the list can be paired as left and right borders.
    void insertByPosition (std::vector<FillEdge*>& active, FillEdge* edge)
    {
        auto pos = std::find_if (active.begin(), active.end(), [edge] (const FillEdge* e)
                                 { return edge->comesBefore (*e); });
        active.insert (pos, edge);
    }

    template <typename DrawLine>
    void drawThinnedPolyline (const PointList& points, DrawLine&& drawLine)
    {
        // Thinning compacts in place, so it must not touch the caller's list.
        auto copy = points;
        thinPointList (copy, 1.0f);

        for (std::size_t i = 2; i < copy.size(); ++i)
            drawLine (copy[i - 1], copy[i]);
    }

} // namespace

void translatePointList (PointList& points, SxPathPoint offset)
{
    for (auto& p : points)
    {
        p.x += offset.x;
        p.y += offset.y;
    }
}

void assignPointList (PointList& points, const SxPathPoint* first, const SxPathPoint* last)
{
    // The range is half open, and it must not point into the list itself, as vector::assign
    // requires.
    points.assign (first, last);
}

void thinPointList (PointList& points, float minDistance)
{
    if (points.size() < 2)
        return;

    // Compacted in place: the kept points never overtake the one being read.
    std::size_t kept = 1;

    // Distance is measured from the last point kept, and the final point stays however close it
    // is, so the line keeps its ends. Positions 0, 1, 2, 3, 3.5 with a minimum of 2 leave 0, 2,
    // 3.5.
    for (std::size_t i = 1; i < points.size(); ++i)
        if (i + 1 == points.size() || std::sqrt (points[i].squaredDistanceTo (points[kept - 1])) >= minDistance)
            points[kept++] = points[i];

    points.erase (points.begin() + (std::ptrdiff_t) kept, points.end());
}

PointList subdividePointList (const PointList& points, int n)
{
    if (n <= 1)
        return points;

    PointList result;
    result.reserve ((std::size_t) n * points.size());

    // Each segment adds its n steps without its start, so the result holds n * (size - 1) points,
    // beginning one step after the first. A single point with n above 1 gives an empty list.
    for (std::size_t i = 1; i < points.size(); ++i)
    {
        const auto a = points[i - 1], b = points[i];
        const float dx = b.x - a.x, dy = b.y - a.y;

        for (int k = 1; k <= n; ++k)
        {
            const float f = (float) k / (float) n;
            result.push_back (madePoint (a.x + dx * f, a.y + dy * f));
        }
    }

    return result;
}

PointList densifyPointList (PointList& points, float spacing)
{
    thinPointList (points, spacing);

    // A spacing that is zero, negative or not finite cannot be stepped by, so the thinned list is
    // returned as it is.
    if (points.empty() || ! (spacing > 0.0f && std::isfinite (spacing)))
        return points;

    PointList result;
    result.push_back (points.front());
    auto base = points.front();

    // Steps are measured from the last point emitted, not from the last vertex, which carries the
    // remainder around corners. Positions 0, 10, 20 with spacing 4 give 4 and 8, then from 8 on 12
    // and 16, and finally the end point 20.
    for (std::size_t i = 1; i < points.size() && result.size() < maxDensifiedPoints; ++i)
    {
        const auto p = points[i];
        const float length = std::sqrt (p.squaredDistanceTo (base));
        // A stretch shorter than the spacing gives 1, so nothing is added and base stays for the
        // next point. std::fmax also turns a NaN length into 1.
        const float e = std::fmax (length / spacing, 1.0f);

        if (! std::isfinite (e))
            continue;

        const float stepX = (p.x - base.x) / e, stepY = (p.y - base.y) / e;
        bool appended = false;

        for (std::int64_t k = 1; (float) k < e && result.size() < maxDensifiedPoints; ++k)
        {
            result.push_back (madePoint (base.x + stepX * (float) k, base.y + stepY * (float) k));
            appended = true;
        }

        if (appended)
            base = result.back();
    }

    // The loop stops short of each target, so the end is added here. A list of one point therefore
    // comes back as that point twice.
    result.push_back (points.back());
    return result;
}

void smoothPointList (PointList& points, float amount)
{
    // Runs in place, so the point before has already been smoothed when it is read, and the result
    // depends on the direction of the list. The two end points do not move. With amount 0.5, a y
    // of 4 between two zeros becomes 2.
    for (std::size_t i = 1; i + 1 < points.size(); ++i)
    {
        const auto before = points[i - 1], after = points[i + 1], here = points[i];
        points[i] = movedPoint (before,
                                (before.x + after.x) / 2.0f * amount + here.x * (1.0f - amount),
                                (before.y + after.y) / 2.0f * amount + here.y * (1.0f - amount));
    }
}

int simplifyPointList (PointList& points)
{
    for (int i = 1; i < (int) points.size() - 1; ++i)
    {
        const auto p = points.at ((std::size_t) i - 1), q = points.at ((std::size_t) i), r = points.at ((std::size_t) i + 1);
        // The dot product of the incoming and outgoing segments: a right angle or a sharper turn
        // gives 0 or less, and very short segments also fall below the limit.
        const float dot = (r.x - q.x) * (q.x - p.x) + (r.y - q.y) * (q.y - p.y);

        if (dot < 0.1f)
        {
            points.erase (points.begin() + i);
            const int count = (int) points.size();

            // Relaxes the neighbourhood of the removed point by moving points i - 3 to i + 3 to
            // the midpoint of their neighbours, clipped so that both ends stay put. For i = 5 with
            // 20 points left, these are points 2 to 8.
            for (int j = std::max (i - 3, 1) - 1; j <= std::min (i + 3, count - 2) - 1; ++j)
            {
                const auto a = points.at ((std::size_t) j), c = points.at ((std::size_t) j + 2);
                points.at ((std::size_t) j + 1) = movedPoint (a, (a.x + c.x) / 2.0f, (a.y + c.y) / 2.0f);
            }
        }
        else if (std::sqrt (q.squaredDistanceTo (p)) < 4.0f)
        {
            points.erase (points.begin() + i);
        }
    }

    // The number of segments left, or -1 for an empty list; the cast comes first so that the
    // subtraction cannot wrap.
    return (int) points.size() - 1;
}

void buildSmoothCurve (PointList& points)
{
    if (points.empty())
        return;

    const auto count = points.size();
    PointList result;
    result.push_back (points.front());

    for (std::size_t i = 1; i + 1 < count; ++i)
    {
        // Past the end the index wraps, so the last inner segment uses the first point as its
        // fourth control point. Lists of fewer than three points skip this loop and shrink to
        // their first point.
        const auto p3 = points[(i + 2) % count];

        for (float t = 0.0f; t < 1.0f; t += 0.05f)
        {
            auto made = points.front();
            made.interpolateCurve (points[i - 1], points[i], points[i + 1], p3, t);
            result.push_back (made);
        }
    }

    points.swap (result);
}

void fillPolygonMask (PointList& points, SxImageAlphaByte* mask, std::uint8_t value)
{
    if (points.empty() || mask == nullptr || mask->isEmpty())
        return;

    // The closing point is added to the caller's list; a second call finds the list closed and
    // adds nothing.
    if (points.front().x != points.back().x || points.front().y != points.back().y)
        points.push_back (points.front());

    std::vector<FillEdge> edges;
    edges.reserve (points.size());
    std::int64_t minRow = 5000000, maxRow = 0;

    for (std::size_t i = 0; i < points.size(); ++i)
    {
        const auto x = fillCoordinate (points[i].x), y = fillCoordinate (points[i].y);
        minRow = std::min (minRow, y);
        maxRow = std::max (maxRow, y);

        if (i == 0)
            continue;

        auto ax = fillCoordinate (points[i - 1].x), ay = fillCoordinate (points[i - 1].y);
        auto bx = x, by = y;

        // A horizontal edge crosses no row and would make dy zero, which the stepping divides by.
        if (ay == by)
            continue;
        if (ay > by)
        {
            std::swap (ax, bx);
            std::swap (ay, by);
        }

        edges.push_back ({ ax, ay, by, bx - ax, by - ay, ax, 0 });
    }

    // Buckets by first row, edge order kept within a row.
    std::vector<FillEdge*> pending;
    // These pointers stay valid only because edges is complete by now; adding to it later could
    // move its elements.
    for (auto& e : edges)
        pending.push_back (&e);
    std::stable_sort (pending.begin(), pending.end(), [] (const FillEdge* a, const FillEdge* b)
                      { return a->firstRow < b->firstRow; });

    const int width = mask->getWidth();
    const auto lastRow = std::min (maxRow, (std::int64_t) mask->getHeight() - 1);
    std::vector<FillEdge*> active;
    std::size_t next = 0;
    auto row = minRow;

    // Rows above the mask are never filled: the edges jump from one first row to the
    // next there instead of stepping through every row.
    while (row < 0 && row <= lastRow)
    {
        // Stops at the next first row or at -1, whichever is higher up. With first rows -50 and
        // -20 the targets are -50, -20 and -1, which leaves the edges ready for the step to row 0
        // below.
        const auto target = next < pending.size() ? std::min (pending[next]->firstRow, (std::int64_t) -1) : (std::int64_t) -1;

        // A jump can pass several last rows at once, hence the comparison with <= rather than the
        // equality used in the row-by-row loop.
        std::erase_if (active, [target] (const FillEdge* e)
                       { return e->lastRow <= target; });
        for (auto* e : active)
            e->jumpTo (target);

        while (next < pending.size() && pending[next]->firstRow == target)
            insertByPosition (active, pending[next++]);

        row = target + 1;
    }

    for (; row <= lastRow; ++row)
    {
        // The order matters: ending edges leave first, so a vertex joining two edges is not
        // counted twice; the rest step; new edges enter last, because they already stand at their
        // first row.
        std::erase_if (active, [row] (const FillEdge* e)
                       { return e->lastRow == row; });
        for (auto* e : active)
            e->step();

        while (next < pending.size() && pending[next]->firstRow == row)
            insertByPosition (active, pending[next++]);

        auto* line = mask->getLinePointer ((int) row);

        // Successive pairs bound the inside, so the fill follows the even-odd rule.
        for (std::size_t k = 0; k + 1 < active.size(); k += 2)
        {
            // Only columns strictly between the two edges are filled: edges at 3 and 8 fill 4 to
            // 7. Adjacent or equal edges leave from above to and fill nothing.
            const auto from = std::max<std::int64_t> (active[k]->x + 1, 0);
            const auto to = std::min<std::int64_t> (active[k + 1]->x - 1, width - 1);

            for (auto x = from; x <= to; ++x)
                line[x] = value;
        }
    }
}

void drawPointListToImage (const PointList& points, SxImageRgbaBytes* picture)
{
    if (picture == nullptr)
        return;

    drawThinnedPolyline (points, [picture] (SxPathPoint a, SxPathPoint b)
                         { picture->drawLine (a, b, { 255, 255, 255, 255 }); });
}

void drawPointListToMask (const PointList& points, SxImageAlphaByte* mask)
{
    if (mask == nullptr)
        return;

    drawThinnedPolyline (points, [mask] (SxPathPoint a, SxPathPoint b)
                         { mask->drawLine (a, b, 255); });
}

// Separating-axis test: convex shapes are disjoint exactly when the normal of some edge of either
// one separates their projections, so the edges of both lists are tried. Concave input can be
// reported as overlapping when it is not.
bool convexPolygonsOverlap (const PointList& a, const PointList& b)
{
    const auto separatedAlongEdgesOf = [&] (const PointList& polygon)
    {
        for (std::size_t i = 0; i < polygon.size(); ++i)
        {
            // The index wraps to form the closing edge, so the first point need not be repeated;
            // if it is, the zero-length edge projects everything to 0 and separates nothing.
            const auto p = polygon[i], next = polygon[(i + 1) % polygon.size()];
            const double axisX = (double) (next.y - p.y), axisY = -(double) (next.x - p.x);

            const auto project = [axisX, axisY] (const PointList& list, double& low, double& high)
            {
                low = 655350.0;
                high = -655350.0;
                for (const auto& q : list)
                {
                    const double v = (double) q.x * axisX + (double) q.y * axisY;
                    low = std::min (low, v);
                    high = std::max (high, v);
                }
            };

            double lowA, highA, lowB, highB;
            project (a, lowA, highA);
            project (b, lowB, highB);

            // The comparison is strict, so polygons that merely touch count as overlapping.
            // Squares spanning x 0 to 2 and 3 to 5 project to 0 to 4 and 6 to 10 on the first
            // one's right edge and are separated.
            if (highA < lowB || highB < lowA)
                return true;
        }
        return false;
    };

    return ! (separatedAlongEdgesOf (a) || separatedAlongEdgesOf (b));
}

SxPathPoint randomPointOnRectBorder (const SxPixelRect& rect)
{
    // Edges are inclusive, so left 10 and right 19 give a width of 10. The returned point is
    // relative to the rectangle's top left corner, as left and top are not added.
    const auto w = (float) loops::truncSaturated (rect.right - rect.left + 1.0f);
    const auto h = (float) loops::truncSaturated (rect.bottom - rect.top + 1.0f);
    // The side is drawn without regard to its length, so a short side is as likely to be chosen as
    // a long one.
    const int side = (int) (4.0f * randomFloat());
    const float r = randomFloat();

    switch (side)
    {
        case 0:
            return madePoint (r * w, 0.0f);
        case 1:
            return madePoint (w, r * h);
        case 2:
            return madePoint (r * w, h);
        default:
            return madePoint (0.0f, r * h);
    }
}

} // namespace corvane

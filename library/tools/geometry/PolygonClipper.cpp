/*
 * Cuts a polygon by a convex window and measures signed areas. The clipping first strips repeated
 * vertices and turns away input it cannot handle, then brings the window into counter-clockwise
 * order and trims the subject against one window edge after another. The order of the stages
 * matters: the convexity test expects the counter-clockwise order, and the trimming takes the left
 * of an edge as inside.
 */
#include "library/tools/geometry/PolygonClipper.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvane
{
namespace
{
    // The contour without repeated neighbours and without the repeated closing vertex.
    std::vector<ClipVertex> openContour (const std::vector<ClipVertex>& in)
    {
        std::vector<ClipVertex> out;
        out.reserve (in.size());

        for (const auto& v : in)
            if (out.empty() || v.x != out.back().x || v.y != out.back().y)
                out.push_back (v);

        // A, B, C, A loses its closing A. The size test keeps a lone vertex, which equals itself
        // and would otherwise be removed.
        while (out.size() > 1 && out.front().x == out.back().x && out.front().y == out.back().y)
            out.pop_back();

        return out;
    }

    double cross (ClipVertex o, ClipVertex a, ClipVertex b) noexcept
    {
        // Positive when b lies left of the line from o to a, zero on the line: o (0, 0), a (1, 0)
        // and b (0, 1) give 1.
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    }

    double extentOf (const std::vector<ClipVertex>& vertices) noexcept
    {
        // Starting at 1 keeps the area limit built from this at 1e-12 or more, even for a window
        // close to the origin.
        double extent = 1.0;

        for (const auto& v : vertices)
            extent = std::max ({ extent, std::abs (v.x), std::abs (v.y) });

        return extent;
    }

    // Convex and winding once, counter-clockwise: every turn to the left (straight
    // runs allowed) and the turns adding up to one full turn.
    bool isConvexCounterClockwise (const std::vector<ClipVertex>& p, double tolerance) noexcept
    {
        const auto n = p.size();
        double turning = 0.0;

        for (std::size_t i = 0; i < n; ++i)
        {
            const auto& a = p[i];
            const auto& b = p[(i + 1) % n];
            const auto& c = p[(i + 2) % n];
            const double e1x = b.x - a.x, e1y = b.y - a.y, e2x = c.x - b.x, e2y = c.y - b.y;
            const double turn = e1x * e2y - e1y * e2x;

            // Divided by both edge lengths the cross product is the sine of the turn, so the
            // tolerance limits an angle and does not depend on the polygon's size.
            if (turn < -tolerance * std::hypot (e1x, e1y) * std::hypot (e2x, e2y))
                return false;

            turning += std::atan2 (turn, e1x * e2x + e1y * e2y);
        }

        // A square adds up to four times pi / 2. A five-pointed star also turns left at each
        // corner but adds up to 4 pi, and is refused.
        return std::abs (turning - 2.0 * std::numbers::pi) < 1.0e-6;
    }

} // namespace

double twiceSignedArea (const std::vector<ClipVertex>& vertices) noexcept
{
    double sum = 0.0;
    const auto n = vertices.size();

    for (std::size_t i = 0; i < n; ++i)
    {
        const auto& a = vertices[i];
        const auto& b = vertices[(i + 1) % n];
        // The unit square (0, 0), (1, 0), (1, 1), (0, 1) sums to 2, and to -2 in reverse order.
        sum += a.x * b.y - b.x * a.y;
    }

    return sum;
}

ClipPolygon intersectPolygons (const ClipPolygon& subject, const ClipPolygon& clip)
{
    ClipPolygon result;

    if (subject.contours.empty() || clip.contours.empty())
        return result;

    auto window = openContour (clip.contours.front().vertices);
    auto polygon = openContour (subject.contours.front().vertices);

    if (window.size() < 3 || polygon.size() < 3)
        return result;

    for (const auto& v : window)
        if (! (std::isfinite (v.x) && std::isfinite (v.y)))
            return result;
    for (const auto& v : polygon)
        if (! (std::isfinite (v.x) && std::isfinite (v.y)))
            return result;

    const double scale = extentOf (window);
    // Grows with the square of the coordinates, as rounding errors in an area do: coordinates up
    // to 1000 give a limit of 1e-6.
    const double tinyArea = 1.0e-12 * scale * scale;
    const double windowArea = twiceSignedArea (window);

    if (std::abs (windowArea) <= tinyArea)
        return result;

    if (windowArea < 0.0)
        std::reverse (window.begin(), window.end());

    if (! isConvexCounterClockwise (window, 1.0e-9))
        return result;

    // Sutherland-Hodgman: keep what lies left of (or on) each edge of the window.
    std::vector<ClipVertex> next;
    next.reserve (polygon.size() + window.size());

    for (std::size_t e = 0; e < window.size() && ! polygon.empty(); ++e)
    {
        const auto a = window[e];
        const auto b = window[(e + 1) % window.size()];
        next.clear();

        for (std::size_t i = 0; i < polygon.size(); ++i)
        {
            const auto p = polygon[i];
            const auto q = polygon[(i + 1) % polygon.size()];
            const double sp = cross (a, b, p), sq = cross (a, b, q);

            if (sp >= 0.0)
                next.push_back (p);

            if ((sp >= 0.0) != (sq >= 0.0))
            {
                // One of the two is negative and the other is not, so the divisor is not zero. sp
                // = 3 and sq = -1 give t = 0.75, three quarters of the way from p to q.
                const double t = sp / (sp - sq);
                next.push_back ({ p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t });
            }
        }

        // What is left after this edge is the input for the next one.
        polygon.swap (next);
    }

    // A vertex exactly on a window edge with the next one outside is put out twice, the second
    // time with t = 0, so repeats go before the vertices are counted.
    polygon = openContour (polygon);

    if (polygon.size() < 3 || std::abs (twiceSignedArea (polygon)) <= tinyArea)
        return result;

    result.contours.push_back ({ false, std::move (polygon) });
    return result;
}

} // namespace corvane

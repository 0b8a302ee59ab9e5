/*
 * Checks the clipping of polygons and the overlap tests of turned rectangles in two ways: tables
 * with answers worked out by hand, and thousands of random pairs compared with a slower method.
 * The random quads come from generators with fixed seeds, so a failing pair number can be
 * repeated. The slower method lays a grid over the plane and asks for each point whether it lies
 * in both quads. A grid misses thin overlaps, so those comparisons allow for its cell size or skip
 * pairs that are too close to call.
 */
#include "library/filters/geometry/PointLists.h"
#include "library/tools/geometry/PolygonClipper.h"
#include "library/tools/geometry/SxTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

using namespace corvane;

namespace
{
// Width and height are full sizes, not halves. The corners are worked out by updateCorners(), and
// every check here reads them, so it has to run before the transform is used.
SxTransform makeTransform (float cx, float cy, float w, float h, double angle)
{
    SxTransform t (SxPathPoint (cx, cy), angle, SxPathPoint (w, h));
    t.updateCorners();
    return t;
}

ClipPolygon polygonOf (std::initializer_list<ClipVertex> vertices)
{
    ClipPolygon p;
    p.contours.push_back ({ false, vertices });
    return p;
}

// Takes the size without the sign, so either winding gives the same area. Reading just the first
// contour is enough because a result has at most one, which the contract cases check.
double areaOf (const ClipPolygon& p)
{
    return p.contours.empty() ? 0.0 : std::abs (twiceSignedArea (p.contours.front().vertices)) / 2.0;
}

// Inside the quad's corners 0, 1, 3, 2 by the signs of the edge cross products, or
// within tolerance of it.
bool insideQuad (const SxTransform& t, double x, double y, double tolerance = 0.0)
{
    // The corners are stored row by row, so 0, 1, 3, 2 walks round the outline; 0, 1, 2, 3 would
    // cross the middle.
    const int order[] = { 0, 1, 3, 2 };
    int positive = 0, negative = 0;

    for (int i = 0; i < 4; ++i)
    {
        const auto& a = t.corners[order[i]];
        const auto& b = t.corners[order[(i + 1) % 4]];
        const double ex = (double) b.x - a.x, ey = (double) b.y - a.y;
        // Divided by the edge's length, the cross product is the distance from the edge, so the
        // tolerance is in pixels. The lower limit avoids dividing by zero on an edge without
        // length, which then counts for neither side.
        const double c = (ex * (y - a.y) - ey * (x - a.x)) / std::max (std::hypot (ex, ey), 1.0e-12);
        positive += c > tolerance;
        negative += c < -tolerance;
    }

    // Inside means no edge has the point on the other side, whichever way the quad is wound. A
    // quad shrunk to one point gives 0 on every edge and would take in the whole plane, so callers
    // must keep those out.
    return positive == 0 || negative == 0;
}

struct Raster
{
    long count = 0;
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
};

Raster rasterise (const SxTransform& a, const SxTransform& b, double x0, double y0, double cell, int n)
{
    Raster r;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            // Samples the middle of each cell, so one hit stands for one cell of area.
            const double x = x0 + (i + 0.5) * cell, y = y0 + (j + 0.5) * cell;
            if (insideQuad (a, x, y) && insideQuad (b, x, y))
            {
                ++r.count;
                r.left = std::min (r.left, x);
                r.right = std::max (r.right, x);
                r.top = std::min (r.top, y);
                r.bottom = std::max (r.bottom, y);
            }
        }
    return r;
}

PointList quadPoints (const SxTransform& t)
{
    return { t.corners[0], t.corners[1], t.corners[3], t.corners[2] };
}

SxTransform randomQuad (std::mt19937& rng, bool allowDegenerate)
{
    std::uniform_real_distribution<float> position (0.0f, 100.0f), side (0.5f, 80.0f), angle (-3.2f, 3.2f);
    float w = side (rng), h = side (rng);

    // About one quad in twenty loses a side, and one in four is left unturned below, so flat
    // shapes and parallel edges come up often.
    if (allowDegenerate && rng() % 20 == 0)
        (rng() % 2 == 0 ? w : h) = 0.0f;

    return makeTransform (position (rng), position (rng), w, h, rng() % 4 == 0 ? 0.0 : (double) angle (rng));
}

} // namespace

TEST (PolygonClipper, ContractCases)
{
    // The square repeats its first vertex at the end and the other does not, and the two wind in
    // opposite directions; the clipper has to take both forms. They share 5 to 10 on each axis, an
    // area of 25.
    const auto square = polygonOf ({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 0, 0 } });
    const auto clockwise = polygonOf ({ { 5, 5 }, { 5, 15 }, { 15, 15 }, { 15, 5 } });

    struct Case
    {
        const char* name;
        ClipPolygon subject, clip;
        double area;
    };

    // A clip that is not convex, crosses itself or winds twice gives nothing, while a subject may
    // have a dent. The last subject's edge runs along y = 20 - 1.5x and enters the square at x =
    // 20 / 3. It cuts off a triangle of 10 / 3 by 5, so 100 - 25 / 3 = 275 / 3 is left.
    const Case cases[] = {
        { "overlapping corner, either winding", square, clockwise, 25.0 },
        { "clip inside subject", square, polygonOf ({ { 2, 2 }, { 4, 2 }, { 4, 4 }, { 2, 4 } }), 4.0 },
        { "subject inside clip", polygonOf ({ { 2, 2 }, { 4, 2 }, { 4, 4 } }), square, 2.0 },
        { "disjoint", square, polygonOf ({ { 20, 20 }, { 30, 20 }, { 30, 30 } }), 0.0 },
        { "sharing an edge only", square, polygonOf ({ { 10, 0 }, { 20, 0 }, { 20, 10 }, { 10, 10 } }), 0.0 },
        { "zero-area clip", square, polygonOf ({ { 0, 0 }, { 5, 5 }, { 10, 10 }, { 0, 0 } }), 0.0 },
        { "non-convex clip", square, polygonOf ({ { 0, 0 }, { 10, 0 }, { 5, 2 }, { 10, 10 }, { 0, 10 } }), 0.0 },
        { "self-crossing clip", square, polygonOf ({ { 0, 0 }, { 10, 10 }, { 10, 0 }, { 0, 10 } }), 0.0 },
        { "clip winding twice", square, polygonOf ({ { 5, 0 }, { 8, 9 }, { 0, 3 }, { 10, 3 }, { 2, 9 } }), 0.0 },
        { "empty subject", ClipPolygon(), square, 0.0 },
        { "non-finite vertex", square, polygonOf ({ { 0, 0 }, { NAN, 0 }, { 10, 10 } }), 0.0 },
        { "non-convex subject", polygonOf ({ { 0, 0 }, { 20, 0 }, { 20, 20 }, { 10, 5 }, { 0, 20 } }), square, 275.0 / 3.0 },
    };

    for (const auto& c : cases)
    {
        const auto result = intersectPolygons (c.subject, c.clip);
        EXPECT_NEAR (areaOf (result), c.area, 1.0e-9) << c.name;
        EXPECT_LE (result.contours.size(), 1u) << c.name;
        // No common area has to mean no contour at all, not a contour with zero area.
        EXPECT_EQ (result.contours.empty(), c.area == 0.0) << c.name;
    }
}

TEST (PolygonClipper, AgreesWithARasterOnRandomTurnedRectangles)
{
    std::mt19937 rng (2024);
    constexpr int n = 120;
    int overlapping = 0;

    for (int pair = 0; pair < 3000; ++pair)
    {
        const auto a = randomQuad (rng, true), b = randomQuad (rng, true);

        // The grid runs from -60 to 160. Centres lie from 0 to 100 and half the diagonal of an 80
        // x 80 quad is about 57, so no quad reaches past it.
        const double x0 = -60.0, y0 = -60.0, cell = 220.0 / n;
        const auto raster = rasterise (a, b, x0, y0, cell, n);
        const auto exact = a.getIntersectionBounds (b);
        const auto clipped = intersectPolygons (
            polygonOf ({ { a.corners[0].x, a.corners[0].y }, { a.corners[1].x, a.corners[1].y }, { a.corners[3].x, a.corners[3].y }, { a.corners[2].x, a.corners[2].y } }),
            polygonOf ({ { b.corners[0].x, b.corners[0].y }, { b.corners[1].x, b.corners[1].y }, { b.corners[3].x, b.corners[3].y }, { b.corners[2].x, b.corners[2].y } }));

        const double area = areaOf (clipped);
        const double perimeter = exact.isSentinel() ? 0.0 : 2.0 * ((exact.right - exact.left) + (exact.bottom - exact.top));
        // The grid can only be wrong in cells that the outline passes through, so the allowance
        // grows with the perimeter times the cell size. The four extra cells cover very small
        // overlaps.
        EXPECT_NEAR ((double) raster.count * cell * cell, area, 1.5 * perimeter * cell + 4.0 * cell * cell) << pair;

        // The grid's points lie within the bounds, and the bounds come from vertices that
        // lie in both quads (thin spikes of the common area can slip between grid points).
        if (raster.count > 0)
        {
            ++overlapping;
            ASSERT_FALSE (exact.isSentinel()) << pair;
            EXPECT_GE (raster.left, exact.left - 1.0e-3) << pair;
            EXPECT_LE (raster.right, exact.right + 1.0e-3) << pair;
            EXPECT_GE (raster.top, exact.top - 1.0e-3) << pair;
            EXPECT_LE (raster.bottom, exact.bottom + 1.0e-3) << pair;
        }

        if (! clipped.contours.empty())
        {
            for (const auto& v : clipped.contours.front().vertices)
                EXPECT_TRUE (insideQuad (a, v.x, v.y, 1.0e-3) && insideQuad (b, v.x, v.y, 1.0e-3)) << pair;
        }
    }

    // Shows that enough pairs really overlapped; otherwise the test could pass on empty results.
    EXPECT_GT (overlapping, 500);
}

TEST (SxTransform, IntersectsAgreesWithTheGridAwayFromTouching)
{
    std::mt19937 rng (99);
    constexpr int n = 100;
    const double x0 = -60.0, y0 = -60.0, cell = 220.0 / n;
    int checkedTrue = 0, checkedFalse = 0;

    for (int pair = 0; pair < 3000; ++pair)
    {
        const auto a = randomQuad (rng, false), b = randomQuad (rng, false);

        // Shrunk by 1.5 pixels on every side some grid point lies in both: overlap.
        const auto shrink = [] (const SxTransform& t, float by)
        { return makeTransform (t.centre.x, t.centre.y, std::max (0.0f, t.scale.x - 2 * by), std::max (0.0f, t.scale.y - 2 * by), t.orientation); };

        // (Quads thinner than that shrink to nothing, which the grid test cannot take.)
        const auto solid = [] (const SxTransform& t)
        { return t.scale.x > 3.0f && t.scale.y > 3.0f; };

        // The size check comes first, as a quad shrunk to nothing would count every grid point. A
        // 10 x 10 quad is tested as 7 x 7, so a hit means the real ones overlap by a clear margin.
        // Pairs that are neither clearly overlapping nor clearly apart are skipped.
        if (solid (a) && solid (b) && rasterise (shrink (a, 1.5f), shrink (b, 1.5f), x0, y0, cell, n).count > 0)
        {
            EXPECT_TRUE (a.intersects (b)) << pair;
            ++checkedTrue;
        }
        // Grown by 1.5 pixels they are still apart: no overlap.
        else if (! convexPolygonsOverlap (quadPoints (shrink (a, -1.5f)), quadPoints (shrink (b, -1.5f))))
        {
            EXPECT_FALSE (a.intersects (b)) << pair;
            ++checkedFalse;
        }
    }

    EXPECT_GT (checkedTrue, 300);
    EXPECT_GT (checkedFalse, 300);
}

TEST (SxTransform, IntersectsTable)
{
    struct Case
    {
        const char* name;
        SxTransform a, b;
        bool expected;
    };

    // The plus has no corner of either quad inside the other, and the nested pairs have no edges
    // that cross, so neither test alone would do. The stroke runs through the square but has no
    // area, so it does not count.
    const Case cases[] = {
        { "disjoint", makeTransform (0, 0, 10, 10, 0), makeTransform (50, 0, 10, 10, 0.3), false },
        { "nested", makeTransform (0, 0, 100, 100, 0.2), makeTransform (5, 5, 10, 10, 1.0), true },
        { "nested the other way", makeTransform (5, 5, 10, 10, 1.0), makeTransform (0, 0, 100, 100, 0.2), true },
        { "crossing plus", makeTransform (0, 0, 100, 10, 0), makeTransform (0, 0, 10, 100, 0), true },
        { "corner over corner", makeTransform (0, 0, 20, 20, 0), makeTransform (15, 15, 20, 20, 0.785), true },
        { "zero-width stroke", makeTransform (0, 0, 100, 100, 0), makeTransform (0, 0, 0, 300, 0.3), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.a.intersects (c.b), c.expected) << c.name;
}

TEST (SxTransform, IntersectsRectTable)
{
    struct Case
    {
        const char* name;
        SxTransform quad;
        SxDirtyRect rect;
        bool expected;
    };

    // In the case turned by 45 degrees neither shape holds a corner of the other. The square
    // reaches about 42 from its centre along the axes, past the rectangle's 35, while the
    // rectangle's corner is 35 + 10 = 45 away along them. Only the crossing edges show the
    // overlap.
    const Case cases[] = {
        { "corner inside the rectangle", makeTransform (0, 0, 20, 20, 0), { 5, 5, 50, 50 }, true },
        { "rectangle inside the quad", makeTransform (50, 50, 100, 100, 0.3), { 45, 45, 55, 55 }, true },
        { "thin rectangle across the middle", makeTransform (50, 50, 40, 40, 0), { 0, 49, 100, 51 }, true },
        { "square turned 45 over a rectangle", makeTransform (50, 50, 60, 60, std::numbers::pi / 4), { 15, 40, 85, 60 }, true },
        { "disjoint", makeTransform (50, 50, 10, 10, 0.5), { 100, 100, 200, 200 }, false },
        { "empty sentinel", makeTransform (50, 50, 10, 10, 0), SxDirtyRect::unset(), false },
        // Edges meeting the rectangle only at (0, 0): a one-point box that reads as empty.
        { "single crossing at the origin", makeTransform (-7.571f, 0, 10, 10, std::numbers::pi / 4), { 0, -50, 100, 50 }, true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.quad.intersectsRect (c.rect), c.expected) << c.name;
}

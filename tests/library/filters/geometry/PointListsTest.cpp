#include "library/filters/geometry/PointLists.h"
#include "library/filters/geometry/SxVector3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>

using namespace corvane;

namespace
{
PointList along (std::initializer_list<float> xs)
{
    PointList points;
    for (auto x : xs)
        points.emplace_back (x, 0.0f);
    return points;
}

std::vector<float> xsOf (const PointList& points)
{
    std::vector<float> xs;
    for (const auto& p : points)
        xs.push_back (p.x);
    return xs;
}

SxPathPoint withWords (float x, float y, float weight, std::uint32_t word)
{
    SxPathPoint p (x, y, weight);
    p.extra[0] = word;
    p.extra[2] = ~word;
    return p;
}

// Even-odd test against the polygon's true edges.
bool insidePolygon (const PointList& polygon, float x, float y)
{
    bool inside = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
    {
        const auto a = polygon[i], b = polygon[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            inside = ! inside;
    }
    return inside;
}

float distanceToPolygonBorder (const PointList& polygon, float x, float y)
{
    float best = 1.0e30f;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
    {
        const auto a = polygon[j], b = polygon[i];
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float t = std::clamp (((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
        best = std::min (best, std::hypot (x - (a.x + t * dx), y - (a.y + t * dy)));
    }
    return best;
}

} // namespace

TEST (PathPoint, SinglePointOperations)
{
    SxPathPoint p (50.0f, 50.0f);
    p.fitToSize (200.0f, 100.0f, 100.0f, 100.0f, 4);
    EXPECT_EQ (p.x, 100.0f);
    EXPECT_EQ (p.y, 50.0f);

    struct FitCase
    {
        int mode;
        float x, y;
    };
    // (10, 20) from 100 x 100 to 200 x 50.
    for (const auto& c : { FitCase { 1, 20.0f, 10.0f }, FitCase { 2, 20.0f, 40.0f }, FitCase { 3, 5.0f, 10.0f }, FitCase { 4, 80.0f, 10.0f }, FitCase { 7, 10.0f, 20.0f } })
    {
        SxPathPoint q (10.0f, 20.0f);
        q.fitToSize (200.0f, 50.0f, 100.0f, 100.0f, c.mode);
        EXPECT_EQ (q.x, c.x) << "mode " << c.mode;
        EXPECT_EQ (q.y, c.y) << "mode " << c.mode;
    }

    // Old sizes come from files: none of these may turn the point into infinities.
    for (float bad : { 0.0f, -3.0f, INFINITY, NAN })
    {
        SxPathPoint q (10.0f, 20.0f);
        q.fitToSize (200.0f, 50.0f, bad, 100.0f, 1);
        q.fitToSize (200.0f, 50.0f, 100.0f, bad, 4);
        EXPECT_EQ (q.x, 10.0f);
        EXPECT_EQ (q.y, 20.0f);
    }

    const SxPathPoint v (1.0f, 2.0f);
    EXPECT_EQ (v.perpendicular (true).x, 2.0f);
    EXPECT_EQ (v.perpendicular (true).y, -1.0f);
    EXPECT_EQ (v.perpendicular (false).x, -2.0f);
    EXPECT_EQ (v.perpendicular (false).y, 1.0f);

    // A quarter turn with y down takes the x axis to the upward direction.
    SxPathPoint r (1.0f, 0.0f);
    r.rotate (1.5707964f);
    EXPECT_NEAR (r.x, 0.0f, 1.0e-6f);
    EXPECT_NEAR (r.y, -1.0f, 1.0e-6f);
    SxPathPoint around (11.0f, 5.0f);
    around.rotateAround (3.1415927f, 10.0f, 5.0f);
    EXPECT_NEAR (around.x, 9.0f, 1.0e-5f);
    EXPECT_NEAR (around.y, 5.0f, 1.0e-5f);

    EXPECT_FLOAT_EQ (SxPathPoint (3.0f, 4.0f).length(), 5.0f);
    EXPECT_FLOAT_EQ (SxPathPoint (3.0f, 4.0f).squaredDistanceTo ({ 0.0f, 0.0f }), 25.0f);
    EXPECT_FLOAT_EQ (SxPathPoint (5.0f, 7.0f).distanceToLine ({ 0.0f, 1.0f }, { 10.0f, 1.0f }), 6.0f);
    EXPECT_TRUE (SxPathPoint().isZero());
    EXPECT_FALSE (SxPathPoint (0.0f, 1.0e-30f).isZero());
    SxPathPoint c (-5.0f, 50.0f);
    c.clampTo (0.0f, 0.0f, 10.0f, 10.0f);
    EXPECT_EQ (c.x, 0.0f);
    EXPECT_EQ (c.y, 10.0f);
    EXPECT_EQ (squared (-3.0f), 9.0f);

    // The curve point runs from p1 to p2 and keeps the point's own weight and words.
    auto curve = withWords (0.0f, 0.0f, 0.25f, 7);
    const SxPathPoint p0 (0.0f, 0.0f), p1 (10.0f, 0.0f), p2 (20.0f, 10.0f), p3 (30.0f, 10.0f);
    curve.interpolateCurve (p0, p1, p2, p3, 0.0f);
    EXPECT_FLOAT_EQ (curve.x, 10.0f);
    EXPECT_FLOAT_EQ (curve.y, 0.0f);
    curve.interpolateCurve (p0, p1, p2, p3, 1.0f);
    EXPECT_FLOAT_EQ (curve.x, 20.0f);
    EXPECT_FLOAT_EQ (curve.y, 10.0f);
    EXPECT_EQ (curve.weight, 0.25f);
    EXPECT_EQ (curve.extra[0], 7u);

    SxVector3 n { 3.0f, 0.0f, 4.0f };
    n.normalize();
    EXPECT_FLOAT_EQ (n.x, 0.6f);
    EXPECT_FLOAT_EQ (n.z, 0.8f);
}

TEST (PointLists, ThinSubdivideDensify)
{
    auto thin = along ({ 0, 3, 6, 12, 13 });
    thinPointList (thin, 10.0f);
    EXPECT_EQ (xsOf (thin), (std::vector<float> { 0, 12, 13 }));

    const PointList segment { { 0.0f, 0.0f }, { 10.0f, 0.0f } };
    const auto halves = subdividePointList (segment, 2);
    EXPECT_EQ (xsOf (halves), (std::vector<float> { 5, 10 }));
    EXPECT_EQ (xsOf (subdividePointList (segment, 1)), (std::vector<float> { 0, 10 }));
    EXPECT_EQ (subdividePointList (along ({ 0, 4, 8 }), 4).size(), 8u);

    auto line = segment;
    EXPECT_EQ (xsOf (densifyPointList (line, 3.0f)), (std::vector<float> { 0, 3, 6, 9, 10 }));

    // Spacings from files that would never end (or never start) give the thinned list.
    for (float bad : { 0.0f, -1.0f, NAN, INFINITY })
    {
        auto list = along ({ 0, 0.5f, 10 });
        EXPECT_LE (densifyPointList (list, bad).size(), 3u) << bad;
    }

    // A diagonal walk: steps of exactly the spacing, new points with the defaults, the
    // first and last points kept whole.
    PointList walk { withWords (0.0f, 0.0f, 0.5f, 3), { 30.0f, 40.0f }, withWords (30.0f, 52.0f, 0.75f, 9) };
    const auto dense = densifyPointList (walk, 5.0f);
    ASSERT_EQ (dense.size(), 14u);
    EXPECT_EQ (dense.front().extra[0], 3u);
    EXPECT_EQ (dense.back().extra[0], 9u);
    for (std::size_t i = 1; i + 1 < dense.size(); ++i)
    {
        EXPECT_NEAR (std::sqrt (dense[i].squaredDistanceTo (dense[i - 1])), 5.0f, 1.0e-3f) << i;
        EXPECT_EQ (dense[i].weight, 1.0f);
        EXPECT_EQ (dense[i].extra[0], 0u);
    }
}

TEST (PointLists, SmoothSimplifyAndCurve)
{
    // Smoothing uses the already smoothed neighbour and takes its weight and words.
    PointList zigzag { withWords (0, 0, 0.5f, 1), withWords (10, 10, 1, 2), withWords (20, 0, 1, 3), withWords (30, 10, 1, 4) };
    smoothPointList (zigzag, 1.0f);
    EXPECT_EQ (zigzag[1].x, 10.0f);
    EXPECT_EQ (zigzag[1].y, 0.0f);
    EXPECT_EQ (zigzag[1].extra[0], 1u);
    EXPECT_EQ (zigzag[1].weight, 0.5f);
    EXPECT_EQ (zigzag[2].x, 20.0f);
    EXPECT_EQ (zigzag[2].y, 5.0f);
    EXPECT_EQ (zigzag[3].y, 10.0f);

    struct SimplifyCase
    {
        PointList points;
        int result;
    };
    const SimplifyCase cases[] = {
        { {}, -1 },
        { along ({ 3 }), 0 },
        { along ({ 0, 1 }), 1 },
        { along ({ 0, 10, 20, 30 }), 3 }, // straight and far apart: kept
        { along ({ 0, 2, 20, 30 }), 2 }, // too close to the one before
        { along ({ 0, 10, 10, 30 }), 2 }, // a repeated point is a sharp turn
        { along ({ 0, 20, 5, 30 }), 2 }, // a turn back
    };
    for (const auto& c : cases)
    {
        auto list = c.points;
        EXPECT_EQ (simplifyPointList (list), c.result) << c.points.size();
        EXPECT_EQ ((int) list.size() - 1, c.result);
    }

    // The curve: straight from the first point, 20 points per inner point, the last
    // point left out, every point with the first point's words.
    PointList square { withWords (0, 0, 0.5f, 5), { 40, 0 }, { 40, 40 }, { 0, 40 } };
    buildSmoothCurve (square);
    ASSERT_EQ (square.size(), 41u);
    EXPECT_EQ (square[0].x, 0.0f);
    EXPECT_FLOAT_EQ (square[1].x, 40.0f);
    EXPECT_FLOAT_EQ (square[1].y, 0.0f);
    EXPECT_FLOAT_EQ (square[21].x, 40.0f);
    EXPECT_FLOAT_EQ (square[21].y, 40.0f);
    for (const auto& p : square)
    {
        EXPECT_EQ (p.extra[0], 5u);
    }
    PointList none;
    buildSmoothCurve (none);
    EXPECT_TRUE (none.empty());
}

TEST (PointLists, PolygonFill)
{
    SxImageAlphaByte mask (10, 10);
    PointList square { { 2, 2 }, { 6, 2 }, { 6, 6 }, { 2, 6 } };
    fillPolygonMask (square, &mask, 200);
    EXPECT_EQ (square.size(), 5u); // closed in place
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
        {
            EXPECT_EQ (mask.getValue (x, y), (y >= 2 && y <= 5 && x >= 3 && x <= 5) ? 200 : 0) << x << ", " << y;
        }

    PointList empty;
    fillPolygonMask (empty, &mask, 9);
    EXPECT_TRUE (empty.empty());

    // Against an even-odd test, on pixels well inside or outside some polygons that
    // also reach past every side of the mask.
    const PointList polygons[] = {
        { { 3.5f, 1.2f }, { 30.7f, 5.1f }, { 20.2f, 28.9f }, { 6.1f, 20.3f } },
        { { -10.0f, -20.0f }, { 40.0f, 3.0f }, { 12.0f, 50.0f } },
        { { 16.0f, -5.0f }, { 35.0f, 16.0f }, { 16.0f, 37.0f }, { -3.0f, 16.0f } },
        { { 2, 2 }, { 28, 2 }, { 28, 28 }, { 15, 10 }, { 2, 28 } },
    };
    for (const auto& polygon : polygons)
    {
        SxImageAlphaByte filled (32, 32);
        auto list = polygon;
        fillPolygonMask (list, &filled, 255);

        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
            {
                if (distanceToPolygonBorder (polygon, (float) x, (float) y) > 2.5f)
                {
                    EXPECT_EQ (filled.getValue (x, y), insidePolygon (polygon, (float) x, (float) y) ? 255 : 0) << x << ", " << y;
                }
            }
    }
}

TEST (PointLists, PolygonFillAboveTheMaskMatchesAShiftedFill)
{
    // Rows above the mask are skipped in one jump per edge start; the rows that remain
    // must come out as if every row had been stepped through.
    std::mt19937 rng (5);
    // Whole coordinates: truncation toward zero would treat fractions above and below
    // row 0 differently.
    std::uniform_int_distribution<int> coordinate (-60, 60);

    for (int round = 0; round < 40; ++round)
    {
        PointList polygon;
        for (int i = 0; i < 7; ++i)
            polygon.emplace_back ((float) coordinate (rng), (float) coordinate (rng));

        constexpr int shift = 200;
        auto shifted = polygon;
        translatePointList (shifted, { 0.0f, (float) shift });

        SxImageAlphaByte direct (48, 48), stepped (48, 48 + shift);
        fillPolygonMask (polygon, &direct, 255);
        fillPolygonMask (shifted, &stepped, 255);

        for (int y = 0; y < 48; ++y)
        {
            ASSERT_EQ (std::memcmp (direct.getLinePointer (y), stepped.getLinePointer (y + shift), 48), 0) << "round " << round << " row " << y;
        }
    }

    // Far-away and non-finite vertices end in bounded time and leave the mask alone.
    SxImageAlphaByte mask (8, 8);
    PointList far { { -1.0e30f, -1.0e30f }, { 1.0e30f, -1.0e30f }, { NAN, -1.0e9f } };
    fillPolygonMask (far, &mask, 255);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            EXPECT_EQ (mask.getValue (x, y), 0);
        }
}

TEST (PointLists, DrawingOverlapAndBorder)
{
    SxImageAlphaByte mask (12, 4);
    drawPointListToMask ({ { 0, 1 }, { 10, 1 } }, &mask);
    for (int x = 0; x < 12; ++x)
    {
        EXPECT_EQ (mask.getValue (x, 1), 0);
    }

    // The first segment is not drawn; the others are, after thinning by 1.
    drawPointListToMask ({ { 0, 0 }, { 0, 3 }, { 0.2f, 3 }, { 10, 3 } }, &mask);
    EXPECT_EQ (mask.getValue (0, 1), 0);
    EXPECT_EQ (mask.getValue (0, 3), 255);
    EXPECT_EQ (mask.getValue (10, 3), 255);

    SxImageRgbaBytes picture (4, 4);
    drawPointListToImage ({ { 0, 0 }, { 3, 0 }, { 3, 3 } }, &picture);
    EXPECT_EQ (picture.getPixel (3, 2), SxRgbaPixel (255, 255, 255, 255));
    EXPECT_EQ (picture.getPixel (1, 0), SxRgbaPixel());

    const PointList a { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } };
    struct OverlapCase
    {
        PointList b;
        bool overlaps;
    };
    const OverlapCase cases[] = {
        { { { 5, 5 }, { 15, 5 }, { 15, 15 } }, true },
        { { { 10, 0 }, { 20, 0 }, { 20, 10 } }, true }, // touching
        { { { 11, 0 }, { 20, 0 }, { 20, 10 } }, false },
        { { { 12, 5 }, { 16, 1 }, { 20, 5 }, { 16, 9 } }, false },
        { { { 2, 2 }, { 3, 2 }, { 3, 3 } }, true }, // inside
        { {}, false }, // no axes of its own; on the square's axes its interval is empty
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (convexPolygonsOverlap (a, c.b), c.overlaps) << c.b.size();
        EXPECT_EQ (convexPolygonsOverlap (c.b, a), c.overlaps) << c.b.size();
    }

    const SxPixelRect rect { 10.0f, 20.0f, 29.0f, 29.0f }; // 20 x 10
    for (int i = 0; i < 200; ++i)
    {
        const auto p = randomPointOnRectBorder (rect);
        const bool onSide = p.x == 0.0f || p.x == 20.0f || p.y == 0.0f || p.y == 10.0f;
        EXPECT_TRUE (onSide && p.x >= 0.0f && p.x <= 20.0f && p.y >= 0.0f && p.y <= 10.0f) << p.x << ", " << p.y;
    }
}

/*
 * Checks the geometry of a two-ended segment: where two segments meet, how far apart they are, and
 * how one survives storage. Crossings are tried on a table of small cases, then on random pairs
 * against exact integer tests, then on ends far out of range. The meeting point comes back through
 * a pointer, and the bool result tells whether there is one. Cached length and direction are a
 * separate step: updateCache() fills them, and loading does not.
 */
#include "image/SxPropertySet.h"
#include "library/filters/geometry/SxSegment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
SxSegment seg (float x1, float y1, float x2, float y2)
{
    return { { x1, y1 }, { x2, y2 } };
}

// The crossing of the two lines in exact rationals (long double is plenty for the
// coordinates used), rounded half away from zero as the segment rounds.
long long roundedHalfAway (long double v)
{
    // The cast cuts toward zero, so the half is added first: -2.5 becomes -3.0 and then -3, while
    // -2.4 becomes -2.9 and then -2.
    return (long long) (v < 0 ? v - 0.5L : v + 0.5L);
}

} // namespace

TEST (SxSegment, IntersectTable)
{
    struct Case
    {
        SxSegment a, b;
        bool expected;
        float x, y;
    };

    // In the rounded row the crossing lies 40 / 117 = 0.342 along the first segment, at (3.42,
    // 1.03), and comes back as (3, 1). Rows expecting false carry 0, 0 as filler that is not
    // compared.
    const Case cases[] = {
        { seg (0, 0, 10, 10), seg (0, 10, 10, 0), true, 5, 5 },
        { seg (0, 0, 10, 0), seg (5, 0, 15, 0), false, 0, 0 }, // collinear
        { seg (0, 0, 10, 0), seg (10, 0, 10, 10), true, 10, 0 }, // touching at an end
        { seg (0, 0, 10, 0), seg (0, 5, 10, 5), false, 0, 0 }, // parallel
        { seg (0, 0, 10, 0), seg (11, -5, 11, 5), false, 0, 0 }, // past the end
        { seg (0, 0, 10, 3), seg (3, -4, 4, 8), true, 3, 1 }, // rounded to whole pixels
        { seg (0.9f, 0.9f, 10.9f, 10.9f), seg (0.2f, 10.7f, 10.1f, 0.3f), true, 5, 5 }, // ends truncated
        { seg (-10, -10, 10, 10), seg (-10, 10, 10, -10), true, 0, 0 },
        { seg (0, 0, 0, 0), seg (0, 0, 0, 0), false, 0, 0 },
    };

    for (const auto& c : cases)
    {
        // The weight and the extra word are set beforehand to prove that a hit replaces only x and
        // y.
        SxPathPoint out (-1.0f, -1.0f, 7.0f);
        out.extra[1] = 42;
        EXPECT_EQ (c.a.intersect (c.b, &out), c.expected) << c.a.mPt1.x << "," << c.a.mPt1.y << " " << c.b.mPt1.x;

        if (c.expected)
        {
            EXPECT_EQ (out.x, c.x);
            EXPECT_EQ (out.y, c.y);
            EXPECT_EQ (out.weight, 7.0f);
            EXPECT_EQ (out.extra[1], 42u);
        }
    }
}

TEST (SxSegment, IntersectAgreesWithExactArithmeticUpToLargeCoordinates)
{
    std::mt19937 rng (7);
    // Whole numbers of this size are exact in a float, so p and the two segments describe the same
    // points.
    std::uniform_int_distribution<int> coordinate (-400000, 400000);

    int crossings = 0;
    for (int i = 0; i < 2000; ++i)
    {
        long long p[8];
        for (auto& v : p)
            v = coordinate (rng);

        const auto a = seg ((float) p[0], (float) p[1], (float) p[2], (float) p[3]);
        const auto b = seg ((float) p[4], (float) p[5], (float) p[6], (float) p[7]);

        // Exact orientation tests decide whether the closed segments cross.
        const auto orient = [] (long long ax, long long ay, long long bx, long long by, long long cx, long long cy)
        {
            // The sign of this cross product tells on which side of the line a-b the point c lies.
            // For a = (0, 0), b = (10, 0), c = (5, 3) it is 10 x 3 - 0 x 5 = 30, giving 1.
            const __int128 v = (__int128) (bx - ax) * (cy - ay) - (__int128) (by - ay) * (cx - ax);
            return v > 0 ? 1 : (v < 0 ? -1 : 0);
        };
        const int o1 = orient (p[0], p[1], p[2], p[3], p[4], p[5]), o2 = orient (p[0], p[1], p[2], p[3], p[6], p[7]);
        const int o3 = orient (p[4], p[5], p[6], p[7], p[0], p[1]), o4 = orient (p[4], p[5], p[6], p[7], p[2], p[3]);
        // Each segment's ends must lie strictly on opposite sides of the other's line; an end
        // exactly on it gives 0 and counts as no crossing here.
        const bool crosses = o1 * o2 < 0 && o3 * o4 < 0;

        SxPathPoint out;
        ASSERT_EQ (a.intersect (b, &out), crosses) << i;
        if (! crosses)
            continue;

        ++crossings;
        const long double d1x = p[2] - p[0], d1y = p[3] - p[1], d2x = p[6] - p[4], d2y = p[7] - p[5];
        // Solves p0 + t x d1 = p4 + s x d2 for t. The divisor is 0 only for parallel lines, which
        // the strict crossing test has already skipped. For (0, 0)-(10, 10) and (0, 10)-(10, 0), t
        // = -100 / -200 = 0.5, the point (5, 5).
        const long double t = ((p[4] - p[0]) * d2y - (p[5] - p[1]) * d2x) / (d1x * d2y - d1y * d2x);
        // Half-way cases may round either way in long double; allow one pixel there.
        EXPECT_NEAR (out.x, (float) roundedHalfAway (p[0] + t * d1x), 1.0f) << i;
        EXPECT_NEAR (out.y, (float) roundedHalfAway (p[1] + t * d1y), 1.0f) << i;
    }

    EXPECT_GT (crossings, 100);
}

TEST (SxSegment, HugeAndDamagedEndsDoNotOverflow)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    SxPathPoint out;

    // Clamped far outside any picture: the answers stay defined.
    EXPECT_TRUE (seg (-1.0e30f, -1.0e30f, 1.0e30f, 1.0e30f).intersect (seg (-1.0e30f, 1.0e30f, 1.0e30f, -1.0e30f), &out));
    EXPECT_EQ (out.x, 0.0f);
    EXPECT_EQ (out.y, 0.0f);
    EXPECT_FALSE (seg (nan, nan, nan, nan).intersect (seg (0, 0, 10, 10), &out));
    // A comparison with NaN is false, so this also fails if the damaged end leaks into the
    // distance.
    EXPECT_LE (seg (nan, 0, 5, 5).distanceTo (seg (100, 100, 200, 200)), 65535.0f);
}

TEST (SxSegment, Distances)
{
    EXPECT_FLOAT_EQ (seg (0, 0, 10, 0).distanceTo (seg (0, 5, 10, 5)), 5.0f);
    EXPECT_FLOAT_EQ (seg (0, 0, 10, 10).distanceTo (seg (0, 10, 10, 0)), 0.0f);
    EXPECT_FLOAT_EQ (seg (0, 0, 10, 0).distanceTo (seg (13, 4, 20, 4)), 5.0f);
    // The real gap is 99999; distances are capped at 65535.
    EXPECT_FLOAT_EQ (seg (0, 0, 1, 0).distanceTo (seg (100000, 0, 100001, 0)), 65535.0f);

    struct Case
    {
        float x, y, expected;
    };

    // The first point projects inside the segment. The next two fall past its ends and measure to
    // the nearer one: (13, -4) to (10, 0) is a 3-4-5 triangle.
    const Case cases[] = { { 5, 3, 3 }, { -3, 4, 5 }, { 13, -4, 5 }, { 0, 0, 0 } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (seg (0, 0, 10, 0).distanceToPoint (c.x, c.y), c.expected) << c.x;

    // A zero-length segment measures to its first end.
    EXPECT_FLOAT_EQ (seg (2, 2, 2, 2).distanceToPoint (5, 6), 5.0f);
}

TEST (SxSegment, CacheNudgesAlignedEnds)
{
    auto s = seg (3, 3, 3, 3);
    // This moves the second end itself: a coordinate equal to the first end's grows by 0.01, so
    // the length cannot be 0 when it is inverted.
    s.updateCache();
    EXPECT_FLOAT_EQ (s.mPt2.x, 3.01f);
    EXPECT_FLOAT_EQ (s.mPt2.y, 3.01f);
    EXPECT_NEAR (s.length, std::sqrt (2.0) * 0.01, 1.0e-6);

    auto t = seg (0, 0, 3, 4);
    t.updateCache();
    EXPECT_DOUBLE_EQ (t.length, 5.0);
    EXPECT_DOUBLE_EQ (t.directionX, 0.6);
    EXPECT_DOUBLE_EQ (t.directionY, 0.8);
    EXPECT_DOUBLE_EQ (t.inverseLength, 0.2);
}

TEST (SxSegment, RectangleBorder)
{
    // Only meeting one of the sides counts, so a caller that also wants segments lying inside must
    // test for that separately.
    const SxDirtyRect r { 0, 0, 10, 10 };
    EXPECT_FALSE (r.intersectsSegment (seg (2, 2, 8, 8))); // wholly inside
    EXPECT_TRUE (r.intersectsSegment (seg (5, 5, 15, 5)));
    EXPECT_TRUE (r.intersectsSegment (seg (-5, -5, 15, 15)));
    EXPECT_FALSE (r.intersectsSegment (seg (20, 0, 30, 10)));
    EXPECT_TRUE (r.intersectsSegment (seg (10, 5, 20, 5))); // touching the right edge
}

TEST (SxSegment, SaveLoadRoundTripAndDamagedSets)
{
    SxPropertySet set;
    seg (1.5f, -2.25f, 300.0f, 4000.5f).save (set, "crease");

    SxSegment loaded;
    loaded.load (set, "crease");
    EXPECT_EQ (loaded.mPt1.x, 1.5f);
    EXPECT_EQ (loaded.mPt1.y, -2.25f);
    EXPECT_EQ (loaded.mPt2.x, 300.0f);
    EXPECT_EQ (loaded.mPt2.y, 4000.5f);
    EXPECT_EQ (loaded.length, 0.0); // loading leaves the cache

    // A missing key leaves the ends.
    auto kept = seg (1, 2, 3, 4);
    kept.load (set, "missing");
    EXPECT_EQ (kept.mPt1.y, 2.0f);
    EXPECT_EQ (kept.mPt2.x, 3.0f);

    // Missing and non-finite values read as 0; large finite ones are kept.
    SxPropertySet nested;
    nested.setValue ("mPt1.x", "nan");
    nested.setValue ("mPt1.y", "1e30");
    // 1e300 is finite as a double but beyond the range of a float, so it reads as 0, whereas 1e30
    // fits and is kept. mPt2.y is left unset on purpose.
    nested.setValue ("mPt2.x", "1e300");
    SxPropertySet parent;
    parent.setValue ("bad", nested.toXml().get());

    // Starting from 9 shows that bad values are overwritten with 0, unlike the missing key above,
    // which changes nothing.
    auto damaged = seg (9, 9, 9, 9);
    damaged.load (parent, "bad");
    EXPECT_EQ (damaged.mPt1.x, 0.0f);
    EXPECT_EQ (damaged.mPt1.y, 1.0e30f);
    EXPECT_EQ (damaged.mPt2.x, 0.0f);
    EXPECT_EQ (damaged.mPt2.y, 0.0f);
    // The huge end is clamped: the segment from (0, 0) up touches the other at (0, 0).
    SxPathPoint out (5.0f, 5.0f);
    EXPECT_TRUE (damaged.intersect (seg (0, 0, 1, 1), &out));
    EXPECT_EQ (out.x, 0.0f);
    EXPECT_EQ (out.y, 0.0f);
}

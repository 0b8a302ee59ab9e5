/*
 * The geometry checks build rotated rectangles, four-corner quads and pixel boxes, then compare
 * derived values with figures worked out by hand. A rectangle is stored as centre, angle and size,
 * and its corners and mapping coefficients are derived from them by updateCorners(), which has to
 * run before they are read. The mapping calls overwrite the coordinates passed in, so a test keeps
 * its own copy of the input when it needs it again. Later tests move, resize or refit a rectangle
 * and look at the stored centre and scale, or refresh the corners first.
 */
#include "library/tools/geometry/SxTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace
{
constexpr double pi = std::numbers::pi;

// The constructor wants centre, angle, size, while this helper takes the angle last. It refreshes
// the corners, so callers can read them or the coefficients at once.
SxTransform makeTransform (float cx, float cy, float w, float h, double angle)
{
    SxTransform t (SxPathPoint (cx, cy), angle, SxPathPoint (w, h));
    t.updateCorners();
    return t;
}

void expectPoint (SxPathPoint p, float x, float y, float tolerance = 1.0e-3f)
{
    EXPECT_NEAR (p.x, x, tolerance);
    EXPECT_NEAR (p.y, y, tolerance);
}

} // namespace

TEST (SxTransform, DefaultCornersAndCentreOfTheUnitSquare)
{
    // The default is 100 by 100 around the origin. Corners run down the left side and then down
    // the right: 0 top left, 1 bottom left, 2 top right, 3 bottom right. The opposite of corner i
    // is therefore 3 - i, which the resize test relies on.
    SxTransform t;
    t.updateCorners();
    expectPoint (t.corners[0], -50.0f, -50.0f);
    expectPoint (t.corners[1], -50.0f, 50.0f);
    expectPoint (t.corners[2], 50.0f, -50.0f);
    expectPoint (t.corners[3], 50.0f, 50.0f);

    // Image point (0, 0) is the centre, so each unit coordinate is (0 + 50) / 100 = 0.5.
    float u = 0.0f, v = 0.0f;
    t.imageToUnit (u, v);
    EXPECT_FLOAT_EQ (u, 0.5f);
    EXPECT_FLOAT_EQ (v, 0.5f);

    // Unturned and turned rectangles have no skew or perspective.
    EXPECT_FLOAT_EQ (t.inverseTopLength, 0.01f);
    EXPECT_FLOAT_EQ (t.inverseSideScale, 0.01f);
    EXPECT_FLOAT_EQ (t.skew, 0.0f);
}

TEST (SxTransform, TurnedCornersAndCoefficients)
{
    // With y pointing down, a quarter turn aims the rectangle's x axis up the image and its y axis
    // to the right. Corner 0 is half of 100 against the x axis and half of 50 against the y axis,
    // which lands on (-25, 50).
    const auto t = makeTransform (0.0f, 0.0f, 100.0f, 50.0f, pi / 2);
    expectPoint (t.corners[0], -25.0f, 50.0f);
    expectPoint (t.corners[2], -25.0f, -50.0f);
    // The inverse lengths belong to the rectangle's own sides, 100 and 50, although on the image
    // it now stands 50 wide and 100 tall.
    EXPECT_NEAR (t.inverseTopLength, 1.0f / 100.0f, 1.0e-7f);
    EXPECT_NEAR (t.inverseSideScale, 1.0f / 50.0f, 1.0e-7f);
    EXPECT_NEAR (t.skew, 0.0f, 1.0e-6f);
    EXPECT_NEAR (t.perspectiveU, 0.0f, 1.0e-6f);
    EXPECT_NEAR (t.perspectiveV, 0.0f, 1.0e-6f);
}

TEST (SxTransform, UnitSquareRoundTripsOnTurnedRectangles)
{
    for (double angle : { 0.0, 0.3, pi / 2, 2.5, -1.0 })
    {
        const auto t = makeTransform (120.5f, -40.0f, 80.0f, 33.0f, angle);

        // The last pair lies outside the unit square, so the mapping must extend past the edges
        // without clamping.
        for (auto [u0, v0] : { std::pair { 0.0f, 0.0f }, { 1.0f, 0.0f }, { 0.25f, 0.75f }, { 1.0f, 1.0f }, { -0.5f, 2.0f } })
        {
            float x = u0, y = v0;
            t.unitToImage (x, y);
            t.imageToUnit (x, y);
            EXPECT_NEAR (x, u0, 1.0e-4f) << angle;
            EXPECT_NEAR (y, v0, 1.0e-4f) << angle;
        }

        // The unit square's corners are the rectangle's.
        float x = 1.0f, y = 0.0f;
        // Unit (1, 0) is the top right, stored as corner 2, not 1.
        t.unitToImage (x, y);
        expectPoint ({ x, y }, t.corners[2].x, t.corners[2].y);
    }
}

TEST (SxTransform, CoverageAtTheEdges)
{
    // The rectangle spans x 0 to 100 and y 30 to 70.
    const auto t = makeTransform (50.0f, 50.0f, 100.0f, 40.0f, 0.0);

    struct Case
    {
        float x, y;
        bool soft;
        float expected;
    };

    // Soft coverage outside an edge is 1 minus the distance in pixels: 0.25 left of x = 0 gives
    // 0.75, and y = 71, a full pixel below 70, gives 0. At (-0.5, 29.5) two fringes of 0.5
    // multiply to 0.25.
    const Case cases[] = {
        { 50.0f, 50.0f, false, 1.0f },
        { 50.0f, 50.0f, true, 1.0f },
        { 100.5f, 50.0f, true, 0.5f }, // half a pixel right of the right edge
        { 100.5f, 50.0f, false, 0.0f },
        { 100.0f, 50.0f, true, 0.0f }, // on the right edge: outside, no fringe
        { 100.0f, 50.0f, false, 0.0f },
        { 0.0f, 30.0f, false, 1.0f }, // the left and top edges are inside
        { -0.25f, 50.0f, true, 0.75f },
        { -0.5f, 29.5f, true, 0.25f }, // outside two edges: the fringes multiply
        { -2.0f, 50.0f, true, 0.0f },
        { 50.0f, 71.0f, true, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (t.getCoverage (c.x, c.y, c.soft), c.expected, 1.0e-4f) << c.x << ", " << c.y << " soft " << c.soft;

    // These answers agree with the soft cases above: a point with coverage 0.5 counts as
    // contained, the one on the right edge with coverage 0 does not.
    EXPECT_TRUE (t.containsPoint ({ 100.5f, 50.0f }));
    EXPECT_FALSE (t.containsPoint ({ 100.0f, 50.0f }));
}

TEST (SxTransform, DegenerateRectanglesCoverNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();

    // One zero or non-finite side is enough to make the rectangle degenerate, whatever the other
    // side holds.
    const SxPathPoint scales[] = { { 0.0f, 0.0f }, { 100.0f, 0.0f }, { 0.0f, 100.0f }, { 0.5f, 0.0f }, { nan, 10.0f }, { 10.0f, inf } };

    for (auto s : scales)
    {
        const auto t = makeTransform (10.0f, 10.0f, s.x, s.y, 0.4);
        EXPECT_TRUE (t.degenerate) << s.x << " x " << s.y;

        float u = 10.0f, v = 10.0f;
        // The point is the rectangle's own centre, yet the answer is the fixed pair (-1, -1). That
        // lies outside the 0 to 1 range, so a caller testing the range finds no hit.
        t.imageToUnit (u, v);
        EXPECT_EQ (u, -1.0f);
        EXPECT_EQ (v, -1.0f);

        for (float x : { 9.0f, 10.0f, 10.5f, 11.0f })
            for (bool soft : { false, true })
                EXPECT_EQ (t.getCoverage (x, 10.0f, soft), 0.0f) << s.x << " x " << s.y;
    }
}

TEST (SxTransform, BoundsTruncateCorners)
{
    struct Case
    {
        float cx, cy, w, h;
        // Right and bottom are the truncated maxima less one. For the first case the corners span
        // 40 to 60 and 45 to 55, giving 59 and 54.
        SxDirtyRect expected;
    };

    // The second case has corners at 40.7 and 60.7, which truncate to 40 and 60 and so give the
    // same box as the first. In the last case 2^30 - 1 is not representable as a float and rounds
    // to 2^30, so the expected value is written with the same float subtraction.
    const Case cases[] = {
        { 50.0f, 50.0f, 20.0f, 10.0f, { 40.0f, 45.0f, 59.0f, 54.0f } },
        { 50.7f, 50.2f, 20.0f, 10.0f, { 40.0f, 45.0f, 59.0f, 54.0f } },
        // Wholly at negative coordinates: the maxima stay at their start of 0.
        { -100.0f, -100.0f, 20.0f, 20.0f, { -110.0f, -110.0f, -1.0f, -1.0f } },
        // Beyond the minima's start of 50000.
        { 60000.0f, 60000.0f, 10.0f, 10.0f, { 50000.0f, 50000.0f, 60004.0f, 60004.0f } },
        // Stored values far outside int saturate instead of overflowing.
        { 1.0e30f, 0.0f, 10.0f, 10.0f, { 50000.0f, -5.0f, (float) (1 << 30) - 1.0f, 4.0f } },
    };

    for (const auto& c : cases)
    {
        const auto b = makeTransform (c.cx, c.cy, c.w, c.h, 0.0).getBounds();
        EXPECT_EQ (b.left, c.expected.left) << c.cx;
        EXPECT_EQ (b.top, c.expected.top) << c.cx;
        EXPECT_EQ (b.right, c.expected.right) << c.cx;
        EXPECT_EQ (b.bottom, c.expected.bottom) << c.cx;
    }
}

TEST (SxTransform, HandlesEdgesAndAxes)
{
    const auto t = makeTransform (0.0f, 0.0f, 40.0f, 20.0f, 0.0);

    // Handles 0 to 3 are the corners in corner order, then come the middles of the top, bottom,
    // left and right edges.
    const SxPathPoint handles[] = { { -20, -10 }, { -20, 10 }, { 20, -10 }, { 20, 10 }, { 0, -10 }, { 0, 10 }, { -20, 0 }, { 20, 0 } };
    for (int i = 0; i < 8; ++i)
        expectPoint (t.getHandlePoint (i), handles[i].x, handles[i].y);
    // Index 8 is past the eight handles and gives (0, 0), which here is also the rectangle's
    // centre.
    expectPoint (t.getHandlePoint (8), 0.0f, 0.0f);

    // The edges walk round the outline, left, bottom, right, top, each starting where the one
    // before ended. The corner sequence is 0, 1, 3, 2, not the storage order.
    const SxPathPoint edgeEnds[4][2] = { { { -20, -10 }, { -20, 10 } }, { { -20, 10 }, { 20, 10 } }, { { 20, 10 }, { 20, -10 } }, { { 20, -10 }, { -20, -10 } } };
    for (int e = 0; e < 4; ++e)
    {
        const auto s = t.getEdge (e);
        expectPoint (s.mPt1, edgeEnds[e][0].x, edgeEnds[e][0].y);
        expectPoint (s.mPt2, edgeEnds[e][1].x, edgeEnds[e][1].y);
    }

    const auto turned = makeTransform (0.0f, 0.0f, 40.0f, 20.0f, pi / 2);
    // The axes are unit vectors, independent of the 40 by 20 size.
    expectPoint (turned.getAxisX(), 0.0f, -1.0f, 1.0e-6f);
    expectPoint (turned.getAxisY(), 1.0f, 0.0f, 1.0e-6f);
}

TEST (SxTransform, FitToSizeModes)
{
    struct Case
    {
        // Width grows by 2 and height by 4. Mode 1 applies each factor to its own axis, mode 2
        // uses 4 for both, mode 3 uses 2 for both. Mode 4 also uses 2 but centres the result: 100
        // becomes 200 high inside 400, so y moves by (400 - 200) / 2 = 100. Mode 7 leaves the
        // rectangle alone.
        int mode;
        SxPathPoint centre, scale;
    };

    // From 100 x 100 to 200 x 400.
    const Case cases[] = {
        { 1, { 20.0f, 80.0f }, { 20.0f, 40.0f } },
        { 2, { 40.0f, 80.0f }, { 40.0f, 40.0f } },
        { 3, { 20.0f, 40.0f }, { 20.0f, 20.0f } },
        // The scale moves like a point, centring offsets included.
        { 4, { 20.0f, 140.0f }, { 20.0f, 120.0f } },
        { 7, { 10.0f, 20.0f }, { 10.0f, 10.0f } },
    };

    for (const auto& c : cases)
    {
        // No updateCorners() here, since only the stored centre and scale are compared.
        SxTransform t (SxPathPoint (10.0f, 20.0f), 0.0, SxPathPoint (10.0f, 10.0f));
        // The new size comes first and the old one second.
        t.fitToSize ({ 200.0f, 400.0f }, { 100.0f, 100.0f }, c.mode);
        expectPoint (t.centre, c.centre.x, c.centre.y);
        expectPoint (t.scale, c.scale.x, c.scale.y);
    }
}

TEST (SxTransform, ResizeByCornerHandleKeepsTheOppositeCorner)
{
    // Handle 3 with the aspect kept, 100 x 50 dragged to (120, 100) from the fixed corner.
    {
        auto t = makeTransform (50.0f, 25.0f, 100.0f, 50.0f, 0.0);
        // The pointer asks for factors 120 / 100 = 1.2 and 100 / 50 = 2. The larger wins for both
        // sides, hence 200 by 100, and the centre has to move to (100, 50) for corner 0 to stay at
        // the origin.
        t.resizeByHandle (3, { 120.0f, 100.0f }, true, false, { 10.0f, 10.0f });
        t.updateCorners();
        expectPoint (t.scale, 200.0f, 100.0f);
        expectPoint (t.corners[0], 0.0f, 0.0f);
    }

    for (double angle : { 0.0, 0.7, -2.0 })
        for (int handle = 0; handle < 4; ++handle)
            for (bool keepAspect : { false, true })
            {
                auto t = makeTransform (200.0f, 150.0f, 80.0f, 40.0f, angle);
                // Both corners are copied before the drag, because resizing and refreshing change
                // the array.
                const auto fixed = t.corners[3 - handle];
                const auto dragged = t.corners[handle];
                // The offset is under 15 pixels long, so even the 40-pixel side cannot shrink to
                // the minimum of 5 at any of the angles.
                const SxPathPoint target (dragged.x + 13.0f, dragged.y - 7.0f);

                t.resizeByHandle (handle, target, keepAspect, false, { 5.0f, 5.0f });
                t.updateCorners();
                expectPoint (t.corners[3 - handle], fixed.x, fixed.y, 2.0e-3f);
                // With the aspect kept the corner generally cannot reach the pointer, so the 80 /
                // 40 ratio is checked instead of its position.
                if (keepAspect)
                {
                    EXPECT_NEAR (t.scale.x / t.scale.y, 2.0f, 1.0e-4f);
                }
                else
                {
                    expectPoint (t.corners[handle], target.x, target.y, 2.0e-3f);
                }
            }

    // fromCentre keeps the centre; the minimum size holds when dragged across.
    auto t = makeTransform (0.0f, 0.0f, 40.0f, 40.0f, 0.0);
    t.resizeByHandle (3, { -100.0f, 30.0f }, false, true, { 15.0f, 12.0f });
    expectPoint (t.centre, 0.0f, 0.0f);
    // Sizes are measured from the opposite corner at (-20, -20) even though the centre stays.
    // Height is 30 + 20 = 50, while width would be -100 + 20 = -80 and is raised to the minimum
    // 15.
    expectPoint (t.scale, 15.0f, 50.0f);
}

TEST (SxTransform, ResizeByEdgeHandle)
{
    struct Case
    {
        int handle;
        // Only the coordinate across the dragged edge counts. The other is 0, far from the
        // rectangle, and must have no effect.
        SxPathPoint point;
        // For an edge handle this flag does not scale the other side. Dragging the right edge to
        // 130 gives an extent of 130 - 80 = 50, so the width is 2 x 50 - 40 = 60 and the height
        // stays 20.
        bool keepAspect;
        SxPathPoint scale, centre;
    };

    // 40 x 20 at (100, 100): edges x 80 / 120, y 90 / 110.
    const Case cases[] = {
        { 4, { 0.0f, 80.0f }, false, { 40.0f, 30.0f }, { 100.0f, 95.0f } },
        { 5, { 0.0f, 130.0f }, false, { 40.0f, 40.0f }, { 100.0f, 110.0f } },
        { 6, { 70.0f, 0.0f }, false, { 50.0f, 20.0f }, { 95.0f, 100.0f } },
        { 7, { 110.0f, 0.0f }, false, { 30.0f, 20.0f }, { 95.0f, 100.0f } },
        { 7, { 10.0f, 0.0f }, false, { 8.0f, 20.0f }, { 84.0f, 100.0f } }, // minimum 8
        // The edge moves symmetrically: extent 2 new - old, centre kept.
        { 7, { 130.0f, 0.0f }, true, { 60.0f, 20.0f }, { 100.0f, 100.0f } },
        { 4, { 0.0f, 85.0f }, true, { 40.0f, 30.0f }, { 100.0f, 100.0f } },
    };

    for (const auto& c : cases)
    {
        auto t = makeTransform (100.0f, 100.0f, 40.0f, 20.0f, 0.0);
        t.resizeByHandle (c.handle, c.point, c.keepAspect, false, { 8.0f, 8.0f });
        expectPoint (t.scale, c.scale.x, c.scale.y);
        expectPoint (t.centre, c.centre.x, c.centre.y);
    }
}

TEST (SxTransform, ResizeOfAZeroSideIgnoresTheAspect)
{
    // A zero side leaves no usable ratio between width and height, so dividing by it could put
    // infinity or NaN into the stored values.
    for (SxPathPoint start : { SxPathPoint (0.0f, 0.0f), SxPathPoint (40.0f, 0.0f), SxPathPoint (0.0f, 40.0f) })
    {
        auto t = makeTransform (0.0f, 0.0f, start.x, start.y, 0.0);
        t.resizeByHandle (3, { 30.0f, 20.0f }, true, false, { 0.0f, 0.0f });
        EXPECT_TRUE (std::isfinite (t.scale.x) && std::isfinite (t.scale.y));
        EXPECT_TRUE (std::isfinite (t.centre.x) && std::isfinite (t.centre.y));
    }
}

TEST (SxTransform, FollowFramesWithIdenticalFramesKeepsTheRectangle)
{
    const auto frame = makeTransform (300.0f, 200.0f, 400.0f, 300.0f, 0.2);

    // One wide and one tall rectangle, so that an exchange of the two sides would show.
    for (auto [w, h] : { std::pair { 60.0f, 30.0f }, { 30.0f, 60.0f } })
        for (double angle : { 0.0, 0.5, -2.0, 3.0 })
        {
            auto t = makeTransform (310.0f, 190.0f, w, h, angle);
            t.followFrames (frame, frame);
            expectPoint (t.centre, 310.0f, 190.0f, 0.05f);
            expectPoint (t.scale, w, h, 0.05f);
            // The remainder folds the difference into half a turn either way, so an angle that
            // comes back a full turn off still matches.
            EXPECT_NEAR (std::remainder (t.orientation - angle, 2 * pi), 0.0, 1.0e-3) << w << " " << angle;
        }
}

TEST (SxTransform, FollowFramesMovesAndScalesWithTheFrame)
{
    const auto oldFrame = makeTransform (100.0f, 100.0f, 200.0f, 200.0f, 0.0);
    const auto newFrame = makeTransform (500.0f, 300.0f, 400.0f, 400.0f, 0.0);

    auto t = makeTransform (150.0f, 100.0f, 40.0f, 20.0f, 0.0);
    // The new frame is the first argument. The centre lies 50 right of the old frame's centre;
    // doubled, that is 100 right of the new one, 500 + 100 = 600.
    t.followFrames (newFrame, oldFrame);
    expectPoint (t.centre, 600.0f, 300.0f, 0.05f);
    expectPoint (t.scale, 80.0f, 40.0f, 0.05f);
    EXPECT_NEAR (t.orientation, 0.0, 1.0e-4);
}

TEST (SxQuadTransform, MapsItsQuadToTheSizedSquare)
{
    SxQuadTransform q ({ 10.0f, 10.0f }, { 10.0f, 60.0f }, { 110.0f, 10.0f }, { 110.0f, 60.0f });
    // The size multiplies the unit result: the quad's middle, (0.5, 0.5), becomes (2, 1). The way
    // back takes sized coordinates too, so (4, 2) is the bottom right corner.
    q.size = { 4.0f, 2.0f };

    float x = 60.0f, y = 35.0f;
    q.imageToUnit (x, y);
    EXPECT_NEAR (x, 2.0f, 1.0e-5f);
    EXPECT_NEAR (y, 1.0f, 1.0e-5f);

    x = 4.0f;
    y = 2.0f;
    q.unitToImage (x, y);
    expectPoint ({ x, y }, 110.0f, 60.0f);

    // A quad with skew and perspective maps three corners exactly; the far corner's v
    // is divided by the undivided u (1.04 here).
    SxQuadTransform skewed ({ 0.0f, 0.0f }, { 20.0f, 100.0f }, { 100.0f, 10.0f }, { 130.0f, 90.0f });
    const float expectedV[] = { 0.0f, 1.0f, 0.0f, 1.0405406f };
    for (int i = 0; i < 4; ++i)
    {
        const auto c = skewed.getCorner (i);
        // A copy, because the mapping overwrites its arguments.
        float u = c.x, v = c.y;
        skewed.imageToUnit (u, v);
        EXPECT_NEAR (u, (i >= 2) ? 1.0f : 0.0f, 1.0e-4f) << i;
        EXPECT_NEAR (v, expectedV[i], 1.0e-4f) << i;
    }
}

TEST (SxQuadTransform, CornersCentreAndBox)
{
    SxQuadTransform q;
    q.setCorner (0, SxPathPoint (0.0f, 0.0f, 3.0f));
    q.setCorner (1, { 0.0f, 10.0f });
    q.setCorner (2, { 20.0f, 0.0f });
    q.setCorner (3, { 20.0f, 10.0f });
    // Index 4 is out of range and must change nothing, or the centre and box below would shift.
    q.setCorner (4, { 99.0f, 99.0f });
    q.update();

    const auto c = q.getCenter();
    expectPoint (c, 10.0f, 5.0f);
    // The weight is the 3 given to corner 0 alone.
    EXPECT_EQ (c.weight, 3.0f);
    expectPoint (q.getCorner (7), 0.0f, 0.0f);

    // The box includes its right and bottom edges, unlike the coverage of SxTransform.
    EXPECT_TRUE (q.isInsideCornerBox ({ 20.0f, 10.0f }));
    EXPECT_TRUE (q.isInsideCornerBox ({ 0.0f, 0.0f }));
    EXPECT_FALSE (q.isInsideCornerBox ({ 20.1f, 5.0f }));

    // Three corners on one line: nothing maps into the square.
    q.setCorner (1, { 10.0f, 0.0f });
    q.update();
    EXPECT_TRUE (q.degenerate);
    float x = 5.0f, y = 0.0f;
    q.imageToUnit (x, y);
    EXPECT_EQ (x, -1.0f);
}

TEST (SxQuadTransform, EdgeFrame)
{
    SxPathPoint p (10.0f, 10.0f);
    // Both coordinates are divided by the edge length: 10 along and 10 across an edge of 20 give
    // (0.5, 0.5).
    toEdgeFrame (p, { 0.0f, 0.0f }, { 20.0f, 0.0f });
    expectPoint (p, 0.5f, 0.5f);

    SxPathPoint q (3.0f, 4.0f);
    // An edge of no length gives (0, 0), not a division by zero.
    toEdgeFrame (q, { 1.0f, 1.0f }, { 1.0f, 1.0f });
    expectPoint (q, 0.0f, 0.0f);
}

TEST (SxDirtyRect, AddPointAndCorners)
{
    auto r = SxDirtyRect::unset();
    EXPECT_TRUE (r.isEmpty());
    // The first point sets all four sides. The box has no area, but it is not empty.
    r.addPoint (5.0f, 7.0f);
    EXPECT_FALSE (r.isEmpty());
    EXPECT_EQ (r.left, 5.0f);
    EXPECT_EQ (r.bottom, 7.0f);
    r.addPoint (-1.0f, 20.0f);
    r.addPoint (3.0f, 2.0f);
    EXPECT_EQ (r.left, -1.0f);
    EXPECT_EQ (r.top, 2.0f);
    EXPECT_EQ (r.right, 5.0f);
    EXPECT_EQ (r.bottom, 20.0f);
    expectPoint (r.getBottomLeft(), -1.0f, 20.0f);
    expectPoint (r.getBottomRight(), 5.0f, 20.0f);
    expectPoint (r.getTopRight(), 5.0f, 2.0f);
    EXPECT_EQ (r.getTopRight().weight, 1.0f);

    // All zero is empty but grows like any rectangle.
    SxDirtyRect zero;
    EXPECT_TRUE (zero.isEmpty());
    // The zero sides take part in the growth, so left stays 0 and the box runs from 0 to 4.
    zero.addPoint (4.0f, 3.0f);
    EXPECT_EQ (zero.left, 0.0f);
    EXPECT_EQ (zero.right, 4.0f);
    EXPECT_FALSE (zero.isEmpty());

    // A single point at the origin reads as empty.
    auto origin = SxDirtyRect::unset();
    origin.addPoint (0.0f, 0.0f);
    EXPECT_TRUE (origin.isEmpty());
}

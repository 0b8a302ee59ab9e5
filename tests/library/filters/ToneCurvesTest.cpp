#include "library/filters/ToneCurves.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corvane;

TEST (ToneCurves, TwoEndPointsGiveTheIdentity)
{
    CurvePoints curve { { 0.0f, 0.0f }, { 1.0f, 1.0f } };
    const auto table = buildCurveTable (curve);

    for (int i = 0; i < 256; ++i)
        EXPECT_EQ (table[(std::size_t) i], i);

    EXPECT_EQ (curve.size(), 2u);
}

TEST (ToneCurves, OnePointIsCompletedIntoAFlatCurve)
{
    for (float y : { 0.0f, 0.3f, 0.77f, 1.0f })
    {
        CurvePoints curve { { 0.5f, y } };
        const auto table = buildCurveTable (curve);

        ASSERT_EQ (curve.size(), 3u);
        EXPECT_EQ (curve.front().x, 0.0f);
        EXPECT_EQ (curve.back().x, 1.0f);
        EXPECT_EQ (curve.back().y, y);

        for (int v : table)
            EXPECT_EQ (v, (int) (y * 255.0f)) << y;
    }
}

TEST (ToneCurves, PointsSharingAnXGiveAFiniteTable)
{
    // Both clamp to x = 1: the later point's y wins at the end.
    CurvePoints curve { { 1.2f, 0.2f }, { 1.5f, 0.9f } };
    const auto table = buildCurveTable (curve);

    EXPECT_EQ (curve.front().x, 0.0f);
    EXPECT_EQ (curve[1].x, 1.0f);
    EXPECT_EQ (curve[2].x, 1.0f);

    for (int v : table)
        EXPECT_TRUE (v >= 0 && v <= 255);

    EXPECT_EQ (table[0], 51);
    EXPECT_EQ (table[255], 229);

    CurvePoints doubled { { 0.0f, 0.0f }, { 0.5f, 0.2f }, { 0.5f, 0.8f }, { 1.0f, 1.0f } };
    EXPECT_TRUE (std::isfinite (evalCurve (0.4f, doubled)));
}

TEST (ToneCurves, EmptyCurveIsTheIdentity)
{
    CurvePoints empty;
    const auto table = buildCurveTable (empty);
    EXPECT_TRUE (empty.empty());
    EXPECT_EQ (table[0], 0);
    EXPECT_EQ (table[128], 128);
    EXPECT_EQ (table[255], 255);
}

TEST (ToneCurves, SplinePassesThroughItsPointsAndStaysInRange)
{
    // An S-curve: through its points, monotone between them, clamped to 0..1.
    CurvePoints curve { { 0.0f, 0.0f }, { 0.25f, 0.1f }, { 0.75f, 0.9f }, { 1.0f, 1.0f } };
    const auto table = buildCurveTable (curve);

    EXPECT_NEAR (table[64], 25, 1);
    EXPECT_NEAR (table[191], 229, 1);
    EXPECT_EQ (table[0], 0);
    EXPECT_EQ (table[255], 255);

    for (int i = 1; i < 256; ++i)
        EXPECT_GE (table[(std::size_t) i], table[(std::size_t) i - 1]) << i;

    // Overshooting points are clamped.
    CurvePoints steep { { 0.0f, 0.0f }, { 0.1f, 1.0f }, { 0.2f, 0.0f }, { 1.0f, 1.0f } };
    for (int v : buildCurveTable (steep))
        EXPECT_TRUE (v >= 0 && v <= 255);
}

TEST (ToneCurves, FourPointFormLeavesTheCallersPoints)
{
    const SxPathPoint p0 { 0.1f, 0.2f }, p1 { 0.3f, 0.3f }, p2 { 0.6f, 0.7f }, p3 { 0.9f, 0.8f };
    CurvePoints list { p0, p1, p2, p3 };

    for (float x : { 0.0f, 0.2f, 0.45f, 0.7f })
        EXPECT_FLOAT_EQ (evalCurveFour (x, p0, p1, p2, p3), evalCurve (x, list)) << x;

    // The list form completes the caller's list; the four points stay as they were.
    EXPECT_EQ (list.size(), 6u);
    EXPECT_EQ (p0.x, 0.1f);
    // Beyond the last point: the last point's y.
    EXPECT_FLOAT_EQ (evalCurveFour (1.0f, p0, p1, p2, p3), 0.8f);
}

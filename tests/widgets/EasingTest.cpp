/*
 * Checks easeValue for each curve number at the start, the end and points between, using one
 * shared set of start value, change and duration. The curves are told apart by their values at a
 * quarter and three quarters of the time, and numbers outside the range must give 0.
 */
#include "widgets/Easing.h"

#include <gtest/gtest.h>

using corvane::easeValue;

namespace
{
// The curves run from b to b + c, here 10 to 110, so c is the distance and not the target.
constexpr float b = 10.0f, c = 100.0f, d = 400.0f;
}

TEST (Easing, EveryCurveStartsAtStartAndEndsAtTarget)
{
    for (int curve = 0; curve < corvane::numEasingCurves; ++curve)
    {
        SCOPED_TRACE (curve);
        EXPECT_NEAR (easeValue (curve, 0.0f, b, c, d), b, 1e-3f);
        EXPECT_NEAR (easeValue (curve, d, b, c, d), b + c, 1e-3f);
    }

    // These three must hit both ends exactly, without the tolerance allowed above.
    for (int elastic : { 12, 13, 14 })
    {
        EXPECT_EQ (easeValue (elastic, 0.0f, b, c, d), b);
        EXPECT_EQ (easeValue (elastic, d, b, c, d), b + c);
    }
}

TEST (Easing, CurvesFollowTheirShapeInBetween)
{
    // Values at a quarter and at three quarters of the time, from the curves'
    // defining formulas evaluated in double precision.
    struct Case
    {
        int curve;
        float quarter, threeQuarters;
    };

    // Curve 3, for example, is quadratic: 10 + 100 * 0.0625 = 16.25 and 10 + 100 * 0.5625 = 66.25.
    // Values may leave the range 10 to 110, as curve 11 does with 119.9682.
    const Case cases[] = {
        { 0, 17.6120f, 71.7317f },
        { 1, 48.2683f, 102.3880f },
        { 2, 24.6447f, 95.3553f },
        { 3, 16.2500f, 66.2500f },
        { 4, 53.7500f, 103.7500f },
        { 5, 22.5000f, 97.5000f },
        { 6, 13.1754f, 43.8562f },
        { 7, 76.1438f, 106.8246f },
        { 8, 16.6987f, 103.3013f },
        { 9, 3.5863f, 28.2590f },
        { 10, 91.7410f, 116.4137f },
        { 11, 0.0318f, 119.9682f },
        { 12, 9.4476f, 18.8388f },
        { 13, 101.1612f, 110.5524f },
        { 14, 11.1969f, 108.8031f },
        { 15, 12.7344f, 62.7344f },
        { 16, 57.2656f, 107.2656f },
        { 17, 21.7188f, 98.2812f },
    };

    for (auto& e : cases)
    {
        SCOPED_TRACE (e.curve);
        EXPECT_NEAR (easeValue (e.curve, d / 4.0f, b, c, d), e.quarter, 2e-3f);
        EXPECT_NEAR (easeValue (e.curve, d * 0.75f, b, c, d), e.threeQuarters, 2e-3f);
    }
}

TEST (Easing, InOutCurvesPassTheMiddleHalfway)
{
    for (int curve : { 5, 8 })
    {
        SCOPED_TRACE (curve);
        EXPECT_FLOAT_EQ (easeValue (curve, d / 2.0f, b, c, d), b + c / 2.0f);
        EXPECT_FLOAT_EQ (easeValue (curve, d, b, c, d), b + c);
    }
}

TEST (Easing, UnknownCurveGivesZero)
{
    // -1 and 18 lie just outside the table above. The result is a plain 0, not the start value 10.
    for (int curve : { -1, 18, 100 })
        for (float t : { 0.0f, 200.0f, 400.0f })
            EXPECT_EQ (easeValue (curve, t, b, c, d), 0.0f);
}

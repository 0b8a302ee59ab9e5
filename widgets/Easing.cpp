/*
 * Computes easing curves as pure functions without shared state: easeValue picks a formula by
 * number, and the bounce curves are built from bounceOut. Callers pass t from 0 to d, with d above
 * 0 because the formulas divide by it. The back and elastic curves leave the range between b and b
 * + c on their way.
 */
#include "Easing.h"

#include <cmath>

namespace corvane
{
namespace
{
    // Each curve computes in single precision; the transcendental functions run
    // in double and round back, so results match across platforms.
    constexpr float halfPi = 1.5707964f;
    constexpr float pi = 3.1415927f;
    constexpr float twoPi = 6.2831855f;

    float fsin (float x) { return (float) std::sin ((double) x); }
    float fcos (float x) { return (float) std::cos ((double) x); }
    float fsqrt (float x) { return (float) std::sqrt ((double) x); }
    float fpow2 (float x) { return (float) std::pow (2.0, (double) x); }

    // Four parabolas of the same steepness, each shifted to its own lowest point. 7.5625 is 2.75
    // squared, so the first piece reaches c at p = 1 / 2.75; the later ones dip to 0.75, 0.9375
    // and 0.984375 of c.
    float bounceOut (float t, float b, float c, float d)
    {
        const float p = t / d;

        if (p < 0.36363637f)
            return c * 7.5625f * p * p + b;

        if (p < 0.72727275f)
        {
            const float q = p - 0.54545456f;
            return c * (7.5625f * q * q + 0.75f) + b;
        }

        if ((double) p < 2.5 / 2.75)
        {
            const float q = p - 0.8181818f;
            return c * (7.5625f * q * q + 0.9375f) + b;
        }

        const float q = p - 0.95454544f;
        return c * (7.5625f * q * q + 0.984375f) + b;
    }
} // namespace

float easeValue (int easing, float t, float b, float c, float d)
{
    const float p = t / d;
    // Runs from 0 to 2, so in-out curves change halves at 1.
    const float q = t / (d / 2.0f);

    switch (easing)
    {
        case 0:
            return b + c - c * fcos (p * halfPi);
        case 1:
            return b + c * fsin (p * halfPi);
        case 2:
            return b - (c / 2.0f) * (fcos (pi * t / d) - 1.0f);
        case 3:
            return b + c * p * p;
        case 4:
            return b - c * p * (p - 2.0f);
        case 5:
            if (q < 1.0f)
                return b + (c / 2.0f) * q * q;
            return b - (c / 2.0f) * ((q - 1.0f) * (q - 3.0f) - 1.0f);
        case 6:
            // The root needs p no greater than 1; beyond that the result is not a number.
            return b - c * (fsqrt (1.0f - p * p) - 1.0f);
        case 7:
            return b + c * fsqrt (1.0f - (p - 1.0f) * (p - 1.0f));
        case 8:
            if (q < 1.0f)
                return b - (c / 2.0f) * (fsqrt (1.0f - q * q) - 1.0f);
            return b + (c / 2.0f) * (fsqrt (1.0f - (q - 2.0f) * (q - 2.0f)) + 1.0f);
        case 9:
            // Dips below the start first: b 0, c 100 and p 0.5 give about -8.8.
            return b + c * p * p * (2.70158f * p - 1.70158f);
        case 10:
        {
            const float r = p - 1.0f;
            return b + c * (r * r * (2.70158f * r + 1.70158f) + 1.0f);
        }
        case 11:
        {
            if (q < 1.0f)
                return b + (c / 2.0f) * q * q * (3.5949095f * q - 2.5949095f);
            const float r = q - 2.0f;
            return b + (c / 2.0f) * (r * r * (3.5949095f * r + 2.5949095f) + 2.0f);
        }
        case 12:
        {
            // The power term does not reach 0, so the ends are returned directly; the formula
            // would miss b by about c / 2048.
            if (t == 0.0f)
                return b;
            if (p == 1.0f)
                return b + c;
            const float period = 0.3f * d;
            // This quarter-period shift makes the sine -1 at p = 1, where the curve meets b + c.
            const float s = period / 4.0f;
            const float r = p - 1.0f;
            return b - c * fpow2 (10.0f * r) * fsin ((r * d - s) * twoPi / period);
        }
        case 13:
        {
            if (t == 0.0f)
                return b;
            if (p == 1.0f)
                return b + c;
            const float period = 0.3f * d;
            const float s = period / 4.0f;
            return b + c + c * fpow2 (-10.0f * p) * fsin ((p * d - s) * twoPi / period);
        }
        case 14:
        {
            if (t == 0.0f)
                return b;
            if (q == 2.0f)
                return b + c;
            const float period = (0.3f * 1.5f) * d;
            const float s = period / 4.0f;
            // Both halves give b + c / 2 at r = 0, so they join without a jump.
            const float r = q - 1.0f;
            if (q < 1.0f)
                return b - 0.5f * c * fpow2 (10.0f * r) * fsin ((r * d - s) * twoPi / period);
            return b + c + 0.5f * c * fpow2 (-10.0f * r) * fsin ((r * d - s) * twoPi / period);
        }
        case 15:
            return b + c - bounceOut (d - t, 0.0f, c, d);
        case 16:
            return bounceOut (t, b, c, d);
        case 17:
            // Each half runs a whole bounce at double speed and half height.
            if (t < d / 2.0f)
                return 0.5f * (c - bounceOut (d - 2.0f * t, 0.0f, c, d)) + b;
            return 0.5f * bounceOut (2.0f * t - d, 0.0f, c, d) + 0.5f * c + b;
        default:
            // The result is 0 and not b, so edges eased with an unknown number jump to 0.
            return 0.0f;
    }
}

} // namespace corvane

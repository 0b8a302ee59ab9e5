/*
 * Evaluates tone curves as natural cubic splines and samples them into 256-entry tables. Each
 * entry point first extends the point list to span 0 to 1, then builds a Spline, whose constructor
 * solves for the second derivatives once, and reads values from it. The points must come in
 * ascending x, because the segment search and the solver both work on neighbours in list order.
 */
#include "library/filters/ToneCurves.h"

#include <algorithm>
#include <cstddef>

namespace corvane
{
namespace
{
    constexpr float curveStep = 0.003921569f;

    // NaN gives 0.
    float clampUnit (float v) noexcept
    {
        // The argument order matters: std::min passes a NaN v through, and std::max then keeps its
        // first argument, 0.
        return std::max (0.0f, std::min (v, 1.0f));
    }

    // Holds the end values flat: (0.2, 0.1), (0.8, 0.9) gains (0, 0.1) and (1, 0.9). An empty list
    // stays empty, which Spline reads as the identity.
    void completeCurve (CurvePoints& curve)
    {
        if (curve.empty())
            return;

        if (curve.front().x != 0.0f)
            curve.insert (curve.begin(), SxPathPoint (0.0f, curve.front().y));

        if (curve.back().x != 1.0f)
            curve.push_back (SxPathPoint (1.0f, curve.back().y));
    }

    // A natural cubic spline over a working copy of the completed points. Of two points
    // at one x only the later is kept: the spline divides by the distance between them.
    class Spline
    {
    public:
        explicit Spline (const CurvePoints& curve)
        {
            for (const auto& p : curve)
            {
                if (! xs.empty() && xs.back() == p.x)
                {
                    ys.back() = p.y;
                    continue;
                }

                xs.push_back (p.x);
                ys.push_back (p.y);
            }

            solveSecondDerivatives();
        }

        bool isEmpty() const noexcept { return xs.empty(); }

        // With strictUpperEnd an x on an inner point belongs to the segment starting there,
        // otherwise to the one ending there. At the last x, strict mode finds no segment and
        // returns the last y directly.
        float evaluate (float x, bool strictUpperEnd) const noexcept
        {
            if (xs.empty())
                return clampUnit (x);

            for (std::size_t i = 0; i + 1 < xs.size(); ++i)
            {
                const float x0 = xs[i], x1 = xs[i + 1];
                const bool inside = x0 <= x && (strictUpperEnd ? x < x1 : x <= x1);

                if (inside)
                    return evaluateSegment (i, x);
            }

            return clampUnit (ys.back());
        }

    private:
        std::vector<float> xs, ys;
        std::vector<double> y2;

        float evaluateSegment (std::size_t i, float x) const noexcept
        {
            // Steps of 1/255 from the segment's start, as the tables are sampled.
            float u = xs[i];

            while (u < x)
            {
                const float next = u + curveStep;

                // At large magnitudes the step is lost in rounding, and the loop would never end.
                if (next == u)
                    break;

                u = next;
            }

            // The last step can land beyond the segment, where the cubic does not apply.
            if (u > xs[i + 1])
                return clampUnit (ys[i + 1]);

            const double h = (double) xs[i + 1] - (double) xs[i];
            const double t = ((double) u - (double) xs[i]) / h, s = 1.0 - t;
            const double value = ((t * t * t - t) * y2[i + 1] + (s * s * s - s) * y2[i]) * h * h / 6.0
                                 + (double) ys[i + 1] * t + (double) ys[i] * s;
            return clampUnit ((float) value);
        }

        // Natural ends mean a zero second derivative at both, hence the untouched first and last
        // rows. Points (0, 0), (0.5, 1), (1, 1) give the middle row diag 1/3 and rhs -2, so y2 is
        // -6 there.
        void solveSecondDerivatives()
        {
            const std::size_t n = xs.size();
            y2.assign (n, 0.0);

            if (n < 2)
                return;

            std::vector<double> sub (n, 0.0), diag (n, 1.0), super (n, 0.0), rhs (n, 0.0);

            for (std::size_t i = 1; i + 1 < n; ++i)
            {
                const double xp = xs[i - 1], xi = xs[i], xn = xs[i + 1];
                sub[i] = (xi - xp) / 6.0;
                diag[i] = (xn - xp) / 3.0;
                super[i] = (xn - xi) / 6.0;
                rhs[i] = ((double) ys[i + 1] - ys[i]) / (xn - xi) - ((double) ys[i] - ys[i - 1]) / (xi - xp);
            }

            for (std::size_t i = 1; i < n; ++i)
            {
                const double factor = sub[i] / diag[i - 1];
                diag[i] -= factor * super[i - 1];
                rhs[i] -= factor * rhs[i - 1];
            }

            // Back substitution from row n - 2 up to row 0, leaving only the diagonal to divide
            // by.
            for (std::size_t i = n - 1; i-- > 0;)
                rhs[i] -= super[i] / diag[i + 1] * rhs[i + 1];

            for (std::size_t i = 0; i < n; ++i)
                y2[i] = rhs[i] / diag[i];
        }
    };

} // namespace

float evalCurve (float x, CurvePoints& curve)
{
    completeCurve (curve);
    return Spline (curve).evaluate (x, false);
}

float evalCurveFour (float x, SxPathPoint p0, SxPathPoint p1, SxPathPoint p2, SxPathPoint p3)
{
    CurvePoints local { p0, p1, p2, p3 };
    completeCurve (local);
    return Spline (local).evaluate (x, true);
}

std::array<int, 256> buildCurveTable (CurvePoints& curve)
{
    // Clamping must precede completion: a last x of 1.2 would otherwise get the point at 1
    // appended behind it, out of order.
    for (auto& p : curve)
        p.x = std::max (0.0f, std::min (p.x, 1.0f));

    completeCurve (curve);
    const Spline spline (curve);

    std::array<int, 256> table {};

    for (int i = 0; i < 256; ++i)
        table[(std::size_t) i] = (int) (spline.evaluate ((float) i / 255.0f, false) * 255.0f);

    return table;
}

} // namespace corvane

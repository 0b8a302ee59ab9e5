/*
 * Lengthens a segment along its own direction and cuts it at a rectangle's border. The long line
 * must first pass the whole-pixel border test of SxDirtyRect; it is then cut in double precision
 * by narrowing one parameter range per axis. The members are written only after the last test, so
 * a false return leaves the segment as it was.
 */
#include "library/filters/geometry/SxSegment.h"

#include <algorithm>
#include <cmath>
#include <utility>

bool SxSegment::extendToRect (const SxDirtyRect& rect) noexcept
{
    const double ex = (double) mPt2.x - (double) mPt1.x, ey = (double) mPt2.y - (double) mPt1.y;
    const double len = std::sqrt (ex * ex + ey * ey);

    // Negated so that a NaN length fails here as well as a zero one.
    if (! (len > 0.0) || ! std::isfinite (len))
        return false;

    constexpr double reach = 5000.0;
    const double mx = ((double) mPt1.x + (double) mPt2.x) * 0.5, my = ((double) mPt1.y + (double) mPt2.y) * 0.5;
    const double ux = ex / len, uy = ey / len;
    const double ax = mx - reach * ux, ay = my - reach * uy;
    const double bx = mx + reach * ux, by = my + reach * uy;

    SxPathPoint start = mPt1, end = mPt2;
    start.x = (float) ax;
    start.y = (float) ay;
    end.x = (float) bx;
    end.y = (float) by;

    if (! rect.intersectsSegment (SxSegment (start, end)))
        return false;

    // Where the long line enters and leaves the rectangle.
    double t0 = 0.0, t1 = 1.0;
    const double d[2] = { bx - ax, by - ay };
    const double from[2] = { ax, ay };
    const double low[2] = { rect.left, rect.top }, high[2] = { rect.right, rect.bottom };

    // With x limits 0 and 100 and a level line whose mid-point is at x 50, ax is -4950 and d is
    // 10000; t runs from 0.495 to 0.505 and the ends land on 0 and 100.
    for (int axis = 0; axis < 2; ++axis)
    {
        if (d[axis] == 0.0)
        {
            if (from[axis] < low[axis] || from[axis] > high[axis])
                return false;

            continue;
        }

        double tLow = (low[axis] - from[axis]) / d[axis], tHigh = (high[axis] - from[axis]) / d[axis];

        if (tLow > tHigh)
            std::swap (tLow, tHigh);

        t0 = std::max (t0, tLow);
        t1 = std::min (t1, tHigh);
    }

    if (t0 > t1)
        return false;

    start.x = (float) (ax + t0 * d[0]);
    start.y = (float) (ay + t0 * d[1]);
    end.x = (float) (ax + t1 * d[0]);
    end.y = (float) (ay + t1 * d[1]);
    mPt1 = start;
    mPt2 = end;
    updateCache();
    return true;
}

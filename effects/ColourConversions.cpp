/*
 * Turns RGB into hue, saturation and value in place, and into L*a*b* by way of linear light and
 * CIE XYZ. rgbToXyz is srgbToLinear on the three channels followed by linearRgbToXyz; xyzToLab
 * then divides by the white point and bends the ratios through labCurve. No state is kept between
 * calls.
 */
#include "effects/ColourConversions.h"

#include <algorithm>
#include <cmath>

namespace corvane
{
namespace
{
    // The companding of L*a*b*.
    double labCurve (double t) noexcept
    {
        // The straight part brings black to L* 0: at t = 0 it gives 4 / 29, and 116 x 4 / 29 - 16
        // is 0.
        return t >= 0.008856451679035631 ? std::pow (t, 0.3333333432674408) : 7.787037037037037 * t + 0.13793103448275862;
    }

} // namespace

void rgbToHsvInts (int& r, int& g, int& b) noexcept
{
    const int mx = std::max ({ r, g, b }), mn = std::min ({ r, g, b });
    const double s = mx == 0 ? 0.0 : (double) (mx - mn) / mx;
    double h = 0.0;

    if (s != 0.0)
    {
        const double d = mx - mn;

        if (r == mx)
            h = (g - b) * 60.0 / d;
        else if (g == mx)
            h = (b - r) * 60.0 / d + 120.0;
        else
            h = (r - g) * 60.0 / d + 240.0;

        // With red largest, h lies in -60 .. 60: 255, 0, 128 gives -30.1, which wraps to 329.9.
        if (h < 0.0)
            h += 360.0;
        else if (h > 360.0)
            h -= 360.0;
    }

    // Rounding can lift 359.6 to 360, which is hue 0 again.
    int hue = (int) std::lround (h);
    if (hue == 360)
        hue = 0;

    r = hue;
    g = (int) std::lround (s * 255.0);
    b = mx;
}

double srgbToLinear (double t) noexcept
{
    return t <= 0.0404482362771076 ? t / 12.92 : std::pow ((t + 0.055) / 1.055, 2.4);
}

void rgbToXyz (double r, double g, double b, double& x, double& y, double& z) noexcept
{
    linearRgbToXyz (srgbToLinear (r), srgbToLinear (g), srgbToLinear (b), x, y, z);
}

void linearRgbToXyz (double r, double g, double b, double& x, double& y, double& z) noexcept
{
    x = 0.41239558896741424 * r + 0.3575834307637148 * g + 0.18049264738170157 * b;
    y = 0.21258623078559555 * r + 0.7151703037034108 * g + 0.07220049864333623 * b;
    z = 0.019297215491746945 * r + 0.11918386458084854 * g + 0.9504971251315798 * b;
}

void xyzToLab (double x, double y, double z, double& l, double& a, double& bStar) noexcept
{
    const double fx = labCurve (x / 0.950456), fy = labCurve (y), fz = labCurve (z / 1.088754);
    l = 116.0 * fy - 16.0;
    a = 500.0 * (fx - fy);
    bStar = 200.0 * (fy - fz);
}

} // namespace corvane

#include "effects/ColourRestoration.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace corvane
{
namespace
{
    constexpr double whiteX = 0.3128, whiteY = 0.329;

    std::uint8_t byteOf (double v) noexcept
    {
        if (! (v > 0.0))
            return 0;

        return v >= 255.0 ? (std::uint8_t) 255 : (std::uint8_t) (int) v;
    }

    std::int64_t scaled (std::int64_t value, std::int64_t h, std::int64_t y) noexcept
    {
        return y != 0 ? value * h / y : 0;
    }

    // Pulls dark colours toward the grey of their new luminance.
    void darkPixelStep (RestoredColour& c, int r, int g, int b, int g8) noexcept
    {
        const int mx = std::max ({ r, g, b });

        if (mx >= 127)
            return;

        const double f = (255.0 - mx) / 255.0;
        const float wt = (float) (f * f * f);
        const float grey = (float) g8 * wt;
        c.r = byteOf ((float) c.r * (1.0f - wt) + grey);
        c.g = byteOf ((float) c.g * (1.0f - wt) + grey);
        c.b = byteOf ((float) c.b * (1.0f - wt) + grey);
    }

    RestoredColour throughTristimulus (int r, int g, int b, int h, bool allowDesaturation) noexcept
    {
        const auto X = (std::int64_t) (0.392453 * r + 0.37758 * g + 0.180423 * b);
        const auto Y = (std::int64_t) luminanceOf ((std::uint8_t) r, (std::uint8_t) g, (std::uint8_t) b);
        const auto Z = (std::int64_t) (0.009334 * r + 0.119193 * g + 0.950227 * b);

        double x2, y2, z2;

        if (h <= Y)
        {
            const std::int64_t hh = std::max (h, 0);
            x2 = (double) scaled (X, hh, Y);
            z2 = (double) scaled (Z, hh, Y);
            y2 = (double) hh;
        }
        else
        {
            const float sum = (float) (X + Y + Z);
            float x = (float) X / sum, y = (float) Y / sum;

            if (fitChromaticityToGamut (x, y, h, allowDesaturation) != 0)
            {
                x2 = (double) (std::int64_t) std::clamp ((float) h * x / y, -1.0e9f, 1.0e9f);
                z2 = (double) (std::int64_t) std::clamp ((1.0 - x - y) * h / y, -1.0e9, 1.0e9);
            }
            else
            {
                x2 = (double) scaled (X, h, Y);
                z2 = (double) scaled (Z, h, Y);
            }

            y2 = (double) h;
        }

        return { byteOf (3.240479 * x2 - 1.53715 * y2 - 0.498535 * z2 + 0.5),
                 byteOf (-0.969256 * x2 + 1.876992 * y2 + 0.041556 * z2 + 0.5),
                 byteOf (0.055648 * x2 - 0.204043 * y2 + 1.057311 * z2 + 0.5) };
    }

    RestoredColour throughDifferences (int r, int g, int b, int g8) noexcept
    {
        const int Y = luminanceOf ((std::uint8_t) r, (std::uint8_t) g, (std::uint8_t) b);
        const double dr = r - Y, dg = g - Y, db = b - Y;
        const double maxD = std::max ({ dr, dg, db }), minD = std::min ({ dr, dg, db });
        const double factor = std::min (maxD * g8, (255.0 - g8) * std::abs (minD))
                              / (std::min (maxD * Y, (255.0 - Y) * std::abs (minD)) + 1.0);
        return { byteOf (g8 + dr * factor), byteOf (g8 + dg * factor), byteOf (g8 + db * factor) };
    }

} // namespace

int fitChromaticityToGamut (float& x, float& y, int& h, bool allowDesaturation) noexcept
{
    int region;

    if (y > whiteY)
        region = (x <= whiteX || (x - whiteX) * 0.176247 / 0.10651899999999997 <= (y - whiteY)) ? 1 : 0;
    else
        region = ((y - whiteY) * 0.008145999999999987 / -0.17480500000000002 > (x - whiteX)) ? 2 : 0;

    const double z = 1.0 - x - y;
    double d;

    if (region == 0)
        d = 3.240479 * x / y - 1.53715 - 0.498535 * z / y;
    else if (region == 1)
        d = 1.876992 - 0.969256 * x / y + 0.041556 * z / y;
    else
        d = 1.057311 * z / y + 0.055648 * x / y - 0.204043;

    // A chromaticity that no channel limits can be as bright as asked.
    const int l = (std::isfinite (d) && d > 1.0e-6) ? (int) std::min (255.0 / d, (double) INT_MAX) : INT_MAX;

    if (h <= l)
        return 0;

    if (! allowDesaturation)
    {
        h = l;
        return 0;
    }

    const int excess = h - l;

    if (h >= 255)
    {
        x = (float) whiteX;
        y = (float) whiteY;
        h = 255;
        return excess;
    }

    const double m = (whiteX - x) / (whiteY - y);
    const double o = 255.0 / h;
    double r;

    if (region == 0)
        r = (3.739014 * x - 3.739014 * m * y - 0.498535) / (o - 3.739014 * m + 1.53715 - 0.498535);
    else if (region == 1)
        r = (1.010812 * m * y - 1.010812 * x + 0.041556) / (o + 1.010812 * m - 1.876992 + 0.041556);
    else
        r = (1.001663 * m * y - 1.001663 * x + 1.057311) / (o + 1.001663 * m + 0.204043 + 1.057311);

    x = (float) ((r - y) * m + x);
    y = (float) r;
    return excess;
}

RestoredColour restoreColourLuminance (std::uint8_t r, std::uint8_t g, std::uint8_t b, int h, int colourMode) noexcept
{
    const auto g8 = (std::uint8_t) std::clamp (h, 0, 255);
    const RestoredColour grey { g8, g8, g8 };

    if ((r == g && g == b) || (r < 5.20209854658134 && g < 1.898288494882264 && b < 14.356364921226566))
        return grey;

    RestoredColour c;

    switch (colourMode)
    {
        case 0:
        case 1:
            c = throughTristimulus (r, g, b, h, true);
            break;
        case 2:
        case 3:
            c = throughTristimulus (r, g, b, h, false);
            break;
        case 5:
        case 6:
        case 7:
        case 8:
            c = throughDifferences (r, g, b, g8);
            break;
        default:
            return grey;
    }

    if (colourMode == 7 || colourMode == 8)
    {
        const double f = (double) (r + g + b) / 765.0;
        const double f2 = f * f, f4 = f2 * f2;
        const float w = (float) (f4 * f4);
        const float greyPart = (float) g8 * w;
        c.r = byteOf ((float) c.r * (1.0f - w) + greyPart);
        c.g = byteOf ((float) c.g * (1.0f - w) + greyPart);
        c.b = byteOf ((float) c.b * (1.0f - w) + greyPart);
    }

    if (colourMode == 1 || colourMode == 3 || colourMode == 6 || colourMode == 8)
        darkPixelStep (c, r, g, b, g8);

    return c;
}

} // namespace corvane

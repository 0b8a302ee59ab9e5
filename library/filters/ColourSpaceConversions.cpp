#include "library/filters/ColourSpaceConversions.h"

#include <cmath>

namespace corvane
{
void hsvIntsToRgb (int& hueToRed, int& saturationToGreen, int& valueToBlue) noexcept
{
    if (saturationToGreen == 0)
    {
        hueToRed = valueToBlue;
        saturationToGreen = valueToBlue;
        return;
    }

    const double h = (hueToRed == 360 ? 0.0 : (double) hueToRed) / 60.0;
    const double sextant = std::floor (h);
    const double f = h - sextant;
    const double v = (double) valueToBlue / 255.0, s = (double) saturationToGreen / 255.0;
    const double p = (1.0 - s) * v, q = (1.0 - f * s) * v, t = (1.0 - (1.0 - f) * s) * v;

    double r = 0.0, g = 0.0, b = 0.0;

    // The sextant is compared as a double: a hue far outside the circle never reaches an
    // int conversion.
    if (sextant == 0.0)
        r = v, g = t, b = p;
    else if (sextant == 1.0)
        r = q, g = v, b = p;
    else if (sextant == 2.0)
        r = p, g = v, b = t;
    else if (sextant == 3.0)
        r = p, g = q, b = v;
    else if (sextant == 4.0)
        r = t, g = p, b = v;
    else if (sextant == 5.0)
        r = v, g = p, b = q;
    else
        return;

    hueToRed = (int) std::lround (r * 255.0);
    saturationToGreen = (int) std::lround (g * 255.0);
    valueToBlue = (int) std::lround (b * 255.0);
}

} // namespace corvane

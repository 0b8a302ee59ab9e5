#include "library/filters/ColourSpaceConversions.h"

#include "library/filters/FilterRows.h"

#include <algorithm>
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

namespace
{
    std::uint8_t toByte (double v) noexcept
    {
        return (std::uint8_t) std::clamp (v, 0.0, 255.0);
    }
} // namespace

void rgbaImageToLabBytes (const SxImageRgbaBytes* source, SxImageRgbaBytes* target)
{
    const auto extent = filterrows::overlapOf (source, target);

    filterrows::forEachRow (extent.width, extent.height, [&] (int y)
                            {
        const auto* in = source->getLinePointer (y);
        auto* out = target->getLinePointer (y);

        for (int x = 0; x < extent.width; ++x)
        {
            const auto p = in[x];

            // The single-precision steps of the float conversions: inputs, XYZ and
            // L*a*b* are each stored as floats.
            const float r = (float) p.r / 255.0f, g = (float) p.g / 255.0f, b = (float) p.b / 255.0f;
            double dx, dy, dz;
            rgbToXyz (r, g, b, dx, dy, dz);
            double l, la, lb;
            xyzToLab ((float) dx, (float) dy, (float) dz, l, la, lb);

            out[x] = SxRgbaPixel (p.a,
                                  toByte ((double) (float) l * 2.55),
                                  toByte ((double) (float) la + 128.0),
                                  toByte ((double) (float) lb + 128.0));
        } });
}

} // namespace corvane

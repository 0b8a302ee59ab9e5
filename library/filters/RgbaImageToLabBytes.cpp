/*
 * Walks the area both pictures share, sends each colour through rgbToXyz and xyzToLab with floats
 * between the steps, and packs the result into the three colour bytes of a pixel.
 */
#include "library/filters/RgbaImageToLabBytes.h"

#include "effects/ColourConversions.h"
#include "library/filters/FilterRows.h"

#include <algorithm>

namespace corvane
{
namespace
{
    std::uint8_t toByte (double v) noexcept
    {
        // The clamp comes first because converting a double outside the byte range is undefined.
        // The cast then drops the fraction: a* = -0.5 gives 127.5 and is stored as 127.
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
            // Copied before out[x] is written, so an in-place run still reads the original colour.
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

/*
 * Draws lines and circles straight into the picture, overwriting pixels without blending. Shared
 * loops walk the geometry, and small callbacks here turn their positions into pixel writes. For
 * circles the loop delivers offsets from the centre, which are mirrored and clipped here to
 * complete the ring or disc.
 */
#include "image/PictureLoops.h"
#include "image/SxImageRgbaBytes.h"

void SxImageRgbaBytes::drawLine (SxPathPoint start, SxPathPoint end, SxRgbaPixel value) noexcept
{
    if (isEmpty())
        return;

    corvane::loops::drawLine (start.x, start.y, end.x, end.y, width, height, [this, value] (int x, int y)
                              { getLinePointer (y)[x] = value; });
}

void SxImageRgbaBytes::drawCircle (SxPathPoint centre, float radius, SxRgbaPixel value) noexcept
{
    if (isEmpty())
        return;

    // Held in 64 bits because a saturated centre plus an offset could overflow an int.
    const std::int64_t cx = corvane::loops::truncSaturated (centre.x), cy = corvane::loops::truncSaturated (centre.y);
    const auto plot = [&] (std::int64_t x, std::int64_t y)
    {
        if (x >= 0 && y >= 0 && x < width && y < height)
            getLinePointer ((int) y)[x] = value;
    };

    corvane::loops::midpointCircle (corvane::loops::truncSaturated (radius), [&] (int x, int y)
                                    {
        // One offset pair becomes eight points: (3, 1) also gives (1, 3), (-1, 3) and so on.
        plot (cx + x, cy + y);
        plot (cx + y, cy + x);
        plot (cx - y, cy + x);
        plot (cx - x, cy + y);
        plot (cx - x, cy - y);
        plot (cx - y, cy - x);
        plot (cx + y, cy - x);
        plot (cx + x, cy - y); });
}

void SxImageRgbaBytes::fillCircle (SxPathPoint centre, float radius, SxRgbaPixel value) noexcept
{
    if (isEmpty())
        return;

    const std::int64_t cx = corvane::loops::truncSaturated (centre.x), cy = corvane::loops::truncSaturated (centre.y);

    // A clipped row span, the pixels a horizontal line between the two ends sets.
    const auto span = [&] (std::int64_t x0, std::int64_t x1, std::int64_t y)
    {
        if (y < 0 || y >= height)
            return;

        // A span from -3 to 7 in a width of 6 becomes 0 to 5; one wholly outside leaves x0 above
        // x1 and writes nothing.
        x0 = std::max<std::int64_t> (x0, 0);
        x1 = std::min<std::int64_t> (x1, width - 1);
        auto* row = getLinePointer ((int) y);

        for (auto x = x0; x <= x1; ++x)
            row[x] = value;
    };

    corvane::loops::midpointCircle (corvane::loops::truncSaturated (radius), [&] (int x, int y)
                                    {
        span (cx - x, cx + x, cy + y);
        span (cx - x, cx + x, cy - y);
        span (cx - y, cx + y, cy + x);
        span (cx - y, cx + y, cy - x); });
}

/*
 * Builds a list of strokes, each with a path, a colour and an opacity, from a picture and a chain
 * of seeded random numbers. One mode places strokes freely, while the others walk a grid and
 * either draw a straight line turned by brightness or place a curved template. FieldContext
 * carries the shared state through the loops, above all the random index k, which has to advance
 * by a fixed amount per stroke. Strokes pass through its offer method, which drops faint ones and
 * shapes the brush once.
 */
#include "library/filters/strokes/StrokeField.h"

#include "effects/RandomSources.h"
#include "library/filters/strokes/StrokeColours.h"
#include "library/filters/strokes/SxBezierCurve.h"

#include <algorithm>
#include <cmath>

namespace corvane
{
namespace
{
    constexpr float pi = 3.14159265358979f;

    // The right and bottom borders are outside, and a position that is not a number fails the
    // comparisons and so counts as outside too.
    bool isInside (float x, float y, int w, int h) noexcept
    {
        return x >= 0.0f && y >= 0.0f && x < (float) w && y < (float) h;
    }

    // The mask byte at (trunc(x), trunc(y)), positions held to the mask; 255 without one.
    int coverageAt (const SxImageAlphaByte* coverage, float x, float y) noexcept
    {
        if (coverage == nullptr || coverage->isEmpty())
            return 255;

        // A position that is not a number fails v >= 0 and reads index 0. The upper limit is
        // applied while the value is still a float, so a huge position is cut before it is cast.
        const auto held = [] (float v, int size)
        { return v >= 0.0f ? (int) std::min (v, (float) (size - 1)) : 0; };
        return coverage->getValue (held (x, coverage->getWidth()), held (y, coverage->getHeight()));
    }

    SxPathPoint unitDirection (float angle) noexcept
    {
        SxPathPoint d (std::cos (angle), std::sin (angle));
        const float n = d.length();
        if (n > 0.0f)
        {
            d.x /= n;
            d.y /= n;
        }
        return d;
    }

    // Makes the curve with its bounds centred on the origin, so that moving it by (px, py) later
    // puts its centre exactly there. Mode 7 gets three points, any other value two.
    SxBezierCurve makeTemplate (int mode)
    {
        SxBezierCurve curve;
        const auto add = [&] (float ax, float ay, float h1x, float h1y, float h2x, float h2y)
        { curve.points.emplace_back (SxPathPoint (ax, ay), SxPathPoint (h1x, h1y), SxPathPoint (h2x, h2y)); };

        if (mode == 7)
        {
            add (50, 50, 50, 25, 75, 75);
            add (75, 75, 25, 50, 25, 100);
            add (50, 100, 75, 50, 50, 125);
        }
        else
        {
            add (704, 158, 707, 207, 701, 109);
            add (635, 158.2774f, 633, 116, 638, 200);
        }

        const auto centre = curve.getBoundsCenter();
        curve.translate (-centre.x, -centre.y);
        // The centre is asked for again because the translation above has moved the curve.
        if (mode == 7)
            curve.rotateAndScale (0.0, curve.getBoundsCenter(), 0.75f);
        return curve;
    }

    // Holds references to the caller's picture and list, so it must not outlive the call that made
    // it.
    struct FieldContext
    {
        const SxImageRgbaBytes& picture;
        const SxImageAlphaByte* coverage;
        int seed;
        float length, v, size;
        SxBrush* brush;
        std::vector<SxStroke>& strokes;
        bool opacityFromCoverage;
        // Base index of the random numbers. Callers read r (1), r (2) and so on and then add the
        // count they used, so the next stroke gets fresh numbers.
        int k = 0;
        bool brushMade = false;

        float r (int offset) const { return positionRandom (k + offset, seed); }

        // Runs from (1 - v) x length at random 0 up to length at random 1. With length 40 and v
        // 0.55 that is 18 to 40.
        float strokeLength (float random) const { return random * length * v + (1.0f - v) * length; }

        // Appends the stroke when it is visible enough; the first call sizes the brush.
        void offer (std::vector<SxPathPoint> points, SxRgbaPixel colour, int coverageValue, float opacity, bool testCoverage)
        {
            if ((! testCoverage || coverageValue > 10) && colour.a > 10)
            {
                SxStroke stroke (std::move (points), colour, opacity);
                stroke.mDiameter = size;
                stroke.mSoftness = 1.0f;
                strokes.push_back (std::move (stroke));
            }

            // Happens on the first call even when that stroke was dropped above, so the brush
            // takes the opacity of the first stroke offered, which need not be the first in the
            // list.
            if (! brushMade && brush != nullptr)
            {
                brush->setShape (size, 1.0f, opacity);
                brush->rebuildMask();
            }

            brushMade = true;
        }

        float opacityOf (int coverageValue) const
        {
            return opacityFromCoverage ? (float) coverageValue / 255.0f : 1.0f;
        }
    };

} // namespace

void generateStrokeField (const SxImageRgbaBytes* picture,
                          const SxImageAlphaByte* coverage,
                          int mode,
                          int count,
                          int seed,
                          float length,
                          float variation,
                          float size,
                          float baseAngle,
                          SxBrush* brush,
                          std::vector<SxStroke>& strokes,
                          float angleRange,
                          bool opacityFromCoverage,
                          bool colourFromPicture,
                          SxRgbaPixel fixedColour)
{
    strokes.clear();

    if (picture == nullptr || picture->isEmpty() || ! std::isfinite (length))
        return;
    if (mode != 0 && mode != 1 && mode != 7 && mode != 9)
        return;

    const int width = picture->getWidth(), height = picture->getHeight();
    const float fw = (float) width, fh = (float) height;
    // A negative count would make the square root below not a number.
    count = std::max (count, 0);

    FieldContext field { *picture, coverage, seed, length, variation * 0.7f + 0.2f, size, brush, strokes, opacityFromCoverage, 0, false };
    const auto colourOf = [&] (SxRgbaPixel pixel)
    { return colourFromPicture ? pixel : fixedColour; };

    if (mode == 1)
    {
        for (int i = 0; i < count; ++i)
        {
            const SxPathPoint start (std::trunc (field.r (1) * fw), std::trunc (field.r (2) * fh));
            // Half a turn is enough to give a straight line any slope.
            const auto direction = unitDirection (field.r (3) * pi);
            const float len = field.strokeLength (field.r (4));
            field.k += 4;

            const SxPathPoint end (start.x + direction.x * len, start.y + direction.y * len);
            // Colour and coverage are read at the middle of the stroke, or at an end if the middle
            // is off the picture. When the end is outside as well, the pixel is transparent and a
            // stroke coloured from the picture is dropped.
            SxPathPoint sample ((start.x + end.x) * 0.5f, (start.y + end.y) * 0.5f);
            if (! isInside (sample.x, sample.y, width, height))
                sample = isInside (start.x, start.y, width, height) ? start : end;

            const int cover = coverageAt (coverage, sample.x, sample.y);
            field.offer ({ start, end }, colourOf (pixelAtPoint (*picture, sample.x, sample.y)), cover, field.opacityOf (cover), true);
        }
        return;
    }

    const float aspect = fw / fh;
    const float g = std::sqrt ((float) count);
    // Columns times rows comes to about count. A 200 x 100 picture with count 100 has g 10 and
    // aspect 2, so 20 columns and 5 rows, with steps of 10 and 20. The upper limit keeps the cast
    // within int, and the lower one keeps the steps from dividing by zero.
    const int columns = std::max ((int) std::min (g * aspect, 1.0e9f), 1);
    const int rows = std::max ((int) std::min (g / aspect, 1.0e9f), 1);
    const float stepX = fw / (float) columns, stepY = fh / (float) rows;
    const float start = -length / 2.0f;

    // Each side's cell count, from the start half a stroke before the picture.
    const double cells = std::ceil (((double) fw - (double) start) / (double) stepX + 1.0)
                         * std::ceil (((double) fh - (double) start) / (double) stepY + 1.0);
    // Written as a negated comparison so that a cell total that is not a number is refused as
    // well. In the 200 x 100 example with length 40, the total is 23 x 7 = 161.
    if (! (cells <= maxStrokeFieldCells))
        return;

    const bool isTemplate = mode != 0;
    const auto shape = isTemplate ? makeTemplate (mode) : SxBezierCurve();

    // A step too small to move the position ends its loop.
    for (float x = start; x < fw && x + stepX > x; x += stepX)
    {
        for (float y = start; y < fh && y + stepY > y; y += stepY)
        {
            const float px = field.r (1) * size * field.v + x;
            const float py = field.r (2) * size * field.v + y;

            if (! isTemplate)
            {
                // k moves on before the stroke is judged, so a dropped stroke does not change the
                // random numbers of those after it.
                field.k += 2;
                const auto pixel = pixelAtPoint (*picture, px, py);
                const int lum = (int) ((float) (pixel.r + pixel.g + pixel.b) * 0.33333334f) & 0xff;
                // The degrees are divided by 360 but multiplied by pi, so a range of 360 covers
                // half a turn. Brightness 51 with range 360 and base 0 gives 72 / 360 x pi, which
                // is 36 degrees.
                const float angle = (((float) lum / 255.0f) * angleRange + baseAngle) / 360.0f * pi;
                const auto direction = unitDirection (angle);
                const float len = field.strokeLength (field.r (1));
                field.k += 1;

                const SxPathPoint begin (px, py), end (px + direction.x * len, py + direction.y * len);
                const int cover = coverageAt (coverage, (begin.x + end.x) * 0.5f, (begin.y + end.y) * 0.5f);
                field.offer ({ begin, end }, colourOf (pixel), cover, field.opacityOf (cover), true);
                continue;
            }

            const float angle = field.r (3) * 2.0f * pi;
            const float scale = field.strokeLength (field.r (4)) / 70.0f;
            field.k += 4;

            // Each cell works on its own copy; the centred template stays unchanged for the next
            // one.
            auto curve = shape;
            curve.translate (px, py);
            curve.rotateAndScale ((double) angle, SxPathPoint (px, py), scale);
            std::vector<SxPathPoint> points;
            curve.flatten (points, 20.0f);

            SxPathPoint sample (px, py);
            if (! isInside (sample.x, sample.y, width, height) && ! points.empty())
                sample = isInside (points.front().x, points.front().y, width, height) ? points.front() : points.back();

            // Coverage is not tested for templates: they pass 255 and opacity 1. The sample point
            // is a copy, so it stays valid although the points are moved away here.
            field.offer (std::move (points), colourOf (pixelAtPoint (*picture, sample.x, sample.y)), 255, 1.0f, false);
        }
    }
}

} // namespace corvane

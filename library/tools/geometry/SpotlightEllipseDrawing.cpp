/*
 * Maps points between an ellipse's unit circle and the picture, and draws outlines, handles and a
 * soft colour fill with it. Outlines are walked by angle through pointAtAngle and localToImage;
 * the fill goes the other way and turns pixels back into a distance that weights the colour. The
 * mapping reads cached sines, cosines and inverse radii, so each drawing operation calls
 * updateCache before it does anything else. A null or empty target is left alone.
 */
#include "library/tools/geometry/SpotlightEllipseDrawing.h"

#include "image/ParallelRows.h"
#include "image/PixelRules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvane
{
namespace
{
    bool hasUsableRadii (const SpotlightEllipse& e) noexcept
    {
        // A NaN radius fails the comparisons and an infinite one fails isfinite. The outline steps
        // divide by the radii and rely on this.
        return e.radius.x > 0.0f && e.radius.y > 0.0f && std::isfinite (e.radius.x) && std::isfinite (e.radius.y);
    }

    // Radii from files can be huge; past this many lines an outline is drawn coarser.
    constexpr double maxOutlineLines = 1 << 20;

    template <typename DrawLine>
    void drawOutline (const SpotlightEllipse& e, double step, DrawLine&& drawLine)
    {
        constexpr double fullTurn = 2.0 * std::numbers::pi;
        // Besides limiting the number of lines, this keeps the step from shrinking so far that
        // adding it no longer moves the angle.
        step = std::max (step, fullTurn / maxOutlineLines);

        // Starting one step before angle 0 makes the first line close the ring, since the loop's
        // last point lies within one step of the full turn.
        auto previous = pointAtAngle (e, fullTurn - step);
        for (double a = 0.0; a < fullTurn; a += step)
        {
            const auto p = pointAtAngle (e, a);
            drawLine (previous, p);
            previous = p;
        }
    }

    // The falloff weight of a normalised distance: 0 in the core, 1 from the outline.
    double falloff (double d, double s) noexcept
    {
        // A softness of 1 leaves no ramp, and the division below would be by zero, so the weight
        // jumps at the outline.
        if (s >= 1.0)
            return d >= 1.0 ? 1.0 : 0.0;

        const double m = std::clamp ((d - s) / (1.0 - s), 0.0, 1.0);
        // The cubic is flat at both ends, so the fade begins and ends without a visible edge. s =
        // 0.5 and d = 0.625 give m = 0.25 and a weight of 0.15625.
        return m * m * (3.0 - 2.0 * m);
    }

} // namespace

void localToImage (const SpotlightEllipse& e, SxPathPoint& point) noexcept
{
    const double x = (double) point.x * e.radius.x, y = (double) point.y * e.radius.y;

    if (e.orientation == 0.0)
    {
        point.x = (float) (e.center.x + x);
        point.y = (float) (e.center.y + y);
        return;
    }

    // Uses the cached sine and cosine of the negated angle, so that the turn is the reverse of the
    // one in imageToLocal.
    point.x = (float) (e.center.x + x * e.cosNegOrientation + y * e.sinNegOrientation);
    point.y = (float) (e.center.y + y * e.cosNegOrientation - x * e.sinNegOrientation);
}

void imageToLocal (const SpotlightEllipse& e, SxPathPoint& point) noexcept
{
    double x = (double) point.x - e.center.x, y = (double) point.y - e.center.y;

    if (e.orientation != 0.0)
    {
        // Both results need the old x, so the turned one waits in tx until y is done.
        const double tx = x * e.cosOrientation + y * e.sinOrientation;
        y = y * e.cosOrientation - x * e.sinOrientation;
        x = tx;
    }

    point.x = (float) (x * e.invRadiusX);
    point.y = (float) (y * e.invRadiusY);
}

double normalizedDistance (const SpotlightEllipse& e, SxPathPoint point) noexcept
{
    return e.getNormalisedRadius (point.x, point.y);
}

double radiusAtAngle (const SpotlightEllipse& e, double angle) noexcept
{
    // The angle is the ellipse's parameter, not the direction seen from the centre: radii 200 and
    // 100 at pi / 4 give about 158, at a point some 27 degrees off the long axis.
    const double x = e.radius.x * std::cos (angle), y = e.radius.y * std::sin (angle);
    return std::sqrt (x * x + y * y);
}

SxPathPoint pointAtAngle (const SpotlightEllipse& e, double angle) noexcept
{
    SxPathPoint p ((float) std::cos (angle), (float) std::sin (angle));
    localToImage (e, p);
    return p;
}

void drawOutlineToMask (SpotlightEllipse& e, SxImageAlphaByte* mask, bool erase)
{
    e.updateCache();
    if (mask == nullptr || mask->isEmpty() || ! hasUsableRadii (e))
        return;

    const auto value = (std::uint8_t) (erase ? 0 : 255);
    // Larger ellipses take smaller angles: radii 300 and 400 give 0.06, about 105 lines. The cap
    // of 0.5 leaves a tiny ellipse with about 13 lines.
    const double step = std::min (30.0 / std::hypot ((double) e.radius.x, (double) e.radius.y), 0.5);
    drawOutline (e, step, [&] (SxPathPoint a, SxPathPoint b)
                 { mask->drawLine (a, b, value); });
}

void drawOutlineToImage (SpotlightEllipse& e, SxImageRgbaBytes* picture, bool erase)
{
    e.updateCache();
    if (picture == nullptr || picture->isEmpty() || ! hasUsableRadii (e))
        return;

    const auto value = erase ? SxRgbaPixel (0, 0, 0, 0) : SxRgbaPixel (255, 255, 255, 255);
    // A sixth of the mask's uncapped step: radii 300 and 400 give 0.01, about 630 lines.
    const double step = 5.0 / std::hypot ((double) e.radius.x, (double) e.radius.y);
    drawOutline (e, step, [&] (SxPathPoint a, SxPathPoint b)
                 { picture->drawLine (a, b, value); });
}

void drawHandles (SpotlightEllipse& e, SxImageRgbaBytes* picture, bool dark, int handleRadius, int crossSize, bool drawCentre)
{
    e.updateCache();
    if (picture == nullptr || picture->isEmpty() || ! hasUsableRadii (e))
        return;

    const auto colour = dark ? SxRgbaPixel (0, 0, 0, 0) : SxRgbaPixel (255, 255, 255, 255);
    const auto ring = dark ? SxRgbaPixel (0, 0, 0, 0) : SxRgbaPixel (255, 0, 0, 0);
    const float cx = e.center.x, cy = e.center.y, c = (float) crossSize;

    // A size of zero or less draws no cross.
    if (crossSize > 0)
    {
        picture->drawLine ({ cx, cy - c }, { cx, cy + c }, colour);
        picture->drawLine ({ cx - c, cy }, { cx + c, cy }, colour);
    }

    if (drawCentre)
    {
        // The ring is a full disc one pixel larger, painted first so that the dot on top leaves
        // just its rim.
        picture->fillCircle (e.center, (float) handleRadius + 1.0f, ring);
        picture->fillCircle (e.center, (float) handleRadius, colour);
    }

    for (int i = 0; i < 4; ++i)
        picture->fillCircle (e.getHandlePosition (i), (float) handleRadius, colour);
}

void paintSoftColour (SpotlightEllipse& e, SxImageRgbaBytes* picture, SxRgbaPixel colour, bool invert)
{
    e.updateCache();
    if (picture == nullptr || picture->isEmpty())
        return;

    // Unusable radii do not stop the fill: the weight then stays 1 for each pixel, which lays the
    // colour at full strength, or at zero alpha with invert.
    const bool usable = hasUsableRadii (e);
    // A NaN would pass through the comparisons in falloff and reach the cast to a byte, so a
    // non-finite softness counts as 0 and the fade starts at the centre.
    const double s = std::isfinite (e.softness) ? e.softness : 0.0;
    const int width = picture->getWidth();

    // Each call handles the rows from first up to but not including end and writes just those
    // lines. The ellipse is only read, after updateCache has finished.
    parallelRows (picture->getHeight(), width, [&] (int first, int end)
                  {
        const double cx = e.center.x, cy = e.center.y;
        const double cosO = e.cosOrientation, sinO = e.sinOrientation;
        const double invX = e.invRadiusX, invY = e.invRadiusY;
        const bool turned = e.orientation != 0.0;

        for (int y = first; y < end; ++y)
        {
            auto* line = picture->getLinePointer (y);
            const double dy = (double) y - cy;
            const double dySin = dy * sinO, dyCos = dy * cosO;

            for (int x = 0; x < width; ++x)
            {
                double m = 1.0;

                if (usable)
                {
                    // getNormalisedRadius's arithmetic, with the row's terms worked out once.
                    double dx = (double) x - cx, ly = dy;
                    if (turned)
                    {
                        const double tx = dySin + dx * cosO;
                        ly = dyCos - dx * sinO;
                        dx = tx;
                    }
                    dx *= invX;
                    ly *= invY;
                    m = falloff (std::sqrt (dx * dx + ly * ly), s);
                }

                auto c = colour;
                // Only alpha carries the weight. The cast truncates, so alpha 255 at weight 0.5
                // becomes 127.
                c.a = (std::uint8_t) ((double) colour.a * (invert ? 1.0 - m : m));
                blendPixelOver (line + x, c);
            }
        } });
}

} // namespace corvane

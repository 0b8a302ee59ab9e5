/*
 * Edits a field of per-pixel sampling offsets with brush dabs and resamples a picture through it.
 * A stroke is turned into evenly spaced dabs, and each dab goes with its predecessor to
 * stampWarpDab, which blends a new shift into the offsets by the dab's mask. Each dab builds on
 * the offsets left by earlier ones, so the order of strokes matters. The resampling step only
 * reads the field, so one field can be applied repeatedly at different scales.
 */
#include "library/filters/WarpField.h"

#include "image/ParallelRows.h"
#include "library/filters/geometry/PointLists.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace corvane
{
namespace
{
    // Positions from recorded strokes are trusted only within this range.
    bool reasonable (float v) noexcept
    {
        // The bound also keeps the later conversions to int within range, since converting NaN or
        // an oversized float is undefined.
        return std::isfinite (v) && std::abs (v) < 1.0e8f;
    }

    // The result means something different per mode: the share of the offset kept (0), the share
    // of the brush's move used (1), the scale of the distance from the centre (2 and 3) or a
    // multiplier of the angle (4 and 5). Strength 1 gives 0.5, 0.5, 0.9, 1.1 and 1.
    float modeFactor (int mode, float strength) noexcept
    {
        switch (mode)
        {
            case 0:
                return 1.0f - strength / 2.0f;
            case 1:
                return strength / 2.0f;
            case 2:
                return 1.0f - 0.1f * strength;
            case 3:
                return 1.0f + 0.1f * strength;
            default:
                return strength;
        }
    }
} // namespace

void applyWarpStrokes (WarpField& field, const std::vector<WarpStroke>& strokes, int unused)
{
    for (const auto& stroke : strokes)
        applyWarpStroke (field, stroke, unused);
}

void applyWarpStroke (WarpField& field, const WarpStroke& stroke, int)
{
    const auto& points = stroke.points;
    if (points.empty() || ! reasonable (stroke.diameter))
        return;

    SxBrush brush ((int) stroke.diameter, 1.0f, stroke.strength);
    brush.rebuildMask();

    if (points.size() == 1)
    {
        // The point serves as its own predecessor, so push has no move to apply and changes
        // nothing, while the other modes still act.
        stampWarpDab (field, points[0], points[0], 1.0f, &brush, stroke.mode);
        return;
    }

    const SxImageAlphaByte* dab = brush.getScaledMask (1.0f, 0.0f);
    if (dab == nullptr || dab->isEmpty())
        return;

    // Densifying thins its argument in place, so it works on a copy of the stroke's points. A dab
    // 50 pixels wide gives a spacing of 10.
    PointList path (points);
    const PointList dense = densifyPointList (path, (float) dab->getWidth() / 5.0f);
    for (std::size_t i = 0; i < dense.size(); ++i)
        stampWarpDab (field, dense[i], dense[i > 0 ? i - 1 : 0], 1.0f, &brush, stroke.mode);
}

void stampWarpDab (WarpField& field, SxPathPoint point, SxPathPoint previous, float strength, SxBrush* brush, int mode)
{
    if (field.data == nullptr || field.width <= 0 || field.height <= 0 || brush == nullptr || mode < 0 || mode > 5)
        return;

    const float x = point.x, y = point.y, px = previous.x, py = previous.y;
    if (! reasonable (x) || ! reasonable (y) || ! reasonable (px) || ! reasonable (py))
        return;

    const SxImageAlphaByte* dab = brush->getScaledMask (1.0f, 0.0f);
    if (dab == nullptr || dab->isEmpty())
        return;

    const int mw = dab->getWidth(), mh = dab->getHeight();
    const float h = (float) mw * 0.5f, o = (float) mh * 0.5f;
    const int left = (int) (x - h), top = (int) (y - o);
    // The third bound keeps c - left inside the mask row. For x = 100 and a mask 21 wide, left is
    // 89 and x + h truncates to 110, but the mask ends at column 109.
    const int firstColumn = std::max (left, 0), lastColumn = std::min ({ (int) (x + h), field.width - 1, left + mw - 1 });
    const int firstRow = std::max (top, 0), lastRow = std::min ({ (int) (y + o), field.height - 1, top + mh - 1 });
    const float f = modeFactor (mode, strength);

    for (int r = firstRow; r <= lastRow; ++r)
    {
        const std::uint8_t* maskRow = dab->getLinePointer (r - top);
        SxPathPoint* row = field.data + (std::size_t) r * (std::size_t) field.width;

        for (int c = firstColumn; c <= lastColumn; ++c)
        {
            const std::uint8_t m = maskRow[c - left];
            if (m == 0)
                continue;

            const float k = (float) m / 255.0f;
            SxPathPoint& offset = row[c];
            const float cx = (float) c, ry = (float) r;

            if (mode == 0)
            {
                // Shrinks the offset towards zero: under a full mask with f = 0.5, an offset of 8
                // becomes 4.
                offset.x = offset.x * (1.0f - k) + offset.x * f * k;
                offset.y = offset.y * (1.0f - k) + offset.y * f * k;
                continue;
            }

            float sx, sy;
            if (mode == 1)
            {
                // Samples from behind the move, so the picture appears to follow the brush: a move
                // of 10 to the right with f = 0.5 reads 5 pixels further left.
                sx = cx - (x - px) * f;
                sy = ry - (y - py) * f;
            }
            else if (mode == 2 || mode == 3)
            {
                // A factor below 1 samples nearer the centre and so magnifies; above 1 it samples
                // further out and shrinks.
                sx = x + (cx - x) * f;
                sy = y + (ry - y) * f;
            }
            else
            {
                // Coordinates are in half dab sizes, so d is 1 at the edge of the dab even when
                // width and height differ. The turn grows from 0.1 f radians at the centre to 0.4
                // f at that edge.
                const float i = (cx - x) / h, j = (ry - y) / o;
                const float d = std::sqrt (i * i + j * j);
                const float a = std::atan2 (j, i);
                const float turn = 0.1f * f * (d + 1.0f) * (d + 1.0f);
                const float turned = mode == 4 ? a + turn : a - turn;
                sx = x + h * d * std::cos (turned);
                sy = y + o * d * std::sin (turned);
            }

            // This equals offset + k * (sx - cx), so shifts accumulate: at k = 0.5 a shift of 4
            // pixels adds 2 to the present offset.
            offset.x = offset.x * (1.0f - k) + (offset.x + sx - cx) * k;
            offset.y = offset.y * (1.0f - k) + (offset.y + sy - ry) * k;
        }
    }
}

void applyDisplacementField (SxImageRgbaBytes* destination, const SxImageRgbaBytes* source, const WarpField& field, float scale, const SxPixelRect* rectangle)
{
    if (destination == nullptr || source == nullptr || destination->isEmpty()
        || source->getWidth() != destination->getWidth() || source->getHeight() != destination->getHeight())
        return;

    // The source is read around each pixel, so it must not be the picture being written.
    std::unique_ptr<SxImageRgbaBytes> copy;
    if (source == destination)
    {
        copy.reset (source->clone());
        source = copy.get();
    }

    const int width = destination->getWidth(), height = destination->getHeight();
    // Edges are inclusive: right and bottom name the last column and row, hence width - 1 and
    // height - 1.
    SxPixelRect area = rectangle != nullptr ? *rectangle : SxPixelRect (0.0f, 0.0f, (float) (width - 1), (float) (height - 1));
    clampRectToBounds (&area, 0.0f, 0.0f, (float) (width - 1), (float) (height - 1));
    // Written as negated comparisons so that a NaN edge is rejected along with an inverted
    // rectangle.
    if (! (area.left <= area.right) || ! (area.top <= area.bottom))
        return;

    // Partly covered pixels count: top 2.7 and bottom 5.2 give rows 2 to 5, four in all.
    const int firstRow = (int) area.top, firstColumn = (int) area.left;
    const int rows = (int) std::floor (area.bottom) - firstRow + 1;
    const int lastColumn = (int) std::floor (area.right);
    if (rows <= 0 || lastColumn < firstColumn)
        return;

    const float fw = (float) width, fh = (float) height;
    // Each index writes only its own destination row and reads the unchanging source, so ranges of
    // rows do not depend on one another.
    parallelRows (rows, lastColumn - firstColumn + 1, [&] (int begin, int end)
                  {
        for (int i = begin; i < end; ++i)
        {
            const int r = firstRow + i;
            SxRgbaPixel* out = destination->getLinePointer (r);
            const SxRgbaPixel* own = source->getLinePointer (r);
            const bool rowInField = field.data != nullptr && field.width > 0 && r < field.height;
            const SxPathPoint* offsets = rowInField ? field.data + (std::size_t) r * (std::size_t) field.width : nullptr;
            // A row outside the field gets 0 columns, which sends all its pixels down the copy
            // branch and keeps the null offsets from being read.
            const int fieldColumns = rowInField ? std::min (field.width, lastColumn + 1) : 0;

            for (int c = firstColumn; c <= lastColumn; ++c)
            {
                // Beyond the field's columns or rows there is no offset: the pixel stays.
                if (c >= fieldColumns)
                {
                    out[c] = own[c];
                    continue;
                }

                const float sx = (float) c + offsets[c].x * scale;
                const float sy = (float) r + offsets[c].y * scale;
                // A NaN position fails these comparisons too, so the pixel keeps its own colour.
                if (sx >= 0.0f && sx < fw && sy >= 0.0f && sy < fh)
                    source->sample (out[c], sx, sy, 1);
                else
                    out[c] = own[c];
            }
        } });
}

} // namespace corvane

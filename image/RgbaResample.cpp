/*
 * Scales and tiles pictures of four-byte pixels. drawScaled does the main work: it maps each
 * destination pixel back into the source, then takes one pixel, interpolates between neighbours or
 * averages the box of source pixels it covers. resize and scaleToCover draw the old picture into a
 * new one through drawScaled and pass the result to takeOver, while resampleFrom fills the picture
 * with a repeating scaled source. Column positions are normally tabled once per call and only read
 * by the row workers; row buffers belong to a single band. When a picture is its own source, rows
 * run without parallelism.
 */
#include "image/PictureLoops.h"
#include "image/RowSpan.h"
#include "image/SamplingKernels.h"
#include "image/SxImageRgbaBytes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace
{
namespace sampling = corvane::sampling;
using corvane::loops::forRows;
using corvane::loops::truncSaturated;

// One destination column's (or row's) box in the source: positions first .. end - 1,
// of which [inFirst, inEnd) lie inside the source; the rest count as zero pixels.
struct Box
{
    int inFirst = 0, inEnd = 0;
    // Counts positions before the source's start too, so it can exceed inEnd - inFirst. It is
    // 64-bit because the product of two counts is taken.
    std::int64_t count = 0;
};

// Turns the float interval from .. to into whole positions, each counted with full weight. With
// size 10, 2.5 .. 5 gives positions 2, 3, 4; -1 .. 1 gives count 2 with only position 0 inside.
// The far end is cut at size, so positions past it are not counted, and an interval wholly beyond
// it has count 0.
Box boxFor (float from, float to, int size)
{
    // A source rectangle that runs backwards gives a negative step and so from > to; such a box
    // still covers one unit.
    if (from >= to)
        to = from + 1.0f;

    const auto first = (std::int64_t) truncSaturated (from);
    const float limit = std::min ((float) size, to);
    // The lower limit keeps a hugely negative value within what the conversion to a 64-bit integer
    // can hold.
    const auto end = (std::int64_t) std::ceil (std::max (limit, -(float) (1 << 30)));

    Box b;
    b.count = std::max<std::int64_t> (0, end - first);
    b.inFirst = (int) std::clamp<std::int64_t> (first, 0, size);
    // Using inFirst as the lower bound keeps the range empty rather than reversed when the box
    // misses the source.
    b.inEnd = (int) std::clamp<std::int64_t> (end, b.inFirst, size);
    return b;
}

bool isFinite (const SxPixelRect& r)
{
    return std::isfinite (r.left) && std::isfinite (r.top) && std::isfinite (r.right) && std::isfinite (r.bottom);
}

} // namespace

// Draws rectangle s of src into rectangle d, whose right and bottom edges are inclusive. Mode 0
// takes one source pixel, 1 interpolates, 3 averages boxes, 4 chooses between 1 and 3, and 2 and 5
// act as 1. Pixels are replaced, not blended, and those outside d stay as they are.
void SxImageRgbaBytes::drawScaled (const SxImageRgbaBytes* src, SxPixelRect s, SxPixelRect d, int mode)
{
    if (src == nullptr || isEmpty() || src->isEmpty() || ! isFinite (s) || ! isFinite (d))
        return;

    // Equal truncated extents need no scaling. This test comes before the mode is looked at, so a
    // same-size draw copies whatever the mode.
    if (truncSaturated (s.right - s.left) == truncSaturated (d.right - d.left)
        && truncSaturated (s.bottom - s.top) == truncSaturated (d.bottom - d.top))
    {
        copyRect (src, s.left, s.top, s.right, s.bottom, SxPathPoint (d.left, d.top));
        return;
    }

    // Only the widths decide: a wider destination interpolates, while an equal or narrower one
    // averages.
    if (mode == 4)
        mode = (d.right - d.left) > (s.right - s.left) ? 1 : 3;
    else if (mode == 2 || mode == 5)
        mode = 1;

    if (mode != 0 && mode != 1 && mode != 3)
        return;

    const auto columns = corvane::span::visitTruncated (d.left, d.right, 0, width - 1);
    const auto rows = corvane::span::visitTruncated (d.top, d.bottom, 0, height - 1);
    // The counts come from the unclipped rectangle, so clipping does not alter the scale. For d
    // from -50 to 49 the count is 100 although only columns 0 .. 49 are written.
    const auto countX = truncSaturated (d.right - d.left + 1.0f), countY = truncSaturated (d.bottom - d.top + 1.0f);

    if (columns.isEmpty() || rows.isEmpty() || countX <= 0 || countY <= 0)
        return;

    // Source pixels per destination pixel. With s from 0 to 199 and d from -50 to 49 this is 200 /
    // 100 = 2, and u (0) = (0 + 50) * 2 = 100, so the first visible column starts in the middle of
    // the source.
    const float sx = (float) truncSaturated (s.right - s.left + 1.0f) / (float) countX;
    const float sy = (float) truncSaturated (s.bottom - s.top + 1.0f) / (float) countY;
    const auto u = [&] (int x)
    { return ((float) x - d.left) * sx + s.left; };
    const auto v = [&] (int y)
    { return ((float) y - d.top) * sy + s.top; };

    const int x0 = columns.first, n = columns.size();
    const int sw = src->width, sh = src->height;
    // Reading this picture while writing it depends on the row order.
    const bool parallel = src != this;

    if (mode == 0)
    {
        // The column mapping is the same for every row, so it is worked out once.
        std::vector<int> sourceColumn ((size_t) n);
        for (int i = 0, iEnd = n; i < iEnd; ++i)
            sourceColumn[(size_t) i] = truncSaturated (u (x0 + i));

        forRows (rows.first, rows.size(), n, parallel, [&] (int y)
                 {
            const int sy0 = truncSaturated (v (y));
            auto* out = getLinePointer (y) + x0;

            if (sy0 < 0 || sy0 >= sh)
            {
                // A row that maps outside the source writes zero pixels rather than leaving the
                // old ones, as the column test below does for single pixels.
                std::fill (out, out + n, SxRgbaPixel());
                return;
            }

            const auto* in = src->getLinePointer (sy0);
            const auto* columnOf = sourceColumn.data();

            for (int i = 0, iEnd = n, inWidth = sw; i < iEnd; ++i)
            {
                const int c = columnOf[i];
                out[i] = (c >= 0 && c < inWidth) ? in[c] : SxRgbaPixel();
            } });
        return;
    }

    if (mode == 1)
    {
        std::vector<sampling::Axis> axes ((size_t) n);
        for (int i = 0, iEnd = n; i < iEnd; ++i)
            axes[(size_t) i] = sampling::bilinearAxis (u (x0 + i), sw);

        // Each band keeps the two source rows it last interpolated across, so a source
        // row shared by several destination rows is interpolated once.
        const auto perPixel = [&] (int y)
        {
            // Fallback for a band that cannot get its row buffers: it interpolates in both
            // directions for each pixel and needs no further memory.
            const auto ay = sampling::bilinearAxis (v (y), sh);
            const auto* r0 = src->getLinePointer (ay.i0);
            const auto* r1 = src->getLinePointer (ay.i1);
            auto* out = getLinePointer (y) + x0;
            const auto* axis = axes.data();

            for (int i = 0, iEnd = n; i < iEnd; ++i)
                out[i] = sampling::bilinear (r0, r1, axis[i], ay.f);
        };

        corvane::loops::forRowBands (rows.first, rows.size(), n, parallel, [&] (int firstRow, int endRow)
                                     {
            // Declared inside the band so that bands running at the same time do not share them. A
            // failed allocation is caught here too, and only this band takes the slower path.
            std::vector<SxRgbaPixel> upper, lower;

            try
            {
                upper.resize ((size_t) n);
                lower.resize ((size_t) n);
            }
            catch (const std::bad_alloc&)
            {
                for (int y = firstRow; y < endRow; ++y)
                    perPixel (y);
                return;
            }

            // No source row has index -1, so the first destination row fills both buffers.
            int upperRow = -1, lowerRow = -1;

            const auto across = [&] (int sourceRow, std::vector<SxRgbaPixel>& out) {
                const auto* in = src->getLinePointer (sourceRow);
                const auto* axis = axes.data();
                auto* row = out.data();

                for (int i = 0, iEnd = n; i < iEnd; ++i)
                    row[i] = sampling::lerp (in[axis[i].i0], in[axis[i].i1], axis[i].f);
            };

            for (int y = firstRow; y < endRow; ++y)
            {
                const auto ay = sampling::bilinearAxis (v (y), sh);

                if (upperRow != ay.i0)
                {
                    // Moving down one source row turns the old lower row into the new upper one.
                    // Going from rows 4 and 5 to 5 and 6, the swap puts row 5 in upper without
                    // copying pixels, and only row 6 is interpolated. The row numbers must be
                    // swapped along with the buffers.
                    if (lowerRow == ay.i0)
                    {
                        std::swap (upper, lower);
                        std::swap (upperRow, lowerRow);
                    }
                    else
                    {
                        across (ay.i0, upper);
                        upperRow = ay.i0;
                    }
                }

                // Tested after the upper row, because the swap above can leave an outdated row in
                // lower.
                if (lowerRow != ay.i1)
                {
                    across (ay.i1, lower);
                    lowerRow = ay.i1;
                }

                // The four channels are blended alike, so the rows are treated as n * 4 plain
                // bytes. With a = 100, b = 200 and t = 0.25 the result is 50 + 75 = 125.
                const auto* a = reinterpret_cast<const std::uint8_t*> (upper.data());
                const auto* b = reinterpret_cast<const std::uint8_t*> (lower.data());
                auto* out = reinterpret_cast<std::uint8_t*> (getLinePointer (y) + x0);
                const float t = ay.f, keep = 1.0f - ay.f;

                for (int i = 0, iEnd = n * 4; i < iEnd; ++i)
                    out[i] = corvane::truncToByte ((float) b[i] * t + (float) a[i] * keep);
            } });
        return;
    }

    // Each box runs from its own column's source position to the next one's. At a step of 2.5,
    // columns 0 and 1 cover positions 0 .. 2 and 2 .. 4, so source pixel 2 counts fully in both.
    std::vector<Box> boxes ((size_t) n);
    for (int i = 0, iEnd = n; i < iEnd; ++i)
        boxes[(size_t) i] = boxFor (u (x0 + i), u (x0 + i + 1), sw);

    // Row y's boxes, the four sums of each (alpha, red, green, blue, as in memory) from
    // sumBox (column box, sums).
    const auto writeBoxRow = [&] (int y, const Box& rowBox, const auto& sumBox)
    {
        auto* out = getLinePointer (y) + x0;
        const auto* boxOf = boxes.data();

        for (int i = 0, iEnd = n; i < iEnd; ++i)
        {
            const auto colBox = boxOf[i];
            // Dividing by the full count lets positions before the source's start pull the average
            // towards zero: one inside pixel of 200 and one outside position give 100.
            const auto count = colBox.count * rowBox.count;

            // The box lies past the end of the source in at least one direction; leaving here also
            // avoids dividing by zero.
            if (count == 0)
            {
                out[i] = {};
                continue;
            }

            std::uint64_t sum[4] = { 0, 0, 0, 0 };
            sumBox (colBox, sum);

            const float scale = 1.0f / (float) count;
            out[i] = { corvane::truncToByte ((float) sum[0] * scale),
                       corvane::truncToByte ((float) sum[1] * scale),
                       corvane::truncToByte ((float) sum[2] * scale),
                       corvane::truncToByte ((float) sum[3] * scale) };
        }
    };

    const auto boxRow = [&] (int y)
    {
        // Sums each box straight from the source. It serves drawing a picture onto itself, bands
        // without a buffer, and row boxes too tall for 32-bit sums.
        const auto rowBox = boxFor (v (y), v (y + 1), sh);
        writeBoxRow (y, rowBox, [&] (const Box& colBox, std::uint64_t* sum)
                     {
            for (int k = rowBox.inFirst; k < rowBox.inEnd; ++k)
            {
                const auto* in = src->getLinePointer (k);

                for (int l = colBox.inFirst; l < colBox.inEnd; ++l)
                {
                    sum[0] += in[l].a;
                    sum[1] += in[l].r;
                    sum[2] += in[l].g;
                    sum[3] += in[l].b;
                }
            } });
    };

    // Reading the picture being written keeps the order above, pixel by pixel.
    if (! parallel)
    {
        forRows (rows.first, rows.size(), n, false, boxRow);
        return;
    }

    // Otherwise a row's boxes are summed down the columns first, each source row streamed
    // once, then across: the same whole-number sums, read in order instead of box by box.
    // A column's sum fits 32 bits below 2^24 rows.
    int usedFirst = sw, usedEnd = 0;
    for (const auto& box : boxes)
        if (box.inEnd > box.inFirst)
        {
            // Narrows the work to the source columns that some box reads, so a small part of a
            // wide source does not cost full rows.
            usedFirst = std::min (usedFirst, box.inFirst);
            usedEnd = std::max (usedEnd, box.inEnd);
        }
    // If no box touches the source, usedFirst is still sw and usedEnd 0. Raising usedEnd makes the
    // range empty instead of negative, which would become a huge unsigned size.
    usedEnd = std::max (usedEnd, usedFirst);
    // Serves both as the number of source bytes read per row and as the number of 32-bit sums, one
    // for each byte.
    const auto usedBytes = (size_t) (usedEnd - usedFirst) * 4;

    corvane::loops::forRowBands (rows.first, rows.size(), n, parallel, [&] (int firstRow, int endRow)
                                 {
        std::vector<std::uint32_t> down;

        try
        {
            down.resize (usedBytes);
        }
        catch (const std::bad_alloc&)
        {
            for (int y = firstRow; y < endRow; ++y)
                boxRow (y);
            return;
        }

        for (int y = firstRow; y < endRow; ++y)
        {
            const auto rowBox = boxFor (v (y), v (y + 1), sh);

            // At most 2^24 - 1 rows of 255 add up to 4,278,189,825, which still fits in 32 bits.
            // The count includes rows outside the source, so it is never below the number of rows
            // added.
            if (rowBox.count >= (1 << 24))
            {
                boxRow (y);
                continue;
            }

            auto* sums = down.data();
            // The buffer is reused for each destination row, so the previous sums must go first.
            std::fill (sums, sums + usedBytes, 0u);

            for (int k = rowBox.inFirst; k < rowBox.inEnd; ++k)
            {
                const auto* in = reinterpret_cast<const std::uint8_t*> (src->getLinePointer (k) + usedFirst);

                for (size_t e = 0; e < usedBytes; ++e)
                    sums[e] += in[e];
            }

            writeBoxRow (y, rowBox, [&] (const Box& colBox, std::uint64_t* sum)
                         {
                for (int l = colBox.inFirst; l < colBox.inEnd; ++l)
                {
                    // The sums start at column usedFirst: with usedFirst 10, column 12 has its
                    // four sums at elements 8 .. 11.
                    const auto* column = sums + (size_t) (l - usedFirst) * 4;
                    sum[0] += column[0];
                    sum[1] += column[1];
                    sum[2] += column[2];
                    sum[3] += column[3];
                } });
        } });
}

// Replaces the picture with one of the new size. Mode 50 skips the drawing, so the old content is
// not carried over.
void SxImageRgbaBytes::resize (int newWidth, int newHeight, int mode)
{
    if (isEmpty() || newWidth < 0 || newHeight < 0)
        return;

    // Settled here because drawScaled would average at equal widths: going from 100 x 50 to 100 x
    // 80 interpolates instead.
    if (mode == 4)
        mode = newWidth < width ? 3 : 1;

    SxImageRgbaBytes resized (newWidth, newHeight);

    if (mode != 50)
        resized.drawScaled (this,
                            { 0.0f, 0.0f, (float) width - 1.0f, (float) height - 1.0f },
                            { 0.0f, 0.0f, (float) newWidth - 1.0f, (float) newHeight - 1.0f },
                            mode);

    takeOver (resized);
}

// Replaces the picture with one of the rectangle's size, scaled evenly until it covers both sides;
// what overhangs is cut off equally at opposite edges.
void SxImageRgbaBytes::scaleToCover (float left, float top, float right, float bottom, int mode)
{
    if (isEmpty() || ! std::isfinite (left) || ! std::isfinite (top) || ! std::isfinite (right) || ! std::isfinite (bottom))
        return;

    const int tw = truncSaturated (right - left + 1.0f);
    const int th = truncSaturated (bottom - top + 1.0f);

    if (tw <= 0 || th <= 0)
        return;

    // The placement of the whole picture that covers tw x th with its aspect ratio kept.
    const double ratio = (double) width / (double) height;
    // Fits the width first. If the height then falls short, the height is fitted and the width
    // overhangs. A 200 x 100 picture for a 100 x 100 target first gets height 50, then becomes 200
    // x 100.
    auto placedH = (std::int64_t) ((double) tw / ratio);
    std::int64_t placedW = tw;

    if (th > placedH)
    {
        placedH = th;
        placedW = (std::int64_t) (ratio * (double) th);
    }

    // Half the overhang goes to each side. In that example, with left 0, the placement runs from
    // -50 to 149 and drawScaled clips it to 0 .. 99.
    const double placedLeft = (double) left - (double) (placedW - tw) * 0.5;
    const double placedTop = (double) top - (double) (placedH - th) * 0.5;
    const SxPixelRect placement ((float) placedLeft,
                                 (float) placedTop,
                                 (float) (placedLeft + (double) placedW - 1.0),
                                 (float) (placedTop + (double) placedH - 1.0));

    SxImageRgbaBytes covered (tw, th);
    covered.drawScaled (this, { 0.0f, 0.0f, (float) width - 1.0f, (float) height - 1.0f }, placement, mode);
    takeOver (covered);
}

// Fills this picture, at its present size, with src repeated at the given scale. For a source 100
// wide and scale 2, column 250 reads position 250 / 2 = 125, which wraps to 25.
void SxImageRgbaBytes::resampleFrom (const SxImageRgbaBytes* src, float scale)
{
    // The scale test is written as a negation so that NaN is turned away as well.
    if (src == nullptr || isEmpty() || src->isEmpty() || ! (scale > 0.0f) || ! std::isfinite (scale))
        return;

    const int sw = src->width, sh = src->height;

    try
    {
        std::vector<sampling::Axis> axes ((size_t) width);
        for (int x = 0, xEnd = width; x < xEnd; ++x)
            axes[(size_t) x] = sampling::bilinearAxis (std::fmod ((float) x / scale, (float) sw), sw);

        forRows (0, height, width, src != this, [&] (int y)
                 {
            const auto ay = sampling::bilinearAxis (std::fmod ((float) y / scale, (float) sh), sh);
            const auto* r0 = src->getLinePointer (ay.i0);
            const auto* r1 = src->getLinePointer (ay.i1);
            auto* out = getLinePointer (y);

            for (int x = 0, xEnd = width; x < xEnd; ++x)
                out[x] = sampling::bilinear (r0, r1, axes[(size_t) x], ay.f); });
    }
    catch (const std::bad_alloc&)
    {
        // Without the column table, sample pixel by pixel: the same values, slower.
        for (int y = 0, yEnd = height; y < yEnd; ++y)
            for (int x = 0, xEnd = width; x < xEnd; ++x)
                src->sample (getLinePointer (y)[x], std::fmod ((float) x / scale, (float) sw), std::fmod ((float) y / scale, (float) sh), 1);
    }
}

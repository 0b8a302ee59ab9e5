/*
 * Copies, scales, combines, turns and draws on byte masks. Most methods return early on an empty
 * mask, clip their area to the masks involved, and then write rows through getLinePointer.
 * Per-pixel operations share forArea, while scaling picks its sampling by a mode number and hands
 * equal sizes to copyRect. Methods that change the dimensions build a second mask and take it over
 * at the end, so the old pixels stay readable until then. Framed rectangles are drawn on a colour
 * canvas and read back.
 */
#include "image/PictureLoops.h"
#include "image/PixelRules.h"
#include "image/RowSpan.h"
#include "image/SamplingKernels.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <cmath>
#include <cstring>

namespace
{
namespace sampling = corvane::sampling;
namespace span = corvane::span;
using corvane::loops::forRows;
using corvane::loops::truncSaturated;

// Calls fn for each pixel of an area whose last row and column are included. Rows may run at the
// same time, so fn should write no pixel but its own (x, y), as the callers here do.
template <typename Fn>
void forArea (const span::Area& area, Fn&& fn)
{
    if (area.isEmpty())
        return;

    const auto x0 = area.columns.first, x1 = area.columns.last;
    forRows (area.rows.first, area.rows.size(), area.columns.size(), true, [&] (int y)
             {
        for (int x = x0, xLast = x1; x <= xLast; ++x)
            fn (x, y); });
}

using sampling::FixedAxis;
using sampling::fixedAxis;
using sampling::fixedBilinear;
using sampling::MaskBox;
using sampling::maskBoxFor;

} // namespace

void SxImageAlphaByte::copyRect (const SxImageAlphaByte* src, SxPixelRect r, SxPathPoint destination) noexcept
{
    if (src == nullptr || isEmpty() || src->isEmpty())
        return;

    // Truncation and floor differ for negative fractions: a right edge of -0.5 becomes -1, where
    // truncation would give 0. The plan is clipped against both masks, so the row copies below
    // need no checks.
    const auto plan = corvane::loops::planCopy (truncSaturated (r.left),
                                                truncSaturated (r.top),
                                                corvane::loops::floorSaturated (r.right),
                                                corvane::loops::floorSaturated (r.bottom),
                                                truncSaturated (destination.x),
                                                truncSaturated (destination.y),
                                                src->width,
                                                src->height,
                                                width,
                                                height);

    if (plan.isEmpty())
        return;

    if (src != this && src->width == width && src->height == height && plan.columns == width && plan.rows == height)
    {
        copyFrom (src);
        return;
    }

    const auto copyRow = [&] (int row)
    {
        std::memmove (getLinePointer (plan.dstY + row) + plan.dstX, src->getLinePointer (plan.srcY + row) + plan.srcX, (std::size_t) plan.columns);
    };

    // When a mask is copied downwards within itself, the last row goes first. Moving rows 0 to 9
    // down by 2 from the top would overwrite row 2 before it was read. Overlap within a row is
    // left to memmove.
    if (src == this && plan.dstY > plan.srcY)
        for (int row = plan.rows - 1; row >= 0; --row)
            copyRow (row);
    else
        for (int row = 0; row < plan.rows; ++row)
            copyRow (row);
}

// Modes: 0 takes one source pixel, 1 is bilinear, 2 goes through sample's cubic filter, 3 averages
// a box of source pixels, and 4 chooses between 1 and 3. Other modes draw nothing, except that
// equal sizes are copied before the mode is looked at.
void SxImageAlphaByte::drawScaled (const SxImageAlphaByte* src, SxPixelRect s, SxPixelRect d, int mode)
{
    if (src == nullptr || isEmpty() || src->isEmpty())
        return;

    const int sl = truncSaturated (s.left), st = truncSaturated (s.top), sr = truncSaturated (s.right), sb = truncSaturated (s.bottom);
    const int dl = truncSaturated (d.left), dt = truncSaturated (d.top), dr = truncSaturated (d.right), db = truncSaturated (d.bottom);

    if (sr - sl == dr - dl && sb - st == db - dt)
    {
        copyRect (src, { (float) sl, (float) st, (float) sr, (float) sb }, SxPathPoint ((float) dl, (float) dt));
        return;
    }

    // The widths alone decide: a wider destination is interpolated, any other is averaged, even if
    // it grows in height.
    if (mode == 4)
        mode = (dr - dl) > (sr - sl) ? 1 : 3;

    if (mode < 0 || mode > 3)
        return;

    // The right and bottom edges belong to the destination, so column dr is drawn too if it lies
    // inside the mask.
    const int x0 = std::max (dl, 0), x1 = std::min (dr, width - 1);
    const int y0 = std::max (dt, 0), y1 = std::min (db, height - 1);

    if (x1 < x0 || y1 < y0)
        return;

    const int n = x1 - x0 + 1;
    const int sw = src->width, sh = src->height;
    // A mask drawn onto itself has its rows done without parallel work, as one row may read what
    // another writes.
    const bool parallel = src != this;

    // End points map to end points.
    const float spanX = (float) (sr - sl), spanY = (float) (sb - st);
    // Scaling 0..10 to 0..20 sends x = 5 to 2.5 and x = 20 to 10. The divisor passed in is at
    // least 1, so a destination with equal edges does not divide by zero.
    const auto u = [&] (int x, int over)
    { return (float) (x - dl) * spanX / (float) over + (float) sl; };
    const auto v = [&] (int y, int over)
    { return (float) (y - dt) * spanY / (float) over + (float) st; };
    const int overX = std::max (dr - dl, 1), overY = std::max (db - dt, 1);

    // Throws without room for the tables: a destination left as it was would pass for drawn.
    if (mode == 0 || mode == 1)
    {
        // Column positions are the same for every row, so they are worked out once and then only
        // read by the row workers.
        std::vector<FixedAxis> axes ((size_t) n);
        for (int i = 0, iEnd = n; i < iEnd; ++i)
            axes[(size_t) i] = fixedAxis (u (x0 + i, overX), sw);

        forRows (y0, y1 - y0 + 1, n, parallel, [&] (int y)
                 {
            const auto ay = fixedAxis (v (y, overY), sh);
            const auto* r0 = src->getLinePointer (ay.i0);
            const auto* r1 = src->getLinePointer (ay.i1);
            auto* out = getLinePointer (y) + x0;
            const auto* axis = axes.data();

            if (mode == 0)
                for (int i = 0, iEnd = n; i < iEnd; ++i)
                    out[i] = r0[axis[i].i0];
            else
                for (int i = 0, iEnd = n; i < iEnd; ++i)
                    out[i] = fixedBilinear (r0, r1, axis[i], ay.h); });
        return;
    }

    if (mode == 2)
    {
        forRows (y0, y1 - y0 + 1, n, parallel, [&] (int y)
                 {
            auto* out = getLinePointer (y) + x0;
            const float vy = v (y, overY);

            for (int i = 0, iEnd = n; i < iEnd; ++i)
                src->sample (out[i], u (x0 + i, overX), vy, 2); });
        return;
    }

    // Each box spans the source between the positions of one destination column and the next, so
    // shrinking takes in the pixels in between instead of skipping them.
    std::vector<MaskBox> boxes ((size_t) n);
    for (int i = 0, iEnd = n; i < iEnd; ++i)
        boxes[(size_t) i] = maskBoxFor (u (x0 + i, overX), u (x0 + i + 1, overX), sw);

    forRows (y0, y1 - y0 + 1, n, parallel, [&] (int y)
             {
        const auto rowBox = maskBoxFor (v (y, overY), v (y + 1, overY), sh);
        auto* out = getLinePointer (y) + x0;
        const auto* boxOf = boxes.data();

        for (int i = 0, iEnd = n; i < iEnd; ++i)
        {
            const auto colBox = boxOf[i];
            const auto count = colBox.count * rowBox.count;
            // The sum is 64 bits wide because a strong reduction can add up very many pixels. A
            // box of 10, 20, 30 and 40 sums to 100 and gives 25; an empty box gives 0, which also
            // avoids dividing by zero.
            std::int64_t sum = 0;

            for (int k = rowBox.inFirst; k < rowBox.inEnd; ++k)
            {
                const auto* in = src->getLinePointer (k);
                for (int l = colBox.inFirst; l < colBox.inEnd; ++l)
                    sum += in[l];
            }

            out[i] = count == 0 ? 0 : corvane::truncToByte ((float) sum * (1.0f / (float) count));
        } });
}

// An empty mask yields 0. Modes 0 and 3 read a single pixel and 1 is bilinear; every other value,
// not just 2, falls through to the cubic filter at the end.
void SxImageAlphaByte::sample (std::uint8_t& out, float x, float y, int mode) const noexcept
{
    if (isEmpty())
    {
        out = 0;
        return;
    }

    if (mode == 0 || mode == 3)
    {
        // Integer index, both coordinates kept inside the mask.
        out = getLinePointer ((int) sampling::clampCoordinate (y, height))[(int) sampling::clampCoordinate (x, width)];
        return;
    }

    if (mode == 1)
    {
        const auto ax = fixedAxis (x, width);
        const auto ay = fixedAxis (y, height);
        out = fixedBilinear (getLinePointer (ay.i0), getLinePointer (ay.i1), ax, ay.h);
        return;
    }

    // The cubic filter weighs 4 by 4 pixels, first along each row and then across the four row
    // sums. The position is clamped before it is split into index and fraction, so the weights
    // match the indices. Rounding happens once, at the end.
    x = sampling::clampCoordinate (x, width);
    y = sampling::clampCoordinate (y, height);
    const int ix = (int) x, iy = (int) y;
    int cols[4], rows[4];
    sampling::neighbourIndices (ix, width, cols);
    sampling::neighbourIndices (iy, height, rows);

    float wx[4], wy[4];
    sampling::cubicWeights (x - (float) ix, wx);
    sampling::cubicWeights (y - (float) iy, wy);

    float sum = 0.0f;
    for (int j = 0; j < 4; ++j)
    {
        const auto* row = getLinePointer (rows[j]);
        float rowSum = 0.0f;

        for (int i = 0; i < 4; ++i)
            rowSum += wx[i] * (float) row[cols[i]];

        sum += wy[j] * rowSum;
    }

    out = sampling::roundToByte (sum);
}

void SxImageAlphaByte::screenWith (const SxImageAlphaByte* other, const SxPixelRect* rect)
{
    if (other == nullptr || isEmpty() || other->isEmpty())
        return;

    const auto area = span::visit (rect, std::min (width, other->width), std::min (height, other->height));
    forArea (area, [&] (int x, int y)
             {
        auto& d = getLinePointer (y)[x];
        // The added part is at most 255 - d, so the byte cannot overflow. For d = 100 and 128 in
        // the other mask, 155 * 128 / 255 = 77 is added, giving 177.
        d = (std::uint8_t) (d + (255 - d) * other->getLinePointer (y)[x] / 255); });
}

void SxImageAlphaByte::subtract (const SxImageAlphaByte* other)
{
    if (other == nullptr || isEmpty() || other->isEmpty())
        return;

    forArea (span::visit (nullptr, std::min (width, other->width), std::min (height, other->height)), [&] (int x, int y)
             {
        auto& d = getLinePointer (y)[x];
        // Computed as int, so 50 - 80 is held at 0 rather than wrapping round to 226.
        d = (std::uint8_t) std::max (0, d - other->getLinePointer (y)[x]); });
}

void SxImageAlphaByte::invert (const SxPixelRect* rect)
{
    if (isEmpty())
        return;

    auto r = rect != nullptr ? *rect : SxPixelRect();
    corvane::clampRectToBounds (&r, 0.0f, 0.0f, (float) width - 1.0f, (float) height - 1.0f);
    forArea (span::visit (&r, width, height), [this] (int x, int y)
             {
        auto& d = getLinePointer (y)[x];
        d = (std::uint8_t) (255 - d); });
}

void SxImageAlphaByte::fillRect (float left, float top, float right, float bottom, std::uint8_t value) noexcept
{
    if (isEmpty())
        return;

    // Both ends of these spans are included. The loop also tests for empty columns, because a
    // negative size cast to size_t would make memset run far past the row.
    const span::Area area { span::visitTruncated (left, right, 0, width - 1), span::visitTruncated (top, bottom, 0, height - 1) };

    for (int y = area.rows.first; y <= area.rows.last && ! area.columns.isEmpty(); ++y)
        std::memset (getLinePointer (y) + area.columns.first, value, (std::size_t) area.columns.size());
}

void SxImageAlphaByte::resize (int newWidth, int newHeight, int mode)
{
    if (isEmpty() || newWidth < 0 || newHeight < 0)
        return;

    // Decided by width here. If only the height changes, mode 4 is passed on, and drawScaled then
    // picks 3 because the widths are equal.
    if (mode == 4 && newWidth != width)
        mode = newWidth < width ? 3 : 1;

    // Drawn into a separate mask, so this one is unchanged if drawScaled throws for lack of
    // memory. Mode 50 changes the size without drawing the old pixels.
    SxImageAlphaByte resized (newWidth, newHeight);

    if (mode != 50)
        resized.drawScaled (this, { 0.0f, 0.0f, (float) width, (float) height }, { 0.0f, 0.0f, (float) newWidth, (float) newHeight }, mode);

    takeOver (resized);
}

SxIntBounds SxImageAlphaByte::getBoundsAbove (std::uint8_t threshold) const noexcept
{
    // The bounds are inclusive and start inverted. If no pixel exceeds the threshold they stay at
    // width, height, 0, 0, so a minimum above its maximum means nothing was found; a lone pixel at
    // the origin gives four zeros.
    SxIntBounds b { width, height, 0, 0 };

    for (int y = 0; y < height && data != nullptr; ++y)
    {
        const auto* row = getLinePointer (y);

        for (int x = 0, xEnd = width; x < xEnd; ++x)
        {
            if (row[x] > threshold)
            {
                b.minX = std::min (b.minX, x);
                b.maxX = std::max (b.maxX, x);
                b.minY = std::min (b.minY, y);
                b.maxY = std::max (b.maxY, y);
            }
        }
    }

    return b;
}

void SxImageAlphaByte::rotate90()
{
    if (isEmpty())
        return;

    // A quarter turn swaps the sides, so the result needs a mask of its own. The last argument of
    // rotate tells the three turns apart: 1 and 3 swap width and height, 2 keeps them.
    SxImageAlphaByte turned (height, width);
    corvane::loops::rotate (data, width, height, turned.data, 1);
    takeOver (turned);
}

void SxImageAlphaByte::rotate180()
{
    if (isEmpty())
        return;

    SxImageAlphaByte turned (width, height);
    corvane::loops::rotate (data, width, height, turned.data, 2);
    takeOver (turned);
}

void SxImageAlphaByte::rotate270()
{
    if (isEmpty())
        return;

    SxImageAlphaByte turned (height, width);
    corvane::loops::rotate (data, width, height, turned.data, 3);
    takeOver (turned);
}

void SxImageAlphaByte::copyFromFloatArray (const float* values, int valuesWidth, int valuesHeight) noexcept
{
    if (values == nullptr || isEmpty() || valuesWidth <= 0 || valuesHeight <= 0)
        return;

    const bool sameSize = valuesWidth == width && valuesHeight == height;
    const int w = std::min (width, valuesWidth), h = std::min (height, valuesHeight);

    // Rows are stepped by the array's own width, not the mask's. Only the overlap is written; mask
    // pixels beyond it keep their values.
    for (int y = 0, yEnd = h; y < yEnd; ++y)
    {
        const float* in = values + (std::size_t) y * (std::size_t) valuesWidth;
        auto* out = getLinePointer (y);

        for (int x = 0, xEnd = w; x < xEnd; ++x)
        {
            float scaled = in[x] * 255.0f;

            // The overlap path scales small values once more.
            if (! sameSize && scaled <= 1.0f)
                scaled *= 255.0f;

            out[x] = corvane::truncToByte (scaled);
        }
    }
}

void SxImageAlphaByte::drawLine (SxPathPoint start, SxPathPoint end, std::uint8_t value) noexcept
{
    if (isEmpty())
        return;

    // The callback writes without a check of its own, so it relies on being called only for pixels
    // inside the width and height passed here.
    corvane::loops::drawLine (start.x, start.y, end.x, end.y, width, height, [this, value] (int x, int y)
                              { getLinePointer (y)[x] = value; });
}

void SxImageAlphaByte::drawThickLine (SxPathPoint start, SxPathPoint end, float lineWidth, std::uint8_t value)
{
    if (isEmpty())
        return;

    // Written as a negation so that a NaN width also takes the thin line.
    if (! (lineWidth > 1.0f))
    {
        drawLine (start, end, value);
        return;
    }

    const float x0 = (float) truncSaturated (start.x), y0 = (float) truncSaturated (start.y);
    const float x1 = (float) truncSaturated (end.x), y1 = (float) truncSaturated (end.y);
    // A width of 3 gives 2: on a horizontal line the pixels at distance 0 and 1 pass the strict
    // test below, three rows in all.
    const float halfWidth = std::min ((lineWidth + 1.0f) / 2.0f, (float) (width + height));

    // Every pixel whose distance to the line is below the half width is covered.
    const auto area = span::Area { span::visit (std::min (x0, x1) - halfWidth, std::max (x0, x1) + halfWidth, 0, width - 1),
                                   span::visit (std::min (y0, y1) - halfWidth, std::max (y0, y1) + halfWidth, 0, height - 1) };
    const float dx = x1 - x0, dy = y1 - y0;
    const float lengthSquared = dx * dx + dy * dy;

    forArea (area, [&] (int x, int y)
             {
        // Position of the nearest point along the line, held to its ends, which makes them round;
        // a line of no length becomes a disc. For a line from (0, 0) to (10, 0), pixel (12, 1)
        // gets t = 1 and a distance of 2.24, outside a half width of 2.
        float t = lengthSquared > 0.0f ? (((float) x - x0) * dx + ((float) y - y0) * dy) / lengthSquared : 0.0f;
        t = std::clamp (t, 0.0f, 1.0f);
        const float ex = (float) x - (x0 + t * dx), ey = (float) y - (y0 + t * dy);

        if (halfWidth - std::sqrt (ex * ex + ey * ey) > 0.0f)
            getLinePointer (y)[x] = value; });
}

void SxImageAlphaByte::fillFramedRect (SxPixelRect rect, std::uint8_t fillGrey, std::uint8_t frameGrey, float cornerSize, float frameWidth)
{
    if (isEmpty())
        return;

    // Drawing on a colour canvas reuses its corner and frame drawing. The greys are equal in three
    // channels, so red alone carries the result. Every pixel is written back, so those outside the
    // rectangle depend on copyFromAlpha having put the mask's values in red.
    SxImageRgbaBytes canvas (width, height);
    canvas.copyFromAlpha (this);
    canvas.fillFramedRect (rect, { 255, fillGrey, fillGrey, fillGrey }, { 255, frameGrey, frameGrey, frameGrey }, cornerSize, frameWidth);

    for (int y = 0, yEnd = height; y < yEnd; ++y)
    {
        const auto* in = canvas.getLinePointer (y);
        auto* out = getLinePointer (y);

        for (int x = 0, xEnd = width; x < xEnd; ++x)
            out[x] = in[x].r;
    }
}

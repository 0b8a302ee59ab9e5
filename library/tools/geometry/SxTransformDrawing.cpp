/*
 * Draws pictures, masks and flat colour through the turned rectangle by working backwards: a
 * destination pixel is carried into the unit square, and its position there decides what is
 * written. A drawing method first returns on a missing or empty picture, then findVisitArea
 * refreshes the corners and cuts the bounds, and forEachVisitedPixel runs the method's lambda over
 * that area. The refresh must come first, since the bounds and the mapping read the stored
 * results. Rows run in parallel without locks, which holds as long as a lambda writes only to the
 * pixel it is given.
 */
#include "library/tools/geometry/SxTransform.h"

#include "image/ParallelRows.h"
#include "image/PictureLoops.h"
#include "image/PixelRules.h"
#include "image/SxPixelRect.h"

#include <algorithm>

namespace
{
// The pixels a drawing visits: the bounds grown by 2, cut to the destination and the clip.
struct VisitArea
{
    // Both ends are inclusive, so the default 0 to -1 is an empty area with no rows or columns.
    int left = 0, top = 0, right = -1, bottom = -1;

    bool isEmpty() const noexcept { return right < left || bottom < top; }
    int getNumRows() const noexcept { return bottom - top + 1; }
    int getNumColumns() const noexcept { return right - left + 1; }
};

VisitArea findVisitArea (SxTransform& t, int width, int height, const SxDirtyRect* clip)
{
    t.updateCorners();

    auto bounds = t.getBounds();
    // getBounds truncates the corners and takes 1 off the maxima, and a soft fringe reaches one
    // pixel further. A right edge at 10.9 gives 9, while the fringe still touches pixel 11, which
    // the margin of 2 brings back.
    bounds.expand (2.0f);

    SxPixelRect r (bounds.left, bounds.top, bounds.right, bounds.bottom);
    corvane::clampRectToBounds (&r, 0.0f, 0.0f, (float) (width - 1), (float) (height - 1));
    if (clip != nullptr)
        corvane::clampRectToBounds (&r, clip->left, clip->top, clip->right, clip->bottom);

    // A clip beside the picture can leave the rectangle outside it.
    VisitArea a;
    // A rectangle at 150 to 160 beside a picture 100 wide becomes left 150 and right 99, which
    // isEmpty reports, so no pixel outside the picture is visited.
    a.left = std::max (corvane::loops::truncSaturated (r.left), 0);
    a.top = std::max (corvane::loops::truncSaturated (r.top), 0);
    a.right = std::min (corvane::loops::truncSaturated (r.right), width - 1);
    a.bottom = std::min (corvane::loops::truncSaturated (r.bottom), height - 1);
    return a;
}

// Calls fn (x, row pointer index, u, v) for every visited pixel of every row, rows
// spread over the cores. u and v are SxTransform::imageToUnit's, with the terms of the
// row worked out once.
template <typename RowStart, typename PixelFn>
void forEachVisitedPixel (const SxTransform& t, const VisitArea& area, RowStart&& rowStart, PixelFn&& fn)
{
    if (area.isEmpty())
        return;

    corvane::parallelRows (area.getNumRows(), area.getNumColumns(), [&] (int first, int end)
                           {
        // Local copies, because a write through a byte pointer may alias the transform's members
        // and would make the compiler reload them for each pixel.
        const float ox = t.origin.x, oy = t.origin.y;
        const float ax = t.axisX, ay = t.axisY, sideScale = t.inverseSideScale, topLength = t.inverseTopLength;
        const float skew = t.skew, pu = t.perspectiveU, pv = t.perspectiveV;
        const bool degenerate = t.degenerate;

        for (int row = first; row < end; ++row)
        {
            const int y = area.top + row;
            auto* line = rowStart (y);
            const float dy = (float) y - oy;
            const float axDy = ax * dy, ayDy = ay * dy;

            for (int x = area.left; x <= area.right; ++x)
            {
                // Stays (-1, -1) for a degenerate transform, which isInside rejects.
                float u = -1.0f, v = -1.0f;

                if (! degenerate)
                {
                    const float dx = (float) x - ox;
                    // Must stay the same formula as imageToUnit: drawPlacedImageInside compares
                    // positions from here with positions from that function, and a change to one
                    // alone would shift the two quads against each other.
                    const float vp = (axDy - ay * dx) * sideScale;
                    const float up = (ax * dx + ayDy) * topLength + skew * vp;
                    u = up / (pu * vp + 1.0f);
                    v = vp / (pv * up + 1.0f);
                }

                fn (line + x, x, y, u, v);
            }
        } });
}

inline bool isInside (float u, float v) noexcept
{
    // Half-open, so a pixel exactly on the right or bottom edge is left out. A NaN from a zero
    // perspective divisor fails the comparisons and counts as outside.
    return u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f;
}

// The truncated source position of a unit coordinate, kept inside against rounding.
inline int sourceIndex (float t, int extent) noexcept
{
    // For example 0.75 of 10 pixels is 7.5, so index 7. The extent must be at least 1, or the
    // clamp's limits would be reversed; the isUsable checks come before for that reason.
    return std::clamp (corvane::loops::truncSaturated (t * (float) extent), 0, extent - 1);
}

inline std::uint8_t scaledByOpacity (std::uint8_t value, float opacity) noexcept
{
    // Full opacity skips the float round trip; otherwise the fraction is dropped, so 255 at 0.5
    // gives 127.
    return opacity != 1.0f ? corvane::truncToByte ((float) value * opacity) : value;
}

// Fills a share of what is left up to 255, so with s in 0..255 the sum cannot overflow: 128 plus
// 128 gives 128 + 127 * 128 / 255 = 191.
inline void addToMask (std::uint8_t* d, int s) noexcept
{
    *d = (std::uint8_t) (*d + (255 - *d) * s / 255);
}

// A mask byte at (u, v) of the source: nearest or bilinear.
inline std::uint8_t maskValueAt (const SxImageAlphaByte& source, float u, float v, bool interpolate) noexcept
{
    const int w = source.getWidth(), h = source.getHeight();

    if (interpolate)
    {
        std::uint8_t s = 0;
        // The sampler works in source pixels, so the unit position is scaled by the size first.
        source.sample (s, u * (float) w, v * (float) h, 1);
        return s;
    }

    return source.getLinePointer (sourceIndex (v, h))[sourceIndex (u, w)];
}

bool isUsable (const SxImageRgbaBytes* p) noexcept
{
    return p != nullptr && ! p->isEmpty();
}

bool isUsable (const SxImageAlphaByte* m) noexcept
{
    return m != nullptr && ! m->isEmpty();
}

} // namespace

void SxTransform::drawImage (SxImageRgbaBytes* destination, const SxImageRgbaBytes* source, const SxDirtyRect* clip, bool, bool interpolate, float opacity)
{
    // This return comes before findVisitArea, so the corners are not refreshed in this case.
    if (! isUsable (destination) || ! isUsable (source))
        return;

    // Inside pixels have coverage 1, so soft changes nothing here.
    const auto area = findVisitArea (*this, destination->getWidth(), destination->getHeight(), clip);
    const int sw = source->getWidth(), sh = source->getHeight();

    forEachVisitedPixel (
        *this,
        area,
        [destination] (int y)
        { return destination->getLinePointer (y); },
        [&] (SxRgbaPixel* d, int, int, float u, float v)
        {
            if (! isInside (u, v))
                return;

            SxRgbaPixel s;
            if (interpolate)
                source->sample (s, u * (float) sw, v * (float) sh, 1);
            else
                s = source->getLinePointer (sourceIndex (v, sh))[sourceIndex (u, sw)];

            // The opacity goes into the local copy's alpha, leaving the source unchanged.
            s.a = scaledByOpacity (s.a, opacity);
            corvane::blendPixelOver (d, s);
        });
}

void SxTransform::drawPlacedImageInside (SxImageRgbaBytes* destination, const SxImageRgbaBytes* source, SxTransform placing, const SxDirtyRect* clip, bool)
{
    if (! isUsable (destination) || ! isUsable (source))
        return;

    const auto area = findVisitArea (*this, destination->getWidth(), destination->getHeight(), clip);
    const int sw = source->getWidth(), sh = source->getHeight();

    forEachVisitedPixel (
        *this,
        area,
        [destination] (int y)
        { return destination->getLinePointer (y); },
        [&] (SxRgbaPixel* d, int x, int y, float u, float v)
        {
            if (! isInside (u, v))
                return;

            // imageToUnit overwrites its arguments, hence the copies. Only this transform was
            // refreshed above: placing is used as passed, so the caller must have run its
            // updateCorners.
            float pu = (float) x, pv = (float) y;
            placing.imageToUnit (pu, pv);
            if (! isInside (pu, pv))
                return;

            corvane::blendPixelOver (d, source->getLinePointer (sourceIndex (pv, sh))[sourceIndex (pu, sw)]);
        });
}

void SxTransform::drawMask (SxImageAlphaByte* destination, const SxImageAlphaByte* source, const SxDirtyRect* clip, bool, bool interpolate, float opacity)
{
    if (! isUsable (destination) || ! isUsable (source))
        return;

    const auto area = findVisitArea (*this, destination->getWidth(), destination->getHeight(), clip);

    forEachVisitedPixel (
        *this,
        area,
        [destination] (int y)
        { return destination->getLinePointer (y); },
        [&] (std::uint8_t* d, int, int, float u, float v)
        {
            if (isInside (u, v))
                addToMask (d, scaledByOpacity (maskValueAt (*source, u, v, interpolate), opacity));
        });
}

void SxTransform::fillMask (SxImageAlphaByte* destination, const SxDirtyRect* clip, bool soft)
{
    if (! isUsable (destination))
        return;

    const auto area = findVisitArea (*this, destination->getWidth(), destination->getHeight(), clip);
    const float w = scale.x, h = scale.y;

    forEachVisitedPixel (
        *this,
        area,
        [destination] (int y)
        { return destination->getLinePointer (y); },
        [&] (std::uint8_t* d, int, int, float u, float v)
        {
            // The degenerate test is needed with soft: (-1, -1) on a 0.5 by 0.5 rectangle would
            // otherwise get a coverage of 0.5 * 0.5 = 0.25. In a normal case, half a pixel outside
            // one edge gives 0.5 and adds 127.
            const float c = degenerate ? 0.0f : corvane::unitCoverage (u, v, w, h, soft);
            if (c != 0.0f)
                addToMask (d, (int) (c * 255.0f));
        });
}

void SxTransform::fillColourThroughMask (SxImageRgbaBytes* destination, const SxImageAlphaByte* mask, SxRgbaPixel colour, const SxDirtyRect* clip, bool, bool interpolate, float opacity)
{
    if (! isUsable (destination) || ! isUsable (mask))
        return;

    const auto area = findVisitArea (*this, destination->getWidth(), destination->getHeight(), clip);

    forEachVisitedPixel (
        *this,
        area,
        [destination] (int y)
        { return destination->getLinePointer (y); },
        [&] (SxRgbaPixel* d, int, int, float u, float v)
        {
            if (! isInside (u, v))
                return;

            const int s = scaledByOpacity (maskValueAt (*mask, u, v, interpolate), opacity);
            // With the shifts below this is alpha * s / 255 rounded to nearest, without a
            // division: 200 and 128 give 25728, then (25728 + 100) >> 8 = 100.
            const int g = colour.a * s + 128;
            // The colour is captured by reference and shared by the parallel rows, so the alpha is
            // changed in a copy.
            auto c = colour;
            c.a = (std::uint8_t) ((g + (g >> 8)) >> 8);
            corvane::blendPixelOver (d, c);
        });
}

void SxTransform::drawBorderBandMask (SxImageAlphaByte* destination, float bandFactor, const SxDirtyRect* clip)
{
    if (! isUsable (destination))
        return;

    const auto area = findVisitArea (*this, destination->getWidth(), destination->getHeight(), clip);
    const float w = scale.x, h = scale.y;
    // A 200 by 100 rectangle with factor 0.5 gets a band of 200 * 0.08 * 0.5 = 8 pixels.
    const float band = std::max (w, h) * 20.0f * 0.004f * bandFactor;
    const bool noBand = bandFactor <= 0.05f;

    forEachVisitedPixel (
        *this,
        area,
        [destination] (int y)
        { return destination->getLinePointer (y); },
        [&] (std::uint8_t* d, int, int, float u, float v)
        {
            const float c = degenerate ? 0.0f : corvane::unitCoverage (u, v, w, h, true);
            // Distance in pixels to the nearer edge on each axis, negative outside the quad.
            const float px = w * std::min (u, 1.0f - u), py = h * std::min (v, 1.0f - v);
            float value = 0.0f;

            // Tested first, because the negative distances in the outer fringe would count as band
            // even at width 0.
            if (noBand)
                value = 0.0f;
            else if (px < band || py < band)
                value = 255.0f;
            else if (px - band < 1.0f || py - band < 1.0f)
                value = (1.0f - std::min (px - band, py - band)) * 255.0f;

            *d = corvane::truncToByte (value * c);
        });
}

/*
 * Computes the geometry of turned ellipses, draws them as soft dithered byte masks and uses the
 * union of such masks to darken a picture. A mask byte comes from the normalised radius, an edge
 * weight, a smooth curve and row noise; drawMaskRow picks a plain or a four-lane loop for it. The
 * union code draws one row per ellipse, screens the rows together and hands the result to a
 * callback, with rows spread over threads. Hit tests and mask rows read cached sines and inverse
 * radii, so updateCache() must run after radii or orientation change.
 */
#include "effects/SpotlightEllipse.h"

#include "effects/RandomSources.h"
#include "effects/RowDither.h"
#include "image/ParallelRows.h"
#include "image/PixelLanes.h"
#include "image/PixelRules.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

SpotlightEllipse SpotlightEllipse::makeLoadTemplate() noexcept
{
    // The cached inverse radii are still 0 here, which would put every point at normalised radius
    // 0, so updateCache() has to run before the ellipse is tested or drawn by row.
    SpotlightEllipse e;
    e.center = SxPathPoint (0.0f, 0.0f);
    e.radius = SxPathPoint (1.0f, 1.0f);
    return e;
}

void SpotlightEllipse::updateCache() noexcept
{
    cosOrientation = std::cos (orientation);
    sinOrientation = std::sin (orientation);
    cosNegOrientation = std::cos (-orientation);
    sinNegOrientation = std::sin (-orientation);
    // A radius of 0 gives an infinite inverse: points off that axis land beyond the rim, while an
    // offset of exactly 0 gives NaN, which edgeWeight() turns into weight 0.
    invRadiusX = 1.0 / (double) radius.x;
    invRadiusY = 1.0 / (double) radius.y;
}

namespace
{
SxPathPoint turnedFromCentre (const SpotlightEllipse& e, double lx, double ly) noexcept
{
    if (e.orientation == 0.0)
        return SxPathPoint ((float) (e.center.x + lx), (float) (e.center.y + ly));

    // Takes the sine and cosine afresh instead of from the cache, so handles and corners are right
    // even before updateCache(). With centre (10, 10) and a quarter turn, local (5, 0) lands at
    // (10, 15).
    const double c = std::cos (e.orientation), s = std::sin (e.orientation);
    return SxPathPoint ((float) (e.center.x + lx * c - ly * s), (float) (e.center.y + lx * s + ly * c));
}

// trunc() into an int, far from its limits; NaN gives 0.
int truncated (float v) noexcept
{
    // NaN is the one value unequal to itself. It has to leave before the clamp, which would pass
    // it on to an int conversion with no defined result.
    if (! (v == v))
        return 0;

    return (int) std::clamp (v, -1.0e9f, 1.0e9f);
}

} // namespace

SxPathPoint SpotlightEllipse::getHandlePosition (int index) const noexcept
{
    switch (index)
    {
        case 0:
            return turnedFromCentre (*this, 0.0, -(double) radius.y);
        case 1:
            return turnedFromCentre (*this, (double) radius.x, 0.0);
        case 2:
            return turnedFromCentre (*this, 0.0, (double) radius.y);
        case 3:
            // Corners 0 and 2 are the two at local x = -radius.x, so their midpoint is the local
            // point (-radius.x, 0).
            return corvane::pointMidpoint (getCorner (0), getCorner (2));
        default:
            return SxPathPoint (0.0f, 0.0f);
    }
}

SxPathPoint SpotlightEllipse::getCorner (int index) const noexcept
{
    // The corners run row by row, not around the outline: 0 and 1 share the local top edge, 2 and
    // 3 the bottom one.
    const double sx = (index % 2) != 0 ? 1.0 : -1.0;
    const double sy = index < 2 ? -1.0 : 1.0;
    return turnedFromCentre (*this, sx * radius.x, sy * radius.y);
}

double SpotlightEllipse::getNormalisedRadius (double x, double y) const noexcept
{
    double dx = x - center.x, dy = y - center.y;

    if (orientation != 0.0)
    {
        // Turns the offset back into the ellipse's own axes. The new x waits in tx because the
        // next line still needs the old dx.
        const double tx = dy * sinOrientation + dx * cosOrientation;
        dy = dy * cosOrientation - dx * sinOrientation;
        dx = tx;
    }

    dx *= invRadiusX;
    dy *= invRadiusY;
    return std::sqrt (dx * dx + dy * dy);
}

namespace
{
// The edge weight 0 (inner part) .. 1 (rim and beyond) of a normalised radius.
double edgeWeight (double r, double s) noexcept
{
    // A softness of 1 has no edge at all: inside up to the rim.
    if (s == 1.0)
        return r >= 1.0 ? 1.0 : 0.0;

    // The weight climbs linearly from the softness to the rim: with s = 0.325, a radius of 0.6625
    // gives 0.3375 / 0.675 = 0.5.
    return std::min (1.0, std::max (0.0, (r - s) / (1.0 - s)));
}

} // namespace

bool SpotlightEllipse::contains (float x, float y) const noexcept
{
    // Softness is rounded through float here and in drawMaskRow, so the hit test and the mask
    // share one edge. For a softness up to 1 the test holds for radii below 1, which includes the
    // soft edge and leaves out the rim itself.
    const double s = (double) (float) softness;
    return 1.0 - edgeWeight (getNormalisedRadius (x, y), s) > 0.0;
}

SxPixelRect SpotlightEllipse::getBoundingBox() const noexcept
{
    // The starting values also bound the result: left and top never exceed 50000, right and bottom
    // never fall below -1. An unturned ellipse at (100, 50) with radii (20, 10) gives (80, 40,
    // 119, 59). For a turned one the box encloses the turned corners, so it can be wider than the
    // curve.
    int minX = 50000, minY = 50000, maxX = 0, maxY = 0;

    for (int i = 0; i < 4; ++i)
    {
        const auto c = getCorner (i);
        minX = std::min (minX, truncated (c.x));
        minY = std::min (minY, truncated (c.y));
        maxX = std::max (maxX, truncated (c.x));
        maxY = std::max (maxY, truncated (c.y));
    }

    return { (float) minX, (float) minY, (float) (maxX - 1), (float) (maxY - 1) };
}

void SpotlightEllipse::rescale (float toWidth, float toHeight, float fromWidth, float fromHeight, int mode) noexcept
{
    // Without a frame to scale from there is nothing sensible to scale by.
    if (mode != 1 || ! (fromWidth > 0.0f) || ! (fromHeight > 0.0f))
        return;

    // Orientation is kept, and the cached inverse radii still belong to the old size, so
    // updateCache() has to follow. From 100 x 100 to 200 x 100, a centre at (30, 40) moves to (60,
    // 40).
    const float fx = toWidth / fromWidth, fy = toHeight / fromHeight;
    center.x *= fx;
    radius.x *= fx;
    center.y *= fy;
    radius.y *= fy;
}

namespace
{
// One mask row's geometry, taken once per row.
struct MaskRow
{
    // rowX and rowY are the parts of the turned offset that stay constant along the row, so a
    // column adds only its own dx terms. The two limits are compared with the squared radius, not
    // the radius.
    double centreX, rowX, rowY, cosO, sinO, invRadiusX, invRadiusY, s, innerLimit, outerLimit;
    bool inner;

    std::uint8_t byteAt (int x, float dither) const noexcept
    {
        const double dx = (double) x - centreX;
        const double lx = (rowX + dx * cosO) * invRadiusX;
        const double ly = (rowY - dx * sinO) * invRadiusY;
        const double r2 = lx * lx + ly * ly;
        double t;

        if (r2 < innerLimit)
            t = 0.0;
        else if (r2 > outerLimit)
            t = 1.0;
        else
            t = edgeWeight (std::sqrt (r2), s);

        // The cubic has zero slope at both ends, so the shade joins the flat areas without a
        // crease: 0.25 becomes 0.0625 x 2.5 = 0.15625, and 0.5 stays 0.5.
        double v = t * t * (3.0 - 2.0 * t);

        if (inner)
            v = 1.0 - v;

        // The noise reaches the flat areas too: where v is 0 the byte comes out as 0 or 1, and
        // where v is 1 it lies between 253 and 255. Code that reads a mask cannot count on exact 0
        // and 255.
        const double value = v * 255.0 + ((double) dither - 0.5) * 3.0;
        return (std::uint8_t) std::clamp ((int) std::clamp (value, -1000.0, 1000.0), 0, 255);
    }
};

// The dither of a chunk first: a loop of integer hashes that vectorises.
constexpr int ditherChunk = 256;

void maskRowPlain (const MaskRow& m, const corvane::RowDither& dither, std::uint8_t* out, int firstColumn, int endColumn) noexcept
{
    float dithers[ditherChunk];

    for (int start = firstColumn; start < endColumn; start += ditherChunk)
    {
        // Dither positions count from firstColumn, not from the picture's left edge, so a column
        // gets different noise when its row starts elsewhere. Both row loops have to use the same
        // offset to agree.
        const int n = std::min (ditherChunk, endColumn - start), offset = start - firstColumn;

        for (int i = 0; i < n; ++i)
            dithers[i] = dither.at (offset + i);

        for (int i = 0; i < n; ++i)
            out[offset + i] = m.byteAt (start + i, dithers[i]);
    }
}

// The same arithmetic four columns at a time (no fused multiply-adds: the same bytes).
// The square root is skipped where all four are inside the inner part or beyond the rim;
// a softness of 1 (a hard edge) is left to the plain loop.
__attribute__ ((target ("avx2"))) void maskRowAvx2 (const MaskRow& m, const corvane::RowDither& dither, std::uint8_t* out, int firstColumn, int endColumn) noexcept
{
    float dithers[ditherChunk];
    const __m256d centreX = _mm256_set1_pd (m.centreX), rowX = _mm256_set1_pd (m.rowX), rowY = _mm256_set1_pd (m.rowY);
    const __m256d cosO = _mm256_set1_pd (m.cosO), sinO = _mm256_set1_pd (m.sinO);
    const __m256d invX = _mm256_set1_pd (m.invRadiusX), invY = _mm256_set1_pd (m.invRadiusY);
    const __m256d innerLimit = _mm256_set1_pd (m.innerLimit), outerLimit = _mm256_set1_pd (m.outerLimit);
    const __m256d s = _mm256_set1_pd (m.s), edgeWidth = _mm256_set1_pd (1.0 - m.s);
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd (1.0);
    const __m128i steps = _mm_setr_epi32 (0, 1, 2, 3);

    for (int start = firstColumn; start < endColumn; start += ditherChunk)
    {
        const int n = std::min (ditherChunk, endColumn - start), offset = start - firstColumn;

        for (int i = 0; i < n; ++i)
            dithers[i] = dither.at (offset + i);

        int i = 0;

        for (; i + 4 <= n; i += 4)
        {
            // Four neighbouring column numbers become doubles, and the steps below repeat byteAt()
            // operation by operation; a change to either has to be made in both.
            const __m256d dx = _mm256_sub_pd (_mm256_cvtepi32_pd (_mm_add_epi32 (_mm_set1_epi32 (start + i), steps)), centreX);
            const __m256d lx = _mm256_mul_pd (_mm256_add_pd (rowX, _mm256_mul_pd (dx, cosO)), invX);
            const __m256d ly = _mm256_mul_pd (_mm256_sub_pd (rowY, _mm256_mul_pd (dx, sinO)), invY);
            const __m256d r2 = _mm256_add_pd (_mm256_mul_pd (lx, lx), _mm256_mul_pd (ly, ly));
            const __m256d inside = _mm256_cmp_pd (r2, innerLimit, _CMP_LT_OQ);
            const __m256d beyond = _mm256_cmp_pd (r2, outerLimit, _CMP_GT_OQ);
            // Lanes beyond the rim need 1, so a group that skips the square root is already right
            // there, and the blend with inside below sets its other lanes to 0.
            __m256d t = one;

            if (_mm256_movemask_pd (_mm256_or_pd (inside, beyond)) != 0xf)
            {
                // min (1, max (0, (r - s) / (1 - s))), NaN giving 0 as std::max (0.0, NaN) does.
                const __m256d e = _mm256_div_pd (_mm256_sub_pd (_mm256_sqrt_pd (r2), s), edgeWidth);
                // The operand order matters: max_pd returns its second operand when a lane is NaN.
                // Lanes beyond the rim are then forced to exactly 1, as the plain loop does.
                t = _mm256_blendv_pd (_mm256_min_pd (_mm256_max_pd (e, zero), one), one, beyond);
            }

            t = _mm256_blendv_pd (t, zero, inside);
            __m256d v = _mm256_mul_pd (_mm256_mul_pd (t, t), _mm256_sub_pd (_mm256_set1_pd (3.0), _mm256_mul_pd (_mm256_set1_pd (2.0), t)));

            if (m.inner)
                v = _mm256_sub_pd (one, v);

            const __m256d q = _mm256_cvtps_pd (_mm_loadu_ps (dithers + i));
            __m256d value = _mm256_add_pd (_mm256_mul_pd (v, _mm256_set1_pd (255.0)), _mm256_mul_pd (_mm256_sub_pd (q, _mm256_set1_pd (0.5)), _mm256_set1_pd (3.0)));
            value = _mm256_min_pd (_mm256_max_pd (value, _mm256_set1_pd (-1000.0)), _mm256_set1_pd (1000.0));

            // Truncated, then saturated to 0 .. 255.
            const __m128i whole = _mm256_cvttpd_epi32 (value);
            // The clamp to -1000 .. 1000 keeps values within 16 bits, so the first pack loses
            // nothing; the second saturates, turning -1 into 0 and 256 into 255.
            const __m128i bytes = _mm_packus_epi16 (_mm_packs_epi32 (whole, whole), whole);
            const auto word = (std::uint32_t) _mm_cvtsi128_si32 (bytes);
            std::memcpy (out + offset + i, &word, 4);
        }

        // The last n % 4 columns go one by one, so nothing is written past the end of the row: a
        // chunk of 10 takes two groups of four and two single columns.
        for (; i < n; ++i)
            out[offset + i] = m.byteAt (start + i, dithers[i]);
    }
}

} // namespace

void SpotlightEllipse::drawMaskRow (std::uint8_t* out, int firstColumn, int endColumn, int row, bool inner, std::uint32_t ditherSeed, std::uint32_t ditherLayer) const noexcept
{
    const corvane::RowDither dither (ditherSeed, ditherLayer, (std::uint32_t) row);
    const double s = (double) (float) softness;
    const double dy = (double) row - center.y;

    // The turned offsets grow linearly along the row.
    const bool turned = orientation != 0.0;
    // An unturned ellipse takes exact values instead of the cached ones. The inverse radii still
    // come from the cache in both cases.
    const double cosO = turned ? cosOrientation : 1.0, sinO = turned ? sinOrientation : 0.0;

    // Well inside the inner part or beyond the rim the edge weight is 0 or 1 without the
    // square root; near those borders it is taken exactly.
    const bool plainEdge = s >= 0.0 && s < 1.0;
    // The margins of 1.0e-9 leave radii next to a border to the exact formula, so rounding in the
    // squares cannot change a byte. Outside the plain range of softness, -1 and infinity switch
    // both shortcuts off, since no squared radius lies below the one or above the other.
    const double innerLimit = plainEdge ? s * s * (1.0 - 1.0e-9) : -1.0;
    const double outerLimit = plainEdge ? 1.0 + 1.0e-9 : std::numeric_limits<double>::infinity();
    const MaskRow m { (double) center.x, dy * sinO, dy * cosO, cosO, sinO, invRadiusX, invRadiusY, s, innerLimit, outerLimit, inner };

    // The four-lane loop divides by 1 - s, so a softness of 1 must not reach it.
    if (corvane::lanes::hasAvx2() && s != 1.0)
        maskRowAvx2 (m, dither, out, firstColumn, endColumn);
    else
        maskRowPlain (m, dither, out, firstColumn, endColumn);
}

void SpotlightEllipse::drawMask (SxImageAlphaByte* mask, bool inner, bool boundedOnly) const
{
    drawMask (mask, inner, boundedOnly, corvane::freshDitherSeed());
}

void SpotlightEllipse::drawMask (SxImageAlphaByte* mask, bool inner, bool boundedOnly, std::uint32_t ditherSeed, std::uint32_t ditherLayer) const
{
    if (mask == nullptr || mask->isEmpty())
        return;

    // Works on a copy because this method is const: the caller's caches may be stale and stay as
    // they were.
    auto e = *this;
    e.updateCache();

    const int width = mask->getWidth(), height = mask->getHeight();
    int x0 = 0, x1 = width - 1, y0 = 0, y1 = height - 1;

    if (boundedOnly)
    {
        auto box = e.getBoundingBox();
        corvane::clampRectToBounds (&box, 0.0f, 0.0f, (float) (width - 1), (float) (height - 1));
        x0 = std::max (0, (int) box.left);
        y0 = std::max (0, (int) box.top);
        x1 = std::min (width - 1, (int) box.right);
        y1 = std::min (height - 1, (int) box.bottom);
    }

    // A box that misses the mask ends here, which also keeps the column count below at 1 or more
    // for the division.
    if (x1 < x0 || y1 < y0)
        return;

    // The second argument falls as rows get wider and stays at least 1: 1024 columns give 16. How
    // the rows are split has no effect on the bytes, since the dither depends on y and not on the
    // band.
    corvane::forEachRowBand (y1 - y0 + 1, std::max (1, 16384 / (x1 - x0 + 1)), [&] (int begin, int end)
                             {
                                 for (int y = y0 + begin; y < y0 + end; ++y)
                                     e.drawMaskRow (mask->getLinePointer (y) + x0, x0, x1 + 1, y, inner, ditherSeed, ditherLayer); });
}

//==============================================================================
namespace corvane
{
std::uint32_t freshDitherSeed()
{
    // The first factor is the largest float below 2^32, so a draw below 1 always converts within
    // range. A float holds only 24 significant bits, which leaves the lowest bits of a large
    // product at 0; the second draw fills these in.
    return (std::uint32_t) (randomFloat() * 4294967040.0f) ^ (std::uint32_t) (randomFloat() * 65535.0f);
}

float pointDistance (SxPathPoint a, SxPathPoint b) noexcept
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt (dx * dx + dy * dy);
}

SxPathPoint pointMidpoint (SxPathPoint a, SxPathPoint b) noexcept
{
    return SxPathPoint ((a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f);
}

bool rectContainsPoint (const SxPixelRect& rect, float x, float y) noexcept
{
    if (rect.isEmptyMarker() || rect.isAllZero())
        return false;

    return rect.left <= x && x <= rect.right && rect.top <= y && y <= rect.bottom;
}

SpotlightEllipse makeRenderedSpotlight (const SpotlightEllipse& stored) noexcept
{
    auto e = stored;
    // A stored radius of 100 is drawn as 115, with the clear inner part reaching 0.325 x 115,
    // about 37. The cache refresh below is needed because the radii have changed, and it also
    // covers a stored spotlight whose cache was stale.
    e.softness = (double) 0.325f;
    e.radius.x *= 1.15f;
    e.radius.y *= 1.15f;
    e.updateCache();
    return e;
}

namespace
{
    // One row of the union of the ellipses: the mask of a single ellipse, or the screen of
    // the inner masks of several, turned over unless inner.
    void ellipseUnionRow (std::uint8_t* mask, std::uint8_t* scratch, int width, int row, const std::vector<SpotlightEllipse>& ellipses, bool inner, std::uint32_t seed) noexcept
    {
        if (ellipses.size() == 1)
        {
            // A lone ellipse is drawn in the wanted sense directly, without the extra pass that
            // turns the bytes over.
            ellipses.front().drawMaskRow (mask, 0, width, row, inner, seed, 0);
            return;
        }

        ellipses.front().drawMaskRow (mask, 0, width, row, true, seed, 0);

        for (size_t i = 1; i < ellipses.size(); ++i)
        {
            // The list index as dither layer gives each ellipse its own noise, so overlapping
            // edges do not repeat one pattern.
            ellipses[i].drawMaskRow (scratch, 0, width, row, true, seed, (std::uint32_t) i);

            // Screening only ever raises a byte and cannot pass 255: 128 over 128 gives 128 + 127
            // x 128 / 255 = 191.
            for (int x = 0; x < width; ++x)
                mask[x] = (std::uint8_t) (mask[x] + (255 - mask[x]) * scratch[x] / 255);
        }

        if (! inner)
            for (int x = 0; x < width; ++x)
                mask[x] = (std::uint8_t) (255 - mask[x]);
    }

    // Hands every row of the union mask to rowFn, rows spread over the cores.
    template <typename RowFn>
    void forEachUnionRow (int width, int height, const std::vector<SpotlightEllipse>& ellipses, bool inner, std::uint32_t seed, RowFn&& rowFn)
    {
        forEachRowBand (height, std::max (1, 8192 / std::max (1, width)), [&] (int begin, int end)
                        {
                            // Each band has buffers of its own, so threads share none, and they
                            // are reused from row to row within the band.
                            std::vector<std::uint8_t> mask ((size_t) width), scratch ((size_t) width);

                            for (int y = begin; y < end; ++y)
                            {
                                ellipseUnionRow (mask.data(), scratch.data(), width, y, ellipses, inner, seed);
                                // rowFn may run for different rows at the same time, so it should
                                // write only to its own row, and the mask bytes it gets last only
                                // until it returns.
                                rowFn (y, mask.data());
                            } });
    }

    template <typename RowFn>
    void forEachSpotlightRow (int width, int height, const std::vector<SpotlightEllipse>& spotlights, std::uint32_t seed, RowFn&& rowFn)
    {
        std::vector<SpotlightEllipse> rendered;
        rendered.reserve (spotlights.size());

        for (const auto& s : spotlights)
            rendered.push_back (makeRenderedSpotlight (s));

        // Passing false for inner gives 255 outside the spotlights, which is where the black
        // belongs.
        forEachUnionRow (width, height, rendered, false, seed, std::forward<RowFn> (rowFn));
    }

} // namespace

void drawEllipseUnionMask (SxImageAlphaByte* mask, const std::vector<SpotlightEllipse>& ellipses, bool inner, std::uint32_t ditherSeed)
{
    // An empty list leaves the mask as it was. It must not get further, since the row code reads
    // the first ellipse unconditionally.
    if (mask == nullptr || mask->isEmpty() || ellipses.empty())
        return;

    const int width = mask->getWidth();
    forEachUnionRow (width, mask->getHeight(), ellipses, inner, ditherSeed, [&] (int y, const std::uint8_t* row)
                     { std::copy (row, row + width, mask->getLinePointer (y)); });
}

void drawSpotlightMask (SxImageAlphaByte* mask, const std::vector<SpotlightEllipse>& spotlights, std::uint32_t ditherSeed)
{
    if (mask == nullptr || mask->isEmpty() || spotlights.empty())
        return;

    const int width = mask->getWidth();
    forEachSpotlightRow (width, mask->getHeight(), spotlights, ditherSeed, [&] (int y, const std::uint8_t* row)
                         { std::copy (row, row + width, mask->getLinePointer (y)); });
}

void darkenOutsideSpotlights (SxImageRgbaBytes* picture, const std::vector<SpotlightEllipse>& spotlights, float spotlightStrength, std::uint32_t ditherSeed)
{
    if (picture == nullptr || picture->isEmpty() || spotlights.empty())
        return;

    // Strength 0 still darkens, with alpha 0.2 x 255 = 51; strength 1 gives 255, which is full
    // black beyond the rims.
    const auto alpha = truncToByte ((spotlightStrength * 0.8f + 0.2f) * 255.0f);
    const float scale = (float) alpha / 255.0f;
    const int width = picture->getWidth();

    // The black's alpha for each mask byte, and for opaque pixels (the usual case) the
    // darkened channel for each alpha and channel value: black over an opaque pixel with
    // alpha a keeps c (255 - a) / 255, which is what blendPixelOver gives there.
    std::array<std::uint8_t, 256> alphaOfMask;
    // At alpha 51 the scale is 0.2, so mask bytes 0 to 4 give 0, and the dither inside a lone
    // spotlight leaves the picture unchanged.
    for (int m = 0; m < 256; ++m)
        alphaOfMask[(size_t) m] = truncToByte (scale * (float) m);

    // Filled before the rows start and only read by them, so the threads can share it without a
    // lock. With a = 51, a channel of 200 becomes 200 x 204 / 255 = 160.
    std::vector<std::uint8_t> darkened (256 * 256);
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c)
            darkened[(size_t) (a * 256 + c)] = (std::uint8_t) (c * (255 - a) / 255);

    forEachSpotlightRow (width, picture->getHeight(), spotlights, ditherSeed, [&] (int y, const std::uint8_t* mask)
                         {
                             auto* row = picture->getLinePointer (y);

                             for (int x = 0; x < width; ++x)
                             {
                                 const int a = alphaOfMask[mask[x]];
                                 auto& p = row[x];

                                 if (p.a == 255)
                                 {
                                     // One table row serves all three channels; the pixel's own
                                     // alpha stays 255 and is not written.
                                     const auto* d = darkened.data() + a * 256;
                                     p.r = d[p.r];
                                     p.g = d[p.g];
                                     p.b = d[p.b];
                                 }
                                 else
                                 {
                                     blendPixelOver (&p, SxRgbaPixel ((std::uint8_t) a, 0, 0, 0));
                                 }
                             } });
}

} // namespace corvane

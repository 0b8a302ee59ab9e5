/*
 * Builds distance ramps around the edges of byte masks, and adds a blur-based soft edge plus small
 * kernel, run-length and plane helpers. For a positive radius, both ramp functions copy the
 * source, mark that copy's edge pixels and give each pixel the greatest cone value offered by an
 * edge pixel in reach. The search is split in two: a vertical step tracks the nearest edge row per
 * column, and a horizontal step combines those columns. Row bands read the whole edge plane but
 * write only their own target rows, so the edge plane has to be complete before the ramp starts.
 */
#include "library/filters/DistanceMaps.h"

#include "effects/FractionalBlurs.h"
#include "image/ParallelRows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace corvane
{
namespace
{
    constexpr int noRow = std::numeric_limits<int>::min() / 2;
    // Zero is a real offset, meaning a boundary pixel in the current row, so absence needs a
    // negative value.
    constexpr int noOffset = -1;

    inline bool isSet (std::uint8_t v) noexcept { return v >= 128; }

    // Entries for |dx| in 0..reachX and |dy| in 0..reachY, (reachX + 1) per row: offsets
    // inside the picture never exceed its sides, whatever the radius.
    std::vector<std::uint8_t> makeConeTable (const int r, const int reachX, const int reachY)
    {
        const auto stride = (std::size_t) reachX + 1;
        std::vector<std::uint8_t> cone (stride * ((std::size_t) reachY + 1));

        for (int dy = 0; dy <= reachY; ++dy)
        {
            // Half a pixel comes off each non-zero axis distance, so the ramp is measured from the
            // boundary pixel's side rather than its centre. With r = 4, dx = 1 and dy = 0 the
            // distance is 0.5 / 4 = 0.125, stored as 0.875 * 255 = 223 after truncation; dx = 4
            // still gives 31. r must be positive because it divides.
            const double ty = dy == 0 ? 0.0 : dy - 0.5;

            for (int dx = 0; dx <= reachX; ++dx)
            {
                const double tx = dx == 0 ? 0.0 : dx - 0.5;
                const double d2 = (tx * tx + ty * ty) / ((double) r * (double) r);
                cone[(std::size_t) dy * stride + (std::size_t) dx] = d2 < 1.0 ? (std::uint8_t) ((1.0 - std::sqrt (d2)) * 255.0) : 0;
            }
        }

        return cone;
    }

    // Boundary rows of the whole mask; the last row repeats the second-to-last one's.
    void markBoundaryRows (const std::uint8_t* src, std::uint8_t* boundary, const int w, const int h)
    {
        const auto line = [src, w] (int y)
        { return src + (std::size_t) y * (std::size_t) w; };
        // A mask of one row has no earlier row to repeat, so that row is computed with itself as
        // both neighbours.
        const int computed = h >= 2 ? h - 1 : h;

        forEachRowBand (computed, 64, [&] (int begin, int end)
                        {
            for (int y = begin; y < end; ++y)
                markBoundaryRow (boundary + (std::size_t) y * (std::size_t) w,
                                 line (std::max (0, y - 1)),
                                 line (y),
                                 line (std::min (h - 1, y + 1)),
                                 w); });

        if (h >= 2)
            std::memcpy (boundary + (std::size_t) (h - 1) * (std::size_t) w, boundary + (std::size_t) (h - 2) * (std::size_t) w, (std::size_t) w);
    }

    // Writes the ramp of the source (already inverted for inward maps) through the
    // profile, with the inward inversion applied by the caller.
    void runDistanceMap (const std::uint8_t* src, std::uint8_t* dst, const int w, const int h, const int r, const SxBevelCallback* profile)
    {
        std::vector<std::uint8_t> boundary ((std::size_t) w * (std::size_t) h);
        markBoundaryRows (src, boundary.data(), w, h);
        const detail::ConeReach reach { std::min (r, w - 1), std::min (r, h - 1) };
        const auto cone = makeConeTable (r, reach.x, reach.y);

        // The band argument follows reach.y because each call of distanceRampRows first scans up
        // to reach.y rows on either side of its first row, a cost that very short bands would
        // repeat too often.
        forEachRowBand (h, std::max (16, reach.y), [&] (int begin, int end)
                        {
            detail::distanceRampRows (src, boundary.data(), dst, w, h, reach, cone.data(), begin, end);

            // The profile reshapes the finished ramp in place. For inward maps it therefore sees
            // the values of the inverted mask, before distanceMap turns them back.
            if (profile != nullptr)
                for (int y = begin; y < end; ++y)
                {
                    std::uint8_t* row = dst + (std::size_t) y * (std::size_t) w;
                    profile->profileRow (row, row, w, y, 1.0f);
                } });
    }
} // namespace

// Flags a set pixel with 255 when its 3 x 3 neighbourhood holds an unset one. Neighbours are
// clipped at the line ends, so the picture's border does not count as an edge by itself: a fully
// set mask has no boundary at all.
void markBoundaryRow (std::uint8_t* out, const std::uint8_t* previous, const std::uint8_t* current, const std::uint8_t* next, const int length) noexcept
{
    for (int x = 0; x < length; ++x)
    {
        std::uint8_t flag = 0;

        if (isSet (current[x]))
        {
            const int lo = std::max (0, x - 1), hi = std::min (length - 1, x + 1);

            for (int i = lo; i <= hi && flag == 0; ++i)
                if (! isSet (previous[i]) || ! isSet (next[i]) || ! isSet (current[i]))
                    flag = 255;
        }

        out[x] = flag;
    }
}

// Fills rows firstRow up to, but not including, endRow. Cone values do not rise with vertical
// distance, so one offset per column, the nearest, is enough for the horizontal search. The cone
// table must have been built with the same reach, since its stride and bounds come from it, and
// boundary must cover the whole picture because rows outside the band are read.
void detail::distanceRampRows (const std::uint8_t* source, const std::uint8_t* boundary, std::uint8_t* target, const int w, const int h, const ConeReach reach, const std::uint8_t* cone, const int firstRow, const int endRow)
{
    // Searches reach no further than the picture does: the same result as the radius.
    const int rx = reach.x, ry = reach.y;
    const auto coneStride = (std::size_t) rx + 1;
    const auto bRow = [boundary, w] (int y)
    { return boundary + (std::size_t) y * (std::size_t) w; };

    // Per column: the latest boundary row at or above the current row, the first one at
    // or below it within reach (noRow when none), and the vertical offset that wins.
    std::vector<int> above ((std::size_t) w, noRow), below ((std::size_t) w, noRow);
    std::vector<int> offset ((std::size_t) w, noOffset);
    std::vector<int> nextColumn ((std::size_t) w + 1);

    const auto findBelow = [&] (int x, int from, int to)
    {
        for (int y = from; y <= to; ++y)
            if (bRow (y)[x] != 0)
                return y;
        return noRow;
    };

    // Prime from the rows within reach above the band and below its first row.
    for (int x = 0; x < w; ++x)
    {
        // Scanning downwards lets later hits overwrite earlier ones, leaving the row nearest to
        // firstRow.
        for (int y = std::max (0, firstRow - ry); y <= firstRow; ++y)
            if (bRow (y)[x] != 0)
                above[(std::size_t) x] = y;

        below[(std::size_t) x] = findBelow (x, firstRow, std::min (h - 1, firstRow + ry));
    }

    for (int y = firstRow; y < endRow; ++y)
    {
        if (y > firstRow)
        {
            // Moving down one row adds only row y + ry to the window; near the bottom there is no
            // such row.
            const std::uint8_t* entering = y < h - ry ? bRow (y + ry) : nullptr;
            const std::uint8_t* current = bRow (y);

            for (int x = 0; x < w; ++x)
            {
                if (current[x] != 0)
                    above[(std::size_t) x] = y;

                int& b = below[(std::size_t) x];

                // A boundary row that has been passed forces a new scan. If there was none, the
                // rest of the window is already known to be empty and only the entering row needs
                // a look; otherwise the stored row is still the first.
                if (b != noRow && b < y)
                    b = findBelow (x, y, std::min (h - 1, y + ry));
                else if (b == noRow && entering != nullptr && entering[x] != 0)
                    b = y + ry;
            }
        }

        // Sentinel for the right-to-left fill: a window with no usable column to its right
        // compares as beyond hi.
        nextColumn[(std::size_t) w] = std::numeric_limits<int>::max();

        for (int x = w - 1; x >= 0; --x)
        {
            // The row in above is kept after it falls out of reach, so its distance is checked
            // here. The one in below was found within reach of this or an earlier row, so it needs
            // no such check.
            const int up = above[(std::size_t) x] != noRow && y - above[(std::size_t) x] <= ry ? y - above[(std::size_t) x] : noOffset;
            const int down = below[(std::size_t) x] != noRow ? below[(std::size_t) x] - y : noOffset;
            int best = up;

            if (down != noOffset && (best == noOffset || down < best))
                best = down;

            offset[(std::size_t) x] = best;
            nextColumn[(std::size_t) x] = best != noOffset ? x : nextColumn[(std::size_t) x + 1];
        }

        const std::uint8_t* s = source + (std::size_t) y * (std::size_t) w;
        std::uint8_t* d = target + (std::size_t) y * (std::size_t) w;
        // Winning column of the previous pixel. A step to the right brings a winner at or beyond x
        // one column nearer and takes the columns left of x one farther away. If column 7 won for
        // x = 4, the search for x = 5 can start at column 5.
        int bestColumn = -1;

        for (int x = 0; x < w; ++x)
        {
            const int lo = std::max (0, x - rx), hi = std::min (w - 1, x + rx);
            int value = 0;

            if (nextColumn[(std::size_t) lo] <= hi)
            {
                // A maximum found at or right of x before still beats every column to
                // the left of x, so those need no search.
                const int from = bestColumn >= x ? x : lo;
                // Stays -1 when every candidate gives 0, as in the corners of the window beyond
                // the radius; the next pixel then searches its full window.
                int winner = -1;

                for (int c = std::max (from, nextColumn[(std::size_t) from]); c <= hi; ++c)
                {
                    const int dy = offset[(std::size_t) c];

                    if (dy == noOffset)
                        continue;

                    const int dx = c > x ? c - x : x - c;
                    const int v = cone[(std::size_t) dy * coneStride + (std::size_t) dx];

                    if (v > value)
                    {
                        value = v;
                        winner = c;
                    }
                }

                bestColumn = winner;
            }
            else
            {
                bestColumn = -1;
            }

            // The ramp can only raise a pixel, so source values above it survive.
            d[x] = (std::uint8_t) std::max ((int) s[x], value);
        }
    }
}

// An inward map is an outward one on the inverted mask, inverted back at the end. Source and
// target may be the same mask, as the ramp reads only the copy.
void distanceMap (const SxImageAlphaByte* source, SxImageAlphaByte* target, const int radius, const bool outward, const SxBevelCallback* profile)
{
    if (source == nullptr || target == nullptr || source->isEmpty())
        return;

    // The ramp addresses the target with the source's width and height, so a target of another
    // size is left untouched.
    if (target->getWidth() != source->getWidth() || target->getHeight() != source->getHeight())
        return;

    if (radius <= 0)
    {
        if (source != target)
            target->copyFrom (source);
        return;
    }

    // An inverted (or plain) copy is read, so the caller's mask is never written.
    SxImageAlphaByte work (*source);

    if (! outward)
        work.invert();

    runDistanceMap (work.getData(), target->getData(), source->getWidth(), source->getHeight(), radius, profile);

    if (! outward)
        target->invert();
}

// Keeps the ramp on one side of the boundary only. Unlike distanceMap, the inward result is not
// inverted back, so it is brightest at the edge and fades into the shape.
void distanceMapMasked (const SxImageAlphaByte* source, SxImageAlphaByte* target, const int radius, const bool outward, const SxBevelCallback* profile)
{
    if (source == nullptr || target == nullptr || source->isEmpty())
        return;

    if (target->getWidth() != source->getWidth() || target->getHeight() != source->getHeight())
        return;

    // Without a radius the result is a plain copy; the masking below is not applied.
    if (radius <= 0)
    {
        if (source != target)
            target->copyFrom (source);
        return;
    }

    SxImageAlphaByte work (*source);

    if (! outward)
        work.invert();

    runDistanceMap (work.getData(), target->getData(), source->getWidth(), source->getHeight(), radius, profile);

    // The other side of the boundary: the inverted source keeps the outside, the source
    // itself the inside.
    work.invert();
    target->multiplyByMask (&work, nullptr);
}

void softEdgeMask (const SxImageAlphaByte* source, SxImageAlphaByte* target, const int radius, const SxBevelCallback* profile)
{
    if (source == nullptr || target == nullptr || source->isEmpty())
        return;

    if (radius <= 0)
    {
        if (source != target)
            target->copyFrom (source);
        return;
    }

    blurFractional (source, target, (float) radius);
    const int w = target->getWidth();

    parallelRows (target->getHeight(), w, [&] (int begin, int end)
                  {
        // Allocated inside the band's call, so no two bands share it. The row itself must stay
        // unshaped until the test below has read it.
        std::vector<std::uint8_t> shaped (profile != nullptr ? (std::size_t) w : 0);

        for (int y = begin; y < end; ++y)
        {
            std::uint8_t* p = target->getLinePointer (y);

            if (profile == nullptr)
            {
                // Without a profile the blur becomes a hard mask: a byte of 3 turns into 255, and
                // only 0 stays 0.
                for (int x = 0; x < w; ++x)
                    if (p[x] != 0)
                        p[x] = 255;
                continue;
            }

            // Only the bytes between the two ends are reshaped.
            profile->profileRow (p, shaped.data(), w, y, 1.0f);

            for (int x = 0; x < w; ++x)
                if (p[x] != 0 && p[x] != 255)
                    p[x] = shaped[(std::size_t) x];
        } });
}

// Returns a pointer to the middle entry, valid from -half to half. The caller owns the array and
// must release it with delete[] on the result minus half. The weights are not normalised: sigma 1
// gives half = 4 and 255, 154, 34, 2, 0 from the centre outwards. With sigma 0, half is 0 and the
// loop that divides by sigma does not run.
int* makeGaussianKernel255 (const double sigma, int& half)
{
    // A NaN sigma gives the one-entry kernel; no sigma reaches past maxGaussianKernelHalf.
    const double reach = std::ceil (std::sqrt (-2.0 * sigma * sigma * std::log (1.0 / 255.0)));
    half = reach >= 0.0 ? (int) std::min (reach, (double) maxGaussianKernelHalf) : 0;
    auto* kernel = new int[(std::size_t) (2 * half + 1)];
    int* centre = kernel + half;
    centre[0] = 255;

    for (int i = 1; i <= half; ++i)
        centre[i] = centre[-i] = (int) (std::exp (-((double) i * (double) i) / (2.0 * sigma * sigma)) * 255.0);

    return centre;
}

// Writes one pair per sample, holding how many equal samples remain from there on, itself
// included: 5 5 5 9 gives lengths 3, 2, 1, 1. out needs room for count pairs, and the returned
// pointer is just past the last one written.
RunLengthPair* runLengthsAlongLine (const std::uint8_t* first, RunLengthPair* out, const int step, const int count) noexcept
{
    int i = 0;

    while (i < count)
    {
        const std::uint8_t value = first[(std::ptrdiff_t) i * step];
        int n = 1;

        while (i + n < count && first[(std::ptrdiff_t) (i + n) * step] == value)
            ++n;

        for (int k = n; k >= 1; --k)
            *out++ = { k, value };

        i += n;
    }

    return out;
}

void copyShortPlane (ShortPlane& target, const ShortPlane& source) noexcept
{
    if (target.width == source.width && target.height == source.height)
    {
        std::copy (source.values.begin(), source.values.end(), target.values.begin());
        return;
    }

    // With differing sizes only the shared top-left area is copied, and the rest of the target
    // keeps its values.
    const int w = std::min (target.width, source.width), h = std::min (target.height, source.height);

    for (int y = 0; y < h; ++y)
        std::copy_n (source.row (y), std::max (0, w), target.row (y));
}

} // namespace corvane

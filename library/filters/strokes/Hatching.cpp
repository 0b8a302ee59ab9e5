/*
 * Turns the light lines of a mask into short pencil strokes coloured from the picture. The entry
 * points prepare one or two edge masks, a flood from grid seeds turns each into straight segments,
 * and hatchingStrokesFromSegments joins those into chains through HatchChainFinder. The order of
 * the segment list matters throughout: the stride picks chain starts by index, the finder searches
 * by rising index, and one jitter counter runs on from chain to chain. Reordering the segments
 * therefore changes the strokes.
 */
#include "library/filters/strokes/Hatching.h"

#include "effects/RandomSources.h"
#include "image/PictureLoops.h"
#include "library/filters/EdgeSketches.h"
#include "library/filters/strokes/EdgeLineMasks.h"
#include "library/filters/strokes/StrokeColours.h"
#include "library/filters/strokes/SxBezierCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace corvane
{
namespace
{
    // Seeds and flooded pixels must exceed this value, while the line walk also accepts a pixel
    // equal to it.
    constexpr int lineThreshold = 100;

    // The upper bounds are exclusive, so coordinates that pass can be truncated to valid pixel
    // indices; NaN fails the comparisons.
    bool isInside (float x, float y, int w, int h) noexcept
    {
        return x >= 0.0f && y >= 0.0f && x < (float) w && y < (float) h;
    }

    // One seed's flood: the pixels above the threshold around it, breadth first.
    class SegmentFlood
    {
    public:
        SegmentFlood (const SxImageAlphaByte& m, float minLen, float maxLen, float floodStep)
            : mask (m),
              w (m.getWidth()),
              h (m.getHeight()),
              rMin (loops::truncSaturated (minLen * 0.7f)),
              rMax (loops::truncSaturated (maxLen * 0.7f)),
              f (floodStep),
              visited (w, h)
        {
            // Enough for a whole window at flood step 1; it grows when a flood needs more.
            const auto side = (std::size_t) std::clamp (2 * rMax + 3, 1, 4096);
            // Lengths of 5 and 50 give rMin 3 and rMax 35, so side is 73 and 5329 points are
            // reserved.
            queue.reserve (side * side);
        }

        // The farthest point the seed sees, or false.
        bool run (SxPathPoint seed, SxPathPoint& best)
        {
            // Wiping just the box of the previous flood keeps the cost of a seed near the size of
            // that flood instead of the whole mask. It has to come before the seed is marked,
            // which opens a new box.
            clearPreviousBox();
            queue.clear();
            queue.push_back (seed);
            markVisited ((int) seed.x, (int) seed.y);

            int bestScore = 0;
            bool found = false;

            for (std::size_t head = 0; head < queue.size(); ++head)
            {
                // A copy, because offer appends to the queue and may move its storage.
                const SxPathPoint p = queue[head];
                const int dx = loops::truncSaturated (std::abs (p.x - seed.x));
                const int dy = loops::truncSaturated (std::abs (p.y - seed.y));

                // The first point past rMax on either axis ends the whole flood, so points still
                // queued behind it are not scored.
                if (dx > rMax || dy > rMax)
                    break;

                // With rMin 3 and rMax 35 an offset needs 4 or more on one axis and at most 34 on
                // both. A tie keeps the earlier point: after (10, 20) scores 30, (15, 15) does not
                // replace it. The line walk comes last as the costliest test.
                if ((dx > rMin || dy > rMin) && dx < rMax && dy < rMax && dx + dy > bestScore
                    && isLineAboveThreshold (seed, p, lineThreshold, &mask))
                {
                    best = p;
                    bestScore = dx + dy;
                    found = true;
                }

                // The order of the four neighbours settles which of two equally far points is met
                // first, and so which one wins.
                offer (p.x - f, p.y);
                offer (p.x, p.y - f);
                offer (p.x + f, p.y);
                offer (p.x, p.y + f);
            }

            return found;
        }

    private:
        const SxImageAlphaByte& mask;
        // Members initialise in declaration order, so w and h must stay above visited, which is
        // sized from them.
        const int w, h, rMin, rMax;
        const float f;
        SxImageAlphaByte visited;
        std::vector<SxPathPoint> queue;
        int boxLeft = 0, boxTop = 0, boxRight = -1, boxBottom = -1;

        void offer (float x, float y)
        {
            // Tested before truncation, which would turn -0.5 into column 0.
            if (! isInside (x, y, w, h))
                return;

            const int ix = (int) x, iy = (int) y;
            if (visited.getValue (ix, iy) != 0 || mask.getValue (ix, iy) <= lineThreshold)
                return;

            // Marked when queued, not when read, so a pixel reached from two neighbours enters the
            // queue once.
            markVisited (ix, iy);
            queue.emplace_back (x, y);
        }

        void markVisited (int x, int y)
        {
            visited.setValue (255, x, y);

            // A right edge left of the left edge means an empty box, so this pixel becomes the
            // whole box.
            if (boxRight < boxLeft)
            {
                boxLeft = boxRight = x;
                boxTop = boxBottom = y;
                return;
            }

            boxLeft = std::min (boxLeft, x);
            boxRight = std::max (boxRight, x);
            boxTop = std::min (boxTop, y);
            boxBottom = std::max (boxBottom, y);
        }

        void clearPreviousBox()
        {
            for (int y = boxTop; y <= boxBottom && boxLeft <= boxRight; ++y)
                std::memset (visited.getLinePointer (y) + boxLeft, 0, (std::size_t) (boxRight - boxLeft + 1));
            // Empties the box, so the next markVisited starts a new one.
            boxRight = boxLeft - 1;
        }
    };

    // Must not exceed the finder's cell size, which starts at the same 8.75; otherwise a candidate
    // could lie outside the neighbouring cells that next searches.
    constexpr float chainCell = 8.75f;
    constexpr float chainReach = 5.0f;
    // In radians, about 50 degrees. Without wrapping, directions of 3.1 and -3.1 differ by 6.2 and
    // do not chain, though they point almost the same way.
    constexpr float chainTurn = 0.875f;

    float directionOf (const SxSegment& s) noexcept
    {
        return std::atan2 (s.mPt2.x - s.mPt1.x, s.mPt2.y - s.mPt1.y);
    }

    // A segment whose start is not a finite point continues no chain.
    bool isIndexed (const SxSegment& s) noexcept
    {
        return std::isfinite (s.mPt1.x) && std::isfinite (s.mPt1.y);
    }

    SxStroke hatchStroke (const SxImageRgbaBytes& picture, std::vector<SxPathPoint> points, SxPathPoint colourPoint, float diameter)
    {
        SxStroke stroke (std::move (points), pixelAtPoint (picture, colourPoint.x, colourPoint.y), 1.0f);
        stroke.mDiameter = diameter;
        stroke.mSoftness = 1.0f;
        return stroke;
    }

    // A wobbled chain cut into five strokes that share their end points.
    void chainStrokes (const SxImageRgbaBytes& picture, SxBezierCurve& chain, std::vector<SxStroke>& strokes, int& k, int seed, float diameter)
    {
        for (auto& p : chain.points)
        {
            // A random value of 0.5 leaves the anchor in place. Each anchor uses up two counter
            // values, k + 1 for x and k for y, and k belongs to the caller so that the next chain
            // carries on from there.
            p.mAnchor.x = p.mAnchor.x - 2.5f + 5.0f * positionRandom (k + 1, seed);
            p.mAnchor.y = p.mAnchor.y - 2.5f + 5.0f * positionRandom (k, seed);
            k += 2;
        }

        SxBezierCurve::PointList points;
        chain.interpolateAnchors (points, 5.0f);

        const std::size_t n = points.size();
        const double m = (double) n / 5.0;

        for (int q = 0; q < 5; ++q)
        {
            std::vector<SxPathPoint> part;
            // Both ends are inclusive, which makes neighbouring parts share a point. For 12 points
            // m is 2.4 and the parts are 0-2, 2-4, 4-7, 7-9 and 9-11; the test against n stops the
            // last part at the end of the list.
            for (auto i = (std::size_t) (unsigned) (q * m); (double) i <= (q + 1) * m && i < n; ++i)
                part.push_back (points[i]);

            // Happens when the interpolation gave no points; with at least one point, each part
            // holds one or more.
            if (part.empty())
                continue;

            // Copied out before part is moved into the stroke.
            const auto colourPoint = part[(std::size_t) ((double) part.size() * 0.5)];
            strokes.push_back (hatchStroke (picture, std::move (part), colourPoint, diameter));
        }
    }

} // namespace

bool isLineAboveThreshold (SxPathPoint first, SxPathPoint second, int threshold, const SxImageAlphaByte* mask)
{
    if (mask == nullptr || mask->isEmpty())
        return false;

    const int w = mask->getWidth(), h = mask->getHeight();
    // Both ends inside keep the whole walk inside.
    if (! isInside (first.x, first.y, w, h) || ! isInside (second.x, second.y, w, h))
        return false;

    return loops::bresenhamLine ((int) first.x, (int) first.y, (int) second.x, (int) second.y, [mask, threshold] (int x, int y)
                                 { return (int) mask->getValue (x, y) >= threshold; });
}

void extractLineSegments (const SxImageAlphaByte* mask, std::vector<SxSegment>& segments, float minLen, float maxLen, float gridStep, float floodStep)
{
    if (mask == nullptr || mask->isEmpty())
        return;

    const int w = mask->getWidth(), h = mask->getHeight();
    // A step of 0 would keep the loops from advancing.
    const int step = std::max (loops::truncSaturated (gridStep), 1);
    SxImageAlphaByte used (w, h);
    SegmentFlood flood (*mask, minLen, maxLen, floodStep);

    for (int x = 0; x < w; x += step)
        for (int y = 0; y < h; y += step)
        {
            // Covered pixels are barred as seeds but not from floods, so a later segment may still
            // cross or overlap an earlier one.
            if (mask->getValue (x, y) <= lineThreshold || used.getValue (x, y) != 0)
                continue;

            const SxPathPoint seed ((float) x, (float) y);
            SxPathPoint best;

            if (flood.run (seed, best))
            {
                segments.emplace_back (seed, best);
                used.drawLine (seed, best, 255);
            }
        }
}

HatchChainFinder::HatchChainFinder (const std::vector<SxSegment>& s) : segments (s)
{
    angles.reserve (s.size());
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    bool any = false;

    for (const auto& seg : s)
    {
        // Comes before the test for a finite start, so that angles keeps the same indices as
        // segments.
        angles.push_back (directionOf (seg));

        if (! isIndexed (seg))
            continue;

        minX = any ? std::min (minX, seg.mPt1.x) : seg.mPt1.x;
        maxX = any ? std::max (maxX, seg.mPt1.x) : seg.mPt1.x;
        minY = any ? std::min (minY, seg.mPt1.y) : seg.mPt1.y;
        maxY = any ? std::max (maxY, seg.mPt1.y) : seg.mPt1.y;
        any = true;
    }

    // Leaves columns and rows at 0, so next has no cells to visit and returns -1.
    if (! any)
        return;

    originX = minX;
    originY = minY;

    // Coarser cells for starts spread far apart keep the grid small; any cell of at
    // least chainCell still holds every candidate in the end's cell or a neighbour.
    const double limit = std::max (16.0 * (double) s.size(), (double) (1 << 20));
    // Up to 65536 segments the limit is 1048576. Starts spread over 100000 by 100000 double the
    // cell four times, from 8.75 to 140.
    while (((double) maxX - minX) / cell * (((double) maxY - minY) / cell) > limit)
        cell *= 2.0f;

    columns = cellOf (maxX, originX) + 1;
    rows = cellOf (maxY, originY) + 1;

    // Counts go one slot past their cell, so after the running sum starts[c] and starts[c + 1]
    // bound cell c in indices. Cells holding 2, 0 and 1 starts give 0, 2, 0, 1 and then 0, 2, 2,
    // 3.
    starts.assign ((std::size_t) columns * (std::size_t) rows + 1, 0);
    for (const auto& seg : s)
        if (isIndexed (seg))
            ++starts[cellIndex (seg.mPt1) + 1];
    for (std::size_t i = 1; i < starts.size(); ++i)
        starts[i] += starts[i - 1];

    indices.resize ((std::size_t) starts.back());
    // A copy serves as the write positions, since starts must keep the cell bounds.
    auto fill = starts;
    // Going through the segments in rising order leaves the indices of each cell sorted, which the
    // upper_bound in next relies on.
    for (std::size_t i = 0; i < s.size(); ++i)
        if (isIndexed (s[i]))
            indices[(std::size_t) fill[cellIndex (s[i].mPt1)]++] = (int) i;
}

void HatchChainFinder::findChain (int start, std::vector<int>& appended) const
{
    appended.clear();
    SxPathPoint end = segments[(std::size_t) start].mPt2;
    float angle = angleOf (start);

    // Indices rise strictly within a pass, so each pass ends. The second begins again from -1 and
    // can pick up lower indices that fit the end reached by then. The start segment is not
    // excluded.
    for (int pass = 0; pass < 2; ++pass)
        for (int j = next (end, angle, -1); j >= 0; j = next (end, angle, j))
        {
            appended.push_back (j);
            end = segments[(std::size_t) j].mPt2;
            angle = angleOf (j);
        }
}

int HatchChainFinder::next (SxPathPoint end, float angle, int after) const
{
    const int cx = cellOf (end.x, originX), cy = cellOf (end.y, originY);
    int found = -1;

    for (int y = std::max (cy - 1, 0); y <= std::min (cy + 1, rows - 1); ++y)
        for (int x = std::max (cx - 1, 0); x <= std::min (cx + 1, columns - 1); ++x)
        {
            const std::size_t c = (std::size_t) y * (std::size_t) columns + (std::size_t) x;
            const int* first = indices.data() + starts[c];
            const int* last = indices.data() + starts[c + 1];

            // Each cell's first passing index above after; the lowest over the cells wins.
            for (const int* i = std::upper_bound (first, last, after); i != last; ++i)
            {
                // Indices rise within a cell, so the rest of this one cannot beat the index
                // already found.
                if (found >= 0 && *i >= found)
                    break;
                if (continues (end, angle, *i))
                {
                    found = *i;
                    break;
                }
            }
        }

    return found;
}

// Positions before or far beyond the grid are held where their neighbours are empty.
int HatchChainFinder::cellOf (float v, float origin) const noexcept
{
    const double c = std::floor (((double) v - origin) / cell);
    // Negated so that NaN lands here too. From -2 even the upper neighbour is -1, outside the
    // grid, whereas -1 is kept because its neighbour 0 is inside.
    if (! (c > -2.0))
        return -2;
    // The cap keeps the cast to int, and the + 1 in next, from overflowing.
    return (int) std::min (c, 1.0e8);
}

std::size_t HatchChainFinder::cellIndex (SxPathPoint p) const noexcept
{
    // Valid for finite segment starts, which lie inside the grid by construction; a chain's end
    // may not, so next clamps its cells instead.
    return (std::size_t) cellOf (p.y, originY) * (std::size_t) columns + (std::size_t) cellOf (p.x, originX);
}

// The tests of the scan, in its order.
bool HatchChainFinder::continues (SxPathPoint end, float angle, int index) const noexcept
{
    const SxPathPoint start = segments[(std::size_t) index].mPt1;
    const float dx = end.x - start.x, dy = end.y - start.y;
    // The bounds are strict: from an end at (10, 10), a start at (13, 14) is exactly 5 away and
    // fails, while (13, 13) at about 4.24 passes.
    return std::abs (dx) < chainCell && std::abs (dy) < chainCell
           && std::sqrt (dx * dx + dy * dy) < chainReach
           && std::abs (angle - angles[(std::size_t) index]) < chainTurn;
}

int hatchingStride (std::size_t segmentCount, float density) noexcept
{
    if (segmentCount == 0)
        return 0;

    // 1000 n / (density n): whole-number ratios come out exact.
    const auto n = (double) segmentCount;
    double quotient = n * 1000.0 / ((double) density * n);

    // Negated so that a NaN density also gives 1. A density of 0 gives infinity, which the next
    // step brings down to n.
    if (! (quotient >= 1.0))
        quotient = 1.0;
    quotient = std::min (quotient, n);

    const int stride = (int) quotient;
    // Density 50 with 300 segments gives a quotient of 20 and a stride of 13. A quotient of 1
    // would truncate to 0 and stall the caller's loop, hence the lower bound.
    return std::max ((int) (stride / 1.5), 1);
}

void hatchingStrokesFromSegments (const SxImageRgbaBytes* picture, const std::vector<SxSegment>& segments, std::vector<SxStroke>& strokes, float density, int seed, float diameter)
{
    const int stride = hatchingStride (segments.size(), density);
    if (picture == nullptr || stride == 0)
        return;

    const HatchChainFinder finder (segments);
    const int n = (int) segments.size();
    std::vector<int> appended;
    int k = 0;

    for (int i = 0; i < n; i += stride)
    {
        const SxSegment& start = segments[(std::size_t) i];
        finder.findChain (i, appended);
        const bool extended = ! appended.empty();

        if (extended)
        {
            SxBezierCurve chain;
            const auto addAnchor = [&chain] (SxPathPoint p)
            { chain.points.emplace_back (p, p, p); };
            addAnchor (start.mPt1);
            addAnchor (start.mPt2);
            // Just the far end of each appended segment becomes an anchor; the small gap to its
            // start is bridged by the curve.
            for (int j : appended)
                addAnchor (segments[(std::size_t) j].mPt2);

            chainStrokes (*picture, chain, strokes, k, seed, diameter);
        }
        else if (std::sqrt (start.mPt1.squaredDistanceTo (start.mPt2)) > 10.0f)
        {
            // A lone segment gets no jitter and leaves k unchanged. At a length of 10 or less it
            // is dropped.
            SxStroke stroke ({ start.mPt1, start.mPt2 }, pixelAtPoint (*picture, start.mPt2.x, start.mPt2.y), 1.0f);
            stroke.mDiameter = diameter;
            strokes.push_back (std::move (stroke));
        }
    }
}

void extractHatching (const SxImageRgbaBytes* picture, std::vector<SxStroke>& strokes, float density, int seed, float edgeScale, const SxBrush& brush)
{
    if (picture == nullptr || picture->isEmpty())
        return;

    SxImageRgbaBytes work (picture);
    const auto lines = invertedContourMask (*picture, work, edgeScale, 0.3625f);
    const auto dodge = dodgedCopy (*picture, 6.0f, true);
    const auto dodgeLines = invertedContourMask (*dodge, work, edgeScale, 0.3625f);

    std::vector<SxSegment> segments;
    // Both masks feed one list, so a chain may run from a line of the picture into a line of the
    // dodged copy.
    extractLineSegments (lines.get(), segments, 5.0f, 50.0f, 4.0f, 1.0f);
    extractLineSegments (dodgeLines.get(), segments, 5.0f, 50.0f, 4.0f, 1.0f);
    hatchingStrokesFromSegments (picture, segments, strokes, density, seed, brush.getDiameter());
}

void extractHatchingFromEdges (const SxImageRgbaBytes* picture, std::vector<SxStroke>& strokes, float density, int seed, const SxBrush& brush, float edgeThreshold)
{
    if (picture == nullptr || picture->isEmpty())
        return;

    SxImageAlphaByte grey (picture), edges (picture);
    // The scale is 1 when the longer side is 1400 pixels; a 2800 by 2000 picture gets 2.
    const float scale = (float) std::max (picture->getWidth(), picture->getHeight()) / 1400.0f;
    sketchLines (&grey, &edges, 0.75f, edgeThreshold, 0.0f, true, scale);

    std::vector<SxSegment> segments;
    extractLineSegments (&edges, segments, 5.0f, 50.0f, 4.0f, 1.0f);
    hatchingStrokesFromSegments (picture, segments, strokes, density, seed, brush.getDiameter());
}

} // namespace corvane

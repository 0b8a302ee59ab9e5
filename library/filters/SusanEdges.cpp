/*
 * Finds edges in a byte picture by weighing how much of each pixel's neighbourhood has similar
 * brightness: the less is alike, the stronger the response. The brightness table has to be built
 * first, as it supplies the similarities. A detector, on 3 x 3 pixels or on a circle, fills the
 * responses and marks their ridges; susanThin then edits the marks in place, and susanDrawEdges
 * paints them. Detectors write just the marks they find, so the caller must fill marks with a
 * value of 8 or more beforehand. Pictures are rows of width values without gaps.
 */
#include "library/filters/SusanEdges.h"

#include "image/ParallelRows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace corvane
{
namespace
{
    // Marks tell how a point came about: 1 from the gradient test, 2 from the symmetry test, 3
    // moved by thinning, 4 to 6 added by extension. These lie below the limit of isEdge, and this
    // value lies above it.
    constexpr std::uint8_t noEdge = 100;

    inline bool isEdge (std::uint8_t mark) noexcept { return mark < 8; }

    struct Offset
    {
        // The row step comes first; the initialiser in circle relies on this order.
        int dy, dx;
    };

    // The circular mask without its centre: rows of 3, 5, 7, 7, 7, 5 and 3 pixels.
    constexpr int circleSize = 36;
    // The row widths must add up to circleSize plus the centre: 3 + 5 + 7 + 7 + 7 + 5 + 3 = 37.
    constexpr std::array<Offset, circleSize> circle = []
    {
        std::array<Offset, circleSize> o {};
        int n = 0;
        for (int dy = -3; dy <= 3; ++dy)
        {
            const int reach = dy == -3 || dy == 3 ? 1 : (dy == -2 || dy == 2 ? 2 : 3);
            for (int dx = -reach; dx <= reach; ++dx)
                if (dy != 0 || dx != 0)
                    o[(std::size_t) n++] = { dy, dx };
        }
        return o;
    }();

    // Both ends are included. A picture too small for its margins gives last below first and no
    // call, such as 1 .. 0 for a height of 2. Rows may run at the same time, so fn may write only
    // to its own row.
    template <typename Fn>
    void eachRow (int first, int last, int width, Fn&& fn)
    {
        if (last < first)
            return;
        parallelRows (last - first + 1, width, [&] (int begin, int end)
                      {
            for (int i = begin; i < end; ++i)
                fn (first + i); });
    }

    // The edge direction (row step a, column step b) of the gradient test: from the ratio
    // of the centroid's y and x sums.
    inline void gradientDirection (int xs, int ys, int& a, int& b) noexcept
    {
        // A zero xs cannot be divided by; the large ratio sends it to the row step.
        float z = xs == 0 ? 1000000.0f : (float) ys / (float) xs;
        int sign = 1;
        if (z < 0.0f)
        {
            z = -z;
            sign = -1;
        }

        // Ratios from 0.5 to 2 count as diagonal: xs = 100 and ys = -80 give -0.8, hence a = -1
        // and b = 1, up and to the right.
        if (z < 0.5f)
        {
            a = 0;
            b = 1;
        }
        else if (z > 2.0f)
        {
            a = 1;
            b = 0;
        }
        else
        {
            a = sign > 0 ? 1 : -1;
            b = 1;
        }
    }

    // The direction of the symmetry test: from the ratio of the x and y sums, the diagonal
    // chosen by the sign of the cross sum.
    inline void symmetryDirection (int xs, int ys, int ws, int& a, int& b) noexcept
    {
        // The callers pass sums of squares, so the ratio has no sign and tells how the similar
        // pixels spread. A vertical line has xs = 0, gives 0 and steps across the columns.
        const float z = ys == 0 ? 1000000.0f : (float) xs / (float) ys;
        if (z < 0.5f)
        {
            a = 0;
            b = 1;
        }
        else if (z > 2.0f)
        {
            a = 1;
            b = 0;
        }
        else
        {
            // A positive cross sum means that the similar pixels run from top left to bottom
            // right, so the step takes the other diagonal.
            a = ws > 0 ? -1 : 1;
            b = 1;
        }
    }
} // namespace

// Entry k is 100 x exp (-(k / threshold)^2), with the sixth power for form 6, which gives a
// flatter top and a steeper drop. For threshold 20 and form 6 a difference of 10 gives 98, 20
// gives 36 and 30 gives 0.
void susanBrightnessTable (SusanBrightnessTable& table, int threshold, int form)
{
    table.fill (0);
    for (int k = -256; k <= 256; ++k)
    {
        std::uint8_t entry;
        // Without a positive threshold there is no division, and just equal brightness counts as
        // similar.
        if (threshold <= 0)
            entry = k == 0 ? 100 : 0;
        else
        {
            float t = (float) k / (float) threshold;
            t = t * t;
            if (form == 6)
                t = t * t * t;
            entry = (std::uint8_t) (int) (100.0f * (float) std::exp ((double) -t));
        }
        table[(std::size_t) (k + susanTableCentre)] = entry;
    }
}

void susanEdgesSmall (const std::uint8_t* grey, int* response, std::uint8_t* marks, const SusanBrightnessTable& table, int, int width, int height)
{
    if (grey == nullptr || response == nullptr || marks == nullptr || width <= 0 || height <= 0)
        return;

    // A flat area scores n = 900 and gets no response. Beside a straight, strong step three
    // neighbours drop out, so n = 600 and the response is 130.
    constexpr int maxNo = 730;
    const std::size_t w = (std::size_t) width;
    std::memset (response, 0, w * (std::size_t) height * sizeof (int));

    eachRow (1, height - 2, width, [&] (int y)
             {
        const std::uint8_t* up = grey + (std::size_t) (y - 1) * w;
        const std::uint8_t* mid = up + w;
        const std::uint8_t* down = mid + w;
        int* r = response + (std::size_t) y * w;
        for (int x = 1; x < width - 1; ++x)
        {
            // Points at the table's centre shifted by this pixel's brightness, so cp[-v] is the
            // similarity for the difference mid[x] - v. The bytes promote to int before the minus,
            // which makes the index negative.
            const std::uint8_t* cp = table.data() + susanTableCentre + mid[x];
            const int n = 100 + cp[-up[x - 1]] + cp[-up[x]] + cp[-up[x + 1]] + cp[-mid[x - 1]] + cp[-mid[x + 1]]
                          + cp[-down[x - 1]] + cp[-down[x]] + cp[-down[x + 1]];
            if (n <= maxNo)
                r[x] = maxNo - n;
        } });

    // Marking reads only the finished responses.
    eachRow (2, height - 3, width, [&] (int y)
             {
        const std::uint8_t* up = grey + (std::size_t) (y - 1) * w;
        const std::uint8_t* mid = up + w;
        const std::uint8_t* down = mid + w;
        const int* r = response + (std::size_t) y * w;
        // One pixel further in than the responses, so the neighbours compared below had theirs
        // computed.
        for (int x = 2; x < width - 2; ++x)
        {
            const int m = r[x];
            if (m <= 0)
                continue;

            const int n = maxNo - m;
            const std::uint8_t* cp = table.data() + susanTableCentre + mid[x];
            const int tl = cp[-up[x - 1]], t = cp[-up[x]], tr = cp[-up[x + 1]];
            const int l = cp[-mid[x - 1]], rt = cp[-mid[x + 1]];
            const int bl = cp[-down[x - 1]], b = cp[-down[x]], br = cp[-down[x + 1]];
            int a = 0, c = 0;
            bool symmetry = true;
            std::uint8_t kind = 2;

            if (n > 250)
            {
                const int xs = (tr + rt + br) - (tl + l + bl);
                const int ys = (bl + b + br) - (tl + t + tr);
                const float z = std::sqrt ((float) (xs * xs + ys * ys));
                // z / n is the distance of the similar pixels' centroid from the centre. A strong
                // vertical step has z = 300 against 0.4 x 600 = 240 and passes; a vertical line
                // one pixel wide has z = 0 and goes to the symmetry test.
                if (z > 0.4 * (float) n)
                {
                    symmetry = false;
                    kind = 1;
                    gradientDirection (xs, ys, a, c);
                }
            }

            if (symmetry)
            {
                // Steps are -1, 0 or 1 here, so squaring them just leaves out the middle column
                // for xs and the middle row for ys.
                const int xs = tl + tr + l + rt + bl + br;
                const int ys = tl + t + tr + bl + b + br;
                const int ws = tl + br - tr - bl;
                symmetryDirection (xs, ys, ws, a, c);
            }

            // Strict on one side only: both pixels beside a step respond with 130, and this marks
            // one of the equal pair. Strict on both sides would mark neither, and >= on both would
            // give a double line.
            if (m > response[(std::size_t) (y + a) * w + (std::size_t) (x + c)] && m >= response[(std::size_t) (y - a) * w + (std::size_t) (x - c)])
                marks[(std::size_t) y * w + (std::size_t) x] = kind;
        } });
}

// The same two passes as susanEdgesSmall on the 36 pixel circle. A flat area reaches n = 3700, and
// a pixel responds when its n lies below geometricThreshold.
void susanEdges (const std::uint8_t* grey, int* response, std::uint8_t* marks, const SusanBrightnessTable& table, int geometricThreshold, int width, int height)
{
    if (grey == nullptr || response == nullptr || marks == nullptr || width <= 0 || height <= 0)
        return;

    const int maxNo = geometricThreshold;
    const std::size_t w = (std::size_t) width;
    std::memset (response, 0, w * (std::size_t) height * sizeof (int));

    std::array<std::ptrdiff_t, circleSize> at {};
    // Offsets for this width, so the inner loops add one number for each circle pixel.
    for (std::size_t i = 0; i < circleSize; ++i)
        at[i] = (std::ptrdiff_t) circle[i].dy * (std::ptrdiff_t) width + circle[i].dx;

    eachRow (3, height - 4, width, [&] (int y)
             {
        const std::uint8_t* row = grey + (std::size_t) y * w;
        int* r = response + (std::size_t) y * w;
        // The margin of 3 is the circle's radius; without it p[at[i]] would wrap into a
        // neighbouring row or leave the picture.
        for (int x = 3; x < width - 3; ++x)
        {
            const std::uint8_t* p = row + x;
            const std::uint8_t* cp = table.data() + susanTableCentre + *p;
            int n = 100;
            for (std::size_t i = 0; i < circleSize; ++i)
                n += cp[-p[at[i]]];
            if (n <= maxNo)
                r[x] = maxNo - n;
        } });

    eachRow (4, height - 5, width, [&] (int y)
             {
        const std::uint8_t* row = grey + (std::size_t) y * w;
        const int* r = response + (std::size_t) y * w;
        for (int x = 4; x < width - 4; ++x)
        {
            const int m = r[x];
            if (m <= 0)
                continue;

            const int n = maxNo - m;
            const std::uint8_t* p = row + x;
            const std::uint8_t* cp = table.data() + susanTableCentre + *p;
            int a = 0, c = 0;
            bool symmetry = true;
            std::uint8_t kind = 2;

            if (n > 600)
            {
                int xs = 0, ys = 0;
                for (std::size_t i = 0; i < circleSize; ++i)
                {
                    const int v = cp[-p[at[i]]];
                    xs += circle[i].dx * v;
                    ys += circle[i].dy * v;
                }
                const float z = std::sqrt ((float) (xs * xs + ys * ys));
                // The centroid must lie more than 0.9 pixels from the centre to count as a
                // gradient.
                if (z > 0.9 * (float) n)
                {
                    symmetry = false;
                    kind = 1;
                    gradientDirection (xs, ys, a, c);
                }
            }

            if (symmetry)
            {
                int xs = 0, ys = 0, ws = 0;
                for (std::size_t i = 0; i < circleSize; ++i)
                {
                    const int v = cp[-p[at[i]]];
                    // Squared offsets ignore the side a pixel lies on, so xs and ys measure
                    // spread, and ws measures its tilt.
                    xs += circle[i].dx * circle[i].dx * v;
                    ys += circle[i].dy * circle[i].dy * v;
                    ws += circle[i].dx * circle[i].dy * v;
                }
                symmetryDirection (xs, ys, ws, a, c);
            }

            const auto at2 = [&] (int dy, int dx) { return response[(std::size_t) (y + dy) * w + (std::size_t) (x + dx)]; };
            // The ridge must also hold two steps out. From the margin of 4 that reaches row or
            // column 2, where the responses are still the zeros of the memset.
            if (m > at2 (a, c) && m >= at2 (-a, -c) && m > at2 (2 * a, 2 * c) && m >= at2 (-2 * a, -2 * c))
                marks[(std::size_t) y * w + (std::size_t) x] = kind;
        } });
}

// Walks the marks in reading order on one thread and edits them in place, so later points see
// earlier changes. The number of marked neighbours picks the case: 0 drops the point, 1 extends
// the line, 2 straightens it, more than 2 thins it. Some changes set i and j back to look again at
// points already passed.
void susanThin (const int* response, std::uint8_t* marks, int width, int height)
{
    if (response == nullptr || marks == nullptr || width < 9 || height < 9)
        return;

    const std::ptrdiff_t w = width;
    const auto mark = [&] (int y, int x) -> std::uint8_t&
    { return marks[(std::ptrdiff_t) y * w + x]; };
    const auto edge = [&] (int y, int x) -> int
    { return isEdge (mark (y, x)) ? 1 : 0; };
    const auto resp = [&] (int y, int x)
    { return response[(std::ptrdiff_t) y * w + x]; };

    // Step-backs revisit a few pixels each; this bound is far above what any picture
    // needs and only keeps a pathological input from scanning for ever.
    std::int64_t budget = 64 * (std::int64_t) width * (std::int64_t) height;

    // The margin keeps reads two cells away inside the picture, also after a step back, which is
    // clamped to 4.
    for (int i = 4; i < height - 4; ++i)
        for (int j = 4; j < width - 4; ++j)
        {
            if (! isEdge (mark (i, j)))
                continue;
            if (--budget < 0)
                return;

            const int centre = resp (i, j);
            // Counted once for each visit. The cases exclude one another, so a case that moves i
            // and j is not followed by another using the moved position.
            const int n = edge (i - 1, j - 1) + edge (i - 1, j) + edge (i - 1, j + 1) + edge (i, j - 1) + edge (i, j + 1)
                          + edge (i + 1, j - 1) + edge (i + 1, j) + edge (i + 1, j + 1);

            if (n == 0)
                mark (i, j) = noEdge;

            if (n == 1 && mark (i, j) < 6)
            {
                // Extend the end point away from its one neighbour: weights by the distance
                // around the ring of eight from that neighbour.
                int l[9] = { resp (i - 1, j - 1), resp (i - 1, j), resp (i - 1, j + 1), resp (i, j - 1), 0, resp (i, j + 1), resp (i + 1, j - 1), resp (i + 1, j), resp (i + 1, j + 1) };
                // Cells are 3 x row + column, walked clockwise from the top left. With the
                // neighbour at the left (cell 3, place 7), the right cell (5, place 3) lies 4 away
                // and weighs 4, the right corners 3, top and bottom 2, and the rest 0.
                static constexpr int ring[8] = { 0, 1, 2, 5, 8, 7, 6, 3 };
                static constexpr int weightAt[5] = { 0, 0, 2, 3, 4 };

                int existing = 0;
                // n == 1 guarantees a hit, so existing ends below 8.
                while (existing < 8)
                {
                    const int cell = ring[existing];
                    if (edge (i - 1 + cell / 3, j - 1 + cell % 3))
                        break;
                    ++existing;
                }
                for (int k = 0; k < 8; ++k)
                {
                    const int around = std::abs (k - existing);
                    l[ring[k]] *= weightAt[std::min (around, 8 - around)];
                }

                // Ties go to the first cell in reading order. With no positive weighted response
                // the line ends here.
                int best = 0, a = 0, b = 0;
                for (int y = 0; y < 3; ++y)
                    for (int x = 0; x < 3; ++x)
                        if (l[3 * y + x] > best)
                        {
                            best = l[3 * y + x];
                            a = y;
                            b = x;
                        }

                if (best > 0)
                {
                    const std::uint8_t own = mark (i, j);
                    // Counts the added points 4, 5, 6. A mark of 6 is not extended again, so a
                    // line grows by at most three points in a row.
                    mark (i + a - 1, j + b - 1) = own < 4 ? 4 : (std::uint8_t) (own + 1);
                    // True for the row above and the left cell, which the scan has already passed.
                    // j is set one short because the loop's ++j follows.
                    if (a + a + b < 3)
                    {
                        i = std::max (i + a - 1, 4);
                        j = std::max (j + b - 2, 4);
                    }
                }
            }

            if (n == 2)
            {
                const int c00 = edge (i - 1, j - 1), c02 = edge (i - 1, j + 1), c20 = edge (i + 1, j - 1), c22 = edge (i + 1, j + 1);
                // Holds for two corners on the same side of the square, not for opposite ones.
                if (c00 + c02 + c20 + c22 == 2 && ((c00 | c22) & (c02 | c20)) != 0)
                {
                    // Move a point back into the line between two corners.
                    int x, y;
                    // Picks the cell between the corners: top left with top right gives y = -1,
                    // top left with bottom left gives x = -1.
                    if (c00)
                    {
                        x = c02 ? 0 : -1;
                        y = c02 ? -1 : 0;
                    }
                    else
                    {
                        x = c02 ? 1 : 0;
                        y = c02 ? 0 : 1;
                    }

                    const int candidate = resp (i + y, j + x);
                    // The new place may have a weaker response, but it must exceed 0.7 of this
                    // one. The test for 0 avoids the division.
                    const bool stronger = centre != 0 ? (float) candidate / (float) centre > 0.7f : candidate > 0;
                    if (stronger)
                    {
                        // The three cells beyond the new point must be empty, or the move would
                        // join the line to another.
                        const bool clear = x == 0 ? ! edge (i + 2 * y, j) && ! edge (i + 2 * y, j - 1) && ! edge (i + 2 * y, j + 1)
                                                  : ! edge (i, j + 2 * x) && ! edge (i + 1, j + 2 * x) && ! edge (i - 1, j + 2 * x);
                        if (clear)
                        {
                            mark (i, j) = noEdge;
                            mark (i + y, j + x) = 3;
                        }
                    }
                }
                else
                {
                    const int e01 = edge (i - 1, j), e12 = edge (i, j + 1), e21 = edge (i + 1, j), e10 = edge (i, j - 1);
                    const bool goesOn = ((e01 & (edge (i - 2, j - 1) | edge (i - 2, j + 1)))
                                         | (e10 & (edge (i - 1, j - 2) | edge (i + 1, j - 2)))
                                         | (e12 & (edge (i - 1, j + 2) | edge (i + 1, j + 2)))
                                         | (e21 & (edge (i + 2, j - 1) | edge (i + 2, j + 1))))
                                        != 0;
                    // One horizontal and one vertical neighbour touch diagonally, so the corner
                    // between them can go without a gap. One of them must also lead on past this
                    // point.
                    if (e01 + e12 + e21 + e10 == 2 && ((e10 | e12) & (e01 | e21)) != 0 && goesOn)
                    {
                        // An odd right angle.
                        mark (i, j) = noEdge;
                        // With the ++j to come, the scan resumes at the upper left neighbour,
                        // because the removal changed the counts around it.
                        i = std::max (i - 1, 4);
                        j = std::max (j - 2, 4);
                    }
                }
            }

            if (n > 2)
            {
                const int e01 = edge (i - 1, j), e12 = edge (i, j + 1), e21 = edge (i + 1, j), e10 = edge (i, j - 1);
                if (e01 + e12 + e21 + e10 > 1)
                {
                    const int p1 = edge (i - 1, j - 1) | e01, p2 = edge (i - 1, j + 1) | e12;
                    const int p3 = edge (i + 1, j + 1) | e21, p4 = edge (i + 1, j - 1) | e10;
                    // Counts the separate groups the neighbours form. Top, top right and right
                    // give 2 - 1 = 1, so the point can go; left, bottom left and right give 2, and
                    // the point stays as their bridge.
                    if ((p1 + p2 + p3 + p4) - ((e01 & p2) + (e12 & p3) + (e21 & p4) + (e10 & p1)) < 2)
                    {
                        mark (i, j) = noEdge;
                        i = std::max (i - 1, 4);
                        j = std::max (j - 2, 4);
                    }
                }
            }
        }
}

void susanDrawEdges (std::uint8_t* grey, const std::uint8_t* marks, int width, int height, int mode)
{
    if (grey == nullptr || marks == nullptr || width <= 0 || height <= 0)
        return;

    const std::size_t w = (std::size_t) width;

    // Edge points never lie on the outermost rows and columns; any that do are drawn
    // without their neighbourhood.
    if (mode == 0)
        for (int y = 1; y < height - 1; ++y)
            for (int x = 1; x < width - 1; ++x)
                if (isEdge (marks[(std::size_t) y * w + (std::size_t) x]))
                    for (int dy = -1; dy <= 1; ++dy)
                    {
                        // Each point writes to three rows, so this pass is not split by rows.
                        std::uint8_t* row = grey + (std::size_t) (y + dy) * w;
                        row[x - 1] = row[x] = row[x + 1] = 255;
                    }

    eachRow (0, height - 1, width, [&] (int y)
             {
        // Black follows after the white squares are finished; drawn together, the square of one
        // point would cover the points next to it.
        const std::uint8_t* m = marks + (std::size_t) y * w;
        std::uint8_t* g = grey + (std::size_t) y * w;
        for (int x = 0; x < width; ++x)
            if (isEdge (m[x]))
                g[x] = 0; });
}

void susanEdgeDrawing (SxImageAlphaByte* mask)
{
    if (mask == nullptr || mask->isEmpty())
        return;

    const int w = mask->getWidth(), h = mask->getHeight();
    SusanBrightnessTable table;
    susanBrightnessTable (table, 20, 6);

    std::vector<int> response (mask->getNumPixels(), 0);
    // The fill value matters: zeros would count as edges in every place the detector leaves alone.
    std::vector<std::uint8_t> marks (mask->getNumPixels(), noEdge);
    susanEdgesSmall (mask->getData(), response.data(), marks.data(), table, 2650, w, h);
    susanThin (response.data(), marks.data(), w, h);
    // The detector has finished reading the mask, so it can be wiped here. On white the squares of
    // mode 0 leave no trace, and black lines remain.
    mask->fill (255);
    susanDrawEdges (mask->getData(), marks.data(), w, h, 0);
}

} // namespace corvane

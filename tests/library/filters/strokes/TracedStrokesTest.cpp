/*
 * Checks the road from traced curves to strokes: the clean-up of a curve list, then sketch strokes
 * in one and two passes, strokes around a mask and strokes around a band of mask values. Helpers
 * build pictures and masks whose edges are known, an extraction fills a stroke vector, and the
 * tests hold positions, colours and counts against those edges. The strokes are jittered yet must
 * repeat exactly from run to run and on any thread count, so whole results can be compared point
 * by point.
 */
#include "library/filters/strokes/TracedStrokes.h"

#include "../FilterTestSupport.h"
#include "platform/CpuCount.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace corvane::test;

constexpr SxRgbaPixel white { 255, 255, 255, 255 };
constexpr SxRgbaPixel lightGrey { 255, 200, 200, 200 };

// Light grey with a dark square from (x0, y0) to (x1, y1), inclusive. (The dodged copy
// of a white ground is black, whose contour drawing is all line.)
Picture squarePicture (int width, int height, int x0, int y0, int x1, int y1)
{
    auto p = solidPicture (width, height, lightGrey);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            p->setPixel ({ 255, 20, 30, 40 }, x, y);
    return p;
}

Mask rectangleMask (int width, int height, int x0, int y0, int x1, int y1, std::uint8_t value)
{
    auto m = std::make_unique<SxImageAlphaByte> (width, height);
    m->fillRect ((float) x0, (float) y0, (float) x1, (float) y1, value);
    return m;
}

// Exact float comparison in list order, so the same strokes in another order count as different.
// Only colour and point positions are compared; opacity, diameter and point weights are not.
bool sameStrokes (const std::vector<SxStroke>& a, const std::vector<SxStroke>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        // The line sizes must match before the loop below indexes both lines with the same j.
        if (a[i].mLine.size() != b[i].mLine.size() || a[i].getColor() != b[i].getColor())
            return false;
        for (std::size_t j = 0; j < a[i].mLine.size(); ++j)
            if (a[i].mLine[j].x != b[i].mLine[j].x || a[i].mLine[j].y != b[i].mLine[j].y)
                return false;
    }
    return true;
}

// An open curve through the points, handles on the anchors.
std::unique_ptr<SxBezierCurve> polyline (std::initializer_list<SxPathPoint> points)
{
    auto curve = std::make_unique<SxBezierCurve>();
    for (const auto& p : points)
        curve->points.emplace_back (p, p, p);
    return curve;
}

} // namespace

TEST (TracedStrokes, CleanUpStepsAreSkippedAtZero)
{
    // Builds a fresh list for each case, since cleanUpCurves changes the list and its curves in
    // place.
    const auto make = []
    {
        corvane::CurveList curves;
        curves.push_back (polyline ({ { 0, 0 }, { 10, 0 }, { 10.5f, 0 }, { 20, 0 } })); // 20 long
        curves.push_back (polyline ({ { 0, 5 }, { 40, 5 } })); // 40 long
        return curves;
    };

    struct Case
    {
        float simplify, smoothing, minimum;
        std::size_t curves, anchorsOfFirst;
    };
    // Each step is tried alone by leaving the other two at zero. In the second row the anchor at
    // 10.5 lies 0.5 from its neighbour, under the limit of 1, so four anchors become three. In the
    // third the 20-long curve goes and the 40-long one moves to the front, hence two anchors. The
    // last row's minimum of 19 is just under 20, so both curves stay.
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f, 2, 4 }, // nothing changes
        { 1.0f, 0.0f, 0.0f, 2, 3 }, // the close anchor merged
        { 0.0f, 0.0f, 20.0f, 1, 2 }, // a curve as long as the minimum is dropped
        { 0.0f, 0.0f, 100.0f, 0, 0 }, // longer than every curve: none left
        { 0.0f, 0.5f, 19.0f, 2, 4 },
    };

    for (const auto& c : cases)
    {
        auto curves = make();
        corvane::cleanUpCurves (curves, c.simplify, c.smoothing, c.minimum);
        ASSERT_EQ (curves.size(), c.curves) << c.simplify << " " << c.smoothing << " " << c.minimum;
        // The row with minimum 100 leaves no curve to index.
        if (! curves.empty())
        {
            EXPECT_EQ (curves[0]->points.size(), c.anchorsOfFirst);
        }
    }

    // Smoothing turns the inner handles; without it they stay on the anchors.
    auto curves = make();
    corvane::cleanUpCurves (curves, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ (curves[0]->points[1].mHandle2.x, 10.0f);
    corvane::cleanUpCurves (curves, 0.0f, 0.5f, 0.0f);
    EXPECT_NE (curves[0]->points[1].mHandle2.x, 10.0f);
}

TEST (TracedStrokes, NoForegroundNoStrokes)
{
    std::vector<SxStroke> strokes;
    const auto flat = solidPicture (120, 90, white);
    corvane::extractSketchStrokes (flat.get(), strokes, 0.0f, 0.0f, 0.0f);
    // Light grey here because a white ground would give lines of its own in this pass, as noted at
    // squarePicture. The temporary picture lives until the call returns.
    corvane::extractSketchStrokesTwoPass (solidPicture (120, 90, lightGrey).get(), strokes, 8.0f, 0.0f, 0.0f, 0.0f);

    const SxImageAlphaByte empty (120, 90);
    corvane::extractMaskStrokes (flat.get(), &empty, strokes, 0.0f, 0.0f, 0.0f);
    corvane::extractMaskBandStrokes (flat.get(), &empty, 10, 200, strokes);
    EXPECT_TRUE (strokes.empty());
}

TEST (TracedStrokes, SketchStrokesFollowTheEdgesAndRepeat)
{
    const auto picture = squarePicture (200, 150, 60, 40, 139, 109);
    // Accepts a ring of about 12 pixels either side of the square's edges, which leaves room for
    // the jitter. A point at (60, 70) on the left edge passes; the square's centre near (100, 75)
    // is deep inside and fails.
    const auto nearOutline = [] (SxPathPoint p)
    {
        const bool insideBand = p.x > 48 && p.x < 152 && p.y > 28 && p.y < 122;
        const bool deepInside = p.x > 72 && p.x < 128 && p.y > 52 && p.y < 98;
        return insideBand && ! deepInside;
    };

    for (int pass = 0; pass < 2; ++pass)
    {
        std::vector<SxStroke> first, again;
        const auto run = [&] (std::vector<SxStroke>& out)
        {
            if (pass == 0)
                corvane::extractSketchStrokes (picture.get(), out, 1.0f, 0.5f, 4.0f);
            else
                corvane::extractSketchStrokesTwoPass (picture.get(), out, 8.0f, 1.0f, 0.5f, 4.0f);
        };
        run (first);
        run (again);

        // Two empty results would compare equal and skip the loop below, so strokes must exist
        // first.
        ASSERT_FALSE (first.empty()) << "pass " << pass;
        EXPECT_TRUE (sameStrokes (first, again)) << "pass " << pass;

        for (const auto& s : first)
        {
            ASSERT_FALSE (s.mLine.empty());
            EXPECT_EQ (s.getOpacity(), 1.0f);
            const auto middle = s.mLine[s.mLine.size() / 2];
            EXPECT_TRUE (nearOutline (middle)) << "pass " << pass << " at " << middle.x << ", " << middle.y;
        }
    }
}

TEST (TracedStrokes, SketchCopiesAreJittered)
{
    // Every traced piece comes back as one to ten copies that differ from each other.
    const auto picture = squarePicture (200, 150, 60, 40, 139, 109);
    std::vector<SxStroke> strokes;
    corvane::extractSketchStrokes (picture.get(), strokes, 0.0f, 0.0f, 0.0f);
    // Also keeps size() - 1 below from wrapping around on an empty, unsigned count.
    ASSERT_GE (strokes.size(), 2u);

    std::size_t differing = 0;
    // Compares each stroke's first x with that of the stroke before it; five strokes must give
    // four differences.
    for (std::size_t i = 1; i < strokes.size(); ++i)
        differing += strokes[i].mLine.front().x != strokes[i - 1].mLine.front().x ? 1 : 0;
    EXPECT_EQ (differing, strokes.size() - 1);
}

TEST (TracedStrokes, MaskStrokesReadTheColourInsideThePicture)
{
    // A mask piece along the right edge: the traced outline lies on x = width, which is
    // read from the last column.
    auto picture = solidPicture (80, 60, white);
    for (int y = 0; y < 60; ++y)
        picture->setPixel ({ 255, 9, 99, 199 }, 79, y);
    const auto mask = rectangleMask (80, 60, 30, 10, 79, 49, 255);

    std::vector<SxStroke> strokes;
    corvane::extractMaskStrokes (picture.get(), mask.get(), strokes, 0.0f, 0.0f, 0.0f);
    ASSERT_FALSE (strokes.empty());

    int alongTheEdge = 0;
    for (const auto& s : strokes)
    {
        EXPECT_EQ (s.getOpacity(), 1.0f);
        const auto middle = s.mLine[s.mLine.size() / 2];
        // Columns run from 0 to 79, so a point at x = 80 has no pixel of its own and must still
        // get the painted column's colour, not white. The counter proves that some stroke reached
        // this check.
        if (middle.x >= 79.0f)
        {
            EXPECT_EQ (s.getColor(), SxRgbaPixel (255, 9, 99, 199));
            ++alongTheEdge;
        }
    }
    EXPECT_GT (alongTheEdge, 0);

    // The minimum length drops whole outlines; zero keeps them.
    std::vector<SxStroke> kept, dropped;
    corvane::extractMaskStrokes (picture.get(), mask.get(), kept, 0.0f, 0.0f, 0.0f);
    // The masked rectangle is 50 by 40, an outline of about 180, far below 1000.
    corvane::extractMaskStrokes (picture.get(), mask.get(), dropped, 0.0f, 0.0f, 1000.0f);
    EXPECT_EQ (kept.size(), strokes.size());
    EXPECT_TRUE (dropped.empty());
}

TEST (TracedStrokes, BandStrokesTraceOnlyTheBand)
{
    const auto picture = solidPicture (100, 60, white);
    auto mask = rectangleMask (100, 60, 10, 10, 39, 49, 100);
    mask->fillRect (60.0f, 10.0f, 89.0f, 49.0f, 220);

    std::vector<SxStroke> low, high;
    // The band 90 to 110 holds the left rectangle's 100 but not the right one's 220; 200 to 255
    // does the reverse. The gap between them is centred near x = 50, so every point, jitter
    // included, must stay on its own side.
    corvane::extractMaskBandStrokes (picture.get(), mask.get(), 90, 110, low);
    corvane::extractMaskBandStrokes (picture.get(), mask.get(), 200, 255, high);
    ASSERT_FALSE (low.empty());
    ASSERT_FALSE (high.empty());
    for (const auto& s : low)
        for (const auto& p : s.mLine)
            EXPECT_LT (p.x, 50.0f);
    for (const auto& s : high)
        for (const auto& p : s.mLine)
            EXPECT_GT (p.x, 50.0f);
}

TEST (TracedStrokes, SameStrokesOnAnyNumberOfThreads)
{
    const auto picture = squarePicture (160, 120, 40, 30, 119, 89);
    std::vector<SxStroke> reference;
    {
        // Both overrides end with this block, before the loop sets its own counts.
        const corvane::ScopedRowBandThreadCount one (1);
        const corvane::ScopedCpuCountOverride oneCpu (1);
        corvane::extractSketchStrokes (picture.get(), reference, 1.0f, 0.5f, 2.0f);
        corvane::extractSketchStrokesTwoPass (picture.get(), reference, 6.0f, 1.0f, 0.5f, 2.0f);
    }
    ASSERT_FALSE (reference.empty());

    for (int threads : { 2, 4, 8 })
    {
        const corvane::ScopedRowBandThreadCount count (threads);
        const corvane::ScopedCpuCountOverride cpus (threads);
        std::vector<SxStroke> strokes;
        // The same two calls in the same order as for the reference, because sameStrokes depends
        // on the order: threads may not change which stroke comes first.
        corvane::extractSketchStrokes (picture.get(), strokes, 1.0f, 0.5f, 2.0f);
        corvane::extractSketchStrokesTwoPass (picture.get(), strokes, 6.0f, 1.0f, 0.5f, 2.0f);
        EXPECT_TRUE (sameStrokes (strokes, reference)) << threads << " threads";
    }
}

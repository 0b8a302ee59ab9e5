#include "library/filters/strokes/MaskTracing.h"

#include <gtest/gtest.h>

namespace
{
using corvane::TraceWord;

SxImageAlphaByte maskWithBlock (int width, int height, int x0, int y0, int side, std::uint8_t value)
{
    SxImageAlphaByte mask (width, height);
    mask.fillRect ((float) x0, (float) y0, (float) (x0 + side - 1), (float) (y0 + side - 1), value);
    return mask;
}

std::size_t traceCount (const SxImageAlphaByte& mask, int turdSize, int low, int high)
{
    std::vector<std::unique_ptr<SxBezierCurve>> curves;
    corvane::traceMaskToCurves (curves, &mask, turdSize, low, high);
    return curves.size();
}

} // namespace

TEST (MaskTracing, PacksSixtyFourPixelsToAWord)
{
    SxImageAlphaByte narrow (33, 2), wide (65, 3);
    narrow.setValue (255, 0, 0);
    narrow.setValue (255, 32, 1);
    wide.setValue (255, 64, 2);
    wide.setValue (255, 63, 2);
    wide.setValue (255, 1, 1);

    const auto a = corvane::packMaskForTrace (narrow, -1, -1);
    ASSERT_NE (a.words, nullptr);
    EXPECT_EQ (a.wordsPerLine, 1);
    const TraceWord top = TraceWord (1) << 63;
    EXPECT_EQ (a.words[0], top);
    EXPECT_EQ (a.words[1], top >> 32);

    const auto b = corvane::packMaskForTrace (wide, -1, -1);
    ASSERT_NE (b.words, nullptr);
    EXPECT_EQ (b.wordsPerLine, 2);
    EXPECT_EQ (b.words[0], 0u);
    EXPECT_EQ (b.words[1], 0u);
    EXPECT_EQ (b.words[2], top >> 1);
    EXPECT_EQ (b.words[3], 0u); // bits past the width stay clear
    EXPECT_EQ (b.words[4], TraceWord (1));
    EXPECT_EQ (b.words[5], top);

    EXPECT_EQ (corvane::packMaskForTrace (SxImageAlphaByte(), -1, -1).words, nullptr);
}

TEST (MaskTracing, ForegroundBand)
{
    struct Case
    {
        std::uint8_t value;
        int low, high;
        bool foreground;
    };
    const Case cases[] = {
        { 76, -1, -1, true },
        { 75, -1, -1, false },
        { 255, -1, -1, true },
        { 100, 100, 200, true },
        { 200, 100, 200, true },
        { 99, 100, 200, false },
        { 201, 100, 200, false },
        { 76, 100, 200, false },
        { 255, 100, 200, false },
    };

    for (const auto& c : cases)
    {
        const auto mask = maskWithBlock (30, 30, 5, 5, 12, c.value);
        EXPECT_EQ (traceCount (mask, 0, c.low, c.high), c.foreground ? 1u : 0u) << (int) c.value << " in " << c.low << ".." << c.high;
        const auto packed = corvane::packMaskForTrace (mask, c.low, c.high);
        EXPECT_EQ (packed.words[5] != 0, c.foreground);
    }
}

TEST (MaskTracing, SquaresRingsAndSpecks)
{
    const SxImageAlphaByte empty (40, 40);
    EXPECT_EQ (traceCount (empty, 10, -1, -1), 0u);
    std::vector<SxBezierCurve> none;
    corvane::traceMaskToCurveList (none, &empty, 10, -1, -1);
    EXPECT_TRUE (none.empty());
    EXPECT_EQ (traceCount (SxImageAlphaByte(), 10, -1, -1), 0u);

    // A filled square traces as four corners: the open curve repeats the start point
    // and doubles every corner, the closed one has an anchor at each segment end.
    const auto square = maskWithBlock (40, 40, 10, 10, 20, 255);
    std::vector<std::unique_ptr<SxBezierCurve>> open;
    corvane::traceMaskToCurves (open, &square, 10, -1, -1);
    ASSERT_EQ (open.size(), 1u);
    EXPECT_TRUE (open[0]->positivePath);
    EXPECT_FALSE (open[0]->closed);
    ASSERT_EQ (open[0]->points.size(), 9u);
    EXPECT_EQ (open[0]->points[0].mAnchor.x, open[0]->points[8].mAnchor.x);
    EXPECT_EQ (open[0]->points[0].mAnchor.y, open[0]->points[8].mAnchor.y);

    std::vector<SxBezierCurve> closed;
    corvane::traceMaskToCurveList (closed, &square, 10, -1, -1);
    ASSERT_EQ (closed.size(), 1u);
    EXPECT_TRUE (closed[0].closed);
    ASSERT_EQ (closed[0].points.size(), 4u);
    for (const auto& p : closed[0].points)
    {
        // Anchors at the side midpoints, incoming handles on the corners, in mask
        // coordinates (not flipped).
        const auto onSide = [] (float v)
        { return v == 10.0f || v == 30.0f; };
        EXPECT_TRUE ((onSide (p.mAnchor.x) && p.mAnchor.y == 20.0f) || (onSide (p.mAnchor.y) && p.mAnchor.x == 20.0f))
            << p.mAnchor.x << ", " << p.mAnchor.y;
        EXPECT_TRUE (onSide (p.mHandle1.x) && onSide (p.mHandle1.y)) << p.mHandle1.x << ", " << p.mHandle1.y;
    }

    // A ring: the outer boundary, then the hole.
    auto ring = maskWithBlock (40, 40, 5, 5, 30, 255);
    ring.fillRect (15.0f, 15.0f, 24.0f, 24.0f, 0);
    std::vector<std::unique_ptr<SxBezierCurve>> ringCurves;
    corvane::traceMaskToCurves (ringCurves, &ring, 10, -1, -1);
    ASSERT_EQ (ringCurves.size(), 2u);
    EXPECT_TRUE (ringCurves[0]->positivePath);
    EXPECT_FALSE (ringCurves[1]->positivePath);

    // The list marks the last path positive whatever its sign.
    std::vector<SxBezierCurve> ringList;
    corvane::traceMaskToCurveList (ringList, &ring, 10, -1, -1);
    ASSERT_EQ (ringList.size(), 2u);
    EXPECT_TRUE (ringList[1].positivePath);

    // A 2 x 2 dot is below turd size 10 and above 0.
    const auto dot = maskWithBlock (20, 20, 8, 8, 2, 255);
    EXPECT_EQ (traceCount (dot, 10, -1, -1), 0u);
    EXPECT_EQ (traceCount (dot, 0, -1, -1), 1u);

    // Output lists are appended to.
    corvane::traceMaskToCurves (open, &square, 10, -1, -1);
    EXPECT_EQ (open.size(), 2u);
}

TEST (MaskTracing, RedrawFillsTheTracedShapes)
{
    // A block above a ring: potrace lists the lower shapes first (its y axis points up),
    // so the hole follows its outer boundary and is cut out again; the last path counts
    // as positive whatever its sign.
    auto shapes = maskWithBlock (40, 60, 5, 25, 30, 255);
    shapes.fillRect (15.0f, 35.0f, 24.0f, 44.0f, 0);
    shapes.fillRect (10.0f, 2.0f, 19.0f, 11.0f, 255);

    std::vector<SxBezierCurve> list;
    corvane::traceMaskToCurveList (list, &shapes, 10, -1, -1);
    ASSERT_EQ (list.size(), 3u);
    EXPECT_FALSE (list[1].positivePath);
    EXPECT_TRUE (list[2].positivePath);

    SxImageAlphaByte redrawn (40, 60);
    corvane::redrawMaskFromTrace (&shapes, &redrawn, 10, -1, -1, 0.0f);
    EXPECT_EQ (redrawn.getValue (8, 40), 255); // in the ring
    EXPECT_EQ (redrawn.getValue (20, 40), 0); // the hole
    EXPECT_EQ (redrawn.getValue (15, 6), 255); // the block
    EXPECT_EQ (redrawn.getValue (1, 1), 0); // outside

    // A ring alone: its hole is the last path, so it is filled.
    auto ring = maskWithBlock (40, 40, 5, 5, 30, 255);
    ring.fillRect (15.0f, 15.0f, 24.0f, 24.0f, 0);
    SxImageAlphaByte filled (40, 40);
    corvane::redrawMaskFromTrace (&ring, &filled, 10, -1, -1, 0.0f);
    EXPECT_EQ (filled.getValue (20, 20), 255);

    // The destination is not cleared first; a smaller one is clipped.
    const auto block = maskWithBlock (40, 40, 5, 5, 30, 255);
    SxImageAlphaByte marked (30, 25);
    marked.setValue (77, 1, 1);
    corvane::redrawMaskFromTrace (&block, &marked, 10, -1, -1, 0.5f);
    EXPECT_EQ (marked.getValue (1, 1), 77);
    EXPECT_EQ (marked.getValue (20, 20), 255);
}

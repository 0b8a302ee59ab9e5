/*
 * Checks an edge detector stage by stage and then as a whole. A table turns brightness differences
 * into likeness scores, susanEdges sums them around each pixel into responses and marks, susanThin
 * cleans the marks, and susanDrawEdges paints them, while susanEdgeDrawing goes from a mask to a
 * finished drawing in place. In the mark buffers 100 means no edge, and the tests fill them with
 * it before the first call. The inputs are flat areas, vertical steps and hand-placed marks whose
 * results can be counted by hand.
 */
#include "library/filters/SusanEdges.h"

#include "FilterTestSupport.h"

#include <cmath>

using namespace corvane;
using namespace corvane::test;

namespace
{
// Columns left of stepColumn stay 0, and those from it to the right border become 255. fillRect
// includes its far edges, hence w - 1 and h - 1.
Mask verticalStep (int w, int h, int stepColumn)
{
    auto m = std::make_unique<SxImageAlphaByte> (w, h);
    m->fillRect ((float) stepColumn, 0.0f, (float) (w - 1), (float) (h - 1), 255);
    return m;
}

// Differences can be negative, so the table is indexed from its centre. The tests use k from -256
// to 256.
int tableAt (const SusanBrightnessTable& t, int k)
{
    return t[(std::size_t) (k + susanTableCentre)];
}
} // namespace

TEST (SusanEdges, BrightnessTables)
{
    SusanBrightnessTable t;
    susanBrightnessTable (t, 20, 6);
    struct Case
    {
        int k, expected;
    };
    // The values follow 100 * exp (-(k / 20)^6), truncated: k = 10 gives 98.4 and so 98, k = 20
    // gives 36.8 and so 36. The sign of k makes no difference.
    for (const Case c : { Case { 0, 100 }, { 10, 98 }, { -10, 98 }, { 20, 36 }, { -20, 36 }, { 30, 0 }, { -30, 0 }, { 256, 0 }, { -256, 0 } })
        EXPECT_EQ (tableAt (t, c.k), c.expected) << c.k;

    susanBrightnessTable (t, 20, 2);
    // A power of 2 falls off more gently: 40 still scores 100 * exp (-4) = 1.8, cut to 1, where
    // the power of 6 is already at 0 by 30.
    for (const Case c : { Case { 0, 100 }, { 10, 77 }, { -20, 36 }, { 40, 1 }, { 60, 0 } })
        EXPECT_EQ (tableAt (t, c.k), c.expected) << c.k;

    // No threshold: only equal values are alike.
    susanBrightnessTable (t, 0, 6);
    // The formula would divide 0 by 0 here, so the entry for equal values needs a defined result
    // of 100.
    EXPECT_EQ (tableAt (t, 0), 100);
    EXPECT_EQ (tableAt (t, 1), 0);
}

TEST (SusanEdges, FlatStepAndSmallMasks)
{
    SxImageAlphaByte flat (30, 20);
    flat.fill (128);
    susanEdgeDrawing (&flat);
    for (std::size_t i = 0; i < flat.getNumPixels(); ++i)
        ASSERT_EQ (flat.getData()[i], 255);

    // One black line along the step, on its bright side, wherever a 3 x 3 window fits
    // two pixels from the border.
    const int w = 24, h = 16, step = 10;
    auto m = verticalStep (w, h, step);
    susanEdgeDrawing (m.get());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const bool line = x == step && y >= 2 && y <= h - 3;
            ASSERT_EQ (m->getValue (x, y), line ? 0 : 255) << x << "," << y;
        }

    // Every size has a side of at most 4, which leaves no pixel two steps away from both borders,
    // so even random content must give a blank drawing.
    for (auto [sw, sh] : { std::pair { 1, 1 }, { 1, 9 }, { 9, 1 }, { 3, 3 }, { 4, 4 }, { 4, 12 }, { 12, 4 } })
    {
        auto small = randomMask (sw, sh, 4);

        // The circular mask's steps stay inside small masks too.
        SusanBrightnessTable t;
        susanBrightnessTable (t, 20, 6);
        std::vector<int> response (small->getNumPixels());
        std::vector<std::uint8_t> marks (small->getNumPixels(), 100);
        // Nothing is asserted about these two results. The calls have to complete on buffers of
        // exactly sw * sh entries.
        susanEdges (small->getData(), response.data(), marks.data(), t, 2650, sw, sh);
        susanThin (response.data(), marks.data(), sw, sh);

        susanEdgeDrawing (small.get());
        for (std::size_t i = 0; i < small->getNumPixels(); ++i)
            ASSERT_EQ (small->getData()[i], 255) << sw << "x" << sh;
    }
}

TEST (SusanEdges, CircularMaskMarksTheStep)
{
    const int w = 24, h = 18, step = 11;
    auto m = verticalStep (w, h, step);
    SusanBrightnessTable t;
    susanBrightnessTable (t, 20, 6);
    // The -1 shows that susanEdges writes every response itself, including the 0 in the border it
    // does not examine.
    std::vector<int> response ((std::size_t) (w * h), -1);
    std::vector<std::uint8_t> marks ((std::size_t) (w * h), 100);
    susanEdges (m->getData(), response.data(), marks.data(), t, 2650, w, h);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const std::size_t i = (std::size_t) (y * w + x);
            // 15 of the 36 neighbours differ beside the step: 100 + 21 x 100 = 2200.
            const bool inside = y >= 3 && y < h - 3 && x >= 3 && x < w - 3;
            // The response is the threshold minus the sum, 2650 - 2200 = 450. One column further
            // out only 8 neighbours differ, the sum is 2900, and the response is 0.
            ASSERT_EQ (response[i], inside && (x == step - 1 || x == step) ? 450 : 0) << x << "," << y;
            // Both columns beside the step respond equally, but only the bright one is marked, and
            // the marks start one row further in than the responses.
            ASSERT_EQ (marks[i], x == step && y >= 4 && y < h - 4 ? 1 : 100) << x << "," << y;
        }

    // With a geometric threshold below every sum nothing responds.
    susanEdges (m->getData(), response.data(), marks.data(), t, 100, w, h);
    EXPECT_TRUE (std::all_of (response.begin(), response.end(), [] (int r)
                              { return r == 0; }));
}

TEST (SusanEdges, ThinningRemovesLoneMarksAndExtendsEnds)
{
    const int w = 30, h = 20;
    std::vector<int> response ((std::size_t) (w * h), 0);
    std::vector<std::uint8_t> marks ((std::size_t) (w * h), 100);
    const auto at = [w] (int x, int y)
    { return (std::size_t) (y * w + x); };

    // A lone edge point goes.
    marks[at (20, 15)] = 2;
    response[at (20, 15)] = 80;

    // A line of marks along row 8 that ends at column 10 while the response runs on to
    // column 20: the end is extended three times (marks 4, 5, 6), then extension stops.
    for (int x = 4; x <= 20; ++x)
        response[at (x, 8)] = 50;
    for (int x = 4; x <= 10; ++x)
        marks[at (x, 8)] = 1;

    susanThin (response.data(), marks.data(), w, h);

    EXPECT_EQ (marks[at (20, 15)], 100);
    for (int x = 4; x <= 10; ++x)
        EXPECT_EQ (marks[at (x, 8)], 1) << x;
    EXPECT_EQ (marks[at (11, 8)], 4);
    EXPECT_EQ (marks[at (12, 8)], 5);
    EXPECT_EQ (marks[at (13, 8)], 6);
    // The response here is still 50, so it is the mark having reached 6 that ends the extension,
    // not a lack of edge.
    EXPECT_EQ (marks[at (14, 8)], 100);
}

TEST (SusanEdges, DrawingModes)
{
    const int w = 7, h = 6;
    std::vector<std::uint8_t> marks ((std::size_t) (w * h), 100);
    marks[(std::size_t) (2 * w + 3)] = 1;

    for (int mode : { 0, 1 })
    {
        // Drawing changes the picture in place, so each mode starts from a fresh one.
        std::vector<std::uint8_t> grey ((std::size_t) (w * h), 60);
        susanDrawEdges (grey.data(), marks.data(), w, h, mode);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const bool centre = x == 3 && y == 2, around = std::abs (x - 3) <= 1 && std::abs (y - 2) <= 1;
                // Both modes blacken the marked pixel. Mode 0 also whitens its eight neighbours,
                // and the rest keeps its 60.
                const int expected = centre ? 0 : (around && mode == 0 ? 255 : 60);
                ASSERT_EQ (grey[(std::size_t) (y * w + x)], expected) << mode << " " << x << "," << y;
            }
    }
}

TEST (SusanEdges, SameBytesOnAnyNumberOfBands)
{
    SxImageAlphaByte source (330, 240);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 330; ++x)
            source.setValue ((std::uint8_t) (128 + 100 * std::sin (x * 0.11 + std::cos (y * 0.05) * 3.0) * std::cos (y * 0.07)), x, y);

    SxImageAlphaByte reference (&source);
    {
        // The braces end the single-thread setting before the band runs below begin.
        const ScopedSingleThreadRows oneThread;
        susanEdgeDrawing (&reference);
    }
    // Blank drawings would also be equal to each other, so the reference must contain more than
    // 300 black pixels.
    EXPECT_GT (std::count (reference.getData(), reference.getData() + reference.getNumPixels(), 0), 300);

    for (int bands : { 2, 4, 8 })
    {
        const ScopedRowBandThreadCount split (bands);
        SxImageAlphaByte out (&source);
        susanEdgeDrawing (&out);
        EXPECT_TRUE (sameValues (reference, out)) << bands;
    }
}

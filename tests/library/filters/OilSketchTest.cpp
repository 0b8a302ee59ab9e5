/*
 * Checks oilPaintSketch, which paints a picture in place and also hands back a line sketch of it
 * as a mask. oilSketchWorkingSize chooses the size at which this is done, and picture and sketch
 * must still come out at the size of the input. Painted colours are compared with near because the
 * paint step may lose a level or so, whereas runs on different thread counts must agree exactly.
 */
#include "library/filters/OilSketch.h"

#include "FilterTestSupport.h"
#include "platform/CpuCount.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using namespace corvane::test;

// The oil paint's weighted colour means may lose a step to truncation.
bool near (SxRgbaPixel a, SxRgbaPixel b)
{
    // Two steps of slack for each colour channel; alpha gets none.
    const auto close = [] (int u, int v)
    { return std::abs (u - v) <= 2; };
    return a.a == b.a && close (a.r, b.r) && close (a.g, b.g) && close (a.b, b.b);
}

Mask discBrush (int side)
{
    auto brush = std::make_unique<SxImageAlphaByte> (side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            // The centre is side / 2, half a pixel right of and below the true middle. For side 16
            // the distance from column 0 is 8, and 64 < 64 fails, so row 0 and column 0 stay empty
            // while column 15 is used.
            const float dx = (float) x - (float) side / 2.0f, dy = (float) y - (float) side / 2.0f;
            brush->setValue (dx * dx + dy * dy < (float) (side * side) / 4.0f ? 255 : 0, x, y);
        }
    return brush;
}

} // namespace

TEST (OilSketch, WorkingSize)
{
    struct Case
    {
        int width, height;
        bool limit;
        float workWidth, workHeight;
    };
    const Case cases[] = {
        { 3000, 2000, true, 1500, 1000 }, // in double 3000 x 1501 / 3000 would be 1501
        { 1500, 1000, true, 1500, 1000 },
        { 300, 200, true, 1501, 1000 }, // enlarged to the limit
        { 1000, 3000, true, 501, 1503 }, // k follows the width
        { 120, 80, false, 121, 80 },
        { 80, 120, false, 54, 81 },
        { 4000, 1, true, 1501, 1 },
    };

    // Both sides share one factor. For 1000 x 3000 the width 501 gives k = 0.501, and 3000 x 0.501
    // = 1503; for 80 x 120 it is 54 / 80 = 0.675 and 120 x 0.675 = 81. The 4000 x 1 case requires
    // a height of 1 where scaling alone gives less than one pixel.
    for (const auto& c : cases)
    {
        const auto size = corvane::oilSketchWorkingSize (c.width, c.height, c.limit);
        EXPECT_EQ (size.x, c.workWidth) << c.width << " x " << c.height << " " << c.limit;
        EXPECT_EQ (size.y, c.workHeight) << c.width << " x " << c.height << " " << c.limit;
    }
}

TEST (OilSketch, PaintsAndSketchesAtFullSize)
{
    const auto brush = discBrush (16);

    // A 3000 x 2000 picture with the limit is worked small and written back whole.
    auto large = solidPicture (3000, 2000, { 255, 200, 180, 160 });
    large->fillRect ({ 1000, 600, 1999, 1399 }, { 255, 20, 30, 40 });
    std::unique_ptr<SxImageAlphaByte> sketch;
    // The sketch pointer is empty here and passed by reference; the call has to fill it.
    corvane::oilPaintSketch (large.get(), sketch, brush.get(), 0.5f, 0.5f, 1.0f, 0.0f, true);
    ASSERT_NE (sketch, nullptr);
    EXPECT_EQ (sketch->getWidth(), 3000);
    EXPECT_EQ (sketch->getHeight(), 2000);
    EXPECT_EQ (large->getPixel (2999, 1999).a, 255);
    EXPECT_TRUE (near (large->getPixel (1500, 1000), { 255, 20, 30, 40 }));
    EXPECT_TRUE (near (large->getPixel (100, 100), { 255, 200, 180, 160 }));
    // The square's edge is a line of the sketch; the flat paper is not.
    int lineValue = 0;
    // The left edge of the square is at x = 1000, but shrinking to 1500 x 1000 and enlarging again
    // can shift or spread its line, so the strongest value within ten pixels counts.
    for (int x = 990; x <= 1010; ++x)
        lineValue = std::max (lineValue, (int) sketch->getValue (x, 1000));
    EXPECT_GT (lineValue, sketch->getValue (300, 300) + 50);

    // A transparent picture is painted over mid grey.
    auto clear = solidPicture (60, 40, {});
    // The pointer still holds the 3000 x 2000 sketch from the first call, so this also passes in a
    // mask of another size.
    corvane::oilPaintSketch (clear.get(), sketch, brush.get(), 0.5f, 0.5f, 0.5f, 0.0f, false);
    EXPECT_TRUE (near (clear->getPixel (30, 20), { 255, 127, 127, 127 }));
}

TEST (OilSketch, SameOnAnyNumberOfThreads)
{
    const auto brush = discBrush (12);
    const auto original = randomPicture (120, 80, 4, true);

    auto reference = copyOf (*original);
    std::unique_ptr<SxImageAlphaByte> referenceSketch;
    {
        // Two settings are held at one thread, the row bands and the CPU count, and both end with
        // the block. The loop below varies them together.
        const corvane::ScopedRowBandThreadCount one (1);
        const corvane::ScopedCpuCountOverride oneCpu (1);
        corvane::oilPaintSketch (reference.get(), referenceSketch, brush.get(), 0.3f, 0.8f, 0.4f, 3.0f, false);
    }
    // If the call did nothing, all thread counts would agree anyway; this makes sure that the
    // picture was painted.
    EXPECT_FALSE (samePixels (*reference, *original));

    for (int threads : { 2, 4, 8 })
    {
        const corvane::ScopedRowBandThreadCount count (threads);
        const corvane::ScopedCpuCountOverride cpus (threads);
        auto picture = copyOf (*original);
        std::unique_ptr<SxImageAlphaByte> sketch;
        corvane::oilPaintSketch (picture.get(), sketch, brush.get(), 0.3f, 0.8f, 0.4f, 3.0f, false);
        EXPECT_TRUE (samePixels (*picture, *reference)) << threads << " threads";
        ASSERT_NE (sketch, nullptr);
        EXPECT_TRUE (sameValues (*sketch, *referenceSketch)) << threads << " threads";
    }
}

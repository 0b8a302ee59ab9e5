#include "library/filters/strokes/StrokePainting.h"

#include "../FilterTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace
{
using namespace corvane::test;

constexpr SxRgbaPixel red { 255, 255, 0, 0 };

SxStroke strokeThrough (std::vector<SxPathPoint> points, SxRgbaPixel colour, float opacity)
{
    return SxStroke (std::move (points), colour, opacity);
}

// A hard round brush: every dab byte inside the radius is 255.
SxBrush hardBrush (int diameter)
{
    return SxBrush (diameter, 0.0f, 1.0f);
}

} // namespace

TEST (StrokePainting, TwoPointsGiveOneDabAtTheSecond)
{
    for (auto [opacity, alpha] : { std::pair { 1.0f, 255 }, std::pair { 0.5f, 127 } })
    {
        auto target = solidPicture (40, 40, {});
        auto brush = hardBrush (3);
        corvane::paintStrokes (target.get(), { strokeThrough ({ { 10, 10 }, { 30, 30 } }, red, opacity) }, &brush, 0.0f, nullptr, 1.0f, false);

        EXPECT_EQ (target->getPixel (30, 30), SxRgbaPixel ((std::uint8_t) alpha, 255, 0, 0)) << opacity;
        EXPECT_EQ (target->getPixel (10, 10).a, 0) << "point 0 is never stamped";

        auto oriented = solidPicture (40, 40, {});
        corvane::paintStrokesOriented (oriented.get(), { strokeThrough ({ { 10, 10 }, { 30, 30 } }, red, opacity) }, &brush, false);
        EXPECT_EQ (oriented->getPixel (30, 30).a, opacity == 1.0f ? 255 : 127);
        EXPECT_EQ (oriented->getPixel (10, 10).a, 0);
    }

    // A lone point is stamped; a repeated point is skipped.
    auto target = solidPicture (40, 40, {});
    auto brush = hardBrush (3);
    corvane::paintStrokes (target.get(),
                           { strokeThrough ({ { 5, 5 } }, red, 1.0f), strokeThrough ({ { 20, 5 }, { 20, 5 } }, red, 1.0f), strokeThrough ({}, red, 1.0f) },
                           &brush,
                           0.0f,
                           nullptr,
                           1.0f,
                           false);
    EXPECT_EQ (target->getPixel (5, 5).a, 255);
    EXPECT_EQ (target->getPixel (20, 5).a, 0);
}

TEST (StrokePainting, SecondHalfFades)
{
    // Ten dabs 10 apart: 1 up to k = 5, then (1 - (k - 5) / 5)^2 = 0.64, 0.36, 0.16, 0.04.
    std::vector<SxPathPoint> points;
    for (int k = 0; k < 10; ++k)
        points.emplace_back (5.0f + 10.0f * (float) k, 5.0f);

    auto target = solidPicture (100, 10, {});
    auto brush = hardBrush (3);
    corvane::paintStrokes (target.get(), { strokeThrough (points, red, 1.0f) }, &brush, 0.0f, nullptr, 1.0f, false);

    const int expected[] = { 0, 255, 255, 255, 255, 255, 163, 91, 40, 10 };
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ (target->getPixel (5 + 10 * k, 5).a, expected[k]) << k;
}

TEST (StrokePainting, DensifyFillsTheGaps)
{
    for (bool densify : { false, true })
    {
        auto target = solidPicture (60, 20, {});
        auto brush = hardBrush (6);
        corvane::paintStrokes (target.get(), { strokeThrough ({ { 5, 10 }, { 50, 10 } }, red, 1.0f) }, &brush, 0.0f, nullptr, 1.0f, densify);
        EXPECT_EQ (target->getPixel (30, 10).a > 0, densify);
        EXPECT_GT (target->getPixel (50, 10).a, 0);
    }
}

TEST (StrokePainting, DabsAreClippedAtTheEdges)
{
    auto brush = hardBrush (9);
    auto picture = solidPicture (7, 5, {});

    // On every corner, past them, and at positions no picture reaches.
    const SxPathPoint points[] = { { 0, 0 }, { 7, 0 }, { 0, 5 }, { 7, 5 }, { -3, 2 }, { 9, 2 }, { 3, -20 }, { 1.0e30f, 3 }, { NAN, 1 }, { -INFINITY, 1 } };
    for (auto p : points)
    {
        corvane::stampDab (picture.get(), p, red, &brush, 1.0f, 0.0f, nullptr);
        corvane::stampOrientedDab (picture.get(), p, red, &brush, 1.0f, 1.0f, nullptr);
    }
    EXPECT_EQ (picture->getPixel (0, 0).r, 255);
    EXPECT_EQ (picture->getPixel (6, 4).r, 255);

    // Corners truncate toward zero: a 2 x 2 dab (value at its (1, 1)) centred on
    // (-0.5, -0.5) starts at column trunc(-1.5) = -1 and reaches pixel (0, 0).
    auto small = hardBrush (2);
    auto corner = solidPicture (4, 4, {});
    corvane::stampDab (corner.get(), { -0.5f, -0.5f }, red, &small, 1.0f, 0.0f, nullptr);
    EXPECT_EQ (corner->getPixel (0, 0).a, 255);
    EXPECT_EQ (corner->getPixel (1, 1).a, 0);

    // Odd opacities stay in range.
    for (float opacity : { NAN, INFINITY, -1.0f, 1.0e30f })
        corvane::stampDab (corner.get(), { 2, 2 }, red, &small, opacity, 0.0f, nullptr);
}

TEST (StrokePainting, TextureEatsIntoThePaint)
{
    auto brush = hardBrush (2);

    // Strength 0: a texture byte of 200 gives t = trunc(200 x 0.15) = 30, and a full dab
    // byte lays the colour with alpha 30.
    SxImageAlphaByte flat (3, 3);
    flat.fill (200);
    auto picture = solidPicture (6, 6, {});
    corvane::stampDab (picture.get(), { 3, 3 }, red, &brush, 1.0f, 0.0f, &flat);
    EXPECT_EQ (picture->getPixel (3, 3).a, 30);

    // Columns of 0 and 255 tiled: the paint stays only over the bright ones, and the
    // texture pass keeps it there.
    SxImageAlphaByte stripes (2, 1);
    stripes.setValue (255, 1, 0);
    std::vector<SxStroke> strokes;
    for (int x = 2; x < 20; x += 2)
        strokes.push_back (strokeThrough ({ { (float) x, 5 } }, red, 1.0f));

    auto target = solidPicture (20, 10, {});
    auto wide = hardBrush (6);
    corvane::paintStrokes (target.get(), strokes, &wide, 1.0f, &stripes, 1.0f, false);
    for (int x = 2; x < 18; ++x)
        EXPECT_EQ (target->getPixel (x, 5).a > 0, x % 2 == 1) << x;
}

TEST (StrokePainting, EmptyListsAndTheCallersList)
{
    auto target = randomPicture (17, 9, 5, true);
    const auto before = copyOf (*target);
    auto brush = hardBrush (5);
    corvane::paintStrokes (target.get(), {}, &brush, 0.0f, nullptr, 1.0f, true);
    corvane::paintStrokesOriented (target.get(), {}, &brush, true);
    corvane::paintStrokesWet (target.get(), {}, &brush, 1.0f, 3, true, 0.5f);
    EXPECT_TRUE (samePixels (*target, *before));

    // The caller's strokes are neither reordered nor densified.
    std::vector<SxStroke> strokes;
    for (int i = 0; i < 6; ++i)
        strokes.push_back (strokeThrough ({ { 1, (float) i }, { 15, (float) i } }, red, 1.0f));
    corvane::paintStrokes (target.get(), strokes, &brush, 0.0f, nullptr, 1.0f, true);
    for (int i = 0; i < 6; ++i)
    {
        ASSERT_EQ (strokes[(std::size_t) i].mLine.size(), 2u);
        EXPECT_EQ (strokes[(std::size_t) i].mLine[0].y, (float) i);
    }

    // The same strokes in any order give one picture when they share a colour and
    // cover opaque pixels fully.
    auto a = solidPicture (30, 30, { 255, 0, 0, 255 });
    auto b = copyOf (*a);
    auto hard = hardBrush (4);
    std::vector<SxStroke> many;
    for (int i = 0; i < 20; ++i)
        many.push_back (strokeThrough ({ { (float) i, 3 }, { (float) i, (float) (i + 5) } }, { 255, 9, 99, 0 }, 1.0f));
    corvane::paintStrokes (a.get(), many, &hard, 0.0f, nullptr, 1.0f, false);
    corvane::paintStrokes (b.get(), many, &hard, 0.0f, nullptr, 1.0f, false);
    EXPECT_TRUE (samePixels (*a, *b));
}

TEST (StrokePainting, WetPaintTablesAndMixing)
{
    // Built once, whichever threads ask first.
    std::vector<const corvane::WetPaintTables*> seen (8);
    {
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < seen.size(); ++i)
            threads.emplace_back ([&seen, i]
                                  { seen[i] = &corvane::getWetPaintTables(); });
        for (auto& t : threads)
            t.join();
    }
    EXPECT_EQ (std::set<const corvane::WetPaintTables*> (seen.begin(), seen.end()).size(), 1u);

    const auto& t = *seen[0];
    EXPECT_EQ (t.product[255][77], 77);
    EXPECT_EQ (t.product[128][200], 100); // round(200 / 255 x 128) = round(100.39)
    EXPECT_EQ (t.quotient[0][0], 0);
    EXPECT_EQ (t.quotient[9][0], 0);
    EXPECT_EQ (t.quotient[127][255], 127);
    EXPECT_EQ (t.quotient[200][100], 255); // held to a byte
    EXPECT_EQ (t.alphaUnion[0][90], 90);
    EXPECT_EQ (t.alphaUnion[255][3], 255);
    EXPECT_EQ (t.alphaUnion[128][128], 191); // trunc(128 + 128 x 127 / 255) = trunc(191.75)

    struct Case
    {
        SxRgbaPixel dst, src;
        int amount;
        bool sixteen;
        SxRgbaPixel expected;
    };
    const SxRgbaPixel black { 255, 0, 0, 0 }, warm { 255, 200, 100, 50 };
    const Case cases[] = {
        // c = 127 over opaque black: weights 127 and 128.
        { black, warm, 128, false, { 255, 100, 50, 25 } },
        { black, warm, 128 * 256, true, { 255, 100, 50, 25 } },
        // Over a transparent pixel the source colour comes through at alpha c.
        { {}, warm, 255, false, { 254, 200, 100, 50 } },
        // Nothing moves for a transparent source, no amount, or a product under one step.
        { black, { 0, 9, 9, 9 }, 255, false, black },
        { black, warm, 0, false, black },
        { black, warm, 1, false, black },
        { black, warm, 257, true, black },
    };

    for (const auto& c : cases)
    {
        auto d = c.dst;
        if (c.sixteen)
            corvane::mixPixelOver16 (d, c.src, c.amount);
        else
            corvane::mixPixelOver8 (d, c.src, c.amount);
        EXPECT_EQ (d, c.expected) << c.amount;
    }
}

TEST (StrokePainting, WetStrokes)
{
    std::vector<SxPathPoint> longLine, shortLine;
    for (int i = 0; i < 12; ++i)
        longLine.emplace_back (5.0f + 4.0f * (float) i, 8.0f);
    for (int i = 0; i < 5; ++i)
        shortLine.emplace_back (5.0f + 4.0f * (float) i, 20.0f);

    const auto white = SxRgbaPixel (255, 255, 255, 255);
    auto target = solidPicture (60, 30, white);
    auto brush = hardBrush (5);
    const std::vector<SxStroke> strokes { strokeThrough (longLine, red, 1.0f), strokeThrough (shortLine, red, 1.0f) };
    corvane::paintStrokesWet (target.get(), strokes, &brush, 1.0f, 7, false, 0.2f);

    // Paint lands along the long stroke; five points only refill the load.
    const auto painted = target->getPixel (25, 8);
    EXPECT_GT (painted.r, painted.g);
    for (int x = 0; x < 60; ++x)
        EXPECT_EQ (target->getPixel (x, 20), white) << x;

    // The jitter comes from the seed, so a second run paints the same.
    auto again = solidPicture (60, 30, white);
    corvane::paintStrokesWet (again.get(), strokes, &brush, 1.0f, 7, false, 0.2f);
    EXPECT_TRUE (samePixels (*target, *again));

    // The table copies the brush's dab and leaves the brush as it was.
    const auto table = corvane::makeUnrotatedDabTable (brush);
    ASSERT_NE (table.entries[0], nullptr);
    EXPECT_EQ (table.entries[0], table.entries[359]);
    EXPECT_EQ (table.entries[0]->getWidth(), 5);
    EXPECT_EQ (table.entries[0]->getValue (2, 2), brush.getScaledMask (1.0f, 0.0f)->getValue (2, 2));
    EXPECT_EQ (brush.getDiameter(), 5.0f);

    // A dab at any angle lands where it is placed, clipped like the others.
    auto load = solidPicture (6, 6, red);
    auto edge = solidPicture (8, 8, white);
    for (float angle : { -7.0f, 0.0f, 3.0f, 100.0f, NAN })
        corvane::stampWetDab (edge.get(), load.get(), { 0, 0 }, &brush, 1.0f, angle, 0.0f, &table);
    EXPECT_GT (edge->getPixel (0, 0).r, edge->getPixel (0, 0).g);
    EXPECT_EQ (edge->getPixel (7, 7), white);
}

TEST (StrokePainting, DabTableIndex)
{
    struct Case
    {
        float angle;
        int index;
    };
    const Case cases[] = { { 0.0f, 0 }, { 0.5f, 28 }, { -0.5f, 332 }, { 6.3f, 0 }, { 12.6f, 359 }, { -12.6f, 0 }, { NAN, 0 }, { 1.0e30f, 359 } };
    for (const auto& c : cases)
        EXPECT_EQ (corvane::dabTableIndex (c.angle), c.index) << c.angle;
}

/*
 * Checks brush dabs, strokes and texture modulation by recomputing each pixel from its formula.
 * For single dabs, referenceWeight gives the combined brush and coverage weight at a target pixel,
 * and the tests turn that weight into the expected paint, erase, clone or float value. Strokes are
 * then compared with a dab, and textures with a tiled lookup. The casts to int and their order are
 * part of what is checked, so a formula rearranged into an algebraically equal one can still fail.
 */
#include "PixelTestSupport.h"

#include "effects/BrushDabs.h"
#include "effects/GreyAndContrast.h"
#include "image/PixelRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace corvane;
using namespace corvane::test;

namespace
{
// The weight of a dab at a target pixel, straight from the placement rule; -1 where
// the dab does not reach or a factor is 0.
int referenceWeight (const SxImageAlphaByte& brushMask, const SxImageAlphaByte* coverage, float x, float y, int px, int py)
{
    // Truncation goes towards zero, which differs from floor left of and above the origin: a 9
    // wide brush at x = 0 starts at trunc (-4.5) = -4, not -5.
    const int left = (int) std::trunc (x - (float) brushMask.getWidth() * 0.5f);
    const int top = (int) std::trunc (y - (float) brushMask.getHeight() * 0.5f);
    const int i = px - left, j = py - top;
    if (i < 0 || j < 0 || i >= brushMask.getWidth() || j >= brushMask.getHeight())
        return -1;

    const int b = brushMask.getValue (i, j);
    const int c = coverage != nullptr ? coverage->getValue (px, py) : 255;
    if (b == 0 || c == 0)
        return -1;

    // Integer form of b * c / 255 rounded to nearest. For 255 and 255: v = 65153, v >> 8 = 254,
    // and 65407 >> 8 = 255, so two full factors keep full weight. Two tiny factors can give 0,
    // which is still a reached pixel, not -1.
    const int v = b * c + 128;
    return (v + (v >> 8)) >> 8;
}

// One dab position; withCoverage decides whether the noise coverage mask or a null pointer goes to
// the calls.
struct DabCase
{
    float x, y, opacity;
    bool withCoverage;
};

// Centres inside, across every edge and wholly outside a 23 x 17 target.
const DabCase dabCases[] = {
    { 11.0f, 8.0f, 1.0f, false },
    { 11.7f, 8.2f, 0.6f, true },
    { 0.0f, 0.0f, 0.8f, false },
    { -3.4f, 16.9f, 0.5f, true },
    { 22.6f, -2.0f, 1.0f, true },
    { 60.0f, 8.0f, 1.0f, false },
    { 11.0f, -40.0f, 1.0f, false },
};

} // namespace

TEST (BrushDabs, MaskDabsFollowTheirFormulas)
{
    SxBrush brush (9, 0.5f, 1.0f);
    brush.rebuildMask();
    const SxImageAlphaByte& m = *brush.getScaledMask (1.0f, 0.0f);
    const auto coverage = makeNoiseMask (23, 17, 3);

    for (const auto& c : dabCases)
    {
        const auto* cov = c.withCoverage ? coverage.get() : nullptr;
        const auto start = makeNoiseMask (23, 17, 11);

        // The three kinds of dab start from equal values and are kept apart, so none of them sees
        // what another has written.
        auto painted = std::make_unique<SxImageAlphaByte> (*start);
        stampBrushDab (painted.get(), cov, c.x, c.y, c.opacity, 200, &brush);
        auto erased = std::make_unique<SxImageAlphaByte> (*start);
        stampBrushSegment (erased.get(), cov, c.x, c.y, 0.7f, &brush, c.opacity);
        std::vector<float> values (23 * 17, 0.25f);
        stampFloatDab (values.data(), 23, 17, cov, c.x, c.y, c.opacity, &brush);

        for (int py = 0; py < 17; ++py)
            for (int px = 0; px < 23; ++px)
            {
                const int w = referenceWeight (m, cov, c.x, c.y, px, py);
                const int s = start->getValue (px, py);
                // Pixels the dab does not reach keep these starting values, so a write outside the
                // brush square fails as well.
                int paint = s, erase = s;
                float value = 0.25f;

                if (w >= 0)
                {
                    // Two truncations in this order: weight 128 at strength 200 gives 100.39, cut
                    // to 100, and opacity 0.6 then makes it 60.
                    const int d = std::clamp ((int) ((float) (int) ((float) w / 255.0f * 200.0f) * c.opacity), 0, 255);
                    // Moves the byte by a share of the room left up to 255: s = 100 and d = 60 add
                    // 60 * 155 / 255 = 36, giving 136.
                    paint = s + d * (255 - s) / 255;
                    erase = truncToByte ((float) s - (float) w * c.opacity * 0.7f);
                    // 0.75 is the distance from the start value 0.25 to 1, so full weight at
                    // opacity 0.6 gives 0.25 + 0.45 = 0.7.
                    value = 0.25f + (float) w / 255.0f * c.opacity * 0.75f;
                }

                ASSERT_EQ (painted->getValue (px, py), paint) << c.x << ", " << c.y << " at " << px << ", " << py;
                ASSERT_EQ (erased->getValue (px, py), erase) << c.x << ", " << c.y << " at " << px << ", " << py;
                ASSERT_FLOAT_EQ (values[(std::size_t) (py * 23 + px)], value);
            }
    }

    // Painting never lowers a byte and settles at 255 without passing it.
    auto mask = makeNoiseMask (12, 12, 4);
    SxBrush hard (12, 0.0f, 1.0f);
    for (int round = 0; round < 60; ++round)
    {
        // A snapshot per round, because the rule compares neighbouring rounds and not just the
        // first with the last.
        const auto before = std::make_unique<SxImageAlphaByte> (*mask);
        stampBrushDab (mask.get(), nullptr, 6.0f, 6.0f, 1.0f, 255, &hard);
        for (std::size_t i = 0; i < mask->getNumPixels(); ++i)
        {
            // A sum that wrapped past 255 would show up here as a drop, for instance 250 + 10
            // stored as 4.
            ASSERT_GE (mask->getData()[i], before->getData()[i]);
        }
    }
    EXPECT_EQ (mask->getValue (6, 6), 255);
}

TEST (BrushDabs, ColourDabs)
{
    SxBrush brush (7, 0.8f, 1.0f);
    const SxImageAlphaByte& m = *brush.getScaledMask (1.0f, 0.0f);
    const auto coverage = makeNoiseMask (23, 17, 5);
    // The order is alpha, red, green, blue, so this colour has alpha 200 and the stroke blends it
    // in at less than full strength.
    const SxRgbaPixel colour { 200, 250, 10, 90 };

    for (const auto& c : dabCases)
    {
        const auto* cov = c.withCoverage ? coverage.get() : nullptr;
        const auto start = makeNoisePicture (23, 17, 21);
        const auto source = makeNoisePicture (23, 17, 22);

        // The same seed gives the same noise, so painted, erased and cloned all begin equal to
        // start.
        auto painted = makeNoisePicture (23, 17, 21);
        stampColourBrushStroke (painted.get(), cov, c.x, c.y, c.opacity, colour, &brush, 1.0f);
        auto erased = makeNoisePicture (23, 17, 21);
        stampColourBrushDab (erased.get(), cov, c.x, c.y, &brush);
        auto cloned = makeNoisePicture (23, 17, 21);
        // Both ends are inclusive: columns 0 to 15 and rows 3 to 12 may be written, as the test on
        // px and py below repeats.
        const SxPixelRect region { 0.0f, 3.0f, 15.0f, 12.0f };
        stampCloneDab (cloned.get(), source.get(), cov, c.x, c.y, c.opacity, &brush, 1.0f, &region);

        for (int py = 0; py < 17; ++py)
            for (int px = 0; px < 23; ++px)
            {
                const int w = referenceWeight (m, cov, c.x, c.y, px, py);
                auto paint = start->getPixel (px, py), erase = paint, clone = paint;

                if (w >= 0)
                {
                    // Weight times opacity is cut, not rounded, before the blend: 201 * 0.6 =
                    // 120.6 becomes 120.
                    blendPixelOverWithOpacity (&paint, colour, (std::uint8_t) (int) ((float) w * c.opacity));
                    // Erasing lowers alpha alone, leaves the colour bytes and takes no opacity. It
                    // stops at 0: alpha 100 under weight 150 becomes 0 instead of wrapping round.
                    erase.a = (std::uint8_t) std::max (0, erase.a - w);
                    if (px <= 15 && py >= 3 && py <= 12)
                        blendPixelOverWithOpacity (&clone, source->getPixel (px, py), (std::uint8_t) (int) ((float) w * c.opacity));
                }

                ASSERT_EQ (painted->getPixel (px, py), paint) << px << ", " << py;
                ASSERT_EQ (erased->getPixel (px, py), erase) << px << ", " << py;
                ASSERT_EQ (cloned->getPixel (px, py), clone) << px << ", " << py;
                ASSERT_LE (erased->getPixel (px, py).a, start->getPixel (px, py).a);
            }
    }

    // A coverage mask of another size is sampled at the scaled position.
    auto picture = makePicture (20, 20, { 0, 0, 0, 0 });
    // Half the picture's size, so target column 8 reads coverage column 4, the last one filled,
    // and column 12 reads column 6, which is empty.
    SxImageAlphaByte halfCoverage (10, 10);
    halfCoverage.fillRect (0.0f, 0.0f, 4.0f, 9.0f, 255); // the left half only
    stampColourBrushStroke (picture.get(), &halfCoverage, 10.0f, 10.0f, 1.0f, { 255, 255, 0, 0 }, &brush, 1.0f);
    EXPECT_GT (picture->getPixel (8, 10).a, 0);
    EXPECT_EQ (picture->getPixel (12, 10).a, 0);
}

TEST (BrushDabs, StrokesShuffleAndColour)
{
    // One stroke, one point, drawn as a painting dab of its diameter; an erasing stroke
    // on the same spot takes it away again.
    SxStroke paint ({ SxPathPoint (8.0f, 8.0f, 1.0f) }, { 255, 255, 255, 255 }, 1.0f);
    paint.mDiameter = 9.0f;
    SxImageAlphaByte mask (16, 16);
    drawPointListStroke (&mask, { paint });

    // The stroke above carries just a diameter; these brush settings are the ones its drawing has
    // to match byte for byte.
    SxBrush same (9, 0.5f, 1.0f);
    SxImageAlphaByte expected (16, 16);
    stampBrushDab (&expected, nullptr, 8.0f, 8.0f, 1.0f, 255, &same);
    EXPECT_EQ (std::memcmp (mask.getData(), expected.getData(), 256), 0);

    auto erase = paint;
    // Style 1 makes the stroke erase. It has to take away at least what the painting stroke put on
    // each pixel for the mask to end at 0.
    erase.strokeStyle = 1;
    drawPointListStroke (&mask, { erase });
    for (std::size_t i = 0; i < 256; ++i)
    {
        EXPECT_EQ (mask.getData()[i], 0);
    }

    // Diameters from files: a huge or broken one still draws in bounded memory.
    for (float bad : { NAN, 1.0e12f, -4.0f })
    {
        auto odd = paint;
        odd.mDiameter = bad;
        // No expectation follows and the mask is not read again: the check is that the call
        // returns.
        drawPointListStroke (&mask, { odd });
    }

    std::vector<SxStroke> one { paint };
    // The return value is the last index, so one stroke gives 0, none gives -1 and the twelve
    // below give 11.
    EXPECT_EQ (shuffleStrokes (one, 7), 0);
    std::vector<SxStroke> none;
    EXPECT_EQ (shuffleStrokes (none, 7), -1);

    const auto numbered = []
    {
        std::vector<SxStroke> strokes;
        for (int i = 0; i < 12; ++i)
        {
            // The number is stored twice, as the point's x and as the style, so orderOf can tell
            // whether a stroke moved with its points or lost them.
            strokes.emplace_back (std::vector<SxPathPoint> { SxPathPoint ((float) i, 0.0f) }, SxRgbaPixel(), 1.0f);
            strokes.back().strokeStyle = i;
        }
        return strokes;
    };
    const auto orderOf = [] (const std::vector<SxStroke>& strokes)
    {
        std::vector<int> order;
        for (const auto& s : strokes)
        {
            EXPECT_EQ (s.mLine[0].x, (float) s.strokeStyle); // moved whole
            order.push_back (s.strokeStyle);
        }
        return order;
    };
    // Two equal lists shuffled with the same seed must come out in the same order.
    auto first = numbered(), second = numbered();
    EXPECT_EQ (shuffleStrokes (first, 99), 11);
    shuffleStrokes (second, 99);
    EXPECT_EQ (orderOf (first), orderOf (second));
    auto sorted = orderOf (first);
    // Sorting the shuffled numbers has to give back 0 to 11, which shows that no stroke was lost
    // or doubled.
    std::sort (sorted.begin(), sorted.end());
    EXPECT_EQ (sorted, orderOf (numbered()));

    // Colours from the middle point, clamped into the picture; strokes without points
    // keep theirs.
    auto picture = makeNoisePicture (10, 10, 8);
    std::vector<SxStroke> strokes (3);
    // The middle of three points is index 1, and its position is cut to whole pixels: (3.7, 4.2)
    // reads pixel (3, 4). The ends point elsewhere, so using one of them would read another pixel.
    strokes[0].mLine = { SxPathPoint (0, 0), SxPathPoint (3.7f, 4.2f), SxPathPoint (9, 9) };
    strokes[1].mLine = { SxPathPoint (-5.0f, 40.0f) };
    colourStrokesFromPicture (picture.get(), strokes);
    EXPECT_EQ (strokes[0].mColor, picture->getPixel (3, 4));
    EXPECT_EQ (strokes[1].mColor, picture->getPixel (0, 9));
    EXPECT_EQ (strokes[2].mColor, SxRgbaPixel (255, 255, 255, 255));
}

TEST (BrushDabs, TextureModulation)
{
    const auto source = makeNoisePicture (37, 29, 30);
    auto texture = makeNoiseMask (8, 6, 31);

    struct ThresholdCase
    {
        float threshold;
        bool soft;
    };
    for (const auto& c : { ThresholdCase { 1.0f, true }, ThresholdCase { 1.0f, false }, ThresholdCase { 0.4f, true }, ThresholdCase { 0.4f, false }, ThresholdCase { 0.0f, true }, ThresholdCase { 0.0f, false } })
    {
        auto out = makePicture (37, 29);
        applyTextureAlpha (source.get(), out.get(), texture.get(), 1.0f, c.threshold, c.soft);
        // Lowest texture value that lets the pixel through: threshold 1 gives 0, 0.4 gives 153 and
        // 0 gives 255.
        const int d = (int) (255.0f - c.threshold * 255.0f);

        for (int y = 0; y < 29; ++y)
            for (int x = 0; x < 37; ++x)
            {
                const int t = texture->getValue (x % 8, y % 6);
                const auto p = source->getPixel (x, y);
                int g = 0;
                // Soft mode spreads the values from d to 255 over the full range: t = 204 with d =
                // 153 gives 51 / 102 * 255 = 127. At d = 255 the divisor would be 0, so the one
                // value that passes counts as 255.
                if (t >= d)
                    g = c.soft && d < 255 ? std::clamp ((int) ((float) (t - d) / (float) (255 - d) * 255.0f), 0, 255) : 255;
                const auto q = out->getPixel (x, y);
                ASSERT_EQ (q.a, (int) ((float) g / 255.0f * (float) p.a)) << c.threshold << " " << c.soft << " at " << x << ", " << y;
                ASSERT_EQ (q.r, p.r);
                ASSERT_EQ (q.b, p.b);
            }
    }

    // Threshold 1: soft scales alpha by t / 255, hard keeps it.
    auto hard = makePicture (37, 29);
    applyTextureAlpha (source.get(), hard.get(), texture.get(), 1.0f, 1.0f, false);
    EXPECT_TRUE (hard->equals (source.get()));

    for (bool linear : { true, false })
    {
        auto mask = makeNoiseMask (37, 29, 40);
        // The mask is modulated in place, so the formula needs the bytes from before the call.
        const auto start = std::make_unique<SxImageAlphaByte> (*mask);
        modulateMaskByTexture (mask.get(), texture.get(), 1.0f, 0.5f, linear, 0.6f);

        for (int y = 0; y < 29; ++y)
            for (int x = 0; x < 37; ++x)
            {
                const int t = texture->getValue (x % 8, y % 6);
                const int g = linear ? std::clamp ((int) (0.75f * (float) t), 0, 255)
                                     : (int) (toneCurveValue (toneCurveValue ((float) t / 255.0f, -0.15f, 0.0f), 0.0f, 0.45f) * 255.0f);
                const float m = (float) start->getValue (x, y);
                // Mixes 0.6 of the modulated value with 0.4 of the old one. In the linear case t =
                // 200 gives g = 150, and m = 200 becomes 70.6 + 80, cut to 150.
                ASSERT_EQ (mask->getValue (x, y), (int) ((float) g / 255.0f * m * 0.6f + (1.0f - 0.6f) * m)) << x << ", " << y;
            }
    }

    // Scaled textures are at least 1 x 1: one texture value for every pixel.
    auto small = makePicture (5, 5, { 255, 1, 2, 3 });
    // Source and target are the same picture here, so the call must also work in place.
    applyTextureAlpha (small.get(), small.get(), texture.get(), 0.0001f, 0.5f, true);
    for (std::size_t i = 0; i < small->getNumPixels(); ++i)
    {
        EXPECT_EQ (small->getData()[i].a, small->getData()[0].a);
    }
    // Tiles repeat at the scaled size (8 x 6 at 0.5: every 4 columns and 3 rows).
    const auto opaque = makePicture (37, 29, { 255, 9, 9, 9 });
    auto out = makePicture (37, 29);
    applyTextureAlpha (opaque.get(), out.get(), texture.get(), 0.5f, 0.3f, true);
    // The source has one colour throughout, so differences in alpha come from the texture alone;
    // the limits keep the pixel one tile further on inside the picture.
    for (int y = 0; y + 3 < 29; ++y)
        for (int x = 0; x + 4 < 37; ++x)
        {
            ASSERT_EQ (out->getPixel (x, y).a, out->getPixel (x + 4, y).a) << x << ", " << y;
            ASSERT_EQ (out->getPixel (x, y).a, out->getPixel (x, y + 3).a) << x << ", " << y;
        }
}

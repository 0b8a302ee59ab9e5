/*
 * Compares halftone output with hand-worked values, with a plain rewrite of the screen rule and
 * with other runs of the same call. Two helpers carry most tests: one copies a threshold matrix
 * into a vector, the other screens a picture into a new one of the same size. The matrix tests
 * come first because the later results rest on them: a channel turns white only where it is
 * strictly above its threshold, so the lowest threshold 0 and the highest 254 decide what black
 * and white become.
 */
#include "library/filters/HalftoneScreens.h"

#include "FilterTestSupport.h"

#include <cmath>

namespace corvane::test
{
namespace
{
    // Copies the w x w thresholds, row after row, into a vector that outlives the matrix buffer
    // and can be sorted or compared whole.
    std::vector<int> matrixValues (int spot, int w)
    {
        const auto m = buildThresholdMatrix (spot, w);
        return std::vector<int> (m.get(), m.get() + w * w);
    }

    // The input is only read, so a test can screen one picture many times and compare the results
    // with it.
    Picture screened (const SxImageRgbaBytes& input, float cell, int oversample, int type, int spot)
    {
        auto out = std::make_unique<SxImageRgbaBytes> (input.getWidth(), input.getHeight());
        halftoneScreen (&input, out.get(), cell, oversample, type, spot);
        return out;
    }
} // namespace

TEST (HalftoneScreens, SmallMatricesHoldTheirSpotValues)
{
    // Round ranks its cells: the centre is highest, 8 x 255 / 9.
    const auto round = matrixValues (0, 3);
    // Index 4 is the middle of the 3 x 3 matrix. It has rank 8 of 0 .. 8, and 8 x 255 / 9 = 226.67
    // is truncated to 226.
    EXPECT_EQ (round[4], 226);
    EXPECT_EQ (*std::max_element (round.begin(), round.end()), 226);

    // Diamond is balanced: spot value x 254, with repeats.
    EXPECT_EQ (matrixValues (2, 3), (std::vector<int> { 254, 127, 254, 127, 0, 127, 254, 127, 254 }));

    // A one-cell matrix holds 0 for every spot function, out-of-range indices included.
    for (const int spot : { -3, 0, 1, 2, 3, 4, 5, 99 })
        EXPECT_EQ (matrixValues (spot, 1), std::vector<int> { 0 }) << spot;
}

TEST (HalftoneScreens, RankedMatricesUseEveryThresholdOnce)
{
    // Spot 2 is left out: its matrix is balanced and repeats values, as the 3 x 3 case above
    // shows, so it does not follow the rank formula.
    for (const int spot : { 0, 1, 3, 4 })
    {
        for (const int w : { 2, 5, 16 })
        {
            auto values = matrixValues (spot, w);
            std::sort (values.begin(), values.end());
            std::vector<int> expected;

            // Sorting removes the layout and leaves the ranks. For w = 2 the thresholds are 0, 63,
            // 127 and 191. For w = 16 the top one is 255 x 255 / 256 = 254, still below a channel
            // of 255.
            for (int i = 0; i < w * w; ++i)
                expected.push_back (i * 255 / (w * w));

            EXPECT_EQ (values, expected) << "spot " << spot << " w " << w;
        }
    }
}

TEST (HalftoneScreens, OneCellTurnsEveryNonZeroChannelWhite)
{
    const auto input = randomPicture (23, 17, 5);

    // All four sizes lead to a one-cell matrix whose single threshold is 0, so the position of a
    // pixel has no influence.
    for (const float cell : { 1.0f, 0.5f, -1.0f, 0.0f })
    {
        const auto out = screened (*input, cell, 1, 1, 0);

        for (std::size_t i = 0; i < input->getNumPixels(); ++i)
        {
            const auto p = input->getData()[i];
            const auto level = [] (std::uint8_t v)
            { return v != 0 ? (std::uint8_t) 255 : (std::uint8_t) 0; };
            // The pixel constructor takes alpha first, then red, green and blue. Alpha is passed
            // through and not thresholded.
            ASSERT_EQ (out->getData()[i], (SxRgbaPixel { p.a, level (p.r), level (p.g), level (p.b) })) << cell;
        }
    }
}

TEST (HalftoneScreens, ArgumentsOutsideTheirRangeActAsTheNearestValid)
{
    const auto input = randomPicture (31, 19, 8);

    // The first four fields are the arguments under test, the last four are valid arguments that
    // must give the same picture.
    struct Case
    {
        float cell;
        int oversample, type, spot;
        float sameCell;
        int sameOversample, sameType, sameSpot;
    };

    const Case cases[] = {
        { -4.0f, 1, 1, 0, 4.0f, 1, 1, 0 }, // a negative cell acts as its size
        { 0.5f, 2, 0, 3, 1.0f, 2, 0, 3 }, // below 1 acts as 1
        { 6.0f, 0, 3, 1, 6.0f, 1, 3, 1 }, // oversample below 1 acts as 1
        { 5.0f, 3, 0, 7, 5.0f, 3, 0, 4 }, // spot index clamped
        { 5.0f, 1, 2, 2, 5.0f, 1, 1, 2 }, // screen type 2 is type 1
    };

    for (const auto& c : cases)
        EXPECT_TRUE (samePixels (*screened (*input, c.cell, c.oversample, c.type, c.spot), *screened (*input, c.sameCell, c.sameOversample, c.sameType, c.sameSpot)))
            << c.cell << " " << c.oversample << " " << c.type << " " << c.spot;
}

TEST (HalftoneScreens, BlackStaysBlackWhiteStaysWhiteAndAlphaIsCopied)
{
    auto input = randomPicture (40, 30, 2);

    // Blue and alpha keep their random bytes, so the fixed channels are tested beside changing
    // ones. Red 0 is never strictly above a threshold, and green 255 is above the highest, 254.
    for (std::size_t i = 0; i < input->getNumPixels(); ++i)
    {
        auto& p = input->getData()[i];
        p.r = 0;
        p.g = 255;
    }

    // Oversampling must not dull pure white: when all samples pass, the weighted sum divided by
    // the total weight has to come back to exactly 255.
    for (const int oversample : { 1, 2, 4 })
    {
        for (const int type : { 0, 1, 3 })
        {
            for (int spot = 0; spot < halftoneSpotCount; ++spot)
            {
                const auto out = screened (*input, 7.5f, oversample, type, spot);

                for (std::size_t i = 0; i < out->getNumPixels(); ++i)
                {
                    const auto p = out->getData()[i];
                    ASSERT_TRUE (p.r == 0 && p.g == 255 && p.a == input->getData()[i].a) << oversample << " " << type << " " << spot;
                }
            }
        }
    }
}

TEST (HalftoneScreens, OversamplingGivesIntermediateCoverage)
{
    // A mid grey covers part of each cell: oversample 1 gives only 0 and 255, oversample 4
    // gives levels between and an average near the grey.
    const auto input = solidPicture (64, 64, { 255, 128, 128, 128 });

    // Both runs share cell size, screen type and spot function, so a difference between them comes
    // from oversampling alone.
    const auto hard = screened (*input, 8.0f, 1, 0, 0);
    const auto soft = screened (*input, 8.0f, 4, 0, 0);
    bool between = false;
    double mean = 0.0;

    for (std::size_t i = 0; i < hard->getNumPixels(); ++i)
    {
        // With one sample per pixel there is nothing to average, so a level other than 0 or 255
        // fails at once.
        ASSERT_TRUE (hard->getData()[i].r == 0 || hard->getData()[i].r == 255);
        between = between || (soft->getData()[i].r != 0 && soft->getData()[i].r != 255);
        mean += soft->getData()[i].r;
    }

    mean /= (double) soft->getNumPixels();
    EXPECT_TRUE (between);
    // The tolerance is wide because the matrix has a limited number of steps and the cells do not
    // line up with the picture's edges.
    EXPECT_NEAR (mean, 128.0, 20.0);
}

TEST (HalftoneScreens, MatchesThePlainScreen)
{
    // Each channel written out as the screen rule reads: its angle by screen type, the
    // rotated position in the cell, and tent-weighted samples around it.
    const auto input = randomPicture (37, 29, 21);

    // Type 2 is missing here because it acts as type 1, which an earlier test checks.
    for (const int type : { 0, 1, 3 })
    {
        for (const int oversample : { 1, 2 })
        {
            SCOPED_TRACE (testing::Message() << "type " << type << " oversample " << oversample);
            const float cell = 6.3f;
            // w is the matrix side in oversampled steps and h the reach of the samples. Oversample
            // 1 gives w = 6 and h = 0, a single sample; oversample 2 gives 12.6, rounded to w =
            // 13, and h = 1, a 3 x 3 block.
            const int w = (int) std::lround (cell * (float) oversample), h = oversample / 2;
            const auto matrix = buildThresholdMatrix (3, w);
            // Angles in degrees for red, green and blue: type 3 uses 45 for all, type 0 uses 15
            // for all, and type 1 uses 15, 75 and 0.
            const float angles[3] = { type == 3 ? 45.0f : 15.0f, type == 3 ? 45.0f : (type == 0 ? 15.0f : 75.0f), type == 3 ? 45.0f : (type == 0 ? 15.0f : 0.0f) };
            const auto out = screened (*input, cell, oversample, type, 3);

            for (int y = 0; y < input->getHeight(); ++y)
            {
                for (int x = 0; x < input->getWidth(); ++x)
                {
                    const auto p = input->getPixel (x, y);
                    const std::uint8_t values[3] = { p.r, p.g, p.b };
                    std::uint8_t expected[3];

                    for (int c = 0; c < 3; ++c)
                    {
                        // The product is formed in double and then narrowed to float. The
                        // comparison is exact, so a change in precision here could move a sample
                        // across a cell border and fail the test.
                        const auto radians = (float) (angles[c] * 3.14159265358979323846 / 180.0);
                        const float s = std::sin (radians), k = std::cos (radians);
                        const auto X = (float) (x * oversample), Y = (float) (y * oversample);
                        // floor (value + 0.5) rounds to the nearest step on both sides of zero. v
                        // does go negative, for example in row 0, where it is -s * X.
                        const int u = (int) std::floor (s * Y + k * X + 0.5f), v = (int) std::floor (k * Y - s * X + 0.5f);
                        // The % operator keeps the sign of i, so w is added before the second %:
                        // for w = 6, -1 becomes 5 and 6 becomes 0.
                        const auto wrap = [w] (int i)
                        { return ((i % w) + w) % w; };
                        unsigned sum = 0;

                        // The weights fall off linearly from the centre. With h = 1 they are 1, 2,
                        // 1 along each axis, so the centre sample counts 4 and a corner 1.
                        for (int dy = -h; dy <= h; ++dy)
                            for (int dx = -h; dx <= h; ++dx)
                                if (values[c] > matrix[(std::size_t) (wrap (v + dy) * w + wrap (u + dx))])
                                    sum += 255u * (unsigned) (h + 1 - std::abs (dx)) * (unsigned) (h + 1 - std::abs (dy));

                        // The weights of one axis add up to (h + 1)², those of the block to (h +
                        // 1)⁴. With h = 1 that is 16, and full coverage gives 255 x 16 / 16 = 255.
                        expected[c] = (std::uint8_t) (sum / (unsigned) ((h + 1) * (h + 1) * (h + 1) * (h + 1)));
                    }

                    ASSERT_EQ (out->getPixel (x, y), (SxRgbaPixel { p.a, expected[0], expected[1], expected[2] })) << x << "," << y;
                }
            }
        }
    }
}

TEST (HalftoneScreens, RowsOnAllCoresMatchOneThread)
{
    const auto input = randomPicture (301, 257, 13);

    for (const int oversample : { 1, 3 })
    {
        // This run must come before the guard below is created. The guard ends with the loop body,
        // so the next oversample value starts on all cores again.
        const auto parallel = screened (*input, 9.0f, oversample, 1, 4);
        const ScopedSingleThreadRows oneThread;
        EXPECT_TRUE (samePixels (*parallel, *screened (*input, 9.0f, oversample, 1, 4)));
    }
}

TEST (HalftoneScreens, ThresholdByMask)
{
    const auto input = randomPicture (19, 13, 4);
    auto out = std::make_unique<SxImageRgbaBytes> (19, 13);

    SxImageAlphaByte zeros (19, 13);
    // With a mask of zeros the strict comparison turns white whatever is not 0, the same rule as a
    // one-cell screen.
    thresholdByMask (input.get(), out.get(), &zeros);

    for (std::size_t i = 0; i < input->getNumPixels(); ++i)
    {
        const auto p = input->getData()[i];
        const auto level = [] (std::uint8_t v)
        { return v > 0 ? (std::uint8_t) 255 : (std::uint8_t) 0; };
        ASSERT_EQ (out->getData()[i], (SxRgbaPixel { p.a, level (p.r), level (p.g), level (p.b) }));
    }

    // A flat threshold of 100: strictly above turns white.
    SxImageAlphaByte flat (19, 13);
    flat.fill (100);
    // Red equals the threshold and stays black, green is one above and turns white, blue is one
    // below. Alpha 9 must come through as it is.
    auto edge = solidPicture (19, 13, { 9, 100, 101, 99 });
    thresholdByMask (edge.get(), out.get(), &flat);
    EXPECT_EQ (out->getPixel (5, 5), (SxRgbaPixel { 9, 0, 255, 0 }));
}

} // namespace corvane::test

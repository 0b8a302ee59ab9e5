/*
 * Checks colour lists, mask regions, measurement helpers, indexed bytes and combined recipes
 * against small worked cases or a second, simpler computation. bfsLabels is that second
 * computation for region labelling: makeBlobs supplies repeatable masks, and both sides must agree
 * on the boxes, their order and each label. Recipes are compared with their single steps run one
 * after another, or with the same run on one thread. The numbers in the tables follow from integer
 * cuts, so a change of rounding in the tested code shows up here.
 */
#include "PixelTestSupport.h"

#include "effects/ColourListsAndRegions.h"
#include "effects/DormantToneOps.h"
#include "effects/GreyAndContrast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>

using namespace corvane;
using namespace corvane::test;

namespace
{
// Plain breadth-first labelling in scan order, for comparison.
std::vector<int> bfsLabels (const SxImageAlphaByte& mask, int threshold, std::vector<SxPixelRect>& boxes)
{
    const int w = mask.getWidth(), h = mask.getHeight();
    // 0 means no region; real labels start at 1.
    std::vector<int> labels ((std::size_t) (w * h), 0);
    int next = 0;

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Skips pixels below the threshold and pixels already reached from an earlier start.
            // What remains is the first pixel of a new region in scan order, and this fixes the
            // numbering.
            if (mask.getValue (x, y) < threshold || labels[(std::size_t) (y * w + x)] != 0)
                continue;

            ++next;
            // Box edges are inclusive, so a region of one pixel has left equal to right and top
            // equal to bottom.
            SxPixelRect box { (float) x, (float) y, (float) x, (float) y };
            std::deque<std::pair<int, int>> queue { { x, y } };
            labels[(std::size_t) (y * w + x)] = next;

            while (! queue.empty())
            {
                const auto [qx, qy] = queue.front();
                queue.pop_front();
                box = { std::min (box.left, (float) qx), std::min (box.top, (float) qy), std::max (box.right, (float) qx), std::max (box.bottom, (float) qy) };

                // Only side neighbours join a region; pixels that touch at a corner stay apart.
                for (const auto& [dx, dy] : { std::pair { 1, 0 }, std::pair { -1, 0 }, std::pair { 0, 1 }, std::pair { 0, -1 } })
                {
                    const int nx = qx + dx, ny = qy + dy;
                    // The bounds come first because the mask and label lookups after them are
                    // evaluated only for coordinates inside the mask.
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h || mask.getValue (nx, ny) < threshold || labels[(std::size_t) (ny * w + nx)] != 0)
                        continue;
                    // Labelled when queued, not when taken out, so a pixel with several labelled
                    // neighbours enters the queue once.
                    labels[(std::size_t) (ny * w + nx)] = next;
                    queue.emplace_back (nx, ny);
                }
            }
            // Pushed in label order, so the box of label k is boxes[k - 1].
            boxes.push_back (box);
        }

    return labels;
}

// Scattered blobs with holes and bays: random squares and a few single pixels.
Mask makeBlobs (int w, int h, unsigned seed)
{
    auto mask = makeMask (w, h);
    std::mt19937 rng (seed);
    for (int i = 0; i < 14; ++i)
    {
        const int x = (int) (rng() % (unsigned) w), y = (int) (rng() % (unsigned) h), s = 1 + (int) (rng() % 9u);
        // Values run from 100 to 255: threshold 1 accepts each blob, while 180 drops the weaker
        // ones and gives other regions from the same mask.
        mask->fillRect ((float) x, (float) y, (float) (x + s), (float) (y + (int) (rng() % 5u)), (std::uint8_t) (100 + rng() % 156u));
    }
    return mask;
}

} // namespace

TEST (ColourLists, SwatchesIndexesAndRamps)
{
    // Filled with a value that is neither a swatch nor black, so a pixel the grid leaves unwritten
    // is noticed.
    auto picture = makePicture (100, 100, { 9, 9, 9, 9 });
    const std::vector<SxRgbaPixel> colours { { 255, 1, 0, 0 }, { 255, 2, 0, 0 }, { 255, 3, 0, 0 }, { 255, 4, 0, 0 }, { 255, 5, 0, 0 } };
    drawColourSwatchGrid (picture.get(), colours);
    const SxRgbaPixel black { 255, 0, 0, 0 };
    // Five colours give two columns and three rows, with cells of 100 / 2 = 50 by 100 / 3 = 33
    // pixels. That leaves row 99 over and the sixth cell without a colour.
    EXPECT_EQ (picture->getPixel (0, 0), colours[0]);
    EXPECT_EQ (picture->getPixel (99, 32), colours[1]);
    EXPECT_EQ (picture->getPixel (49, 33), colours[2]);
    EXPECT_EQ (picture->getPixel (0, 98), colours[4]);
    EXPECT_EQ (picture->getPixel (50, 66), black); // the sixth cell
    EXPECT_EQ (picture->getPixel (10, 99), black); // the last row
    drawColourSwatchGrid (picture.get(), {});
    EXPECT_EQ (picture->getPixel (0, 0), black);
    auto small = makePicture (1, 1);
    drawColourSwatchGrid (small.get(), colours); // cells of no size
    EXPECT_EQ (small->getPixel (0, 0), black);

    EXPECT_EQ (findColourIndex (colours, { 255, 3, 0, 0 }), 2);
    // Alpha counts in the comparison: 254 instead of 255 is no match.
    EXPECT_EQ (findColourIndex (colours, { 254, 3, 0, 0 }), -1);

    struct NearestCase
    {
        std::vector<SxRgbaPixel> ramp;
        SxRgbaPixel in, out;
        int index;
    };
    // The colour moves to the closest point on the line through the ramp, and the index is that of
    // the segment's end: (120, 60, 0) lands on (100, 60, 0) between colours 1 and 2, giving 2. The
    // input's alpha is ignored and becomes 255. Two equal colours form a segment of no length and
    // must not divide by zero; a single colour forms none, so the input stays as it is with index
    // 0.
    const NearestCase cases[] = {
        { { { 255, 0, 0, 0 }, { 255, 200, 200, 200 } }, { 7, 100, 110, 90 }, { 255, 100, 100, 100 }, 1 },
        { { { 255, 0, 0, 0 }, { 255, 100, 0, 0 }, { 255, 100, 100, 0 } }, { 0, 120, 60, 0 }, { 255, 100, 60, 0 }, 2 },
        { { { 255, 0, 0, 0 }, { 255, 100, 0, 0 }, { 255, 100, 100, 0 } }, { 0, 200, 0, 0 }, { 255, 100, 0, 0 }, 1 }, // a tie: the first segment
        { { { 255, 50, 50, 50 }, { 255, 50, 50, 50 } }, { 0, 0, 0, 0 }, { 255, 50, 50, 50 }, 1 },
        { { { 255, 50, 50, 50 } }, { 3, 4, 5, 6 }, { 3, 4, 5, 6 }, 0 },
    };
    for (const auto& c : cases)
    {
        auto colour = c.in;
        EXPECT_EQ (findNearestColour (c.ramp, colour), c.index);
        EXPECT_EQ (colour, c.out);
    }

    SxRgbaPixel p { 255, 200, 100, 0 }, q = p;
    // The separate strength takes the place of the colour's own alpha: alpha 0 with strength 128
    // must equal a colour whose alpha is 128.
    blendPixelByTables (&p, { 0, 255, 255, 255 }, 128);
    blendPixelThroughTables (&q, { 128, 255, 255, 255 });
    EXPECT_EQ (p, q);
}

TEST (MaskRegions, LabelsMatchABreadthFirstSearch)
{
    auto mask = makeMask (12, 8);
    mask->fillRect (1.0f, 1.0f, 3.0f, 2.0f, 255);
    mask->fillRect (8.0f, 0.0f, 9.0f, 0.0f, 255);
    mask->fillRect (0.0f, 6.0f, 11.0f, 6.0f, 255);
    std::vector<SxPixelRect> boxes;
    std::vector<SxPathPoint> seeds;
    RegionLabelMap map (12, 8);
    EXPECT_EQ (labelMaskRegions (mask.get(), &map, boxes, seeds, 128, true, nullptr), 3);
    // Numbers follow the scan, not the order of the fills: the pair in row 0 is met first and gets
    // 1, although the block was drawn before it.
    EXPECT_EQ (map.at (8, 0), 1);
    EXPECT_EQ (map.at (2, 2), 2);
    EXPECT_EQ (map.at (11, 6), 3);
    ASSERT_EQ (boxes.size(), 3u);
    EXPECT_EQ (boxes[1], SxPixelRect (1.0f, 1.0f, 3.0f, 2.0f));
    // The seed is the region's first pixel in scan order, here (8, 0).
    EXPECT_EQ (seeds[0].x, 8.0f);
    EXPECT_EQ (seeds[0].weight, 1.0f);

    for (unsigned seed = 1; seed < 30; ++seed)
    {
        const auto blobs = makeBlobs (64, 48, seed);
        for (int threshold : { 1, 180 })
        {
            std::vector<SxPixelRect> expectedBoxes, gotBoxes;
            const auto expected = bfsLabels (*blobs, threshold, expectedBoxes);
            RegionLabelMap labels (64, 48);
            std::vector<SxPathPoint> starts;
            labelMaskRegions (blobs.get(), &labels, gotBoxes, starts, threshold, true, nullptr);

            // The order of the boxes is compared too, so regions numbered differently fail here
            // before any label is looked at.
            ASSERT_EQ (gotBoxes, expectedBoxes) << seed;
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x)
                {
                    ASSERT_EQ (labels.at (x, y), expected[(std::size_t) (y * 64 + x)]) << seed << " at " << x << ", " << y;
                }
        }
    }

    // One region for everything without separate; a region clamped to the mask; no map.
    std::vector<SxPixelRect> all;
    std::vector<SxPathPoint> noSeeds;
    // Without separate, one box spans the three shapes, no seeds are added and a null map is
    // accepted.
    EXPECT_EQ (labelMaskRegions (mask.get(), nullptr, all, noSeeds, 128, false, nullptr), 1);
    EXPECT_EQ (all[0], SxPixelRect (0.0f, 0.0f, 11.0f, 6.0f));
    EXPECT_TRUE (noSeeds.empty());
    // Clamped to the mask this leaves rows 5 to 7 and columns 0 to 11, which hold just the line in
    // row 6. The box comes back in mask coordinates, not relative to the region.
    const SxPixelRect beyond { -50.0f, 5.0f, 500.0f, 900.0f };
    std::vector<SxPixelRect> lower;
    EXPECT_EQ (labelMaskRegions (mask.get(), nullptr, lower, noSeeds, 128, true, &beyond), 1);
    EXPECT_EQ (lower[0], SxPixelRect (0.0f, 6.0f, 11.0f, 6.0f));

    // At most 1000 regions: a checkerboard has far more.
    auto board = makeMask (80, 80);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
            board->setValue ((x + y) % 2 == 0 ? 255 : 0, x, y);
    std::vector<SxPixelRect> many;
    EXPECT_EQ (labelMaskRegions (board.get(), nullptr, many, noSeeds, 1, true, nullptr), maxMaskRegions);
    EXPECT_EQ (many.size(), (std::size_t) maxMaskRegions);
}

TEST (MaskRegions, GradedFill)
{
    auto mask = makeMask (6, 3);
    const int values[] = { 0, 100, 200, 255, 0, 255, 0, 150, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    for (int i = 0; i < 18; ++i)
        mask->getData()[i] = (std::uint8_t) values[i];

    auto out = makeMask (6, 3);
    SxPixelRect box;
    // Starts at (2, 0) and grades values from the threshold 100 up to 255. The added 1 keeps a
    // reached pixel at the threshold apart from an unreached 0: value 200 gives 164 + 1 = 165,
    // value 150 gives 82 + 1 = 83, and 255 stays at 255 instead of becoming 256.
    floodFillGradedMask (mask.get(), out.get(), 100, box, 2, 0);
    EXPECT_EQ (out->getValue (1, 0), 1); // w = 0, stored w + 1
    EXPECT_EQ (out->getValue (2, 0), (int) (100.0f / 155.0f * 255.0f) + 1);
    EXPECT_EQ (out->getValue (3, 0), 255);
    EXPECT_EQ (out->getValue (1, 1), (int) (50.0f / 155.0f * 255.0f) + 1);
    // Value 255 is above the threshold, but the 0 in column 4 cuts it off from the start.
    EXPECT_EQ (out->getValue (5, 0), 0); // not connected
    EXPECT_EQ (box, SxPixelRect (1.0f, 0.0f, 3.0f, 1.0f));

    auto full = makeMask (6, 3);
    // The range from threshold to 255 is empty here, so the grading formula would divide by 0; the
    // start pixel still has to get 255.
    floodFillGradedMask (mask.get(), full.get(), 255, box, 3, 0); // no division by zero
    EXPECT_EQ (full->getValue (3, 0), 255);
    EXPECT_EQ (full->getValue (2, 0), 0);
}

TEST (Measurements, PercentilesEmbossAndDeriche)
{
    const std::uint8_t a[] = { 10, 50, 60, 100, 150, 200 };
    const std::uint8_t b[] = { 100, 100, 100, 100, 100, 0 };
    const std::uint8_t zeros[] = { 0, 0, 0, 0, 0, 0 };
    // Zero denominators are skipped, which leaves no ratios: the answer is then 1 for the lower
    // side and 0 for the upper.
    EXPECT_EQ (ratioPercentile (a, zeros, 6, 0.5, true), 1.0);
    EXPECT_EQ (ratioPercentile (a, zeros, 6, 0.5, false), 0.0);
    // Fraction 0 gives 1 and not 0.75 - 0.1, the distance of the lowest ratio.
    EXPECT_EQ (ratioPercentile (a, b, 6, 0.0, true), 1.0);
    // Below: ratios 0.1, 0.5, 0.6; the first bin past half the count is 500.
    EXPECT_DOUBLE_EQ (ratioPercentile (a, b, 6, 0.5, true), 0.75 - 0.5);
    // Above: ratios 1.0 and 1.5.
    EXPECT_DOUBLE_EQ (ratioPercentile (a, b, 6, 0.4, false), 1.0 - 0.75);
    // Two ratios at 0.9 need a count past 1.8, which is reached only at 1.5. At 1.0 the count
    // would have to pass 2, which no bin does, so the next result is 1.
    EXPECT_DOUBLE_EQ (ratioPercentile (a, b, 6, 0.9, false), 1.5 - 0.75);
    EXPECT_EQ (ratioPercentile (a, b, 6, 1.0, false), 1.0);

    EmbossLight light;
    // Elevation 90 puts the whole light into z. The last argument sets the normal's z: 0.5 gives
    // 1530 and 3.0 gives 510, the values of 1530 / max (1, argument).
    embossLightSetup (light, 0.0, 90.0, 0.5);
    EXPECT_EQ (light.lightZ, 255);
    EXPECT_EQ (light.lightX, 0);
    EXPECT_EQ (light.normalZSquared, 1530 * 1530);
    EXPECT_EQ (light.lightZTimesNormalZ, 255 * 1530);
    EXPECT_EQ (light.table[77], 77);
    embossLightSetup (light, 90.0, 0.0, 3.0);
    EXPECT_EQ (light.lightY, 255);
    EXPECT_EQ (light.normalZSquared, 510 * 510);

    // The two recursive passes over an impulse give a Gaussian of that sigma.
    for (double sigma : { 2.0, 5.0, 12.0 })
    {
        DericheCoefficients k;
        dericheCoefficients (k, sigma);
        // At the widest sigma, 12, the impulse is still more than eight sigmas from either end, so
        // the cut tails do not disturb the sum of 1.
        const int n = 200, centre = 100;
        std::vector<double> x ((std::size_t) n, 0.0), causal ((std::size_t) n, 0.0), anti ((std::size_t) n, 0.0);
        x[(std::size_t) centre] = 1.0;
        for (int i = 0; i < n; ++i)
        {
            double v = 0.0;
            for (int j = 0; j < 4; ++j)
            {
                // Samples before the start count as 0, so the first outputs use fewer terms.
                if (i - j >= 0)
                    v += k.n[j] * x[(std::size_t) (i - j)];
                if (i - j - 1 >= 0)
                    v -= k.d[j] * causal[(std::size_t) (i - j - 1)];
            }
            causal[(std::size_t) i] = v;
        }
        for (int i = n - 1; i >= 0; --i)
        {
            double v = 0.0;
            for (int j = 0; j < 4; ++j)
            {
                // The backward pass starts with the sample after i. The forward pass already
                // includes sample i itself, and taking it here too would count the centre twice.
                if (i + j + 1 < n)
                    v += k.m[j] * x[(std::size_t) (i + j + 1)] - k.d[j] * anti[(std::size_t) (i + j + 1)];
            }
            anti[(std::size_t) i] = v;
        }
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const double y = (causal[(std::size_t) i] + anti[(std::size_t) i]) * k.gain;
            const double d = i - centre;
            const double gauss = std::exp (-d * d / (2.0 * sigma * sigma)) / (sigma * std::sqrt (2.0 * 3.14159265358979));
            // The peak is about 0.4 / sigma, so the tolerance is a fortieth of the peak at each
            // width.
            EXPECT_NEAR (y, gauss, 0.01 / sigma) << sigma << " at " << i;
            sum += y;
        }
        EXPECT_NEAR (sum, 1.0, 1.0e-5);
    }
}

TEST (IndexedBytesAndRecipes, FollowTheirFormulas)
{
    std::uint8_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = (std::uint8_t) (255 - i);

    struct IndexCase
    {
        std::vector<std::uint8_t> bytes;
        int channels;
        bool alpha;
        std::vector<std::uint8_t> out;
    };
    // With two channels and alpha, 200 * 128 / 255 is cut to 100 and the table gives 155; without
    // alpha, 200 gives 55. Pure red and green have luminances 54 and 182, so three channels test
    // the weights as well as the lookup.
    const IndexCase cases[] = {
        { { 10, 20, 30 }, 1, false, { 245, 235, 225 } },
        { { 200, 128, 100, 255 }, 2, true, { 255 - 100, 155 } },
        { { 200, 128, 100, 255 }, 2, false, { 55, 155 } },
        { { 255, 0, 0, 0, 255, 0 }, 3, false, { 255 - 54, 255 - 182 } },
        { { 255, 255, 255, 128 }, 4, true, { 255 - 128 } },
    };
    for (const auto& c : cases)
    {
        auto bytes = c.bytes;
        // Works in place: the results are packed at the front, one byte per pixel, so only that
        // many bytes are compared.
        pixelsToIndexedBytes (bytes.data(), (int) c.out.size(), c.channels, c.alpha, table);
        EXPECT_EQ (std::vector<std::uint8_t> (bytes.begin(), bytes.begin() + (std::ptrdiff_t) c.out.size()), c.out);
    }

    // A long row through all cores: every pixel's input was read before it was overwritten.
    std::vector<std::uint8_t> row (4 * 200000);
    std::mt19937 rng (3);
    for (auto& v : row)
        v = (std::uint8_t) rng();
    // Result i lands on byte i, which belongs to the input of pixel i / 4: result 400 overwrites
    // the first byte of pixel 100. The inputs therefore have to be kept here.
    const auto reference = row;
    pixelsToIndexedBytes (row.data(), 200000, 4, true, table);
    for (int i = 0; i < 200000; ++i)
    {
        const auto* p = reference.data() + 4 * i;
        const int lum = (int) (0.2126f * (float) p[0] + 0.7152f * (float) p[1] + 0.0722f * (float) p[2] + 0.5f);
        // The luminance is used as a table index below; even white, 255 plus the 0.5 for rounding,
        // is cut back to 255.
        ASSERT_LE (lum, 255);
        ASSERT_EQ (row[(std::size_t) i], table[lum * p[3] / 255]) << i;
    }

    // toneAdjustHueTint is the tone curve, the hue step and the toning, in that order.
    const auto source = makeNoisePicture (41, 23, 60);
    auto toned = makePicture (41, 23);
    const SxRgbaPixel tint { 200, 240, 180, 90 };
    toneAdjustHueTint (toned.get(), source.get(), 0.2f, 0.3f, tint, 0.5f, 0.4f);
    auto expected = makePicture (41, 23);
    adjustBrightnessContrast (expected.get(), source.get(), 0.2f, 0.3f);
    for (std::size_t i = 0; i < expected->getNumPixels(); ++i)
    {
        auto& p = expected->getData()[i];
        shiftHuePixel (&p, 0.4f);
        // The strength 0.5 scales the tint's alpha, so 200 becomes 100 while the colour bytes
        // stay.
        tintPixelByLuminanceTable (&p, { 100, 240, 180, 90 });
    }
    EXPECT_TRUE (toned->equals (expected.get()));

    // tintThroughMask: no mask leaves the pixel (up to the blend's rounding), a full mask
    // and an opaque colour give the multiplied colour.
    auto picture = makePicture (2, 1, { 255, 200, 100, 50 });
    auto mask = makeMask (2, 1);
    mask->setValue (255, 1, 0);
    tintThroughMask (picture.get(), mask.get(), { 255, 128, 255, 0 });
    EXPECT_EQ (picture->getPixel (0, 0).r, 200);
    // The product is divided by 256, not 255: 200 * 128 >> 8 = 100.
    EXPECT_EQ (picture->getPixel (1, 0).r, 200 * 128 >> 8);
    EXPECT_EQ (picture->getPixel (1, 0).b, 0);

    // The recipe runs its three steps on a picture of any size.
    auto glow = makeNoisePicture (9, 7, 61);
    // Only a change is expected here, not exact values; the small odd size checks that the steps
    // cope with few rows.
    softGlowRecipe (glow.get(), { 255, 200, 150, 100 }, 0.5f, 2.0f, 0.3f, 0.2f);
    EXPECT_FALSE (glow->equals (makeNoisePicture (9, 7, 61).get()));
}

TEST (IndexedBytesAndRecipes, RowParallelResultsMatchOneThread)
{
    const auto source = makeNoisePicture (517, 301, 70);
    const auto mask = makeNoiseMask (517, 301, 71);

    const auto run = [&]
    {
        auto toned = makePicture (517, 301);
        toneAdjustHueTint (toned.get(), source.get(), -0.1f, 0.4f, { 220, 250, 200, 120 }, 0.8f, 0.25f);
        // Runs on the output of the tone step, so a row that differs there would carry on into the
        // compared picture.
        tintThroughMask (toned.get(), mask.get(), { 180, 240, 120, 60 });
        return toned;
    };

    const auto all = run();
    // Declared outside the block so that the picture outlives the one-thread setting, which ends
    // with the block.
    Picture one;
    {
        ScopedSingleThreadRows oneThread;
        one = run();
    }
    EXPECT_TRUE (all->equals (one.get()));
}

/*
 * Tests graph-based segmentation from its parts up to whole pictures: Gaussian smoothing, the
 * disjoint-set forest, the sorted edge list, then segmentation with mean, random or palette
 * colours. Pixels are vertices, and edges join neighbours with the colour distance as weight.
 * Lighter edges are merged first, as long as the weight is within both sides' thresholds, and
 * small components are joined afterwards. Independent references check the results: a flood fill
 * for k = 0 and a plain edge list for the general case. Random painting draws on shared
 * generators, so tests that compare it seed them right before each call.
 */
#include "library/filters/segmentation/GraphSegmentation.h"

#include "effects/RandomSources.h"

#include "SegmentationTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <set>

using namespace corvane;
using namespace corvane::test;

namespace
{
// Copies a picture into three floats per pixel, side by side in each row, so pixel x starts at
// index 3 * x. Alpha is left out and plays no part in the segmentation.
RgbGrid gridFrom (const SxImageRgbaBytes& p)
{
    RgbGrid g (p.getWidth(), p.getHeight(), true);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
        {
            const auto c = p.getPixel (x, y);
            g[y][3 * x] = c.r;
            g[y][3 * x + 1] = c.g;
            g[y][3 * x + 2] = c.b;
        }
    return g;
}

// Components of equal colour over the eight neighbours, by breadth-first search.
int equalColourComponents (const SxImageRgbaBytes& p)
{
    const int w = p.getWidth(), h = p.getHeight();
    std::vector<int> label ((std::size_t) (w * h), -1);
    int count = 0;

    for (int start = 0; start < w * h; ++start)
    {
        if (label[(std::size_t) start] >= 0)
            continue;
        std::vector<int> todo { start };
        label[(std::size_t) start] = count;
        // The shift drops the low byte of the pixel word, so that byte does not separate
        // components.
        const auto colour = p.getData()[start].toWord() >> 8;

        while (! todo.empty())
        {
            // Taking from the back visits pixels depth first. The order has no effect on the
            // number of components.
            const int i = todo.back();
            todo.pop_back();
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                {
                    const int x = i % w + dx, y = i / w + dy;
                    // Checked on x and y before forming the index: with width 23, the step right
                    // from pixel 22 would otherwise give 23, the first pixel of the next row.
                    if (x < 0 || y < 0 || x >= w || y >= h)
                        continue;
                    const int j = y * w + x;
                    if (label[(std::size_t) j] < 0 && (p.getData()[j].toWord() >> 8) == colour)
                    {
                        // Labelled when pushed, not when popped, so a pixel enters the list once
                        // at most. The same test skips the centre pixel, which is labelled
                        // already.
                        label[(std::size_t) j] = count;
                        todo.push_back (j);
                    }
                }
        }
        ++count;
    }
    return count;
}

// A few flat colours in blobs: ties among edge weights and several equal-colour regions.
Picture blobPicture (int w, int h, unsigned seed)
{
    std::srand (seed);
    // The first and third colours differ by 1 in blue, the smallest edge weight above 0 that
    // unsmoothed bytes can give.
    const SxRgbaPixel colours[] = { { 200, 10, 20, 30 }, { 90, 200, 10, 10 }, { 255, 10, 20, 31 }, { 0, 0, 0, 0 } };
    // Blocks of 3 x 2 pixels share a colour, and about one pixel in five moves to the next one. At
    // (4, 3) the index is (7 + 5) % 4 = 0, or 1 when moved.
    return pictureFrom (w, h, [&] (int x, int y)
                        { return colours[((x / 3) * 7 + (y / 2) * 5 + (std::rand() % 5 == 0 ? 1 : 0)) % 4]; });
}
} // namespace

TEST (GraphSegmentation, GaussianMaskAndSmoothing)
{
    const auto zero = makeGaussianMask (0.0f);
    // Even sigma 0 gives two entries, a centre of 1 and a neighbour of 0, so smoothing with it
    // leaves values as they are.
    ASSERT_EQ (zero.size(), 2u);
    EXPECT_EQ (zero[0], 1.0f);
    EXPECT_EQ (zero[1], 0.0f);

    auto mask = makeGaussianMask (0.8f);
    ASSERT_EQ (mask.size(), 5u); // ceil (3.2) + 1
    normalizeMask (mask);
    // The mask holds one half of a symmetric kernel: the centre counts once and each further entry
    // twice, for its left and right side.
    float total = mask[0];
    for (std::size_t i = 1; i < mask.size(); ++i)
        total += 2.0f * mask[i];
    EXPECT_NEAR (total, 1.0f, 1e-6f);

    FloatGrid grid (5, 3, true);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            grid[y][x] = (float) (x * 17 + y * 101 % 7);

    // Sigma 0 leaves the values; a constant grid stays constant for any sigma.
    const auto same = smoothGrid (grid, 0.0f);
    ASSERT_EQ (same->width, 5);
    ASSERT_EQ (same->height, 3);
    EXPECT_EQ (same->cells, grid.cells);

    FloatGrid flat (7, 4, true);
    std::fill (flat.cells.begin(), flat.cells.end(), 42.0f);
    const auto smoothed = smoothGrid (flat, 2.5f);
    for (float v : smoothed->cells)
        EXPECT_NEAR (v, 42.0f, 1e-3f);

    // The transposed convolution with a mask (0.5, 0.25) repeats the edges.
    FloatGrid row (3, 1, true);
    // The middle cell keeps the 0 that the grid starts with. The expected values below rely on it.
    row[0][0] = 4.0f;
    row[0][2] = 8.0f;
    FloatGrid column (1, 3, true);
    convolveEvenTransposed (row, column, { 0.5f, 0.25f });
    EXPECT_EQ (column[0][0], 0.5f * 4.0f + 0.25f * (4.0f + 0.0f));
    EXPECT_EQ (column[1][0], 0.25f * (4.0f + 8.0f));
    EXPECT_EQ (column[2][0], 0.5f * 8.0f + 0.25f * (0.0f + 8.0f));
}

TEST (GraphSegmentation, MasksWiderThanThePictureFoldTheirTail)
{
    // Past the reach every entry meets both edge pixels, so one entry carries their sum.
    const auto whole = makeGaussianMask (3.0f);
    const auto folded = makeGaussianMask (3.0f, 4);
    ASSERT_EQ (whole.size(), 13u);
    ASSERT_EQ (folded.size(), 5u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ (folded[i], whole[i]);
    EXPECT_NEAR (folded[4], std::accumulate (whole.begin() + 4, whole.end(), 0.0f), 1e-6f);
    // A reach of 12 already covers the last of the 13 entries, so nothing is folded.
    EXPECT_EQ (makeGaussianMask (3.0f, 12), whole);

    // So a 4 x 3 grid smooths as with the whole mask of sigma 3, which is 13 long.
    FloatGrid grid (4, 3, true);
    for (std::size_t i = 0; i < grid.cells.size(); ++i)
        grid.cells[i] = (float) ((i * 37) % 11) * 9.0f;
    // normalizeMask works in place, so a copy is scaled and the raw mask stays as it was.
    auto normalised = whole;
    normalizeMask (normalised);
    // Each pass swaps width and height: 4 x 3 becomes 3 x 4, and the second pass turns it back
    // while smoothing the other direction.
    FloatGrid across (3, 4, true), expected (4, 3, true);
    convolveEvenTransposed (grid, across, normalised);
    convolveEvenTransposed (across, expected, normalised);
    const auto smoothed = smoothGrid (grid, 3.0f);
    for (std::size_t i = 0; i < grid.cells.size(); ++i)
        EXPECT_NEAR (smoothed->cells[i], expected.cells[i], 1e-3f) << i;

    // NaN falls to the floor as 0 does. Sigmas of 1e9 and infinity stay short and put
    // nearly all the weight on the edges: each row becomes the mean of its ends, then
    // each column too, leaving the mean of the four corners everywhere.
    EXPECT_EQ (makeGaussianMask (std::numeric_limits<float>::quiet_NaN()), makeGaussianMask (0.0f));
    const float corners = (grid[0][0] + grid[0][3] + grid[2][0] + grid[2][3]) / 4.0f;
    for (const float wide : { 1e9f, std::numeric_limits<float>::infinity() })
    {
        const auto mask = makeGaussianMask (wide, 6);
        ASSERT_EQ (mask.size(), 7u);
        // The last entry carries the whole folded tail and so dwarfs the others. It must stay
        // finite even for an infinite sigma, because dividing infinity by an infinite total would
        // turn the mask into NaN.
        EXPECT_TRUE (std::isfinite (mask[6]) && mask[6] > 1e6f) << wide;
        const auto smoothedWide = smoothGrid (grid, wide);
        for (const float v : smoothedWide->cells)
            EXPECT_NEAR (v, corners, 1e-3f) << wide;
    }
}

TEST (GraphSegmentation, ForestFindAndJoin)
{
    DisjointSetForest forest (5);
    EXPECT_EQ (forest.getSetCount(), 5);
    // join is given roots, here and below. For other elements the caller looks up find first, as
    // the edge-list test does.
    forest.join (0, 1); // equal ranks: 0 goes under 1
    EXPECT_EQ (forest.find (0), 1);
    EXPECT_EQ (forest.size (1), 2);
    forest.join (1, 2); // rank 1 > 0: 2 goes under 1
    EXPECT_EQ (forest.find (2), 1);
    EXPECT_EQ (forest.size (1), 3);
    EXPECT_EQ (forest.getSetCount(), 3);
}

TEST (GraphSegmentation, EdgeGraphSortsStablyAndMergesByThreshold)
{
    // Each edge has a different first vertex, so field a identifies it after sorting.
    std::vector<GraphEdge> edges { { 5.0f, 2, 3 }, { 1.0f, 0, 1 }, { 1.0f, 1, 2 }, { 0.0f, 3, 4 } };
    // Sorts the caller's array in place. Single vertices start with threshold 3 / 1, and a merged
    // set gets its last weight plus 3 / size. That leaves 0-1-2 with 1 + 3/3 = 2 and 3-4 with 0 +
    // 3/2 = 1.5, both below the weight 5.
    auto forest = segmentEdgeGraph (5, edges.size(), edges.data(), 3.0f);

    EXPECT_EQ (edges[0].a, 3);
    EXPECT_EQ (edges[1].a, 0); // equal weights keep their order
    EXPECT_EQ (edges[2].a, 1);
    EXPECT_EQ (edges[3].a, 2);

    // 0-1-2 join (1 <= 3, then 1 <= 1 + 3/2); 5 is above both thresholds.
    EXPECT_EQ (forest->find (0), forest->find (2));
    EXPECT_EQ (forest->find (3), forest->find (4));
    EXPECT_NE (forest->find (0), forest->find (3));
    EXPECT_EQ (forest->getSetCount(), 2);
}

TEST (GraphSegmentation, NegativeAndSignedZeroWeightsSortByValue)
{
    // The lighter edge joins first and lowers the threshold below the heavier one, so
    // sorting it after the positive weight would merge all three vertices.
    struct Case
    {
        float light, heavy;
    };
    // With k = 1, joining at -1 leaves the threshold -1 + 1/2 = -0.5, below 0.5; joining at -0
    // leaves 0.5, below 0.6. The second edge is refused both times, so two sets remain.
    for (const auto c : { Case { -1.0f, 0.5f }, Case { -0.0f, 0.6f } })
    {
        // The heavy edge comes first, so the input order alone would give the wrong result.
        // Ordering raw float bits as unsigned integers would too, since negative values have the
        // top bit set.
        std::vector<GraphEdge> edges { { c.heavy, 1, 2 }, { c.light, 0, 1 } };
        auto forest = segmentEdgeGraph (3, edges.size(), edges.data(), 1.0f);
        EXPECT_EQ (edges[0].a, 0) << c.light;
        EXPECT_EQ (forest->getSetCount(), 2) << c.light;
        EXPECT_EQ (forest->find (0), forest->find (1)) << c.light;
        EXPECT_NE (forest->find (1), forest->find (2)) << c.light;
    }

    // Mixed signs in value order; -0 and +0 are equal and keep their places.
    std::vector<GraphEdge> edges { { 2.0f, 0, 1 }, { 0.0f, 1, 2 }, { -3.5f, 2, 3 }, { -0.0f, 3, 4 }, { 1e-30f, 4, 5 }, { -1e-30f, 5, 6 }, { -2.0f, 6, 7 } };
    segmentEdgeGraph (8, edges.size(), edges.data(), 1.0f);
    std::vector<int> order;
    for (const auto& e : edges)
        order.push_back (e.a);
    EXPECT_EQ (order, (std::vector<int> { 2, 6, 5, 1, 3, 4, 0 }));
}

TEST (GraphSegmentation, ComponentCountsTable)
{
    const auto noise = randomPicture (9, 7, 4);
    const auto onePixel = randomPicture (1, 1, 2);

    struct Case
    {
        const SxImageRgbaBytes* picture;
        float sigma, k;
        int minSize, expected;
    };

    // The noise picture has 9 x 7 = 63 pixels. The forest and the count written through the last
    // argument must agree in each row.
    const Case cases[] = {
        { onePixel.get(), 0.8f, 300.0f, 20, 1 },
        { onePixel.get(), 0.0f, 0.0f, 0, 1 },
        { noise.get(), 0.0f, 0.0f, 64, 1 }, // minSize above the pixel count: one
        { noise.get(), 0.0f, 0.0f, 1, 63 }, // all colours differ, minSize 1 merges nothing
        { noise.get(), 0.0f, 0.0f, 0, 63 },
        { noise.get(), 0.0f, 1.0e9f, 0, 1 },
    };

    for (const auto& c : cases)
    {
        int count = -1;
        const auto forest = segmentGraph (gridFrom (*c.picture), c.sigma, c.k, c.minSize, false, count);
        EXPECT_EQ (count, c.expected);
        EXPECT_EQ (forest->getSetCount(), c.expected);
    }
}

TEST (GraphSegmentation, ZeroKGivesTheEqualColourComponents)
{
    for (unsigned seed : { 1u, 2u, 3u })
    {
        const auto picture = blobPicture (23, 17, seed);
        int count = 0;
        // With k = 0 all thresholds start at 0 and stay there, so just edges of weight 0 merge.
        // Without smoothing or a minimum size, that is exactly the flood fill's rule.
        segmentGraph (gridFrom (*picture), 0.0f, 0.0f, 0, false, count);
        EXPECT_EQ (count, equalColourComponents (*picture)) << seed;
    }
}

TEST (GraphSegmentation, RootColours)
{
    const auto picture = blobPicture (12, 9, 7);
    for (bool randomColours : { false, true })
    {
        int count = 0;
        std::srand (3);
        auto forest = segmentGraph (gridFrom (*picture), 0.5f, 200.0f, 4, randomColours, count);
        std::set<int> roots;
        // One root per component: the number of distinct find results must match the reported
        // count.
        for (int v = 0; v < 12 * 9; ++v)
            roots.insert (forest->find (v));
        ASSERT_EQ ((int) roots.size(), count);
        // The colour is stored at the root. Its alpha tells how it was made: 0 for a random
        // colour, 255 for a mean.
        for (int r : roots)
            EXPECT_EQ (forest->element (r).colour.a, randomColours ? 0 : 255);
    }

    // Two flat halves, unsmoothed: two components in the halves' colours.
    const auto halves = pictureFrom (10, 6, [] (int x, int)
                                     { return x < 5 ? SxRgbaPixel (255, 250, 3, 9) : SxRgbaPixel (255, 0, 120, 240); });
    // Each half is 30 pixels of one colour, so its threshold is 100 / 30, about 3.3, while the
    // edge between the halves weighs about 360. Both halves are also well above the minimum size.
    auto forest = segmentGraphComponents (*halves, 0.0f, 100.0f, 2.9f);
    EXPECT_EQ (forest->getSetCount(), 2);
    EXPECT_EQ (forest->element (forest->find (0)).colour, SxRgbaPixel (255, 250, 3, 9));
    // Element 59 is the last pixel, (9, 5), in the right half.
    EXPECT_EQ (forest->element (forest->find (59)).colour, SxRgbaPixel (255, 0, 120, 240));
}

TEST (GraphSegmentation, PictureLevelKeepsAlpha)
{
    auto input = randomPicture (31, 20, 8);

    auto byMeans = copyOf (*input);
    segmentPictureByGraph (*byMeans, 0.8f, 300.0f, 20.0f);

    auto byPalette = copyOf (*input);
    // Both entries have alpha 1, so a palette alpha that reached the picture would fail the
    // comparison with the input's alpha below.
    const SegmentPalette palette { { 1, 10, 20, 30 }, { 1, 200, 100, 0 } };
    seedSharedRandom (4);
    segmentPictureByGraphWithPalette (*byPalette, 0.8f, 300.0f, 20.0f, palette);

    auto again = copyOf (*input);
    // The palette choice draws from the shared generator, so the same seed must be set again right
    // before the second call to repeat it.
    seedSharedRandom (4);
    segmentPictureByGraphWithPalette (*again, 0.8f, 300.0f, 20.0f, palette);
    EXPECT_TRUE (samePixels (*byPalette, *again));

    for (std::size_t i = 0; i < input->getNumPixels(); ++i)
    {
        EXPECT_EQ (byMeans->getData()[i].a, input->getData()[i].a);
        const auto p = byPalette->getData()[i];
        EXPECT_EQ (p.a, input->getData()[i].a);
        // Each pixel takes a palette entry whole, without mixing channels from different entries.
        EXPECT_TRUE ((p.r == 10 && p.g == 20 && p.b == 30) || (p.r == 200 && p.g == 100 && p.b == 0));
    }

    auto unchanged = copyOf (*input);
    // With an empty palette there is no colour to choose from, and the picture stays untouched.
    segmentPictureByGraphWithPalette (*unchanged, 0.8f, 300.0f, 20.0f, {});
    EXPECT_TRUE (samePixels (*unchanged, *input));

    expectSameOnOneThread (*randomPicture (300, 260, 5), [] (SxImageRgbaBytes& p)
                           { segmentPictureByGraph (p, 0.8f, 300.0f, 20.0f); });
}

TEST (GraphSegmentation, PictureLevelRefusesNaNAndBoundsItsSettings)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto input = randomPicture (6, 4, 12);
    const struct
    {
        float sigma, k, minSize;
    } refused[] = { { nan, 300.0f, 20.0f }, { 0.8f, nan, 20.0f }, { 0.8f, 300.0f, nan } };
    // NaN takes each position in turn. A comparison with it is false and converting it to int is
    // undefined in C++, so it has to be refused before either happens.
    for (const auto& c : refused)
    {
        auto picture = copyOf (*input);
        segmentPictureByGraph (*picture, c.sigma, c.k, c.minSize);
        EXPECT_TRUE (samePixels (*picture, *input));
        // The same picture can be used again, because the first refused call has just been shown
        // to leave it unchanged.
        segmentPictureByGraphWithPalette (*picture, c.sigma, c.k, c.minSize, { { 255, 1, 2, 3 } });
        EXPECT_TRUE (samePixels (*picture, *input));
        // Refusal here yields a forest without elements, not a null pointer.
        EXPECT_EQ (segmentGraphComponents (*input, c.sigma, c.k, c.minSize)->getElementCount(), 0);
    }

    // The picture's mean colour, with integer division.
    int sums[3] = {};
    for (std::size_t i = 0; i < input->getNumPixels(); ++i)
    {
        sums[0] += input->getData()[i].r;
        sums[1] += input->getData()[i].g;
        sums[2] += input->getData()[i].b;
    }
    const auto expectOneMeanColour = [&] (const SxImageRgbaBytes& p)
    {
        for (std::size_t i = 0; i < p.getNumPixels(); ++i)
        {
            const auto c = p.getData()[i];
            // The divisor 24 is the 6 x 4 pixel count. The sums come from the input, so a
            // segment's colour is the mean of the original pixels, not of the smoothed ones.
            ASSERT_EQ (c.r, sums[0] / 24);
            ASSERT_EQ (c.g, sums[1] / 24);
            ASSERT_EQ (c.b, sums[2] / 24);
            ASSERT_EQ (c.a, input->getData()[i].a);
        }
    };

    // A huge sigma smooths everything to the corners' mean: all edges weigh about 0 and
    // merge into one component.
    for (const float wide : { 1e9f, std::numeric_limits<float>::infinity() })
    {
        auto picture = copyOf (*input);
        // With k = 1 the threshold never falls below 1 / 24, about 0.04, and the smoothed
        // differences lie well under that.
        segmentPictureByGraph (*picture, wide, 1.0f, 0.0f);
        expectOneMeanColour (*picture);
    }

    // Without merging by weight (k 0), a minimum size beyond int joins everything, and
    // one far below it joins nothing that k 0 kept apart.
    auto joined = copyOf (*input);
    // 1e30 has no int value, and converting it directly would be undefined, so it must be bounded
    // first. It then acts as a minimum that no component of 24 pixels reaches.
    segmentPictureByGraph (*joined, 0.0f, 0.0f, 1e30f);
    expectOneMeanColour (*joined);
    EXPECT_EQ (segmentGraphComponents (*input, 0.0f, 0.0f, 1e30f)->getSetCount(), 1);
    EXPECT_EQ (segmentGraphComponents (*input, 0.0f, 0.0f, -1e30f)->getSetCount(), segmentGraphComponents (*input, 0.0f, 0.0f, 0.0f)->getSetCount());
}

TEST (GraphSegmentation, RandomPaintingRepeatsWithTheSeed)
{
    const auto grid = gridFrom (*blobPicture (15, 11, 9));
    int count1 = 0, count2 = 0;
    // Reseeded before each call, because random colours are drawn from std::rand and the first
    // call advances it.
    std::srand (11);
    const auto first = paintGraphSegments (grid, 0.5f, 100.0f, 3, count1, true);
    std::srand (11);
    const auto second = paintGraphSegments (grid, 0.5f, 100.0f, 3, count2, true);
    EXPECT_EQ (count1, count2);
    EXPECT_EQ (first->cells, second->cells);
}

// The steps written out on a plain edge list: smoothing, edges in vertex order, the
// edge-graph segmentation and the merge of small components.
TEST (GraphSegmentation, MatchesTheEdgeListSteps)
{
    struct Case
    {
        int width, height;
        float sigma, k;
        int minSize;
    };
    // The sizes include a single row and a single column, where no diagonal edges exist, and the
    // settings include no smoothing with k = 0 as well as strong merging.
    const Case cases[] = { { 37, 23, 0.8f, 300.0f, 20 }, { 50, 1, 0.5f, 50.0f, 3 }, { 1, 40, 1.5f, 100.0f, 5 }, { 64, 48, 0.0f, 0.0f, 0 }, { 64, 48, 2.0f, 800.0f, 50 } };

    for (const auto& c : cases)
    {
        // Noise gives mostly distinct weights and blobs give many equal ones, so the blob pictures
        // test how ties are ordered.
        for (const bool blobs : { false, true })
        {
            const auto picture = blobs ? blobPicture (c.width, c.height, 5) : randomPicture (c.width, c.height, 6);
            const auto grid = gridFrom (*picture);
            const int w = c.width, h = c.height;

            std::unique_ptr<FloatGrid> planes[3];
            for (int ch = 0; ch < 3; ++ch)
            {
                FloatGrid plain (w, h, true);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        plain[y][x] = grid[y][3 * x + ch];
                // Each channel is smoothed on its own, and the three meet again in the edge
                // weight.
                planes[ch] = smoothGrid (plain, c.sigma);
            }

            const auto weight = [&] (int x1, int y1, int x2, int y2)
            {
                float sum = 0.0f;
                for (const auto& p : planes)
                {
                    const float d = (*p)[y1][x1] - (*p)[y2][x2];
                    sum += d * d;
                }
                // Euclidean distance between the two smoothed colours, so a difference of 1 in one
                // channel weighs 1.
                return std::sqrt (sum);
            };

            std::vector<GraphEdge> edges;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    // Right, down, down-right and up-right cover each pair of the
                    // eight-neighbourhood once. Equal weights keep their list order, so changing
                    // this sequence could change which edges join first and which roots result.
                    const int v = y * w + x;
                    if (x < w - 1)
                        edges.push_back ({ weight (x, y, x + 1, y), v, v + 1 });
                    if (y < h - 1)
                        edges.push_back ({ weight (x, y, x, y + 1), v, v + w });
                    if (x < w - 1 && y < h - 1)
                        edges.push_back ({ weight (x, y, x + 1, y + 1), v, v + w + 1 });
                    if (x < w - 1 && y > 0)
                        edges.push_back ({ weight (x, y, x + 1, y - 1), v, v - w + 1 });
                }

            // This also sorts the edges, so the loop below visits them from light to heavy and a
            // small component joins across its lightest remaining edge first.
            auto expected = segmentEdgeGraph (w * h, edges.size(), edges.data(), c.k);
            for (const auto& e : edges)
            {
                // The roots are looked up anew for each edge, since joins made earlier in this
                // loop may have changed them.
                const int a = expected->find (e.a), b = expected->find (e.b);
                if (a != b && (expected->size (a) < c.minSize || expected->size (b) < c.minSize))
                    expected->join (a, b);
            }

            int count = 0;
            auto forest = segmentGraph (grid, c.sigma, c.k, c.minSize, false, count);
            SCOPED_TRACE (testing::Message() << w << "x" << h << " k " << c.k << (blobs ? " blobs" : " noise"));
            ASSERT_EQ (count, expected->getSetCount());
            for (int v = 0; v < w * h; ++v)
                ASSERT_EQ (forest->find (v), expected->find (v)) << v;
        }
    }
}

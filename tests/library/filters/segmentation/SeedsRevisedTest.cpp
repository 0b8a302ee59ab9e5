/*
 * Checks a superpixel segmentation that starts from a grid of blocks and refines it level by level
 * down to single pixels, and the variant that adds mean colours and a spatial term. Initialising
 * sets the labels and histograms and leaves the current level at the top; iterate then works down
 * to level 0. Expected values come from grid arithmetic, from sums recomputed out of the label
 * rows, or from a second run that must agree. The closing test rebuilds the complete drivers step
 * by step and compares the pictures pixel for pixel.
 */
#include "library/filters/segmentation/LabelMaps.h"
#include "library/filters/segmentation/SeedsMeanPixels.h"

#include "SegmentationTestSupport.h"

#include <cstdlib>
#include <set>

using namespace corvane;
using namespace corvane::test;

namespace
{
// Soft colour areas with noise: something for the blocks and pixels to move over.
Picture areasPicture (int w, int h, unsigned seed)
{
    auto noise = randomPicture (w, h, seed);
    return pictureFrom (w, h, [&] (int x, int y)
                        {
        const auto n = noise->getPixel (x, y);
        const bool inside = (x - w / 3) * (x - w / 3) + (y - h / 2) * (y - h / 2) < (w * h) / 9;
        const int base = inside ? 200 : 50;
        return SxRgbaPixel (n.a, (std::uint8_t) (base + n.r % 40), (std::uint8_t) (inside ? 60 + n.g % 20 : 150 + n.g % 40), (std::uint8_t) (x * 255 / w)); });
}

// Copies the label rows into one flat vector in row order, so the result can still be compared
// after the segmentation object changes its labels.
std::vector<int> labelsOf (SEEDSRevised& seeds)
{
    std::vector<int> out;
    for (int y = 0; y < seeds.getHeight(); ++y)
        out.insert (out.end(), seeds.getLabels()[y], seeds.getLabels()[y] + seeds.getWidth());
    return out;
}

// The assertions need a function returning void, and a failure leaves only this helper: the
// calling test carries on.
void expectLabelsInRange (SEEDSRevised& seeds)
{
    const int superpixels = seeds.getSuperpixelsAcross() * seeds.getSuperpixelsDown();
    for (int v : labelsOf (seeds))
    {
        ASSERT_GE (v, 0);
        ASSERT_LT (v, superpixels);
    }
}
} // namespace

TEST (SeedsRevised, GridForADesiredCount)
{
    struct Case
    {
        int width, height, desired, levels, blockWidth, blockHeight, superpixels;
    };
    // The top block is the smallest block doubled levels - 1 times. For 640 x 480 that is 32 x 48,
    // giving 20 x 10 = 200 superpixels. For 1024 x 768 it is 24 x 32, giving 42 x 24 = 1008, with
    // the partial column dropped, so the desired count is only approximated.
    const Case cases[] = {
        { 640, 480, 200, 5, 2, 3, 200 },
        { 1024, 768, 1000, 4, 3, 4, 1008 },
    };

    for (const auto& c : cases)
    {
        // This constructor works out levels and block size from a desired superpixel count; the
        // one with more arguments takes them directly.
        SEEDSRevised seeds (*solidPicture (c.width, c.height, SxRgbaPixel (255, 90, 90, 90)), c.desired, 5, 1, 0.1f);
        EXPECT_EQ (seeds.getNumberOfLevels(), c.levels);
        EXPECT_EQ (seeds.getMinimumBlockWidth(), c.blockWidth);
        EXPECT_EQ (seeds.getMinimumBlockHeight(), c.blockHeight);
        EXPECT_EQ (seeds.getNumberOfSuperpixels(), c.superpixels);
        // Levels are counted from 1 here, so the top one is c.levels, whereas getCurrentLevel is 4
        // at the top of five levels.
        EXPECT_EQ (seeds.getBlockWidth (c.levels), c.blockWidth << (c.levels - 1));
        EXPECT_EQ (seeds.getBlocksAcross (1), c.width / c.blockWidth);
    }

    SEEDSRevised small (*solidPicture (640, 480, SxRgbaPixel()), 200, 5, 1, 0.1f);
    small.initializeLabels();
    EXPECT_EQ (small.getSuperpixelsAcross(), 20);
    EXPECT_EQ (small.getSuperpixelsDown(), 10);
    EXPECT_EQ (small.getCurrentLevel(), 4);
}

TEST (SeedsRevised, BinsOfAFlatPicture)
{
    // 100 samples: step ceil (101 / 5) = 21, every class 100 / 21 = 4, bin (4 x 5 + 4) x 5 + 4.
    SEEDSRevised seeds (*solidPicture (50, 50, SxRgbaPixel (255, 30, 140, 220)), 2, 2, 2, 5, 1, 0.1f);
    seeds.initialize();
    // 124 is the highest of the 5 x 5 x 5 bins, which are numbered from 0. getBin takes the row
    // before the column.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ (seeds.getBin (y, x), 124);

    // Two bins: each channel splits at half the samples.
    SEEDSRevised halves (*pictureFrom (50, 50, [] (int x, int)
                                       { return x < 25 ? SxRgbaPixel (255, 0, 0, 0) : SxRgbaPixel (255, 255, 255, 255); }),
                         2,
                         2,
                         2,
                         2,
                         1,
                         0.1f);
    halves.initialize();
    // 10 x 10 samples, half dark: step ceil (101 / 2) = 51, so L* parts them.
    EXPECT_NE (halves.getBin (0, 0), halves.getBin (0, 49));
    // With two bins per channel the index is (L x 2 + a) x 2 + b, so dividing by 4 leaves the L*
    // bin: 50 / 51 = 0 for the dark half and 100 / 51 = 1 for the light one.
    EXPECT_EQ (halves.getBin (0, 0) / 4, 0);
    EXPECT_EQ (halves.getBin (0, 49) / 4, 1);
    // Row 49, column 24 is the last dark column, so the bin must not change before the colour
    // does.
    EXPECT_EQ (halves.getBin (49, 24), halves.getBin (0, 0));
}

TEST (SeedsRevised, LabelsAfterIterateTable)
{
    struct Case
    {
        int width, height, levels, blockWidth, blockHeight, bins, neighbourhood;
    };
    // In the second case the top block is 12 x 8 in a 67 x 53 picture: 5 x 6 superpixels with 7
    // columns and 5 rows left over, whose pixels still need a label within range.
    const Case cases[] = {
        { 64, 48, 3, 2, 2, 5, 1 },
        { 67, 53, 3, 3, 2, 4, 0 }, // blocks and superpixels that do not divide the picture
        { 40, 30, 1, 5, 5, 3, 2 }, // one level: pixel passes only
        { 90, 70, 4, 2, 3, 5, 1 },
    };

    for (const auto& c : cases)
    {
        const auto picture = areasPicture (c.width, c.height, (unsigned) c.width);
        SEEDSRevised seeds (*picture, c.levels, c.blockWidth, c.blockHeight, c.bins, c.neighbourhood, 0.1f);
        seeds.initialize();
        EXPECT_EQ (seeds.getCurrentLevel(), c.levels - 1);
        seeds.iterate (2);
        EXPECT_EQ (seeds.getCurrentLevel(), 0);
        // Adds the picture size to failures reported from inside the helper, which would otherwise
        // not tell the cases apart.
        SCOPED_TRACE (testing::Message() << c.width << "x" << c.height);
        expectLabelsInRange (seeds);

        // Every superpixel keeps at least one pixel, and the result repeats.
        const auto after = labelsOf (seeds);
        // Labels are already known to be in range, so as many distinct values as superpixels means
        // that none has lost its last pixel.
        EXPECT_EQ (std::set<int> (after.begin(), after.end()).size(), (std::size_t) seeds.getNumberOfSuperpixels());

        SEEDSRevised again (*picture, c.levels, c.blockWidth, c.blockHeight, c.bins, c.neighbourhood, 0.1f);
        {
            // The inner braces end this guard before iterate, so it covers initialize alone. Equal
            // labels then show that the setup does not depend on how its rows are divided among
            // threads.
            const ScopedSingleThreadRows oneThread;
            again.initialize();
        }
        again.iterate (2);
        EXPECT_EQ (labelsOf (again), after);
    }
}

TEST (SeedsRevised, OnePixelSuperpixelsNeverMove)
{
    // One level of 1 x 1 blocks: every pixel is a superpixel of one pixel.
    SEEDSRevised seeds (*randomPicture (7, 5, 3), 1, 1, 1, 4, 1, 0.0f);
    seeds.initialize();
    seeds.iterate (3);
    const auto labels = labelsOf (seeds);
    // Giving a pixel away would empty its superpixel, so the labels stay at the starting grid's
    // row-order numbers, y * 7 + x.
    for (int i = 0; i < 35; ++i)
        EXPECT_EQ (labels[(std::size_t) i], i);
}

TEST (SeedsRevised, PictureSmallerThanOneTopBlock)
{
    auto picture = randomPicture (3, 3, 5);
    // 200 superpixels cannot fit into 9 pixels, so the grid must fall back to one superpixel
    // rather than none.
    SEEDSRevised seeds (*picture, 200, 5, 1, 0.1f);
    seeds.initialize();
    seeds.iterate (4);
    EXPECT_EQ (seeds.getNumberOfSuperpixels(), 1);
    for (int v : labelsOf (seeds))
        EXPECT_EQ (v, 0);

    SEEDSRevisedMeanPixels meanSeeds (*picture, 200, 5, 1, 0.1f, 0.5f);
    meanSeeds.initialize();
    meanSeeds.iterate (4);
    for (int v : labelsOf (meanSeeds))
        EXPECT_EQ (v, 0);

    auto painted = copyOf (*picture);
    // The drivers take the iteration count, here 4, between the superpixel count and the bins,
    // whereas the constructor has no such argument.
    seedsSuperpixelsMeanColours (*painted, 200, 4, 5, 1, 0.1f, 0.5f);
    for (std::size_t i = 0; i < 9; ++i)
    {
        EXPECT_EQ (painted->getData()[i].toWord() >> 8, painted->getData()[0].toWord() >> 8);
        EXPECT_EQ (painted->getData()[i].a, picture->getData()[i].a);
    }
}

TEST (SeedsMeanPixels, DistanceAndGain)
{
    const auto picture = areasPicture (64, 48, 9);
    SEEDSRevisedMeanPixels seeds (*picture, 2, 2, 5, 3, 0, 0.1f, 0.0f);
    seeds.initialize();
    seeds.iterate (1);

    // The means of superpixel 0 from its pixels.
    double sum[5] = {};
    int count = 0;
    // Colours come from the converted picture because the distance is measured there, not in the
    // input's RGB.
    const auto& lab = seeds.getConvertedPicture();
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            if (seeds.getLabels()[y][x] == 0)
            {
                const auto p = lab.getPixel (x, y);
                const double f[5] = { (double) p.b, (double) p.g, (double) p.r, (double) x, (double) y };
                for (int k = 0; k < 5; ++k)
                    sum[k] += f[k];
                ++count;
            }
    ASSERT_GT (count, 0);

    const auto p = lab.getPixel (5, 7);
    const double f[5] = { (double) p.b, (double) p.g, (double) p.r, 5.0, 7.0 };
    double colour = 0.0, space = 0.0;
    for (int k = 0; k < 3; ++k)
        colour += (sum[k] / count - f[k]) * (sum[k] / count - f[k]);
    for (int k = 3; k < 5; ++k)
        space += (sum[k] / count - f[k]) * (sum[k] / count - f[k]);
    // Both parts are scaled by their largest possible value, 3 x 255^2 for colour and width^2 +
    // height^2 for position, so that the weight blends comparable numbers.
    colour /= 3.0 * 65025.0;
    space /= 64.0 * 64.0 + 48.0 * 48.0;

    struct Case
    {
        float weight;
        double expected;
    };
    // The weight is the share of the spatial part: 0.25 mixes a quarter of space with three
    // quarters of colour. A negative weight acts like 0.
    for (const auto& c : { Case { 0.0f, colour }, Case { -1.0f, colour }, Case { 1.0f, space }, Case { 0.25f, 0.25 * space + 0.75 * colour } })
    {
        seeds.setSpatialWeight (c.weight);
        EXPECT_NEAR (seeds.pixelDistance (7, 5, 0, 0), c.expected, 1e-5) << c.weight;
    }

    // Neighbourhood 0: own - neighbour; above 0 each is divided by its window count.
    EXPECT_FLOAT_EQ (seeds.pixelMoveGain (7, 5, 7, 6, 0.5f, 0.2f), 0.3f);
    seeds.setNeighbourhoodSize (1);
    const auto labels = seeds.getLabels();
    int own = 0, other = 0;
    // Rows 6 to 8 and columns 4 to 7 are the 3 x 3 windows around (7, 5) and (7, 6) put together.
    // Both pixels lie inside, so neither count can be 0 in the divisions below.
    for (int r = 6; r <= 8; ++r)
        for (int c = 4; c <= 7; ++c)
        {
            own += labels[r][c] == labels[7][5] ? 1 : 0;
            other += labels[r][c] == labels[7][6] ? 1 : 0;
        }
    EXPECT_FLOAT_EQ (seeds.pixelMoveGain (7, 5, 7, 6, 0.5f, 0.2f), 0.5f / (float) own - 0.2f / (float) other);
}

TEST (SeedsMeanPixels, DriversPaintTheSegmentationAndKeepAlpha)
{
    const auto input = areasPicture (80, 60, 4);

    // Repeats the driver's steps by hand. The labels must exist before the histograms, which are
    // gathered per block, and both before iterate.
    SEEDSRevisedMeanPixels seeds (*input, 40, 5, 1, 0.1f, 0.3f);
    seeds.initializeLabels();
    seeds.initializeHistograms();
    seeds.iterate (2);
    auto expected = copyOf (*input);
    paintLabelMeans (seeds.getLabels(), *expected);

    auto means = copyOf (*input);
    seedsSuperpixelsMeanColours (*means, 40, 2, 5, 1, 0.1f, 0.3f);
    EXPECT_TRUE (samePixels (*means, *expected));

    // Renumbers the object's own labels in place, as the random driver does before painting;
    // without it the colours drawn could go to different labels.
    relabelConsecutively (seeds.getLabels(), 60, 80);
    auto expectedRandom = copyOf (*input);
    std::srand (21);
    paintLabelsRandomly (seeds.getLabels(), *expectedRandom);

    auto random = copyOf (*input);
    // The seed is set before the whole driver but, in the manual run, just before painting. The
    // pictures agree only if segmentation takes no numbers from std::rand.
    std::srand (21);
    seedsSuperpixelsRandomColours (*random, 40, 2, 5, 1, 0.1f, 0.3f);
    EXPECT_TRUE (samePixels (*random, *expectedRandom));

    for (std::size_t i = 0; i < input->getNumPixels(); ++i)
    {
        EXPECT_EQ (means->getData()[i].a, input->getData()[i].a);
        EXPECT_EQ (random->getData()[i].a, input->getData()[i].a);
    }
}

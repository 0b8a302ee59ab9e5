/*
 * Checks the helpers that count, renumber, outline and paint a map of integer labels, using small
 * hand-worked maps plus one large region. A LabelMap owns the cells and hands them to the helpers
 * through get(), so relabelling shows up directly in map.cells, while the painters overwrite the
 * picture they are given. Negative labels mark cells that belong to no region: they are not
 * counted or renumbered, and they are painted black. LabelMap takes width before height, but the
 * count and relabel helpers take height first.
 */
#include "library/filters/segmentation/LabelMaps.h"

#include "SegmentationTestSupport.h"

#include <cstdlib>

using namespace corvane;
using namespace corvane::test;

TEST (LabelMaps, CountAndRelabelTable)
{
    struct Case
    {
        int width, height;
        std::vector<int> labels, relabelled;
        int count;
    };

    // New numbers follow first appearance in row order, not value: in the first case 7 becomes 0
    // although 3 is smaller. In the third, 5 and 2 become 0 and 1 while -3 and -1 stay, so the
    // count is 2.
    const Case cases[] = {
        { 4, 1, { 7, 3, 7, 9 }, { 0, 1, 0, 2 }, 3 },
        { 2, 2, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, 1 },
        { 3, 2, { 5, -3, 5, 2, -1, 2 }, { 0, -3, 0, 1, -1, 1 }, 2 },
        { 2, 2, { -3, -3, -1, -2 }, { -3, -3, -1, -2 }, 0 },
        { 1, 3, { 4, 0, 4 }, { 0, 1, 0 }, 2 },
    };

    for (const auto& c : cases)
    {
        LabelMap map (c.width, c.height, c.labels);
        EXPECT_EQ (countDistinctLabels (map.get(), c.height, c.width), c.count);
        relabelConsecutively (map.get(), c.height, c.width);
        EXPECT_EQ (map.cells, c.relabelled);
        // Renumbering must neither join nor split labels, so the count is the same as before.
        EXPECT_EQ (countDistinctLabels (map.get(), c.height, c.width), c.count);
    }
}

TEST (LabelMaps, ContoursMarkOnlyPixelsBesideAnotherLabel)
{
    // Left column label 0, the rest label 1: the two columns at the seam are contour.
    LabelMap map (4, 3, { 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1 });
    auto picture = randomPicture (4, 3, 11);
    const int colour[3] = { 0x110, 0x220, 0x330 }; // blue, green, red; low bytes used

    const auto out = drawLabelContours (map.get(), *picture, colour);

    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const auto p = out->getPixel (x, y);
            // The contour colour is given as blue, green, red but the pixel takes alpha, red,
            // green, blue, so 0x330 ends up as red 0x30. Contour pixels also get alpha 0.
            if (x <= 1)
                EXPECT_EQ (p, SxRgbaPixel (0, 0x30, 0x20, 0x10)) << x << "," << y;
            else
                EXPECT_EQ (p, picture->getPixel (x, y)) << x << "," << y;
        }
}

TEST (LabelMaps, ContoursOfOneLabelAndAtTheBorder)
{
    const int colour[3] = { 1, 2, 3 };
    auto picture = randomPicture (5, 4, 3);

    LabelMap single (5, 4);
    EXPECT_TRUE (samePixels (*drawLabelContours (single.get(), *picture, colour), *picture));

    // A border pixel beside an outside cell is no contour; only an inner neighbour makes one.
    LabelMap corner (5, 4);
    corner.at (2, 2) = 7;
    const auto out = drawLabelContours (corner.get(), *picture, colour);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
        {
            // Only direct neighbours count: the lone 7 marks itself and the four cells at distance
            // 1, while diagonal cells such as (1, 1) keep their picture colour.
            const bool contour = (x == 2 && y == 2) || (std::abs (x - 2) + std::abs (y - 2) == 1);
            EXPECT_EQ (out->getPixel (x, y).a == 0 && out->getPixel (x, y).r == 3, contour) << x << "," << y;
        }
}

TEST (LabelMaps, RandomPainterRepeatsWithTheSeedAndKeepsAlpha)
{
    LabelMap map (6, 5);
    for (int i = 0; i < 30; ++i)
        map.cells[(std::size_t) i] = i % 4 == 3 ? -2 : i % 7;

    auto input = randomPicture (6, 5, 9);
    auto first = copyOf (*input), second = copyOf (*input);

    std::srand (5);
    paintLabelsRandomly (map.get(), *first);
    // The next number after painting reveals how many draws the painter took, which the replay
    // below compares.
    const int after = std::rand();
    std::srand (5);
    paintLabelsRandomly (map.get(), *second);

    EXPECT_TRUE (samePixels (*first, *second));

    // 3 x (6 + 2) draws whatever labels occur.
    std::srand (5);
    for (int i = 0; i < 24; ++i)
        std::rand();
    EXPECT_EQ (std::rand(), after);

    for (int i = 0; i < 30; ++i)
    {
        const auto p = first->getData()[i];
        EXPECT_EQ (p.a, input->getData()[i].a);
        if (map.cells[(std::size_t) i] < 0)
        {
            EXPECT_EQ (p, SxRgbaPixel (p.a, 0, 0, 0));
        }
        // Shifting out the low byte leaves the colour alone, since pixels of one label share a
        // colour but keep their own alpha.
        for (int j = 0; j < 30; ++j)
        {
            if (map.cells[(std::size_t) i] == map.cells[(std::size_t) j])
            {
                EXPECT_EQ (p.toWord() >> 8, first->getData()[j].toWord() >> 8);
            }
        }
    }
}

TEST (LabelMaps, MeanPainterPaintsIntegerMeans)
{
    auto picture = pictureFrom (3, 2, [] (int x, int y)
                                { return SxRgbaPixel ((std::uint8_t) (x * 10 + y), (std::uint8_t) (x + 3 * y), 100, (std::uint8_t) (y == 0 ? 1 : 2)); });

    // One label: the picture's mean (truncated) everywhere; red 0..5 sums to 15 over 6.
    LabelMap one (3, 2);
    // Blue is 1 in the top row and 2 in the bottom, so its mean 9 / 6 truncates to 1.
    auto painted = copyOf (*picture);
    paintLabelMeans (one.get(), *painted);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (painted->getData()[i], SxRgbaPixel (picture->getData()[i].a, 2, 100, 1));

    // Label -3 paints black, the rest their own means.
    LabelMap two (3, 2, { 0, 0, -3, 1, 1, 1 });
    painted = copyOf (*picture);
    paintLabelMeans (two.get(), *painted);
    EXPECT_EQ (painted->getPixel (0, 0), SxRgbaPixel (0, 0, 100, 1));
    EXPECT_EQ (painted->getPixel (2, 0), SxRgbaPixel (20, 0, 0, 0));
    EXPECT_EQ (painted->getPixel (1, 1), SxRgbaPixel (11, 4, 100, 2));
    EXPECT_EQ (two.at (2, 0), -3);
}

TEST (LabelMaps, MeansOfALargeRegionAreExact)
{
    // Red sums to 9,000,000 x 255 = 2,295,000,000, which is more than a signed 32-bit integer can
    // hold.
    auto picture = solidPicture (3000, 3000, SxRgbaPixel (255, 255, 200, 7));
    LabelMap map (3000, 3000);
    paintLabelMeans (map.get(), *picture);
    EXPECT_EQ (picture->getPixel (1234, 2345), SxRgbaPixel (255, 255, 200, 7));
}

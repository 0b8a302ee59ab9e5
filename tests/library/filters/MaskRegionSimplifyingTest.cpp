/*
 * Checks simplifyMaskRegions, which turns a grey mask into plain 0 and 255 if it can get by with a
 * given maximum of selected regions, and returns whether it did. It works in place, so the cases
 * keep copies to compare with. A refusal must leave the mask as it was, a selection that fills the
 * mask but for a hole is inverted, and specks on larger masks are smoothed away by a median whose
 * radius grows with the mask.
 */
#include "FilterTestSupport.h"

#include "library/filters/MaskRegionSimplifying.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace
{
Mask blankMask (int width, int height, std::uint8_t value = 0)
{
    auto m = std::make_unique<SxImageAlphaByte> (width, height);
    m->fill (value);
    return m;
}

// Right and bottom are inclusive: 2 to 9 fills eight columns.
void fillBlock (SxImageAlphaByte& m, int left, int top, int right, int bottom, std::uint8_t value)
{
    m.fillRect ((float) left, (float) top, (float) right, (float) bottom, value);
}

} // namespace

TEST (MaskRegionSimplifying, FewRegionsArePosterised)
{
    // Three blobs of grey values: 130 counts as selected, 100 does not.
    auto mask = blankMask (64, 64, 100);
    fillBlock (*mask, 2, 2, 9, 9, 130);
    fillBlock (*mask, 30, 5, 40, 12, 255);
    fillBlock (*mask, 10, 40, 20, 50, 200);

    // 3 is exactly the number of blobs, so the limit itself is still allowed. Each round needs a
    // fresh copy, as a success rewrites the mask.
    for (int maximum : { 3, 4, 1000 })
    {
        auto m = std::make_unique<SxImageAlphaByte> (mask.get());
        ASSERT_TRUE (simplifyMaskRegions (m.get(), maximum));

        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const bool inside = (x >= 2 && x <= 9 && y >= 2 && y <= 9) || (x >= 30 && x <= 40 && y >= 5 && y <= 12)
                                    || (x >= 10 && x <= 20 && y >= 40 && y <= 50);
                ASSERT_EQ (m->getValue (x, y), inside ? 255 : 0) << x << ", " << y;
            }
    }
}

TEST (MaskRegionSimplifying, LeavesTheMaskWhenItCannotSimplify)
{
    struct Case
    {
        const char* name;
        Mask mask;
        int maximum;
    };

    auto blobs = blankMask (64, 64);
    fillBlock (*blobs, 2, 2, 9, 9, 255);
    fillBlock (*blobs, 30, 5, 40, 12, 255);
    fillBlock (*blobs, 10, 40, 20, 50, 255);

    // The median radius 5 x 64 / 1024 is 0 here: nothing to smooth away.
    auto specks = blankMask (64, 64, 20);
    // Ten specks at x = 3, 9 .. 57, none touching another, so they are ten regions against a
    // maximum of 3.
    for (int i = 0; i < 10; ++i)
        specks->setValue (255, 3 + 6 * i, 30);

    auto one = blankMask (8, 8);
    fillBlock (*one, 2, 2, 4, 4, 255);

    Case cases[] = {
        { "nothing selected", blankMask (40, 30, 127), 5 },
        { "too many blobs", std::move (blobs), 2 },
        { "no regions allowed", std::move (one), 0 },
        { "selected everywhere", blankMask (8, 8, 255), 3 },
        { "specks on a small mask", std::move (specks), 3 },
    };

    for (auto& c : cases)
    {
        const SxImageAlphaByte before (c.mask.get());
        EXPECT_FALSE (simplifyMaskRegions (c.mask.get(), c.maximum)) << c.name;
        // A refusal must not leave half-finished work behind, such as values already turned into 0
        // or 255.
        EXPECT_TRUE (sameValues (*c.mask, before)) << c.name;
    }
}

TEST (MaskRegionSimplifying, WholeSelectionIsInverted)
{
    // Selected everywhere but a hole: the hole becomes the one region.
    auto mask = blankMask (30, 20, 240);
    fillBlock (*mask, 10, 5, 14, 9, 10);
    ASSERT_TRUE (simplifyMaskRegions (mask.get(), 1));
    // The box is inclusive and matches the hole exactly, which also shows that the old background
    // of 240 no longer lies above 200.
    EXPECT_EQ (mask->getBoundsAbove (200), (SxIntBounds { 10, 5, 14, 9 }));
    EXPECT_EQ (mask->getValue (0, 0), 0);
    EXPECT_EQ (mask->getValue (12, 7), 255);
}

TEST (MaskRegionSimplifying, MedianRemovesSpecks)
{
    // One block and single-pixel specks; radius 5 x side / 1024 clears the specks, also
    // where the window is taller than the mask (1301 x 9: radius 6).
    for (const auto& [width, height] : { std::pair { 410, 60 }, std::pair { 1301, 9 } })
    {
        auto mask = blankMask (width, height);
        fillBlock (*mask, 100, 0, 160, height - 1, 255);

        // With 17 columns between specks, even the 13 wide window of radius 6 holds one at most.
        // Width 410 gets 13 specks and width 1301 gets 65, far more regions than the 2 allowed
        // below.
        for (int x = 200; x < width; x += 17)
            mask->setValue (255, x, (x / 17) % height);

        SxImageAlphaByte before (mask.get());
        ASSERT_TRUE (simplifyMaskRegions (mask.get(), 2)) << width;
        // The block spans the full height, so its side is a straight edge that a median keeps:
        // with radius 2 the window at x = 100 has three of its five columns inside the block.
        EXPECT_EQ (mask->getBoundsAbove (200).minX, 100) << width;
        EXPECT_LE (mask->getBoundsAbove (200).maxX, 160) << width;
        EXPECT_EQ (mask->getValue (130, height / 2), 255);

        // Allowed as many regions as there are specks, the mask keeps them.
        EXPECT_TRUE (simplifyMaskRegions (&before, 1000));
        EXPECT_EQ (before.getValue (200, (200 / 17) % height), 255);
    }
}

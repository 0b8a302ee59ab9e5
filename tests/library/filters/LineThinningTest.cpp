/*
 * Checks that thinBinaryImage wears shapes of value 200 and up down to lines by setting pixels to
 * 0, and leaves darker pixels alone. The masks made by blobs go through it and through
 * referenceThinning, a slow version driven by the same deletion table, and both results must agree
 * value for value. Since the two share thinningDeletionTable, the table has a check of its own.
 * Other cases compare band counts and look at the thinned shape itself. Thinning works in place,
 * so a mask that is to be compared has to be copied before the call.
 */
#include "library/filters/LineThinning.h"

#include "FilterTestSupport.h"

using namespace corvane;
using namespace corvane::test;

namespace
{
// Thinning written from its definition: each sub-pass decides every pixel from a copy
// taken when the sub-pass begins.
void referenceThinning (SxImageAlphaByte& mask)
{
    const auto& table = thinningDeletionTable();
    const int w = mask.getWidth(), h = mask.getHeight();
    for (;;)
    {
        int removed = 0;
        // These bits are the neighbours above, below, left and right in the map built further
        // down. A sub-pass takes off pixels whose neighbour on that one side is unset, so a shape
        // is worn from one side at a time. The order matters: another one can leave a different
        // line.
        for (int direction : { 0200, 02, 040, 010 })
        {
            // Decisions read this copy while the writes go to mask. Reading mask itself would let
            // a pixel cleared earlier in the scan change the map of the next one.
            const SxImageAlphaByte snapshot (mask);
            const auto isSet = [&] (int x, int y)
            { return x >= 0 && y >= 0 && x < w && y < h && snapshot.getValue (x, y) >= 200; };

            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    // Nine bits, row by row from the top left, which ends up as 0400, to the
                    // bottom right as 01, with the centre at 020. A lone set pixel gives 020, one
                    // with just its right neighbour set gives 030. Places off the image count as
                    // unset.
                    int map = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            map = (map << 1) | (isSet (x + dx, y + dy) ? 1 : 0);
                    if ((map & direction) == 0 && table[(std::size_t) map] != 0)
                    {
                        mask.setValue (0, x, y);
                        ++removed;
                    }
                }
        }
        // Four sub-passes in a row without a removal mean that another round would see the same
        // mask and change nothing.
        if (removed == 0)
            return;
    }
}

// Bright discs and bars over low noise.
Mask blobs (int w, int h, unsigned seed)
{
    std::mt19937 rng (seed);
    auto m = std::make_unique<SxImageAlphaByte> (w, h);
    // At most 199, so the noise stays just below the level that counts as set.
    for (std::size_t i = 0; i < m->getNumPixels(); ++i)
        m->getData()[i] = (std::uint8_t) (rng() % 200);

    const int count = 1 + (w * h) / 150;
    for (int i = 0; i < count; ++i)
    {
        const int cx = (int) (rng() % (unsigned) w), cy = (int) (rng() % (unsigned) h);
        const int r = 1 + (int) (rng() % 7);
        const bool bar = rng() % 2 == 0;
        // Both shapes are clipped to the mask. A bar's half width changes with the row between r,
        // r + 2 and r + 4, and the loop cuts it at 3r: for r = 1 the widest row would reach 5 but
        // stops at 3.
        for (int y = std::max (0, cy - r); y <= std::min (h - 1, cy + r); ++y)
            for (int x = std::max (0, cx - 3 * r); x <= std::min (w - 1, cx + 3 * r); ++x)
                if (bar ? std::abs (x - cx) <= r + 2 * (y % 3) : (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    m->setValue ((std::uint8_t) (200 + rng() % 56), x, y);
    }
    return m;
}

int countAtLeast200 (const SxImageAlphaByte& m)
{
    return (int) std::count_if (m.getData(), m.getData() + m.getNumPixels(), [] (std::uint8_t v)
                                { return v >= 200; });
}
} // namespace

TEST (LineThinning, DeletionTableHas124EntriesAllWithTheCentre)
{
    const auto& table = thinningDeletionTable();
    int ones = 0;
    for (int map = 0; map < 512; ++map)
        if (table[(std::size_t) map] != 0)
        {
            ++ones;
            // An entry without the centre bit would delete pixels that are already unset, and
            // referenceThinning would count such removals round after round without ending.
            EXPECT_NE (map & 020, 0) << map;
        }
    EXPECT_EQ (ones, 124);
}

TEST (LineThinning, MatchesTheSnapshotPerSubPassReference)
{
    for (auto [w, h] : { std::pair { 1, 1 }, { 1, 7 }, { 7, 1 }, { 3, 3 }, { 4, 4 }, { 40, 30 }, { 97, 61 }, { 64, 200 } })
        for (unsigned seed : { 1u, 2u, 3u })
        {
            auto expected = blobs (w, h, seed);
            // Copied before referenceThinning overwrites expected with its result.
            SxImageAlphaByte actual (expected.get());
            referenceThinning (*expected);
            thinBinaryImage (&actual);
            ASSERT_TRUE (sameValues (*expected, actual)) << w << " x " << h << " seed " << seed;
        }

    // All set: everything that is set from edge to edge.
    SxImageAlphaByte full (9, 5), fullReference (9, 5);
    full.fill (255);
    fullReference.fill (255);
    thinBinaryImage (&full);
    referenceThinning (fullReference);
    EXPECT_TRUE (sameValues (full, fullReference));
}

TEST (LineThinning, SameBytesOnAnyNumberOfBands)
{
    const auto source = blobs (420, 260, 9);
    SxImageAlphaByte reference (source.get());
    {
        // The block ends this object's life before the loop below sets band counts of its own.
        const ScopedSingleThreadRows oneThread;
        thinBinaryImage (&reference);
    }
    for (int bands : { 2, 4, 8 })
    {
        const ScopedRowBandThreadCount split (bands);
        SxImageAlphaByte out (source.get());
        thinBinaryImage (&out);
        EXPECT_TRUE (sameValues (reference, out)) << bands;
    }
}

TEST (LineThinning, ShapesBecomeLinesAndPoints)
{
    struct Case
    {
        int w, h;
        bool point;
    };
    for (const Case c : { Case { 20, 8, false }, Case { 8, 20, false }, Case { 9, 9, true }, Case { 10, 10, true } })
    {
        // The shape inside a frame of 150s that must survive untouched.
        SxImageAlphaByte m (c.w + 4, c.h + 4);
        m.fill (150);
        // The corners are inclusive: for 20 x 8 the rectangle covers x 2 to 21 and y 2 to 9, which
        // are the 160 pixels counted next.
        m.fillRect (2.0f, 2.0f, (float) c.w + 1.0f, (float) c.h + 1.0f, 200);
        ASSERT_EQ (countAtLeast200 (m), c.w * c.h);
        thinBinaryImage (&m);

        int left = 0;
        for (int y = 0; y < m.getHeight(); ++y)
            for (int x = 0; x < m.getWidth(); ++x)
            {
                const auto v = m.getValue (x, y);
                const bool inside = x >= 2 && y >= 2 && x < c.w + 2 && y < c.h + 2;
                if (! inside)
                {
                    ASSERT_EQ (v, 150);
                }
                else
                {
                    ASSERT_TRUE (v == 0 || v == 200) << (int) v;
                }
                left += v == 200;
                // One pixel wide: no 2 x 2 block stays set.
                if (x > 0 && y > 0)
                {
                    ASSERT_FALSE (v == 200 && m.getValue (x - 1, y) == 200 && m.getValue (x, y - 1) == 200 && m.getValue (x - 1, y - 1) == 200);
                }
            }
        // What is left lies along one row (one column for a tall shape); a square leaves
        // a run of at most three pixels.
        std::vector<int> rows, columns;
        for (int y = 0; y < m.getHeight(); ++y)
            for (int x = 0; x < m.getWidth(); ++x)
                if (m.getValue (x, y) == 200)
                {
                    rows.push_back (y);
                    columns.push_back (x);
                }
        // Takes the vector by value because it sorts it. std::unique drops neighbouring repeats
        // only, so the sort has to come first.
        const auto distinct = [] (std::vector<int> v)
        {
            std::sort (v.begin(), v.end());
            return (int) (std::unique (v.begin(), v.end()) - v.begin());
        };
        EXPECT_EQ (distinct (c.w >= c.h ? rows : columns), 1) << c.w << " x " << c.h;
        if (c.point)
        {
            EXPECT_GE (left, 1);
            EXPECT_LE (left, 3);
        }
        else
        {
            // A 20 x 8 shape must keep at least 20 - 8 = 12 pixels, so a bar that shrinks to a
            // point fails.
            EXPECT_GE (left, std::max (c.w, c.h) - std::min (c.w, c.h)) << c.w;
        }
    }
}

TEST (LineThinning, ThinAndDimMasksStayAsTheyAre)
{
    // Nothing at 200 or above: unchanged.
    auto dim = randomMask (50, 40, 5);
    for (std::size_t i = 0; i < dim->getNumPixels(); ++i)
        dim->getData()[i] = (std::uint8_t) (dim->getData()[i] % 200);
    SxImageAlphaByte dimCopy (dim.get());
    thinBinaryImage (dim.get());
    EXPECT_TRUE (sameValues (dimCopy, *dim));

    // One-pixel lines, apart from each other: horizontal, vertical and diagonal.
    SxImageAlphaByte lines (40, 40);
    // Row 3, column 5 and the diagonal from (10, 10) are at least five columns or rows apart, so
    // no line enters another's 3 x 3 neighbourhood. The three values differ, so rewriting kept
    // pixels to one common value would show.
    for (int i = 10; i < 38; ++i)
    {
        lines.setValue (255, i, 3);
        lines.setValue (230, 5, i);
        lines.setValue (210, i, i);
    }
    const SxImageAlphaByte linesCopy (&lines);
    thinBinaryImage (&lines);
    EXPECT_TRUE (sameValues (linesCopy, lines));
}

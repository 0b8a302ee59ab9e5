/*
 * Thins the set pixels of a mask by repeated sweeps. The mask is first copied into a plane of
 * zeros and ones with an unset border; each sub-pass then takes one direction, marks the pixels
 * whose neighbourhood the table allows to go, and clears them in both plane and mask. Marking and
 * clearing are separate parallel steps because a row's decision reads the rows beside it. Per-row
 * counts of set pixels and the last sub-pass that changed a row let settled rows be skipped.
 */
#include "library/filters/LineThinning.h"

#include "image/ParallelRows.h"

#include <algorithm>
#include <vector>

namespace corvane
{
namespace
{
    constexpr std::uint8_t setLevel = 200;

    std::array<std::uint8_t, 512> makeDeletionTable() noexcept
    {
        // Every entry contains 020, the pixel itself, so an unset pixel is never marked. The list
        // also holds 0777, a fully surrounded pixel; the direction test in thinBinaryImage is what
        // keeps that one in place.
        static constexpr int removable[] = {
            0023,
            0026,
            0027,
            0031,
            0032,
            0033,
            0036,
            0037,
            0062,
            0063,
            0064,
            0066,
            0067,
            0072,
            0073,
            0076,
            0077,
            0130,
            0131,
            0132,
            0133,
            0136,
            0137,
            0172,
            0173,
            0176,
            0177,
            0230,
            0231,
            0232,
            0233,
            0236,
            0237,
            0260,
            0262,
            0263,
            0264,
            0266,
            0267,
            0270,
            0271,
            0272,
            0273,
            0274,
            0275,
            0276,
            0277,
            0320,
            0330,
            0331,
            0332,
            0333,
            0336,
            0337,
            0360,
            0362,
            0363,
            0364,
            0366,
            0367,
            0370,
            0371,
            0372,
            0373,
            0374,
            0375,
            0376,
            0377,
            0460,
            0462,
            0463,
            0464,
            0466,
            0467,
            0472,
            0473,
            0476,
            0477,
            0572,
            0573,
            0576,
            0577,
            0620,
            0630,
            0631,
            0632,
            0633,
            0636,
            0637,
            0660,
            0662,
            0663,
            0664,
            0666,
            0667,
            0670,
            0671,
            0672,
            0673,
            0674,
            0675,
            0676,
            0677,
            0720,
            0730,
            0731,
            0732,
            0733,
            0736,
            0737,
            0760,
            0762,
            0763,
            0764,
            0766,
            0767,
            0770,
            0771,
            0772,
            0773,
            0774,
            0775,
            0776,
            0777
        };

        std::array<std::uint8_t, 512> table {};
        for (int map : removable)
            table[(std::size_t) map] = 1;
        return table;
    }

    // The set pixels as 0 / 1 with a frame of unset pixels around them.
    struct SetPlane
    {
        int width, height;
        std::size_t stride;
        std::vector<std::uint8_t> bits;

        // stride must stay declared before bits, whose size is computed from it. The extra rows
        // and columns let neighbourhood lookups run over the mask's edges without bounds tests.
        SetPlane (int w, int h) : width (w), height (h), stride ((std::size_t) w + 2), bits (stride * ((std::size_t) h + 2), 0) {}

        // Row y (-1 .. height) starting at column -1.
        std::uint8_t* row (int y) noexcept { return bits.data() + (std::size_t) (y + 1) * stride; }
    };

    // Never written: sub-passes run one after another and only read it.
    const std::array<std::uint8_t, 512> deletionTable = makeDeletionTable();
} // namespace

const std::array<std::uint8_t, 512>& thinningDeletionTable() noexcept
{
    return deletionTable;
}

void thinBinaryImage (SxImageAlphaByte* mask)
{
    if (mask == nullptr || mask->isEmpty())
        return;

    const int w = mask->getWidth(), h = mask->getHeight();
    SetPlane set (w, h);
    // Set pixels left in each row; a row at zero has nothing to remove and is skipped.
    std::vector<int> setCount ((std::size_t) h, 0);

    parallelRows (h, w, [&] (int begin, int end)
                  {
        for (int y = begin; y < end; ++y)
        {
            const std::uint8_t* m = mask->getLinePointer (y);
            std::uint8_t* s = set.row (y) + 1;
            int n = 0;
            for (int x = 0; x < w; ++x)
            {
                s[x] = m[x] >= setLevel ? 1 : 0;
                n += s[x];
            }
            setCount[(std::size_t) y] = n;
        } });

    // Every decision of a sub-pass sees the pixels as they were when it began: the rows
    // are decided (in parallel) into a plane of removals first, which are then applied.
    // A row whose three-row neighbourhood has not changed since the same direction's
    // sub-pass of the previous iteration is decided as then: nothing to remove.
    std::vector<std::uint8_t> removals ((std::size_t) w * (std::size_t) h, 0);
    std::vector<int> removedInRow ((std::size_t) h, 0);
    // The start value is older than any sub-pass it is compared with, so an untouched row counts
    // as unchanged.
    std::vector<long long> lastChange ((std::size_t) h, -100);
    // The neighbour that must be unset in each sub-pass: upper, lower, left, right. Taking one
    // side at a time keeps both rows of a two-pixel horizontal line from vanishing together, since
    // the lower row still has its upper neighbour set when the upper row is decided.
    static constexpr int directions[4] = { 0200, 02, 040, 010 };
    const auto& table = deletionTable;

    for (long long subPass = 0;;)
    {
        int removedThisIteration = 0;

        for (int direction : directions)
        {
            const long long since = subPass - 4;

            parallelRows (h, w, [&] (int begin, int end)
                          {
                for (int y = begin; y < end; ++y)
                {
                    // Reset before either skip below: a count left from the previous sub-pass
                    // would be subtracted from setCount a second time.
                    removedInRow[(std::size_t) y] = 0;
                    if (setCount[(std::size_t) y] == 0)
                        continue;

                    if (since >= 0)
                    {
                        const long long latest = std::max ({ lastChange[(std::size_t) y],
                                                             y > 0 ? lastChange[(std::size_t) y - 1] : -100,
                                                             y + 1 < h ? lastChange[(std::size_t) y + 1] : -100 });
                        // Sub-pass 6 compares with 2, the last one in its direction. A latest
                        // change at 1 means sub-pass 2 saw these same pixels and removed nothing;
                        // a change at 2 was applied after that sub-pass had decided, so the row
                        // must be looked at again.
                        if (latest < since)
                            continue;
                    }

                    const std::uint8_t* up = set.row (y - 1) + 1;
                    const std::uint8_t* mid = set.row (y) + 1;
                    const std::uint8_t* down = set.row (y + 1) + 1;
                    std::uint8_t* out = removals.data() + (std::size_t) y * (std::size_t) w;
                    // Starts with column 0 in the right-hand bits, which the first shift moves to
                    // the centre. Column -1 belongs to the unset border, so its bits can stay
                    // zero.
                    int map = (up[0] << 6) | (mid[0] << 3) | down[0];
                    int removed = 0;

                    for (int x = 0; x < w; ++x)
                    {
                        // The shift slides the window one column to the right. 0666 clears the
                        // right-hand bits, where the left bit of the row below would otherwise
                        // land: 040 shifted is 0100, the upper right.
                        map = ((map << 1) & 0666) | (up[x + 1] << 6) | (mid[x + 1] << 3) | down[x + 1];
                        if ((map & direction) == 0 && table[(std::size_t) map] != 0)
                        {
                            out[x] = 1;
                            ++removed;
                        }
                    }
                    removedInRow[(std::size_t) y] = removed;
                } });

            parallelRows (h, w, [&] (int begin, int end)
                          {
                for (int y = begin; y < end; ++y)
                {
                    if (removedInRow[(std::size_t) y] == 0)
                        continue;

                    std::uint8_t* out = removals.data() + (std::size_t) y * (std::size_t) w;
                    std::uint8_t* s = set.row (y) + 1;
                    std::uint8_t* m = mask->getLinePointer (y);
                    for (int x = 0; x < w; ++x)
                        if (out[x] != 0)
                        {
                            // Clearing the mark here leaves removals all zero for the next
                            // sub-pass.
                            out[x] = 0;
                            s[x] = 0;
                            m[x] = 0;
                        }
                    setCount[(std::size_t) y] -= removedInRow[(std::size_t) y];
                    lastChange[(std::size_t) y] = subPass;
                } });

            for (int y = 0; y < h; ++y)
                removedThisIteration += removedInRow[(std::size_t) y];
            ++subPass;
        }

        // Every further round has removed at least one pixel, so the loop must end.
        if (removedThisIteration == 0)
            break;
    }
}

} // namespace corvane

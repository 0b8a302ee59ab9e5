/*
 * Counts, renumbers, outlines and paints the regions of a label map held as row pointers. Apart
 * from the contour drawing, the functions first scan the map for its largest label and size a
 * lookup table from it, so memory follows the largest label value and not the number of regions.
 * The two painting functions fill a colour table and then share one helper that writes it to the
 * picture. There the picture's width and height bound the label reads, so map and picture must
 * agree in size.
 */
#include "library/filters/segmentation/LabelMaps.h"

#include "library/filters/FilterRows.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace corvane
{
namespace
{
    // The search starts from 0, so a map of negative labels alone gives 0 and the callers' tables
    // still get at least one entry.
    int largestLabel (const int* const* labels, int height, int width) noexcept
    {
        int m = 0;

        for (int y = 0; y < height; ++y)
        {
            const int* row = labels[y];
            for (int x = 0; x < width; ++x)
                m = std::max (m, row[x]);
        }

        return m;
    }

    struct RgbTable
    {
        std::vector<std::uint8_t> r, g, b;

        // The vectors start zeroed, so an entry that is not written later paints black.
        explicit RgbTable (std::size_t n) : r (n), g (n), b (n) {}
    };

    // Paints every pixel from its label's entry label + 1; entry 0 (black) serves negatives.
    void paintFromTable (const int* const* labels, SxImageRgbaBytes& picture, const RgbTable& table)
    {
        const int width = picture.getWidth();

        filterrows::forEachRow (width, picture.getHeight(), [&] (int y)
                                {
            const int* row = labels[y];
            auto* p = picture.getLinePointer (y);

            for (int x = 0; x < width; ++x)
            {
                // Widening before the + 1 keeps the largest int label from overflowing; label 4
                // reads entry 5.
                const auto i = row[x] < 0 ? std::size_t (0) : (std::size_t) row[x] + 1;
                p[x].r = table.r[i];
                p[x].g = table.g[i];
                p[x].b = table.b[i];
            } });
    }

} // namespace

int countDistinctLabels (const int* const* labels, int height, int width)
{
    if (height <= 0 || width <= 0)
        return 0;

    // One flag per possible label: the labels 5, 5, -1, 2 need six flags and give a count of 2.
    std::vector<std::uint8_t> seen ((std::size_t) largestLabel (labels, height, width) + 1, 0);
    int count = 0;

    for (int y = 0; y < height; ++y)
    {
        const int* row = labels[y];
        for (int x = 0; x < width; ++x)
        {
            if (row[x] >= 0 && seen[(std::size_t) row[x]] == 0)
            {
                seen[(std::size_t) row[x]] = 1;
                ++count;
            }
        }
    }

    return count;
}

void relabelConsecutively (int* const* labels, int height, int width)
{
    if (height <= 0 || width <= 0)
        return;

    // -1 marks a label that has no new number yet. The row 7, 3, 7, -1, 0 becomes 0, 1, 0, -1, 2.
    std::vector<int> table ((std::size_t) largestLabel (labels, height, width) + 1, -1);
    int next = 0;

    for (int y = 0; y < height; ++y)
    {
        int* row = labels[y];
        for (int x = 0; x < width; ++x)
        {
            if (row[x] < 0)
                continue;

            auto& entry = table[(std::size_t) row[x]];
            if (entry < 0)
                entry = next++;

            // Overwriting in place works because each pixel is read before it is replaced and the
            // table is indexed by old labels only.
            row[x] = entry;
        }
    }
}

std::unique_ptr<SxImageRgbaBytes> drawLabelContours (const int* const* labels, const SxImageRgbaBytes& picture, const int colour[3])
{
    std::unique_ptr<SxImageRgbaBytes> copy (picture.clone());
    const int width = copy->getWidth(), height = copy->getHeight();
    const SxRgbaPixel contour { 0, (std::uint8_t) colour[2], (std::uint8_t) colour[1], (std::uint8_t) colour[0] };

    filterrows::forEachRow (width, height, [&] (int y)
                            {
        const int* row = labels[y];
        // At the border a pixel is compared with itself, so the picture's edge alone makes no
        // contour.
        const int* above = y > 0 ? labels[y - 1] : row;
        const int* below = y < height - 1 ? labels[y + 1] : row;
        auto* p = copy->getLinePointer (y);

        for (int x = 0; x < width; ++x)
        {
            const int c = row[x];
            const int left = x > 0 ? row[x - 1] : c;
            const int right = x < width - 1 ? row[x + 1] : c;

            // Both pixels of a differing pair pass this test, so the row 1, 1, 2, 2 marks its two
            // middle pixels. The test reads the labels and not the copy, so painted pixels don't
            // affect later ones.
            if (above[x] != c || below[x] != c || left != c || right != c)
                p[x] = contour;
        } });

    return copy;
}

void paintLabelsRandomly (const int* const* labels, SxImageRgbaBytes& picture)
{
    const int width = picture.getWidth(), height = picture.getHeight();
    if (width <= 0 || height <= 0)
        return;

    // Entry label + 1 paints the label; entry 0 is drawn too but only negatives read it,
    // and they are painted black.
    const auto entries = (std::size_t) largestLabel (labels, height, width) + 2;
    RgbTable table (entries);

    for (std::size_t i = 0; i < entries; ++i)
    {
        // The draws run blue, green, red in label order; another order would give other colours
        // for the same seed.
        const auto c0 = (std::uint8_t) (std::rand() % 256);
        const auto c1 = (std::uint8_t) (std::rand() % 256);
        const auto c2 = (std::uint8_t) (std::rand() % 256);
        table.r[i] = c2;
        table.g[i] = c1;
        table.b[i] = c0;
    }

    // Blackened after the loop, so entry 0 still uses up its three draws and the colours of the
    // later labels don't shift.
    table.r[0] = table.g[0] = table.b[0] = 0;
    paintFromTable (labels, picture, table);
}

void paintLabelMeans (const int* const* labels, SxImageRgbaBytes& picture)
{
    const int width = picture.getWidth(), height = picture.getHeight();
    if (width <= 0 || height <= 0)
        return;

    const auto entries = (std::size_t) largestLabel (labels, height, width) + 2;

    // 64-bit: one label over a 24 MP picture sums beyond 32 bits.
    std::vector<std::int64_t> sumR (entries, 0), sumG (entries, 0), sumB (entries, 0), count (entries, 0);

    for (int y = 0; y < height; ++y)
    {
        const int* row = labels[y];
        const auto* p = picture.getLinePointer (y);

        for (int x = 0; x < width; ++x)
        {
            if (row[x] < 0)
                continue;

            const auto i = (std::size_t) row[x] + 1;
            sumR[i] += p[x].r;
            sumG[i] += p[x].g;
            sumB[i] += p[x].b;
            ++count[i];
        }
    }

    RgbTable table (entries);

    for (std::size_t i = 1; i < entries; ++i)
    {
        // Labels that don't occur have a count of 0 and must not be divided. The division drops
        // the fraction: reds 10, 10 and 12 sum to 32 and give 10.
        if (count[i] > 0)
        {
            table.r[i] = (std::uint8_t) (sumR[i] / count[i]);
            table.g[i] = (std::uint8_t) (sumG[i] / count[i]);
            table.b[i] = (std::uint8_t) (sumB[i] / count[i]);
        }
    }

    // Painting overwrites the pixels the sums are taken from, so it has to wait until the means
    // are complete.
    paintFromTable (labels, picture, table);
}

} // namespace corvane

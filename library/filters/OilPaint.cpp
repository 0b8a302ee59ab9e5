/*
 * Replaces each pixel's colour by a mean weighted towards the most common luminance levels in a
 * window around it. A radius becomes a grid of counted cells, from a resampled brush mask or a
 * disc, and makePattern reduces that grid to offsets per row. filterPicture snapshots the pixels
 * and their luminances; filterRows then slides one histogram along each row and writes the picked
 * colours into the picture. The threaded entry point runs the brush filter on copied row bands and
 * copies each back after its thread has finished.
 */
#include "library/filters/OilPaint.h"

#include "platform/CpuCount.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace corvane
{
namespace
{
    // The fullest bin weighs 1 and a bin half as full 0.5^8 = 1/256, so minor levels hardly tint
    // the result.
    constexpr float pickExponent = 8.0f;

    inline double raiseToExponent (double x, float exponent) noexcept
    {
        // Whole exponents by repeated squaring, so the weights do not depend on pow's rounding.
        if (exponent >= 0.0f && exponent <= 255.0f && exponent == std::floor (exponent))
        {
            double result = 1.0, base = x;

            // For 8 the loop sees e = 8, 4, 2, 1 and multiplies only at the last, when base has
            // become x^8.
            for (int e = (int) exponent; e > 0; e >>= 1)
            {
                if ((e & 1) != 0)
                    result *= base;

                base *= base;
            }

            return result;
        }

        return std::pow (x, (double) exponent);
    }

    inline std::uint8_t toByte (double v) noexcept
    {
        return (std::uint8_t) std::clamp ((int) v, 0, 255);
    }

    // The truncated result is the histogram bin: r = 100, g = 200, b = 50 gives 21.26 + 143.04 +
    // 3.61 = 167.91, so bin 167.
    inline std::uint8_t luminanceOf (SxRgbaPixel p) noexcept
    {
        return (std::uint8_t) (int) (0.2126f * (float) p.r + 0.7152f * (float) p.g + 0.0722f * (float) p.b);
    }

    // One window row: its counted offsets from the row's alignment column, and the offsets
    // that enter and leave when the alignment moves one column right (see slideRight).
    struct PatternRow
    {
        // Each list is ascending; filterRows needs that in on for its early break and its binary
        // search.
        std::vector<int> on, entering, leaving;
    };

    // The window: 2h + 1 rows of 2h + 1 columns. A brush window is aligned at
    // max(0, x - h) (not centred at the top and left edges), a disc at x - h.
    struct Pattern
    {
        int h = 0;
        bool clampAlignment = false;
        std::vector<PatternRow> rows;

        // Serves rows as well as columns. With h = 2, clamping keeps x = 0, 1 and 2 at column 0
        // and puts x = 3 at 1; unclamped, x = 0 aligns at -2.
        int alignmentOf (int x) const noexcept { return clampAlignment ? std::max (0, x - h) : x - h; }
    };

    Pattern makePattern (int h, bool clampAlignment, const std::vector<std::uint8_t>& on)
    {
        Pattern p;
        p.h = h;
        p.clampAlignment = clampAlignment;
        const int side = 2 * h + 1;
        p.rows.resize ((std::size_t) side);

        // Offsets outside the row count as off, so the loop below can test k = -1 and k + 1 = side
        // without reading past the grid.
        const auto isOn = [&] (int j, int k)
        { return k >= 0 && k < side && on[(std::size_t) (j * side + k)] != 0; };

        for (int j = 0; j < side; ++j)
        {
            auto& row = p.rows[(std::size_t) j];

            for (int k = 0; k < side; ++k)
                if (isOn (j, k))
                    row.on.push_back (k);

            // After the move, offset k (relative to the new alignment) was offset k + 1.
            for (int k = -1; k < side; ++k)
            {
                // A row 0 1 1 1 0 gets entering = {3} and leaving = {0}: only the ends of a run of
                // set cells change, so a step costs work per run, not per cell.
                if (isOn (j, k) && ! isOn (j, k + 1))
                    row.entering.push_back (k);

                if (! isOn (j, k) && isOn (j, k + 1))
                    row.leaving.push_back (k);
            }
        }

        return p;
    }

    // Counts and colour sums by luminance, with a bitmap of the occupied bins so the colour
    // pick visits only those, in ascending order.
    struct Histogram
    {
        std::int32_t counts[256];
        std::int64_t sums[3][256];
        // Bit i is set exactly while counts[i] is above 0; level 200 is bit 8 of word 3.
        std::uint64_t occupied[4];

        void clear() noexcept
        {
            std::memset (counts, 0, sizeof (counts));
            std::memset (sums, 0, sizeof (sums));
            std::memset (occupied, 0, sizeof (occupied));
        }

        void add (std::uint8_t lum, SxRgbaPixel p) noexcept
        {
            if (counts[lum]++ == 0)
                occupied[lum >> 6] |= std::uint64_t (1) << (lum & 63);

            sums[0][lum] += p.r;
            sums[1][lum] += p.g;
            sums[2][lum] += p.b;
        }

        // Only for a pixel added earlier with the same level, or the count would fall below 0 and
        // the bitmap would no longer match.
        void remove (std::uint8_t lum, SxRgbaPixel p) noexcept
        {
            if (--counts[lum] == 0)
                occupied[lum >> 6] &= ~(std::uint64_t (1) << (lum & 63));

            sums[0][lum] -= p.r;
            sums[1][lum] -= p.g;
            sums[2][lum] -= p.b;
        }

        // oilPaintPickColour's arithmetic: empty bins weigh exactly 0 and add nothing.
        void pick (SxRgbaPixel& out) const noexcept
        {
            // Starting at 1 keeps the divisor nonzero for a window without a counted pixel.
            std::int32_t reference = 1;

            for (int word = 0; word < 4; ++word)
                for (auto bits = occupied[word]; bits != 0; bits &= bits - 1)
                    reference = std::max (reference, counts[word * 64 + std::countr_zero (bits)]);

            // The small start value avoids 0 / 0 when nothing was counted; such a pixel turns
            // black.
            double total = 0.000001, red = 0.0, green = 0.0, blue = 0.0;

            for (int word = 0; word < 4; ++word)
            {
                for (auto bits = occupied[word]; bits != 0; bits &= bits - 1)
                {
                    const int i = word * 64 + std::countr_zero (bits);
                    const double count = (double) counts[i];
                    const double w = raiseToExponent (count / (double) reference, pickExponent);
                    red += w * (double) sums[0][i] / count;
                    green += w * (double) sums[1][i] / count;
                    blue += w * (double) sums[2][i] / count;
                    total += w;
                }
            }

            out.r = toByte (red / total);
            out.g = toByte (green / total);
            out.b = toByte (blue / total);
        }
    };

    // Rows [rowBegin, rowEnd) of dst from the unchanged src and its luminance plane. The
    // histogram slides along each row: the counts and sums are integers, so it equals a
    // histogram rebuilt for every pixel.
    void filterRows (const SxRgbaPixel* src, const std::uint8_t* lum, SxRgbaPixel* dst, int width, int height, const Pattern& pattern, int rowBegin, int rowEnd)
    {
        const int h = pattern.h;
        Histogram hist;

        for (int y = rowBegin; y < rowEnd; ++y)
        {
            // Pattern row j lies on picture row rowAlign + j. With h = 2 and y = 0 the brush uses
            // j = 0 to 2, its top rows, while the disc, aligned at -2, uses j = 2 to 4.
            const int rowAlign = pattern.alignmentOf (y);
            const int firstRow = std::max (0, y - h), lastRow = std::min (height - 1, y + h);
            const int firstJ = firstRow - rowAlign, lastJ = lastRow - rowAlign;

            const auto addColumn = [&] (int wy, int c, bool adding)
            {
                const std::size_t index = (std::size_t) wy * (std::size_t) width + (std::size_t) c;

                if (adding)
                    hist.add (lum[index], src[index]);
                else
                    hist.remove (lum[index], src[index]);
            };

            hist.clear();

            for (int j = firstJ; j <= lastJ; ++j)
            {
                const int wy = rowAlign + j;
                // The window of x = 0 ends at column h or at the right picture edge. The brush,
                // aligned at 0, reaches to 2h, so its offsets past h wait for the slide.
                const int a = pattern.alignmentOf (0), hi = std::min (width - 1, h);

                for (const int k : pattern.rows[(std::size_t) j].on)
                {
                    const int c = a + k;

                    if (c > hi)
                        break;

                    if (c >= 0)
                        addColumn (wy, c, true);
                }
            }

            SxRgbaPixel* out = dst + (std::size_t) y * (std::size_t) width;
            hist.pick (out[0]);

            for (int x = 0; x + 1 < width; ++x)
            {
                const int a = pattern.alignmentOf (x), next = pattern.alignmentOf (x + 1);

                for (int j = firstJ; j <= lastJ; ++j)
                {
                    const int wy = rowAlign + j;
                    const auto& row = pattern.rows[(std::size_t) j];

                    // Holds only for the brush while x + 1 <= h. With h = 2, going from x = 0 to 1
                    // brings in column 3, if the mask counts offset 3 in this row.
                    if (next == a)
                    {
                        // Clamped at the left edge: the window only grows to the right.
                        const int c = x + 1 + h;

                        if (c < width && std::binary_search (row.on.begin(), row.on.end(), c - a))
                            addColumn (wy, c, true);

                        continue;
                    }

                    // Both loops test the same bounds: a column outside the picture was not added,
                    // so it must not be removed either.
                    for (const int k : row.leaving)
                        if (const int c = next + k; c >= 0 && c < width)
                            addColumn (wy, c, false);

                    for (const int k : row.entering)
                        if (const int c = next + k; c >= 0 && c < width)
                            addColumn (wy, c, true);
                }

                hist.pick (out[x + 1]);
            }
        }
    }

    void filterPicture (SxImageRgbaBytes* picture, const Pattern& pattern)
    {
        const int width = picture->getWidth(), height = picture->getHeight();
        // filterRows writes into the picture's own storage, so it reads from a copy; otherwise
        // painted pixels would feed later windows and no longer match what was added to the
        // histogram.
        const std::vector<SxRgbaPixel> source (picture->getData(), picture->getData() + picture->getNumPixels());
        std::vector<std::uint8_t> lum (source.size());

        for (std::size_t i = 0; i < source.size(); ++i)
            lum[i] = luminanceOf (source[i]);

        filterRows (source.data(), lum.data(), picture->getData(), width, height, pattern, 0, height);
    }

    // Callers halve the result: 5.9 becomes 5, and 5 / 2 = 2 gives a window 5 wide. Limiting
    // before the cast keeps huge radii within int.
    int wholeRadius (float radius) noexcept
    {
        // NaN and negative radii give the one-pixel window.
        return radius >= 1.0f ? (int) std::min (radius, (float) oilPaintMaxRadius) : 0;
    }

} // namespace

void oilPaintPickColour (const std::int32_t counts[256], const std::int32_t sums[4][256], float exponent, std::uint8_t* out, int channels) noexcept
{
    channels = std::clamp (channels, 1, 4);
    std::int32_t reference = 1;

    for (int i = 0; i < 256; ++i)
        reference = std::max (reference, counts[i]);

    double total = 0.000001;
    double acc[4] = {};

    for (int i = 0; i < 256; ++i)
    {
        // With exponent 2, counts 4 and 2 weigh 1 and 0.25. For exponents above 0 an empty bin
        // weighs 0.
        const double w = raiseToExponent ((double) counts[i] / (double) reference, exponent);

        if (counts[i] > 0)
            for (int c = 1; c < channels; ++c)
                acc[c] += w * (double) sums[c][i] / (double) counts[i];

        total += w;
    }

    for (int c = 1; c < channels; ++c)
        out[c] = toByte (acc[c] / total);
}

void oilPaintFilter (SxImageRgbaBytes* picture, const SxImageAlphaByte* brushMask, float radius)
{
    if (picture == nullptr || picture->isEmpty() || brushMask == nullptr || brushMask->isEmpty())
        return;

    // side never exceeds r + 1: r = 5 gives h = 2, side 5 and a 6-wide mask whose last row and
    // column go unread; r = 4 uses all 5.
    const int r = wholeRadius (radius), h = r / 2, side = 2 * h + 1;
    SxImageAlphaByte square (r + 1, r + 1);
    square.drawScaled (brushMask,
                       { 0.0f, 0.0f, (float) (brushMask->getWidth() - 1), (float) (brushMask->getHeight() - 1) },
                       { 0.0f, 0.0f, (float) r, (float) r },
                       1);

    // The window is 2h + 1 wide, so only that corner of the (r + 1)-square mask is read.
    std::vector<std::uint8_t> on ((std::size_t) (side * side));

    for (int j = 0; j < side; ++j)
        for (int k = 0; k < side; ++k)
            on[(std::size_t) (j * side + k)] = square.getValue (k, j) >= 128 ? 1 : 0;

    filterPicture (picture, makePattern (h, true, on));
}

void oilPaintFilterCircular (SxImageRgbaBytes* picture, float radius)
{
    if (picture == nullptr || picture->isEmpty())
        return;

    const int n = wholeRadius (radius) / 2, side = 2 * n + 1;
    std::vector<std::uint8_t> on ((std::size_t) (side * side));

    // Comparing squares avoids a rounded root: n = 2 keeps (1, 1) as 2 <= 4 and drops (2, 1) as 5
    // > 4, giving rows of 1, 3, 5, 3 and 1 cells.
    for (int j = 0; j < side; ++j)
        for (int k = 0; k < side; ++k)
            on[(std::size_t) (j * side + k)] = (std::int64_t) (j - n) * (j - n) + (std::int64_t) (k - n) * (k - n) <= (std::int64_t) n * n ? 1 : 0;

    filterPicture (picture, makePattern (n, false, on));
}

void oilPaintFilterThreaded (SxImageRgbaBytes* picture, const SxImageAlphaByte* brushMask, float radius)
{
    if (picture == nullptr || picture->isEmpty() || brushMask == nullptr || brushMask->isEmpty())
        return;

    const int width = picture->getWidth(), height = picture->getHeight();
    const int r = wholeRadius (radius);

    // Each band carries r rows of context (more than the half window), so every band row
    // sees the window it would see in the whole picture. Bands shorter than r are not
    // worth a thread.
    int bandCount = std::clamp (getCpuCount(), 1, height);

    // 1000 rows, r = 100 and 16 processors end at 10 bands. It also ensures that bands after the
    // first start at row r or later.
    while (bandCount > 1 && height / bandCount < r)
        --bandCount;

    if (bandCount == 1)
    {
        oilPaintFilter (picture, brushMask, radius);
        return;
    }

    struct Band
    {
        int first = 0, end = 0, inputFirst = 0;
        std::unique_ptr<SxImageRgbaBytes> rows;
        std::unique_ptr<SxImageAlphaByte> mask;
        // Declared last so it is destroyed first, as it holds plain pointers to rows and mask.
        std::unique_ptr<WeightedMaskThread> thread;
    };

    std::vector<Band> bands ((std::size_t) bandCount);
    const std::size_t rowPixels = (std::size_t) width;

    for (int b = 0; b < bandCount; ++b)
    {
        auto& band = bands[(std::size_t) b];
        // Each end equals the next first, so the bands cover every row once: 10 rows in 3 bands
        // give 0-3, 3-6 and 6-10.
        band.first = (int) ((std::int64_t) height * b / bandCount);
        band.end = (int) ((std::int64_t) height * (b + 1) / bandCount);
        // oilPaintFilter takes the copy's row 0 for the picture's top, where the brush alignment
        // is clamped. In bands after the first, the rows copied back sit at r >= h or lower, so
        // they align at y - h as in the whole picture.
        band.inputFirst = std::max (0, band.first - r);
        const int inputEnd = std::min (height, band.end + r);
        band.rows = std::make_unique<SxImageRgbaBytes> (width, inputEnd - band.inputFirst);
        // All copies are made before any result is written back, since context rows belong to
        // neighbouring bands.
        std::memcpy (band.rows->getData(), picture->getLinePointer (band.inputFirst), rowPixels * (std::size_t) (inputEnd - band.inputFirst) * sizeof (SxRgbaPixel));
    }

    for (int b = 1; b < bandCount; ++b)
    {
        auto& band = bands[(std::size_t) b];
        band.mask = std::make_unique<SxImageAlphaByte> (*brushMask);
        band.thread = std::make_unique<WeightedMaskThread> (band.rows.get(), band.mask.get(), radius);

        // A band whose thread cannot start is filtered here.
        if (! band.thread->startThread())
            band.thread->run();
    }

    // The first band runs on the calling thread, so bandCount bands need one thread fewer.
    oilPaintFilter (bands.front().rows.get(), brushMask, radius);

    for (auto& band : bands)
    {
        // Never destroyed while running: wait without a limit.
        if (band.thread != nullptr)
            band.thread->waitForThreadToExit (-1);

        // Skips the context rows above the band and leaves out those below, which neighbouring
        // bands supply.
        std::memcpy (picture->getLinePointer (band.first),
                     band.rows->getLinePointer (band.first - band.inputFirst),
                     rowPixels * (std::size_t) (band.end - band.first) * sizeof (SxRgbaPixel));
    }
}

// Keeps plain pointers without owning them, so band and mask must outlive the run.
WeightedMaskThread::WeightedMaskThread (SxImageRgbaBytes* bandToFilter, const SxImageAlphaByte* brushMask, float radius)
    : juce::Thread ("WeightedMaskThread"), band (bandToFilter), mask (brushMask), radiusValue (radius)
{
}

// Does not poll for an exit request: once the thread has ended, its band is complete.
void WeightedMaskThread::run()
{
    oilPaintFilter (band, mask, radiusValue);
}

} // namespace corvane

/*
 * Replaces each value by the median of the square window around it, using running histograms
 * instead of sorting. Each column keeps counts of the rows in the window, moved down row by row,
 * and a kernel sums those columns while moving right. Images are cut into stripes and row bands
 * that run in parallel; each reads the shared source and writes its own output, so source and
 * destination must be separate buffers. The threaded variants first split the picture into bands
 * with copied context rows, then filter each band by the same path.
 */
#include "library/filters/MedianFilters.h"

#include "image/ParallelRows.h"
#include "platform/CpuCount.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace corvane
{
namespace
{
    using Count = std::uint32_t;

    // Counters per column and channel: 16 coarse (value >> 4), then 256 fine.
    constexpr int countersPerHistogram = 16 + 256;
    // Marks fine counters that belong to no column yet; real columns are 0 or more.
    constexpr int noColumn = -1 << 30;

    // Four counters in one SSE2 register; memcpy keeps the loads unaligned-safe.
    typedef Count Count4 __attribute__ ((vector_size (16)));

    // b - c may wrap below zero in a lane, but unsigned arithmetic brings the sum back to the
    // right count. dst must not overlap the two inputs.
    inline void addSub16 (Count* __restrict dst, const Count* __restrict added, const Count* __restrict removed) noexcept
    {
        for (int i = 0; i < 16; i += 4)
        {
            Count4 a, b, c;
            std::memcpy (&a, dst + i, sizeof (a));
            std::memcpy (&b, added + i, sizeof (b));
            std::memcpy (&c, removed + i, sizeof (c));
            a += b - c;
            std::memcpy (dst + i, &a, sizeof (a));
        }
    }

    // times is how often an edge column counts when the window hangs over the border.
    inline void addScaled16 (Count* __restrict dst, const Count* __restrict src, Count times) noexcept
    {
        const Count4 t = { times, times, times, times };

        for (int i = 0; i < 16; i += 4)
        {
            Count4 a, b;
            std::memcpy (&a, dst + i, sizeof (a));
            std::memcpy (&b, src + i, sizeof (b));
            a += b * t;
            std::memcpy (dst + i, &a, sizeof (a));
        }
    }

    // fn (position, multiplicity) for the positions from .. to, each clamped into 0 .. n - 1.
    template <typename Fn>
    void forClampedRange (int from, int to, int n, Fn&& fn)
    {
        if (to < from)
            return;

        const auto total = (Count) (to - from + 1);

        // A range wholly before the start has to be handled apart: the loop below would find hi
        // less than lo and call nothing, losing its counts.
        if (to <= 0)
        {
            fn (0, total);
            return;
        }

        if (from >= n - 1)
        {
            fn (n - 1, total);
            return;
        }

        // What hangs over an edge is added to the edge position. For -3 .. 2 with n = 10, position
        // 0 gets 4 and positions 1 and 2 get 1 each, still 6 in all.
        const int lo = std::max (from, 0), hi = std::min (to, n - 1);
        const auto below = (Count) (lo - from), above = (Count) (to - hi);

        for (int p = lo; p <= hi; ++p)
            fn (p, 1 + (p == lo ? below : 0) + (p == hi ? above : 0));
    }

    // A vertical slice of the image, with strides in bytes. source and destination point at the
    // slice's own first column. A side that is not an image edge has radius columns which are read
    // as context but not written.
    struct Stripe
    {
        const std::uint8_t* source;
        std::uint8_t* destination;
        int width, height, sourceStride, destinationStride, radius, channels;
        bool leftEdge, rightEdge;
    };

    // Window counts for one channel. coarse follows every column step, while the 16 fine counters
    // of a bin are refreshed only when the median falls into that bin, so they may lag behind by
    // the distance recorded in upToDate.
    struct Kernel
    {
        Count coarse[16];
        Count fine[256];
        int upToDate[16]; // the column each coarse bin's fine counters were last brought to
    };

    // Rows rowBegin .. rowEnd - 1 of one stripe. The column histograms start from the
    // clamped window of the row above, so any band of rows gives the rows of the whole.
    void filterStripeRows (const Stripe& s, int rowBegin, int rowEnd)
    {
        const int n = s.width, m = s.height, r = s.radius, ch = s.channels;
        const int valuesPerRow = n * ch;
        std::vector<Count> columns ((std::size_t) valuesPerRow * countersPerHistogram, 0);

        const auto histogram = [&] (int column, int channel) noexcept
        {
            return columns.data() + ((std::size_t) column * (std::size_t) ch + (std::size_t) channel) * countersPerHistogram;
        };

        // For radius 2 and rowBegin 0 the window above is rows -3 .. 1, so row 0 counts 4 times
        // and row 1 once. The first step in the loop takes one row 0 out and puts row 2 in, which
        // gives the right window for y = 0.
        forClampedRange (rowBegin - 1 - r, rowBegin - 1 + r, m, [&] (int row, Count times)
                         {
            const std::uint8_t* values = s.source + (std::size_t) row * (std::size_t) s.sourceStride;

            for (int i = 0; i < valuesPerRow; ++i)
            {
                Count* h = columns.data() + (std::size_t) i * countersPerHistogram;
                h[values[i] >> 4] += times;
                h[16 + values[i]] += times;
            } });

        // The window holds (2r + 1)^2 values and this many lie before the middle one: for r = 1 it
        // is 4 of 9, so the median is the first value whose running count exceeds 4. The 64-bit
        // product avoids overflow before the cast.
        const auto rank = (Count) (2 * (std::int64_t) r * r + 2 * (std::int64_t) r);
        // Inner stripes write only the columns whose whole window lies inside them; the
        // neighbouring stripes overlap by 2r columns and write the rest.
        const int firstColumn = s.leftEdge ? 0 : r, endColumn = s.rightEdge ? n : n - r;
        const int rebuildWidth = std::min (2 * r + 1, n);
        std::vector<Kernel> kernels ((std::size_t) ch);

        for (int y = rowBegin; y < rowEnd; ++y)
        {
            // Both indices are clamped, so at the top an extra copy of row 0 leaves for each new
            // row, and at the bottom the last row enters again and again. That matches the
            // repeated edge rows counted at the start.
            const int rowOut = std::clamp (y - r - 1, 0, m - 1), rowIn = std::clamp (y + r, 0, m - 1);

            if (rowOut != rowIn)
            {
                const std::uint8_t* out = s.source + (std::size_t) rowOut * (std::size_t) s.sourceStride;
                const std::uint8_t* in = s.source + (std::size_t) rowIn * (std::size_t) s.sourceStride;

                for (int i = 0; i < valuesPerRow; ++i)
                {
                    Count* h = columns.data() + (std::size_t) i * countersPerHistogram;
                    --h[out[i] >> 4];
                    --h[16 + out[i]];
                    ++h[in[i] >> 4];
                    ++h[16 + in[i]];
                }
            }

            for (int c = 0; c < ch; ++c)
            {
                auto& k = kernels[(std::size_t) c];
                std::fill (std::begin (k.coarse), std::end (k.coarse), 0u);
                // Every column histogram has just moved down a row, so all fine counters from the
                // previous row are out of date.
                std::fill (std::begin (k.upToDate), std::end (k.upToDate), noColumn);
                // Sums the window one column before the first output. In an inner stripe it starts
                // at column -1, which is clamped and counts column 0 twice; the first step removes
                // column 0 once, since columnOut is clamped the same way, and leaves exactly
                // columns 0 .. 2r.
                forClampedRange (firstColumn - 1 - r, firstColumn - 1 + r, n, [&] (int column, Count times)
                                 { addScaled16 (k.coarse, histogram (column, c), times); });
            }

            std::uint8_t* outRow = s.destination + (std::size_t) y * (std::size_t) s.destinationStride;

            for (int j = firstColumn; j < endColumn; ++j)
            {
                const int columnIn = std::min (j + r, n - 1), columnOut = std::max (j - r - 1, 0);

                for (int c = 0; c < ch; ++c)
                {
                    auto& k = kernels[(std::size_t) c];

                    if (columnIn != columnOut)
                        addSub16 (k.coarse, histogram (columnIn, c), histogram (columnOut, c));

                    Count sum = 0;
                    int bin = 0;

                    // Finds the bin that holds the median; sum keeps the number of values in lower
                    // bins. Bin 15 needs no test, because the whole window holds more than rank
                    // values and nothing else is left.
                    for (; bin < 15; ++bin)
                    {
                        if (sum + k.coarse[bin] > rank)
                            break;
                        sum += k.coarse[bin];
                    }

                    Count* fine = k.fine + bin * 16;
                    // Skips the 16 coarse counters at the head of a column histogram, then the
                    // fine counters of the lower bins.
                    const int fineOffset = 16 + bin * 16;
                    const int last = k.upToDate[bin];

                    // Catching up costs two columns per step, one added and one removed, while a
                    // rebuild costs the window's width. With radius 5 the width is 11: a lag of 5
                    // columns is replayed, a lag of 6 is rebuilt.
                    if (last == noColumn || 2 * (j - last) > rebuildWidth)
                    {
                        std::fill (fine, fine + 16, 0u);
                        forClampedRange (j - r, j + r, n, [&] (int column, Count times)
                                         { addScaled16 (fine, histogram (column, c) + fineOffset, times); });
                    }
                    else
                    {
                        // Replays each column step that was missed, with the same clamping as the
                        // coarse counters, so that both describe the same window.
                        for (int col = last + 1; col <= j; ++col)
                        {
                            const int added = std::min (col + r, n - 1), removed = std::max (col - r - 1, 0);

                            if (added != removed)
                                addSub16 (fine, histogram (added, c) + fineOffset, histogram (removed, c) + fineOffset);
                        }
                    }

                    k.upToDate[bin] = j;

                    int value = 0;

                    // Continues from the count of the lower bins to find the low four bits. Bin 3
                    // with value 5 gives 3 * 16 + 5 = 53; value 15 is again what remains when no
                    // earlier one passes rank.
                    for (; value < 15; ++value)
                    {
                        sum += fine[value];
                        if (sum > rank)
                            break;
                    }

                    outRow[j * ch + c] = (std::uint8_t) (bin * 16 + value);
                }
            }
        }
    }

    // Cuts the width into overlapping stripes whose column histograms fit the budget. At least one
    // stripe is returned, which runeStripes relies on when it divides by their number.
    std::vector<Stripe> planStripes (const Stripe& whole, int budget)
    {
        const int width = whole.width, r = whole.radius;
        const int columns = std::max (budget, 0) / medianColumnHistogramBytes;
        std::vector<Stripe> stripes;

        const auto addStripe = [&] (int first, int count, bool right)
        {
            Stripe s = whole;
            s.source += (std::size_t) first * (std::size_t) whole.channels;
            s.destination += (std::size_t) first * (std::size_t) whole.channels;
            s.width = count;
            s.leftEdge = first == 0;
            s.rightEdge = right;
            stripes.push_back (s);
        };

        // The budget is only a cache hint: a window wider than it gets one stripe.
        if (2 * r + 1 > columns || width <= columns)
        {
            addStripe (0, width, true);
            return stripes;
        }

        // Each stripe yields its width less 2r new columns. Width 1000, radius 10 and room for 120
        // columns give 1079 / 100 = 10 stripes of 1189 / 10 = 118 columns, advancing by 98. The
        // early return above guarantees a divisor of at least 1.
        const int count = (width - 2 * r + (columns - 2 * r) - 1) / (columns - 2 * r);
        const int stripeWidth = (width + count * 2 * r - 2 * r + count - 1) / count;

        // A step below 1 would keep the loop from moving on.
        if (stripeWidth - 2 * r < 1)
        {
            addStripe (0, width, true);
            return stripes;
        }

        for (int i = 0;; i += stripeWidth - 2 * r)
        {
            const int next = i + stripeWidth - 2 * r;

            // A remainder narrower than one window gets no stripe of its own. In the example the
            // stripe at 882 has next = 980, which leaves 20 columns, fewer than 21, so it becomes
            // the last and runs to the right edge.
            if (next >= width || width - next < 2 * r + 1)
            {
                addStripe (i, width - i, true);
                return stripes;
            }

            addStripe (i, stripeWidth, false);
        }
    }

    // Stripes, and row bands of them, run on all cores: each writes its own pixels.
    void runStripes (const std::vector<Stripe>& stripes, int height, int radius, int channels)
    {
        const int threads = getRowBandThreadCount();
        const int stripeCount = (int) stripes.size();
        // Each band first has to count a whole window of rows, so it should be several windows
        // tall to be worth starting.
        const int minRows = std::max (32, 4 * (2 * radius + 1));
        // Aims at about two tasks per thread: 8 threads and 3 stripes give 6 bands, or 18 tasks.
        // With radius 10 a band needs 84 rows, so a height of 300 reduces that to 3.
        int bands = std::max (1, (2 * threads + stripeCount - 1) / stripeCount);
        bands = std::max (1, std::min (bands, height / minRows));

        const std::int64_t pixelsPerTask = (std::int64_t) stripes.front().width * channels * (height / bands);

        parallelRows (stripeCount * bands, pixelsPerTask, [&] (int begin, int end)
                      {
            for (int task = begin; task < end; ++task)
            {
                const int band = task % bands;
                const auto& stripe = stripes[(std::size_t) (task / bands)];
                // One band ends where the next begins, as both use the same formula, so no row is
                // missed or written twice. The 64-bit product keeps height * band from
                // overflowing.
                filterStripeRows (stripe,
                                  (int) ((std::int64_t) height * band / bands),
                                  (int) ((std::int64_t) height * (band + 1) / bands));
            } });
    }

    int usableRadius (int radius) noexcept
    {
        return std::clamp (radius, 0, medianMaxRadius);
    }

    void copyRows (const std::uint8_t* source, std::uint8_t* destination, int rowBytes, int height, int sourceStride, int destinationStride)
    {
        for (int y = 0; y < height; ++y)
            std::memcpy (destination + (std::size_t) y * (std::size_t) destinationStride,
                         source + (std::size_t) y * (std::size_t) sourceStride,
                         (std::size_t) rowBytes);
    }

    template <typename Picture>
    std::uint8_t* bytesOf (Picture* p) noexcept
    {
        return reinterpret_cast<std::uint8_t*> (p->getData());
    }

    template <typename Picture>
    const std::uint8_t* bytesOf (const Picture* p) noexcept
    {
        return reinterpret_cast<const std::uint8_t*> (p->getData());
    }

    template <typename Picture>
    void medianFilterPicture (const Picture* source, Picture* destination, int radius, int channels)
    {
        // Unusable or differently sized pictures are skipped without a report; the destination
        // keeps its content.
        if (source == nullptr || destination == nullptr || source->isEmpty() || destination->isEmpty()
            || source->getWidth() != destination->getWidth() || source->getHeight() != destination->getHeight())
            return;

        // Filtering in place reads from a copy.
        std::unique_ptr<Picture> copy;

        // The running histograms later subtract source rows that lie above the current one. If
        // those had been overwritten by results, the counts would no longer match what was added.
        if (source == destination)
        {
            copy = std::make_unique<Picture> (source);
            source = copy.get();
        }

        // Rows are taken to be packed, with no padding between them.
        const int stride = destination->getWidth() * channels;
        constantTimeMedian (bytesOf (source), bytesOf (destination), destination->getWidth(), destination->getHeight(), stride, stride, radius, channels, medianCacheBudget);
    }

    // Filters a picture in place, one row band per thread. Each band works on its own copy of its
    // rows, so the picture can be overwritten while other bands are still running.
    template <typename Picture, typename BandThread, typename Filter>
    void filterInBands (Picture* picture, int radius, Filter&& filter)
    {
        if (picture == nullptr || picture->isEmpty())
            return;

        const int r = usableRadius (radius);
        const int width = picture->getWidth(), height = picture->getHeight();
        const int rowBytes = picture->getWidth() * (int) (sizeof (*picture->getData()));

        // A band shorter than the radius is not worth a thread.
        int bandCount = std::clamp (getCpuCount(), 1, height);

        // With height 100, 8 processors and radius 20 this stops at 5 bands of 20 rows.
        while (bandCount > 1 && height / bandCount < r)
            --bandCount;

        if (bandCount == 1)
        {
            filter (picture, r);
            return;
        }

        // Rows first .. end - 1 are written back; inputFirst is the first row copied in. thread is
        // declared after rows so that it is destroyed before the pixels it points to.
        struct Band
        {
            int first, end, inputFirst;
            std::unique_ptr<Picture> rows;
            std::unique_ptr<BandThread> thread;
        };

        std::vector<Band> bands ((std::size_t) bandCount);

        // Each band carries r rows of context above and below where the picture has them.
        for (int b = 0; b < bandCount; ++b)
        {
            auto& band = bands[(std::size_t) b];
            band.first = (int) ((std::int64_t) height * b / bandCount);
            band.end = (int) ((std::int64_t) height * (b + 1) / bandCount);
            // Band 1 of the example writes rows 20 .. 39 but copies rows 0 .. 59. All copies are
            // made before the first result is written back, so each band sees unfiltered context.
            band.inputFirst = std::max (0, band.first - r);
            const int inputEnd = std::min (height, band.end + r);
            band.rows = std::make_unique<Picture> (width, inputEnd - band.inputFirst);
            copyRows (bytesOf (picture) + (std::size_t) band.inputFirst * (std::size_t) rowBytes, bytesOf (band.rows.get()), rowBytes, inputEnd - band.inputFirst, rowBytes, rowBytes);
        }

        // Band 0 is left out because the calling thread filters it itself.
        for (int b = 1; b < bandCount; ++b)
        {
            auto& band = bands[(std::size_t) b];
            band.thread = std::make_unique<BandThread> (band.rows.get(), r);

            // A band whose thread cannot start is filtered here.
            if (! band.thread->startThread())
                band.thread->run();
        }

        filter (bands.front().rows.get(), r);

        for (auto& band : bands)
        {
            // Never destroyed while running: wait without a limit.
            if (band.thread != nullptr)
                band.thread->waitForThreadToExit (-1);

            // Skips the context rows at the top of the copy. They were filtered with windows cut
            // off at the copy's edge, so their results are dropped.
            copyRows (bytesOf (band.rows.get()) + (std::size_t) (band.first - band.inputFirst) * (std::size_t) rowBytes,
                      bytesOf (picture) + (std::size_t) band.first * (std::size_t) rowBytes,
                      rowBytes,
                      band.end - band.first,
                      rowBytes,
                      rowBytes);
        }
    }

} // namespace

// Filters one strip on the calling thread. On a side that does not touch the image edge, the outer
// radius columns serve only as context and stay unwritten in the destination. source and
// destination must not overlap.
void constantTimeMedianStrip (const std::uint8_t* source,
                              std::uint8_t* destination,
                              int width,
                              int height,
                              int sourceStride,
                              int destinationStride,
                              int radius,
                              int channels,
                              bool touchesLeftEdge,
                              bool touchesRightEdge)
{
    if (width <= 0 || height <= 0 || channels <= 0)
        return;

    const Stripe s { source, destination, width, height, sourceStride, destinationStride, usableRadius (radius), channels, touchesLeftEdge, touchesRightEdge };
    filterStripeRows (s, 0, height);
}

void constantTimeMedian (const std::uint8_t* source,
                         std::uint8_t* destination,
                         int width,
                         int height,
                         int sourceStride,
                         int destinationStride,
                         int radius,
                         int channels,
                         int budget)
{
    if (width <= 0 || height <= 0 || channels <= 0)
        return;

    const int r = usableRadius (radius);

    // A window of one pixel is the pixel itself, so a copy is enough.
    if (r == 0)
    {
        copyRows (source, destination, width * channels, height, sourceStride, destinationStride);
        return;
    }

    const Stripe whole { source, destination, width, height, sourceStride, destinationStride, r, channels, true, true };
    runStripes (planStripes (whole, budget), height, r, channels);
}

void medianFilterAlpha (const SxImageAlphaByte* source, SxImageAlphaByte* destination, int radius)
{
    medianFilterPicture (source, destination, radius, 1);
}

void medianFilterColor (const SxImageRgbaBytes* source, SxImageRgbaBytes* destination, int radius)
{
    // Channels are filtered independently, alpha included, so a result pixel can combine values
    // from different source pixels.
    medianFilterPicture (source, destination, radius, 4);
}

void medianFilterAlphaThreaded (SxImageAlphaByte* mask, int radius)
{
    // The lambda serves the calling thread's band and the thread class the others, so both must
    // apply the same filter.
    filterInBands<SxImageAlphaByte, MedianFilterAlphaThread> (mask, radius, [] (SxImageAlphaByte* band, int r)
                                                              { medianFilterAlpha (band, band, r); });
}

void medianFilterColorThreaded (SxImageRgbaBytes* picture, int radius)
{
    filterInBands<SxImageRgbaBytes, MedianFilterColorThread> (picture, radius, [] (SxImageRgbaBytes* band, int r)
                                                              { medianFilterColor (band, band, r); });
}

// The band is not owned and has to outlive the thread.
MedianFilterAlphaThread::MedianFilterAlphaThread (SxImageAlphaByte* bandToFilter, int radius)
    : juce::Thread ("MedianFilterAlphaThread"), band (bandToFilter), radiusValue ((float) radius)
{
}

// Also called directly, on the calling thread, when the thread cannot be started.
void MedianFilterAlphaThread::run()
{
    medianFilterAlpha (band, band, (int) radiusValue);
}

MedianFilterColorThread::MedianFilterColorThread (SxImageRgbaBytes* bandToFilter, int radius)
    : juce::Thread ("MedianFilterColorThread"), band (bandToFilter), radiusValue ((float) radius)
{
}

void MedianFilterColorThread::run()
{
    medianFilterColor (band, band, (int) radiusValue);
}

} // namespace corvane

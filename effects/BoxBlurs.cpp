#include "effects/BoxBlurs.h"

#include "effects/PixelMath.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace corvane
{
namespace
{
    struct BytePlane
    {
        const std::uint8_t* src;
        std::uint8_t* dst;
        std::size_t srcStride, dstStride; // bytes a row
        int width, height;
    };

    // The radius as a whole number of pixels, no larger than the picture needs.
    int wholeRadius (float radius, int width, int height) noexcept
    {
        const auto limit = std::max (width, height);
        const auto r = radius + 0.5f;
        return r >= (float) limit ? limit : (int) r;
    }

    // Work buffers kept by each calling thread from one blur to the next (a fresh large
    // buffer costs more in page faults than a pass); one that grew past keptBytes for an
    // unusual call is given back when the call ends.
    constexpr std::size_t keptBytes = (std::size_t) 32 << 20;

    template <typename T, int purpose>
    class KeptBuffer
    {
    public:
        explicit KeptBuffer (std::size_t size) { storage().resize (std::max (storage().size(), size)); }

        ~KeptBuffer()
        {
            if (storage().size() * sizeof (T) > keptBytes)
                std::vector<T>().swap (storage());
        }

        T* data() noexcept { return storage().data(); }

        KeptBuffer (const KeptBuffer&) = delete;
        KeptBuffer& operator= (const KeptBuffer&) = delete;

    private:
        static std::vector<T>& storage()
        {
            thread_local std::vector<T> buffer;
            return buffer;
        }
    };

    // Reciprocals of counts rowsIn x colsIn by colsIn, for the last rowsIn each colsIn was
    // asked with: a division only when a row's height of box changes. Entries depend on
    // their (rowsIn, colsIn) alone, so they stay valid from call to call.
    class ReciprocalsByColumns
    {
    public:
        explicit ReciprocalsByColumns (int widestBox) : reciprocals ((std::size_t) widestBox + 1), rowsFor ((std::size_t) widestBox + 1) {}

        std::uint64_t get (int rowsIn, int colsIn) noexcept
        {
            auto* m = reciprocals.data() + colsIn;
            auto* rowsIs = rowsFor.data() + colsIn;

            if (*rowsIs != rowsIn)
            {
                *rowsIs = rowsIn;
                *m = boxmean::reciprocal ((std::int64_t) rowsIn * colsIn);
            }

            return *m;
        }

    private:
        KeptBuffer<std::uint64_t, 0> reciprocals;
        KeptBuffer<int, 0> rowsFor;
    };

    // Means over clipped (2r + 1)^2 boxes, for the columns and rows given. Column sums
    // (the vertical box of every column) slide down the rows, then a running sum slides
    // along each row over them and divides. Sums are exact integers, so the split of the
    // work over threads cannot change a byte.
    template <int channels, typename ColumnSum>
    class PlaneBlur
    {
    public:
        PlaneBlur (const BytePlane& p, int radius, span::Span cols, span::Span rowSpan)
            : plane (p),
              r (radius),
              columns (cols),
              rows (rowSpan),
              colLo (std::max (0, cols.first - radius)),
              colHi (std::min (p.width - 1, cols.last + radius)),
              rowElements ((std::size_t) (colHi - colLo + 1) * channels),
              widestBox ((int) std::min<std::int64_t> (p.width, 2 * (std::int64_t) radius + 1))
        {
        }

        void run()
        {
            // Row bands each prime their column sums with 2r + 1 rows; that is cheap only
            // while a band is much taller than the box. Otherwise the column sums slide
            // down column strips, a block of rows at a time, and the rows of the block
            // are finished from them.
            const int threads = getRowBandThreadCount();
            const bool inPlace = plane.src == plane.dst;

            if (! inPlace && (threads <= 1 || (std::int64_t) rows.size() >= (std::int64_t) threads * 8 * (2 * (std::int64_t) r + 1)))
                runInRowBands (std::max (1, std::min (threads, rows.size())));
            else
                runInColumnStrips (inPlace);
        }

    private:
        const BytePlane& plane;
        const int r;
        const span::Span columns, rows;
        const int colLo, colHi;
        const std::size_t rowElements; // column sums of one row, over colLo .. colHi
        const int widestBox;

        // First input byte of row y at column colLo.
        const std::uint8_t* sourceRow (int y) const noexcept { return plane.src + (std::size_t) y * plane.srcStride + (std::size_t) colLo * channels; }

        int rowsInBox (int y) const noexcept { return std::min (plane.height - 1, y + r) - std::max (0, y - r) + 1; }

        // Column sums of row y from those of the row above, for elements [e0, e1);
        // rowAt (j) gives input row j (from colLo).
        template <typename RowAt>
        void slideDown (const ColumnSum* above, ColumnSum* sums, int y, std::size_t e0, std::size_t e1, RowAt&& rowAt) const noexcept
        {
            const std::uint8_t* entering = y + r < plane.height ? rowAt (y + r) : nullptr;
            const std::uint8_t* leaving = y - r - 1 >= 0 ? rowAt (y - r - 1) : nullptr;

            if (entering != nullptr && leaving != nullptr)
                for (auto e = e0; e < e1; ++e)
                    sums[e] = (ColumnSum) (above[e] + entering[e] - leaving[e]);
            else if (entering != nullptr)
                for (auto e = e0; e < e1; ++e)
                    sums[e] = (ColumnSum) (above[e] + entering[e]);
            else if (leaving != nullptr)
                for (auto e = e0; e < e1; ++e)
                    sums[e] = (ColumnSum) (above[e] - leaving[e]);
            else if (sums != above)
                std::memcpy (sums + e0, above + e0, (e1 - e0) * sizeof (ColumnSum));
        }

        template <typename RowAt>
        void prime (ColumnSum* sums, int y, std::size_t e0, std::size_t e1, RowAt&& rowAt) const noexcept
        {
            std::fill (sums + e0, sums + e1, (ColumnSum) 0);

            for (int j = std::max (0, y - r); j <= std::min (plane.height - 1, y + r); ++j)
            {
                const auto* in = rowAt (j);

                for (auto e = e0; e < e1; ++e)
                    sums[e] = (ColumnSum) (sums[e] + in[e]);
            }
        }

        // Output row y from its column sums.
        void finishRow (const ColumnSum* sums, int y, ReciprocalsByColumns& reciprocals) const noexcept
        {
            const int w = plane.width;
            const int rowsIn = rowsInBox (y);
            auto* out = plane.dst + (std::size_t) y * plane.dstStride;

            std::uint64_t running[channels] = {};
            const auto add = [&] (int u)
            {
                for (int c = 0; c < channels; ++c)
                    running[c] += sums[(std::size_t) (u - colLo) * channels + (std::size_t) c];
            };
            const auto subtract = [&] (int u)
            {
                for (int c = 0; c < channels; ++c)
                    running[c] -= sums[(std::size_t) (u - colLo) * channels + (std::size_t) c];
            };

            for (int u = colLo; u <= std::min (w - 1, columns.first + r); ++u)
                add (u);

            // Any column: the box may be clipped at either side.
            const auto step = [&] (int x)
            {
                const int colsIn = std::min (w - 1, x + r) - std::max (0, x - r) + 1;
                const auto m = reciprocals.get (rowsIn, colsIn);
                auto* o = out + (std::size_t) x * channels;

                if (m != 0)
                {
                    for (int c = 0; c < channels; ++c)
                        o[c] = boxmean::divide (running[c], m);
                }
                else
                {
                    // Boxes too large for the reciprocal: the double form, floor (sum / count)
                    // below 10^10 pixels.
                    const double inverse = 1.0 / ((double) rowsIn * colsIn);

                    for (int c = 0; c < channels; ++c)
                        o[c] = (std::uint8_t) (int) ((double) (std::int64_t) running[c] * inverse + 1.0e-10);
                }

                if (x < columns.last && x + 1 + r < w)
                    add (x + 1 + r);

                if (x - r >= 0)
                    subtract (x - r);
            };

            // Between the edges the box is whole and both of its sides slide.
            const int interiorFirst = std::max (columns.first, r);
            const int interiorLast = std::min (columns.last - 1, w - 2 - r);
            int x = columns.first;

            for (; x <= columns.last && x < interiorFirst; ++x)
                step (x);

            if (const auto m = x <= interiorLast ? reciprocals.get (rowsIn, 2 * r + 1) : 0; m != 0)
            {
                auto* o = out + (std::size_t) x * channels;
                const auto* entering = sums + (std::size_t) (x + 1 + r - colLo) * channels;
                const auto* leaving = sums + (std::size_t) (x - r - colLo) * channels;

                for (; x <= interiorLast; ++x, o += channels, entering += channels, leaving += channels)
                    for (int c = 0; c < channels; ++c)
                    {
                        o[c] = boxmean::divide (running[c], m);
                        running[c] += entering[c];
                        running[c] -= leaving[c];
                    }
            }

            for (; x <= columns.last; ++x)
                step (x);
        }

        void runInRowBands (int bandCount)
        {
            const auto rowAt = [this] (int j)
            { return sourceRow (j); };

            parallelRows (bandCount, (std::int64_t) rows.size() / bandCount * columns.size(), [&] (int first, int end)
                          {
                              KeptBuffer<ColumnSum, 1> sums (rowElements);
                              ReciprocalsByColumns reciprocals (widestBox);

                              for (int band = first; band < end; ++band)
                              {
                                  const int begin = rows.first + (int) ((std::int64_t) rows.size() * band / bandCount);
                                  const int stop = rows.first + (int) ((std::int64_t) rows.size() * (band + 1) / bandCount);

                                  for (int y = begin; y < stop; ++y)
                                  {
                                      if (y == begin)
                                          prime (sums.data(), y, 0, rowElements, rowAt);
                                      else
                                          slideDown (sums.data(), sums.data(), y, 0, rowElements, rowAt);

                                      finishRow (sums.data(), y, reciprocals);
                                  }
                              } });
        }

        // Blocks of rows: first every strip of columns slides its sums down the block
        // (sums row 0 carries the row above the block), then the block's rows are finished.
        // In place, the last r + 1 rows of a block are kept in a ring before they are
        // overwritten, for the sums of the blocks below that drop them.
        void runInColumnStrips (bool inPlace)
        {
            constexpr std::size_t blockBytes = (std::size_t) 4 << 20;
            const int blockRows = std::clamp ((int) (blockBytes / (rowElements * sizeof (ColumnSum))), 8, 256);
            KeptBuffer<ColumnSum, 2> sumsStore ((std::size_t) (blockRows + 1) * rowElements);
            auto* sums = sumsStore.data();

            const int ringRows = inPlace ? std::min (r + 1, rows.size()) : 0;
            KeptBuffer<std::uint8_t, 3> ringStore ((std::size_t) ringRows * rowElements);
            auto* ring = ringStore.data();
            const auto ringRow = [&] (int j)
            { return ring + (std::size_t) ((j - rows.first) % ringRows) * rowElements; };

            // Strips of whole granules of elements, a few per thread.
            constexpr std::size_t granule = 64;
            const auto granules = (int) ((rowElements + granule - 1) / granule);

            for (int b0 = rows.first; b0 <= rows.last; b0 += blockRows)
            {
                const int b1 = std::min (rows.last + 1, b0 + blockRows);
                const auto rowAt = [&] (int j)
                { return inPlace && j >= rows.first && j < b0 ? ringRow (j) : sourceRow (j); };

                parallelRows (granules, (std::int64_t) (b1 - b0) * (std::int64_t) granule / channels, [&] (int g0, int g1)
                              {
                                  const auto e0 = (std::size_t) g0 * granule;
                                  const auto e1 = std::min (rowElements, (std::size_t) g1 * granule);

                                  for (int y = b0; y < b1; ++y)
                                  {
                                      auto* row = sums + (std::size_t) (y - b0 + 1) * rowElements;

                                      if (y == rows.first)
                                          prime (row, y, e0, e1, rowAt);
                                      else
                                          slideDown (row - rowElements, row, y, e0, e1, rowAt);
                                  }

                                  std::memcpy (sums + e0, sums + (std::size_t) (b1 - b0) * rowElements + e0, (e1 - e0) * sizeof (ColumnSum)); });

                parallelRows (b1 - b0, columns.size(), [&] (int first, int end)
                              {
                                  ReciprocalsByColumns reciprocals (widestBox);

                                  for (int y = b0 + first; y < b0 + end; ++y)
                                  {
                                      // Rows above b1 - r - 1 leave the sums within this block.
                                      if (inPlace && y + r + 1 >= b1)
                                          std::memcpy (ringRow (y), sourceRow (y), rowElements);

                                      finishRow (sums + (std::size_t) (y - b0 + 1) * rowElements, y, reciprocals);
                                  } });
            }
        }
    };

    // Column sums hold at most height x 255; 32 bits do for every picture but the tallest.
    template <int channels>
    void blurPlane (const BytePlane& plane, int r, span::Span columns, span::Span rows)
    {
        if (columns.isEmpty() || rows.isEmpty())
            return;

        if ((std::int64_t) plane.height * 255 <= UINT32_MAX)
            PlaneBlur<channels, std::uint32_t> (plane, r, columns, rows).run();
        else
            PlaneBlur<channels, std::uint64_t> (plane, r, columns, rows).run();
    }

} // namespace

void boxBlurRgba (const SxImageRgbaBytes* src, SxImageRgbaBytes* dst, float radius)
{
    if (! pixelmath::allPresent (src, dst))
        return;

    if (! (radius >= 1.0f))
    {
        if (src != dst)
            dst->copyFrom (src);

        return;
    }

    const auto extent = pixelmath::overlapOf (src, dst);
    const BytePlane plane { reinterpret_cast<const std::uint8_t*> (src->getData()),
                            reinterpret_cast<std::uint8_t*> (dst->getData()),
                            (std::size_t) src->getWidth() * 4,
                            (std::size_t) dst->getWidth() * 4,
                            extent.width,
                            extent.height };
    const auto r = wholeRadius (radius, extent.width, extent.height);
    blurPlane<4> (plane, r, { 0, extent.width - 1 }, { 0, extent.height - 1 });
}

void boxBlurAlpha (const SxImageAlphaByte* src, SxImageAlphaByte* dst, float radius, const SxPixelRect* region)
{
    if (! pixelmath::allPresent (src, dst))
        return;

    if (! (radius >= 1.0f))
    {
        if (src != dst)
            dst->copyFrom (src);

        return;
    }

    const auto extent = pixelmath::overlapOf (src, dst);
    const BytePlane plane { src->getData(), dst->getData(), (std::size_t) src->getWidth(), (std::size_t) dst->getWidth(), extent.width, extent.height };
    const auto r = wholeRadius (radius, extent.width, extent.height);

    if (region == nullptr)
        blurPlane<1> (plane, r, { 0, extent.width - 1 }, { 0, extent.height - 1 });
    else
        blurPlane<1> (plane,
                      r,
                      span::visitTruncated (region->left, region->right, 0, extent.width - 1),
                      span::visitTruncated (region->top, region->bottom, 0, extent.height - 1));
}

} // namespace corvane

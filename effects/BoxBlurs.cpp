#include "effects/BoxBlurs.h"

#include "effects/BlurWorkspace.h"
#include "effects/PixelMath.h"
#include "image/ParallelRows.h"
#include "image/PixelLanes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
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
        explicit KeptBuffer (std::size_t size)
        {
            storage.resize (std::max (storage.size(), size));
            pointer = storage.data();
        }

        ~KeptBuffer()
        {
            if (storage.size() * sizeof (T) > keptBytes)
                std::vector<T>().swap (storage);
        }

        // The same buffer on whichever thread asks.
        T* data() const noexcept { return pointer; }

        KeptBuffer (const KeptBuffer&) = delete;
        KeptBuffer& operator= (const KeptBuffer&) = delete;

    private:
        std::vector<T>& storage = ownersBuffer();
        T* pointer = nullptr;

        static std::vector<T>& ownersBuffer()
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

    // The interior of a four-channel row: the running sums of a pixel's four bytes side by
    // side, each divided as boxmean::divide does. A box with a reciprocal holds fewer than
    // 2^32 / 255 pixels, so every sum fits its lane's low 32 bits and the 64-bit product is
    // built from two 32-bit halves of the reciprocal.
    __attribute__ ((target ("avx2"))) void interiorLanes (std::uint64_t running[4], const std::uint32_t* entering, const std::uint32_t* leaving, std::uint8_t* out, int count, std::uint64_t m) noexcept
    {
        __m256i sums = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (running));
        const __m256i low = _mm256_set1_epi64x ((long long) (m & 0xffffffffu)), high = _mm256_set1_epi64x ((long long) (m >> 32));
        const __m256i evens = _mm256_setr_epi32 (0, 2, 4, 6, 0, 2, 4, 6);

        for (int i = 0; i < count; ++i, out += 4, entering += 4, leaving += 4)
        {
            const __m256i product = _mm256_add_epi64 (_mm256_mul_epu32 (sums, low), _mm256_slli_epi64 (_mm256_mul_epu32 (sums, high), 32));
            const __m128i quotients = _mm256_castsi256_si128 (_mm256_permutevar8x32_epi32 (_mm256_srli_epi64 (product, boxmean::shift), evens));
            const __m128i words = _mm_packus_epi32 (quotients, quotients);
            const std::int32_t bytes = _mm_cvtsi128_si32 (_mm_packus_epi16 (words, words));
            std::memcpy (out, &bytes, 4);

            const auto widen = [] (const std::uint32_t* v)
            { return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (v)); };
            sums = _mm256_sub_epi64 (_mm256_add_epi64 (sums, _mm256_cvtepu32_epi64 (widen (entering))), _mm256_cvtepu32_epi64 (widen (leaving)));
        }

        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (running), sums);
    }

    // Column sums one row further down: the row entering the boxes added, the one leaving
    // them taken away (either may be null where the box meets the picture's edge).
    template <typename ColumnSum>
    void slideSums (ColumnSum* sums, const std::uint8_t* entering, const std::uint8_t* leaving, std::size_t count) noexcept
    {
        if (entering != nullptr && leaving != nullptr)
            for (std::size_t e = 0; e < count; ++e)
                sums[e] = (ColumnSum) (sums[e] + entering[e] - leaving[e]);
        else if (entering != nullptr)
            for (std::size_t e = 0; e < count; ++e)
                sums[e] = (ColumnSum) (sums[e] + entering[e]);
        else if (leaving != nullptr)
            for (std::size_t e = 0; e < count; ++e)
                sums[e] = (ColumnSum) (sums[e] - leaving[e]);
    }

    // The horizontal half of a clipped box mean: a running sum along the row over the
    // column sums (the vertical box of every column), divided by the pixels in each box.
    // Sums are exact integers, so how rows and columns are split over threads cannot
    // change a byte.
    template <int channels, typename ColumnSum>
    struct BoxRowFinisher
    {
        int width, r;
        span::Span columns;
        int colLo;

        // One output row from its column sums (columns colLo onward) and the number of
        // rows its boxes hold.
        void finish (const ColumnSum* sums, int rowsIn, std::uint8_t* out, ReciprocalsByColumns& reciprocals) const noexcept
        {
            const int w = width;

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

                if constexpr (channels == 4 && std::is_same_v<ColumnSum, std::uint32_t>)
                {
                    if (lanes::hasAvx2())
                    {
                        interiorLanes (running, entering, leaving, o, interiorLast - x + 1, m);
                        x = interiorLast + 1;
                    }
                }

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
    };

    // Means over clipped (2r + 1)^2 boxes, for the columns and rows given. Column sums
    // (the vertical box of every column) slide down the rows, then a running sum slides
    // along each row over them and divides. Sums are exact integers, so the split of the
    // work over threads cannot change a byte.
    template <int channels, typename ColumnSum>
    class PlaneBlur
    {
    public:
        PlaneBlur (const BytePlane& p, int radius, span::Span cols, span::Span rowSpan, const BoxRowCombine* combineToUse = nullptr)
            : plane (p),
              combine (combineToUse),
              r (radius),
              columns (cols),
              rows (rowSpan),
              colLo (std::max (0, cols.first - radius)),
              colHi (std::min (p.width - 1, cols.last + radius)),
              rowElements ((std::size_t) (colHi - colLo + 1) * channels),
              widestBox ((int) std::min<std::int64_t> (p.width, 2 * (std::int64_t) radius + 1)),
              finisher { p.width, radius, cols, colLo }
        {
        }

        // Row bands, each with its own column sums: no band waits for another.
        void run()
        {
            const int threads = getRowBandThreadCount();
            const int bandCount = std::clamp (rows.size() / std::max (1, r / 2), 1, threads);
            const auto bandStart = [&] (int band)
            { return rows.first + (int) ((std::int64_t) rows.size() * band / bandCount); };

            // The first row of a band needs the sums of the 2r + 1 rows around it. Where
            // those windows overlap, the rows are cut at every window's ends and each piece
            // is summed once, so that a band adds up a few pieces instead of 2r + 1 rows.
            const bool sharePieces = bandCount > 1 && 2 * (std::int64_t) r + 1 > (std::int64_t) rows.size() / bandCount;
            std::vector<int> cuts;

            if (sharePieces)
            {
                for (int band = 0; band < bandCount; ++band)
                {
                    cuts.push_back (std::max (0, bandStart (band) - r));
                    cuts.push_back (std::min (plane.height, bandStart (band) + r + 1));
                }

                std::sort (cuts.begin(), cuts.end());
                cuts.erase (std::unique (cuts.begin(), cuts.end()), cuts.end());
            }

            const auto pieceCount = cuts.empty() ? (std::size_t) 0 : cuts.size() - 1;
            KeptBuffer<ColumnSum, 2> pieces (pieceCount * rowElements);

            if (pieceCount > 0)
            {
                // Strips of columns, each summing every piece down the rows.
                const auto strip = std::max<std::size_t> (256, (rowElements / (std::size_t) (2 * threads) + 63) / 64 * 64);
                const auto strips = (int) ((rowElements + strip - 1) / strip);

                parallelRows (strips, (std::int64_t) (cuts.back() - cuts.front()) * (std::int64_t) strip / channels, [&] (int first, int end)
                              {
                                  const auto e0 = (std::size_t) first * strip;
                                  const auto e1 = std::min (rowElements, (std::size_t) end * strip);

                                  for (std::size_t i = 0; i < pieceCount; ++i)
                                  {
                                      auto* sums = pieces.data() + i * rowElements;
                                      std::fill (sums + e0, sums + e1, (ColumnSum) 0);

                                      for (int j = cuts[i]; j < cuts[i + 1]; ++j)
                                      {
                                          const auto* in = sourceRow (j);

                                          for (auto e = e0; e < e1; ++e)
                                              sums[e] = (ColumnSum) (sums[e] + in[e]);
                                      }
                                  } });
            }

            parallelRows (bandCount, (std::int64_t) rows.size() / bandCount * columns.size(), [&] (int first, int end)
                          {
                              KeptBuffer<ColumnSum, 1> sums (rowElements);
                              ReciprocalsByColumns reciprocals (widestBox);

                              for (int band = first; band < end; ++band)
                              {
                                  const int begin = bandStart (band), stop = bandStart (band + 1);

                                  if (pieceCount > 0)
                                      addPieces (sums.data(), cuts, pieces.data(), std::max (0, begin - r), std::min (plane.height, begin + r + 1));
                                  else
                                      prime (sums.data(), begin);

                                  for (int y = begin; y < stop; ++y)
                                  {
                                      if (y > begin)
                                          slideDown (sums.data(), y);

                                      finishRow (sums.data(), y, reciprocals);
                                  }
                              } });
        }

    private:
        const BytePlane& plane;
        const BoxRowCombine* const combine; // with one, rows are finished aside and combined into dst
        const int r;
        const span::Span columns, rows;
        const int colLo, colHi;
        const std::size_t rowElements; // column sums of one row, over colLo .. colHi
        const int widestBox;
        const BoxRowFinisher<channels, ColumnSum> finisher;

        // First input byte of row y at column colLo.
        const std::uint8_t* sourceRow (int y) const noexcept { return plane.src + (std::size_t) y * plane.srcStride + (std::size_t) colLo * channels; }

        int rowsInBox (int y) const noexcept { return std::min (plane.height - 1, y + r) - std::max (0, y - r) + 1; }

        // Column sums of row y from those of row y - 1, in place.
        void slideDown (ColumnSum* sums, int y) const noexcept
        {
            const std::uint8_t* entering = y + r < plane.height ? sourceRow (y + r) : nullptr;
            const std::uint8_t* leaving = y - r - 1 >= 0 ? sourceRow (y - r - 1) : nullptr;

            slideSums (sums, entering, leaving, rowElements);
        }

        void prime (ColumnSum* sums, int y) const noexcept
        {
            std::fill (sums, sums + rowElements, (ColumnSum) 0);

            for (int j = std::max (0, y - r); j <= std::min (plane.height - 1, y + r); ++j)
            {
                const auto* in = sourceRow (j);

                for (std::size_t e = 0; e < rowElements; ++e)
                    sums[e] = (ColumnSum) (sums[e] + in[e]);
            }
        }

        // The sums of rows [lo, hi) from the pieces between those cuts.
        void addPieces (ColumnSum* sums, const std::vector<int>& cuts, const ColumnSum* pieces, int lo, int hi) const noexcept
        {
            std::fill (sums, sums + rowElements, (ColumnSum) 0);
            auto i = (std::size_t) (std::lower_bound (cuts.begin(), cuts.end(), lo) - cuts.begin());

            for (; i + 1 < cuts.size() && cuts[i + 1] <= hi; ++i)
            {
                const auto* piece = pieces + i * rowElements;

                for (std::size_t e = 0; e < rowElements; ++e)
                    sums[e] = (ColumnSum) (sums[e] + piece[e]);
            }
        }

        // Output row y from its column sums.
        void finishRow (const ColumnSum* sums, int y, ReciprocalsByColumns& reciprocals) const
        {
            auto* row = plane.dst + (std::size_t) y * plane.dstStride;

            if (combine == nullptr)
            {
                finisher.finish (sums, rowsInBox (y), row, reciprocals);
                return;
            }

            thread_local std::vector<std::uint8_t> blurred;
            blurred.resize ((std::size_t) plane.width * channels);
            finisher.finish (sums, rowsInBox (y), blurred.data(), reciprocals);
            (*combine) (y, row, blurred.data(), row);
        }
    };

    // Column sums hold at most height x 255; 32 bits do for every picture but the tallest.
    // In place, the bands read rows their neighbours overwrite: they read a copy, made in
    // row bands on all cores (the first touch of a fresh buffer costs more than the copy).
    template <int channels>
    void blurPlane (BytePlane plane, int r, span::Span columns, span::Span rows)
    {
        if (columns.isEmpty() || rows.isEmpty())
            return;

        // A copy up to keptBytes stays for the next call; a larger one is made fresh, and
        // not cleared first.
        const auto copySize = plane.src == plane.dst ? (std::size_t) plane.height * plane.srcStride : 0;
        KeptBuffer<std::uint8_t, 3> keptCopy (copySize <= keptBytes ? copySize : 0);
        std::unique_ptr<std::uint8_t[]> largeCopy;

        if (copySize > 0)
        {
            auto* to = keptCopy.data();

            if (copySize > keptBytes)
            {
                largeCopy.reset (new std::uint8_t[copySize]);
                to = largeCopy.get();
            }

            const auto stride = plane.srcStride;
            const auto* from = plane.src;

            parallelRows (plane.height, plane.width, [&] (int begin, int end)
                          { std::memcpy (to + (std::size_t) begin * stride, from + (std::size_t) begin * stride, (std::size_t) (end - begin) * stride); });
            plane.src = to;
        }

        if ((std::int64_t) plane.height * 255 <= UINT32_MAX)
            PlaneBlur<channels, std::uint32_t> (plane, r, columns, rows).run();
        else
            PlaneBlur<channels, std::uint64_t> (plane, r, columns, rows).run();
    }

    //==============================================================================
    //==============================================================================
    // A clipped box blur made top down in chunks of rows, each chunk split into bands. The
    // column sums of a band's first row are those of the chunk's first row plus what the
    // bands above it add, so each band first sums what its own rows add (the rows entering
    // their boxes less those leaving them), and later starts from the sums above it, slides
    // them down its rows and finishes each row. The two halves of different chunks can run
    // side by side (see their users); sums are exact integers, so whatever the split the
    // bytes are the picture-wide blur's.
    template <int channels, typename ColumnSum>
    class BoxStage
    {
    public:
        using RowOf = std::function<const std::uint8_t*(int)>;

        BoxStage (int widthToUse, int heightToUse, int radius, int chunkRowsToUse, BlurWorkspace& workspace, int firstSlot, RowOf inputRow)
            : width (widthToUse), height (heightToUse), r (radius), chunkRows (chunkRowsToUse), bands (std::clamp (chunkRowsToUse / 6, 1, getRowBandThreadCount())), rowElements ((std::size_t) widthToUse * channels), input (std::move (inputRow)), finisher { widthToUse, radius, { 0, widthToUse - 1 }, 0 }, widestBox ((int) std::min<std::int64_t> (widthToUse, 2 * (std::int64_t) radius + 1)), changes { sumsIn (workspace, firstSlot, bands), sumsIn (workspace, firstSlot + 1, bands) }, starts { sumsIn (workspace, firstSlot + 2, 1), sumsIn (workspace, firstSlot + 3, 1) }
        {
        }

        int getBands() const noexcept { return bands; }
        int getChunks() const noexcept { return (height + chunkRows - 1) / chunkRows; }
        bool hasChunk (int chunk) const noexcept { return chunk >= 0 && chunk * chunkRows < height; }

        // The sums above the first row: the rows its box reaches but its own last, in
        // strips of columns on all cores (a large box reaches hundreds of rows).
        void begin() const
        {
            const int rows = std::min (height, r);
            constexpr std::size_t strip = 4096;
            const auto strips = (int) ((rowElements + strip - 1) / strip);

            parallelRows (strips, (std::int64_t) rows * (std::int64_t) strip, [&] (int first, int end)
                          {
                              const auto e0 = (std::size_t) first * strip, e1 = std::min (rowElements, (std::size_t) end * strip);
                              std::fill (starts[0] + e0, starts[0] + e1, (ColumnSum) 0);

                              for (int j = 0; j < rows; ++j)
                                  slideSums (starts[0] + e0, input (j) + e0, nullptr, e1 - e0); });
        }

        // What the rows of a band of a chunk add to the sums.
        void sumChanges (int chunk, int band) const
        {
            auto* own = changes[chunk % 2] + (std::size_t) band * rowElements;
            std::fill (own, own + rowElements, (ColumnSum) 0);

            for (int y = bandStart (chunk, band); y < bandStart (chunk, band + 1); ++y)
                slideTo (own, y);
        }

        // The rows of a band of a chunk, once every band of the chunk has summed its changes:
        // finish (y, blurred) with each row's blurred bytes, in a buffer of the thread's.
        template <typename Finish>
        void finishBand (int chunk, int band, const Finish& finish) const
        {
            thread_local std::vector<ColumnSum> sums;
            thread_local std::vector<std::uint8_t> blurred;
            const auto* start = starts[chunk % 2];
            sums.assign (start, start + rowElements);
            blurred.resize (rowElements);

            for (int b = 0; b < band; ++b)
            {
                const auto* add = changes[chunk % 2] + (std::size_t) b * rowElements;
                for (std::size_t e = 0; e < rowElements; ++e)
                    sums[e] = (ColumnSum) (sums[e] + add[e]);
            }

            ReciprocalsByColumns reciprocals (widestBox);

            for (int y = bandStart (chunk, band); y < bandStart (chunk, band + 1); ++y)
            {
                slideTo (sums.data(), y);
                finisher.finish (sums.data(), rowsInBox (y), blurred.data(), reciprocals);
                finish (y, blurred.data());
            }

            // The last band's sums start the next chunk.
            if (band == bands - 1)
                std::copy (sums.begin(), sums.end(), starts[(chunk + 1) % 2]);
        }

    private:
        const int width, height, r, chunkRows, bands;
        const std::size_t rowElements;
        const RowOf input;
        const BoxRowFinisher<channels, ColumnSum> finisher;
        const int widestBox;
        ColumnSum* const changes[2]; // per chunk (alternately), what each band's rows add
        ColumnSum* const starts[2]; // per chunk (alternately), the sums above its first row

        ColumnSum* sumsIn (BlurWorkspace& workspace, int slot, int rows) const
        {
            return reinterpret_cast<ColumnSum*> (workspace.get (slot, rowElements * (std::size_t) rows * sizeof (ColumnSum)));
        }

        int rowsInBox (int y) const noexcept { return std::min (height - 1, y + r) - std::max (0, y - r) + 1; }

        int bandStart (int chunk, int band) const noexcept
        {
            return std::min (height, chunk * chunkRows + (int) ((std::int64_t) chunkRows * band / bands));
        }

        // The sums one row further down, from those of the row above.
        void slideTo (ColumnSum* sums, int y) const
        {
            slideSums (sums, y + r < height ? input (y + r) : nullptr, y - r - 1 >= 0 ? input (y - r - 1) : nullptr, rowElements);
        }
    };

    template <typename Task>
    void runTasks (int count, const Task& task)
    {
        forEachRowBand (
            count,
            1,
            [&] (int begin, int end)
            {
                            for (int t = begin; t < end; ++t)
                                task (t); },
            count);
    }

    // One box blur written over the picture itself, chunk by chunk: a row's original goes
    // into a ring before its blur is written over it, for the boxes of the rows below. A
    // chunk is less than half the box's height, so the next chunk's bands can sum their
    // changes (which read rows above this chunk and below it) while this chunk's rows are
    // finished, one dispatch a chunk.
    template <int channels, typename ColumnSum>
    void blurOnceOverwriting (std::uint8_t* data, std::size_t stride, int width, int height, int r, const BoxRowCombine& combine, BlurWorkspace& workspace)
    {
        const auto rowBytes = (std::size_t) width * channels;
        // Half the box: as large as a chunk may be for the next chunk's sums to read only
        // rows no task writes meanwhile, for fewer dispatches; the rows kept aside are the
        // box's and a chunk.
        const int chunkRows = std::max (1, (r + 1) / 2);
        const RowRing originals (workspace, 0, rowBytes, std::min (height, r + 1 + chunkRows));
        int overwritten = 0; // rows above this one hold results
        const auto pictureRow = [&] (int y)
        { return data + (std::size_t) y * stride; };
        const BoxStage<channels, ColumnSum> stage (width, height, r, chunkRows, workspace, 1, [&] (int y) -> const std::uint8_t*
                                                   { return y < overwritten ? originals.row (y) : pictureRow (y); });
        const int bands = stage.getBands();

        stage.begin();
        runTasks (bands, [&] (int band)
                  { stage.sumChanges (0, band); });

        for (int chunk = 0; stage.hasChunk (chunk); ++chunk)
        {
            overwritten = chunk * chunkRows;
            const bool next = stage.hasChunk (chunk + 1);

            runTasks (bands * (next ? 2 : 1), [&] (int t)
                      {
                          if (t >= bands)
                          {
                              stage.sumChanges (chunk + 1, t - bands);
                              return;
                          }

                          stage.finishBand (chunk, t, [&] (int y, const std::uint8_t* blurred)
                                            {
                                                auto* row = pictureRow (y);
                                                std::memcpy (originals.row (y), row, rowBytes);
                                                std::memcpy (row, blurred, rowBytes);
                                                if (combine)
                                                    combine (y, originals.row (y), row, row); }); });
        }
    }

    // Two box blurs in a row written over the picture itself, as a pipeline of chunks with
    // one dispatch a step: step s finishes the second blur's rows of chunk s (from the
    // first blur's rows, kept in a ring) and sums its changes for chunk s + 1, and the first
    // blur (from the picture) does the same for chunks s + ahead and s + ahead + 1, ahead
    // being far enough that the second blur's boxes find their rows made and that the first
    // blur reads only rows no chunk has written.
    template <int channels, typename ColumnSum>
    void blurTwiceOverwriting (std::uint8_t* data, std::size_t stride, int width, int height, int r, const BoxRowCombine& combine, BlurWorkspace& workspace)
    {
        const auto rowBytes = (std::size_t) width * channels;
        // A few MiB of rows a chunk: wide rows take fewer.
        const int chunkRows = std::clamp ((int) ((std::size_t (2) << 20) / rowBytes), 64, 1024);
        const int ahead = 2 + (r + chunkRows - 1) / chunkRows;
        const RowRing firstRows (workspace, 0, rowBytes, std::min (height, (ahead + 1) * chunkRows + r + 1));
        const auto pictureRow = [&] (int y)
        { return data + (std::size_t) y * stride; };
        const BoxStage<channels, ColumnSum> first (width, height, r, chunkRows, workspace, 1, pictureRow);
        const BoxStage<channels, ColumnSum> second (width, height, r, chunkRows, workspace, 5, [&] (int y) -> const std::uint8_t*
                                                    { return firstRows.row (y); });
        const int bands = first.getBands();

        first.begin();

        for (int step = -(ahead + 1); step < second.getChunks(); ++step)
        {
            // The second blur starts once the first has made the rows its first box reaches.
            if (step == -1)
                second.begin();

            const int chunks[4] = { step, step + 1, step + ahead, step + ahead + 1 };
            int counts[4];
            for (int i = 0; i < 4; ++i)
                counts[i] = (i < 2 ? second : first).hasChunk (chunks[i]) ? bands : 0;

            runTasks (counts[0] + counts[1] + counts[2] + counts[3], [&] (int t)
                      {
                          int part = 0;
                          for (; t >= counts[part]; ++part)
                              t -= counts[part];

                          if (part == 0)
                              second.finishBand (chunks[0], t, [&] (int y, const std::uint8_t* blurred)
                                                 {
                                                     auto* row = pictureRow (y);
                                                     if (combine)
                                                         combine (y, row, blurred, row);
                                                     else
                                                         std::memcpy (row, blurred, rowBytes); });
                          else if (part == 1)
                              second.sumChanges (chunks[1], t);
                          else if (part == 2)
                              first.finishBand (chunks[2], t, [&] (int y, const std::uint8_t* blurred)
                                                { std::memcpy (firstRows.row (y), blurred, rowBytes); });
                          else
                              first.sumChanges (chunks[3], t); });
        }
    }

    template <int channels>
    void blurOverwriting (std::uint8_t* pixels, std::size_t stride, int width, int height, float radius, int passes, const BoxRowCombine& combine, BlurWorkspace* workspace)
    {
        const int r = wholeRadius (radius, width, height);
        BlurWorkspace own;
        auto& use = workspace != nullptr ? *workspace : own;
        const bool narrowSums = (std::int64_t) height * 255 <= UINT32_MAX;

        if (passes == 2)
            narrowSums ? blurTwiceOverwriting<channels, std::uint32_t> (pixels, stride, width, height, r, combine, use)
                       : blurTwiceOverwriting<channels, std::uint64_t> (pixels, stride, width, height, r, combine, use);
        else
            narrowSums ? blurOnceOverwriting<channels, std::uint32_t> (pixels, stride, width, height, r, combine, use)
                       : blurOnceOverwriting<channels, std::uint64_t> (pixels, stride, width, height, r, combine, use);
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

void boxBlurRgbaCombined (const SxImageRgbaBytes& src, SxImageRgbaBytes& dst, float radius, const BoxRowCombine& combine)
{
    if (&src == &dst || src.isEmpty() || src.getWidth() != dst.getWidth() || src.getHeight() != dst.getHeight() || ! combine || ! (radius >= 1.0f))
        return;

    const int width = src.getWidth(), height = src.getHeight();
    const BytePlane plane { reinterpret_cast<const std::uint8_t*> (src.getData()), reinterpret_cast<std::uint8_t*> (dst.getData()), (std::size_t) width * 4, (std::size_t) width * 4, width, height };
    const int r = wholeRadius (radius, width, height);
    const span::Span columns { 0, width - 1 }, rows { 0, height - 1 };

    if ((std::int64_t) height * 255 <= UINT32_MAX)
        PlaneBlur<4, std::uint32_t> (plane, r, columns, rows, &combine).run();
    else
        PlaneBlur<4, std::uint64_t> (plane, r, columns, rows, &combine).run();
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

void boxBlurRgbaInPlace (SxImageRgbaBytes& picture, float radius, int passes, const BoxRowCombine& combine, BlurWorkspace* workspace)
{
    if (picture.isEmpty() || ! (radius >= 1.0f) || passes < 1 || passes > 2)
        return;

    blurOverwriting<4> (reinterpret_cast<std::uint8_t*> (picture.getData()), (std::size_t) picture.getWidth() * 4, picture.getWidth(), picture.getHeight(), radius, passes, combine, workspace);
}

void boxBlurAlphaInPlace (SxImageAlphaByte& mask, float radius, int passes, const BoxRowCombine& combine, BlurWorkspace* workspace)
{
    if (mask.isEmpty() || ! (radius >= 1.0f) || passes < 1 || passes > 2)
        return;

    blurOverwriting<1> (mask.getData(), (std::size_t) mask.getWidth(), mask.getWidth(), mask.getHeight(), radius, passes, combine, workspace);
}

} // namespace corvane

#include "effects/BoxBlurs.h"

#include "effects/PixelMath.h"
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
        const int r;
        const span::Span columns, rows;
        const int colLo, colHi;
        const std::size_t rowElements; // column sums of one row, over colLo .. colHi
        const int widestBox;

        // First input byte of row y at column colLo.
        const std::uint8_t* sourceRow (int y) const noexcept { return plane.src + (std::size_t) y * plane.srcStride + (std::size_t) colLo * channels; }

        int rowsInBox (int y) const noexcept { return std::min (plane.height - 1, y + r) - std::max (0, y - r) + 1; }

        // Column sums of row y from those of row y - 1, in place.
        void slideDown (ColumnSum* sums, int y) const noexcept
        {
            const std::uint8_t* entering = y + r < plane.height ? sourceRow (y + r) : nullptr;
            const std::uint8_t* leaving = y - r - 1 >= 0 ? sourceRow (y - r - 1) : nullptr;

            if (entering != nullptr && leaving != nullptr)
                for (std::size_t e = 0; e < rowElements; ++e)
                    sums[e] = (ColumnSum) (sums[e] + entering[e] - leaving[e]);
            else if (entering != nullptr)
                for (std::size_t e = 0; e < rowElements; ++e)
                    sums[e] = (ColumnSum) (sums[e] + entering[e]);
            else if (leaving != nullptr)
                for (std::size_t e = 0; e < rowElements; ++e)
                    sums[e] = (ColumnSum) (sums[e] - leaving[e]);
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

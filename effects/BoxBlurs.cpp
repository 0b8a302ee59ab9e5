#include "effects/BoxBlurs.h"

#include "effects/PixelMath.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace corvane
{
namespace
{
    // count bands over [0, rows), spread over the cores by the shared row helper.
    template <typename Fn>
    void forEachBand (int rows, int count, int pixelsPerRow, Fn&& fn)
    {
        parallelRows (count, (std::int64_t) rows / count * pixelsPerRow, [&] (int first, int end)
                      {
                          for (int band = first; band < end; ++band)
                              fn ((int) ((std::int64_t) rows * band / count), (int) ((std::int64_t) rows * (band + 1) / count)); });
    }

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

    // Means over clipped (2r + 1)^2 boxes, for the columns and rows given. Per band of rows,
    // column sums slide down one row per output row and a running sum slides along the row;
    // sums are exact integers, so every band gives what one pass over all rows gives.
    template <int channels, typename ColumnSum>
    void blurPlane (const BytePlane& plane, int r, span::Span columns, span::Span rows)
    {
        if (columns.isEmpty() || rows.isEmpty())
            return;

        const int w = plane.width, h = plane.height;
        const int colLo = std::max (0, columns.first - r);
        const int colHi = std::min (w - 1, columns.last + r);
        const auto sumCount = (std::size_t) (colHi - colLo + 1) * channels;
        const int fullColumns = 2 * r + 1;

        const auto addRow = [&] (ColumnSum* sums, int y, int sign)
        {
            const auto* in = plane.src + (std::size_t) y * plane.srcStride + (std::size_t) colLo * channels;

            for (std::size_t i = 0; i < sumCount; ++i)
                sums[i] += (ColumnSum) (sign * (int) in[i]);
        };

        // Every band primes its column sums with 2r + 1 rows: one band a core, of at
        // least r / 2 rows.
        const int bandCount = std::clamp (rows.size() / std::max (1, r / 2), 1, (int) std::max (1u, std::thread::hardware_concurrency()));

        forEachBand (rows.size(), bandCount, columns.size(), [&] (int begin, int end)
                     {
                        std::vector<ColumnSum> sumsStore (sumCount, 0);
                        auto* sums = sumsStore.data();
                        const int firstRow = rows.first + begin;

                        for (int y = std::max (0, firstRow - r); y <= std::min (h - 1, firstRow + r); ++y)
                            addRow (sums, y, 1);

                        for (int y = firstRow; y < rows.first + end; ++y)
                        {
                            if (y > firstRow)
                            {
                                if (y + r < h)
                                    addRow (sums, y + r, 1);

                                if (y - r - 1 >= 0)
                                    addRow (sums, y - r - 1, -1);
                            }

                            const int rowsIn = std::min (h - 1, y + r) - std::max (0, y - r) + 1;
                            const double fullInverse = 1.0 / ((double) rowsIn * fullColumns);
                            auto* out = plane.dst + (std::size_t) y * plane.dstStride;

                            std::int64_t running[channels] = {};
                            const auto addColumn = [&] (int u, int sign)
                            {
                                const auto* s = sums + (std::size_t) (u - colLo) * channels;

                                for (int c = 0; c < channels; ++c)
                                    running[c] += sign * s[c];
                            };

                            for (int u = std::max (0, columns.first - r); u <= std::min (w - 1, columns.first + r); ++u)
                                addColumn (u, 1);

                            for (int x = columns.first; x <= columns.last; ++x)
                            {
                                const int colsIn = std::min (w - 1, x + r) - std::max (0, x - r) + 1;
                                const double inverse = colsIn == fullColumns ? fullInverse : 1.0 / ((double) rowsIn * colsIn);

                                // floor (sum / count): the product is off by far less than the
                                // smallest step of a true fraction, 1 / count.
                                for (int c = 0; c < channels; ++c)
                                    out[(std::size_t) x * channels + (std::size_t) c] = (std::uint8_t) (int) ((double) running[c] * inverse + 1.0e-10);

                                if (x < columns.last && x + 1 + r < w)
                                    addColumn (x + 1 + r, 1);

                                if (x - r >= 0)
                                    addColumn (x - r, -1);
                            }
                        } });
    }

    // Column sums hold at most height x 255; 32 bits do for every picture but the tallest.
    template <int channels>
    void blurPlane (const BytePlane& plane, int r, span::Span columns, span::Span rows)
    {
        if ((std::int64_t) plane.height * 255 <= INT32_MAX)
            blurPlane<channels, std::int32_t> (plane, r, columns, rows);
        else
            blurPlane<channels, std::int64_t> (plane, r, columns, rows);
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

    std::unique_ptr<SxImageRgbaBytes> copy;

    if (src == dst)
    {
        copy = std::make_unique<SxImageRgbaBytes> (*src);
        src = copy.get();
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

    std::unique_ptr<SxImageAlphaByte> copy;

    if (src == dst)
    {
        copy = std::make_unique<SxImageAlphaByte> (*src);
        src = copy.get();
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

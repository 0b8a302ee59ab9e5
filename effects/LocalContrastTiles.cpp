#include "effects/LocalContrastColoursOut.h"
#include "effects/LocalContrastRun.h"
#include "image/ParallelRows.h"

#include <algorithm>
#include <atomic>
#include <new>

// Every term at once over tiles of the picture, the tiles shared out to the threads.
namespace corvane
{
namespace localcontrast
{
    // Every active component of every term at once, one lane each. A luminance value picks
    // one row of all lanes' table values, so the terms share their loads and loops, and the
    // row boxes are made only for the rows that enter and leave the vertical box of a tile
    // of columns: no picture-sized field is written and read back. Used when all lanes have
    // the same box; the integer steps are the per-term ones, so the bytes are the same.
    struct Lanes
    {
        static constexpr int maxLanes = 32;
        int count = 0, padded = 0; // padded to whole vectors of eight
        int hw = 0, hh = 0;
        // Per luminance value, `padded` entries each.
        std::int32_t* filter = nullptr;
        std::int32_t* multiplier = nullptr;
        // The multipliers in the upper halves, when all of them fit in 16 bits: then the
        // product of a sum's upper half and the multiplier is one word multiply-add.
        std::int32_t* highMultiplier = nullptr;
        std::int32_t start[256] = {}; // the accumulator's start value
        alignas (32) std::int32_t boxShift[maxLanes] = {};
        alignas (32) std::int32_t shift[maxLanes] = {};
        alignas (32) std::int32_t rounding[maxLanes] = {};
    };

    // A block of columns x0 .. x1 - 1 and output rows y0 .. y1 - 1 with its column sums
    // (padded per column) and one row of accumulator values.
    struct LaneTile
    {
        const Lanes* lanes = nullptr;
        int width = 0;
        int x0 = 0, x1 = 0;
        std::uint32_t* sums = nullptr;
        std::int32_t* values = nullptr;
        RestorationCache* restoration = nullptr;
    };

    namespace
    {
        // The row box at x of the lane's table over a row, for the tile's columns: boxes stay
        // inside the row, so columns before hw and after width - hw - 1 repeat their neighbour's.
        // Sums wrap in 32 bits; the true box sum fits, so the wrapped one is exact.
        //
        // Adds the shifted row boxes of row `in` to the column sums and, with `out`, drops those
        // of row `out`.
        void slideRowsPlain (const LaneTile& tile, const std::uint8_t* in, const std::uint8_t* out) noexcept
        {
            const auto& lanes = *tile.lanes;
            const int hw = lanes.hw, last = tile.width - hw - 1;
            const auto stride = (std::size_t) lanes.padded;
            const int first = std::clamp (tile.x0, hw, last);

            for (int j = 0; j < lanes.count; ++j)
            {
                const auto* table = lanes.filter + j;
                const auto value = [table, stride] (const std::uint8_t* row, int i)
                { return (std::uint32_t) table[row[i] * stride]; };
                const int shift = lanes.boxShift[j];
                std::uint32_t boxIn = 0, boxOut = 0;

                for (int i = first - hw; i <= first + hw; ++i)
                {
                    boxIn += value (in, i);
                    boxOut += out != nullptr ? value (out, i) : 0u;
                }

                auto* sum = tile.sums + j;

                for (int x = tile.x0, centre = first; x < tile.x1; ++x, sum += stride)
                {
                    if (x > centre && centre < last)
                    {
                        boxIn += value (in, centre + hw + 1) - value (in, centre - hw);

                        if (out != nullptr)
                            boxOut += value (out, centre + hw + 1) - value (out, centre - hw);

                        ++centre;
                    }

                    *sum += (std::uint32_t) ((std::int32_t) boxIn >> shift);

                    if (out != nullptr)
                        *sum -= (std::uint32_t) ((std::int32_t) boxOut >> shift);
                }
            }
        }

        // One output row: the start value plus, per lane, (hi16 (column sum) x multiplier + rounding)
        // >> shift, in wrapping 32-bit steps.
        void accumulateRowPlain (const LaneTile& tile, const std::uint8_t* l) noexcept
        {
            const auto& lanes = *tile.lanes;
            const auto stride = (std::size_t) lanes.padded;

            for (int i = 0, n = tile.x1 - tile.x0; i < n; ++i)
            {
                const auto* m = lanes.multiplier + l[i] * stride;
                const auto* s = tile.sums + (std::size_t) i * stride;
                auto a = (std::uint32_t) lanes.start[l[i]];

                for (int j = 0; j < lanes.count; ++j)
                {
                    const auto product = (std::uint32_t) ((std::int32_t) s[j] >> 16) * (std::uint32_t) m[j];
                    a += (std::uint32_t) ((std::int32_t) (product + (std::uint32_t) lanes.rounding[j]) >> lanes.shift[j]);
                }

                tile.values[i] = (std::int32_t) a;
            }
        }
    } // namespace

    struct LaneKernels
    {
        void (*slideRows) (const LaneTile&, const std::uint8_t*, const std::uint8_t*) noexcept = slideRowsPlain;
        void (*accumulateRow) (const LaneTile&, const std::uint8_t*) noexcept = accumulateRowPlain;
    };

    namespace
    {
#if defined(__GNUC__) && defined(__x86_64__)
        // The same with the lanes in NV vectors of eight; integer arithmetic, so the bytes are
        // the plain version's.
        template <int NV, bool withOut>
        __attribute__ ((target ("avx2"))) void slideRowsLanes (const LaneTile& tile, const std::uint8_t* in, const std::uint8_t* out) noexcept
        {
            constexpr int stride = NV * 8;
            const auto& lanes = *tile.lanes;
            const int hw = lanes.hw, last = tile.width - hw - 1;
            const int first = std::clamp (tile.x0, hw, last);
            const auto* table = lanes.filter;
            __m256i boxIn[NV], boxOut[NV], shift[NV];

            for (int j = 0; j < NV; ++j)
            {
                boxIn[j] = boxOut[j] = _mm256_setzero_si256();
                shift[j] = load8 (lanes.boxShift, 8 * j);
            }

            for (int i = first - hw; i <= first + hw; ++i)
            {
                const auto* tIn = table + (std::size_t) in[i] * stride;
                const auto* tOut = withOut ? table + (std::size_t) out[i] * stride : nullptr;

                for (int j = 0; j < NV; ++j)
                {
                    boxIn[j] = _mm256_add_epi32 (boxIn[j], load8 (tIn, 8 * j));

                    if constexpr (withOut)
                        boxOut[j] = _mm256_add_epi32 (boxOut[j], load8 (tOut, 8 * j));
                }
            }

            auto* sum = tile.sums;

            for (int x = tile.x0, centre = first; x < tile.x1; ++x, sum += stride)
            {
                if (x > centre && centre < last)
                {
                    const auto* addIn = table + (std::size_t) in[centre + hw + 1] * stride;
                    const auto* dropIn = table + (std::size_t) in[centre - hw] * stride;

                    for (int j = 0; j < NV; ++j)
                        boxIn[j] = _mm256_sub_epi32 (_mm256_add_epi32 (boxIn[j], load8 (addIn, 8 * j)), load8 (dropIn, 8 * j));

                    if constexpr (withOut)
                    {
                        const auto* addOut = table + (std::size_t) out[centre + hw + 1] * stride;
                        const auto* dropOut = table + (std::size_t) out[centre - hw] * stride;

                        for (int j = 0; j < NV; ++j)
                            boxOut[j] = _mm256_sub_epi32 (_mm256_add_epi32 (boxOut[j], load8 (addOut, 8 * j)), load8 (dropOut, 8 * j));
                    }

                    ++centre;
                }

                for (int j = 0; j < NV; ++j)
                {
                    __m256i d = _mm256_srav_epi32 (boxIn[j], shift[j]);

                    if constexpr (withOut)
                        d = _mm256_sub_epi32 (d, _mm256_srav_epi32 (boxOut[j], shift[j]));

                    _mm256_storeu_si256 ((__m256i*) (sum + 8 * j), _mm256_add_epi32 (load8 (sum, 8 * j), d));
                }
            }
        }

        template <int NV>
        __attribute__ ((target ("avx2"))) void slideRowsAvx2 (const LaneTile& tile, const std::uint8_t* in, const std::uint8_t* out) noexcept
        {
            if (out != nullptr)
                slideRowsLanes<NV, true> (tile, in, out);
            else
                slideRowsLanes<NV, false> (tile, in, nullptr);
        }

        // With word products the upper half of each sum meets the multiplier in the upper half
        // of its table entry, and the lower half meets zero: the same exact product, since
        // both factors are 16-bit numbers.
        template <int NV, bool wordProducts>
        __attribute__ ((target ("avx2"))) inline __m256i laneTerms (const LaneTile& tile, const __m256i (&rounding)[NV], const __m256i (&shift)[NV], int i, const std::uint8_t* l) noexcept
        {
            constexpr int stride = NV * 8;
            const auto* sum = tile.sums + (std::size_t) i * stride;
            const auto* m = (wordProducts ? tile.lanes->highMultiplier : tile.lanes->multiplier) + (std::size_t) l[i] * stride;
            __m256i a = _mm256_setzero_si256();

            for (int j = 0; j < NV; ++j)
            {
                const __m256i product = wordProducts ? _mm256_madd_epi16 (load8 (sum, 8 * j), load8 (m, 8 * j))
                                                     : _mm256_mullo_epi32 (_mm256_srai_epi32 (load8 (sum, 8 * j), 16), load8 (m, 8 * j));
                a = _mm256_add_epi32 (a, _mm256_srav_epi32 (_mm256_add_epi32 (product, rounding[j]), shift[j]));
            }

            return a;
        }

        template <int NV, bool wordProducts>
        __attribute__ ((target ("avx2"))) void accumulateRowAvx2 (const LaneTile& tile, const std::uint8_t* l) noexcept
        {
            const auto& lanes = *tile.lanes;
            __m256i rounding[NV], shift[NV];

            for (int j = 0; j < NV; ++j)
            {
                rounding[j] = load8 (lanes.rounding, 8 * j);
                shift[j] = load8 (lanes.shift, 8 * j);
            }

            const int n = tile.x1 - tile.x0;
            int i = 0;

            // Eight pixels at a time: their lane vectors are added across in one transposition.
            for (; i + 8 <= n; i += 8)
            {
                __m256i t[8];

                for (int k = 0; k < 8; ++k)
                    t[k] = laneTerms<NV, wordProducts> (tile, rounding, shift, i + k, l);

                const __m256i t01 = _mm256_hadd_epi32 (t[0], t[1]), t23 = _mm256_hadd_epi32 (t[2], t[3]);
                const __m256i t45 = _mm256_hadd_epi32 (t[4], t[5]), t67 = _mm256_hadd_epi32 (t[6], t[7]);
                const __m256i t0123 = _mm256_hadd_epi32 (t01, t23), t4567 = _mm256_hadd_epi32 (t45, t67);
                const __m256i sums = _mm256_add_epi32 (_mm256_permute2x128_si256 (t0123, t4567, 0x20), _mm256_permute2x128_si256 (t0123, t4567, 0x31));
                const __m256i start = _mm256_setr_epi32 (lanes.start[l[i]], lanes.start[l[i + 1]], lanes.start[l[i + 2]], lanes.start[l[i + 3]], lanes.start[l[i + 4]], lanes.start[l[i + 5]], lanes.start[l[i + 6]], lanes.start[l[i + 7]]);
                _mm256_storeu_si256 ((__m256i*) (tile.values + i), _mm256_add_epi32 (start, sums));
            }

            for (; i < n; ++i)
            {
                const __m256i a = laneTerms<NV, wordProducts> (tile, rounding, shift, i, l);
                __m128i q = _mm_add_epi32 (_mm256_castsi256_si128 (a), _mm256_extracti128_si256 (a, 1));
                q = _mm_add_epi32 (q, _mm_shuffle_epi32 (q, 0x4e));
                q = _mm_add_epi32 (q, _mm_shuffle_epi32 (q, 0xb1));
                tile.values[i] = (std::int32_t) ((std::uint32_t) lanes.start[l[i]] + (std::uint32_t) _mm_cvtsi128_si32 (q));
            }
        }
#endif

        LaneKernels chooseLaneKernels (const Lanes& lanes) noexcept
        {
            LaneKernels kernels;
#if defined(__GNUC__) && defined(__x86_64__)
            if (hasAvx2() && lanes.count > 0)
            {
                const bool words = lanes.highMultiplier != nullptr;
                switch (lanes.padded / 8)
                {
                    case 1:
                        return { slideRowsAvx2<1>, words ? accumulateRowAvx2<1, true> : accumulateRowAvx2<1, false> };
                    case 2:
                        return { slideRowsAvx2<2>, words ? accumulateRowAvx2<2, true> : accumulateRowAvx2<2, false> };
                    case 3:
                        return { slideRowsAvx2<3>, words ? accumulateRowAvx2<3, true> : accumulateRowAvx2<3, false> };
                    case 4:
                        return { slideRowsAvx2<4>, words ? accumulateRowAvx2<4, true> : accumulateRowAvx2<4, false> };
                    default:
                        break;
                }
            }
#endif
            return kernels;
        }
    } // namespace
} // namespace localcontrast

using localcontrast::ensurePlane;
using localcontrast::Lanes;
using localcontrast::RestorationCache;

// Every term at once over tiles of columns (see Lanes); false when the terms need their
// own passes: diffusion, two-byte precision, boxes that differ between terms, too many
// lanes.
bool LocalContrastRun::runLanes()
{
    if (diffusion() || twoBytes())
        return false;

    constexpr int maxLanes = Lanes::maxLanes;
    ensurePlane (planes.laneTables, planes.laneTablesHeld, (std::size_t) 3 * 256 * maxLanes);
    auto lanes = std::make_unique<Lanes>();
    auto* filter = planes.laneTables.get();
    auto* multiplier = filter + 256 * maxLanes;
    std::fill (filter, filter + 2 * 256 * maxLanes, 0);

    Component components[2];
    int count = 0;

    for (int k = std::max (1, plan.firstTerm); k <= std::min (options.termCount, plan.activeTerms); ++k)
    {
        setUpComponents (k, components);

        for (const auto& comp : components)
        {
            if (! comp.active)
                continue;

            if (count == 0)
            {
                lanes->hw = comp.hw;
                lanes->hh = comp.hh;
            }

            if (count == maxLanes || comp.hw != lanes->hw || comp.hh != lanes->hh)
                return false;

            for (int v = 0; v < 256; ++v)
            {
                filter[v * maxLanes + count] = comp.filterTable[v];
                multiplier[v * maxLanes + count] = comp.multiplierTable[v];
            }

            lanes->boxShift[count] = comp.horizontalShift;
            lanes->shift[count] = comp.shift;
            lanes->rounding[count] = comp.rounding;
            ++count;
        }
    }

    // Whole vectors of eight lanes; the extra lanes have zero tables and add nothing.
    const int padded = (count + 7) / 8 * 8;

    for (int i = 0; i < 256 * padded; ++i)
    {
        filter[i] = filter[i / padded * maxLanes + i % padded];
        multiplier[i] = multiplier[i / padded * maxLanes + i % padded];
    }

    lanes->count = count;
    lanes->padded = padded;
    lanes->filter = filter;
    lanes->multiplier = multiplier;

    auto* highMultiplier = multiplier + 256 * maxLanes;
    bool words = true;

    for (int i = 0; i < 256 * padded; ++i)
    {
        words = words && multiplier[i] >= INT16_MIN && multiplier[i] <= INT16_MAX;
        highMultiplier[i] = (std::int32_t) ((std::uint32_t) multiplier[i] << 16);
    }

    lanes->highMultiplier = words ? highMultiplier : nullptr;

    // The per-term planes are not used here; a large picture should not keep them.
    planes.accumulator.reset();
    planes.cosineField.reset();
    planes.sineField.reset();
    planes.accumulatorHeld = planes.cosineHeld = planes.sineHeld = 0;

    if (options.inputKind != 0 && options.clippingField)
        return true; // grey output that writes nothing

    const auto start = startValue();

    for (int v = 0; v < 256; ++v)
        lanes->start[v] = start (v * 256);

    extractLuminance (source, L, nullptr);

    // Tiles: strips of columns at least a box wide (each strip row makes its row boxes over
    // 2 hw columns more, cheap beside the strip's own columns), then bands of rows for about
    // four tiles per thread, each at least two boxes tall (a band makes its first box
    // afresh). Each thread keeps one tile's column sums and takes the next tile when it is
    // done: a thread the system holds up delays one small tile, and the last tiles leave
    // the threads about evenly (fewer, larger tiles left some idle for most of a tile).
    const int threads = std::max (1, getRowBandThreadCount());
    const bool small = (std::int64_t) width * height < parallelRowsMinPixels;
    const int strips = small ? 1 : std::clamp (width / std::max (64, 2 * lanes->hw + 1), 1, 2 * threads);
    const int bands = small ? 1 : std::clamp ((4 * threads + strips - 1) / strips, 1, std::max (1, height / (2 * (2 * lanes->hh + 1))));
    const int tiles = strips * bands, workers = std::min (tiles, threads);
    const auto tileColumns = (std::size_t) ((width + strips - 1) / strips);
    constexpr auto cacheWords = (sizeof (RestorationCache) + 3) / 4;
    const auto tileScratch = tileColumns * (std::size_t) (padded + 1) + cacheWords;
    ensurePlane (planes.tileScratch, planes.tileScratchHeld, tileScratch * (std::size_t) workers);
    const auto kernels = localcontrast::chooseLaneKernels (*lanes);
    std::atomic<int> nextTile { 0 };

    forEachRowBand (
        workers,
        1,
        [&] (int begin, int end)
        {
                        for (int w = begin; w < end; ++w)
                        {
                            auto* sums = planes.tileScratch.get() + tileScratch * (std::size_t) w;
                            // The colours a thread made stay good for all its tiles.
                            auto* restoration = new (sums + tileScratch - cacheWords) RestorationCache;
                            restoration->clear();

                            for (int t; (t = nextTile.fetch_add (1)) < tiles;)
                            {
                                const int strip = t % strips, band = t / strips;
                                LaneTile tile;
                                tile.lanes = lanes.get();
                                tile.width = width;
                                tile.x0 = (int) ((std::int64_t) width * strip / strips);
                                tile.x1 = (int) ((std::int64_t) width * (strip + 1) / strips);
                                tile.sums = sums;
                                tile.values = reinterpret_cast<std::int32_t*> (tile.sums + (std::size_t) (tile.x1 - tile.x0) * (std::size_t) padded);
                                tile.restoration = restoration;
                                runLaneTile (tile, kernels, (int) ((std::int64_t) height * band / bands), (int) ((std::int64_t) height * (band + 1) / bands));
                            }
                        } },
        workers);
    return true;
}

// Output rows y0 .. y1 - 1 of one tile: the column sums of the first row's box, then
// per row the entering and leaving rows, the accumulator and the new pixels.
void LocalContrastRun::runLaneTile (const LaneTile& tile, const LaneKernels& kernels, int y0, int y1) const
{
    const auto& lanes = *tile.lanes;
    const int hh = lanes.hh;
    const auto centre = [this, hh] (int y)
    { return std::clamp (y, hh, height - hh - 1); };
    const auto fieldRow = [this] (int y)
    { return fieldHigh + index (0, y); };

    if (lanes.count > 0)
    {
        std::fill (tile.sums, tile.sums + (std::size_t) (tile.x1 - tile.x0) * (std::size_t) lanes.padded, 0u);

        for (int y = centre (y0) - hh; y <= centre (y0) + hh; ++y)
            kernels.slideRows (tile, fieldRow (y), nullptr);
    }

    for (int y = y0; y < y1; ++y)
    {
        const int c = centre (y);

        if (lanes.count > 0 && y > y0 && c != centre (y - 1))
            kernels.slideRows (tile, fieldRow (c + hh), fieldRow (c - hh - 1));

        kernels.accumulateRow (tile, L + index (tile.x0, y));
        localcontrast::writeOutputPixels (options, tile.values, source->getLinePointer (y) + tile.x0, target->getLinePointer (y) + tile.x0, tile.x1 - tile.x0, tile.restoration);
    }
}

} // namespace corvane

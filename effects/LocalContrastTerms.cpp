#include "effects/LocalContrastColoursOut.h"
#include "effects/LocalContrastRun.h"
#include "image/ParallelRows.h"

#include <algorithm>
#include <cmath>
#include <vector>

// One term at a time: each term's two components filtered over picture-sized fields (box
// filters, or biased diffusion) and added to the accumulator; diagnostics show one field.
namespace corvane
{
namespace
{
    using localcontrast::Component;
#if defined(__GNUC__) && defined(__x86_64__)
    using localcontrast::load8;
#endif

    const std::int32_t zeroTable[256] = {};

    // One row of one component: table values summed over the box along the row.
    // Prefix sums of the table values of one row, wrapping in 32 bits: a difference of two
    // of them is the exact box sum, which always fits (it stays within 255 x 2^23).
    void prefixSums (const Component& comp, const std::uint8_t* l, std::uint32_t* prefix, int width) noexcept
    {
        const auto* table = comp.filterTable;
        std::uint32_t sum = 0;
        prefix[0] = 0;

        for (int x = 0; x < width; ++x)
        {
            sum += (std::uint32_t) table[l[x]];
            prefix[x + 1] = sum;
        }
    }

    // One row of one component: table values summed over the box along the row, shifted;
    // the box stays inside the row, so the hw columns at each end repeat their neighbour's.
    void filterRow (const Component& comp, const std::uint32_t* prefix, std::int32_t* out, int width) noexcept
    {
        const int hw = comp.hw, shift = comp.horizontalShift, last = width - hw - 1;
        const std::uint32_t* high = prefix + 2 * hw + 1;

        for (int x = hw; x <= last; ++x)
            out[x] = (std::int32_t) (high[x - hw] - prefix[x - hw]) >> shift;

        std::fill (out, out + hw, out[hw]);
        std::fill (out + width - hw, out + width, out[last]);
    }

    struct ColumnStrip
    {
        struct Part
        {
            const std::int32_t* field = nullptr; // the strip's first column
            int halfHeight = 0;
            const std::int32_t* table = nullptr;
            int shift = 1;
            std::int32_t rounding = 0;
            // Column sums; they stay within 255 x 2^23, so 32 bits hold them, and the
            // updates wrap without harm.
            std::uint32_t* sums = nullptr;
        };

        const std::uint8_t* luminance = nullptr;
        std::int32_t* accumulator = nullptr;
        std::size_t stride = 0;
        int columns = 0, height = 0;
        int firstRow = 0, endRow = 0; // the rows written
        Part parts[2];
        // Scratch of the strip's width for the table values of one row.
        std::int32_t* tableValues[2] = {};
    };

    // The centre row of the box of output row y: the box stays inside the picture.
    int boxCentre (const ColumnStrip::Part& part, const ColumnStrip& job, int y) noexcept
    {
        return std::clamp (y, part.halfHeight, job.height - part.halfHeight - 1);
    }

    // The rows a column sum adds and drops when it moves down to row y; the same row
    // twice (no change) where the box does not move.
    void rowsToUpdate (const ColumnStrip::Part& part, const ColumnStrip& job, int y, const std::int32_t*& in, const std::int32_t*& out) noexcept
    {
        const int centre = boxCentre (part, job, y);

        if (y > job.firstRow && centre != boxCentre (part, job, y - 1))
        {
            in = part.field + (std::size_t) (centre + part.halfHeight) * job.stride;
            out = part.field + (std::size_t) (centre - part.halfHeight - 1) * job.stride;
        }
        else
        {
            in = out = part.field;
        }
    }

    // The column sums of the box of the first row.
    void primeColumnSums (const ColumnStrip& job) noexcept
    {
        for (const auto& part : job.parts)
        {
            std::fill (part.sums, part.sums + job.columns, 0u);
            const int centre = boxCentre (part, job, job.firstRow);

            for (int y = centre - part.halfHeight; y <= centre + part.halfHeight; ++y)
            {
                const auto* f = part.field + (std::size_t) y * job.stride;

                for (int i = 0; i < job.columns; ++i)
                    part.sums[i] += (std::uint32_t) f[i];
            }
        }
    }

    // Columns first .. end - 1 of one row: both column sums move down, and the
    // accumulator gets (hi16 (sum) x table[L] + rounding) >> shift of each part.
    inline void accumulateColumns (const ColumnStrip& job, const std::int32_t* inC, const std::int32_t* outC, const std::int32_t* inS, const std::int32_t* outS, const std::uint8_t* l, std::int32_t* a, int first, int end) noexcept
    {
        const auto& c = job.parts[0];
        const auto& s = job.parts[1];

        for (int i = first; i < end; ++i)
        {
            const std::uint32_t vc = c.sums[i] + (std::uint32_t) inC[i] - (std::uint32_t) outC[i];
            const std::uint32_t vs = s.sums[i] + (std::uint32_t) inS[i] - (std::uint32_t) outS[i];
            c.sums[i] = vc;
            s.sums[i] = vs;
            const auto v = l[i];
            a[i] += ((((std::int32_t) vc >> 16) * c.table[v] + c.rounding) >> c.shift)
                    + ((((std::int32_t) vs >> 16) * s.table[v] + s.rounding) >> s.shift);
        }
    }

    void accumulateColumnStripPlain (const ColumnStrip& job) noexcept
    {
        primeColumnSums (job);

        for (int y = job.firstRow; y < job.endRow; ++y)
        {
            const std::int32_t *inC, *outC, *inS, *outS;
            rowsToUpdate (job.parts[0], job, y, inC, outC);
            rowsToUpdate (job.parts[1], job, y, inS, outS);
            const auto row = (std::size_t) y * job.stride;
            accumulateColumns (job, inC, outC, inS, outS, job.luminance + row, job.accumulator + row, 0, job.columns);
        }
    }

#if defined(__GNUC__) && defined(__x86_64__)
    // The same with eight columns at a time; integer arithmetic, so the bytes are the
    // plain version's.
    __attribute__ ((target ("avx2"))) void accumulateColumnStripAvx2 (const ColumnStrip& job) noexcept
    {
        primeColumnSums (job);

        const auto& c = job.parts[0];
        const auto& s = job.parts[1];
        const __m256i roundC = _mm256_set1_epi32 (c.rounding), roundS = _mm256_set1_epi32 (s.rounding);
        const __m128i shiftC = _mm_cvtsi32_si128 (c.shift), shiftS = _mm_cvtsi32_si128 (s.shift);
        const int vectorEnd = job.columns & ~7;

        for (int y = job.firstRow; y < job.endRow; ++y)
        {
            const std::int32_t *inC, *outC, *inS, *outS;
            rowsToUpdate (c, job, y, inC, outC);
            rowsToUpdate (s, job, y, inS, outS);
            const auto row = (std::size_t) y * job.stride;
            const auto* l = job.luminance + row;
            auto* a = job.accumulator + row;

            // The table values first: scalar look-ups beat gathers on many cores.
            for (int i = 0; i < vectorEnd; ++i)
            {
                job.tableValues[0][i] = c.table[l[i]];
                job.tableValues[1][i] = s.table[l[i]];
            }

            for (int i = 0; i < vectorEnd; i += 8)
            {
                const __m256i vc = _mm256_sub_epi32 (_mm256_add_epi32 (load8 (c.sums, i), load8 (inC, i)), load8 (outC, i));
                const __m256i vs = _mm256_sub_epi32 (_mm256_add_epi32 (load8 (s.sums, i), load8 (inS, i)), load8 (outS, i));
                _mm256_storeu_si256 ((__m256i*) (c.sums + i), vc);
                _mm256_storeu_si256 ((__m256i*) (s.sums + i), vs);

                const __m256i tc = load8 (job.tableValues[0], i);
                const __m256i ts = load8 (job.tableValues[1], i);
                const __m256i pc = _mm256_sra_epi32 (_mm256_add_epi32 (_mm256_mullo_epi32 (_mm256_srai_epi32 (vc, 16), tc), roundC), shiftC);
                const __m256i ps = _mm256_sra_epi32 (_mm256_add_epi32 (_mm256_mullo_epi32 (_mm256_srai_epi32 (vs, 16), ts), roundS), shiftS);
                _mm256_storeu_si256 ((__m256i*) (a + i), _mm256_add_epi32 (load8 (a, i), _mm256_add_epi32 (pc, ps)));
            }

            accumulateColumns (job, inC, outC, inS, outS, l, a, vectorEnd, job.columns);
        }
    }
#endif

    void accumulateColumnStrip (const ColumnStrip& job) noexcept
    {
#if defined(__GNUC__) && defined(__x86_64__)
        if (lanes::hasAvx2())
        {
            accumulateColumnStripAvx2 (job);
            return;
        }
#endif
        accumulateColumnStripPlain (job);
    }

} // namespace

using localcontrast::ensurePlane;

void mapRowThroughTable (const std::uint8_t* in, const std::int32_t (&table)[256], std::int32_t* out, int count) noexcept
{
    if (in == nullptr || out == nullptr)
        return;

    for (int x = 0; x < count; ++x)
        out[x] = table[in[x]];
}

// Where the terms cannot go at once: the accumulator starts with the pass-through share,
// then each active term adds its two filtered components.
void LocalContrastRun::runTerms()
{
    const auto count = (std::size_t) width * (std::size_t) height;
    ensurePlane (planes.accumulator, planes.accumulatorHeld, count);
    A = planes.accumulator.get();
    startAccumulator();

    Component components[2];

    for (int k = plan.firstTerm; k <= options.termCount; ++k)
    {
        if (k > plan.activeTerms || k < 1)
            continue;

        setUpComponents (k, components);

        if (! components[0].active && ! components[1].active)
            continue;

        for (int c = 0; c < 2; ++c)
            if (components[c].active)
                fields[c] = fieldPlane (c);

        if (! diffusion() && ! twoBytes())
        {
            filterRows (components);
            filterColumnsAndAccumulate (components);
            continue;
        }

        for (int c = 0; c < 2; ++c)
        {
            if (components[c].active)
            {
                mapField (components[c], c, fields[c]);
                filterField (components[c], fields[c]);
                accumulateField (components[c], c, fields[c]);
            }
        }
    }

    writeOutput();
}

std::int32_t* LocalContrastRun::fieldPlane (int c)
{
    const auto count = (std::size_t) width * (std::size_t) height;
    auto& plane = c == 0 ? planes.cosineField : planes.sineField;
    auto& held = c == 0 ? planes.cosineHeld : planes.sineHeld;
    ensurePlane (plane, held, count);
    return plane.get();
}

// Luminance and the accumulator's start value, with the pass-through share.
void LocalContrastRun::startAccumulator()
{
    const auto start = startValue();

    if (twoBytes())
    {
        // The luminance planes are filled already; the start uses the 16-bit value.
        forEachRowBand (height, std::max (1, 16384 / width), [&] (int begin, int end)
                        {
                            for (int y = begin; y < end; ++y)
                            {
                                const auto* h = L + index (0, y);
                                const auto* l = low + index (0, y);
                                auto* a = A + index (0, y);

                                for (int x = 0; x < width; ++x)
                                    a[x] = start (h[x] * 256 + l[x]);
                            } });
        return;
    }

    forEachRowBand (height, std::max (1, 16384 / width), [&] (int begin, int end)
                    {
                        for (int y = begin; y < end; ++y)
                        {
                            const auto* src = source->getLinePointer (y);
                            auto* l = L + index (0, y);
                            auto* a = A + index (0, y);
                            const auto& luminance = localcontrast::luminanceTables();

                            for (int x = 0; x < width; ++x)
                            {
                                const int v = luminance (src[x]);
                                l[x] = (std::uint8_t) v;
                                a[x] = start (v * 256);
                            }
                        } });
}

// Running sums along each row over 2 hw + 1 samples, shifted; the box stays inside
// the row, so the hw columns at each end repeat their neighbour's value.
void LocalContrastRun::filterRows (const Component (&components)[2])
{
    forEachRowBand (height, std::max (1, 8192 / width), [&] (int begin, int end)
                    {
                        std::vector<std::uint32_t> prefix ((size_t) width + 1);

                        for (int y = begin; y < end; ++y)
                            for (int c = 0; c < 2; ++c)
                                if (components[c].active)
                                {
                                    prefixSums (components[c], fieldHigh + index (0, y), prefix.data(), width);
                                    filterRow (components[c], prefix.data(), fields[c] + index (0, y), width);
                                } });
}

// Running sums down each column over 2 hh + 1 rows (the rows at each end repeat
// their neighbour's), multiplied by the pixel's table value and added to the
// accumulator. Bands of rows run on all cores; each band starts its column sums
// afresh, so every band gives what one pass over all rows gives.
void LocalContrastRun::filterColumnsAndAccumulate (const Component (&components)[2])
{
    const int maxHalfHeight = std::max (components[0].hh, components[1].hh);
    const int minRows = std::max (1, std::max (maxHalfHeight * 2, 65536 / width));

    forEachRowBand (height, minRows, [&] (int begin, int end)
                    {
                        std::vector<std::uint32_t> sums ((size_t) width * 2);
                        std::vector<std::int32_t> tableValues ((size_t) width * 2);

                        ColumnStrip job;
                        job.luminance = L;
                        job.accumulator = A;
                        job.stride = (std::size_t) width;
                        job.columns = width;
                        job.height = height;
                        job.firstRow = begin;
                        job.endRow = end;
                        job.tableValues[0] = tableValues.data();
                        job.tableValues[1] = tableValues.data() + width;

                        for (int c = 0; c < 2; ++c)
                        {
                            auto& part = job.parts[c];
                            const auto& comp = components[c];
                            // An inactive part runs with a zero table over the other part's
                            // field, which adds nothing: (0 + 0) >> 1 = 0.
                            const int from = comp.active ? c : 1 - c;
                            part.field = fields[from];
                            part.halfHeight = components[from].hh;
                            part.table = comp.active ? comp.multiplierTable : zeroTable;
                            part.shift = comp.active ? comp.shift : 1;
                            part.rounding = comp.active ? comp.rounding : 0;
                            part.sums = sums.data() + (size_t) c * (size_t) width;
                        }

                        accumulateColumnStrip (job); });
}

// cos u and sin u of a 16-bit luminance from the tables of its two bytes.
void LocalContrastRun::angleOf (const Component& comp, std::uint8_t high, std::uint8_t lowByte, double& cu, double& su) noexcept
{
    cu = comp.cosHigh[high] * comp.cosLow[lowByte] - comp.sinHigh[high] * comp.sinLow[lowByte];
    su = comp.sinHigh[high] * comp.cosLow[lowByte] + comp.cosHigh[high] * comp.sinLow[lowByte];
}

// The field of component c before filtering: the luminance mapped through its table.
void LocalContrastRun::mapField (const Component& comp, int c, std::int32_t* field) const
{
    forEachRowBand (height, std::max (1, 16384 / width), [&] (int begin, int end)
                    {
                        for (int y = begin; y < end; ++y)
                        {
                            const auto* h = fieldHigh + index (0, y);
                            auto* out = field + index (0, y);

                            if (fieldLow == nullptr)
                            {
                                mapRowThroughTable (h, comp.filterTable, out, width);
                                continue;
                            }

                            const auto* l = fieldLow + index (0, y);
                            const double amplitude = comp.amplitude;

                            for (int x = 0; x < width; ++x)
                            {
                                double cu, su;
                                angleOf (comp, h[x], l[x], cu, su);
                                out[x] = (std::int32_t) (amplitude * (c == 0 ? cu : su) + 0.5);
                            }
                        } });
}

void LocalContrastRun::filterField (const Component& comp, std::int32_t* field) const
{
    if (diffusion())
        diffuseField (comp, field);
    else
        boxFilterField (comp, field);
}

// The box filter of a mapped field, in place: shifted running sums along the rows, then
// plain running sums down the columns (bands of columns, each with a ring of the
// original rows its sums still have to drop).
void LocalContrastRun::boxFilterField (const Component& comp, std::int32_t* field) const
{
    if (comp.hw >= 1)
    {
        forEachRowBand (height, std::max (1, 8192 / width), [&] (int begin, int end)
                        {
                            std::vector<std::uint32_t> prefix ((size_t) width + 1);

                            for (int y = begin; y < end; ++y)
                            {
                                auto* row = field + index (0, y);
                                prefix[0] = 0;

                                for (int x = 0; x < width; ++x)
                                    prefix[(size_t) x + 1] = prefix[(size_t) x] + (std::uint32_t) row[x];

                                filterRow (comp, prefix.data(), row, width);
                            } });
    }
    else
    {
        for (std::size_t i = 0, n = (std::size_t) width * (std::size_t) height; i < n; ++i)
            field[i] >>= comp.horizontalShift;
    }

    const int hh = comp.hh;

    if (hh < 1)
        return;

    forEachRowBand (width, 64, [&] (int x0, int x1)
                    {
                        const auto columns = (std::size_t) (x1 - x0);
                        const auto ringRows = (std::size_t) hh + 1;
                        std::vector<std::int32_t> ring (ringRows * columns);
                        std::vector<std::uint32_t> sums (columns, 0u);

                        for (int y = 0; y <= 2 * hh; ++y)
                            for (std::size_t i = 0; i < columns; ++i)
                                sums[i] += (std::uint32_t) field[index (x0, y) + i];

                        for (int y = 0; y < height; ++y)
                        {
                            const int centre = std::clamp (y, hh, height - hh - 1);
                            auto* row = field + index (x0, y);

                            if (y > 0 && centre != std::clamp (y - 1, hh, height - hh - 1))
                            {
                                const auto* in = field + index (x0, centre + hh);
                                const auto* out = ring.data() + (std::size_t) ((centre - hh - 1) % (int) ringRows) * columns;

                                for (std::size_t i = 0; i < columns; ++i)
                                    sums[i] += (std::uint32_t) in[i] - (std::uint32_t) out[i];
                            }

                            std::copy (row, row + columns, ring.data() + (std::size_t) (y % (int) ringRows) * columns);

                            for (std::size_t i = 0; i < columns; ++i)
                                row[i] = (std::int32_t) sums[i];
                        } });
}

// Biased diffusion of a mapped field, in place: as many rounds as the component's width
// half-size, sweeping down and up in turn; each inner value becomes a weighted mean of
// itself and its four neighbours, the weights taken from the bias planes. Every value
// depends on the ones before it, so this runs on one thread.
void LocalContrastRun::diffuseField (const Component& comp, std::int32_t* field) const
{
    if (width < 3 || height < 3)
        return;

    const auto* horizontal = options.horizontalBias->getData();
    const auto* vertical = options.verticalBias->getData();

    for (int round = 0; round < comp.hw; ++round)
    {
        const bool downward = (round % 2) == 0;

        for (int i = 1; i < height - 1; ++i)
        {
            const int y = downward ? i : height - 1 - i;
            auto* row = field + index (0, y);
            const auto* up = row - width;
            const auto* down = row + width;
            const auto* o = horizontal + index (0, y);
            const auto* b = vertical + index (0, y);

            for (int x = 1; x < width - 1; ++x)
            {
                const int o2 = 2 * o[x];
                const int t = 2 * b[x] + 1;
                row[x] = (row[x - 1] * (511 - o2) + row[x + 1] * (o2 + 1) + row[x] * 1024 + up[x] * (512 - t) + down[x] * t) >> 11;
            }
        }
    }
}

// The accumulation of one filtered component; box fields give their upper 16 bits,
// diffused fields are 16-bit already.
void LocalContrastRun::accumulateField (const Component& comp, int c, const std::int32_t* field) const
{
    const int fieldShift = diffusion() ? 0 : 16;

    forEachRowBand (height, std::max (1, 16384 / width), [&] (int begin, int end)
                    {
                        for (int y = begin; y < end; ++y)
                        {
                            const auto* f = field + index (0, y);
                            const auto* h = L + index (0, y);
                            auto* a = A + index (0, y);

                            if (low == nullptr)
                            {
                                for (int x = 0; x < width; ++x)
                                    a[x] += ((f[x] >> fieldShift) * comp.multiplierTable[h[x]] + comp.rounding) >> comp.shift;

                                continue;
                            }

                            const auto* l = low + index (0, y);
                            const double C = comp.multiplier, D = comp.addback;

                            for (int x = 0; x < width; ++x)
                            {
                                double cu, su;
                                angleOf (comp, h[x], l[x], cu, su);
                                const auto t = c == 0 ? (std::int32_t) (C * su + 0.5) : (std::int32_t) (0.5 - (C * cu - D));
                                a[x] += ((f[x] >> fieldShift) * t + comp.rounding) >> comp.shift;
                            }
                        } });
}

// One field of the first term instead of the result, as grey bytes around 127.5.
void LocalContrastRun::writeDiagnostic (Component (&components)[2])
{
    setUpComponents (plan.firstTerm, components);
    const int c = options.diagnosticOutput <= 2 ? 0 : 1;
    const bool filtered = (options.diagnosticOutput % 2) == 0;
    auto& comp = components[c];
    auto* field = fieldPlane (c);

    mapField (comp, c, field);
    double scale = comp.amplitude;

    if (filtered)
    {
        filterField (comp, field);

        if (! diffusion())
            scale = std::ldexp (255.0, 23);
    }

    if (options.clippingField)
        return;

    forEachRowBand (height, std::max (1, 4096 / width), [&] (int begin, int end)
                    {
                        for (int y = begin; y < end; ++y)
                        {
                            const auto* f = field + index (0, y);
                            auto* dst = target->getLinePointer (y);

                            for (int x = 0; x < width; ++x)
                            {
                                const auto v = (std::uint8_t) std::clamp ((int) (127.5 + 127.5 * (double) f[x] / scale), 0, 255);
                                dst[x].r = dst[x].g = dst[x].b = v;
                            }
                        } });
}

void LocalContrastRun::writeOutput()
{
    if (options.inputKind != 0 && options.clippingField)
        return;

    forEachRowBand (height, std::max (1, 4096 / width), [&] (int begin, int end)
                    {
                        for (int y = begin; y < end; ++y)
                            localcontrast::writeOutputPixels (options, A + index (0, y), source->getLinePointer (y), target->getLinePointer (y), width); });
}

} // namespace corvane

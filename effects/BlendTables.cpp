/*
 * Fills shared lookup tables on first use and blends single pixels through them. The getters and
 * blends reach the tables through accessors that run the build first, so callers need no set-up
 * call. Once built, the tables are only read.
 */
#include "effects/BlendTables.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace corvane
{
namespace
{
    using Row = std::array<std::int32_t, 256>;

    struct Tables
    {
        std::array<Row, 256> keep {}, take {};
        // The sum of three bytes runs from 0 to 765, hence 766 entries.
        std::array<float, 766> rising {}, falling {};
    };

    // The render and thumbnail threads may both be first: the tables are built exactly once.
    Tables tables;
    std::once_flag blendOnce, rampOnce;

    const Tables& blendTables() noexcept
    {
        std::call_once (blendOnce, []
                        {
            for (int a = 0; a < 256; ++a)
                for (int v = 0; v < 256; ++v)
                {
                    tables.keep[(size_t) a][(size_t) v] = (std::int32_t) ((1.0f - (float) a / 255.0f) * (float) v);
                    tables.take[(size_t) a][(size_t) v] = (std::int32_t) ((float) v * ((float) a / 255.0f));
                } });
        return tables;
    }

    const Tables& rampTables() noexcept
    {
        blendTables();
        std::call_once (rampOnce, []
                        {
            for (int i = 0; i <= 765; ++i)
            {
                tables.rising[(size_t) i] = 2.0f * (float) i / 765.0f * 255.0f;
                // Both ramps span 0 to 510, beyond a byte: entry 0 holds 0 rising and 510 falling,
                // entry 255 about 170 and 340.
                tables.falling[(size_t) i] = (1.0f - ((float) i / 765.0f - 0.5f) * 2.0f) * 255.0f;
            } });
        return tables;
    }

    void blendThroughRow (SxRgbaPixel* p, SxRgbaPixel q, int row) noexcept
    {
        const auto& t = blendTables();
        const auto& take = t.take[(size_t) row];
        const auto& keep = t.keep[(size_t) row];
        // Both products were truncated separately, so the sum fits a byte but can fall one short:
        // in row 128, 100 over 100 gives 50 + 49 = 99.
        p->r = (std::uint8_t) (take[q.r] + keep[p->r]);
        p->g = (std::uint8_t) (take[q.g] + keep[p->g]);
        p->b = (std::uint8_t) (take[q.b] + keep[p->b]);
    }

} // namespace

void buildBlendTables() noexcept
{
    blendTables();
}

const std::int32_t* getBlendKeepTable() noexcept
{
    // Rows lie end to end, so entry (a, v) is at a * 256 + v.
    return blendTables().keep[0].data();
}

const std::int32_t* getBlendTakeTable() noexcept
{
    return blendTables().take[0].data();
}

void buildToneRampTables() noexcept
{
    rampTables();
}

const float* getToneRampRising() noexcept
{
    return rampTables().rising.data();
}

const float* getToneRampFalling() noexcept
{
    return rampTables().falling.data();
}

void blendPixelThroughTables (SxRgbaPixel* p, SxRgbaPixel q) noexcept
{
    blendThroughRow (p, q, q.a);
}

void blendPixelThroughTablesScaled (SxRgbaPixel* p, SxRgbaPixel q, int amount) noexcept
{
    // Rounded down, also for a negative amount; rows outside the table are clamped to it.
    const auto row = ((std::int64_t) amount * q.a) >> 8;
    // Amount 128 with alpha 200 picks row 100; a negative amount ends at row 0, which keeps p's
    // colour.
    blendThroughRow (p, q, (int) std::clamp<std::int64_t> (row, 0, 255));
}

} // namespace corvane

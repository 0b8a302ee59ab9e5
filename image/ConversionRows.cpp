/*
 * Converts pixel rows between straight and premultiplied colour. The two table-driven kernels look
 * up each colour in a 64 KB table indexed by alpha and colour, while the rounded one computes
 * directly and the RGB and grey ones just set alpha to 255.
 */
#include "image/ConversionRows.h"

#include <algorithm>
#include <array>

namespace corvane::rows
{
namespace
{
    using Table = std::array<std::uint8_t, 256 * 256>;

    Table makePremultiplyTable()
    {
        Table t {};
        for (int a = 0; a < 256; ++a)
        {
            const float f = (float) a / 255.0f;
            // The cast truncates: colour 200 at alpha 128 is about 100.39 and is stored as 100.
            for (int c = 0; c < 256; ++c)
                t[(size_t) (a * 256 + c)] = (std::uint8_t) (int) ((float) c * f);
        }
        return t;
    }

    Table makeUnpremultiplyTable()
    {
        Table t {};
        // Starting at 1 avoids dividing by zero and leaves row 0 all zero. The limit matters when
        // a colour exceeds its alpha: 200 at alpha 100 would give 510.
        for (int a = 1; a < 256; ++a)
            for (int c = 0; c < 256; ++c)
                t[(size_t) (a * 256 + c)] = (std::uint8_t) std::min (255, c * 255 / a);
        return t;
    }

} // namespace

const std::uint8_t* premultiplyTable() noexcept
{
    // Built on the first call and kept; initialisation of a local static is thread-safe.
    static const Table table = makePremultiplyTable();
    return table.data();
}

const std::uint8_t* unpremultiplyTable() noexcept
{
    static const Table table = makeUnpremultiplyTable();
    return table.data();
}

void toFrameworkRow (const SxRgbaPixel* src, std::uint8_t* dst, int count) noexcept
{
    const auto* table = premultiplyTable();

    for (int i = 0; i < count; ++i)
    {
        const auto p = src[i]; // read whole before writing: dst may alias src
        const auto* t = table + p.a * 256;
        dst[0] = t[p.b];
        dst[1] = t[p.g];
        dst[2] = t[p.r];
        dst[3] = p.a;
        dst += 4;
    }
}

void fromFrameworkRow (const std::uint8_t* src, int pixelStride, SxRgbaPixel* dst, int count) noexcept
{
    const auto* table = unpremultiplyTable();

    for (int i = 0; i < count; ++i, src += pixelStride)
    {
        const auto a = src[3];

        if (a == 0)
            dst[i] = {};
        else
        {
            // One row of the table serves all three colours, as they share the alpha.
            const auto* t = table + a * 256;
            dst[i] = { a, t[src[2]], t[src[1]], t[src[0]] };
        }
    }
}

// Shifting by 8 is not the same as dividing by 255, so results can differ from toFrameworkRow():
// 255 at alpha 255 gives 65152 >> 8 = 254 here and 255 there.
void toFrameworkRowRounded (const SxRgbaPixel* src, std::uint8_t* dst, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const auto p = src[i];
        const unsigned a = p.a;
        // a = 0 gives (127 >> 8) = 0 in every byte, the four zero bytes it must be.
        dst[0] = (std::uint8_t) ((p.b * a + 127) >> 8);
        dst[1] = (std::uint8_t) ((p.g * a + 127) >> 8);
        dst[2] = (std::uint8_t) ((p.r * a + 127) >> 8);
        dst[3] = (std::uint8_t) a;
        dst += 4;
    }
}

void fromFrameworkRgbRow (const std::uint8_t* src, int pixelStride, SxRgbaPixel* dst, int count) noexcept
{
    for (int i = 0; i < count; ++i, src += pixelStride)
        dst[i] = { 255, src[2], src[1], src[0] };
}

void fromFrameworkGreyRow (const std::uint8_t* src, int pixelStride, SxRgbaPixel* dst, int count) noexcept
{
    for (int i = 0; i < count; ++i, src += pixelStride)
        dst[i] = { 255, src[0], src[0], src[0] };
}

} // namespace corvane::rows

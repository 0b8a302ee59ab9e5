/*
 * Adjusts one picture or mask at a time, in place or into a destination. Byte curves are computed
 * once into lookup tables, the power curves with 256 entries and the sharpening with one for every
 * pair of bytes, and then applied row by row through forEachRow. Where the destination is
 * overwritten before the last read of the source, a working copy or a separate result picture lets
 * both be the same picture. Curve and hue results are bounded in floating point before they become
 * bytes.
 */
#include "library/filters/PictureAdjustments.h"

#include "effects/BlendModes.h"
#include "effects/BoxBlurs.h"
#include "effects/GreyAndContrast.h"
#include "image/HslBytes.h"
#include "library/filters/FilterRows.h"
#include "library/filters/MedianFilters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace corvane
{
namespace
{
    using filterrows::areaOf;
    using filterrows::forEachRow;
    using filterrows::overlapOf;

    // For exponent 2, byte 128 becomes (128 / 255)^2 x 255 = 64.25, stored as 64. Exponent 0 gives
    // 255 for every byte, 0 included; a negative one turns byte 0 into infinity, which the upper
    // bound brings to 255.
    std::array<std::uint8_t, 256> powerTable (float exponent) noexcept
    {
        std::array<std::uint8_t, 256> table {};

        for (int v = 0; v < 256; ++v)
        {
            // max (0, NaN) is 0.
            const float value = std::pow ((float) v / 255.0f, exponent) * 255.0f;
            // The argument order matters: std::min hands a NaN through in first place, and
            // std::max then keeps its own first argument.
            table[(std::size_t) v] = (std::uint8_t) (int) std::max (0.0f, std::min (value, 255.0f));
        }

        return table;
    }

    // The low 8 bits of trunc(hue + shift), for any shift.
    std::uint8_t wrappedHue (int hue, float shift) noexcept
    {
        const double m = std::fmod (std::trunc ((double) ((float) hue + shift)), 256.0);

        // A NaN or infinite shift makes fmod return NaN; the hue then stays as it was.
        if (! (m == m))
            return (std::uint8_t) hue;

        // Hue 250 shifted by 10 gives 260 and wraps to 4. Hue 10 shifted by -30 gives -20, since
        // fmod keeps the sign, and adding 256 makes it 236.
        return (std::uint8_t) (int) (m < 0.0 ? m + 256.0 : m);
    }

    // A working copy of the source when it is also the destination.
    template <typename Picture>
    std::unique_ptr<Picture> copyIfSame (const Picture*& source, const Picture* destination)
    {
        if (source != destination)
            return {};

        // The caller's source pointer is redirected to the copy, so the returned owner has to stay
        // alive for as long as that pointer is used.
        auto copy = std::make_unique<Picture> (source);
        source = copy.get();
        return copy;
    }

    // Radii and amounts from callers stay finite and small enough for int arithmetic.
    float finiteOrZero (float v, float limit) noexcept
    {
        // The comparison fails only for NaN, which becomes 0; infinities land on the limit.
        return v == v ? std::clamp (v, -limit, limit) : 0.0f;
    }

} // namespace

void unsharpMaskAlpha (SxImageAlphaByte* destination, const SxImageAlphaByte* source, float amount, float radius)
{
    if (source == nullptr || destination == nullptr || source->isEmpty()
        || source->getWidth() != destination->getWidth() || source->getHeight() != destination->getHeight())
        return;

    const auto sourceCopy = copyIfSame (source, (const SxImageAlphaByte*) destination);
    const float r = std::max (0.0f, finiteOrZero (radius, 1.0e6f));
    const float whole = std::max (std::ceil (r), 1.0f);

    SxImageAlphaByte wider (source->getWidth(), source->getHeight());
    // Radius 2.3 gives whole = 3 and a weight of 1 - 0.7 = 0.3 for the wider blur. A whole radius
    // from 1 up gives weight 1, radius 0 gives weight 0.
    boxBlurAlpha (source, &wider, whole);
    boxBlurAlpha (source, destination, r);
    destination->blendWith (&wider, 1.0f - (whole - r));

    // s + (s - b) x amount for every pair of bytes, looked up.
    const float k = finiteOrZero (amount, 1.0e6f);
    std::vector<std::uint8_t> sharpen (65536);

    for (int s = 0; s < 256; ++s)
        for (int b = 0; b < 256; ++b)
        {
            const float v = (float) s + (float) (s - b) * k;
            // With amount 0.5, s = 100 and b = 80 give 100 + 20 x 0.5 = 110, stored at index 100 x
            // 256 + 80.
            sharpen[(std::size_t) (s << 8 | b)] = (std::uint8_t) (int) std::clamp (v, 0.0f, 255.0f);
        }

    const int width = source->getWidth();
    forEachRow (width, source->getHeight(), [&] (int y)
                {
        const std::uint8_t* s = source->getLinePointer (y);
        std::uint8_t* d = destination->getLinePointer (y);

        for (int x = 0; x < width; ++x)
            d[x] = sharpen[(std::size_t) (s[x] << 8 | d[x])]; });
}

void pencilSketch (SxImageRgbaBytes* destination, const SxImageRgbaBytes* source)
{
    if (source == nullptr || destination == nullptr || source->isEmpty()
        || source->getWidth() != destination->getWidth() || source->getHeight() != destination->getHeight())
        return;

    const auto sourceCopy = copyIfSame (source, (const SxImageRgbaBytes*) destination);
    const int side = std::max (source->getWidth(), source->getHeight());

    channelMixToGrey (destination, source, 0.33f, 0.34f, 0.33f, 1.0f);
    destination->invertColors();
    // The blur grows with the longer side: radius 10 at 1024 pixels, 20 at 2048.
    boxBlurRgba (destination, destination, 10.0f * (float) side / 1024.0f);
    blendThreeImages (destination, source, destination);
}

void hueRotate (SxImageRgbaBytes* picture, float amount)
{
    const float shift = amount * 100.0f;

    forEachRow (picture->getWidth(), picture->getHeight(), [&] (int y)
                {
        SxRgbaPixel* row = picture->getLinePointer (y);

        for (int x = 0; x < picture->getWidth(); ++x)
        {
            rgbToHslBytes (&row[x]);
            // Between the two conversions the red byte holds the hue; an amount of 0.1 shifts it
            // by 10.
            row[x].r = wrappedHue (row[x].r, shift);
            hslToRgbBytes (&row[x]);
        } });
}

void gammaAlpha (SxImageAlphaByte* mask, float exponent)
{
    const auto table = powerTable (exponent);

    forEachRow (mask->getWidth(), mask->getHeight(), [&] (int y)
                {
        std::uint8_t* row = mask->getLinePointer (y);

        for (int x = 0; x < mask->getWidth(); ++x)
            row[x] = table[row[x]]; });
}

void gammaPicture (SxImageRgbaBytes* picture, float exponent)
{
    const auto table = powerTable (exponent);

    forEachRow (picture->getWidth(), picture->getHeight(), [&] (int y)
                {
        SxRgbaPixel* row = picture->getLinePointer (y);

        for (int x = 0; x < picture->getWidth(); ++x)
        {
            row[x].r = table[row[x].r];
            row[x].g = table[row[x].g];
            row[x].b = table[row[x].b];
        } });
}

void solarize (SxImageRgbaBytes* destination, const SxImageRgbaBytes* source)
{
    const auto area = areaOf (nullptr, overlapOf (source, destination));

    forEachRow (area, [&] (int y)
                {
        const SxRgbaPixel* src = source->getLinePointer (y);
        SxRgbaPixel* dst = destination->getLinePointer (y);
        // 127 and 128 both come out as 127 and 200 as 55, so no colour byte ends above 127.
        const auto flip = [] (std::uint8_t c) { return c >= 128 ? (std::uint8_t) (255 - c) : c; };

        for (int x = 0; x <= area.columns.last; ++x)
            dst[x] = { src[x].a, flip (src[x].r), flip (src[x].g), flip (src[x].b) }; });
}

void medianFilterColorSimple (const SxImageRgbaBytes* source, SxImageRgbaBytes* destination, float radius)
{
    if (source == nullptr || destination == nullptr)
        return;

    const int width = source->getWidth(), height = source->getHeight();
    const bool sameSize = width == destination->getWidth() && height == destination->getHeight();
    // The tests run left to right: a NaN radius fails the first, and the side limits keep huge
    // values away from lround. Radius 2.4 filters with 2, 0.5 with 1 and 0.4 not at all.
    const bool filters = radius > 0.0f && 3.0f * radius <= (float) width && 3.0f * radius <= (float) height
                         && (int) std::lround (radius) > 0;

    if (! filters || ! sameSize || source->isEmpty())
    {
        if (source != destination)
            destination->copyFrom (source);
        return;
    }

    const int r = (int) std::lround (radius);

    // The median reads a picture of its own, so the destination may be the source.
    SxImageRgbaBytes medians (width, height);
    medianFilterColor (source, &medians, r);

    forEachRow (width, height, [&] (int y)
                {
        const SxRgbaPixel* m = medians.getLinePointer (y);
        SxRgbaPixel* dst = destination->getLinePointer (y);

        for (int x = 0; x < width; ++x)
            dst[x] = { dst[x].a, m[x].r, m[x].g, m[x].b }; });
}

int histogramPercentile (const int counts[256], int count) noexcept
{
    // 64 bits, because 256 int counts can add up to more than an int holds. With 10 values at 5
    // and 10 at 9, a count of 15 returns 9.
    std::int64_t sum = 0;

    for (int v = 0; v < 256; ++v)
    {
        sum += counts[v];

        if (sum >= count)
            return v;
    }

    return 0;
}

} // namespace corvane

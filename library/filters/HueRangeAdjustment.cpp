/*
 * Shifts hue, saturation and lightness by colour range. The settings are turned into lookup tables
 * for each range; each pixel is then converted to HSL, looked up and converted back. Its hue picks
 * one range, or two neighbours to mix near a boundary. The tables live in the adjustment itself
 * and must be rebuilt after its values change: the whole-image call does so on each run, while the
 * pixel call uses them as they are.
 */
#include "library/filters/HueRangeAdjustment.h"

#include "library/filters/FilterRows.h"
#include "library/filters/HslConversions.h"

#include <algorithm>
#include <cmath>

namespace corvane
{
namespace
{
    constexpr int rangeCount = 6;
    // Upper hue limit of each slice. The reds lie across the wrap point, so they own both the
    // first slice (below 21) and the last (234 to 255), and index 6 maps back to range 0.
    constexpr int boundaries[] = { 21, 64, 106, 149, 192, 234, 255 };

    // trunc() kept well inside int for any setting.
    int truncSetting (double v) noexcept
    {
        // Only NaN differs from itself; clamp would pass it on, and casting it to int is
        // undefined.
        if (! (v == v))
            return 0;
        return (int) std::clamp (v, -1.0e6, 1.0e6);
    }

    // Range numbers past the magentas wrap to the reds.
    int rangeIndex (int i) noexcept
    {
        return i >= rangeCount ? 0 : i;
    }

} // namespace

void buildHueRangeTables (HueRangeAdjustment& adjustment) noexcept
{
    const auto& d = adjustment.values;

    for (int k = 0; k < rangeCount; ++k)
    {
        const auto rk = (std::size_t) k;
        // A shift of 180 degrees gives 127.5, cut to 127; hue 200 then becomes 327 and wraps to
        // 72. One wrap is enough for shifts of up to 255 either way.
        const int shift = truncSetting ((d[0] + d[1 + rk]) * 255.0 / 360.0);
        const int b = std::clamp (truncSetting ((d[7] + d[8 + rk]) * 127.0 / 100.0), -255, 255);
        const int s = std::clamp (truncSetting ((d[14] + d[15 + rk]) * 255.0 / 100.0), -255, 255);

        for (int v = 0; v < 256; ++v)
        {
            const auto rv = (std::size_t) v;
            int hue = v + shift;

            if (hue < 0)
                hue += 255;
            else if (hue > 255)
                hue -= 255;

            adjustment.hueTables[rk][rv] = hue;
            // Negative settings scale towards black, positive ones close the gap to white: 100
            // percent gives b = 127, so 100 becomes 100 + 155 * 127 / 255 = 177.
            adjustment.lightnessTables[rk][rv] = b < 0 ? v * (b + 255) / 255 : v + (255 - v) * b / 255;

            // 65280 is 255 * 256, the first product whose quotient would pass 255. With s = 255 a
            // value of 100 becomes 200, while 128 reaches the limit and is held at 255.
            const int p = v * (s + 255);
            adjustment.saturationTables[rk][rv] = p >= 65280 ? 255 : p / 255;
        }
    }
}

void applyHueRangeAdjustmentToPixel (const HueRangeAdjustment& adjustment, SxRgbaPixel* pixel) noexcept
{
    int h = pixel->r, s = pixel->g, l = pixel->b;
    rgbToHslInts (h, s, l);

    const auto uh = (std::size_t) h, us = (std::size_t) s, ul = (std::size_t) l;
    const double f = adjustment.values[21] / 100.0 * 21.0;

    // A hue past every boundary (255 with a small feather) is red alone.
    int range = 0, next = 0;
    double t = 0.0;

    for (int i = 0; i <= rangeCount; ++i)
    {
        const double boundary = boundaries[i];

        if ((double) h < boundary + f)
        {
            range = rangeIndex (i);

            // With f = 21 at boundary 64, hue 64 gives t = 0.5, an even mix of ranges 1 and 2. A
            // feather of 1 or less switches hard, which also keeps the divisor 2f away from zero.
            if (f > 1.0 && (double) h > boundary - f)
            {
                next = rangeIndex (i + 1);
                t = ((double) h - boundary + f) / (2.0 * f);
            }
            else
                next = range;

            break;
        }
    }

    const auto ri = (std::size_t) range, rn = (std::size_t) next;
    int newHue, newSaturation, newLightness;

    if (t == 0.0 || range == next)
    {
        newHue = adjustment.hueTables[ri][uh];
        newSaturation = adjustment.saturationTables[ri][us];
        newLightness = adjustment.lightnessTables[ri][ul];
    }
    else
    {
        const int hi = adjustment.hueTables[ri][uh], hn = adjustment.hueTables[rn][uh];

        // With hi = 250, hn = 10 and t = 0.5 a plain mix would give 130, across the circle; adding
        // a turn to hn gives 257, which wraps to 2.
        if (hi - hn < -127 || hi - hn > 127)
        {
            newHue = (int) ((hn + 255) * t + hi * (1.0 - t)) % 255;
            if (newHue < 0)
                newHue += 255;
        }
        else
            newHue = (int) (hn * t + hi * (1.0 - t));

        newSaturation = (int) (adjustment.saturationTables[rn][us] * t + adjustment.saturationTables[ri][us] * (1.0 - t));
        newLightness = (int) (adjustment.lightnessTables[ri][ul] * (1.0 - t) + adjustment.lightnessTables[rn][ul] * t);
    }

    // The variables go in as HSL and come back holding red, green and blue.
    hslIntsToRgb (newHue, newSaturation, newLightness);
    pixel->r = (std::uint8_t) newHue;
    pixel->g = (std::uint8_t) newSaturation;
    pixel->b = (std::uint8_t) newLightness;
}

void applyHueRangeAdjustment (HueRangeAdjustment& adjustment, const SxImageRgbaBytes* source, SxImageRgbaBytes* destination)
{
    buildHueRangeTables (adjustment);
    const auto& tables = adjustment;
    const auto area = filterrows::areaOf (nullptr, filterrows::overlapOf (source, destination));

    filterrows::forEachRow (area, [&] (int y)
                            {
        const SxRgbaPixel* src = source->getLinePointer (y);
        SxRgbaPixel* dst = destination->getLinePointer (y);

        for (int x = 0; x <= area.columns.last; ++x)
        {
            SxRgbaPixel p = src[x];
            applyHueRangeAdjustmentToPixel (tables, &p);
            dst[x] = p;
        } });
}

void adjustSaturation (const SxImageRgbaBytes* source, SxImageRgbaBytes* destination, float amount)
{
    HueRangeAdjustment adjustment;
    adjustment.values[14] = (double) amount * 100.0;
    applyHueRangeAdjustment (adjustment, source, destination);
}

void adjustPixelSaturation (SxRgbaPixel* pixel, float amount) noexcept
{
    // One per thread: the render and thumbnail threads would race on a shared one.
    struct Cache
    {
        HueRangeAdjustment adjustment;
        float amount = 0.0f;
        bool built = false;
    };
    thread_local Cache cache;

    // The built flag matters because amount starts at 0: a first request for 0 would otherwise
    // match and use tables that were never filled.
    if (! cache.built || cache.amount != amount)
    {
        cache.adjustment = HueRangeAdjustment();
        cache.adjustment.values[14] = (double) amount * 100.0;
        buildHueRangeTables (cache.adjustment);
        cache.amount = amount;
        cache.built = true;
    }

    applyHueRangeAdjustmentToPixel (cache.adjustment, pixel);
}

} // namespace corvane

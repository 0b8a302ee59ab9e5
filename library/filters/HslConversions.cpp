/*
 * Converts colours between RGB and hue, saturation and lightness, all held on a 0 .. 255 scale,
 * and blends pictures by mixing those components. The integer conversions replace their arguments
 * in place, and hueValue is the curve behind every channel computed from a hue here. The three
 * blends share blendHslRows, which uses the byte conversions on pixel copies and spreads rows over
 * the cores.
 */
#include "library/filters/HslConversions.h"

#include "image/ParallelRows.h"
#include "image/PixelRules.h"

#include <algorithm>

namespace corvane
{
namespace
{
    // Corrects by one turn only, which covers the -85 .. 340 that hslIntsToRgb produces from hues
    // of 0 .. 255.
    double wrapHue (double hue) noexcept
    {
        if (hue < 0.0)
            return hue + 255.0;
        if (hue > 255.0)
            return hue - 255.0;
        return hue;
    }

    // Rises from m1 to m2 over the first sixth of the circle, holds m2 up to half, falls back by
    // two thirds and then stays at m1. With m1 0.2 and m2 0.8, a hue of 21.25 gives 0.5.
    double hueValue (double m1, double m2, double hue) noexcept
    {
        hue = wrapHue (hue);

        if (hue < 42.5)
            return m1 + (m2 - m1) * hue / 42.5;
        if (hue < 127.5)
            return m2;
        if (hue < 170.0)
            return m1 + (m2 - m1) * (170.0 - hue) / 42.5;
        return m1;
    }

    int roundedChannel (double v) noexcept
    {
        return std::clamp ((int) (v * 255.0 + 0.5), 0, 255);
    }

    enum class HslMix
    {
        colour,
        luminosity,
        hue
    };

    // The size comes from a, so b and destination must be non-null and at least as large.
    template <HslMix mix>
    void blendHslRows (SxImageRgbaBytes* destination, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b)
    {
        const int width = a->getWidth();

        parallelRows (a->getHeight(), width, [&] (int first, int end)
                      {
            for (int y = first; y < end; ++y)
            {
                const SxRgbaPixel* rowA = a->getLinePointer (y);
                const SxRgbaPixel* rowB = b->getLinePointer (y);
                SxRgbaPixel* rowD = destination->getLinePointer (y);

                for (int x = 0; x < width; ++x)
                {
                    // Copied before rowD is written, so destination may be a or b.
                    const SxRgbaPixel pa = rowA[x], pb = rowB[x];
                    SxRgbaPixel ha = pa, hb = pb;
                    rgbToHslBytes (&ha);
                    rgbToHslBytes (&hb);

                    // Bytes 1..3 of an HSL pixel: hue, lightness, saturation.
                    SxRgbaPixel result;
                    SxRgbaPixel start;
                    float t;

                    // Colour and luminosity both join a's hue and saturation to b's lightness;
                    // they differ in the base and in whose alpha sets the weight.
                    if constexpr (mix == HslMix::colour)
                    {
                        result = { pb.a, ha.r, hb.g, ha.b };
                        start = pb;
                        t = (float) pa.a / 255.0f;
                    }
                    else if constexpr (mix == HslMix::luminosity)
                    {
                        result = { pa.a, ha.r, hb.g, ha.b };
                        start = rowD[x];
                        t = (float) pb.a / 255.0f;
                    }
                    else
                    {
                        result = { pb.a, ha.r, hb.g, hb.b };
                        start = rowD[x];
                        t = (float) pa.a / 255.0f;
                    }

                    // Mixing happens back in RGB because hue is circular: halfway between 250 and
                    // 5 would land near 127, on the far side.
                    hslToRgbBytes (&result);
                    lerpPixel (&start, result, t);
                    rowD[x] = start;
                }
            } });
    }

} // namespace

void rgbToHslInts (int& redToHue, int& greenToSaturation, int& blueToLightness) noexcept
{
    const double r = redToHue, g = greenToSaturation, b = blueToLightness;
    const double mx = std::max ({ r, g, b }), mn = std::min ({ r, g, b });
    const double l = (mx + mn) / 2.0;
    double h = 0.0, s = 0.0;

    // Greys skip this, which avoids dividing by a zero difference; hue and saturation stay 0.
    if (mx != mn)
    {
        const double d = mx - mn;
        s = l < 128.0 ? d * 255.0 / (mx + mn) : d * 255.0 / (511.0 - mx - mn);

        // Each primary starts a third of the circle on, so pure blue gets 170. Magenta (255, 0,
        // 255) gives -42.5, which wraps to 212.5 and rounds to 213.
        if (r == mx)
            h = 42.5 * ((g - b) / d);
        else if (g == mx)
            h = 42.5 * ((b - r) / d + 2.0);
        else
            h = 42.5 * ((r - g) / d + 4.0);

        h = wrapHue (h);
    }

    redToHue = (int) (h + 0.5);
    greenToSaturation = (int) (s + 0.5);
    blueToLightness = (int) (l + 0.5);
}

void hslIntsToRgb (int& hueToRed, int& saturationToGreen, int& lightnessToBlue) noexcept
{
    const double h = hueToRed, s = saturationToGreen, l = lightnessToBlue;

    // Without saturation the hue has no effect and all channels equal the lightness.
    if (saturationToGreen == 0)
    {
        hueToRed = saturationToGreen = lightnessToBlue;
        return;
    }

    // m2 and m1 are the highest and lowest channel as fractions. Pure red converts to 0, 255, 128
    // and comes back as 255, 1, 1, so a round trip can be off by one.
    const double m2 = l < 128.0 ? (s + 255.0) * l / 65025.0 : (s + l - s * l / 255.0) / 255.0;
    const double m1 = l / 127.5 - m2;

    hueToRed = roundedChannel (hueValue (m1, m2, h + 85.0));
    saturationToGreen = roundedChannel (hueValue (m1, m2, h));
    lightnessToBlue = roundedChannel (hueValue (m1, m2, h - 85.0));
}

int pixelLightness (std::uint32_t packedPixel) noexcept
{
    const auto p = SxRgbaPixel::fromWord (packedPixel);
    // Integer division truncates: pure red gives 127 here but 128 from rgbToHslInts.
    return (std::max ({ p.r, p.g, p.b }) + std::min ({ p.r, p.g, p.b })) / 2;
}

int hueToChannel (double m1, double m2, double hue) noexcept
{
    // Truncates without clamping, so 0.5 gives 127 where roundedChannel gives 128.
    return (int) (hueValue (m1, m2, hue) * 255.0);
}

void blendColorHsl (SxImageRgbaBytes* destination, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b)
{
    blendHslRows<HslMix::colour> (destination, a, b);
}

void blendLuminosityHsl (SxImageRgbaBytes* destination, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b)
{
    blendHslRows<HslMix::luminosity> (destination, a, b);
}

void blendHueHsl (SxImageRgbaBytes* destination, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b)
{
    blendHslRows<HslMix::hue> (destination, a, b);
}

} // namespace corvane

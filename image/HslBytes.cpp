/*
 * Converts single pixels in place between RGB and hue, lightness and saturation. The circle of
 * hues is scaled to 255, so a sixth of it is 42.5. Both directions calculate in float and cut to
 * bytes at the end, so a round trip may lose a little.
 */
#include "image/HslBytes.h"

#include <algorithm>

namespace corvane
{
namespace
{
    std::uint8_t byteOf (float v) noexcept
    {
        return (std::uint8_t) (int) std::clamp (v, 0.0f, 255.0f);
    }

} // namespace

void rgbToHslBytes (SxRgbaPixel* pixel) noexcept
{
    const float r = pixel->r, g = pixel->g, b = pixel->b;
    const float mx = std::max ({ r, g, b }), mn = std::min ({ r, g, b });
    const float l = (mx + mn) / 2.0f;
    float h = 0.0f, s = 0.0f;

    if (mx != mn)
    {
        const float d = mx - mn;
        // Two unequal bytes add up to at most 509, so the second divisor can't reach zero.
        s = l < 128.0f ? d * 255.0f / (mx + mn) : d * 255.0f / (511.0f - mx - mn);

        // Pure green gives 42.5 * 2 = 85; magenta gives -42.5, which wraps to 212.5 and is stored
        // as 212.
        if (r == mx)
            h = 42.5f * ((g - b) / d);
        else if (g == mx)
            h = 42.5f * ((b - r) / d + 2.0f);
        else
            h = 42.5f * ((r - g) / d + 4.0f);

        if (h < 0.0f)
            h += 255.0f;
        else if (h > 255.0f)
            h -= 255.0f;
    }

    pixel->r = byteOf (h);
    pixel->g = byteOf (l);
    pixel->b = byteOf (s);
}

void hslToRgbBytes (SxRgbaPixel* pixel) noexcept
{
    const float h = pixel->r, l = pixel->g, s = pixel->b;

    if (s == 0.0f)
    {
        pixel->r = pixel->g = pixel->b = (std::uint8_t) l;
        return;
    }

    const float m2 = l < 128.0f ? (s + 255.0f) * l / 65025.0f : (s + l - s * l / 255.0f) / 255.0f;
    const float m1 = l / 127.5f - m2;

    // m1 and m2 are the lowest and highest channel as fractions; the channels read one curve a
    // third of the circle apart.
    const auto value = [m1, m2] (float hue)
    {
        if (hue < 0.0f)
            hue += 255.0f;
        else if (hue > 255.0f)
            hue -= 255.0f;

        if (hue < 42.5f)
            return m1 + (m2 - m1) * hue / 42.5f;
        if (hue < 127.5f)
            return m2;
        if (hue < 170.0f)
            return m1 + (m2 - m1) * (170.0f - hue) / 42.5f;
        return m1;
    };

    pixel->r = byteOf (value (h + 85.0f) * 255.0f);
    pixel->g = byteOf (value (h) * 255.0f);
    pixel->b = byteOf (value (h - 85.0f) * 255.0f);
}

} // namespace corvane

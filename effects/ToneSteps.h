#pragma once

#include "image/PixelRules.h"
#include "image/SxRgbaPixel.h"

#include <array>
#include <cstdint>

// The per-pixel steps of the grey conversion, the toning and the tone curve, each a pure
// function of one pixel. The whole-picture operations and the passes that run several
// of them back to back use these same steps, so their bytes agree. Internal.
namespace corvane::tonesteps
{
// The clamped weighted sum of R, G, B (in that order, each product as the
// single-precision multiply gives it), moved back toward the pixel by 1 - amount.
class GreyMix
{
public:
    GreyMix (float weightRed, float weightGreen, float weightBlue, float amount) noexcept
        : weights { weightRed, weightGreen, weightBlue }, t (1.0f - amount), u (1.0f - t)
    {
        for (int i = 0; i < 256; ++i)
        {
            red[i] = (float) i * weightRed;
            green[i] = (float) i * weightGreen;
            blue[i] = (float) i * weightBlue;
            towardSource[i] = (float) i * t;
            fromGrey[i] = (float) i * u;
        }
    }

    std::uint8_t grey (SxRgbaPixel p) const noexcept { return truncToByte (red[p.r] + green[p.g] + blue[p.b]); }

    SxRgbaPixel operator() (SxRgbaPixel p) const noexcept
    {
        const float g = fromGrey[grey (p)];
        return { p.a, truncToByte (towardSource[p.r] + g), truncToByte (towardSource[p.g] + g), truncToByte (towardSource[p.b] + g) };
    }

    // What the tables hold: a channel byte c gives c x weight, c x t toward the source
    // and a grey byte g gives g x u; row loops that compute these instead use them.
    const float weights[3];
    const float t, u;

private:
    float red[256], green[256], blue[256], towardSource[256], fromGrey[256];
};

// The colour of a black, tint, white ramp at luminance sum / 765 (sum = R + G + B).
inline SxRgbaPixel rampColour (int sum, SxRgbaPixel tint) noexcept
{
    const float v = (float) sum / 765.0f;
    SxRgbaPixel colour;
    float t;

    if (v <= 0.5f)
    {
        colour = { 255, 0, 0, 0 };
        t = 2.0f * v;
    }
    else
    {
        colour = { 255, 255, 255, 255 };
        t = (float) (1.0 - 2.0 * (double) (v - 0.5f));
    }

    lerpPixel (&colour, tint, t);
    return colour;
}

// Toning: the pixel moves by strength toward the colour of a black, tint, white ramp at
// its luminance (R + G + B) / 765; alpha is kept.
class TintRamp
{
public:
    TintRamp (SxRgbaPixel tint, float strengthToUse) noexcept : strength (strengthToUse), keep (1.0f - strengthToUse)
    {
        for (int sum = 0; sum <= 765; ++sum)
            ramp[(size_t) sum] = rampColour (sum, tint);
    }

    SxRgbaPixel operator() (SxRgbaPixel p) const noexcept
    {
        const auto& c = ramp[(size_t) (p.r + p.g + p.b)];
        return { p.a,
                 truncToByte ((float) c.r * strength + (float) p.r * keep),
                 truncToByte ((float) c.g * strength + (float) p.g * keep),
                 truncToByte ((float) c.b * strength + (float) p.b * keep) };
    }

    // For vector loops: the ramp colour of each sum R + G + B, and the two weights.
    const SxRgbaPixel* colours() const noexcept { return ramp.data(); }
    float tintWeight() const noexcept { return strength; }
    float keptWeight() const noexcept { return keep; }

private:
    std::array<SxRgbaPixel, 766> ramp;
    float strength, keep;
};

// A level map for the colour bytes; alpha is kept.
struct ColourMap
{
    std::array<std::uint8_t, 256> levels;

    SxRgbaPixel operator() (SxRgbaPixel p) const noexcept { return { p.a, levels[p.r], levels[p.g], levels[p.b] }; }
};

} // namespace corvane::tonesteps

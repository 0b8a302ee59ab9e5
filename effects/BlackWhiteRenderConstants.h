#pragma once

// How the three black-and-white effects map their parameters onto the arguments of the
// image operations. The expressions are kept exactly as written: rendered bytes depend on
// the float arithmetic.
namespace corvane::blackWhiteRender
{
// Even at strength 0 the grey conversion moves every pixel 85 % of the way to grey.
constexpr float greyAmount (float strength) noexcept { return 0.85f + 0.15f * strength; }

constexpr float toningStrength (float toneStrength) noexcept { return toneStrength * 0.875f; }

// The brightness/contrast step of the plain and the infrared effect (b: brightness,
// k: contrast); the brightness counts more the higher the contrast.
constexpr float brightness (float b, float k) noexcept { return (b * 0.35f) * 0.7f * k + (b * 0.35f) * 0.3f; }
constexpr float contrast (float k) noexcept { return k * 0.15f; }

// "Soften" blends at most half-way to the blur; "Sharpen" is a Gaussian unsharp mask.
constexpr float softenBlend (float v) noexcept { return -0.5f * v; }
constexpr float sharpenAmount (float v) noexcept { return v * 0.95f; }

// Grain: every colour byte moves by (mask - 127) x this amount.
constexpr float grainAmount (float grainStrength) noexcept { return grainStrength * 0.75f; }
// The grain operation's own mask scale, used only when it makes a mask itself.
constexpr float grainMaskScale = 6.0f;

} // namespace corvane::blackWhiteRender

// The radii of the blurs in a render, in pixels: proportional to the render scale (the
// larger picture side / 1024), so the look does not depend on the picture's size.
struct BlackWhiteRadii
{
    float unsharpMask; // the box unsharp masks (their box is 1.75 times larger)
    float soften; // the fractional blur of "Soften"
    float sharpen; // the Gaussian of "Sharpen"
    float infraredLuminance; // the infrared effect's luminance blur

    static BlackWhiteRadii forScale (float scale) noexcept
    {
        return { scale * 80.0f, scale * 18.0f, scale * 4.0f, scale * 5.5f };
    }
};

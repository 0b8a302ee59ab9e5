#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxImageRgbaFloat.h"

#include <cstdint>
#include <vector>

// Tone, gradient-map, colour-key and noise operations of the shared code base that the
// black-and-white effects do not call; ready for an effect that does. "Grey" is the
// integer mean (R + G + B) / 3. Channel results are clamped to 0 .. 255.
namespace corvane
{
struct ToneStrengths
{
    float red = 0.0f, green = 0.0f, blue = 0.0f;
};

// The value-noise settings of the noise fills.
struct NoiseSettings
{
    float scale = 10.0f; // feature size in pixels
    float persistence = 0.5f;
    int octaves = 4;
    float lacunarity = 1.0f;
};

//==============================================================================
// Toning and gradient maps.

// One pixel of splitTintByLuminance.
void tintPixelByLuminance (SxRgbaPixel* pixel, SxRgbaPixel tint, float strength) noexcept;
// The same ramp with its weight from the tone-ramp tables; the pixel ends opaque.
void tintPixelByLuminanceTable (SxRgbaPixel* pixel, SxRgbaPixel tint) noexcept;
// The ramp colour takes the tint's alpha times the strength and is blended over the pixel.
void tintPixelByLuminanceWeighted (SxRgbaPixel* pixel, SxRgbaPixel tint, float strength) noexcept;
// Per pixel: opaque white moved toward the tint by 1 - grey / 255, with the pixel's alpha;
// the pixel moves toward it by the strength.
void tintTowardWhiteByGrey (SxImageRgbaBytes* picture, SxRgbaPixel tint, float strength);
// R, G, B = a (1 - e) + b e with e = grey / 255; alpha kept.
void gradientMapTwoColours (SxImageRgbaBytes* picture, SxRgbaPixel a, SxRgbaPixel b);
// Five stops make a table of four ramps; each pixel takes the table colour of its
// weighted grey (0.39 G + 0.32 R + 0.29 B). Fewer than five stops do nothing.
void gradientMapStops (const std::vector<SxRgbaPixel>& stops, SxImageRgbaBytes* picture);

//==============================================================================
// Random tone curves (from the seeded position random source) and a tone curve.

// Per channel an offset (random x 0.7 - 0.35) x strength x 128, strongest in the mid-tones.
void buildRandomToneCurves (int seed, ToneStrengths strengths, std::uint8_t (&tables)[3][256]);
void randomTonePixel (SxRgbaPixel* pixel, int seed, ToneStrengths strengths);
void randomToneImage (SxImageRgbaBytes* dst, const SxImageRgbaBytes* src, int seed, ToneStrengths strengths);
// Brightness below 0 scales toward black, above 0 lifts toward white; contrast (limited to
// -0.99 .. 0.99) bends an S-curve about mid-grey. The first factor is accepted and not used.
void brightnessContrastCurve (SxImageRgbaBytes* picture, float firstFactor, float brightness, float contrast);

//==============================================================================
// Blends.

// An overlay-style mix of the two pictures, applied twice, weighted by the first picture's
// alpha and the amount, then toned by luminance. The third picture is not read.
void overlayAndTone (SxImageRgbaBytes* picture, const SxImageRgbaBytes* second, const SxImageRgbaBytes* unused, float amount, SxRgbaPixel tint, float strength);
// Soft light of the blend picture over the picture, in 8-bit fixed point.
void softLightBlend (SxImageRgbaBytes* dst, const SxImageRgbaBytes* picture, const SxImageRgbaBytes* blend);
// Soft light against mid-grey with the opacity mask x amount >> 8 (amount 0 .. 256).
void softLightBlendMasked (SxImageRgbaBytes* dst, const SxImageRgbaBytes* picture, const SxImageAlphaByte* mask, int amount);

//==============================================================================
// Masks that select pixels.

// The mask is the complement of value, and value where every channel is within the
// tolerance of the key.
void colourKeyMask (const SxImageRgbaBytes* picture, SxImageAlphaByte* mask, SxRgbaPixel key, int tolerance, std::uint8_t value);
// value where the hue lies within the tolerance (degrees) and the saturation is above 50.
void hueKeyMask (const SxImageRgbaBytes* picture, SxImageAlphaByte* mask, int hue, int tolerance, std::uint8_t value);
// 255 where the L*a*b* distance to one of the keys is below the distance.
void colourDistanceMask (const SxImageRgbaBytes* picture, SxImageAlphaByte* mask, const std::vector<SxRgbaPixel>& keys, float distance);
// The same for float pixels (channels 1 .. 3 red, green, blue in 0 .. 255).
void colourDistanceMaskFloat (const SxImageRgbaFloat* picture, SxImageAlphaByte* mask, const std::vector<SxRgbaPixel>& keys, float distance);
// The complement of value, and value within the hue tolerance of a key and below the grey limit (0 .. 1).
void hueGreyKeyMask (const SxImageRgbaBytes* picture, SxImageAlphaByte* mask, const std::vector<SxRgbaPixel>& keys, int hueTolerance, float greyLimit, std::uint8_t value);
// Bytes in [low, high) become value, the others its complement.
void thresholdAlpha (SxImageAlphaByte* mask, int low, int high, std::uint8_t value);
// x = clamp(1 - v / (high - low), 0, 1); byte = (1 - (1 - x)^2) x 255, dithered by 1.5.
void ditheredCurveAlpha (SxImageAlphaByte* mask, int low, int high);

float greyLevelOf (SxRgbaPixel colour) noexcept;
// 0 outside (low, high), rising and falling by smoothstep over the two halves.
float bandWeight (SxRgbaPixel colour, float low, float high) noexcept;
// 1 from the edge up, 0 at or below edge - width, 1 - smoothstep between.
float lowPassWeight (SxRgbaPixel colour, float edge, float width) noexcept;

//==============================================================================
// Hue, swatches and glow.

// The hue byte moves by trunc(amount x 100), wrapping around.
void shiftHuePixel (SxRgbaPixel* pixel, float amount) noexcept;
void shiftHueImage (const SxImageRgbaBytes* picture, SxImageRgbaBytes* dst, float amount);
// One rectangle per colour in a grid of columns width / 20 wide and 11 rows.
void drawColourSwatches (SxImageRgbaBytes* picture, const std::vector<SxRgbaPixel>& colours);
// The highlights of source (by lowPassWeight at 1 - threshold) in the colour, blurred three
// times and laid over the picture with the amount as opacity.
void glowFromHighlights (SxImageRgbaBytes* picture, const SxImageRgbaBytes* source, SxRgbaPixel colour, float threshold, float radius, float amount);

//==============================================================================
// Value-noise fills.

void valueNoiseAlpha (SxImageAlphaByte* mask, int seed, const NoiseSettings& settings);
// Clears in output a run after the end of every fully opaque run of the mask, in each of
// the four sweep directions; its length is the noise at that place times the length.
void cutNoiseGaps (const SxImageAlphaByte* mask, SxImageAlphaByte* output, const NoiseSettings& settings, float length);
// Noise of lacunarity 20 and scale 10 at the coordinates times factor / scale, as bytes.
void valueNoiseRows (SxImageAlphaByte* view, float scale, float factor, int octaves, float persistence, int seed);
// A null mask is generated as grain and blurred by 1.5 x blur; each byte moves toward
// itself plus (m - 127) by 1 - amount, in 1/256 steps.
void applyGrainToAlpha (SxImageAlphaByte* alpha, const SxImageAlphaByte* mask, float scale, float blur, int seed, float amount);
// R, G and B from three noise fields of seeds seed, seed + 1, seed + 2.
void colourValueNoise (SxImageRgbaBytes* picture, float scale, float factor, int seed);

} // namespace corvane

#pragma once

#include "effects/ColourConversions.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxPathPoint.h"

#include <cstdint>
#include <vector>

// Colour lists and swatches, the connected regions of a mask, and a few measurements
// and colour recipes, for the image-processing and panel libraries.
namespace corvane
{
//==============================================================================
// Colour lists.

// Opaque black, then colour i in cell i of a grid of trunc(sqrt(n)) rows (one more when
// they do not hold all) by n / rows columns. No colours leave the picture black.
void drawColourSwatchGrid (SxImageRgbaBytes* picture, const std::vector<SxRgbaPixel>& colours);

// The index of the first entry equal in all four bytes, else -1.
int findColourIndex (const std::vector<SxRgbaPixel>& colours, SxRgbaPixel colour);

// The list as a polyline through RGB space: the colour becomes its nearest point on it
// (opaque) and the end index of that segment is returned (the first segment wins a
// tie). Fewer than two entries leave the colour and return 0.
int findNearestColour (const std::vector<SxRgbaPixel>& ramp, SxRgbaPixel& colour);

// The pixel's colour bytes mixed toward the colour by level / 255 through the blend
// tables (blendPixelThroughTables with the level as the colour's alpha).
inline void blendPixelByTables (SxRgbaPixel* pixel, SxRgbaPixel colour, std::uint8_t level) noexcept
{
    colour.a = level;
    blendPixelThroughTables (pixel, colour);
}

//==============================================================================
// Mask regions.

// One 16-bit label a pixel, 0 = not yet labelled.
struct RegionLabelMap
{
    RegionLabelMap (int width, int height);

    int width = 0, height = 0;
    std::vector<std::uint16_t> labels;

    std::uint16_t at (int x, int y) const noexcept { return labels[(std::size_t) y * (std::size_t) width + (std::size_t) x]; }
};

// Scan-line flood fill from (x, y) over 4-connected pixels at or above the threshold
// that are not yet labelled; they take the label and their bounding box goes to bounds.
// Stops after width x height seeds. Nothing happens when the start does not qualify.
void floodFillLabel (const SxImageAlphaByte* mask, RegionLabelMap& map, int threshold, SxPixelRect& bounds, int x, int y, std::uint16_t label);

// The same fill, marking visited pixels in output with the graded value
// w = trunc((u - threshold) / (255 - threshold) x 255) (255 kept, else w + 1); a
// threshold of 255 or more marks 255.
void floodFillGradedMask (const SxImageAlphaByte* mask, SxImageAlphaByte* output, int threshold, SxPixelRect& bounds, int x, int y);

// Labels the pixels at or above the threshold inside the region (null: the whole mask;
// clamped to it). Separate: one label per connected region (1, 2, ... in scan order,
// at most maxMaskRegions), its bounds and its first pixel appended. Otherwise all such
// pixels are region 1 with one bounding box. A null map is made for the call. Returns
// the number of regions appended.
int labelMaskRegions (const SxImageAlphaByte* mask, RegionLabelMap* map, std::vector<SxPixelRect>& bounds, std::vector<SxPathPoint>& seeds, int threshold, bool separate, const SxPixelRect* region);

constexpr int maxMaskRegions = 1000;

//==============================================================================
// Measurements.

// The ratio a / b (b != 0) at the percentile of a 2000-bin histogram: below counts the
// ratios under 0.75 and gives 0.75 - bin / 1000, otherwise the ratios in 0.75 .. 2 give
// bin / 1000 - 0.75.
double ratioPercentile (const std::uint8_t* a, const std::uint8_t* b, int count, double percentile, bool below);

// The light of an emboss filter, angles in degrees.
struct EmbossLight
{
    int lightX = 0, lightY = 0, normalZSquared = 0, lightZTimesNormalZ = 0, lightZ = 0;
    double sinElevation = 0.0;
    std::uint8_t table[256] {};
};

void embossLightSetup (EmbossLight& light, double azimuth, double elevation, double depth);

// Recursive Gaussian coefficients (Deriche's fourth-order form) for one sigma:
// causal numerators n0 .. n3, denominators d1 .. d4, anti-causal numerators m1 .. m4,
// and the gain that makes the two passes sum to one.
struct DericheCoefficients
{
    double n[4] {}, d[4] {}, m[4] {};
    double gain = 1.0;
};

void dericheCoefficients (DericheCoefficients& out, double sigma);

// A packed row of count pixels of channels bytes becomes one table byte a pixel, in
// place: the first byte (fewer than three channels) or the Rec. 709 luminance indexes
// the table, scaled by the pixel's last byte / 255 with alpha.
void pixelsToIndexedBytes (std::uint8_t* buffer, int count, int channels, bool withAlpha, const std::uint8_t* table);

//==============================================================================
// Colour recipes.

// Brightness e x 0.25 and contrast e x 0.45, a box blur of the radius, then the toned
// overlay of the unblurred copy by 1 - mix.
void softGlowRecipe (SxImageRgbaBytes* picture, SxRgbaPixel tint, float tintStrength, float radius, float mix, float lift);

// dst = src through the brightness / contrast curve, the hue byte shifted by
// trunc(hueShift x 100), and the luminance toning of the tint at alpha
// trunc(tint alpha x tintAmount). Pictures of one size (they may be the same).
void toneAdjustHueTint (SxImageRgbaBytes* dst, const SxImageRgbaBytes* src, float brightness, float contrast, SxRgbaPixel tint, float tintAmount, float hueShift);

// Each colour byte times the colour's byte (>> 8), then moved back toward the old
// pixel by 1 - ((mask x colour alpha) >> 8) / 255. Mask and picture of one size.
void tintThroughMask (SxImageRgbaBytes* picture, const SxImageAlphaByte* mask, SxRgbaPixel colour);

} // namespace corvane

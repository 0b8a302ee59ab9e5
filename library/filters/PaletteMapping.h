#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <juce_core/juce_core.h>

#include <vector>

// Colour reduction and recolouring: posterisation, palettes, the jittered and gradient
// mappings, hue snapping and the soft colour selection. A palette is a list of whole
// pixels (alpha included); a hue list holds whole degrees as rgbToHsvInts gives them.
namespace corvane
{
using SxPalette = std::vector<SxRgbaPixel>;

// Each value v becomes step x min(v / bucket, n - 1), bucket = 256 / n and
// step = 255 / (n - 1). Fewer than 2 levels leave the values; more than 256 act as 256.
// posterizeRgba works on red, green and blue and keeps alpha.
void posterizeRgba (SxImageRgbaBytes* picture, int levels);
void posterizeAlpha (SxImageAlphaByte* mask, int levels);

// Appends every pixel value (alpha included) not yet in the list, rows top down, pixels
// left to right.
void collectDistinctColours (SxPalette& palette, const SxImageRgbaBytes* picture);

// The entry nearest the pixel by trunc((0.59 dG)² + (0.3 dR)² + (0.11 dB)²); the first of
// equal distances wins; alpha is not compared. 0 for an empty palette.
int nearestPaletteIndex (const SxPalette& palette, const SxRgbaPixel* pixel) noexcept;

// Every pixel becomes its nearest palette entry, alpha included. Asked to sort, it first
// sorts the palette in place by ascending luminance 0.3 R + 0.59 G + 0.11 B (an exchange
// sort). An empty palette leaves the picture.
void mapImageToPalette (SxImageRgbaBytes* picture, SxPalette& palette, bool sortByLuminance);

// The same mapping with the picture split into one row view per processor
// (getCpuCount), each mapped on a ReplaceColorsInImageThread.
void replaceColorsInImage (SxImageRgbaBytes* picture, SxPalette& palette, bool sortByLuminance);

// Rows [first, end) of view index of count views of a picture height rows high: view i
// starts at trunc(height x i / count), so two views split at height / 2.
struct PaletteViewRows
{
    int first = 0, end = 0;
};
PaletteViewRows paletteViewRows (int height, int count, int index) noexcept;

// Maps a view (not owned) to a palette (not owned, not written) without sorting.
class ReplaceColorsInImageThread : public juce::Thread
{
public:
    ReplaceColorsInImageThread (SxImageRgbaBytes* viewToMap, const SxPalette& paletteToUse);
    void run() override;

private:
    SxImageRgbaBytes* view;
    const SxPalette& palette;
};

// Every pixel's colour moves to its nearest point on the palette's path
// (findNearestColour), then each of red, green, blue (in that order) to
// trunc(c + (r - 0.5) x 3) with r = randomFloat(), clamped. Alpha stays.
void mapToNearestColourJittered (SxImageRgbaBytes* picture, const SxPalette& palette);

// A five-colour gradient map indexed by the picture's sharpened grey, with
// 255 / (list size - 1) steps a segment. Fewer than five colours (or so many that a
// segment has no step) leave the picture; only the first five are read.
void gradientMap (SxImageRgbaBytes* picture, const SxPalette& colours);

// The list's hue at the smallest circular distance (the first of equal ones); the hue
// itself for an empty list.
int nearestHue (const std::vector<int>& hues, int hue) noexcept;

// Every pixel's HSV hue becomes the nearest hue of the list (of the palette's colours);
// alpha stays. An empty list leaves the picture.
void snapHuesToList (const std::vector<int>& hues, SxImageRgbaBytes* picture);
void snapHuesToPalette (const SxPalette& palette, SxImageRgbaBytes* picture);

// Grows a selection in the mask (same size as the picture) from the seed pixel over
// connected pixels whose closeness to the seed's colour,
// trunc(255 - 255 sqrt(sum over A, R, G, B of ((v - seed) / tolerance)²)), is above the
// mask's byte; each such pixel gets that closeness. A seed outside the picture selects
// nothing; at most 99999 positions are taken from the fill's stack.
void softColourFloodSelect (const SxImageRgbaBytes* picture,
                            SxImageAlphaByte* mask,
                            float seedX,
                            float seedY,
                            int toleranceRed,
                            int toleranceGreen,
                            int toleranceBlue,
                            int toleranceAlpha);

} // namespace corvane

#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <vector>

// Colour reduction through libimagequant, and per-channel posterizing to optimally placed
// levels. The caller's pictures keep their A, R, G, B byte order on every path: the
// library reads converted rows, and a failed palette search leaves the picture as it was.
namespace corvane
{
// Palette entries have alpha 255 and the colour in R, G, B, in the quantiser's order.
using SxColourPalette = std::vector<SxRgbaPixel>;

// Pictures 500 pixels or more on a side give their palette from a 250 x 250 sample.
constexpr int quantiserSampleThreshold = 500;
constexpr int quantiserSampleSide = 250;

// Reduces the picture to at most colourCount (2 .. 256) colours and returns the palette;
// alpha stays. With an index picture of the same size, each pixel's palette index is
// stored there. An empty palette means the search failed and nothing changed.
SxColourPalette quantizeImageColors (SxImageRgbaBytes* picture, int colourCount, bool dither, SxImageAlphaByte* indexPicture = nullptr);

// The same with the palette searched on paletteSource.
SxColourPalette quantizeImageColorsFrom (SxImageRgbaBytes* picture, int colourCount, bool dither, const SxImageRgbaBytes* paletteSource);

// The palette only (nearest-neighbour sample, no dithering); speed 1 .. 10.
SxColourPalette computePalette (const SxImageRgbaBytes* picture, int colourCount, int speed);

// Every pixel takes the nearest palette colour (the first 256 entries); alpha stays.
void remapToPalette (SxImageRgbaBytes* picture, const SxColourPalette& palette, bool dither);

// The mask reduced to at most colourCount grey levels.
void quantizeMask (SxImageAlphaByte* mask, int colourCount, bool dither);

// Maps every byte, alpha included, to one of levelCount levels placed by Lloyd iteration
// in gamma-2.2 light (0 and 255 are always levels). With dither, the two checkerboard
// classes of pixels lean to opposite neighbouring levels. A pixel whose alpha maps to 0
// becomes transparent black.
void posterizeOptimal (SxImageRgbaBytes* picture, int levelCount, bool dither);

// What the last quantiser call on this thread did, for checks while one of these lives:
// the size of the picture the palette was searched on, and whether to make the library
// abort its search (as a caller's cancelled progress would).
struct ScopedQuantiserProbe
{
    ScopedQuantiserProbe() noexcept;
    ~ScopedQuantiserProbe();
    ScopedQuantiserProbe (const ScopedQuantiserProbe&) = delete;
    ScopedQuantiserProbe& operator= (const ScopedQuantiserProbe&) = delete;

    int sampleWidth = 0, sampleHeight = 0;
    bool abortSearch = false;

private:
    ScopedQuantiserProbe* previous;
};

} // namespace corvane

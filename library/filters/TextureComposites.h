#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <juce_core/juce_core.h>

// Picture-level steps for painterly and paper looks: placing a picture or a tinted mask
// into a rectangle, scattering pixels, pushing pixels along a texture, a paper-fibre
// overlay, a band-pass edge mask, a square median of the colours and a four-way ramp.
namespace corvane
{
// Source-over of the source, resized to width x height when needed, into the rectangle
// at (x, y); the rectangle is clipped to the target.
void compositeImageAt (SxImageRgbaBytes* target, const SxImageRgbaBytes* source, int width, int height, float x, float y);
// The colour, its alpha scaled by the mask (resized when needed), over the rectangle.
void tintThroughMaskAt (SxImageRgbaBytes* target, const SxImageAlphaByte* mask, SxRgbaPixel colour, int width, int height, float x, float y);

// Every pixel moved to a random spot within distance / 2 in each direction, in row
// order; when source and target are one picture, later pixels read moved ones. The
// generator is local to the call, seeded with seed.
void scatterPixelsRgba (const SxImageRgbaBytes* source, SxImageRgbaBytes* target, float distance, int seed);
void scatterPixelsAlpha (const SxImageAlphaByte* source, SxImageAlphaByte* target, float distance, int seed);

// Every pixel written amount x c away in the direction 2 pi c, c the tiled texture
// (scaled by scale, at least 1 x 1) at that pixel.
void displaceByTexture (const SxImageRgbaBytes* source, SxImageRgbaBytes* target, const SxImageAlphaByte* texture, float scale, float amount);
// The displacement by the content pack's canvas texture, then a colour median. Without
// the texture the target gets a copy of the source and the median still runs.
void canvasOilEffect (const SxImageRgbaBytes* source, SxImageRgbaBytes* target, float strength);

// The fibre tone curve: a ramp to 193 below 20, falling to 128 at 50 and 128 above.
void applyFibersToneCurve (SxImageAlphaByte* mask);
// The tone curve, the pack's fibre texture over it (skipped when the pack lacks it),
// then the gain.
void fibersTexture (SxImageAlphaByte* mask, const juce::String& packName, float gain);

namespace detail
{
    // Step two of fibersTexture with the texture given (none skips it), then the gain.
    void applyFibersTexture (SxImageAlphaByte* mask, const SxImageAlphaByte* texture, float gain);
} // namespace detail

// The less-blurred minus the more-blurred mask (0 when negative), stretched so that the
// largest value is 255.
void differenceOfBlursMask (const SxImageAlphaByte* mask, SxImageAlphaByte* target, float radius);

// The median of red, green and blue over a square of side 2 round(radius) + 1, alpha
// kept; a copy for radius 0 or when three radii exceed a side.
void medianFilterRgbaSquare (const SxImageRgbaBytes* source, SxImageRgbaBytes* target, float radius);

// As the mask rises, picture 0, then 3, then 2, then 1; the result replaces picture 0.
void blendFourByMask (SxImageRgbaBytes* picture0, const SxImageRgbaBytes* picture1, const SxImageRgbaBytes* picture2, const SxImageRgbaBytes* picture3, const SxImageAlphaByte* mask);

} // namespace corvane

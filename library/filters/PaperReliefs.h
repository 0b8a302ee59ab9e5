#pragma once

#include "image/SxImageRgbaBytes.h"

#include <juce_core/juce_core.h>

// Paper reliefs: two grey paper textures of a content pack, picked by the seed and
// mixed, light the picture as a relief. A pair with one item missing uses the other;
// with both missing the picture is left as it is.
namespace corvane
{
// Items stem + first and stem + second (each 1 .. 4; second differs from first unless
// its one redraw repeats it), mixed by blend: drawn from a generator of the call's own,
// seeded as seedSharedRandom seeds the shared one.
struct PaperTextureChoice
{
    int first = 1, second = 1;
    float blend = 0.0f;
};
PaperTextureChoice choosePaperTextures (int seed);

// The top-left part (scale, at most 1, of each side) of the two textures stretched over
// the picture, depth strength x 45 + 10.
void applyPaperRelief (SxImageRgbaBytes* picture, int seed, float strength, const juce::String& packName, const juce::String& itemStem, float scale);

// The picture's own sharpened inverted grey mixed with two "Gouche" textures (0.35 of
// them with keepDetail, else 0.65), depth (strength x 45 + 15) x amount.
void applyGouacheRelief (SxImageRgbaBytes* picture, int seed, float strength, float amount, const juce::String& packName, bool keepDetail, float scale);

// Two whole "Realism-" textures resized to the picture, depth strength x 50 x amount.
void applyRealismRelief (SxImageRgbaBytes* picture, int seed, float strength, float amount, const juce::String& packName);

} // namespace corvane

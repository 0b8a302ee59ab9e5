#pragma once

#include "effects/BlackWhiteParameters.h"

namespace corvane::test
{
// Settings under which a black-and-white effect runs every pass: contrast (unsharp
// masks, the local contrast of the Corvane effect), toning, spotlights, grain, and
// softening (blur below 0) or sharpening.
inline BlackWhiteParameters everyPass (float blur)
{
    BlackWhiteParameters p;
    p.toneColor = { 255, 112, 84, 40 };
    p.toneColorStrength = 0.3f;
    p.grainFileName = "Grain-01";
    p.grainStrength = 0.3f;
    p.redColorOutsideStrength = 0.4f;
    p.greenColorOutsideStrength = 0.45f;
    p.blueColorOutsideStrength = 0.15f;
    p.saturationOutsideStrength = 1.0f;
    p.contrastOutsideStrength = 0.6f;
    p.brightnessOutsideStrength = 0.8f;
    p.blurOutsideStrength = blur;
    p.brightnessStrength = 0.1f;
    return p;
}
} // namespace corvane::test

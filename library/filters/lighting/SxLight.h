#pragma once

#include "image/SxRgbaPixel.h"
#include "library/filters/geometry/SxVector3.h"

#include <juce_core/juce_core.h>

class SxPropertySet;

// One light of the three-dimensional shading: where it stands (azimuth in whole
// turns, elevation 0 at the horizon to 1 straight above), its colour (alpha is the
// intensity) and the look of the shadow it casts. The direction is derived from the
// angles and the elevation range.
class SxLight
{
public:
    // Selects the constructor that takes degrees.
    struct Degrees
    {
    };

    // Azimuth -0.375, elevation 0.5, white with alpha 127.
    SxLight();
    // Copies every field but selected: a copy is unselected.
    SxLight (const SxLight& other);
    SxLight& operator= (const SxLight&) = default;
    SxLight (float azimuthTurns, float elevationToUse, SxRgbaPixel colour);
    // Azimuth (angle - 90) / 360 and elevation elevationDegrees / 360 (so 90 degrees
    // becomes 0.25), as the texture relief passes them.
    SxLight (Degrees, double angleDegrees, double elevationDegrees, SxRgbaPixel colour);
    virtual ~SxLight() = default;

    // A nested set stored as XML under the key.
    virtual void saveToPropertySet (SxPropertySet& target, const juce::String& key) const;
    // Nothing changes when the key holds nothing; otherwise a missing or non-finite
    // value reads as 0 (the upper modifier as 1), colour bytes keep the low eight bits
    // of the stored whole number, and the direction is recomputed. shadingColor stays.
    virtual void loadFromPropertySet (const SxPropertySet& source, const juce::String& key);

    // normalise (cos a cos e, sin a cos e, sin e), a = 2 pi azimuth, e the elevation
    // within the modifiers' range times pi / 2.
    void updateDirection() noexcept;

    int lightType = 0; // 0 directional, 1 spot
    float azimuth = -0.375f;
    float elevation = 0.5f;
    SxRgbaPixel lightColor { 127, 255, 255, 255 };
    float lightStrength = 0.5f;
    SxRgbaPixel shadowColor { 255, 0, 0, 0 };
    float shadowStrength = 0.6f;
    float shadowHeight = 10.0f;
    float shadowRadius = 10.0f;
    float featherDistance = 0.375f;
    SxVector3 direction;
    float shadingColor[4] = { 0.0f, 0.0f, 0.0f, 0.0f }; // intensity, red, green, blue
    bool selected = false;
    float lightElevationLowerModifier = 0.0f;
    float lightElevationUpperModifier = 1.0f;
};

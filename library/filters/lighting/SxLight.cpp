/*
 * Holds a light's settings together with a unit direction vector derived from them. Azimuth,
 * elevation and the two elevation modifiers determine the vector, so updateDirection has to run
 * after any of them changes, as the constructors and the loader do. Saving packs the settings into
 * a nested property set stored as XML under one key, and loading reads the same names back and
 * derives the direction anew.
 */
#include "library/filters/lighting/SxLight.h"

#include "library/filters/geometry/StoredNumbers.h"

#include <cmath>
#include <numbers>

SxLight::SxLight()
{
    updateDirection();
}

// The copy starts unselected whatever the source was. The direction is taken over as it stands,
// not computed again.
SxLight::SxLight (const SxLight& other)
    : lightType (other.lightType),
      azimuth (other.azimuth),
      elevation (other.elevation),
      lightColor (other.lightColor),
      lightStrength (other.lightStrength),
      shadowColor (other.shadowColor),
      shadowStrength (other.shadowStrength),
      shadowHeight (other.shadowHeight),
      shadowRadius (other.shadowRadius),
      featherDistance (other.featherDistance),
      direction (other.direction),
      selected (false),
      lightElevationLowerModifier (other.lightElevationLowerModifier),
      lightElevationUpperModifier (other.lightElevationUpperModifier)
{
    std::copy (std::begin (other.shadingColor), std::end (other.shadingColor), shadingColor);
}

SxLight::SxLight (float azimuthTurns, float elevationToUse, SxRgbaPixel colour)
    : azimuth (azimuthTurns), elevation (elevationToUse), lightColor (colour)
{
    updateDirection();
}

// Turns degrees into fractions of a full circle, with the angle shifted by a quarter: 90 degrees
// becomes azimuth 0, and 0 degrees becomes -0.25.
SxLight::SxLight (Degrees, double angleDegrees, double elevationDegrees, SxRgbaPixel colour)
    : SxLight ((float) ((angleDegrees - 90.0) / 360.0), (float) (elevationDegrees / 360.0), colour)
{
}

// Elevation 0 to 1 runs between the two modifiers, which are fractions of a right angle. With
// modifiers 0 and 1, elevation 0.5 and azimuth 0, e is 45 degrees and the direction is about
// (0.707, 0, 0.707).
void SxLight::updateDirection() noexcept
{
    const double lower = lightElevationLowerModifier, upper = lightElevationUpperModifier;
    const double e = ((upper - lower) * (double) elevation + lower) * std::numbers::pi / 2.0;
    const double a = 2.0 * std::numbers::pi * (double) azimuth;

    direction.x = (float) (std::cos (a) * std::cos (e));
    direction.y = (float) (std::sin (a) * std::cos (e));
    direction.z = (float) std::sin (e);
    direction.normalize();
}

// The direction is not written, since loading computes it. Names here must match those in
// loadFromPropertySet, where a missing number silently becomes its default.
void SxLight::saveToPropertySet (SxPropertySet& target, const juce::String& key) const
{
    SxPropertySet nested;
    const auto writeColour = [&nested] (const juce::String& prefix, SxRgbaPixel c)
    {
        nested.setFloat (prefix + ".red", (float) c.r);
        nested.setFloat (prefix + ".green", (float) c.g);
        nested.setFloat (prefix + ".blue", (float) c.b);
        nested.setFloat (prefix + ".alpha", (float) c.a);
    };

    nested.setInt ("lightType", lightType);
    nested.setFloat ("lightDirection.azimuth", azimuth);
    nested.setFloat ("lightDirection.elevation", elevation);
    writeColour ("lightColor", lightColor);
    nested.setFloat ("lightStrength", lightStrength);
    writeColour ("shadowColor", shadowColor);
    nested.setFloat ("shadowStrength", shadowStrength);
    nested.setFloat ("shadowHeight", shadowHeight);
    nested.setFloat ("shadowRadius", shadowRadius);
    nested.setFloat ("featherDistance", featherDistance);
    nested.setInt ("selected", selected ? 1 : 0);
    nested.setFloat ("lightElevationLowerModifier", lightElevationLowerModifier);
    nested.setFloat ("lightElevationUpperModifier", lightElevationUpperModifier);
    target.setValue (key, nested.toXml().get());
}

void SxLight::loadFromPropertySet (const SxPropertySet& source, const juce::String& key)
{
    auto xml = source.getXmlValue (key);
    // Without a stored entry the light keeps its present settings, direction included.
    if (xml == nullptr)
        return;

    SxPropertySet nested;
    nested.fromXml (xml.get());

    const auto number = [&nested] (const juce::String& name, float defaultValue = 0.0f)
    { return corvane::readStoredFloat (nested, name, defaultValue); };
    // Truncates and keeps the low eight bits, so an out-of-range number wraps instead of clamping:
    // 256 becomes 0.
    const auto byte = [&number] (const juce::String& name)
    { return (std::uint8_t) (corvane::loops::truncSaturated (number (name)) & 0xff); };
    // The pixel constructor takes alpha first.
    const auto readColour = [&byte] (const juce::String& prefix)
    { return SxRgbaPixel (byte (prefix + ".alpha"), byte (prefix + ".red"), byte (prefix + ".green"), byte (prefix + ".blue")); };

    lightType = corvane::readStoredWhole (nested, "lightType", 0);
    azimuth = number ("lightDirection.azimuth");
    elevation = number ("lightDirection.elevation");
    lightColor = readColour ("lightColor");
    lightStrength = number ("lightStrength");
    shadowColor = readColour ("shadowColor");
    shadowStrength = number ("shadowStrength");
    shadowHeight = number ("shadowHeight");
    shadowRadius = number ("shadowRadius");
    featherDistance = number ("featherDistance");
    selected = corvane::readStoredWhole (nested, "selected", 0) != 0;
    lightElevationLowerModifier = number ("lightElevationLowerModifier");
    // Defaults to 1, unlike the other numbers: with 0 for both modifiers every elevation would
    // give a flat light.
    lightElevationUpperModifier = number ("lightElevationUpperModifier", 1.0f);
    // Must stay last, because it needs the azimuth, the elevation and both modifiers just read.
    updateDirection();
}

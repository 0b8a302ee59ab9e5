/*
 * Keeps the light list and surface options of a shading, stores them as nested XML and turns them
 * into the factors that shading multiplies by. prepareLights writes direction and shadingColor
 * into the lights and the ambient terms and exposure into the shading; shadeFlatPixel then only
 * reads them. Those prepared values go stale when a light, the ambient colour or the picture
 * changes, so prepareLights has to run again before the next shading. The list owns its lights,
 * and pointers handed out by getLight or addLight end with clearing, loading or assignment.
 */
#include "library/filters/lighting/SxShading.h"

#include "image/PixelRules.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxPropertySet.h"
#include "image/SxStroke.h"
#include "library/filters/geometry/StoredNumbers.h"
#include "library/filters/lighting/LightingMath.h"
#include "library/filters/lighting/SxMaterial.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
using corvane::lighting::storedPi;

// The low eight bits of a stored number truncated toward zero; damaged values read as 0.
std::uint8_t storedByte (const SxPropertySet& set, const juce::String& key)
{
    const double v = set.containsKey (key) ? set.getDoubleValue (key, 0.0) : 0.0;
    if (! std::isfinite (v))
        return 0;

    // The clamp comes before the cast because converting an out-of-range double to an integer is
    // undefined. 300 gives 44 and -1 gives 255.
    return (std::uint8_t) ((std::int64_t) std::clamp (v, -2147483648.0, 2147483647.0) & 0xff);
}

std::uint8_t toByte (float v) noexcept
{
    return corvane::lighting::unitToByte (v);
}
} // namespace

SxShading::SxShading()
{
    auto light = std::make_unique<SxLight> (-0.375f, 0.5f, SxRgbaPixel (127, 255, 255, 255));
    light->selected = true;
    lights.push_back (std::move (light));
}

SxShading::SxShading (const SxShading& other)
{
    copyParametersFrom (other);
    lights.reserve (other.lights.size());

    for (const auto& light : other.lights)
        lights.push_back (std::make_unique<SxLight> (*light));
}

SxShading& SxShading::operator= (const SxShading& other)
{
    // Copies first, so that assigning a shading to itself keeps its lights.
    std::vector<std::unique_ptr<SxLight>> copies;
    copies.reserve (other.lights.size());

    for (const auto& light : other.lights)
        copies.push_back (std::make_unique<SxLight> (*light));

    // Up to here this shading is untouched, so a failed allocation above leaves it as it was.
    // After the swap the old lights are destroyed together with copies.
    copyParametersFrom (other);
    lights.swap (copies);
    return *this;
}

// Leaves out ambientShadingColor and exposureScale, so the destination needs prepareLights before
// it shades.
void SxShading::copyParametersFrom (const SxShading& other) noexcept
{
    ambientLight = other.ambientLight;
    caustic = other.caustic;
    highlightWidth = other.highlightWidth;
    edgeIlliminate = other.edgeIlliminate;
    reliefStrength = other.reliefStrength;
    pictureScale = other.pictureScale;
    pictureSize = other.pictureSize;
    illuminateAsTranslucent = other.illuminateAsTranslucent;
    surfaceColor = other.surfaceColor;
    useSurfaceColor = other.useSurfaceColor;
    normalFlatness = other.normalFlatness;
}

SxLight* SxShading::getLight (int index) const noexcept
{
    return index >= 0 && index < getNumLights() ? lights[(std::size_t) index].get() : nullptr;
}

// The pointer must not be null: copying, saving and preparing dereference the entries unchecked.
SxLight* SxShading::addLight (std::unique_ptr<SxLight> light)
{
    lights.push_back (std::move (light));
    return lights.back().get();
}

// The relief strength and the surface colour settings are not written, so a later load leaves them
// as they are.
void SxShading::saveToPropertySet (SxPropertySet& target, const juce::String& key) const
{
    SxPropertySet nested;
    nested.setFloat ("ambientLight.red", (float) ambientLight.r);
    nested.setFloat ("ambientLight.green", (float) ambientLight.g);
    nested.setFloat ("ambientLight.blue", (float) ambientLight.b);
    nested.setFloat ("ambientLight.alpha", (float) ambientLight.a);
    nested.setFloat ("caustic", caustic);
    nested.setFloat ("highlightWidth", highlightWidth);
    nested.setBool ("edgeIlliminate", edgeIlliminate);
    nested.setBool ("illuminateAsTranslucent", illuminateAsTranslucent);
    nested.setInt ("lightCount", getNumLights());

    for (int i = 0; i < getNumLights(); ++i)
        lights[(std::size_t) i]->saveToPropertySet (nested, "light" + juce::String (i));

    target.setValue (key, nested.toXml().get());
}

void SxShading::loadFromPropertySet (const SxPropertySet& source, const juce::String& key)
{
    auto xml = source.getXmlValue (key);
    if (xml == nullptr)
        return;

    SxPropertySet nested;
    nested.fromXml (xml.get());

    ambientLight = SxRgbaPixel (storedByte (nested, "ambientLight.alpha"),
                                storedByte (nested, "ambientLight.red"),
                                storedByte (nested, "ambientLight.green"),
                                storedByte (nested, "ambientLight.blue"));
    // A missing entry sets 0 instead of keeping the current value: without a stored highlightWidth
    // the result is 0, not the initial 0.25.
    caustic = corvane::readStoredFloat (nested, "caustic", 0.0f);
    highlightWidth = corvane::readStoredFloat (nested, "highlightWidth", 0.0f);
    edgeIlliminate = corvane::readStoredWhole (nested, "edgeIlliminate", 0) != 0;
    illuminateAsTranslucent = corvane::readStoredWhole (nested, "illuminateAsTranslucent", 0) != 0;
    const int lightCount = corvane::readStoredWhole (nested, "lightCount", 0);

    clearLights();

    // A damaged count cannot run past the lights actually stored.
    for (int i = 0; i < lightCount; ++i)
    {
        const auto lightKey = "light" + juce::String (i);
        if (! nested.containsKey (lightKey))
            break;

        auto light = std::make_unique<SxLight>();
        light->loadFromPropertySet (nested, lightKey);
        lights.push_back (std::move (light));
    }
}

void SxShading::prepareLights (const SxImageRgbaBytes* picture, const SxMaterial&, bool normaliseExposure)
{
    for (auto& light : lights)
    {
        const double lower = light->lightElevationLowerModifier, upper = light->lightElevationUpperModifier;
        // With modifiers 0 and 1, elevation 0.5 gives 45 degrees; azimuth -0.375 gives -135
        // degrees, so the direction is about (-0.5, -0.5, 0.707). It has length 1 by construction
        // and needs no normalising.
        const double e = (upper - lower) * ((double) light->elevation * storedPi * 0.5) + lower;
        const double a = 2.0 * storedPi * (double) light->azimuth;
        light->direction = { (float) (std::cos (a) * std::cos (e)), (float) (std::sin (a) * std::cos (e)), (float) std::sin (e) };

        auto* c = light->shadingColor;
        c[0] = (float) light->lightColor.a / 255.0f * light->lightStrength;
        c[1] = (float) light->lightColor.r / 255.0f;
        c[2] = (float) light->lightColor.g / 255.0f;
        c[3] = (float) light->lightColor.b / 255.0f;

        if (light->lightType == 0)
        {
            // A directional light's strength enters its intensity twice, here and in c[0] above:
            // strength 0.5 with alpha 127 gives 0.249 x 0.667, about 0.166, while a white colour
            // channel becomes 0.667.
            const float v = light->lightStrength / 0.75f;
            for (int i = 0; i < 4; ++i)
                c[i] *= v;
        }
        else
        {
            c[0] *= 0.7f;
        }
    }

    const float ambient = (float) ambientLight.a / 255.0f;
    ambientShadingColor[0] = ambient;
    ambientShadingColor[1] = (float) ambientLight.r / 255.0f * ambient;
    ambientShadingColor[2] = (float) ambientLight.g / 255.0f * ambient;
    ambientShadingColor[3] = (float) ambientLight.b / 255.0f * ambient;

    exposureScale = 1.0f;

    if (normaliseExposure)
    {
        // Shades a mid-dark grey facing the viewer, which needs the light and ambient terms
        // computed above. The default light and ambient turn 64 into about 62, so the scale
        // becomes about 1.03. Spot lights do not count, as shadeFlatPixel skips them.
        SxRgbaPixel reference (255, 64, 64, 64);
        shadeFlatPixel (reference, { 0.0f, 0.0f, 1.0f });
        const int mean = ((int) reference.r + (int) reference.g + (int) reference.b) / 3;

        // A black reference gives nothing to normalise against.
        if (mean > 0)
            exposureScale = 64.0f / (float) mean;
    }

    const int w = picture != nullptr ? picture->getWidth() : 0, h = picture != nullptr ? picture->getHeight() : 0;
    pictureScale = (float) std::max (w, h) / 1024.0f;
    // A picture 2048 pixels on its longer side has scale 2 and, at relief strength 1, flatness
    // 0.1. A finite result needs a non-empty picture and a non-zero relief strength.
    normalFlatness = 0.2f / pictureScale / reliefStrength;
    pictureSize = SxPathPoint ((float) w, (float) h, 1.0f);
}

// The normal has to be of unit length, since the dot product is used directly as the cosine.
// Lights behind the surface add nothing rather than darkening it. The light sums replace the
// colour but are added to the alpha.
void SxShading::shadeFlatPixel (SxRgbaPixel& pixel, SxVector3 normal) const noexcept
{
    const float r = (float) pixel.r / 255.0f, g = (float) pixel.g / 255.0f, b = (float) pixel.b / 255.0f, a = (float) pixel.a / 255.0f;
    float sumR = ambientShadingColor[1] * r, sumG = ambientShadingColor[2] * g, sumB = ambientShadingColor[3] * b, sumA = ambientShadingColor[0] * a;

    for (const auto& light : lights)
    {
        if (light->lightType != 0)
            continue;

        const auto& l = light->direction;
        const float d = l.x * normal.x + l.y * normal.y + l.z * normal.z;

        if (d > 0.0f)
        {
            const auto* c = light->shadingColor;
            sumR += c[1] * r * d;
            sumG += c[2] * g * d;
            sumB += c[3] * b * d;
            sumA += c[0] * a * d;
        }
    }

    pixel = SxRgbaPixel (toByte (a + sumA), toByte (sumR), toByte (sumG), toByte (sumB));
}

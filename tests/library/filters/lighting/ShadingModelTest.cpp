/*
 * Checks the lighting model on small hand-calculated cases: values derived from material and
 * picture size, shading of a flat pixel, storage in a property set, copying, and texture height.
 * The shading tests follow one path: set up the lights, call prepareLights with a picture and a
 * material, then read the derived fields or shade a pixel. After a light is changed, its derived
 * colour is read again only once prepareLights has run again. The storage tests keep a whole
 * shading as XML nested under one key, which two helpers unpack and build.
 */
#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxPropertySet.h"
#include "library/filters/lighting/SxHeightField.h"
#include "library/filters/lighting/SxMaterial.h"
#include "library/filters/lighting/SxShading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
SxPropertySet nestedSetOf (const SxPropertySet& outer, const juce::String& key)
{
    SxPropertySet nested;
    // The local keeps the parsed XML element alive while fromXml reads it through the raw pointer.
    auto xml = outer.getXmlValue (key);
    nested.fromXml (xml.get());
    return nested;
}

// Inverse of nestedSetOf: puts a hand-made inner set where loadFromPropertySet looks for it, so a
// test can feed it values that saving would not produce.
SxPropertySet wrap (const SxPropertySet& nested, const juce::String& key)
{
    SxPropertySet outer;
    outer.setValue (key, nested.toXml().get());
    return outer;
}
} // namespace

TEST (SxShading, DefaultsAndMaterialDerivedTerms)
{
    const SxShading shading;
    ASSERT_EQ (shading.getNumLights(), 1);
    EXPECT_TRUE (shading.getLight (0)->selected);
    EXPECT_FLOAT_EQ (shading.getLight (0)->azimuth, -0.375f);
    EXPECT_FLOAT_EQ (shading.getLight (0)->elevation, 0.5f);
    EXPECT_FALSE (shading.edgeIlliminate);

    SxMaterial material;
    SxHeightField field (2048, 100);
    // The 2048 x 100 field gives a materialScale of 2. Passing null for the field further down
    // puts the scale back to 1.
    material.setHeightField (&field, false);
    EXPECT_FLOAT_EQ (material.specularExponent, 6.25f);
    EXPECT_FLOAT_EQ (material.specularScale, 1.5f);
    EXPECT_FLOAT_EQ (material.materialScale, 2.0f);
    material.setHeightField (nullptr, true);
    EXPECT_FLOAT_EQ (material.materialScale, 1.0f);
    EXPECT_TRUE (material.unitTextureDepth);
}

TEST (SxShading, PrepareLightsWithTheDefaultLight)
{
    SxShading shading;
    const SxMaterial material;
    SxImageRgbaBytes picture (2048, 512);
    shading.prepareLights (&picture, material, false);

    const auto* light = shading.getLight (0);
    // A directional light's alpha is 127/255 x 0.5 x 2/3 = 0.166013. Its white colour bytes take
    // the same 2/3, giving 0.666667.
    EXPECT_NEAR (light->shadingColor[0], 0.166013f, 1.0e-6f);
    for (int i = 1; i < 4; ++i)
        EXPECT_NEAR (light->shadingColor[i], 0.666667f, 1.0e-6f);

    EXPECT_NEAR (shading.ambientShadingColor[0], 0.498039f, 1.0e-6f);
    // Azimuth -0.375 acts as a fraction of a full turn (-135 degrees) and elevation 0.5 as half a
    // right angle (45 degrees). So x and y are -0.7071 x 0.7071 = -0.5, and z is sin 45 = 0.7071.
    EXPECT_NEAR (light->direction.x, -0.5f, 1.0e-6f);
    EXPECT_NEAR (light->direction.y, -0.5f, 1.0e-6f);
    EXPECT_NEAR (light->direction.z, 0.707107f, 1.0e-6f);
    EXPECT_EQ (shading.exposureScale, 1.0f);
    EXPECT_FLOAT_EQ (shading.pictureScale, 2.0f);
    EXPECT_FLOAT_EQ (shading.normalFlatness, 0.1f);
    EXPECT_EQ (shading.pictureSize.x, 2048.0f);
    EXPECT_EQ (shading.pictureSize.y, 512.0f);

    shading.prepareLights (&picture, material, true);
    EXPECT_NEAR (shading.exposureScale, 64.0f / 62.0f, 1.0e-6f);

    // A spot light keeps its colour and gets 0.7 of the intensity.
    shading.getLight (0)->lightType = 1;
    // shadingColor is computed here from lightType, so the new type has no effect on it until the
    // lights are prepared again.
    shading.prepareLights (&picture, material, false);
    EXPECT_NEAR (shading.getLight (0)->shadingColor[0], 127.0f / 255.0f * 0.5f * 0.7f, 1.0e-6f);
    EXPECT_FLOAT_EQ (shading.getLight (0)->shadingColor[1], 1.0f);
}

TEST (SxShading, BlackReferenceKeepsExposureAtOne)
{
    SxShading shading;
    shading.ambientLight = SxRgbaPixel (0, 0, 0, 0);
    shading.getLight (0)->lightColor = SxRgbaPixel (0, 0, 0, 0);
    SxImageRgbaBytes picture (8, 8);
    // With ambient and light both zero there is no brightness to scale by, so the exposure must
    // stay at 1 even though the last argument asks for it.
    shading.prepareLights (&picture, SxMaterial(), true);
    EXPECT_EQ (shading.exposureScale, 1.0f);
}

TEST (SxShading, ShadeFlatPixelAddsDirectionalLightsOnly)
{
    SxShading shading;
    // Elevation 1 puts the light straight overhead, so a normal of (0, 0, 1) receives its full
    // 0.667.
    shading.getLight (0)->elevation = 1.0f;
    // A white spot overhead would push the result far above 149 if shadeFlatPixel counted it.
    auto spot = std::make_unique<SxLight> (0.0f, 1.0f, SxRgbaPixel (255, 255, 255, 255));
    spot->lightType = 1;
    shading.addLight (std::move (spot));
    SxImageRgbaBytes picture (8, 8);
    shading.prepareLights (&picture, SxMaterial(), false);

    SxRgbaPixel p (200, 128, 128, 128);
    shading.shadeFlatPixel (p, { 0.0f, 0.0f, 1.0f });
    // 0.498 x 0.502 + 0.667 x 0.502 = 0.5848; alpha a + A clamps.
    EXPECT_EQ (p.r, 149);
    EXPECT_EQ (p.a, 255);
}

TEST (SxShading, ThreeLightsRoundTripThroughThePropertySet)
{
    SxShading shading;
    // A new shading already holds one light, so the list is emptied to make the saved count
    // exactly three.
    shading.clearLights();
    shading.ambientLight = SxRgbaPixel (10, 20, 30, 40);
    shading.caustic = 0.5f;
    shading.highlightWidth = 0.75f;
    shading.edgeIlliminate = true;
    shading.illuminateAsTranslucent = true;

    for (int i = 0; i < 3; ++i)
    {
        // Azimuth, elevation and red all depend on i, so lights restored in the wrong order would
        // show up below.
        auto light = std::make_unique<SxLight> (0.1f * (float) i, 0.2f + 0.1f * (float) i, SxRgbaPixel (100, (std::uint8_t) (i * 50), 2, 3));
        light->selected = i == 1;
        shading.addLight (std::move (light));
    }

    SxPropertySet set;
    shading.saveToPropertySet (set, "shading");
    const auto nested = nestedSetOf (set, "shading");
    EXPECT_EQ (nested.getIntValue ("lightCount", 0), 3);
    for (const auto* key : { "light0", "light1", "light2" })
        EXPECT_TRUE (nested.containsKey (key)) << key;
    EXPECT_FALSE (nested.containsKey ("light3"));
    EXPECT_FLOAT_EQ ((float) nested.getDoubleValue ("ambientLight.red", 0.0), 20.0f);

    // This one starts with its own default light. Ending at three lights shows that loading
    // replaces the list; appending would give four.
    SxShading loaded;
    loaded.loadFromPropertySet (set, "shading");
    EXPECT_EQ (loaded.ambientLight, shading.ambientLight);
    EXPECT_FLOAT_EQ (loaded.caustic, 0.5f);
    EXPECT_FLOAT_EQ (loaded.highlightWidth, 0.75f);
    EXPECT_TRUE (loaded.edgeIlliminate);
    EXPECT_TRUE (loaded.illuminateAsTranslucent);
    ASSERT_EQ (loaded.getNumLights(), 3);

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ (loaded.getLight (i)->azimuth, 0.1f * (float) i);
        EXPECT_EQ (loaded.getLight (i)->lightColor.r, i * 50);
        EXPECT_EQ (loaded.getLight (i)->selected, i == 1);
    }

    // A missing key changes nothing.
    loaded.loadFromPropertySet (SxPropertySet(), "shading");
    EXPECT_EQ (loaded.getNumLights(), 3);
}

TEST (SxShading, DamagedSetsLoadPromptly)
{
    SxPropertySet nested;
    // The count claims two billion lights while just two are stored. Loading must end with the
    // stored ones and not work through the claimed number.
    nested.setInt ("lightCount", 2000000000);
    SxLight().saveToPropertySet (nested, "light0");
    SxLight().saveToPropertySet (nested, "light1");
    nested.setValue ("ambientLight.red", juce::var ("nan"));
    nested.setValue ("ambientLight.green", juce::var ("inf"));
    nested.setFloat ("ambientLight.blue", 300.0f);
    nested.setFloat ("ambientLight.alpha", -1.0f);

    SxShading shading;
    shading.loadFromPropertySet (wrap (nested, "s"), "s");
    EXPECT_EQ (shading.getNumLights(), 2);
    // A shading's own first light starts out selected and a plain SxLight does not, so false here
    // means the stored light took its place.
    EXPECT_FALSE (shading.getLight (0)->selected);
    // In the order alpha, red, green, blue: -1 wraps to 255, nan and inf become 0, and 300 keeps
    // its low byte, 300 - 256 = 44.
    EXPECT_EQ (shading.ambientLight, SxRgbaPixel (255, 0, 0, 44));

    // A negative count leaves the list empty; a huge ambient value keeps the int's low bits.
    nested.setInt ("lightCount", -5);
    nested.setValue ("ambientLight.red", juce::var ("1e300"));
    shading.loadFromPropertySet (wrap (nested, "s"), "s");
    EXPECT_EQ (shading.getNumLights(), 0);
    // 255 is the low byte of the largest int, 2147483647, so 1e300 ends differently from inf,
    // which gave 0.
    EXPECT_EQ (shading.ambientLight.r, 255);
}

TEST (SxShading, CopiesOwnTheirLights)
{
    SxShading shading;
    shading.illuminateAsTranslucent = true;
    shading.addLight (std::make_unique<SxLight> (0.25f, 0.3f, SxRgbaPixel (1, 2, 3, 4)));

    SxShading copy (shading);
    EXPECT_TRUE (copy.illuminateAsTranslucent);
    ASSERT_EQ (copy.getNumLights(), 2);
    // Different addresses mean the copy has its own light objects, so changing or destroying one
    // shading leaves the other's lights alone.
    EXPECT_NE (copy.getLight (0), shading.getLight (0));
    // The source's first light is selected by default, so copying a shading drops the selection.
    EXPECT_FALSE (copy.getLight (0)->selected);
    EXPECT_FLOAT_EQ (copy.getLight (1)->azimuth, 0.25f);

    SxShading assigned;
    assigned = shading;
    ASSERT_EQ (assigned.getNumLights(), 2);
    EXPECT_NE (assigned.getLight (1), shading.getLight (1));

    auto& self = assigned;
    // Assigning to itself must not empty the list before reading from it: both lights and their
    // values have to survive.
    assigned = self;
    ASSERT_EQ (assigned.getNumLights(), 2);
    EXPECT_FLOAT_EQ (assigned.getLight (1)->elevation, 0.3f);
}

TEST (SxMaterial, TextureHeight)
{
    // The eight texels all differ (0, 60, 120, 180 in row 0 and 10 more in row 1), so a lookup of
    // the wrong texel changes the result.
    SxImageAlphaByte texture (4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            texture.setValue ((std::uint8_t) (x * 60 + y * 10), x, y);

    SxMaterial material;
    // Without a texture the height is 0 and not an error.
    EXPECT_EQ (material.textureHeightAt (1.0f, 1.0f, 8.0f, 8.0f), 0.0f);

    material.texture = &texture;
    // Stretched: picture x 4 of 8 reads texel 2.
    EXPECT_NEAR (material.textureHeightAt (4.0f, 0.0f, 8.0f, 4.0f), 1.35f * 0.03f * 120.0f * 0.3f * 0.1f, 1.0e-6f);
    material.unitTextureDepth = true;
    // unitTextureDepth drops the factor 1.35: texel value 120 gives 0.108 where it gave 0.1458
    // before.
    EXPECT_NEAR (material.textureHeightAt (4.0f, 0.0f, 8.0f, 4.0f), 0.03f * 120.0f * 0.3f * 0.1f, 1.0e-6f);

    // Tiled: one tile is textureScale x materialScale x textureWidth wide.
    material.tileTexture = true;
    const float tile = material.textureScale * material.materialScale * 4.0f;
    for (const float y : { 0.0f, 0.5f })
    {
        // Exactly one tile to the right must wrap to column 0, and one pixel further to the same
        // place as pixel 1.
        EXPECT_FLOAT_EQ (material.textureHeightAt (tile, y, 8.0f, 8.0f), material.textureHeightAt (0.0f, y, 8.0f, 8.0f));
        EXPECT_FLOAT_EQ (material.textureHeightAt (tile + 1.0f, y, 8.0f, 8.0f), material.textureHeightAt (1.0f, y, 8.0f, 8.0f));
    }

    // A zero scale must not turn into an undefined lookup.
    material.textureScale = 0.0f;
    EXPECT_TRUE (std::isfinite (material.textureHeightAt (3.0f, 1.0f, 8.0f, 8.0f)));
}

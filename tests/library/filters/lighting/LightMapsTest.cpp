/*
 * Checks the lighting of a relief in two stages: computeLightMaps turns a height field and one
 * light into a diffuse and a specular map, and applyLightMaps then lights a picture with them.
 * renderShadingMask is checked as the form that goes straight to grey bytes. In each test
 * prepareLights runs first. The expected numbers are worked out by hand from the default light,
 * which stands at 45 degrees.
 */
#include "LightingTestSupport.h"
#include "library/filters/lighting/SxMaterial.h"
#include "library/filters/lighting/SxShading.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corvane::test;

namespace
{
// Material and lights made ready for one relief. The field is held by reference and its address
// goes into the material, so it must be a named object that outlives this one.
struct Prepared
{
    explicit Prepared (const SxHeightField& f) : field (f), picture (f.getWidth(), f.getHeight())
    {
        material.setHeightField (&field, false);
        shading.prepareLights (&picture, material, false);
    }

    const SxHeightField& field;
    SxImageRgbaBytes picture;
    SxMaterial material;
    SxShading shading;
};
} // namespace

TEST (LightMaps, FlatReliefHoldsTheLightsHeight)
{
    const auto field = flatField (6, 4, 3.0f);
    Prepared p (field);
    SxHeightField diffuse (6, 4), specular (6, 4);
    // A value the flat relief cannot give, so a point that computeLightMaps skipped would fail
    // below.
    diffuse.fill (-9.0f);
    p.shading.computeLightMaps (&diffuse, &specular, &field, p.material, 0, SxPixelRect());

    // L to the power 6.25 times the factors: 0.1146 x 1.5 x 2 x 0.15 = 0.0516. L is the light's
    // height, sin (pi / 4), because a flat relief's normal points straight up.
    const float expectedSpecular = std::pow (0.707107f, 6.25f) * 1.5f * 2.0f * 0.15f;
    for (std::size_t i = 0; i < diffuse.getNumPoints(); ++i)
    {
        ASSERT_NEAR (diffuse.getData()[i], 0.707107f, 1.0e-5f);
        ASSERT_NEAR (specular.getData()[i], expectedSpecular, 1.0e-5f);
    }
}

TEST (LightMaps, FacesTurnedAwayGetAmbientOnly)
{
    // A steep ramp rising toward the default light's side faces away from it.
    SxHeightField field (8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            field.setValue (-100.0f * (float) (x + y), x, y);

    Prepared p (field);
    SxHeightField diffuse (8, 8), specular (8, 8);
    // Left, top, right, bottom. It sticks out on both sides and has to be clipped to columns 0 ..
    // 7; row 1 lies above it.
    const SxPixelRect rect (-3.0f, 2.0f, 100.0f, 5.0f);
    p.shading.computeLightMaps (&diffuse, &specular, &field, p.material, 0, rect);
    EXPECT_LT (diffuse.getValue (4, 4), 0.0f);
    EXPECT_EQ (specular.getValue (4, 4), 0.0f); // never NaN
    EXPECT_EQ (diffuse.getValue (4, 1), 0.0f); // outside the rectangle

    auto picture = filledPicture (8, 8, SxRgbaPixel (255, 200, 100, 50));
    // Alpha comes first in SxRgbaPixel. The products are cut, not rounded: 200 x 0.498 = 99.6
    // gives 99 and 50 x 0.498 = 24.9 gives 24.
    p.shading.applyLightMaps (picture.get(), &diffuse, &specular, 0, 1.0f, rect);
    // Ambient 0.498 of each byte; the alpha is not added to the input.
    EXPECT_EQ (picture->getPixel (4, 4), SxRgbaPixel (127, 99, 49, 24));
    EXPECT_EQ (picture->getPixel (4, 1), SxRgbaPixel (255, 200, 100, 50));

    // Weight 0 keeps the picture; maps smaller than the rectangle limit it.
    auto kept = filledPicture (8, 8, SxRgbaPixel (255, 200, 100, 50));
    p.shading.applyLightMaps (kept.get(), &diffuse, &specular, 0, 0.0f, rect);
    EXPECT_EQ (kept->getPixel (4, 4), SxRgbaPixel (255, 200, 100, 50));
    SxHeightField smallMap (3, 3);
    // The maps reach only pixels (0, 0) .. (2, 2), so (4, 4) keeps its value although the default
    // rectangle takes in the whole picture.
    p.shading.applyLightMaps (kept.get(), &smallMap, &smallMap, 0, 1.0f, SxPixelRect());
    EXPECT_EQ (kept->getPixel (4, 4), SxRgbaPixel (255, 200, 100, 50));
    EXPECT_NE (kept->getPixel (1, 1), SxRgbaPixel (255, 200, 100, 50));
}

TEST (LightMaps, ShadingMask)
{
    const auto field = rampField (10, 6, 0.5f);
    Prepared p (field);

    SxImageAlphaByte withoutField (10, 6);
    p.shading.renderShadingMask (&withoutField, nullptr, p.material, SxPixelRect());
    // L = sin (pi / 4): 0.45 x 0.114 + 0.479 = 0.53 of 255.
    const float l = 0.707107f;
    // The highlight is halved as well: 0.1146 x 0.45 x 0.5 = 0.0258, plus 0.3536 and 0.125, is
    // 0.504, which is cut to byte 128.
    const auto expected = (std::uint8_t) ((std::pow (l, 6.25f) * 0.45f * 0.5f + l * 0.5f + 0.125f) * 255.0f);
    for (std::size_t i = 0; i < withoutField.getNumPixels(); ++i)
        ASSERT_EQ (withoutField.getData()[i], expected);

    SxImageAlphaByte withField (10, 6);
    p.shading.renderShadingMask (&withField, &field, p.material, SxPixelRect());
    EXPECT_NE (withField.getValue (5, 3), expected);

    // A face turned slightly away from the light (L just below 0) keeps the diffuse grey
    // L x 0.5 + 0.125 with no highlight term, where pow would give NaN.
    const auto away = rampField (10, 6, -3.0f);
    SxImageAlphaByte turned (10, 6);
    p.shading.renderShadingMask (&turned, &away, p.material, SxPixelRect());
    // L = 0 would give 0.125 x 255 = 31.9, cut to 31, so a byte from 1 to 30 shows that L is
    // negative yet above -0.25.
    EXPECT_GT (turned.getValue (5, 3), 0);
    EXPECT_LT (turned.getValue (5, 3), 31);
}

TEST (LightMaps, SameBytesOnAnyCpuCount)
{
    // Three of the row counts are below 8, so with 8 bands there are fewer rows than bands.
    for (const int rows : { 7, 3, 1, 90 })
    {
        const auto input = noisePicture (300, rows, (unsigned) rows + 7);
        const auto field = rampField (300, rows, 0.02f);
        SxImageAlphaByte texture (7, 5);
        for (int i = 0; i < 35; ++i)
            texture.getData()[i] = (std::uint8_t) (i * 29);

        expectSameOnAnyCpuCount (*input,
                                 [&] (SxImageRgbaBytes& picture)
                                 {
                                     SxMaterial material;
                                     material.texture = &texture;
                                     material.tileTexture = true;
                                     material.setHeightField (&field, false);
                                     SxShading shading;
                                     shading.prepareLights (&picture, material, true);
                                     SxHeightField diffuse (300, rows), specular (300, rows);
                                     shading.computeLightMaps (&diffuse, &specular, &field, material, 0, SxPixelRect (0.0f, 0.0f, 299.0f, 1000.0f));
                                     shading.applyLightMaps (&picture, &diffuse, &specular, 0, 0.7f, SxPixelRect (0.0f, 0.0f, 299.0f, 1000.0f));

                                     // The shading mask goes into the picture's alpha.
                                     SxImageAlphaByte mask (300, rows);
                                     shading.renderShadingMask (&mask, &field, material, SxPixelRect (0.0f, 0.0f, 299.0f, 1000.0f));
                                     for (int i = 0; i < 300 * rows; ++i)
                                         picture.getData()[i].a = mask.getData()[i];
                                 });
    }
}

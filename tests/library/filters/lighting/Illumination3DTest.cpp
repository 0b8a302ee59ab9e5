/*
 * Checks the lighting of a picture over a height field, from single pixel values up to identical
 * bytes whatever the number of threads. A render takes three steps in order: set up the lights,
 * let prepareLights() work on them for a picture, then call illuminate3D(), which writes the lit
 * pixels into its second argument. Mask and clip narrow what is changed, and inputs of the wrong
 * size leave the picture alone. Much of the care goes into pictures that serve as source,
 * reflection and target at once, where lit pixels must not be read back as input.
 */
#include "LightingTestSupport.h"
#include "library/filters/lighting/LightingBands.h"
#include "library/filters/lighting/SxMaterial.h"
#include "library/filters/lighting/SxShading.h"

#include <gtest/gtest.h>

using namespace corvane::test;

namespace
{
SxShading overheadShading (SxImageRgbaBytes& picture)
{
    SxShading shading;
    // A new SxShading already holds one light, which is adjusted here before prepareLights() runs.
    shading.getLight (0)->elevation = 1.0f;
    shading.prepareLights (&picture, SxMaterial(), false);
    return shading;
}

SxMaterial materialFor (const SxHeightField& field)
{
    SxMaterial material;
    material.setHeightField (&field, false);
    return material;
}
} // namespace

TEST (LightingBands, EveryRowOnceWhateverTheCount)
{
    for (const int rows : { 1, 3, 7, 64 })
        for (const int count : { 1, 2, 4, 8 })
        {
            // Bands are inclusive pairs and hold at least one row each, so 3 rows split 8 ways can
            // give no more than 3 bands. Starting each band at next rules out both gaps and
            // overlaps.
            const auto bands = corvane::splitRowsIntoBands (rows, count);
            int next = 0;
            for (const auto& [first, last] : bands)
            {
                EXPECT_EQ (first, next);
                EXPECT_GE (last, first);
                next = last + 1;
            }
            EXPECT_EQ (next, rows) << rows << " rows, " << count << " bands";
        }
}

TEST (Illuminate3D, FlatFieldUnderAnOverheadLight)
{
    auto picture = filledPicture (6, 5, SxRgbaPixel (77, 128, 128, 128));
    const auto field = flatField (6, 5);
    const auto material = materialFor (field);
    const auto shading = overheadShading (*picture);

    // The sum worked out below times 255 is about 225.6, and it is cut to 225, not rounded. The
    // alpha of 77 is not part of the lighting here and must come through unchanged.
    shading.illuminate3D (picture.get(), picture.get(), nullptr, &field, material, 1.0f, nullptr);

    // 0.498 x 0.502 + 0.667 x 0.502 + 0.667 x 0.45 = 0.8846.
    for (std::size_t i = 0; i < picture->getNumPixels(); ++i)
        ASSERT_EQ (picture->getData()[i], SxRgbaPixel (77, 225, 225, 225)) << i;

    // Translucent lighting keeps the computed alpha.
    auto translucent = filledPicture (6, 5, SxRgbaPixel (77, 128, 128, 128));
    auto see = shading;
    see.illuminateAsTranslucent = true;
    // The lights are prepared again because the copied shading now has a different flag and a
    // different picture.
    see.prepareLights (translucent.get(), material, false);
    see.illuminate3D (nullptr, translucent.get(), nullptr, &field, material, 1.0f, nullptr);
    EXPECT_GT (translucent->getPixel (2, 2).a, 77);
}

TEST (Illuminate3D, ZeroMaskAndRefusedInputsLeaveThePicture)
{
    const auto original = noisePicture (9, 7, 3);
    auto picture = std::make_unique<SxImageRgbaBytes> (original.get());
    const auto field = rampField (9, 7, 0.5f);
    const auto material = materialFor (field);
    const auto shading = overheadShading (*picture);

    // A new mask is all 0, which means no lighting anywhere, so the result must equal the original
    // byte for byte.
    SxImageAlphaByte zeros (9, 7);
    shading.illuminate3D (nullptr, picture.get(), &zeros, &field, material, 1.0f, nullptr);
    EXPECT_TRUE (samePictures (*original, *picture));

    const auto smallField = flatField (9, 6);
    shading.illuminate3D (nullptr, picture.get(), nullptr, &smallField, material, 1.0f, nullptr);
    SxImageAlphaByte smallMask (8, 7);
    // The mask is one column too narrow but full, so if it were used in spite of its size the
    // picture would visibly change.
    smallMask.fill (255);
    shading.illuminate3D (nullptr, picture.get(), &smallMask, &field, material, 1.0f, nullptr);
    EXPECT_TRUE (samePictures (*original, *picture));
}

TEST (Illuminate3D, SpotLightReachesFeatherDistance)
{
    auto picture = filledPicture (40, 20, SxRgbaPixel (255, 100, 100, 100));
    const auto field = flatField (40, 20);
    const auto material = materialFor (field);
    SxShading shading;
    // The default light has to go, and the ambient light is set to black, so that whatever
    // brightness remains comes from the spot alone.
    shading.clearLights();
    shading.ambientLight = SxRgbaPixel (0, 0, 0, 0);
    auto spot = std::make_unique<SxLight> (0.0f, 1.0f, SxRgbaPixel (255, 255, 0, 0));
    spot->lightType = 1;
    spot->featherDistance = 0.25f; // radius 10 about (20, 10)
    shading.addLight (std::move (spot));
    shading.prepareLights (picture.get(), material, false);

    shading.illuminate3D (nullptr, picture.get(), nullptr, &field, material, 1.0f, nullptr);

    EXPECT_EQ (picture->getPixel (20, 10).r, 255); // inside half the radius: full spot
    EXPECT_EQ (picture->getPixel (20, 10).g, 0);
    // Row 6 is 4 px from the centre, within half the radius (5). Column 28 is 8 px away, between 5
    // and 10, so it is dimmed, and column 31 is 11 px away, outside the spot.
    EXPECT_EQ (picture->getPixel (20, 6).r, 255);
    EXPECT_GT (picture->getPixel (28, 10).r, 0); // in the feather
    EXPECT_EQ (picture->getPixel (31, 10).r, 0); // beyond the radius: nothing but the (black) ambient
    EXPECT_EQ (picture->getPixel (0, 0).r, 0);
}

TEST (Illuminate3D, StrongSpotsNeverGiveNaN)
{
    auto picture = filledPicture (8, 8, SxRgbaPixel (255, 100, 150, 200));
    const auto field = flatField (8, 8);
    const auto material = materialFor (field);
    SxShading shading;
    shading.getLight (0)->lightColor = SxRgbaPixel (255, 255, 255, 255);
    shading.getLight (0)->lightStrength = 3.0f;
    shading.getLight (0)->elevation = 1.0f;

    for (int i = 0; i < 3; ++i)
    {
        auto spot = std::make_unique<SxLight> (0.0f, 1.0f, SxRgbaPixel (255, 10, 20, 30));
        spot->lightType = 1;
        spot->lightStrength = 4.0f;
        // On 8 x 8 pixels this gives a radius of 32, so even the corners, under 6 px from the
        // centre, lie within half of it and get the full spot.
        spot->featherDistance = 4.0f;
        shading.addLight (std::move (spot));
    }

    // As an example of the sign change described below, A = 3 with SI = 4 gives 3 + (1 - 3) x 4 =
    // -5, which cannot serve as a divisor or a coverage.
    shading.prepareLights (picture.get(), material, false);
    // With A > 1 the spot intensity makes A' = A + (1 - A) x SI negative: the overlay is
    // skipped there, so the spots leave the directional light's result as it is.
    shading.illuminate3D (nullptr, picture.get(), nullptr, &field, material, 1.0f, nullptr);

    auto directionalOnly = filledPicture (8, 8, SxRgbaPixel (255, 100, 150, 200));
    SxShading one;
    // Clearing first leaves the copied strong light as the only one, so the two renders differ in
    // nothing but the three spots.
    one.clearLights();
    one.addLight (std::make_unique<SxLight> (*shading.getLight (0)));
    one.prepareLights (directionalOnly.get(), material, false);
    one.illuminate3D (nullptr, directionalOnly.get(), nullptr, &field, material, 1.0f, nullptr);
    EXPECT_TRUE (samePictures (*picture, *directionalOnly));

    // A weak spot (A' > 0) is laid over as usual: its dark blue pulls the blue down.
    auto plain = filledPicture (8, 8, SxRgbaPixel (255, 100, 150, 200));
    SxShading noSpot;
    noSpot.prepareLights (plain.get(), material, false);
    noSpot.illuminate3D (nullptr, plain.get(), nullptr, &field, material, 1.0f, nullptr);

    auto weak = filledPicture (8, 8, SxRgbaPixel (255, 100, 150, 200));
    // The default light stays in place here as in noSpot, so the spot is the only difference
    // between the two pictures.
    SxShading weakSpots;
    auto spot = std::make_unique<SxLight> (0.0f, 1.0f, SxRgbaPixel (255, 10, 20, 30));
    spot->lightType = 1;
    spot->featherDistance = 4.0f;
    weakSpots.addLight (std::move (spot));
    weakSpots.prepareLights (weak.get(), material, false);
    weakSpots.illuminate3D (nullptr, weak.get(), nullptr, &field, material, 1.0f, nullptr);
    // Asking for a drop of more than 40 levels keeps a mere rounding difference from passing.
    EXPECT_LT (weak->getPixel (4, 4).b + 40, plain->getPixel (4, 4).b);
}

TEST (Illuminate3D, ClipIsClampedAndMatchesTheWholeRender)
{
    const auto original = noisePicture (24, 16, 11);
    const auto field = rampField (24, 16, 0.75f);
    const auto material = materialFor (field);
    SxShading shading;
    shading.prepareLights (original.get(), material, true);

    SxImageRgbaBytes whole (original.get());
    shading.illuminate3D (nullptr, &whole, nullptr, &field, material, 0.8f, nullptr);

    SxImageRgbaBytes clipped (original.get());
    SxPixelRect clip (5.0f, -4.0f, 40.0f, 9.0f);
    shading.illuminate3D (nullptr, &clipped, nullptr, &field, material, 0.8f, &clip);
    // The caller's rectangle is rewritten: its edges are inclusive, so on 24 x 16 pixels the right
    // edge 40 becomes 23 and the top -4 becomes 0.
    EXPECT_EQ (clip, SxPixelRect (5.0f, 0.0f, 23.0f, 9.0f));

    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
        {
            // Only the left and bottom edges need testing, since the clamped clip reaches the
            // picture's own top and right borders.
            const bool inside = x >= 5 && y <= 9;
            ASSERT_EQ (clipped.getPixel (x, y), inside ? whole.getPixel (x, y) : original->getPixel (x, y)) << x << ", " << y;
        }
}

TEST (Illuminate3D, ClipReadsTheUnlitPictureWhenItIsItsOwnSource)
{
    // Refraction and a reflection of the picture itself: a clip's later rows must not see
    // the rows it lit before them.
    const auto original = noisePicture (20, 14, 21);
    const auto field = rampField (20, 14, 0.6f);
    SxShading shading;
    shading.prepareLights (original.get(), SxMaterial(), false);

    const auto render = [&] (SxImageRgbaBytes& picture, SxPixelRect* clip)
    {
        SxMaterial material;
        material.setHeightField (&field, false);
        material.refraction = 4.0f;
        material.reflection = 0.5f;
        // The material is built inside the lambda because the reflection must point at the very
        // picture being lit, which makes it both input and output.
        material.reflectionMap = &picture;
        shading.illuminate3D (&picture, &picture, nullptr, &field, material, 1.0f, clip);
    };

    SxImageRgbaBytes whole (original.get());
    render (whole, nullptr);

    SxImageRgbaBytes clipped (original.get());
    // Rows 2 to 11 leave unlit rows on both sides. Inside, the result must match the whole render,
    // which holds only if both read the picture as it was before lighting.
    SxPixelRect clip (0.0f, 2.0f, 19.0f, 11.0f);
    render (clipped, &clip);

    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ (clipped.getPixel (x, y), y >= 2 && y <= 11 ? whole.getPixel (x, y) : original->getPixel (x, y)) << x << ", " << y;
}

TEST (Illuminate3D, SameBytesOnAnyCpuCount)
{
    // Refraction and a reflection of the picture itself read pixels other bands light.
    for (const int rows : { 7, 3, 1, 33 })
    {
        const auto input = noisePicture (13, rows, (unsigned) rows);
        const auto field = rampField (13, rows, 0.3f);
        SxImageAlphaByte mask (13, rows);
        // The pattern mixes zero, partial and high coverage, for example (5 x 37 + 3 x 11) % 256 =
        // 218, so rows mixed up between bands would show.
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < 13; ++x)
                mask.setValue ((std::uint8_t) ((x * 37 + y * 11) % 256), x, y);

        SxImageAlphaByte texture (5, 3);
        texture.fill (90);
        // A single differing cell makes the result depend on where the texture is read.
        texture.setValue (250, 2, 1);

        expectSameOnAnyCpuCount (*input,
                                 [&] (SxImageRgbaBytes& picture)
                                 {
                                     SxMaterial material;
                                     material.setHeightField (&field, false);
                                     material.refraction = 3.0f;
                                     material.reflection = 0.4f;
                                     material.reflectionMap = &picture;
                                     material.texture = &texture;
                                     SxShading shading;
                                     shading.caustic = 0.5f;
                                     auto spot = std::make_unique<SxLight> (0.1f, 0.7f, SxRgbaPixel (200, 255, 128, 0));
                                     spot->lightType = 1;
                                     shading.addLight (std::move (spot));
                                     // Lights and material are set up afresh for the picture
                                     // passed in, so no run can pick up state prepared for another
                                     // one.
                                     shading.prepareLights (&picture, material, true);
                                     shading.illuminate3D (&picture, &picture, &mask, &field, material, 1.0f, nullptr);
                                 });
    }
}

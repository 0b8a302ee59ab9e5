/*
 * Derives highlight terms from the roughness and turns a relief texture into heights at picture
 * points. setHeightField has to run again after the roughness or the field changes, because its
 * results are stored and textureHeightAt divides by the scale kept there.
 */
#include "library/filters/lighting/SxMaterial.h"

#include "image/SxImageAlphaByte.h"
#include "image/SxResampleMode.h"
#include "library/filters/lighting/HeightDisplacement.h"
#include "library/filters/lighting/SxHeightField.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

void SxMaterial::setHeightField (const SxHeightField* field, bool unitDepth) noexcept
{
    unitTextureDepth = unitDepth;
    heightField = field;

    // The base is 9 - 6.5 x roughness: roughness 0 gives an exponent of 81, roughness 1 gives 2.5
    // squared, 6.25.
    const float e = (1.0f - (0.65f * roughness + 0.2f) + 0.1f) * 10.0f;
    specularExponent = e * e;
    specularScale = (1.0f - 0.75f * roughness) * 2.0f + 1.0f;
    materialScale = field != nullptr ? (float) std::max (field->getWidth(), field->getHeight()) / 1024.0f : 1.0f;
}

float SxMaterial::textureHeightAt (float x, float y, float pictureWidth, float pictureHeight) const noexcept
{
    if (texture == nullptr || texture->isEmpty())
        return 0.0f;

    if (textureDisplacement != 0.0f && heightField != nullptr && ! heightField->isEmpty())
        corvane::displaceByHeightFromCentre (x, y, heightField, textureDisplacement);

    const auto tw = (float) texture->getWidth(), th = (float) texture->getHeight();
    float tx, ty;

    if (tileTexture)
    {
        // With a field 2048 pixels on its longer side materialScale is 2, so at textureScale 0.5
        // the texture repeats after tw pixels.
        tx = std::fmod ((textureOffset.x + x) / textureScale / materialScale, tw);
        ty = std::fmod ((textureOffset.y + y) / textureScale / materialScale, th);
    }
    else
    {
        tx = tw / pictureWidth * x;
        ty = th / pictureHeight * y;
    }

    // fmax/fmin also turn a NaN from a zero scale into a border coordinate.
    tx = std::fmin (std::fmax (tx, 0.0f), tw);
    ty = std::fmin (std::fmax (ty, 0.0f), th);

    std::uint8_t v = 0;
    texture->sample (v, tx, ty, SxResampleMode::bilinear);
    const float k = unitTextureDepth ? 1.0f : 1.35f;
    // Byte 255 at depth 0.3 gives 0.2295, or about 0.31 with the 1.35 factor.
    return k * 0.03f * (float) v * textureDepth * 0.1f;
}

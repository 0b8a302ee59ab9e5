#pragma once

#include "image/SxPathPoint.h"

class SxHeightField;
class SxImageAlphaByte;
class SxImageRgbaBytes;

// The surface a picture is lit as: specular highlight, reflection and second map,
// refraction and a relief texture that lowers the height field. Maps, texture and field
// are the caller's and must outlive every render that reads them.
class SxMaterial
{
public:
    SxMaterial() = default;
    virtual ~SxMaterial() = default;

    // Attaches the field and derives the highlight exponent and scale from the roughness.
    void setHeightField (const SxHeightField* field, bool unitDepth) noexcept;

    // The height the relief texture adds at a picture point; 0 without a texture.
    float textureHeightAt (float x, float y, float pictureWidth, float pictureHeight) const noexcept;

    // True when the texture changes the heights at all.
    bool hasTextureRelief() const noexcept { return texture != nullptr && textureDepth != 0.0f; }

    bool unitTextureDepth = false;
    float specular = 0.15f;
    float roughness = 1.0f;
    float reflection = 0.2f;
    float refraction = 0.0f;
    float textureDepth = 0.3f;
    float textureScale = 0.5f;
    SxPathPoint textureOffset { 0.0f, 0.0f };
    bool tileTexture = false;
    float environment = 0.0f;
    float textureDisplacement = 0.0f;
    const SxHeightField* heightField = nullptr;
    const SxImageRgbaBytes* reflectionMap = nullptr;
    const SxImageRgbaBytes* environmentMap = nullptr;
    const SxImageAlphaByte* texture = nullptr;
    float materialScale = 1.0f;
    float specularScale = 0.0f;
    float specularExponent = 6.25f;
};

#pragma once

#include "image/SxPathPoint.h"
#include "image/SxPixelRect.h"
#include "image/SxRgbaPixel.h"
#include "library/filters/geometry/SxVector3.h"
#include "library/filters/lighting/SxLight.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class SxHeightField;
class SxImageAlphaByte;
class SxImageRgbaBytes;
class SxMaterial;
class SxPropertySet;

// How a picture lying on a relief is lit: ambient light, an owned list of lights and
// options of the surface. prepareLights must run for the picture before every render.
// The renderers read the shading from several threads; it must not change meanwhile.
class SxShading
{
public:
    // One light, selected, at azimuth -0.375 and elevation 0.5.
    SxShading();
    // Copies the parameters and the lights (the copies unselected); not the prepared terms.
    SxShading (const SxShading& other);
    SxShading& operator= (const SxShading& other);
    virtual ~SxShading() = default;

    // A nested set stored as XML under the key.
    virtual void saveToPropertySet (SxPropertySet& target, const juce::String& key) const;
    // Nothing changes when the key holds nothing. Lights are read while "light%d" exists,
    // up to "lightCount".
    virtual void loadFromPropertySet (const SxPropertySet& source, const juce::String& key);

    void clearLights() noexcept { lights.clear(); }
    int getNumLights() const noexcept { return (int) lights.size(); }
    SxLight* getLight (int index) const noexcept;
    SxLight* addLight (std::unique_ptr<SxLight> light);

    // Light directions and colours, ambient terms, exposure, picture scale and size.
    void prepareLights (const SxImageRgbaBytes* picture, const SxMaterial& material, bool normaliseExposure);

    // Ambient and directional terms only.
    void shadeFlatPixel (SxRgbaPixel& pixel, SxVector3 normal) const noexcept;

    //==============================================================================
    // Three-dimensional illumination (Illumination3D.cpp).

    // Lights target over the height field (at least the target's size, else nothing is
    // drawn). Without a clip the rows are split into getCpuCount bands on workers; with
    // one, the clamped rectangle (changed in place) is lit on this thread alone.
    void illuminate3D (const SxImageRgbaBytes* source,
                       SxImageRgbaBytes* target,
                       const SxImageAlphaByte* mask,
                       const SxHeightField* field,
                       const SxMaterial& material,
                       float amount,
                       SxPixelRect* clip) const;

    // One band, inclusive; the source must not be the target where the material reads it.
    void illuminateRows (const SxImageRgbaBytes* source,
                         SxImageRgbaBytes* target,
                         const SxImageAlphaByte* mask,
                         const SxHeightField* field,
                         const SxMaterial& material,
                         float amount,
                         SxPixelRect band) const;

    void shadePixel (const SxImageRgbaBytes* source,
                     SxRgbaPixel& pixel,
                     SxVector3 normal,
                     const SxMaterial& material,
                     float weight,
                     float height,
                     int x,
                     int y) const noexcept;

    //==============================================================================
    // Shadow offsets (PaperShadows.cpp): along light i's shadow direction by its length.

    void shadowOffsetBack (SxPathPoint& point, float scale, int lightIndex) const noexcept;
    void shadowOffsetMirror (SxPathPoint& point, float scale, int lightIndex) const noexcept;

    //==============================================================================
    // Light maps (LightMaps.cpp). The maps are float planes of the field's layout.

    void computeLightMaps (SxHeightField* diffuse,
                           SxHeightField* specularMap,
                           const SxHeightField* field,
                           const SxMaterial& material,
                           int lightIndex,
                           SxPixelRect rect) const;
    void applyLightMaps (SxImageRgbaBytes* picture,
                         const SxHeightField* diffuse,
                         const SxHeightField* specularMap,
                         int lightIndex,
                         float weight,
                         SxPixelRect rect) const;
    void renderShadingMask (SxImageAlphaByte* mask, const SxHeightField* field, const SxMaterial& material, SxPixelRect rect) const;

    //==============================================================================
    // Projected shadows (ProjectedShadows.cpp). The object mask and field must have the
    // picture's size; only pixels inside the rectangle (null: the whole picture) change.
    // Returns the overall dirty box (the empty marker when nothing moved).

    SxPixelRect renderProjectedShadows (SxImageRgbaBytes* picture,
                                        const SxImageAlphaByte* objectMask,
                                        const SxHeightField* field,
                                        const SxPixelRect* rect,
                                        float sizeFactor,
                                        float heightScale,
                                        bool allowSupersampling) const;
    SxPixelRect renderProjectedShadows (SxImageRgbaBytes* picture, const SxHeightField* field, const SxPixelRect* rect, float sizeFactor, float heightScale) const;
    void projectedShadowBounds (SxPixelRect& out, SxPixelRect changed, const SxHeightField* field, float sizeFactor, float heightScale) const;

    //==============================================================================
    SxRgbaPixel ambientLight { 127, 255, 255, 255 };
    float caustic = 0.0f;
    float highlightWidth = 0.25f;
    bool edgeIlliminate = false;
    float reliefStrength = 1.0f;
    float pictureScale = 1.0f;
    SxPathPoint pictureSize;
    bool illuminateAsTranslucent = false;
    SxRgbaPixel surfaceColor { 255, 255, 255, 255 };
    bool useSurfaceColor = false;
    float normalFlatness = 0.02f;
    float ambientShadingColor[4] = { 0.0f, 0.0f, 0.0f, 0.0f }; // intensity, red, green, blue
    std::vector<std::unique_ptr<SxLight>> lights;
    float exposureScale = 1.0f;

private:
    void copyParametersFrom (const SxShading& other) noexcept;
    // The supersampling factor of the projected shadows' mask.
    int supersamplingFactor (float sizeFactor, bool allowSupersampling) const noexcept;
};

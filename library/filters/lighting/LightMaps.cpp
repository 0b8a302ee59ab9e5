/*
 * Lights a picture from a height field by turning height differences into surface normals and
 * comparing these with a light direction. computeLightMaps stores the diffuse and highlight terms
 * as two float maps, and applyLightMaps later combines those maps with ambient light, light colour
 * and exposure to recolour the picture. renderShadingMask does the work in one pass, writing a
 * grey shade straight to a byte mask. The three methods clamp their rectangle first and then run
 * over bands of rows, where a band writes just its own rows.
 */
#include "image/ParallelRows.h"
#include "image/PictureLoops.h"
#include "image/PixelRules.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"
#include "library/filters/lighting/LightingMath.h"
#include "library/filters/lighting/SxHeightField.h"
#include "library/filters/lighting/SxMaterial.h"
#include "library/filters/lighting/SxShading.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace corvane::lighting;
using corvane::loops::truncSaturated;

// Corners are inclusive, so a single point has x1 == x2 and is not empty. The default value is
// empty, which lets clampedRect return {} for "nothing to do".
struct IntRect
{
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
    bool isEmpty() const noexcept { return x1 > x2 || y1 > y2; }
};

IntRect clampedRect (SxPixelRect rect, int width, int height) noexcept
{
    // With no width the upper bound below would be -1, under the lower bound of 0, so such sizes
    // are answered before clamping.
    if (width <= 0 || height <= 0)
        return {};

    corvane::clampRectToBounds (&rect, 0.0f, 0.0f, (float) (width - 1), (float) (height - 1));
    return { truncSaturated (rect.left), truncSaturated (rect.top), truncSaturated (rect.right), truncSaturated (rect.bottom) };
}

// The four neighbour heights of (x, y), less the texture's relief at each of them.
SxVector3 normalAt (const SxHeightField* field, const SxMaterial& material, bool textured, int x, int y, float flatness) noexcept
{
    // Without a field the surface is flat and the normal depends on the flatness alone.
    if (field == nullptr)
        return reliefNormal (0.0f, 0.0f, 0.0f, 0.0f, flatness);

    const int fw = field->getWidth(), fh = field->getHeight();
    // At the border the missing neighbour is replaced by the point itself, so reads stay inside
    // the field. The difference then spans one cell instead of two, and slopes look gentler there.
    const int xl = std::max (x - 1, 0), xr = std::min (x + 1, fw - 1), yu = std::max (y - 1, 0), yd = std::min (y + 1, fh - 1);
    float left = field->getValue (xl, y), right = field->getValue (xr, y), up = field->getValue (x, yu), down = field->getValue (x, yd);

    // Relief is sampled at the same four clamped points as the heights, so both differences
    // describe the same cells.
    if (textured)
    {
        const auto w = (float) fw, h = (float) fh;
        left -= material.textureHeightAt ((float) xl, (float) y, w, h);
        right -= material.textureHeightAt ((float) xr, (float) y, w, h);
        up -= material.textureHeightAt ((float) x, (float) yu, w, h);
        down -= material.textureHeightAt ((float) x, (float) yd, w, h);
    }

    // The normal leans away from rising ground: left 0.2, right 0.6, level in y and flatness 1
    // give (-0.4, 0, 0.5), about (-0.62, 0, 0.78) once normalised.
    return reliefNormal (left, right, up, down, flatness);
}

bool mapCovers (const SxHeightField* map, const IntRect& r) noexcept
{
    // x2 and y2 are inclusive indices, hence the strict comparison: a last column of 99 needs a
    // width of at least 100.
    return map != nullptr && ! map->isEmpty() && map->getWidth() > r.x2 && map->getHeight() > r.y2;
}
} // namespace

void SxShading::computeLightMaps (SxHeightField* diffuse,
                                  SxHeightField* specularMap,
                                  const SxHeightField* field,
                                  const SxMaterial& material,
                                  int lightIndex,
                                  SxPixelRect rect) const
{
    const auto* light = getLight (lightIndex);
    if (light == nullptr || field == nullptr || field->isEmpty())
        return;

    const auto r = clampedRect (rect, field->getWidth(), field->getHeight());
    // Both maps must cover the whole clamped rectangle. If either is too small, neither is
    // touched.
    if (r.isEmpty() || ! mapCovers (diffuse, r) || ! mapCovers (specularMap, r))
        return;

    const bool textured = material.hasTextureRelief();
    const auto direction = light->direction;
    // The material's highlight strength goes into the map here, which is why applyLightMaps needs
    // no material.
    const float factor = material.specularScale * 2.0f * material.specular;
    const float flatness = normalFlatness;

    corvane::forEachRowBand (r.y2 - r.y1 + 1,
                             4,
                             [&] (int begin, int end)
                             {
                                 // begin and end count from the first row of the rectangle, with
                                 // end exclusive, so r.y1 is added to get a field row.
                                 for (int y = r.y1 + begin; y < r.y1 + end; ++y)
                                 {
                                     auto* d = diffuse->getLinePointer (y);
                                     auto* s = specularMap->getLinePointer (y);

                                     for (int x = r.x1; x <= r.x2; ++x)
                                     {
                                         const float v = dot (direction, normalAt (field, material, textured, x, y, flatness));
                                         // The diffuse term is stored with its sign, and
                                         // applyLightMaps ignores values that are not positive.
                                         // For the highlight, v 0.8 with exponent 2 and factor 0.5
                                         // stores 0.32.
                                         d[x] = v;
                                         // A face turned away has no highlight (and pow would give NaN).
                                         s[x] = v > 0.0f ? std::pow (v, material.specularExponent) * factor : 0.0f;
                                     }
                                 }
                             });
}

void SxShading::applyLightMaps (SxImageRgbaBytes* picture,
                                const SxHeightField* diffuse,
                                const SxHeightField* specularMap,
                                int lightIndex,
                                float weight,
                                SxPixelRect rect) const
{
    const auto* light = getLight (lightIndex);
    if (light == nullptr || picture == nullptr || picture->isEmpty() || diffuse == nullptr || specularMap == nullptr || diffuse->isEmpty()
        || specularMap->isEmpty())
        return;

    // Only the part that both maps cover is lit.
    const int w = std::min ({ picture->getWidth(), diffuse->getWidth(), specularMap->getWidth() });
    // Unlike computeLightMaps, which gives up on maps that are too small, this takes the smallest
    // of the three sizes and lights that part.
    const int h = std::min ({ picture->getHeight(), diffuse->getHeight(), specularMap->getHeight() });
    const auto r = clampedRect (rect, w, h);
    if (r.isEmpty())
        return;

    // Both colour arrays are ordered alpha, red, green, blue, so index 0 goes with p.a and 1 to 3
    // with the colour channels.
    const float* c = light->shadingColor;
    const float* ambient = ambientShadingColor;
    const float exposure = exposureScale;

    corvane::forEachRowBand (r.y2 - r.y1 + 1,
                             4,
                             [&] (int begin, int end)
                             {
                                 for (int y = r.y1 + begin; y < r.y1 + end; ++y)
                                 {
                                     auto* line = picture->getLinePointer (y);
                                     const auto* d = diffuse->getLinePointer (y);
                                     const auto* s = specularMap->getLinePointer (y);

                                     for (int x = r.x1; x <= r.x2; ++x)
                                     {
                                         // The pixel is both input and output, so a further call
                                         // for another light starts from the pixels already lit.
                                         auto& p = line[x];
                                         const float pr = (float) p.r / 255.0f, pg = (float) p.g / 255.0f, pb = (float) p.b / 255.0f, pa = (float) p.a / 255.0f;
                                         float sr = ambient[1] * pr, sg = ambient[2] * pg, sb = ambient[3] * pb, sa = ambient[0] * pa;
                                         const float dv = d[x], sv = s[x];

                                         // The ambient share stands even where the light does not
                                         // reach. The highlight is nested in this test, so it too
                                         // needs a face turned towards the light.
                                         if (dv > 0.0f)
                                         {
                                             sr += c[1] * pr * dv;
                                             sg += c[2] * pg * dv;
                                             sb += c[3] * pb * dv;
                                             sa += c[0] * pa * dv;

                                             if (sv > 0.0f)
                                             {
                                                 // The highlight is not multiplied by the pixel's own
                                                 // colour, so it shows on black as well. Red 128 with
                                                 // ambient 0.2, light 1, diffuse 0.5, highlight 0.1
                                                 // and exposure 1 gives 0.7 x 128 + 25.5 = 115.1,
                                                 // stored as 115.
                                                 sr += sv * c[1];
                                                 sg += sv * c[2];
                                                 sb += sv * c[3];
                                                 sa += sv * c[0];
                                             }
                                         }

                                         const SxRgbaPixel lit (unitToByte (exposure * sa), unitToByte (exposure * sr), unitToByte (exposure * sg), unitToByte (exposure * sb));
                                         // weight sets how far the pixel moves from its old value
                                         // towards the lit one.
                                         corvane::lerpPixel (&p, lit, weight);
                                     }
                                 }
                             });
}

void SxShading::renderShadingMask (SxImageAlphaByte* mask, const SxHeightField* field, const SxMaterial& material, SxPixelRect rect) const
{
    if (mask == nullptr || mask->isEmpty())
        return;

    // The rectangle is clamped to the mask, not to the field, because a null field is allowed and
    // gives the shade of a flat surface.
    const auto r = clampedRect (rect, mask->getWidth(), mask->getHeight());
    if (r.isEmpty())
        return;

    // The field is read at the mask's points; a field that does not cover them is not used.
    if (field != nullptr && (field->isEmpty() || field->getWidth() <= r.x2 || field->getHeight() <= r.y2))
        return;

    const bool textured = field != nullptr && material.hasTextureRelief();
    // A default-constructed light is used instead of one from the shading's list, so the mask does
    // not change with those lights. Flatness and exposure still come from the shading.
    const SxLight light;
    const auto direction = light.direction;
    const float factor = material.specularScale * 2.0f * material.specular;
    const float flatness = normalFlatness;
    const float exposure = exposureScale;

    corvane::forEachRowBand (r.y2 - r.y1 + 1,
                             4,
                             [&] (int begin, int end)
                             {
                                 for (int y = r.y1 + begin; y < r.y1 + end; ++y)
                                 {
                                     auto* out = mask->getLinePointer (y);

                                     for (int x = r.x1; x <= r.x2; ++x)
                                     {
                                         const float l = dot (direction, normalAt (field, material, textured, x, y, flatness));
                                         // The grey is 0.125 plus half the diffuse term, plus half
                                         // the highlight on faces turned to the light. With
                                         // exposure 1, l = 1 and factor 0.5 give 0.25 + 0.625 =
                                         // 0.875, stored as 223. Faces turned away darken until l
                                         // = -0.25, where the value reaches 0; below that
                                         // unitToByte holds it at 0.
                                         const float b = l > 0.0f ? std::pow (l, material.specularExponent) * factor * 0.5f + (l * 0.5f + 0.125f)
                                                                  : (l == 0.0f ? 0.125f : l * 0.5f + 0.125f);
                                         out[x] = unitToByte (exposure * b);
                                     }
                                 }
                             });
}

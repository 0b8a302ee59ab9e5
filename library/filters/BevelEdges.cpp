/*
 * Cuts the masked part of a source picture out and lays it over a destination with a coloured
 * edge. The mask, once limited by the source's alpha, feeds distance maps that give two coverage
 * maps: the outer one carries the edge colour and the inner one the source. Both are then reused
 * for the optional edge mask, for the torn edge's heights and light, and for the mask handed back.
 * The order matters: the maps need the mask before it is overwritten, and the light falls on the
 * finished composite.
 */
#include "library/filters/BevelEdges.h"

#include "effects/BoxBlurs.h"
#include "effects/FractionalBlurs.h"
#include "image/ParallelRows.h"
#include "image/PixelRules.h"
#include "image/SxContentPack.h"
#include "library/filters/BevelProfiles.h"
#include "library/filters/DistanceMaps.h"
#include "library/filters/lighting/SxMaterial.h"
#include "library/filters/lighting/SxShading.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace corvane
{
namespace
{
    bool sameSize (const SxImageAlphaByte& m, int w, int h) noexcept
    {
        return m.getWidth() == w && m.getHeight() == h;
    }

    // Radii are truncated; NaN and negative radii copy.
    int wholeRadius (float radius) noexcept
    {
        // NaN fails the comparison and gives 0. The cap comes before the cast, so a huge or
        // infinite radius becomes 65536 rather than overflowing int; 7.9 gives 7 and 0.8 gives 0.
        return radius >= 1.0f ? (int) std::min (radius, 65536.0f) : 0;
    }

    // Inverts a copy, so the map passed in can still be used afterwards. A temporary result lives
    // to the end of the calling statement, which is long enough for a call to grow or screenWith.
    std::unique_ptr<SxImageAlphaByte> complementOf (const SxImageAlphaByte& m)
    {
        auto c = std::make_unique<SxImageAlphaByte> (m);
        c->invert();
        return c;
    }

    void grow (const SxImageAlphaByte& m, float radius, const SxBevelCallback* profile, SxImageAlphaByte& out)
    {
        distanceMap (&m, &out, wholeRadius (radius), true, profile);
    }

    void blur (SxImageAlphaByte& m, float radius)
    {
        blurFractional (&m, &m, radius);
    }

    // The feature size of a ripped edge's noise.
    float ripNoiseSize (float factor, float scale, float k) noexcept
    {
        // For factor 1.5, scale 1 and k 30 this is 1.5 x 1.5 / 20 x 25 = 2.8125. The ripped
        // profiles multiply the size by 12, so one noise step then spans 33.75 units of x / scale.
        return factor * scale * (k / 20.0f) / 20.0f * 25.0f;
    }

    // Rows are handed out in ranges that may run at the same time, so fn should write only to row
    // y of its outputs.
    template <typename RowFn>
    void eachRow (int w, int h, RowFn&& fn)
    {
        parallelRows (h, w, [&] (int begin, int end)
                      {
            for (int y = begin; y < end; ++y)
                fn (y); });
    }

    // Heights of the torn edge and, with a shading, the light over a paper material.
    void tornEdgeRelief (SxImageRgbaBytes& destination,
                         const SxImageAlphaByte& outer,
                         SxHeightField* heightField,
                         const SxImageAlphaByte* edgeMask,
                         float k,
                         float height,
                         float scale,
                         float materialValue,
                         SxShading* shading,
                         float textureStrength)
    {
        const int w = outer.getWidth(), h = outer.getHeight();
        std::optional<SxHeightField> temporary;
        // The local field must last for the whole function, because the material is given a
        // pointer to it. A caller's field is emptied first, so earlier heights do not remain.
        SxHeightField* field = heightField;

        if (field == nullptr)
            field = &temporary.emplace (w, h);
        else
            field->clear();

        SxImageAlphaByte heights (w, h);
        grow (*complementOf (outer), k, nullptr, heights);
        boxBlurAlpha (&heights, &heights, 3.0f * scale);
        field->setFromAlpha (&heights);

        // Runs over the field's own size. Zero and negative heights stay as they are.
        eachRow (field->getWidth(), field->getHeight(), [&] (int y)
                 {
            float* row = field->getLinePointer (y);
            for (int x = 0, fw = field->getWidth(); x < fw; ++x)
                if (row[x] > 0.0f)
                    row[x] *= height; });

        // Without a shading the heights are still left in the caller's field.
        if (shading == nullptr)
            return;

        // The material holds only a raw pointer to the paper, so this reference has to stay alive
        // until illuminate3D returns. A missing or empty picture turns both texture and tiling
        // off.
        const Retained<SxImageAlphaByte> paper (SxContentPack::loadGrayImage ("Generic_Shared_Content", "Newsprint_t"));
        const bool textured = paper != nullptr && ! paper->isEmpty();

        SxMaterial material;
        material.texture = textured ? paper.get() : nullptr;
        material.tileTexture = textured;
        material.textureDepth = textureStrength * 0.1f;
        material.textureScale = 0.35f;
        material.reflection = 0.0f;
        // The material value acts only as a switch here: 0 gives false and anything else true.
        material.setHeightField (field, materialValue != 0.0f);
        material.materialScale = scale;

        shading->prepareLights (&destination, material, false);
        // Falls as scale or relief strength grows: scale 2 and strength 0.5 give 0.2. Both must be
        // non-zero for a finite value. The caller's shading keeps the new setting.
        shading->normalFlatness = 0.2f / scale / shading->reliefStrength;
        shading->illuminate3D (&destination, &destination, edgeMask, field, material, 1.0f, nullptr);
    }

} // namespace

void renderBevel (SxImageRgbaBytes* destination,
                  const SxImageRgbaBytes* source,
                  SxImageAlphaByte* mask,
                  SxHeightField* heightField,
                  SxImageAlphaByte* edgeMask,
                  float width,
                  float roughness,
                  SxRgbaPixel edgeColour,
                  int seed,
                  int edgeType,
                  float height,
                  float scale,
                  float materialValue,
                  SxShading* shading,
                  float textureStrength)
{
    // The checks come before the first write, so a rejected call leaves the mask and the
    // destination as they were.
    if (destination == nullptr || source == nullptr || mask == nullptr || destination->isEmpty() || edgeType < 0 || edgeType > 3)
        return;

    const int w = destination->getWidth(), h = destination->getHeight();
    if (source->getWidth() != w || source->getHeight() != h || ! sameSize (*mask, w, h))
        return;
    // An edge mask of another size is dropped, while the bevel itself is still drawn.
    if (edgeMask != nullptr && ! sameSize (*edgeMask, w, h))
        edgeMask = nullptr;

    // The shape as far as the source covers it.
    eachRow (w, h, [&] (int y)
             {
        std::uint8_t* m = mask->getLinePointer (y);
        const SxRgbaPixel* s = source->getLinePointer (y);
        for (int x = 0; x < w; ++x)
            m[x] = (std::uint8_t) divideBy255Rounded (m[x] * s[x].a); });

    const float S = scale;
    SxImageAlphaByte outer (w, h), inner (w, h);
    const SxBevelStraight straight;
    float k = 0.0f;

    switch (edgeType)
    {
        case 0:
        {
            // For width 1 and scale 1.5, k is 30 and the three radii 22.5, 45 and 67.5 are
            // truncated to 22, 45 and 67.
            k = (0.9f * width + 0.1f) * 30.0f;
            const float z = ripNoiseSize (3.0f * roughness + 1.5f, S, k);
            SxImageAlphaByte dilated (w, h);
            grow (*mask, 0.5f * S * k, &straight, dilated);

            // The shifted seed gives the outer tear a noise of its own, while both tears share the
            // feature size z.
            const SxBevelRipOutside ripOut (seed + 2, z);
            grow (*complementOf (dilated), S * k, &ripOut, outer);
            blur (outer, 1.25f * S);

            const SxBevelRipInside ripIn (seed, z);
            grow (dilated, 1.5f * S * k, &ripIn, inner);
            blur (inner, S);
            break;
        }
        case 1:
        {
            // Runs from 6 at width 0 to 14 at width 1, before scaling.
            k = 10.0f * (0.8f * width + 0.2f) + 4.0f;
            outer.copyFrom (mask);
            grow (*complementOf (*mask), S * k, &straight, inner);
            break;
        }
        case 2:
        {
            // Runs from 3.2 at width 0 to 8 at width 1, before scaling.
            k = 6.0f * (0.8f * width + 0.2f) + 2.0f;
            const SxBevelRipOutside ripOut (seed + 2, ripNoiseSize (4.0f * roughness + 4.0f, S, k));
            grow (*complementOf (*mask), S * k, &ripOut, outer);
            blur (outer, 0.75f * S);

            const SxBevelRipInside ripIn (seed, ripNoiseSize (6.0f * roughness + 4.0f, S, k));
            grow (*mask, S * k, &ripIn, inner);
            blur (inner, 0.75f * S);
            break;
        }
        // Only type 3 gets here, since other values were turned away at the top.
        default:
            outer.copyFrom (mask);
            inner.copyFrom (mask);
            break;
    }

    const SxRgbaPixel edge = edgeColour;
    eachRow (w, h, [&] (int y)
             {
        SxRgbaPixel* d = destination->getLinePointer (y);
        const SxRgbaPixel* s = source->getLinePointer (y);
        const std::uint8_t* o = outer.getLinePointer (y);
        const std::uint8_t* i = inner.getLinePointer (y);

        for (int x = 0; x < w; ++x)
        {
            SxRgbaPixel cut = s[x];
            cut.a = (std::uint8_t) (s[x].a * i[x] / 255);

            // The plain cut replaces what it covers and leaves the rest.
            if (edgeType == 3)
            {
                if (i[x] > 0)
                    d[x] = cut;
                continue;
            }

            // The edge goes down first so that the source covers it, leaving the colour visible
            // where the inner map is weaker. The edge colour's own alpha is not used; the outer
            // map takes its place.
            if (o[x] > 0)
                blendPixelOver (&d[x], { o[x], edge.r, edge.g, edge.b });
            if (i[x] > 0)
                blendPixelOver (&d[x], cut);
        } });

    // Has to be filled before the relief, which passes it on to the lighting. The subtraction is
    // done in int, so 180 - 255 is held at 0 instead of wrapping round.
    if (edgeMask != nullptr)
        eachRow (w, h, [&] (int y)
                 {
            std::uint8_t* e = edgeMask->getLinePointer (y);
            const std::uint8_t* o = outer.getLinePointer (y);
            const std::uint8_t* i = inner.getLinePointer (y);
            for (int x = 0; x < w; ++x)
                e[x] = (std::uint8_t) std::max (0, o[x] - i[x]); });

    if (edgeType == 0)
        tornEdgeRelief (*destination, outer, heightField, edgeMask, k, height, S, materialValue, shading, textureStrength);

    // The mask is an input up to here and becomes an output now, so nothing after this point can
    // use the original shape.
    mask->copyFrom (&inner);
    if (edgeType == 0)
        mask->screenWith (complementOf (outer).get());
    else
        mask->screenWith (&outer);
}

} // namespace corvane

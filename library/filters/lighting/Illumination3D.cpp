/*
 * Lights a picture as if it were a relief: each pixel gets a normal from a height field, optional
 * refraction, reflection and environment lookups, and then the sum of the ambient, directional,
 * caustic and spot terms. The per-picture part is computed once into a setup object that the pixel
 * function reads without changing it. The whole-picture entry point protects lookup pictures that
 * are also the target, then lights either one clip on the calling thread or a series of row bands.
 * Each band takes its heights from the field rather than from its neighbours, so bands need no
 * order among themselves.
 */
#include "library/filters/lighting/Illumination3D.h"

#include "image/PictureLoops.h"
#include "image/PixelRules.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxResampleMode.h"
#include "library/filters/lighting/LightingBands.h"
#include "library/filters/lighting/LightingMath.h"
#include "library/filters/lighting/SxHeightField.h"
#include "library/filters/lighting/SxMaterial.h"
#include "library/filters/lighting/SxShading.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace
{
using namespace corvane::lighting;

// A light of type 0, copied out of the shading's list so that the pixel loop reads plain values.
// The colour array holds the intensity first, then red, green and blue.
struct DirectionalTerm
{
    SxVector3 direction;
    float intensity, red, green, blue;
};

// A light of type 1, already converted to pixels: centre and radius are in picture coordinates.
struct SpotTerm
{
    float centreX, centreY, radius, intensity, red, green, blue;
};

// Everything of the shading and material that is the same for every pixel.
struct ShadeSetup
{
    // Holds references to the shading and the material and a plain pointer to the source, so all
    // three must stay alive and unchanged while the setup is in use.
    ShadeSetup (const SxShading& s, const SxMaterial& m, const SxImageRgbaBytes* src)
        : shading (s), material (m), source (src)
    {
        for (const auto& light : s.lights)
        {
            const auto* c = light->shadingColor;

            if (light->lightType == 0)
            {
                directional.push_back ({ light->direction, c[0], c[1], c[2], c[3] });
                continue;
            }

            // Lights of other types add nothing.
            if (light->lightType != 1)
                continue;

            // Azimuth and elevation become an offset from the picture's middle, measured in half
            // sides. At azimuth 0 and elevation 0, sx is 1.4142133, so in a picture 1000 wide the
            // centre lies at 500 + 500 * 1.414, about 1207, which is beyond the right edge.
            const double a = 2.0 * storedPi * (double) light->azimuth;
            const double e = std::cos ((double) light->elevation * storedPi / 2.0);
            constexpr double reach = 1.4142133;
            const double sx = std::clamp (std::cos (a) * e * reach, -reach, reach);
            const double sy = std::clamp (std::sin (a) * e * reach, -reach, reach);
            const float wp = s.pictureSize.x, hp = s.pictureSize.y;
            spots.push_back ({ (float) (wp / 2.0f + wp / 2.0f * (float) sx),
                               (float) (hp / 2.0f + hp / 2.0f * (float) sy),
                               std::max (wp, hp) * light->featherDistance,
                               c[0],
                               c[1],
                               c[2],
                               c[3] });
        }

        specularFactor = m.specularScale * 2.0f * m.specular;
        // These flags gather the strength, null and empty checks in one place, so the pixel code
        // can use the pictures without testing them again. Refraction counts only when positive,
        // the other two whenever they are not zero.
        refract = m.refraction > 0.0f && src != nullptr && ! src->isEmpty();
        reflect = m.reflection != 0.0f && m.reflectionMap != nullptr && ! m.reflectionMap->isEmpty();
        environment = m.environment != 0.0f && m.environmentMap != nullptr && ! m.environmentMap->isEmpty();

        // The reflection lookup scales by the source's size; without one, the picture's.
        sourceWidth = src != nullptr && ! src->isEmpty() ? (float) src->getWidth() : s.pictureSize.x;
        sourceHeight = src != nullptr && ! src->isEmpty() ? (float) src->getHeight() : s.pictureSize.y;
    }

    const SxShading& shading;
    const SxMaterial& material;
    const SxImageRgbaBytes* source;
    std::vector<DirectionalTerm> directional;
    std::vector<SpotTerm> spots;
    float specularFactor = 0.0f;
    bool refract = false, reflect = false, environment = false;
    float sourceWidth = 0.0f, sourceHeight = 0.0f;
};

// The order matters for NaN: fmax turns it into 0 before fmin applies the upper limit.
float clampCoordinate (float v, int size) noexcept
{
    return std::fmin (std::fmax (v, 0.0f), (float) (size - 1));
}

// Mixes the three colours and leaves alpha alone; the map's own alpha is not used. With k 0.25, a
// red of 100 and a map red of 200 give 75 + 50 = 125.
void blendTowardMap (SxRgbaPixel& c, SxRgbaPixel m, float k) noexcept
{
    const float keep = 1.0f - k;
    c.r = corvane::truncToByte ((float) c.r * keep + (float) m.r * k);
    c.g = corvane::truncToByte ((float) c.g * keep + (float) m.g * k);
    c.b = corvane::truncToByte ((float) c.b * keep + (float) m.b * k);
}

// Works on a copy of the pixel in stages: surface colour, the three lookups, the light sums, the
// spots. Only the last step returns to the original, mixing it with the lit colour by weight, so
// weight governs the whole effect and not just the light.
void shadeWith (const ShadeSetup& setup, SxRgbaPixel& pixel, SxVector3 n, float weight, float height, int x, int y) noexcept
{
    const auto& s = setup.shading;
    const auto& m = setup.material;
    const SxRgbaPixel original = pixel;
    SxRgbaPixel c = original;

    if (s.useSurfaceColor)
        corvane::blendPixelOverScaled (&c, s.surfaceColor, 1.0f);

    if (setup.refract)
    {
        const auto* src = setup.source;
        // The slope moves the reading point, and height and refraction scale the move: n.x 0.5,
        // height 4 and refraction 2 read 4 pixels further left. Flat ground, with n.x and n.y at
        // 0, reads straight below.
        const float sx = clampCoordinate ((float) x - n.x * height * m.refraction, src->getWidth());
        const float sy = clampCoordinate ((float) y - n.y * height * m.refraction, src->getHeight());
        SxRgbaPixel q;
        src->sample (q, sx, sy, SxResampleMode::bilinear);

        // The sample comes from the source without the surface colour, so it gets the colour here
        // before it is combined with c, which already has it.
        if (s.useSurfaceColor)
            corvane::blendPixelOver (&q, s.surfaceColor);

        corvane::blendPixelOverScaled (&c, q, 1.0f);
    }

    if (setup.reflect)
    {
        const auto* map = m.reflectionMap;
        const auto rw = (float) map->getWidth(), rh = (float) map->getHeight();
        // u and v are the pixel's place scaled to the map. The normal then moves it toward an
        // edge, all the way when a component reaches 1 or -1. With a map 200 wide, a source 100
        // wide and x 25, u is 50; n.x 0.5 reads at 125 and n.x -0.5 at 25.
        const float u = rw / setup.sourceWidth * (float) x, v = rh / setup.sourceHeight * (float) y;
        const float tx = n.x >= 0.0f ? u + n.x * (rw - u) : u + n.x * u;
        const float ty = n.y >= 0.0f ? v + n.y * (rh - v) : v + n.y * v;
        SxRgbaPixel r;
        map->sample (r, clampCoordinate (tx, map->getWidth()), clampCoordinate (ty, map->getHeight()), SxResampleMode::bilinear);
        blendTowardMap (c, r, m.reflection);
    }

    if (setup.environment)
    {
        const auto* map = m.environmentMap;
        const auto ew = (float) map->getWidth(), eh = (float) map->getHeight();
        const auto fx = (float) x, fy = (float) y;
        // Here the pixel's place is not scaled to the map, and the normal moves it at most a
        // quarter of the way to an edge. For a map 400 wide and x 100, n.x 1 reads at 175 and n.x
        // -1 at 75.
        const float tx = fx + 0.25f * n.x * (n.x >= 0.0f ? ew - fx : fx);
        const float ty = fy + 0.25f * n.y * (n.y >= 0.0f ? eh - fy : fy);
        SxRgbaPixel e;
        map->sample (e, clampCoordinate (tx, map->getWidth()), clampCoordinate (ty, map->getHeight()), SxResampleMode::bilinear);
        blendTowardMap (c, e, m.environment);
    }

    const float r = (float) c.r / 255.0f, g = (float) c.g / 255.0f, b = (float) c.b / 255.0f, a = (float) c.a / 255.0f;
    // The ambient light starts the sums. Its array is ordered like the lights' colours, so index 0
    // goes to alpha.
    float sumR = s.ambientShadingColor[1] * r, sumG = s.ambientShadingColor[2] * g, sumB = s.ambientShadingColor[3] * b;
    float sumA = s.ambientShadingColor[0] * a;

    for (const auto& light : setup.directional)
    {
        const float d = dot (light.direction, n);

        // Surfaces turned away from the light get neither diffuse nor specular light; without this
        // test a negative d would subtract light and reach pow as a negative base.
        if (d > 0.0f)
        {
            sumR += light.red * r * d;
            sumG += light.green * g * d;
            sumB += light.blue * b * d;
            sumA += light.intensity * a * d;
            // The highlight is not multiplied by the surface colour, so it shows in the light's
            // own colour even on a black surface.
            const float sp = std::pow (d, m.specularExponent) * setup.specularFactor;
            sumR += light.red * sp;
            sumG += light.green * sp;
            sumB += light.blue * sp;
            sumA += light.intensity * sp;
        }

        if (s.caustic > 0.0f)
        {
            // The y component counts with the opposite sign, so this term is strongest on slopes
            // other than those the diffuse light favours. It is tested apart from d and can
            // brighten a pixel that gets no diffuse light.
            const float cd = light.direction.x * n.x - light.direction.y * n.y + light.direction.z * n.z;

            if (cd > 0.0f)
            {
                // At cd 1 the curve gives 0.976; for very small cd it would drop below 0, so it is
                // cut there, which also keeps a negative base out of the pow below. The light's
                // intensity is used but not its colours.
                const float f = s.caustic * std::max (0.16f * std::sqrt (cd) + 0.84f * cd - 0.024f, 0.0f);
                const float k = light.intensity * 0.6667f;
                sumR += k * r * f;
                sumG += k * g * f;
                sumB += k * b * f;
                sumA += k * a * f;
                const float t = std::pow (f, 2.346f * 2.346f) * 2.346f * 0.44f * k;
                sumR += t;
                sumG += t;
                sumB += t;
                sumA += t;
            }
        }
    }

    float spotR = 0.0f, spotG = 0.0f, spotB = 0.0f, spotI = 0.0f;

    for (const auto& spot : setup.spots)
    {
        const float dx = (float) x - spot.centreX, dy = (float) y - spot.centreY;
        const float dist = std::sqrt (dx * dx + dy * dy);
        // Full strength up to half the radius, then a smooth fall to 0 at the radius. With radius
        // 100 and distance 75, t is 0.5 and f is 1 - 2 * 0.25 = 0.5. A radius of 0 lights only a
        // pixel exactly at the centre and never gets as far as the division.
        const float half = spot.radius / 2.0f;
        float f;

        if (dist > spot.radius)
            f = 0.0f;
        else if (dist <= half)
            f = 1.0f;
        else
        {
            const float t = (dist - half) / half;
            f = 1.0f - (3.0f - 2.0f * t) * t * t;
        }

        spotR += spot.red * f;
        spotG += spot.green * f;
        spotB += spot.blue * f;
        spotI += spot.intensity * f;
    }

    // Exposure is applied before the spots are added, so it does not change their brightness.
    sumR *= s.exposureScale;
    sumG *= s.exposureScale;
    sumB *= s.exposureScale;
    sumA *= s.exposureScale;

    if (spotI > 0.0f)
    {
        // The spots are laid over the other light, with spotI as their alpha. With sumA 0.5, spotI
        // 0.5, sumR 0.6 and spotR 0.9, combined is 0.75 and sumR becomes (0.6 * 0.25 + 0.5 * 0.9)
        // / 0.75 = 0.8.
        const float combined = sumA + (1.0f - sumA) * spotI;

        // Several strong spots can cancel the alpha; there is nothing to lay over then.
        if (combined > 0.0f)
        {
            sumR = (sumR * (combined - spotI) + spotI * spotR) / combined;
            sumG = (sumG * (combined - spotI) + spotI * spotG) / combined;
            sumB = (sumB * (combined - spotI) + spotI * spotB) / combined;
            sumA = combined;
        }
    }

    // The alpha of the light is added to the surface's own alpha. A caller that wants the earlier
    // alpha has to put it back, as illuminateRows does.
    const SxRgbaPixel lit (unitToByte (a + sumA), unitToByte (sumR), unitToByte (sumG), unitToByte (sumB));
    pixel = original;
    corvane::lerpPixel (&pixel, lit, weight);
}

// The rows are indexed with the target's coordinates, so the field may be larger than the target
// but not smaller in either direction.
bool fieldCovers (const SxHeightField* field, const SxImageRgbaBytes* target) noexcept
{
    return field != nullptr && ! field->isEmpty() && field->getWidth() >= target->getWidth() && field->getHeight() >= target->getHeight();
}

// No mask is accepted and means full coverage; an empty one is refused.
bool maskCovers (const SxImageAlphaByte* mask, const SxImageRgbaBytes* target) noexcept
{
    return mask == nullptr || (! mask->isEmpty() && mask->getWidth() >= target->getWidth() && mask->getHeight() >= target->getHeight());
}
} // namespace

// Builds the whole setup, including its light lists, for a single pixel; illuminateRows builds it
// once per band instead. The function is noexcept, so a failed allocation has to be caught here or
// it would end the program.
void SxShading::shadePixel (const SxImageRgbaBytes* source,
                            SxRgbaPixel& pixel,
                            SxVector3 normal,
                            const SxMaterial& material,
                            float weight,
                            float height,
                            int x,
                            int y) const noexcept
{
    try
    {
        const ShadeSetup setup (*this, material, source);
        shadeWith (setup, pixel, normal, weight, height, x, y);
    }
    catch (const std::bad_alloc&)
    {
        // Without memory for the light table the pixel stays as it was.
    }
}

void SxShading::illuminateRows (const SxImageRgbaBytes* source,
                                SxImageRgbaBytes* target,
                                const SxImageAlphaByte* mask,
                                const SxHeightField* field,
                                const SxMaterial& material,
                                float amount,
                                SxPixelRect band) const
{
    if (target == nullptr || target->isEmpty() || ! fieldCovers (field, target) || ! maskCovers (mask, target))
        return;

    const int w = target->getWidth(), h = target->getHeight();
    // The band is inclusive on all four sides and is cut to the target, so every index below stays
    // inside the pictures.
    const int x1 = std::max (0, corvane::loops::truncSaturated (band.left));
    const int y1 = std::max (0, corvane::loops::truncSaturated (band.top));
    const int x2 = std::min (w - 1, corvane::loops::truncSaturated (band.right));
    const int y2 = std::min (h - 1, corvane::loops::truncSaturated (band.bottom));

    if (x1 > x2 || y1 > y2)
        return;

    const ShadeSetup setup (*this, material, source);
    const bool textured = material.hasTextureRelief();

    // Columns one beyond the band on each side feed the normals at its edges, so that a
    // clipped render matches the whole one inside the clip.
    const int c1 = std::max (0, x1 - 1), c2 = std::min (w - 1, x2 + 1);
    // Three height rows slide down the picture. They have the full width so that they can be
    // indexed by picture x, although only columns c1 to c2 are filled.
    std::vector<float> rows ((std::size_t) w * 3, 0.0f);
    float* previous = rows.data();
    float* current = previous + w;
    float* next = current + w;

    // Takes the material's texture relief off the field's heights, so the normals and the
    // refraction see both together.
    const auto fillRow = [&] (float* out, int y)
    {
        const float* heights = field->getLinePointer (y);

        for (int x = c1; x <= c2; ++x)
            out[x] = heights[x];

        if (textured)
            for (int x = c1; x <= c2; ++x)
                out[x] -= material.textureHeightAt ((float) x, (float) y, (float) w, (float) h);
    };

    // Row 0 has no row above it and uses itself instead; the last row does the same below.
    fillRow (previous, std::max (y1 - 1, 0));
    fillRow (current, y1);
    const float flatness = normalFlatness;

    for (int y = y1; y <= y2; ++y)
    {
        if (y > y1)
        {
            // Rotates the buffers without copying. With rows 9, 10 and 11 loaded, the swaps leave
            // 10 as previous and 11 as current, and the buffer that held 9 is free to be filled
            // with row 12.
            std::swap (previous, current);
            std::swap (current, next);
        }

        fillRow (next, std::min (y + 1, h - 1));

        auto* line = target->getLinePointer (y);
        const auto* maskLine = mask != nullptr ? mask->getLinePointer (y) : nullptr;

        for (int x = x1; x <= x2; ++x)
        {
            const int m = maskLine != nullptr ? maskLine[x] : 255;
            // Uncovered pixels stay untouched. In surface colour mode they would otherwise be
            // overwritten by a colour with alpha 0.
            if (m == 0)
                continue;

            const auto n = reliefNormal (current[std::max (x - 1, 0)], current[std::min (x + 1, w - 1)], previous[x], next[x], flatness);
            SxRgbaPixel colour = line[x];

            // The surface colour replaces the target's pixel as the starting point, and its alpha
            // follows the mask: alpha 200 under a mask of 128 gives 100.
            if (useSurfaceColor)
            {
                colour = surfaceColor;
                colour.a = (std::uint8_t) (surfaceColor.a * m / 255);
            }

            SxRgbaPixel result = colour;
            shadeWith (setup, result, n, (float) m / 255.0f * amount, current[x], x, y);

            // Unless the shading is translucent, the light changes only the colours and the alpha
            // from before it is kept.
            if (! illuminateAsTranslucent)
                result.a = colour.a;

            line[x] = result;
        }
    }
}

void SxShading::illuminate3D (const SxImageRgbaBytes* source,
                              SxImageRgbaBytes* target,
                              const SxImageAlphaByte* mask,
                              const SxHeightField* field,
                              const SxMaterial& material,
                              float amount,
                              SxPixelRect* clip) const
{
    if (target == nullptr || target->isEmpty() || ! fieldCovers (field, target) || ! maskCovers (mask, target))
        return;

    // Pictures the lookups read must not change under them while other bands (or earlier
    // rows of a clip) light the target: read those from a copy, so that the bytes do not
    // depend on the band split and a clipped render matches the whole one.
    std::unique_ptr<SxImageRgbaBytes> sourceCopy;
    // A copy of the material, so that its map pointers can be redirected below without changing
    // the caller's.
    SxMaterial readMaterial = material;
    const bool reflectionRead = material.reflection != 0.0f && material.reflectionMap == target;
    const bool environmentRead = material.environment != 0.0f && material.environmentMap == target;
    // A source that is also the target needs copying only if its pixels are read; the setup's use
    // of its size alone does no harm. One clone serves the source and both maps.
    const bool sourceRead = source == target && (material.refraction > 0.0f || reflectionRead || environmentRead);

    if (sourceRead || reflectionRead || environmentRead)
    {
        sourceCopy.reset (target->clone());
        if (source == target)
            source = sourceCopy.get();
        if (reflectionRead)
            readMaterial.reflectionMap = sourceCopy.get();
        if (environmentRead)
            readMaterial.environmentMap = sourceCopy.get();
    }

    if (clip != nullptr)
    {
        // The caller's rectangle itself is cut to the target, so its new limits are visible after
        // the call.
        corvane::clampRectToBounds (clip, 0.0f, 0.0f, (float) (target->getWidth() - 1), (float) (target->getHeight() - 1));
        illuminateRows (source, target, mask, field, readMaterial, amount, *clip);
        return;
    }

    const float right = (float) (target->getWidth() - 1);

    // Both callables light the same inclusive rows over the full width, so the result does not
    // depend on which one handles a band.
    corvane::runLightingBands (
        target->getHeight(),
        [&] (int first, int last)
        { return std::make_unique<Illuminate3DThread> (*this, source, target, mask, field, readMaterial, amount, SxPixelRect (0.0f, (float) first, right, (float) last)); },
        [&] (int first, int last)
        { illuminateRows (source, target, mask, field, readMaterial, amount, SxPixelRect (0.0f, (float) first, right, (float) last)); });
}

Illuminate3DThread::Illuminate3DThread (const SxShading& shadingToUse,
                                        const SxImageRgbaBytes* sourcePicture,
                                        SxImageRgbaBytes* targetPicture,
                                        const SxImageAlphaByte* maskToUse,
                                        const SxHeightField* heightField,
                                        const SxMaterial& materialToUse,
                                        float amountToUse,
                                        SxPixelRect bandToLight)
    : juce::Thread ("Illuminate3DThread"),
      shading (shadingToUse),
      source (sourcePicture),
      target (targetPicture),
      mask (maskToUse),
      field (heightField),
      material (materialToUse),
      amount (amountToUse),
      band (bandToLight)
{
}

// Waits without a time limit, because run() still uses the members that are destroyed after this
// body.
Illuminate3DThread::~Illuminate3DThread()
{
    waitForThreadToExit (-1);
}

void Illuminate3DThread::run()
{
    shading.illuminateRows (source, target, mask, field, material, amount, band);
}

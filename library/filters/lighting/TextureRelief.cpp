/*
 * Lights a picture as if a grey texture were pressed into it, and paints blurred drop shadows from
 * alpha masks. The two emboss functions bring the texture to the picture's size with
 * fillTiledTexture, take slopes from three by three texture sums and brighten or darken pixels by
 * how the slope faces the light. The shadow functions blur a private copy of a mask and composite
 * it, shifted, through compositeShifted. Work is split into row bands that write separate picture
 * rows and share only data they read, so the bands need no locking.
 */
#include "library/filters/lighting/TextureRelief.h"

#include "effects/BoxBlurs.h"
#include "image/ParallelRows.h"
#include "image/PictureLoops.h"
#include "image/PixelRules.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxResampleMode.h"
#include "library/filters/lighting/LightingMath.h"
#include "library/filters/lighting/SxLight.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>

namespace corvane
{
namespace
{
    using loops::truncSaturated;

    // The remainder of v / size brought into 0 .. size (negative offsets give negative
    // remainders).
    float wrap (float v, float size) noexcept
    {
        // fmod keeps the sign of v: -1 with size 64 gives -1 and then 63. A tiny negative
        // remainder can round up to size itself, so callers that index with the result still limit
        // it to the last texel.
        float r = std::fmod (v, size);
        if (r < 0.0f)
            r += size;
        return r;
    }

    // A null mask counts as covering. A smaller mask is refused because its rows are later read
    // with picture coordinates and no further bounds check.
    bool covers (const SxImageAlphaByte* mask, const SxImageRgbaBytes* picture) noexcept
    {
        return mask == nullptr || (! mask->isEmpty() && mask->getWidth() >= picture->getWidth() && mask->getHeight() >= picture->getHeight());
    }

    std::uint8_t lightByte (float c, float offset, float light, float change) noexcept
    {
        return truncToByte (c + offset + light * change);
    }

    // Blurs in place, in two passes of half the radius: radius 10 runs 5 and then 5. Repeating a
    // box blur gives a softer falloff than a single pass.
    void blurTwice (SxImageAlphaByte& mask, float radius)
    {
        boxBlurAlpha (&mask, &mask, radius * 0.5f);
        boxBlurAlpha (&mask, &mask, radius * 0.5f);
    }

    // t = m x alpha + 128, alpha' = ((t >> 8) + t) >> 8, composited over the pixel.
    void compositeScaled (SxRgbaPixel& pixel, SxRgbaPixel colour, int m) noexcept
    {
        // This divides by 255 with rounding, using shifts only. Mask 255 with alpha 255 stays 255,
        // where a plain shift by 8 would give 254; mask 128 with alpha 200 gives 100.
        const int t = m * colour.a + 128;
        colour.a = (std::uint8_t) (((t >> 8) + t) >> 8);
        blendPixelOver (&pixel, colour);
    }

    // Composites the mask moved by (dx, dy) with the colour where it lands in the picture.
    void compositeShifted (SxImageRgbaBytes* picture, const SxImageAlphaByte& mask, SxRgbaPixel colour, int dx, int dy)
    {
        // The sums are 64-bit so that a large offset cannot overflow. A mask 100 wide moved by -30
        // into a picture 200 wide covers columns 0 to 69 and reads mask columns 30 to 99.
        const std::int64_t y0 = std::max<std::int64_t> (0, dy), y1 = std::min<std::int64_t> (picture->getHeight(), (std::int64_t) mask.getHeight() + dy);
        const std::int64_t x0 = std::max<std::int64_t> (0, dx), x1 = std::min<std::int64_t> (picture->getWidth(), (std::int64_t) mask.getWidth() + dx);

        if (x0 >= x1 || y0 >= y1)
            return;

        forEachRowBand ((int) (y1 - y0),
                        16,
                        [&] (int begin, int end)
                        {
                            for (int y = (int) y0 + begin; y < (int) y0 + end; ++y)
                            {
                                auto* line = picture->getLinePointer (y);
                                const auto* m = mask.getLinePointer ((int) (y - dy));

                                for (int x = (int) x0; x < (int) x1; ++x)
                                    if (const int v = m[x - dx]; v != 0)
                                        compositeScaled (line[x], colour, v);
                            }
                        });
    }
} // namespace

// Offsets count in target pixels, and unusable arguments leave the target as it was. The target
// must not be the texture itself, because bands write one while others still sample the other.
void fillTiledTexture (SxImageAlphaByte* target, const SxImageAlphaByte* texture, float scale, float offsetX, float offsetY)
{
    if (target == nullptr || target->isEmpty() || texture == nullptr || texture->isEmpty() || ! (scale > 0.0f) || ! std::isfinite (scale))
        return;

    const int w = target->getWidth(), h = target->getHeight();

    // Below half size the texture is shrunk once and the small copy is repeated pixel by pixel, so
    // the repeat is a whole number of pixels: 200 texels at scale 0.25 repeat every 50.
    if (scale < 0.5f)
    {
        // At least one texel, so that the remainders below are defined.
        const int sw = std::max (1, (int) ((float) texture->getWidth() * scale));
        const int sh = std::max (1, (int) ((float) texture->getHeight() * scale));
        SxImageAlphaByte shrunk (sw, sh);
        shrunk.drawScaled (texture,
                           { 0.0f, 0.0f, (float) (texture->getWidth() - 1), (float) (texture->getHeight() - 1) },
                           { 0.0f, 0.0f, (float) (sw - 1), (float) (sh - 1) },
                           SxResampleMode::bilinear);

        forEachRowBand (h,
                        16,
                        [&] (int begin, int end)
                        {
                            for (int y = begin; y < end; ++y)
                            {
                                // The limit catches a wrapped value equal to sh, which would lie
                                // one row past the copy.
                                const int sy = std::min (sh - 1, truncSaturated (wrap ((float) y + offsetY, (float) sh)));
                                const auto* src = shrunk.getLinePointer (sy);
                                auto* out = target->getLinePointer (y);

                                for (int x = 0; x < w; ++x)
                                    out[x] = src[std::min (sw - 1, truncSaturated (wrap ((float) x + offsetX, (float) sw)))];
                            }
                        });
        return;
    }

    const auto tw = (float) texture->getWidth(), th = (float) texture->getHeight();

    forEachRowBand (h,
                    16,
                    [&] (int begin, int end)
                    {
                        for (int y = begin; y < end; ++y)
                        {
                            // Dividing by the scale goes from target pixels to texels: at scale 2
                            // and offset 0, row 5 samples the texture at 2.5.
                            const float ty = wrap (((float) y + offsetY) / scale, th);
                            auto* out = target->getLinePointer (y);

                            for (int x = 0; x < w; ++x)
                                texture->sample (out[x], wrap (((float) x + offsetX) / scale, tw), ty, SxResampleMode::bilinear);
                        }
                    });
}

// Compares the light on the slope with l.z, the light a surface facing straight up would get, so
// flat places change only by the brightness. The normal may have any length but zero; the light
// direction is taken as unit length. Alpha stays, and the brightness is not scaled by the weight.
void lightPixel (SxRgbaPixel& pixel, SxVector3 n, float weight, const SxLight& light, float brightness, float highlight) noexcept
{
    const auto& l = light.direction;
    const float d = lighting::dot (n, l) / std::sqrt (lighting::dot (n, n));
    const float offset = brightness * 255.0f;
    const auto lr = (float) light.lightColor.r, lg = (float) light.lightColor.g, lb = (float) light.lightColor.b;

    if (l.z < d)
    {
        const float t = d - l.z;
        const float change = t * weight;
        // The highlight grows with the square of the gain, so it shows mainly on slopes turned
        // well towards the light. With l.z 0.5, d 0.7, weight 1 and white light the change adds
        // 51; highlight 0.5 adds about 82 more.
        const float extra = highlight > 0.0f ? t * t * 16.0f * highlight * weight : 0.0f;
        pixel.r = truncToByte ((float) pixel.r + offset + lr * change + lr * extra);
        pixel.g = truncToByte ((float) pixel.g + offset + lg * change + lg * extra);
        pixel.b = truncToByte ((float) pixel.b + offset + lb * change + lb * extra);
        return;
    }

    // The change is zero or negative here, so the light colour is subtracted: l.z 0.5 and d 0.3
    // take 51 from each channel under white light at full weight.
    const float change = -(l.z - d) * weight;
    pixel.r = lightByte ((float) pixel.r, offset, lr, change);
    pixel.g = lightByte ((float) pixel.g, offset, lg, change);
    pixel.b = lightByte ((float) pixel.b, offset, lb, change);
}

void embossByTexture (SxImageRgbaBytes* picture,
                      const SxImageAlphaByte* texture,
                      const SxImageAlphaByte* mask,
                      float scale,
                      float angle,
                      float elevation,
                      float depth,
                      float brightness,
                      float highlight,
                      const SxPixelRect* rect)
{
    if (picture == nullptr || picture->isEmpty() || texture == nullptr || texture->isEmpty() || ! covers (mask, picture))
        return;

    const int w = picture->getWidth(), h = picture->getHeight();
    std::unique_ptr<SxImageAlphaByte> tiled;

    // The texture is used directly only when it matches the picture's size at scale 1. Otherwise a
    // tiled copy takes its place, so the row loop can index both with the same coordinates.
    if (texture->getWidth() != w || texture->getHeight() != h || scale != 1.0f)
    {
        if (! (scale > 0.0f) || ! std::isfinite (scale))
            return;

        tiled = std::make_unique<SxImageAlphaByte> (w, h);
        fillTiledTexture (tiled.get(), texture, scale, 0.0f, 0.0f);
        texture = tiled.get();
    }

    SxPixelRect r = rect != nullptr ? *rect : SxPixelRect();
    clampRectToBounds (&r, 0.0f, 0.0f, (float) (w - 1), (float) (h - 1));
    const int x1 = truncSaturated (r.left), y1 = truncSaturated (r.top), x2 = truncSaturated (r.right), y2 = truncSaturated (r.bottom);
    if (x1 > x2 || y1 > y2)
        return;

    // A larger picture or depth lowers nz and so steepens the relief. At 1024 pixels and depth 1,
    // t is 0.4 and nz 6375, against slope sums of at most 765. The floor of 0.001 keeps depth 0
    // from dividing by zero and leaves the surface practically flat.
    const float t = ((float) std::max (w, h) / 1024.0f + 1.0f) * 0.5f * depth * 0.4f;
    const float nz = 2550.0f / std::max (t, 0.001f);
    const SxLight light (SxLight::Degrees {}, angle, elevation, SxRgbaPixel (255, 255, 255, 255));

    forEachRowBand (y2 - y1 + 1,
                    8,
                    [&] (int begin, int end)
                    {
                        for (int y = y1 + begin; y < y1 + end; ++y)
                        {
                            const auto* above = texture->getLinePointer (std::max (y - 1, 0));
                            const auto* row = texture->getLinePointer (y);
                            const auto* below = texture->getLinePointer (std::min (y + 1, h - 1));
                            const auto* m = mask != nullptr ? mask->getLinePointer (y) : nullptr;
                            auto* line = picture->getLinePointer (y);

                            for (int x = x1; x <= x2; ++x)
                            {
                                // Near the right border the outer columns repeat the last one.
                                const int xa = std::min (x + 1, w - 1), xb = std::min (x + 2, w - 1);
                                // Bright texels count as high: values rising to the right make the
                                // x part negative, so the normal leans left. The window spans
                                // columns x to x + 2; in the last column all three coincide and
                                // the horizontal slope is 0.
                                const int left = above[x] + row[x] + below[x];
                                const int right = above[xb] + row[xb] + below[xb];
                                const int top = above[x] + above[xa] + above[xb];
                                const int bottom = below[x] + below[xa] + below[xb];
                                SxVector3 n { (float) (left - right), (float) (top - bottom), nz };
                                n.normalize();
                                // The mask protects: 255 gives weight 0 and no relief, 0 gives the
                                // full effect.
                                const float weight = m != nullptr ? 1.0f - (float) m[x] / 255.0f : 1.0f;
                                lightPixel (line[x], n, weight, light, brightness, highlight);
                            }
                        }
                    });
}

// Works in whole numbers and multiplies colours by the shade instead of adding light, so black
// stays black. Flat texture keeps a pixel nearly unchanged, because the divisor is the shade of a
// flat surface.
void embossByTiledTexture (SxImageRgbaBytes* picture,
                           const SxImageAlphaByte* texture,
                           float scale,
                           float azimuthDegrees,
                           float elevationDegrees,
                           float depth,
                           float ambient)
{
    if (picture == nullptr || picture->isEmpty() || texture == nullptr || texture->isEmpty())
        return;

    const double toRadians = std::numbers::pi / 180.0;
    const double az = (double) azimuthDegrees * toRadians, el = (double) elevationDegrees * toRadians;
    const double sinEl = std::sin (el);
    const double divisor = sinEl * 255.0;

    // Elevation 0 makes the divisor zero, and the picture is then left as it is.
    if (divisor == 0.0 || ! std::isfinite (divisor))
        return;

    const int w = picture->getWidth(), h = picture->getHeight();
    SxImageAlphaByte tiled (w, h);
    fillTiledTexture (&tiled, texture, scale, 0.0f, 0.0f);

    // Casting a double beyond the integer's range is undefined, hence the clamp before the cast.
    const auto toInt = [] (double v)
    { return (std::int64_t) std::clamp (v, -1.0e15, 1.0e15); };
    const std::int64_t lx = toInt (std::cos (az) * std::cos (el) * 255.9);
    const std::int64_t ly = toInt (std::sin (az) * std::cos (el) * 255.9);
    const std::int64_t lz = toInt (sinEl * 255.9);
    // Twice the size or depth halves nz and steepens the slopes: 1024 pixels at depth 1 give 1785,
    // 2048 give 892.
    const std::int64_t nz = toInt (1785.0 / std::max ((double) std::max (w, h) / 1024.0 * (double) depth, 0.001));
    const std::int64_t dark = toInt (sinEl * (double) ambient);

    // The loops read two rows down and two columns right. Row 0, the last two rows and the last
    // two columns therefore keep their pixels; a height of 100 lights rows 1 to 97.
    if (h < 4 || w < 3)
        return;

    forEachRowBand (h - 3,
                    8,
                    [&] (int begin, int end)
                    {
                        for (int y = 1 + begin; y < 1 + end; ++y)
                        {
                            const auto* r0 = tiled.getLinePointer (y);
                            const auto* r1 = tiled.getLinePointer (y + 1);
                            const auto* r2 = tiled.getLinePointer (y + 2);
                            auto* line = picture->getLinePointer (y);

                            for (int x = 0; x <= w - 3; ++x)
                            {
                                const std::int64_t nx = (r0[x] + r1[x] + r2[x]) - (r0[x + 2] + r1[x + 2] + r2[x + 2]);
                                // The sign is opposite to that in embossByTexture: y points up
                                // here, so an azimuth of 90 degrees lights slopes that face the
                                // top edge.
                                const std::int64_t ny = (r2[x] + r2[x + 1] + r2[x + 2]) - (r0[x] + r0[x + 1] + r0[x + 2]);
                                std::int64_t shade;

                                if (nx == 0 && ny == 0)
                                    shade = lz;
                                else
                                {
                                    const std::int64_t n = nx * lx + ny * ly + nz * lz;
                                    // The normal is not normalised beforehand, so its length is
                                    // divided out here. Slopes turned away from the light get the
                                    // constant ambient shade instead of a negative one.
                                    shade = n < 0 ? dark : toInt ((double) n / std::sqrt ((double) (nx * nx + ny * ny + nz * nz)));
                                }

                                auto& p = line[x];
                                const auto channel = [&] (std::uint8_t c)
                                {
                                    // Sixteen bits hold the product exactly for shades from 0 to
                                    // 257, as 257 x 255 is 65535; beyond that it wraps. At
                                    // elevation 30 degrees the divisor is about 127.5, so shade
                                    // 255 doubles a channel of 100 to 200.
                                    const auto kept = (std::uint16_t) (std::uint64_t) (shade * (std::int64_t) c);
                                    return (std::uint8_t) std::clamp ((double) kept / divisor, 0.0, 255.0);
                                };
                                p.r = channel (p.r);
                                p.g = channel (p.g);
                                p.b = channel (p.b);
                            }
                        }
                    });
}

void dropShadowFromAlpha (SxImageRgbaBytes* picture, SxRgbaPixel colour, float radius, int offsetX, int offsetY)
{
    if (picture == nullptr || picture->isEmpty())
        return;

    SxImageAlphaByte mask;
    // The alpha is copied before anything is drawn, because compositing changes the picture that
    // the shadow is made from. The shadow lies over the existing pixels, including those of the
    // object itself.
    mask.copyAlphaOf (picture);
    blurTwice (mask, radius);
    compositeShifted (picture, mask, colour, offsetX, offsetY);
}

void dropShadowFromMaskCopy (SxImageRgbaBytes* picture, const SxImageAlphaByte* mask, SxRgbaPixel colour, float radius, int x1, int y1, int x2, int y2)
{
    if (picture == nullptr || picture->isEmpty() || mask == nullptr || mask->isEmpty())
        return;

    // Blurring a copy leaves the caller's mask intact.
    SxImageAlphaByte blurred (*mask);
    blurTwice (blurred, radius);

    // The pixel (x, y) reads the mask at (x + x2 - x1, y + y2 - y1): the mask moves by
    // (x1 - x2, y1 - y2).
    const auto shift = [] (int from, int to)
    { return (int) std::clamp ((std::int64_t) from - (std::int64_t) to, (std::int64_t) - (1 << 30), (std::int64_t) (1 << 30)); };
    compositeShifted (picture, blurred, colour, shift (x1, x2), shift (y1, y2));
}

// Blurs only the part of the mask that can reach the rectangle, which saves work when a small area
// is redrawn. Painting covers the rectangle grown by the margin, not just the rectangle passed in.
void dropShadowFromMask (SxImageRgbaBytes* picture,
                         const SxImageAlphaByte* mask,
                         SxRgbaPixel colour,
                         float radius,
                         float offsetX,
                         float offsetY,
                         const SxPixelRect* rect)
{
    if (picture == nullptr || picture->isEmpty() || mask == nullptr || mask->isEmpty())
        return;

    const int dx = truncSaturated (offsetX), dy = truncSaturated (offsetY);
    SxPixelRect r = rect != nullptr ? *rect : SxPixelRect (0.0f, 0.0f, (float) (picture->getWidth() - 1), (float) (picture->getHeight() - 1));

    // The empty marker is inverted too: nothing to draw.
    if (r.left > r.right || r.top > r.bottom)
        return;

    // The margin brings in the mask that blurs into the rectangle from outside it.
    if (! r.isAllZero())
    {
        const float grow = 1.25f * radius;
        r = { r.left - grow, r.top - grow, r.right + grow, r.bottom + grow };
    }

    // The mask part that lands on the rectangle once moved by the offset.
    const std::int64_t mx1 = std::max<std::int64_t> (0, (std::int64_t) truncSaturated (r.left) - dx);
    const std::int64_t my1 = std::max<std::int64_t> (0, (std::int64_t) truncSaturated (r.top) - dy);
    const std::int64_t mx2 = std::min<std::int64_t> (mask->getWidth() - 1, (std::int64_t) truncSaturated (r.right) - dx);
    const std::int64_t my2 = std::min<std::int64_t> (mask->getHeight() - 1, (std::int64_t) truncSaturated (r.bottom) - dy);

    if (mx1 > mx2 || my1 > my2)
        return;

    SxImageAlphaByte part ((int) (mx2 - mx1 + 1), (int) (my2 - my1 + 1));
    part.copyRect (mask, { (float) mx1, (float) my1, (float) mx2, (float) my2 }, SxPathPoint (0.0f, 0.0f));
    blurTwice (part, radius);
    // The part begins at (mx1, my1) of the mask, so that origin is added back to the offset: in
    // the example above, 85 + 5 puts it at column 90.
    compositeShifted (picture, part, colour, (int) mx1 + dx, (int) my1 + dy);
}
} // namespace corvane

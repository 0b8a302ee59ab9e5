/*
 * Repaints a picture with overlay-style relighting whose strength comes from blurred copies of its
 * own lightness. The tone, wash and overlay recipes check sizes, copy the source to the
 * destination, build byte masks from the source and run the per-pixel painters, matching masks and
 * pixels by one linear index. The other recipes wrap the tone recipe with levels, grey mixing or
 * masked blends. The painters take the pixel by value, so out may point at the pixel being
 * painted.
 */
#include "library/filters/SoftPaintTones.h"

#include "effects/BlendModes.h"
#include "effects/FractionalBlurs.h"
#include "effects/GreyAndContrast.h"
#include "effects/MoreBlurs.h"
#include "effects/UnsharpMasks.h"
#include "image/HslBytes.h"
#include "image/ParallelRows.h"
#include "image/PixelRules.h"
#include "library/filters/BlendModes.h"
#include "library/filters/HslConversions.h"
#include "library/filters/RangeMasksAndLevels.h"

#include <algorithm>
#include <memory>

namespace corvane
{
namespace
{
    // A value of 128 changes nothing, lower ones darken and higher ones lighten: l = 200 stays 200
    // with v = 128 and drops to 169 with v = 55. Both branches stay inside 0 .. 255, so the cast
    // needs no clamp.
    inline std::uint8_t overlayLightness (std::uint8_t lightness, std::uint8_t value) noexcept
    {
        const float l = (float) lightness, v = (float) value;
        return (std::uint8_t) (int) (l >= 128.0f ? 255.0f - (255.0f - l) * (255.0f - v) / 128.0f : l * v / 128.0f);
    }

    // Full weight below 0.45, then a straight fall to 0 at 0.6: byte 102 gives 1, byte 134 about
    // 0.5 and byte 153 gives 0.
    inline float weightOf (std::uint8_t value) noexcept
    {
        const float x = (float) value / 255.0f;

        if (x >= 0.6f)
            return 0.0f;

        return x >= 0.45f ? 1.0f - (x - 0.45f) / 0.15f : 1.0f;
    }

    // On an HSL pixel: lightness overlaid by the value, saturation scaled.
    inline void relight (SxRgbaPixel& hsl, std::uint8_t value, float saturation) noexcept
    {
        hsl.g = overlayLightness (hsl.g, value);
        hsl.b = truncToByte ((float) hsl.b * saturation);
    }

    // At opacity 1 or more the painted colour stays as it is; below that, p returns with the share
    // 1 - opacity.
    inline void applyOpacity (SxRgbaPixel* out, SxRgbaPixel p, float opacity) noexcept
    {
        if (opacity < 1.0f)
            lerpPixel (out, p, 1.0f - opacity);
    }

    // A 2048 x 1000 picture gives 2, so a radius of 12 becomes 24 and the effect keeps its size
    // relative to the picture.
    float scaleOf (const SxImageRgbaBytes* picture) noexcept
    {
        return (float) std::max (picture->getWidth(), picture->getHeight()) / 1024.0f;
    }

    // Emptiness is tested on a alone, since the size comparison then covers b. The recipes return
    // on false with the destination untouched.
    bool sameSize (const SxImageRgbaBytes* a, const SxImageRgbaBytes* b) noexcept
    {
        return a != nullptr && b != nullptr && ! a->isEmpty() && a->getWidth() == b->getWidth() && a->getHeight() == b->getHeight();
    }

    std::unique_ptr<SxImageAlphaByte> lightnessMask (const SxImageRgbaBytes* picture)
    {
        auto mask = std::make_unique<SxImageAlphaByte> (picture->getWidth(), picture->getHeight());
        const SxRgbaPixel* in = picture->getData();
        std::uint8_t* out = mask->getData();

        for (std::size_t i = 0; i < picture->getNumPixels(); ++i)
            out[i] = (std::uint8_t) pixelLightness (in[i].toWord());

        return mask;
    }

    std::unique_ptr<SxImageAlphaByte> blurred (const SxImageAlphaByte* mask, float radius)
    {
        auto out = std::make_unique<SxImageAlphaByte> (mask->getWidth(), mask->getHeight());
        blurAlphaBlended (mask, out.get(), radius);
        return out;
    }

    std::unique_ptr<SxImageAlphaByte> inverted (const SxImageAlphaByte* mask)
    {
        auto out = std::make_unique<SxImageAlphaByte> (*mask);
        out->invert();
        return out;
    }

    // Runs perPixel (pixel, index) over every pixel of the picture, rows on all cores.
    template <typename PerPixel>
    void forEveryPixel (SxImageRgbaBytes* picture, PerPixel&& perPixel)
    {
        const int width = picture->getWidth();

        forEachRowBand (picture->getHeight(), 8, [&] (int begin, int end)
                        {
                            for (int y = begin; y < end; ++y)
                            {
                                SxRgbaPixel* row = picture->getLinePointer (y);
                                // Worked out from the row number, so the index does not depend on
                                // the order of the bands. Bands may run at once, so the callback
                                // may write only to the pixel it is given.
                                const std::size_t first = (std::size_t) y * (std::size_t) width;

                                for (int x = 0; x < width; ++x)
                                    perPixel (row[x], first + (std::size_t) x);
                            } });
    }

} // namespace

// Relights twice, mixing back toward p by d after the first time and by half of d after the
// second. An r of 153 or more therefore gives p back, and an r up to 114 gives the double relight
// at half strength.
void paintTonePixel (SxRgbaPixel* out, SxRgbaPixel p, std::uint8_t q, std::uint8_t r, float opacity, float saturation) noexcept
{
    const float d = weightOf (r);
    SxRgbaPixel o = p;
    rgbToHslBytes (&o);
    relight (o, q, saturation);

    // At d = 1 the mix would change nothing, so the trip through RGB and back is skipped.
    if (d < 1.0f)
    {
        hslToRgbBytes (&o);
        lerpPixel (&o, p, 1.0f - d);
        rgbToHslBytes (&o);
    }

    relight (o, q, saturation);
    hslToRgbBytes (&o);
    lerpPixel (&o, p, 1.0f - 0.5f * d);
    applyOpacity (&o, p, opacity);
    *out = o;
}

void paintWashPixel (SxRgbaPixel* out, SxRgbaPixel p, std::uint8_t q, std::uint8_t r, float opacity, float saturation) noexcept
{
    const float rx = (float) r / 255.0f;
    // The share of p kept in each pass grows with the pixel's brightness and with r above the
    // middle: a grey of 200 with r = 191 gives 0.784 x 0.498, about 0.39. Up to r = 127 it is 0
    // and the wash is full.
    const float e = (float) (p.r + p.g + p.b) / 765.0f * (rx < 0.5f ? 0.0f : (rx - 0.5f) * 2.0f);
    const auto inverse = (std::uint8_t) (255 - q);
    SxRgbaPixel o = p;

    // The second pass relights the mixed result of the first, yet both mix back toward the
    // untouched p.
    for (int pass = 0; pass < 2; ++pass)
    {
        rgbToHslBytes (&o);
        relight (o, inverse, saturation);
        hslToRgbBytes (&o);
        lerpPixel (&o, p, 1.0f - e);
    }

    applyOpacity (&o, p, opacity);
    *out = o;
}

void paintBlendPixel (SxRgbaPixel* out, SxRgbaPixel p, std::uint8_t q, std::uint8_t r, float opacity) noexcept
{
    const float x = (float) r / 255.0f;
    SxRgbaPixel o = p;
    float d = 0.0f;

    // The same weights as weightOf. From 0.6 up, d stays 0 and the later mix returns p whole.
    if (x >= 0.45f && x < 0.6f)
    {
        d = 1.0f - (x - 0.45f) / 0.15f;

        if (d > 0.0f)
        {
            blendModePixel (&o, p, q);
            lerpPixel (&o, p, 1.0f - d);
        }
    }
    else if (x < 0.45f)
    {
        d = 1.0f;
        blendModePixel (&o, p, q);
    }

    blendModePixel (&o, o, q);
    lerpPixel (&o, p, 1.0f - 0.5f * d);
    applyOpacity (&o, p, opacity);
    *out = o;
}

void contrastBumpPixel (SxRgbaPixel* out, SxRgbaPixel p, std::uint8_t q, float opacity) noexcept
{
    SxRgbaPixel o = p;
    buildContrastCurve (&o, -0.05f, 0.55f);
    const float x = (float) q / 255.0f;
    // u is a tent over q, 0 at both ends and 1 in the middle, and the next line smooths it into
    // the share of p. The contrast curve thus shows fully at q = 0 and 255, about half at 64, and
    // vanishes near 128.
    const float u = x <= 0.5f ? 2.0f * x : 1.0f - (x - 0.5f) * 2.0f;
    lerpPixel (&o, p, (3.0f - 2.0f * u) * u * u);
    applyOpacity (&o, p, opacity);
    *out = o;
}

void softPaintTone (SxImageRgbaBytes* destination, const SxImageRgbaBytes* source, float opacityA, float opacityB, float saturation)
{
    if (! sameSize (destination, source))
        return;

    const float scale = scaleOf (source);
    destination->copyFrom (source);
    const auto grey = lightnessMask (source);
    const auto broad = blurred (grey.get(), 142.0f * scale);
    // The unnamed inverted mask lives until the end of this statement, long enough for the blur to
    // read it.
    const auto small = blurred (inverted (grey.get()).get(), 12.0f * scale);
    // Inverting after the second blur turns the mask back into softened lightness, so weightOf is
    // high where the source is dark.
    const auto edges = inverted (blurred (small.get(), 2.0f * scale).get());

    const std::uint8_t *g = grey->getData(), *b1 = broad->getData(), *s1 = small->getData(), *s2 = edges->getData();

    forEveryPixel (destination, [&] (SxRgbaPixel& pixel, std::size_t i)
                   {
                       // The tone step receives the washed pixel, while the masks of both steps
                       // come from the source. Swapping the two calls would change the result.
                       paintWashPixel (&pixel, pixel, g[i], b1[i], opacityB, saturation);
                       paintTonePixel (&pixel, pixel, s1[i], s2[i], opacityA, saturation); });
}

void softPaintWash (SxImageRgbaBytes* destination, const SxImageRgbaBytes* source, float saturation)
{
    if (! sameSize (destination, source))
        return;

    destination->copyFrom (source);
    const auto grey = lightnessMask (source);
    const auto broad = blurred (grey.get(), 142.0f * scaleOf (source));
    const std::uint8_t *g = grey->getData(), *b1 = broad->getData();

    forEveryPixel (destination, [&] (SxRgbaPixel& pixel, std::size_t i)
                   { paintWashPixel (&pixel, pixel, g[i], b1[i], 1.0f, saturation); });
}

void softPaintOverlay (SxImageRgbaBytes* destination, const SxImageRgbaBytes* source, float opacity)
{
    if (! sameSize (destination, source))
        return;

    destination->copyFrom (source);
    const auto w = inverted (lightnessMask (source).get());
    SxImageAlphaByte soft (source->getWidth(), source->getHeight());
    blurFractional (w.get(), &soft, 17.0f * scaleOf (source));
    // Inverted lightness becomes blurred lightness here, so dark areas take the blend and light
    // ones keep their colour.
    soft.invert();
    const std::uint8_t *q = w->getData(), *r = soft.getData();

    forEveryPixel (destination, [&] (SxRgbaPixel& pixel, std::size_t i)
                   { paintBlendPixel (&pixel, pixel, q[i], r[i], opacity); });
}

void softPaintLevels (SxImageRgbaBytes* destination, const SxImageRgbaBytes* source, float opacityA, float opacityB, float saturation)
{
    if (! sameSize (destination, source))
        return;

    SxImageRgbaBytes levelled (source);
    // With the ends at 0 and 255 nothing is cut off; the 0.4 power curve alone bends the tones.
    applyLevels (&levelled, 0, 255, 0.4f, 1.0f);
    softPaintTone (destination, &levelled, opacityA, opacityB, saturation);
}

void softPaintContrast (SxImageRgbaBytes* destination, const SxImageRgbaBytes* source, float opacityA, float opacityB, float saturation)
{
    if (! sameSize (destination, source))
        return;

    softPaintLevels (destination, source, opacityA, opacityB, saturation);
    // A snapshot for both masks and both blend layers, because the destination changes between the
    // two blends.
    const SxImageRgbaBytes toned (destination);
    SxImageAlphaByte range (destination->getWidth(), destination->getHeight());

    luminanceRangeMask (&toned, &range, 125, 175, 55);
    blendVividGreyMasked (destination, destination, &toned, &range, 0.45f);

    luminanceRangeMask (&toned, &range, 0, 75, 25);
    blendMultiplySquaredMasked (destination, destination, &toned, &range, 1.0f, nullptr);
}

void softPaintSharpGrey (SxImageRgbaBytes* picture, const SxImageRgbaBytes* source, float opacityA, float opacityB, float sharpenAmount, float greyAmount)
{
    if (! sameSize (picture, source))
        return;

    const float scale = scaleOf (picture);
    channelMixToGrey (picture, source, 0.33f, 0.34f, 0.33f, 1.0f - greyAmount);

    // Kept apart from picture, which the tone step overwrites: this copy is its input and later
    // the base of the range mask.
    SxImageRgbaBytes levelled (picture);
    applyLevels (&levelled, 0, 255, 0.4f, 1.0f);
    softPaintTone (picture, &levelled, opacityA, opacityB, 1.25f);

    // The sharpened toned picture is laid back over it where the levelled one is not dark.
    SxImageRgbaBytes sharpened (picture->getWidth(), picture->getHeight());
    unsharpMaskBox (&sharpened, picture, 50.0f * scale, sharpenAmount);

    SxImageAlphaByte range (picture->getWidth(), picture->getHeight());
    luminanceRangeMask (&levelled, &range, 25, 255, 25);
    picture->compositeThroughMask (&sharpened, &range);
}

} // namespace corvane

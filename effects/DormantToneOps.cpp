/*
 * Applies tone, blend, mask and noise operations to 8-bit pictures, either pixel by pixel or in
 * bands of rows. Small helpers in the anonymous namespace supply the shared arithmetic: grey
 * level, soft light, hue distance, Lab distance and the row loop. The picture functions return
 * without writing when a picture they need is null or empty, and pictures walked together are
 * handled over their common top-left area. Lookup tables, key colours and noise fields are built
 * before the row loop and only read inside it, so a row's result does not depend on how the rows
 * are split into bands.
 */
#include "effects/DormantToneOps.h"

#include "effects/BoxBlurs.h"
#include "effects/ColourConversions.h"
#include "effects/FilmGrain.h"
#include "effects/RandomSources.h"
#include "effects/RowDither.h"
#include "effects/ToneSteps.h"
#include "effects/ValueNoise.h"
#include "image/ParallelRows.h"
#include "image/PixelRules.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace corvane
{
namespace
{
    constexpr float inverse255 = 0.003921569f;

    // Plain average of the three channels with the fraction dropped, so (255, 255, 254) gives 254.
    // Alpha plays no part.
    int greyOf (SxRgbaPixel p) noexcept
    {
        return (p.r + p.g + p.b) / 3;
    }

    // The clamp comes first because the cubic leaves 0 .. 1 outside that range. It gives 0, 0.5
    // and 1 at t = 0, 0.5 and 1, with zero slope at both ends.
    float smoothstep (float t) noexcept
    {
        t = std::clamp (t, 0.0f, 1.0f);
        return t * t * (3.0f - 2.0f * t);
    }

    // Runs rowFn once for each row. The row function should write only its own row, because the
    // order of the bands is not fixed here.
    template <typename Picture, typename RowFn>
    void forRows (const Picture* p, RowFn&& rowFn)
    {
        // The second argument works out at about 16384 pixels: 4 rows at width 4096, and never
        // less than 1 for very wide pictures. The inner max keeps a width of 0 from dividing by
        // zero.
        forEachRowBand (p->getHeight(), std::max (1, 16384 / std::max (1, p->getWidth())), [&] (int begin, int end)
                        {
                            for (int y = begin; y < end; ++y)
                                rowFn (y); });
    }

    // The ramp colour of a luminance: black, tint, white as (R + G + B) / 765 goes 0, 0.5, 1.
    SxRgbaPixel rampColour (SxRgbaPixel pixel, SxRgbaPixel tint) noexcept
    {
        return tonesteps::rampColour (pixel.r + pixel.g + pixel.b, tint);
    }

    // Callers build the noise once per picture and share it across rows, so the row loops only
    // sample it.
    ValueNoise makeNoise (int seed, const NoiseSettings& settings)
    {
        ValueNoise noise;
        noise.init (seed);
        noise.setLacunarity (settings.lacunarity);
        noise.setScale (settings.scale);
        noise.setOctaves (settings.octaves);
        noise.setPersistence (settings.persistence);
        return noise;
    }

    // Functions that divide 16384 by a width rely on this test having ruled out an empty picture
    // first.
    bool present (const SxImageRgbaBytes* p) noexcept { return p != nullptr && ! p->isEmpty(); }
    bool present (const SxImageAlphaByte* p) noexcept { return p != nullptr && ! p->isEmpty(); }

    // Fixed-point x y / 255 with rounding.
    int multiply255 (int x, int y) noexcept
    {
        // Adding t >> 8 turns the division by 256 into one by 255 without a divide. For 255 x 255,
        // t is 65153, t >> 8 is 254, and the sum 65407 >> 8 gives 255, so full times full stays
        // full.
        const int t = x * y + 128;
        return ((t >> 8) + t) >> 8;
    }

    // Mixes the multiply and the screen of b and a, weighted by b itself: a dark b takes mostly
    // the multiply, a bright b mostly the screen. For b = a = 128 the screen is 192, and the two
    // parts 32 + 96 give 128 back.
    int softLight (int b, int a) noexcept
    {
        const int screen = 255 - multiply255 (255 - b, 255 - a);
        return multiply255 (255 - b, multiply255 (b, a)) + multiply255 (b, screen);
    }

    // Hue is a circle, so the shorter way round counts: 350 and 10 differ by 340, which becomes
    // 20.
    int hueDistance (int a, int b) noexcept
    {
        const int d = std::abs (a - b) % 360;
        return std::min (d, 360 - d);
    }

    int hueOf (SxRgbaPixel p, int* saturation = nullptr) noexcept
    {
        // The conversion works in place: afterwards r holds the hue and g the saturation, which is
        // why those two are handed back below.
        int r = p.r, g = p.g, b = p.b;
        rgbToHsvInts (r, g, b);

        if (saturation != nullptr)
            *saturation = g;

        return r;
    }

    struct Lab
    {
        double l = 0.0, a = 0.0, b = 0.0;
    };

    // Takes channels on the 0 .. 255 scale, as doubles so that byte and float pictures can share
    // it, and goes through XYZ to Lab.
    Lab labOf (double r, double g, double b) noexcept
    {
        double x, y, z;
        rgbToXyz (r / 255.0, g / 255.0, b / 255.0, x, y, z);
        Lab lab;
        xyzToLab (x, y, z, lab.l, lab.a, lab.b);
        return lab;
    }

    // Straight-line distance in Lab, in the same units as the distance limit of the mask
    // functions.
    double distanceOf (const Lab& p, const Lab& q) noexcept
    {
        return std::sqrt ((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b));
    }

    // Converts the key colours once, ahead of the pixel loops, so that only the picture's pixels
    // need converting there. An empty key list gives an empty result, and then no pixel matches.
    std::vector<Lab> labsOf (const std::vector<SxRgbaPixel>& keys)
    {
        std::vector<Lab> labs;
        for (const auto& k : keys)
            labs.push_back (labOf (k.r, k.g, k.b));
        return labs;
    }

} // namespace

//==============================================================================
void tintPixelByLuminance (SxRgbaPixel* pixel, SxRgbaPixel tint, float strength) noexcept
{
    // Alpha is put into the ramp colour and written back after the mix, so only the colour
    // channels can change.
    const auto alpha = pixel->a;
    auto ramp = rampColour (*pixel, tint);
    ramp.a = alpha;
    lerpPixel (pixel, ramp, strength);
    pixel->a = alpha;
}

// Builds the ramp colour by blending the tint over black for the darker half and over white for
// the lighter half, with the tint's opacity read from a table by channel sum. The tint's own alpha
// is overwritten, and the pixel comes out opaque whatever alpha it had.
void tintPixelByLuminanceTable (SxRgbaPixel* pixel, SxRgbaPixel tint) noexcept
{
    const int sum = pixel->r + pixel->g + pixel->b;
    // Splits the sums 0 .. 765 in the middle: the rising table is read only for 0 .. 382 and the
    // falling one only for 383 .. 765.
    const bool dark = sum <= 382;
    SxRgbaPixel ramp = dark ? SxRgbaPixel (255, 0, 0, 0) : SxRgbaPixel (255, 255, 255, 255);
    auto colour = tint;
    colour.a = (std::uint8_t) std::clamp ((int) (dark ? getToneRampRising()[sum] : getToneRampFalling()[sum]), 0, 255);
    blendPixelThroughTables (&ramp, colour);
    *pixel = ramp;
    pixel->a = 255;
}

void tintPixelByLuminanceWeighted (SxRgbaPixel* pixel, SxRgbaPixel tint, float strength) noexcept
{
    auto ramp = rampColour (*pixel, tint);
    // Strength acts through the ramp's opacity instead of a separate mix: a tint alpha of 200 at
    // strength 0.5 blends with alpha 100.
    ramp.a = truncToByte ((float) tint.a * strength);
    blendPixelThroughTables (pixel, ramp);
}

void tintTowardWhiteByGrey (SxImageRgbaBytes* picture, SxRgbaPixel tint, float strength)
{
    if (! present (picture))
        return;

    forRows (picture, [&] (int y)
             {
                 auto* row = picture->getLinePointer (y);

                 for (int x = 0; x < picture->getWidth(); ++x)
                 {
                     SxRgbaPixel colour { 255, 255, 255, 255 };
                     // The darker the pixel, the more tint: black gets the full tint, white stays
                     // white. The grey is taken from the pixel before the second mix changes it.
                     lerpPixel (&colour, tint, 1.0f - (float) greyOf (row[x]) * inverse255);
                     // With equal alpha on both sides, the mix below leaves the pixel's
                     // transparency as it was.
                     colour.a = row[x].a;
                     lerpPixel (row + x, colour, strength);
                 } });
}

void gradientMapTwoColours (SxImageRgbaBytes* picture, SxRgbaPixel a, SxRgbaPixel b)
{
    if (! present (picture))
        return;

    forRows (picture, [&] (int y)
             {
                 auto* row = picture->getLinePointer (y);

                 for (int x = 0; x < picture->getWidth(); ++x)
                 {
                     // The grey has to be read before the first channel is written, because all
                     // three channels feed it. Grey 0 gives colour a, 255 gives colour b, and
                     // alpha is left alone.
                     const float e = (float) greyOf (row[x]) * inverse255;
                     row[x].r = truncToByte ((float) a.r * (1.0f - e) + (float) b.r * e);
                     row[x].g = truncToByte ((float) a.g * (1.0f - e) + (float) b.g * e);
                     row[x].b = truncToByte ((float) a.b * (1.0f - e) + (float) b.b * e);
                 } });
}

// Maps a weighted grey through a colour table running across the stops 0 .. 4. Fewer than five
// stops leave the picture unchanged, since the table reads stops[4].
void gradientMapStops (const std::vector<SxRgbaPixel>& stops, SxImageRgbaBytes* picture)
{
    if (! present (picture) || stops.size() < 5)
        return;

    // Five stops give segments of 51 entries, so the table has 4 x 51 + 1 = 205 colours. The lower
    // limit of 1 keeps the division by segment valid for very long lists.
    const int segment = std::max (1, 255 / (int) stops.size());
    std::vector<SxRgbaPixel> table;

    for (int s = 0; s < 4; ++s)
        for (int j = 0; j < segment; ++j)
        {
            auto c = stops[(size_t) s];
            lerpPixel (&c, stops[(size_t) s + 1], (float) j / (float) segment);
            table.push_back (c);
        }

    // Each segment stops one step short of its end stop, which the next segment supplies; the last
    // stop has no successor and is added here.
    table.push_back (stops[4]);
    // With 205 entries, grey 128 lands on index 102, exactly the third stop. Grey 255 would land
    // on 205, one past the end, so the index is clamped to last.
    const float toIndex = (float) table.size() / 255.0f;
    const int last = std::min (255, (int) table.size() - 1);

    forRows (picture, [&] (int y)
             {
                 auto* row = picture->getLinePointer (y);

                 for (int x = 0; x < picture->getWidth(); ++x)
                 {
                     const float grey = 0.39f * row[x].g + 0.32f * row[x].r + 0.29f * row[x].b;
                     const auto& c = table[(size_t) std::clamp ((int) (grey * toIndex), 0, last)];
                     row[x].r = c.r;
                     row[x].g = c.g;
                     row[x].b = c.b;
                 } });
}

//==============================================================================
void buildRandomToneCurves (int seed, ToneStrengths strengths, std::uint8_t (&tables)[3][256])
{
    const float perChannel[3] = { strengths.red, strengths.green, strengths.blue };
    constexpr double pi = 3.141592653589793;

    for (int c = 0; c < 3; ++c)
    {
        // The draw is centred so that 0.5 means no shift. A draw of 1 at strength 1 gives 0.35 x
        // 128 = 44.8 levels at the middle.
        const double offset = ((double) positionRandom (c, seed) * 0.7 - 0.35) * perChannel[c] * 128.0;

        for (int v = 0; v < 256; ++v)
        {
            // A raised-cosine hump: 0 at v = 0, close to 1 around 128, and 0 again at 255, which
            // is why the upper half counts from 127. With an offset of 44.8, v = 64 has weight 0.5
            // and becomes 86.
            const double w = v < 128 ? (1.0 - std::cos (v / 128.0 * pi)) / 2.0
                                     : 1.0 - (1.0 - std::cos ((v - 127) / 128.0 * pi)) / 2.0;
            tables[c][v] = (std::uint8_t) std::clamp ((int) (v + offset * w), 0, 255);
        }
    }
}

// Builds all 768 table entries for a single pixel; for a whole picture randomToneImage builds them
// once and gives the same colours.
void randomTonePixel (SxRgbaPixel* pixel, int seed, ToneStrengths strengths)
{
    std::uint8_t tables[3][256];
    buildRandomToneCurves (seed, strengths, tables);
    pixel->r = tables[0][pixel->r];
    pixel->g = tables[1][pixel->g];
    pixel->b = tables[2][pixel->b];
}

void randomToneImage (SxImageRgbaBytes* dst, const SxImageRgbaBytes* src, int seed, ToneStrengths strengths)
{
    if (! present (dst) || ! present (src))
        return;

    std::uint8_t tables[3][256];
    buildRandomToneCurves (seed, strengths, tables);
    const int width = std::min (dst->getWidth(), src->getWidth());

    forEachRowBand (std::min (dst->getHeight(), src->getHeight()), std::max (1, 16384 / width), [&] (int begin, int end)
                    {
                        for (int y = begin; y < end; ++y)
                        {
                            const auto* in = src->getLinePointer (y);
                            auto* out = dst->getLinePointer (y);

                            // The new pixel is complete before it is stored, so dst and src may be
                            // the same picture. Alpha is copied from the source.
                            for (int x = 0; x < width; ++x)
                                out[x] = { in[x].a, tables[0][in[x].r], tables[1][in[x].g], tables[2][in[x].b] };
                        } });
}

void brightnessContrastCurve (SxImageRgbaBytes* picture, float, float brightness, float contrast)
{
    if (! present (picture))
        return;

    // Keeps the exponent finite and above zero: contrast 1 would divide by zero, and -1 would give
    // exponent 0 and flatten the curve.
    contrast = std::clamp (contrast, -0.99f, 0.99f);
    const float exponent = contrast < 0.0f ? contrast + 1.0f : 1.0f / (1.0f - contrast);
    std::uint8_t table[256];

    for (int i = 0; i < 256; ++i)
    {
        float c = (float) i;

        // Negative brightness scales toward black, positive brightness covers a share of the
        // distance to white: at 0.2, level 100 becomes 100 + 0.2 x 155 = 131.
        if (brightness < 0.0f)
            c *= brightness + 1.0f;
        else if (brightness > 0.0f)
            c += (1.0f - c / 255.0f) * brightness * 255.0f;

        // The clamp also keeps both bases of the powers below from going negative when brightness
        // lies outside -1 .. 1.
        const float v = std::clamp (c / 255.0f, 0.0f, 1.0f);
        // Two mirrored power curves that meet at 0.5, so mid-grey holds still. Contrast 0.5 gives
        // exponent 2 and takes 0.25 down to 0.125; a negative contrast gives an exponent below 1
        // and flattens the middle.
        const float curved = v < 0.5f ? 0.5f * std::pow (2.0f * v, exponent) : 1.0f - 0.5f * std::pow (2.0f - 2.0f * v, exponent);
        table[i] = truncToByte (curved * 255.0f);
    }

    forRows (picture, [&] (int y)
             {
                 auto* row = picture->getLinePointer (y);

                 for (int x = 0; x < picture->getWidth(); ++x)
                 {
                     row[x].r = table[row[x].r];
                     row[x].g = table[row[x].g];
                     row[x].b = table[row[x].b];
                 } });
}

//==============================================================================
void overlayAndTone (SxImageRgbaBytes* picture, const SxImageRgbaBytes* second, const SxImageRgbaBytes*, float amount, SxRgbaPixel tint, float strength)
{
    if (! present (picture) || ! present (second))
        return;

    // Here a is on the 0 .. 1 scale and b on 0 .. 255. Above 0.5, a brightens b by up to half;
    // below, it darkens b in proportion to b's distance from white. So a = 1, b = 100 gives 150, a
    // = 0.25, b = 200 gives 172.5, and a = 0.5 returns b.
    const auto overlay = [] (float a, float b)
    {
        const float v = a > 0.5f ? b + (a - 0.5f) * b : b - (1.0f - b / 255.0f) * 255.0f * (1.0f - 2.0f * a);
        return std::clamp (v, 0.0f, 255.0f);
    };

    const int width = std::min (picture->getWidth(), second->getWidth());

    forEachRowBand (std::min (picture->getHeight(), second->getHeight()), std::max (1, 16384 / width), [&] (int begin, int end)
                    {
                        for (int y = begin; y < end; ++y)
                        {
                            auto* row = picture->getLinePointer (y);
                            const auto* other = second->getLinePointer (y);

                            for (int x = 0; x < width; ++x)
                            {
                                auto& p = row[x];
                                const auto mix = [&] (std::uint8_t first, std::uint8_t b)
                                {
                                    const float once = overlay ((float) first / 255.0f, (float) b);
                                    // The second pass overlays the result with itself, which
                                    // pushes it further from the middle.
                                    return truncToByte (overlay (once / 255.0f, once));
                                };
                                SxRgbaPixel mixed { p.a, mix (p.r, other[x].r), mix (p.g, other[x].g), mix (p.b, other[x].b) };
                                // A translucent pixel takes less of the overlay, since its alpha
                                // scales the amount. Mixed carries the same alpha, so transparency
                                // holds, and the tint then works on the already mixed colour.
                                lerpPixel (&p, mixed, (float) p.a / 255.0f * amount);
                                tintPixelByLuminance (&p, tint, strength);
                            }
                        } });
}

void softLightBlend (SxImageRgbaBytes* dst, const SxImageRgbaBytes* picture, const SxImageRgbaBytes* blend)
{
    if (! present (dst) || ! present (picture) || ! present (blend))
        return;

    const int width = std::min ({ dst->getWidth(), picture->getWidth(), blend->getWidth() });
    const int height = std::min ({ dst->getHeight(), picture->getHeight(), blend->getHeight() });

    forEachRowBand (height, std::max (1, 16384 / width), [&] (int begin, int end)
                    {
                        for (int y = begin; y < end; ++y)
                        {
                            const auto* p = picture->getLinePointer (y);
                            const auto* b = blend->getLinePointer (y);
                            auto* out = dst->getLinePointer (y);

                            // Transparency comes from picture alone; the alpha of blend is not
                            // read.
                            for (int x = 0; x < width; ++x)
                                out[x] = { p[x].a, (std::uint8_t) softLight (p[x].r, b[x].r), (std::uint8_t) softLight (p[x].g, b[x].g), (std::uint8_t) softLight (p[x].b, b[x].b) };
                        } });
}

void softLightBlendMasked (SxImageRgbaBytes* dst, const SxImageRgbaBytes* picture, const SxImageAlphaByte* mask, int amount)
{
    if (! present (dst) || ! present (picture) || ! present (mask))
        return;

    const int width = std::min ({ dst->getWidth(), picture->getWidth(), mask->getWidth() });
    const int height = std::min ({ dst->getHeight(), picture->getHeight(), mask->getHeight() });
    // The scale runs to 256, not 255, so that the shift by 8 below passes the mask value through
    // unchanged at full amount.
    amount = std::clamp (amount, 0, 256);

    forEachRowBand (height, std::max (1, 16384 / width), [&] (int begin, int end)
                    {
                        for (int y = begin; y < end; ++y)
                        {
                            const auto* p = picture->getLinePointer (y);
                            const auto* m = mask->getLinePointer (y);
                            auto* out = dst->getLinePointer (y);

                            for (int x = 0; x < width; ++x)
                            {
                                // Mask 255 with amount 256 gives opacity 255, and mask 128 with
                                // amount 128 gives 64. At opacity 0 the mix comes to c x 255 /
                                // 255, so the pixel keeps its exact value.
                                const int opacity = (m[x] * amount) >> 8;
                                const auto mix = [opacity] (int c)
                                { return (std::uint8_t) ((softLight (c, 128) * opacity + c * (255 - opacity)) / 255); };
                                out[x] = { p[x].a, mix (p[x].r), mix (p[x].g), mix (p[x].b) };
                            }
                        } });
}

//==============================================================================
void colourKeyMask (const SxImageRgbaBytes* picture, SxImageAlphaByte* mask, SxRgbaPixel key, int tolerance, std::uint8_t value)
{
    if (! present (picture) || ! present (mask))
        return;

    // The whole mask gets the opposite value first, including any part beyond the picture, so
    // earlier contents are lost. With value 0 the key colour becomes a hole in a full mask.
    mask->fill ((std::uint8_t) (255 - value));
    const int width = std::min (picture->getWidth(), mask->getWidth());

    for (int y = 0; y < std::min (picture->getHeight(), mask->getHeight()); ++y)
    {
        const auto* row = picture->getLinePointer (y);
        auto* m = mask->getLinePointer (y);

        for (int x = 0; x < width; ++x)
        {
            // The largest single channel difference decides, and it must stay below the tolerance:
            // differences of 5, 9 and 0 pass at tolerance 10, while tolerance 0 selects nothing.
            const int d = std::max ({ std::abs (row[x].r - key.r), std::abs (row[x].g - key.g), std::abs (row[x].b - key.b) });
            if (d < tolerance)
                m[x] = value;
        }
    }
}

// Writes only the matching pixels and leaves the rest of the mask as it was, so several hues can
// be gathered in one mask. The caller has to set the starting contents.
void hueKeyMask (const SxImageRgbaBytes* picture, SxImageAlphaByte* mask, int hue, int tolerance, std::uint8_t value)
{
    if (! present (picture) || ! present (mask))
        return;

    const int width = std::min (picture->getWidth(), mask->getWidth());

    for (int y = 0; y < std::min (picture->getHeight(), mask->getHeight()); ++y)
    {
        const auto* row = picture->getLinePointer (y);
        auto* m = mask->getLinePointer (y);

        for (int x = 0; x < width; ++x)
        {
            int saturation = 0;
            const int h = hueOf (row[x], &saturation);

            // The tolerance is inclusive, unlike in colourKeyMask, so 0 still matches the exact
            // hue. The saturation floor drops near-grey pixels, whose hue says little about their
            // look.
            if (hueDistance (h, hue) <= tolerance && saturation > 50)
                m[x] = value;
        }
    }
}

// Sets 255 wherever a pixel lies nearer than distance to at least one key in Lab, and never clears
// anything, so calls add up in the same mask.
void colourDistanceMask (const SxImageRgbaBytes* picture, SxImageAlphaByte* mask, const std::vector<SxRgbaPixel>& keys, float distance)
{
    if (! present (picture) || ! present (mask))
        return;

    const auto labs = labsOf (keys);
    const int width = std::min (picture->getWidth(), mask->getWidth());

    forEachRowBand (std::min (picture->getHeight(), mask->getHeight()), 1, [&] (int begin, int end)
                    {
                        for (int y = begin; y < end; ++y)
                        {
                            const auto* row = picture->getLinePointer (y);
                            auto* m = mask->getLinePointer (y);

                            for (int x = 0; x < width; ++x)
                            {
                                const auto lab = labOf (row[x].r, row[x].g, row[x].b);
                                for (const auto& key : labs)
                                    if (distanceOf (lab, key) < distance)
                                        m[x] = 255;
                            }
                        } });
}

void colourDistanceMaskFloat (const SxImageRgbaFloat* picture, SxImageAlphaByte* mask, const std::vector<SxRgbaPixel>& keys, float distance)
{
    // The width is not used as a divisor here, so an empty picture needs no test of its own: the
    // loops just do not run.
    if (picture == nullptr || ! present (mask))
        return;

    const auto labs = labsOf (keys);
    const int width = std::min (picture->getWidth(), mask->getWidth());

    for (int y = 0; y < std::min (picture->getHeight(), mask->getHeight()); ++y)
    {
        const auto* row = picture->getLinePointer (y);
        auto* m = mask->getLinePointer (y);

        for (int x = 0; x < width; ++x)
        {
            // Elements 1 to 3 are taken as red, green and blue on the 0 .. 255 scale, the same
            // scale as the byte keys they are compared with.
            const auto lab = labOf (row[x].v[1], row[x].v[2], row[x].v[3]);
            for (const auto& key : labs)
                if (distanceOf (lab, key) < distance)
                    m[x] = 255;
        }
    }
}

// Selects by hue among the darker pixels only. It resets the whole mask first, as colourKeyMask
// does, and applies no saturation floor, unlike hueKeyMask.
void hueGreyKeyMask (const SxImageRgbaBytes* picture, SxImageAlphaByte* mask, const std::vector<SxRgbaPixel>& keys, int hueTolerance, float greyLimit, std::uint8_t value)
{
    if (! present (picture) || ! present (mask))
        return;

    std::vector<int> hues;
    for (const auto& k : keys)
        hues.push_back (hueOf (k));

    mask->fill ((std::uint8_t) (255 - value));
    const int width = std::min (picture->getWidth(), mask->getWidth());

    for (int y = 0; y < std::min (picture->getHeight(), mask->getHeight()); ++y)
    {
        const auto* row = picture->getLinePointer (y);
        auto* m = mask->getLinePointer (y);

        for (int x = 0; x < width; ++x)
        {
            // The limit itself is excluded: with greyLimit 0.5, grey 127 (0.498) is still tested
            // and grey 128 (0.502) is skipped.
            if ((float) greyOf (row[x]) / 255.0f >= greyLimit)
                continue;

            const int h = hueOf (row[x]);
            for (const int keyHue : hues)
                if (hueDistance (h, keyHue) <= hueTolerance)
                    m[x] = value;
        }
    }
}

void thresholdAlpha (SxImageAlphaByte* mask, int low, int high, std::uint8_t value)
{
    if (! present (mask))
        return;

    for (size_t i = 0; i < mask->getNumPixels(); ++i)
    {
        auto& d = mask->getData()[i];
        // The range includes low and excludes high: 100 and 200 select 100 .. 199. Everything else
        // gets the opposite value, so equal limits select nothing.
        d = (d >= low && d < high) ? value : (std::uint8_t) (255 - value);
    }
}

void ditheredCurveAlpha (SxImageAlphaByte* mask, int low, int high)
{
    if (! present (mask) || high == low)
        return;

    // One seed serves the whole call, and each row adds its own number, so the dither does not
    // depend on how rows are grouped.
    const auto seed = freshDitherSeed();
    const float range = (float) (high - low);

    forRows (mask, [&] (int y)
             {
                 const RowDither dither (seed, 0, (std::uint32_t) y);
                 auto* row = mask->getLinePointer (y);

                 for (int x = 0; x < mask->getWidth(); ++x)
                 {
                     const float v = std::clamp (1.0f - (float) row[x] / range, 0.0f, 1.0f);
                     // Works out as 1 - (m / range) squared, so an empty mask value becomes full
                     // and values from range upward become 0. With range 100, a value of 50 gives
                     // 0.75 x 255 = 191.25 before the dither.
                     const float curve = (1.0f - (1.0f - v) * (1.0f - v)) * 255.0f;
                     // The noise is centred on zero and goes in before the truncation, which
                     // breaks up the visible steps of the curve.
                     row[x] = truncToByte ((dither.at (x) - 0.5f) * 3.0f + curve);
                 } });
}

float greyLevelOf (SxRgbaPixel colour) noexcept
{
    return (float) greyOf (colour) / 255.0f;
}

float bandWeight (SxRgbaPixel colour, float low, float high) noexcept
{
    const float g = greyLevelOf (colour);

    // Also covers limits that are equal or reversed: every grey then fails one of the two tests,
    // so the divisions below are not reached.
    if (g <= low || g >= high)
        return 0.0f;

    const float middle = (low + high) / 2.0f;
    // Rises to 1 at the middle and falls off again. For the band 0.2 .. 0.6, grey 0.3 is halfway
    // up and gets 0.5.
    return g < middle ? smoothstep ((g - low) / (middle - low)) : smoothstep ((high - g) / (high - middle));
}

// Gives bright colours full weight and dark ones none, with a smooth slope of the given width just
// below edge. For edge 0.8 and width 0.4, grey 0.6 gets 0.5.
float lowPassWeight (SxRgbaPixel colour, float edge, float width) noexcept
{
    const float g = greyLevelOf (colour);

    if (g >= edge)
        return 1.0f;

    // A width of zero or less turns the slope into a hard step and keeps the division below valid.
    if (g <= edge - width || width <= 0.0f)
        return 0.0f;

    return 1.0f - smoothstep ((edge - g) / width);
}

//==============================================================================
void shiftHuePixel (SxRgbaPixel* pixel, float amount) noexcept
{
    rgbToHslBytes (pixel);
    // After the conversion the red byte holds the hue on a circle of 256 steps, and the mask wraps
    // it in both directions: amount 0.5 adds 50, so 230 becomes 24, and -0.5 takes 10 to 216.
    pixel->r = (std::uint8_t) ((pixel->r + (int) (amount * 100.0f)) & 0xff);
    hslToRgbBytes (pixel);
}

void shiftHueImage (const SxImageRgbaBytes* picture, SxImageRgbaBytes* dst, float amount)
{
    if (! present (picture) || ! present (dst))
        return;

    const int width = std::min (picture->getWidth(), dst->getWidth());

    forEachRowBand (std::min (picture->getHeight(), dst->getHeight()), std::max (1, 16384 / width), [&] (int begin, int end)
                    {
                        for (int y = begin; y < end; ++y)
                        {
                            const auto* in = picture->getLinePointer (y);
                            auto* out = dst->getLinePointer (y);

                            for (int x = 0; x < width; ++x)
                            {
                                out[x] = in[x];
                                shiftHuePixel (out + x, amount);
                            }
                        } });
}

// Fills the picture with a chart of colour cells, running down each column of 11 before moving
// right. The grid is sized for 20 columns, or 220 colours.
void drawColourSwatches (SxImageRgbaBytes* picture, const std::vector<SxRgbaPixel>& colours)
{
    if (! present (picture))
        return;

    const int cellWidth = std::max (1, picture->getWidth() / 20);
    const int cellHeight = std::max (1, picture->getHeight() / 11);

    for (size_t i = 0; i < colours.size(); ++i)
    {
        // Index 13 goes to column 1, row 2; in a 400 x 220 picture its cell starts at (20, 40).
        const int column = (int) i / 11, row = (int) i % 11;
        const float left = (float) (column * cellWidth), top = (float) (row * cellHeight);
        picture->fillRect ({ left, top, left + (float) cellWidth - 1.0f, top + (float) cellHeight - 1.0f }, colours[i]);
    }
}

// Makes a layer of one colour whose alpha follows the source's highlights, softens it, and lays it
// over the picture at the given amount.
void glowFromHighlights (SxImageRgbaBytes* picture, const SxImageRgbaBytes* source, SxRgbaPixel colour, float threshold, float radius, float amount)
{
    if (! present (picture) || ! present (source))
        return;

    SxImageRgbaBytes layer (source->getWidth(), source->getHeight());
    layer.clear();

    forRows (source, [&] (int y)
             {
                 const auto* in = source->getLinePointer (y);
                 auto* out = layer.getLinePointer (y);

                 for (int x = 0; x < source->getWidth(); ++x)
                 {
                     // The slope ends at 1 - threshold and begins at 1 - 2 x threshold: with 0.2,
                     // greys from 0.8 up glow fully and those at 0.6 or below not at all.
                     const float w = lowPassWeight (in[x], 1.0f - threshold, threshold);
                     const int a = (int) ((float) (int) ((float) in[x].a / 255.0f * (float) colour.a) * w);
                     // The colour is written even where alpha is 0, so the layer has the same
                     // colour throughout and the shape of the glow lies in alpha alone.
                     out[x] = { (std::uint8_t) std::clamp (a, 0, 255), colour.r, colour.g, colour.b };
                 } });

    // The added 1 keeps some softening at radius 0; radius 10 gives 6 for each of the three
    // passes.
    const float blurRadius = radius / 2.0f + 1.0f;
    boxBlurRgba (&layer, &layer, blurRadius);
    // The copy must be taken before the second blur. Blending the tighter glow over the wider one
    // keeps a stronger core, and the last blur smooths the two together.
    const SxImageRgbaBytes copy (&layer);
    boxBlurRgba (&layer, &layer, blurRadius);
    layer.blendFrom (&copy);
    boxBlurRgba (&layer, &layer, blurRadius);
    picture->blendFromWithOpacity (&layer, amount);
}

//==============================================================================
void valueNoiseAlpha (SxImageAlphaByte* mask, int seed, const NoiseSettings& settings)
{
    if (! present (mask))
        return;

    const auto noise = makeNoise (seed, settings);

    forRows (mask, [&] (int y)
             {
                 auto* row = mask->getLinePointer (y);

                 for (int x = 0; x < mask->getWidth(); ++x)
                     row[x] = truncToByte (noise.sample ((float) x, (float) y) * 255.0f); });
}

// Looks for places where a full mask value (255) borders a lower one and clears output outward
// from there over a noise-driven length. The seed is fixed at 0, so the settings alone shape the
// gaps.
void cutNoiseGaps (const SxImageAlphaByte* mask, SxImageAlphaByte* output, const NoiseSettings& settings, float length)
{
    if (! present (mask) || ! present (output))
        return;

    const int width = std::min (mask->getWidth(), output->getWidth());
    const int height = std::min (mask->getHeight(), output->getHeight());
    const auto noise = makeNoise (0, settings);

    // One sweep along a line of n pixels at (x0 + i dx, y0 + i dy).
    const auto sweep = [&] (int x0, int y0, int dx, int dy, int n)
    {
        // Stops one short of the end because each step also looks at the next pixel along the
        // line.
        for (int i = 0; i < n - 1; ++i)
        {
            const int x = x0 + i * dx, y = y0 + i * dy;

            if (mask->getValue (x, y) != 255 || mask->getValue (x + dx, y + dy) == 255)
                continue;

            // The noise is read at the edge pixel itself, so its length is the same in each
            // direction. A sample of 0.5 with length 10 clears 5 pixels.
            const int run = (int) (noise.sample ((float) x, (float) y) * length);

            // Starts at 1 so the edge pixel is kept, and ends at the border of the common area
            // even when the run is longer.
            for (int k = 1; k <= run && i + k < n; ++k)
                output->setValue (0, x + k * dx, y + k * dy);
        }
    };

    // Each line is swept both ways, since a sweep only finds edges where the full side comes
    // first.
    for (int y = 0; y < height; ++y)
    {
        sweep (0, y, 1, 0, width);
        sweep (width - 1, y, -1, 0, width);
    }

    for (int x = 0; x < width; ++x)
    {
        sweep (x, 0, 0, 1, height);
        sweep (x, height - 1, 0, -1, height);
    }
}

void valueNoiseRows (SxImageAlphaByte* view, float scale, float factor, int octaves, float persistence, int seed)
{
    // Written as a negated comparison so that a scale that is not a number is turned away along
    // with zero and negative ones.
    if (! present (view) || ! (scale > 0.0f))
        return;

    const auto noise = makeNoise (seed, { 10.0f, persistence, octaves, 20.0f });
    const float step = factor / scale;

    forRows (view, [&] (int y)
             {
                 auto* row = view->getLinePointer (y);

                 for (int x = 0; x < view->getWidth(); ++x)
                 {
                     const auto sum = (std::int32_t) (noise.sample ((float) x * step, (float) y * step) * 65535.0f);
                     // Goes through a 16-bit level first: 65535 / 257 is exactly 255, and a sample
                     // of 0.5 gives 32767 and then 127.
                     row[x] = (std::uint8_t) std::clamp (sum / 257, 0, 255);
                 } });
}

void applyGrainToAlpha (SxImageAlphaByte* alpha, const SxImageAlphaByte* mask, float scale, float blur, int seed, float amount)
{
    if (! present (alpha))
        return;

    // Owns the grain made when no mask is passed in. It has to outlive the loop below, which reads
    // it through the plain pointer.
    std::unique_ptr<SxImageAlphaByte> generated;

    if (mask == nullptr)
    {
        generated = std::make_unique<SxImageAlphaByte> (alpha->getWidth(), alpha->getHeight());
        generateGrain (generated.get(), scale, 1.0f, seed);
        boxBlurAlpha (generated.get(), generated.get(), 1.5f * blur);
        mask = generated.get();
    }

    // The share of the original in 256ths. At amount 0 it is 256, and the rounding below then
    // returns each value unchanged.
    const int keep = std::clamp ((int) ((1.0f - amount) * 256.0f), 0, 256);
    const int width = std::min (alpha->getWidth(), mask->getWidth());

    for (int y = 0; y < std::min (alpha->getHeight(), mask->getHeight()); ++y)
    {
        auto* d = alpha->getLinePointer (y);
        const auto* m = mask->getLinePointer (y);

        for (int x = 0; x < width; ++x)
        {
            // A mask value of 127 is neutral; higher brightens, lower darkens. With value 100,
            // mask 147 and amount 0.5, the grained value is 120 and the result 110.
            const int grained = std::clamp (d[x] + m[x] - 127, 0, 255);
            d[x] = (std::uint8_t) ((d[x] * keep + grained * (256 - keep) + 127) >> 8);
        }
    }
}

void colourValueNoise (SxImageRgbaBytes* picture, float scale, float factor, int seed)
{
    if (! present (picture) || ! (scale > 0.0f))
        return;

    const NoiseSettings settings { 20.0f, 0.75f, 4, 5.0f };
    // Each channel gets its own field from neighbouring seeds, so the three vary separately and
    // the noise is coloured instead of grey. Alpha is not written.
    const ValueNoise fields[3] = { makeNoise (seed, settings), makeNoise (seed + 1, settings), makeNoise (seed + 2, settings) };
    const float step = factor / scale;

    forRows (picture, [&] (int y)
             {
                 auto* row = picture->getLinePointer (y);

                 for (int x = 0; x < picture->getWidth(); ++x)
                 {
                     const float fx = (float) x * step, fy = (float) y * step;
                     row[x].r = truncToByte (fields[0].sample (fx, fy) * 255.0f);
                     row[x].g = truncToByte (fields[1].sample (fx, fy) * 255.0f);
                     row[x].b = truncToByte (fields[2].sample (fx, fy) * 255.0f);
                 } });
}

} // namespace corvane

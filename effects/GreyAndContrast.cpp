/*
 * Converts colour pictures to grey, tints them, and applies brightness and contrast to pictures,
 * masks and single values. Brightness and contrast are worked out once for the 256 byte levels and
 * composed into one table, brightness first, so the pixel loops do lookups instead of calling pow.
 * greyTintAndCurve joins grey mix, tint and curve in a single walk over the rows, in that order.
 * The single-pixel functions keep their last tables per thread, while toneCurveValue computes a
 * curve of the same shape directly on a float.
 */
#include "effects/GreyAndContrast.h"

#include "effects/PixelMath.h"
#include "effects/ToneStepRows.h"

#include <array>
#include <cmath>

namespace corvane
{
using namespace pixelmath;

namespace
{
    using ByteMap = std::array<std::uint8_t, 256>;

    // Keeps the exponents made from contrast finite and above 0: at 1 the divisor 1 - contrast
    // would be 0. The limits give exponents of about 100 and 0.01.
    float limitContrast (float contrast) noexcept
    {
        if (contrast >= 1.0f)
            return 0.99f;

        if (contrast <= -1.0f)
            return -0.99f;

        return contrast;
    }

    // Brightness below 0 scales toward black, above 0 lifts toward white; stored clamped
    // (brightness outside -1 .. 1 would otherwise wrap around).
    ByteMap makeBrightnessTable (float brightness)
    {
        ByteMap table {};

        for (int i = 0; i < 256; ++i)
        {
            // Brightness -0.5 takes level 200 to 100. Brightness 0.5 closes half the gap to white:
            // level 100 becomes 100 + 155 / 2 = 177.5 before it is stored as a byte. Black stays 0
            // in the first case and white stays 255 in the second.
            const float v = brightness < 0.0f ? (brightness + 1.0f) * (float) i
                                              : (1.0f - (float) i / 255.0f) * brightness * 255.0f + (float) i;
            table[(size_t) i] = truncToByte (v);
        }

        return table;
    }

    // Adds the same amount to every level, 100 levels per unit of brightness, so levels near the
    // ends clip instead of being squeezed together: 0.2 adds 20, and 250 is held at 255.
    ByteMap makeShiftBrightnessTable (float brightness)
    {
        ByteMap table {};

        for (int i = 0; i < 256; ++i)
            table[(size_t) i] = truncToByte ((float) i + brightness * 100.0f);

        return table;
    }

    // Levels up to 127 follow the lower half of the S-curve, from 128 the upper half.
    ByteMap makeContrastTable (double exponent)
    {
        ByteMap table {};

        for (int i = 0; i < 256; ++i)
        {
            // The two halves mirror each other around the middle, and 0 and 255 stay fixed for an
            // exponent above 0. Exponent 2 takes level 64 to about 32 and level 191 to about 223,
            // away from the middle; an exponent below 1 pulls levels toward it.
            if (i <= 127)
            {
                const double v = 2.0 * i / 255.0;
                table[(size_t) i] = truncDoubleToByte (0.5 * std::pow (v, exponent) * 255.0);
            }
            else
            {
                const double u = 2.0 * (1.0 - i / 255.0);
                table[(size_t) i] = truncDoubleToByte ((1.0 - 0.5 * std::pow (u, exponent)) * 255.0);
            }
        }

        return table;
    }

    ByteMap makeIdentity()
    {
        ByteMap table {};

        for (int i = 0; i < 256; ++i)
            table[(size_t) i] = (std::uint8_t) i;

        return table;
    }

    // The order matters: the second table is read at the first one's output. If the first takes
    // 200 to 100 and the second takes 100 to 78, the result takes 200 to 78.
    ByteMap compose (const ByteMap& first, const ByteMap& second)
    {
        ByteMap result {};

        for (size_t i = 0; i < 256; ++i)
            result[i] = second[first[i]];

        return result;
    }

    // The whole curve of the brightness / contrast operations as one level map.
    ByteMap makeToneMap (float brightness, float contrast, bool shiftBrightness)
    {
        // Limited before p and q are derived, because q divides by 1 - contrast. Contrast 0.5
        // gives q = 2, and -0.5 gives p = 0.5.
        contrast = limitContrast (contrast);
        const float p = 1.0f + contrast;
        const float q = 1.0f / (1.0f - contrast);

        ByteMap map = makeIdentity();

        // A setting of 0 leaves its table out altogether, so with both at 0 the map is the exact
        // identity.
        if (brightness != 0.0f)
            map = shiftBrightness ? makeShiftBrightnessTable (brightness) : makeBrightnessTable (brightness);

        // Contrast is composed after brightness, so it bends the levels that brightness has
        // already moved and rounded to bytes.
        if (contrast < 0.0f)
            map = compose (map, makeContrastTable (p));
        else if (contrast > 0.0f)
            map = compose (map, makeContrastTable (q));

        return map;
    }

    void applyColourMap (SxImageRgbaBytes* dst, const SxImageRgbaBytes* src, const ByteMap& map, const SxPixelRect* region)
    {
        if (! allPresent (dst, src))
            return;

        const auto area = clampedArea (region, src->getWidth(), src->getHeight(), overlapOf (dst, src));
        const tonesteps::ColourMap curve { map };

        forEachAreaRow (area, [&] (int y)
                        {
                        const auto* in = src->getLinePointer (y);
                        auto* out = dst->getLinePointer (y);

                        // The area's last column is inclusive, hence the <= here.
                        for (int x = area.columns.first; x <= area.columns.last; ++x)
                            out[x] = curve (in[x]); });
    }

    // One pass of the grey conversion followed by the steps asked for.
    template <bool withTint, bool withCurve>
    void greyPass (SxImageRgbaBytes* dst,
                   const SxImageRgbaBytes* src,
                   const tonesteps::GreyMix& mix,
                   const tonesteps::TintRamp& tint,
                   const tonesteps::ColourMap& curve)
    {
        // The destination's width serves for both pictures; greyTintAndCurve checks that the sizes
        // are equal before it calls this.
        const int width = dst->getWidth();

        forEachAreaRow (unclampedArea (nullptr, overlapOf (dst, src)), [&] (int y)
                        {
                            // Step by step along the row, which stays in the cache.
                            auto* out = dst->getLinePointer (y);
                            tonesteps::greyMixPixels (mix, src->getLinePointer (y), out, 0, width);

                            // From here on the steps read and write the output row, so each one
                            // builds on the result of the step before. The template flags remove
                            // an unwanted step at compile time instead of testing for it in every
                            // row.
                            if constexpr (withTint)
                                tonesteps::tintPixels (tint, out, out, 0, width);

                            if constexpr (withCurve)
                                for (int x = 0; x < width; ++x)
                                    out[x] = curve (out[x]); });
    }

    // Remembers the tables of the last settings, so a run of pixels with the same brightness and
    // contrast pays for the pow calls once.
    struct ContrastCurveCache
    {
        // Starting values outside the range -1 .. 1, so the first call with settings inside it
        // finds a difference and builds the tables.
        float brightness = -5.0f, contrast = -5.0f;
        ByteMap brightnessTable {}, curve {};

        std::uint8_t map (std::uint8_t v, float b, float c)
        {
            // A change in either setting rebuilds both tables; callers that alternate between two
            // settings rebuild them on every switch.
            if (b != brightness || c != contrast)
            {
                brightness = b;
                contrast = c;
                brightnessTable = makeBrightnessTable (b);
                // The same formulas as in makeToneMap, but contrast comes in without
                // limitContrast. At -1 the exponent is 0, which makes the curve flat at mid grey.
                const auto exponent = c < 0.0f ? 1.0f + c : 1.0f / (1.0f - c);
                curve = makeContrastTable (exponent);
            }

            return curve[brightnessTable[v]];
        }
    };

} // namespace

void channelMixToGrey (SxImageRgbaBytes* dst,
                       const SxImageRgbaBytes* src,
                       float weightRed,
                       float weightGreen,
                       float weightBlue,
                       float amount,
                       const SxPixelRect* region)
{
    if (! allPresent (dst, src))
        return;

    const auto area = clampedArea (region, dst->getWidth(), dst->getHeight(), overlapOf (dst, src));
    const tonesteps::GreyMix mix (weightRed, weightGreen, weightBlue, amount);
    // The columns are inclusive, while greyMixPixels takes an end one past the last pixel, hence
    // the + 1.
    forEachAreaRow (area, [&] (int y)
                    { tonesteps::greyMixPixels (mix, src->getLinePointer (y), dst->getLinePointer (y), area.columns.first, area.columns.last + 1); });
}

void channelMixToAlpha (SxImageAlphaByte* dst,
                        const SxImageRgbaBytes* src,
                        float weightRed,
                        float weightGreen,
                        float weightBlue,
                        const SxPixelRect* region)
{
    if (! allPresent (dst, src))
        return;

    const auto area = clampedArea (region, dst->getWidth(), dst->getHeight(), overlapOf (dst, src));
    // An amount of 1 asks for the full grey mix, since a mask byte has no colour of its own to
    // keep.
    const tonesteps::GreyMix mix (weightRed, weightGreen, weightBlue, 1.0f);

    forEachAreaRow (area, [&] (int y)
                    {
                        const auto* in = src->getLinePointer (y);
                        auto* out = dst->getLinePointer (y);

                        for (int x = area.columns.first; x <= area.columns.last; ++x)
                            out[x] = mix.grey (in[x]); });
}

void greyTintAndCurve (SxImageRgbaBytes* dst,
                       const SxImageRgbaBytes* src,
                       float weightRed,
                       float weightGreen,
                       float weightBlue,
                       float amount,
                       SxRgbaPixel tint,
                       float tintStrength,
                       float brightness,
                       float contrast)
{
    // Unlike the single-step functions, which work on the area the two pictures share, this one
    // does nothing when the sizes differ.
    if (! allPresent (dst, src) || dst->getWidth() != src->getWidth() || dst->getHeight() != src->getHeight())
        return;

    const tonesteps::GreyMix mix (weightRed, weightGreen, weightBlue, amount);
    const tonesteps::TintRamp ramp (tint, tintStrength);
    // Uses the scaling form of brightness, as adjustBrightnessContrast does, not the shifting one.
    const tonesteps::ColourMap curve { makeToneMap (brightness, contrast, false) };

    // The steps the separate calls would skip are skipped here too.
    const bool withTint = tintStrength != 0.0f;
    const bool withCurve = brightness != 0.0f || contrast != 0.0f;

    // The choice among the four passes is made once per picture, so the row loop carries no tests
    // for skipped steps.
    if (withTint && withCurve)
        greyPass<true, true> (dst, src, mix, ramp, curve);
    else if (withTint)
        greyPass<true, false> (dst, src, mix, ramp, curve);
    else if (withCurve)
        greyPass<false, true> (dst, src, mix, ramp, curve);
    else
        greyPass<false, false> (dst, src, mix, ramp, curve);
}

void adjustBrightnessContrast (SxImageRgbaBytes* dst,
                               const SxImageRgbaBytes* src,
                               float brightness,
                               float contrast,
                               const SxPixelRect* region)
{
    applyColourMap (dst, src, makeToneMap (brightness, contrast, false), region);
}

void adjustBrightnessContrastShift (SxImageRgbaBytes* dst,
                                    const SxImageRgbaBytes* src,
                                    float brightness,
                                    float contrast,
                                    const SxPixelRect* region)
{
    // Differs from adjustBrightnessContrast in the brightness table alone: at 0.2 level 100
    // becomes 120 here and about 131 there.
    applyColourMap (dst, src, makeToneMap (brightness, contrast, true), region);
}

void adjustBrightnessContrastAlpha (SxImageAlphaByte* dst, const SxImageAlphaByte* src, float brightness, float contrast)
{
    if (! allPresent (dst, src))
        return;

    // The map is built once before the rows and then only read by them.
    const auto map = makeToneMap (brightness, contrast, false);
    const auto area = unclampedArea (nullptr, overlapOf (dst, src));

    forEachAreaRow (area, [&] (int y)
                    {
                        const auto* in = src->getLinePointer (y);
                        auto* out = dst->getLinePointer (y);

                        for (int x = area.columns.first; x <= area.columns.last; ++x)
                            out[x] = map[in[x]]; });
}

// Works on the scale 0 .. 1 instead of byte levels, so nothing is rounded between brightness and
// contrast. Brightness 0.5 takes 0.4 to 0.4 + 0.5 * 0.6 = 0.7.
float toneCurveValue (float value, float brightness, float contrast)
{
    value = brightness < 0.0f ? (brightness + 1.0f) * value : value + brightness * (1.0f - value);

    if (contrast == 0.0f)
        return value;

    // Folds the upper half onto the lower one, so a single power serves both: 0.7 becomes 0.3, and
    // the return unfolds it again.
    float m = value > 0.5f ? 1.0f - value : value;

    // A value outside 0 .. 1 makes m negative, and pow of a negative base with a fractional
    // exponent is NaN. Held at 0, such a value ends at 0 or 1 instead.
    if (contrast > 0.0f)
        m = std::max (m, 0.0f);

    float exponent = 0.0f;

    // Contrast of exactly 1 gets a fixed steep exponent, because the formula below would divide by
    // 0.
    if (contrast < 0.0f)
        exponent = 1.0f + contrast;
    else if (contrast == 1.0f)
        exponent = 127.0f;
    else
        exponent = 1.0f / (1.0f - contrast);

    // With contrast 0.5 the exponent is 2: the value 0.7, folded to 0.3, gives 0.5 * 0.6 * 0.6 =
    // 0.18 and returns 0.82.
    const float r = 0.5f * std::pow (2.0f * m, exponent);
    return value > 0.5f ? 1.0f - r : r;
}

void buildContrastCurve (SxRgbaPixel* pixel, float brightness, float contrast)
{
    // One cache per thread, so concurrent callers need no lock and cannot replace each other's
    // tables.
    thread_local ContrastCurveCache cache;

    if (pixel == nullptr)
        return;

    // The three channels share the same tables, so at most the first of these calls rebuilds them.
    // The pixel's alpha is left as it is.
    pixel->r = cache.map (pixel->r, brightness, contrast);
    pixel->g = cache.map (pixel->g, brightness, contrast);
    pixel->b = cache.map (pixel->b, brightness, contrast);
}

void buildContrastCurveAlpha (std::uint8_t* value, float brightness, float contrast)
{
    // Separate from the cache in buildContrastCurve, so colour and mask calls with different
    // settings do not push out each other's tables.
    thread_local ContrastCurveCache cache;

    if (value != nullptr)
        *value = cache.map (*value, brightness, contrast);
}

} // namespace corvane

/*
 * Blends a base picture a with a blend picture b into d, pixel by pixel, over the area the walked
 * pictures share. The masked modes compute a colour from both pixels and then weigh it by the
 * mask, b's alpha or an amount; soft light, darken and reflect work without a mask. Several modes
 * mix into what d already holds, so its old content is an input there. Source pixels are copied
 * before d is written, so d may be the same picture as a or b.
 */
#include "library/filters/BlendModes.h"

#include "image/HslBytes.h"
#include "image/PixelRules.h"
#include "library/filters/FilterRows.h"

#include <algorithm>

namespace corvane
{
namespace
{
    using filterrows::areaOf;
    using filterrows::forEachRow;
    using filterrows::overlapOf;

    std::uint8_t clampByte (int v) noexcept
    {
        return (std::uint8_t) std::clamp (v, 0, 255);
    }

    std::uint8_t truncByte (float v) noexcept
    {
        return truncToByte (v);
    }

    int dodgeChannel (int a, int b) noexcept
    {
        // The divisor runs from 256 down to 1 for b from 0 to 255, so it cannot be 0. b = 0 keeps
        // a, a = 100 with b = 128 gives 200, and a = 1 with b = 255 gives 256, held at 255.
        return std::min (a * 256 / (256 - b), 255);
    }

    int burnChannel (int a, int b) noexcept
    {
        // b = 255 keeps a, and a smaller b takes away more the darker a is: with b = 0, a = 200
        // gives 145, while a = 100 gives -55, which is left to truncByte.
        return (int) truncByte ((float) a - (1.0f - (float) b / 255.0f) * (float) (255 - a));
    }

    SxRgbaPixel greyOf (SxRgbaPixel p) noexcept
    {
        // Integer mean, so 10, 20 and 31 give 20. The alpha is kept because blendFamily still
        // needs it as a weight.
        const auto mean = (std::uint8_t) ((p.r + p.g + p.b) / 3);
        return { p.a, mean, mean, mean };
    }

    // Tests the bounds for each pixel, because b takes no part in the overlap that callers walk
    // and may be smaller than it.
    SxRgbaPixel blendOfPixel (const SxImageRgbaBytes* b, int x, int y) noexcept
    {
        SxRgbaPixel p;
        b->getPixelIfInside (p, x, y);
        return p;
    }

    std::uint8_t mixChannel (int dodge, int burn, int weight) noexcept
    {
        // Weight 0 gives the burn value and 255 the dodge value. Dodge 200, burn 100 and weight
        // 128 give 49.8 + 100.4, truncated to 150.
        const float t = (float) weight / 255.0f;
        return truncByte ((1.0f - t) * (float) burn + (float) dodge * t);
    }

    enum class Family
    {
        vivid,
        vividGrey,
        vividLightness,
        burn,
        dodge
    };

    template <Family family>
    SxRgbaPixel familyResult (SxRgbaPixel a, SxRgbaPixel b) noexcept
    {
        SxRgbaPixel dodge, burn;

        if constexpr (family == Family::burn)
        {
            blendBurnPixel (&burn, a, b);
            return burn;
        }
        else if constexpr (family == Family::dodge)
        {
            blendColorDodgePixel (&dodge, a, b);
            return dodge;
        }
        else
        {
            blendColorDodgePixel (&dodge, a, b);
            blendBurnPixel (&burn, a, b);
            // Each channel of b chooses its own balance: bright values lean towards the dodge and
            // dark ones towards the burn.
            SxRgbaPixel r { a.a, mixChannel (dodge.r, burn.r, b.r), mixChannel (dodge.g, burn.g, b.g), mixChannel (dodge.b, burn.b, b.b) };

            if constexpr (family == Family::vividLightness)
            {
                SxRgbaPixel blendHsl = b;
                rgbToHslBytes (&r);
                rgbToHslBytes (&blendHsl);
                r.g = mixChannel (dodge.g, burn.g, blendHsl.g);
                hslToRgbBytes (&r);
            }

            return r;
        }
    }

    // Shared loop of the five vivid, burn and dodge modes. The family is a template argument, so
    // the choice of mode is settled at compile time rather than for each pixel.
    template <Family family>
    void blendFamily (SxImageRgbaBytes* d, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, const SxImageAlphaByte* mask, float amount)
    {
        const auto area = areaOf (nullptr, overlapOf (a, d, mask));

        forEachRow (area, [&] (int y)
                    {
            const SxRgbaPixel* rowA = a->getLinePointer (y);
            const std::uint8_t* rowM = mask->getLinePointer (y);
            SxRgbaPixel* rowD = d->getLinePointer (y);

            for (int x = area.columns.first; x <= area.columns.last; ++x)
            {
                const SxRgbaPixel pa = rowA[x];
                SxRgbaPixel pb = blendOfPixel (b, x, y);

                // Every family except plain vivid sees b as grey, so b's brightness acts on the
                // three channels alike and its tint has no effect.
                if constexpr (family != Family::vivid)
                    pb = greyOf (pb);

                // Starts from the old pixel of d, which shows through wherever b's alpha is below
                // 255; d must therefore hold defined pixels before the call.
                SxRgbaPixel out = rowD[x];
                lerpPixel (&out, familyResult<family> (pa, pb), (float) pb.a / 255.0f);

                const float coverage = (float) rowM[x] / 255.0f;
                // The mask scales the layer's alpha, not its colour. Only vividGrey reads the
                // amount: mask 128, amount 0.5 and alpha 200 give 50.
                out.a = truncByte (family == Family::vividGrey ? coverage * amount * (float) out.a : coverage * (float) out.a);

                SxRgbaPixel result = pa;
                // The weighted layer ends up over a's pixel, so a, not the old d, is what lies
                // beneath it.
                blendPixelOver (&result, out);
                rowD[x] = result;
            } });
    }

    template <bool squared>
    void blendMultiply (SxImageRgbaBytes* d, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, const SxImageAlphaByte* mask, float amount, const SxPixelRect* rect)
    {
        const auto area = areaOf (rect, overlapOf (a, d, mask));

        forEachRow (area, [&] (int y)
                    {
            const SxRgbaPixel* rowA = a->getLinePointer (y);
            const std::uint8_t* rowM = mask->getLinePointer (y);
            SxRgbaPixel* rowD = d->getLinePointer (y);

            for (int x = area.columns.first; x <= area.columns.last; ++x)
            {
                const SxRgbaPixel pa = rowA[x];
                const SxRgbaPixel pb = blendOfPixel (b, x, y);
                const auto channel = [] (int ca, int cb)
                {
                    // The shift divides by 256, not 255, so white times white gives 254, and 252
                    // when squared. 200 times 128 gives 100, squared 39.
                    const int p = (ca * cb) >> 8;
                    return (std::uint8_t) (squared ? (p * p) >> 8 : p);
                };
                const SxRgbaPixel product { pa.a, channel (pa.r, pb.r), channel (pa.g, pb.g), channel (pa.b, pb.b) };
                // Mixes into the old pixel of d, so d must be filled beforehand. Full mask and
                // alpha at amount 1 give 65025 / 65535, about 0.992, so a trace of the old pixel
                // remains.
                lerpPixel (&rowD[x], product, (float) rowM[x] * (float) pb.a * amount / 65535.0f);
            } });
    }

    // The walked picture sets the area together with d, so fn can read that picture by line
    // pointer, while the other one needs a bounds test.
    template <typename Fn>
    void blendPictures (SxImageRgbaBytes* d, const SxImageRgbaBytes* walked, Fn&& fn)
    {
        const auto area = areaOf (nullptr, overlapOf (walked, d));
        forEachRow (area, [&] (int y)
                    {
            for (int x = area.columns.first; x <= area.columns.last; ++x)
                fn (x, y); });
    }

    // e is the darkness of the whole base pixel, 0 for white and 1 for black, and strengthens the
    // lightening of dark pixels. As b is a byte, the branches part between 127 and 128.
    int softLightChannel (int a, int b, float e) noexcept
    {
        const float f = (float) b / 255.0f;
        int h;

        if (f > 0.5f)
        {
            const float t = (f - 0.5f) * 1.75f;
            // h is cut to a byte before the second step, so the order of rounding affects the
            // result. For a grey base of 60 and b = 255, e is 0.765, h is 141 and the result 211.
            h = truncByte (t * t * (e + 1.0f) * (float) a + (float) a);
            return truncByte ((f - 0.5f) * (float) h + (float) h);
        }

        // Darkens twice, the second time starting from the truncated h: a = 200 and b = 64 give h
        // = 172 and then 130.
        h = truncByte ((float) a - (1.0f - 2.0f * f) * (float) (255 - a));
        return truncByte ((float) h - (1.0f - (float) h / 255.0f) * 255.0f * (1.0f - 2.0f * f));
    }

} // namespace

// The output is read as well as written: the dodged colour is mixed into the pixel already there,
// weighted by the blend's alpha. Callers must give it a value first.
void blendColorDodgePixel (SxRgbaPixel* output, SxRgbaPixel base, SxRgbaPixel blend) noexcept
{
    const SxRgbaPixel r { base.a,
                          (std::uint8_t) dodgeChannel (base.r, blend.r),
                          (std::uint8_t) dodgeChannel (base.g, blend.g),
                          (std::uint8_t) dodgeChannel (base.b, blend.b) };
    lerpPixel (output, r, (float) blend.a / 255.0f);
}

// Mixes into the existing output in the same way as the dodge, so the output needs a value before
// the call.
void blendBurnPixel (SxRgbaPixel* output, SxRgbaPixel base, SxRgbaPixel blend) noexcept
{
    const SxRgbaPixel r { base.a,
                          (std::uint8_t) burnChannel (base.r, blend.r),
                          (std::uint8_t) burnChannel (base.g, blend.g),
                          (std::uint8_t) burnChannel (base.b, blend.b) };
    lerpPixel (output, r, (float) blend.a / 255.0f);
}

void blendVividMasked (SxImageRgbaBytes* d, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, const SxImageAlphaByte* mask)
{
    // The amount only fills the parameter here, as blendFamily ignores it for this family.
    blendFamily<Family::vivid> (d, a, b, mask, 1.0f);
}

void blendVividGreyMasked (SxImageRgbaBytes* d, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, const SxImageAlphaByte* mask, float amount)
{
    blendFamily<Family::vividGrey> (d, a, b, mask, amount);
}

void blendVividLightnessMasked (SxImageRgbaBytes* d, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, const SxImageAlphaByte* mask)
{
    blendFamily<Family::vividLightness> (d, a, b, mask, 1.0f);
}

void blendBurnMasked (SxImageRgbaBytes* d, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, const SxImageAlphaByte* mask)
{
    blendFamily<Family::burn> (d, a, b, mask, 1.0f);
}

void blendDodgeMasked (SxImageRgbaBytes* d, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, const SxImageAlphaByte* mask)
{
    blendFamily<Family::dodge> (d, a, b, mask, 1.0f);
}

void blendOverlayMasked (SxImageRgbaBytes* d, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, const SxImageAlphaByte* mask, const SxPixelRect* rect)
{
    const auto area = areaOf (rect, overlapOf (a, d, mask));

    forEachRow (area, [&] (int y)
                {
        const SxRgbaPixel* rowA = a->getLinePointer (y);
        const std::uint8_t* rowM = mask->getLinePointer (y);
        SxRgbaPixel* rowD = d->getLinePointer (y);

        for (int x = area.columns.first; x <= area.columns.last; ++x)
        {
            const SxRgbaPixel pa = rowA[x];
            const SxRgbaPixel pb = blendOfPixel (b, x, y);
            // One brightness of b, mostly its green, drives all three channels, so b changes a's
            // contrast without tinting it.
            const int e = (int) (0.7f * (float) pb.g + 0.15f * (float) pb.r + 0.15f * (float) pb.b);
            const auto channel = [e] (int c)
            {
                // The halves meet at the middle: c = 64 with e = 200 gives 100, and c = 192 gives
                // 255 - 27 = 228.
                if (c < 128)
                    return clampByte ((c * e) >> 7);
                return clampByte (255 - (((255 - c) * (255 - e)) >> 7));
            };
            const SxRgbaPixel r { (std::uint8_t) (pb.a * pa.a / 255), channel (pa.r), channel (pa.g), channel (pa.b) };

            SxRgbaPixel out = rowD[x];
            blendPixelOver (&out, r);
            // The mask comes last and fades towards a's pixel, so mask 0 yields a and not the old
            // content of d.
            lerpPixel (&out, pa, 1.0f - (float) rowM[x] / 255.0f);
            rowD[x] = out;
        } });
}

void blendMultiplySquaredMasked (SxImageRgbaBytes* d, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, const SxImageAlphaByte* mask, float amount, const SxPixelRect* rect)
{
    blendMultiply<true> (d, a, b, mask, amount, rect);
}

void blendMultiplyMasked (SxImageRgbaBytes* d, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, const SxImageAlphaByte* mask, float amount, const SxPixelRect* rect)
{
    blendMultiply<false> (d, a, b, mask, amount, rect);
}

void blendSoftLight (SxImageRgbaBytes* d, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, float amount)
{
    blendPictures (d, a, [&] (int x, int y)
                   {
        const SxRgbaPixel pa = a->getLinePointer (y)[x];
        const SxRgbaPixel pb = blendOfPixel (b, x, y);
        const float e = 1.0f - (float) (pa.r + pa.g + pa.b) / 765.0f;

        SxRgbaPixel r { pa.a, (std::uint8_t) softLightChannel (pa.r, pb.r, e), (std::uint8_t) softLightChannel (pa.g, pb.g, e), (std::uint8_t) softLightChannel (pa.b, pb.b, e) };
        lerpPixel (&r, pa, 1.0f - amount);
        // Set after the mix so that the amount fades only the colours; the alpha is b's at any
        // amount.
        r.a = pb.a;
        d->getLinePointer (y)[x] = r; });
}

void blendDarken (SxImageRgbaBytes* d, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b, float amount)
{
    blendPictures (d, a, [&] (int x, int y)
                   {
        const SxRgbaPixel pa = a->getLinePointer (y)[x];
        const SxRgbaPixel pb = blendOfPixel (b, x, y);
        // b's alpha has no influence here. The amount alone sets the strength, and 0 gives back
        // a's pixel.
        SxRgbaPixel r { pa.a, std::min (pa.r, pb.r), std::min (pa.g, pb.g), std::min (pa.b, pb.b) };
        lerpPixel (&r, pa, 1.0f - amount);
        d->getLinePointer (y)[x] = r; });
}

void blendReflect (SxImageRgbaBytes* d, const SxImageRgbaBytes* a, const SxImageRgbaBytes* b)
{
    // Walks b instead of a, so here a is the picture that may be smaller and is read with a bounds
    // test.
    blendPictures (d, b, [&] (int x, int y)
                   {
        const SxRgbaPixel pb = b->getLinePointer (y)[x];
        SxRgbaPixel pa;
        a->getPixelIfInside (pa, x, y);
        const auto channel = [] (int ca, int cb)
        {
            // The test for 255 keeps the divisor from being 0. 100 on 100 gives 10000 / 155 = 64,
            // and 200 on 200 gives 727, held at 255.
            return ca == 255 ? (std::uint8_t) 255 : (std::uint8_t) std::min (255, cb * cb / (255 - ca));
        };
        d->getLinePointer (y)[x] = { pb.a, channel (pa.r, pb.r), channel (pa.g, pb.g), channel (pa.b, pb.b) }; });
}

} // namespace corvane

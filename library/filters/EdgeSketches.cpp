/*
 * Produces line drawings in two ways: by measuring edges with a Sobel kernel, or by comparing each
 * pixel with a blurred copy of its surroundings. The sketch functions form a chain in which the
 * picture is reduced, its edges are found, brightened and blurred, and the result is stretched
 * over the target. Per-pixel work runs row by row over the cores, so a row function writes only
 * its own row, and inputs that are overwritten are copied first. Null or empty pictures, and
 * mismatched sizes where equal ones are needed, leave everything untouched.
 */
#include "library/filters/EdgeSketches.h"

#include "effects/DormantToneOps.h"
#include "effects/FractionalBlurs.h"
#include "effects/GreyAndContrast.h"
#include "effects/MoreBlurs.h"
#include "image/ParallelRows.h"
#include "image/SxPixelRect.h"
#include "library/filters/MedianFilters.h"
#include "library/filters/RangeMasksAndLevels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace corvane
{
namespace
{
    // Calls fn (y) once for every row, possibly from several threads at once, so fn must write
    // nothing but row y and may read only data that no other row changes.
    template <typename Fn>
    void eachRow (int width, int height, Fn&& fn)
    {
        if (width <= 0 || height <= 0)
            return;

        parallelRows (height, width, [&] (int begin, int end)
                      {
            for (int y = begin; y < end; ++y)
                fn (y); });
    }

    // Dereferences both masks, so callers test for null first.
    bool sameSize (const SxImageAlphaByte* a, const SxImageAlphaByte* b) noexcept
    {
        return a->getWidth() == b->getWidth() && a->getHeight() == b->getHeight();
    }

    // A float result into a byte: truncated, clamped, NaN as 0.
    std::uint8_t clampToByte (float v) noexcept
    {
        // The negated comparison also catches NaN, for which every comparison is false; casting
        // NaN to int would be undefined.
        if (! (v > 0.0f))
            return 0;
        // The upper limit is tested before the cast because converting a float beyond the int
        // range is undefined; infinity therefore gives 255.
        return v >= 255.0f ? (std::uint8_t) 255 : (std::uint8_t) (int) v;
    }

    // Evaluates valueOf for the 256 possible bytes up front, then only looks pixels up. This suits
    // functions that depend on the byte alone, not on its position.
    template <typename Fn>
    void applyTable (SxImageAlphaByte* mask, Fn&& valueOf)
    {
        std::array<std::uint8_t, 256> table {};
        for (int v = 0; v < 256; ++v)
            table[(std::size_t) v] = valueOf (v);

        const int w = mask->getWidth();
        eachRow (w, mask->getHeight(), [&] (int y)
                 {
            std::uint8_t* p = mask->getLinePointer (y);
            for (int x = 0; x < w; ++x)
                p[x] = table[p[x]]; });
    }

    // The right and bottom edges are the last pixel's position, not one past it: a mask 100 wide
    // gives 0 .. 99. workingCopy relies on this when it adds 1 to get a width back.
    SxPixelRect wholeOf (const SxImageAlphaByte* m) noexcept
    {
        return { 0.0f, 0.0f, (float) (m->getWidth() - 1), (float) (m->getHeight() - 1) };
    }

    // Working sizes come from settings; keep them to a sane range.
    float saneWorkingSize (float size) noexcept
    {
        // Finiteness is tested first because std::clamp hands NaN through unchanged. NaN and both
        // infinities become 1.
        return std::isfinite (size) ? std::clamp (size, 1.0f, 16384.0f) : 1.0f;
    }

    // The source reduced so that its longer side fits the working size, box averaged;
    // never smaller than 1 x 1.
    std::unique_ptr<SxImageAlphaByte> workingCopy (const SxImageAlphaByte* source, float workingSize)
    {
        // The box is given by inclusive edges, hence the - 1. The fitted width in whole pixels
        // over the source width becomes one factor for both sides, which keeps the proportions: if
        // 1024 x 768 is fitted to a width of 512, s is 0.5 and the copy is 512 x 384.
        const SxPixelRect fitted = aspectFitRect (wholeOf (source), { 0.0f, 0.0f, workingSize - 1.0f, workingSize - 1.0f });
        const float s = (float) (int) (fitted.right - fitted.left + 1.0f) / (float) source->getWidth();
        // A very thin mask could truncate to nothing: 2 rows at s = 0.1 give 0, which is raised to
        // 1.
        const int w = std::max (1, (int) ((float) source->getWidth() * s));
        const int h = std::max (1, (int) ((float) source->getHeight() * s));

        auto small = std::make_unique<SxImageAlphaByte> (w, h);
        small->drawScaled (source, wholeOf (source), wholeOf (small.get()), 4);
        return small;
    }

    // Sobel of one row y (1 .. h - 2) of three-channel-strided bytes.
    template <int Step>
    inline void sobelRow (const std::uint8_t* up, const std::uint8_t* mid, const std::uint8_t* down, std::uint8_t* out, int width) noexcept
    {
        // Starts at 1 and stops before width - 1 because each pixel needs both horizontal
        // neighbours; the caller fills the two end pixels.
        for (int x = 1; x < width - 1; ++x)
        {
            const int l = (x - 1) * Step, c = x * Step, r = (x + 1) * Step;
            // With 0 in the left and middle columns and 10 in the right one, gx is 0 - 40 and gy
            // is 10 - 10, so the pixel becomes 40. A step of 255 would give 1020 and is cut to
            // 255.
            const int gx = (up[l] + 2 * mid[l] + down[l]) - (up[r] + 2 * mid[r] + down[r]);
            const int gy = (down[l] + 2 * down[c] + down[r]) - (up[l] + 2 * up[c] + up[r]);
            out[c] = (std::uint8_t) std::min (std::abs (gx) + std::abs (gy), 255);
        }
    }
} // namespace

void sobelEdgeMagnitude (const SxImageAlphaByte* source, SxImageAlphaByte* destination)
{
    if (source == nullptr || destination == nullptr || source->isEmpty() || ! sameSize (source, destination))
        return;

    // Declared outside the branch so that the copy outlives it and source stays valid for all
    // rows. Working in place would let a row read neighbours that had already been replaced by
    // edges.
    std::unique_ptr<SxImageAlphaByte> copy;
    if (source == destination)
    {
        copy = std::make_unique<SxImageAlphaByte> (source);
        source = copy.get();
    }

    const int w = source->getWidth(), h = source->getHeight();
    eachRow (w, h, [&] (int y)
             {
        std::uint8_t* out = destination->getLinePointer (y);
        // These rows lack a neighbour above or below, and a width under 3 has no inner pixel at
        // all.
        if (y == 0 || y == h - 1 || w < 3)
        {
            std::fill (out, out + w, (std::uint8_t) 0);
            return;
        }
        out[0] = 0;
        out[w - 1] = 0;
        sobelRow<1> (source->getLinePointer (y - 1), source->getLinePointer (y), source->getLinePointer (y + 1), out, w); });
}

void sobelEdgeMagnitudeRgba (const SxImageRgbaBytes* source, SxImageRgbaBytes* destination)
{
    if (source == nullptr || destination == nullptr || source->isEmpty()
        || source->getWidth() != destination->getWidth() || source->getHeight() != destination->getHeight())
        return;

    std::unique_ptr<SxImageRgbaBytes> copy;
    if (source == destination)
    {
        copy.reset (source->clone());
        source = copy.get();
    }

    const int w = source->getWidth(), h = source->getHeight();
    const auto bytesOf = [] (const SxRgbaPixel* p)
    { return reinterpret_cast<const std::uint8_t*> (p); };

    eachRow (w, h, [&] (int y)
             {
        SxRgbaPixel* out = destination->getLinePointer (y);
        if (y == 0 || y == h - 1 || w < 3)
        {
            // Takes alpha from the destination itself, so only the colour bytes are cleared.
            for (int x = 0; x < w; ++x)
                out[x] = SxRgbaPixel (out[x].a, 0, 0, 0);
            return;
        }
        out[0] = SxRgbaPixel (out[0].a, 0, 0, 0);
        out[w - 1] = SxRgbaPixel (out[w - 1].a, 0, 0, 0);
        // Viewing pixels as bytes lets the mask kernel serve colour too: a step of 4 moves from
        // one pixel to the same channel of the next.
        const auto* up = bytesOf (source->getLinePointer (y - 1));
        const auto* mid = bytesOf (source->getLinePointer (y));
        const auto* down = bytesOf (source->getLinePointer (y + 1));
        auto* o = reinterpret_cast<std::uint8_t*> (out);
        // Bytes 1, 2 and 3 of each pixel are red, green and blue.
        for (int channel = 1; channel < 4; ++channel)
            sobelRow<4> (up + channel, mid + channel, down + channel, o + channel, w); });
}

void scaleNonZeroValues (SxImageAlphaByte* mask, float factor)
{
    if (mask == nullptr || mask->isEmpty())
        return;
    // With a factor of 5, a 20 becomes 100 and a 60 becomes 255; a negative factor gives 0
    // everywhere.
    applyTable (mask, [factor] (int v)
                { return v == 0 ? (std::uint8_t) 0 : clampToByte ((float) v * factor); });
}

void fadeAlpha (SxImageAlphaByte* mask, float amount)
{
    if (mask == nullptr || mask->isEmpty())
        return;
    // An amount of 0.25 turns 200 into 150. Above 1 everything becomes 0, and a negative amount
    // brightens up to 255.
    applyTable (mask, [amount] (int v)
                { return clampToByte ((float) v * (1.0f - amount)); });
}

void edgeSketch (const SxImageAlphaByte* source, SxImageAlphaByte* destination, float amount, float workingSize)
{
    if (source == nullptr || destination == nullptr || source->isEmpty() || destination->isEmpty())
        return;

    const float b = saneWorkingSize (workingSize);
    auto small = workingCopy (source, b);

    // Built from small so that it has the same size; sobelEdgeMagnitude returns without writing
    // when sizes differ.
    SxImageAlphaByte edges (small.get());
    sobelEdgeMagnitude (small.get(), &edges);
    // At an amount of 1, edges of 51 and more already reach 255.
    scaleNonZeroValues (&edges, 5.0f * amount);

    // Puts the edges back into small so that the blur reads one mask and writes another.
    small->copyFrom (&edges);
    // Ties the softness to the reduced size: a longer side equal to b gives 1.5 / 0.93, about
    // 1.61.
    const float radius = (float) std::max (small->getWidth(), small->getHeight()) / (0.93f * b) * 1.5f;
    blurFractional (small.get(), &edges, radius);

    destination->drawScaled (&edges, wholeOf (&edges), wholeOf (destination), 1);
}

// Source serves as scratch space here, so it must be a different mask from destination; if both
// are the same, nothing happens.
void sketchLines (SxImageAlphaByte* source, SxImageAlphaByte* destination, float edgeAmount, float smoothing, float darkThreshold, bool keepPolarity, float scale)
{
    if (source == nullptr || destination == nullptr || source == destination || source->isEmpty() || ! sameSize (source, destination))
        return;

    const int w = source->getWidth(), h = source->getHeight();
    std::unique_ptr<SxImageAlphaByte> dark;
    // Taken now because source is overwritten by the smoothed mask further down.
    if (darkThreshold > 0.0f)
    {
        dark = std::make_unique<SxImageAlphaByte> (source);
        // The cap is applied before the cast, so a huge darkThreshold cannot overflow the int; a
        // value of 2 passes 54.
        thresholdAlpha (dark.get(), 0, (int) std::min (27.0f * darkThreshold, 256.0f), 255);
        blurAlphaGaussian (dark.get(), 1.75f * scale);
    }

    // The median wants a window that fits the mask.
    const float wanted = (9.0f * smoothing + 3.0f) * scale;
    // Smoothing 1 at scale 1 asks for 12, but a 21 x 15 mask allows only (15 - 1) / 2 = 7.
    // Clamping as a float first keeps the cast defined; NaN and infinity give 0.
    const int radius = std::clamp (std::isfinite (wanted) ? (int) std::clamp (wanted, -1.0f, 1.0e6f) : 0,
                                   0,
                                   std::min ({ (w - 1) / 2, (h - 1) / 2, 240 }));
    medianFilterAlpha (source, destination, radius);
    source->copyFrom (destination);
    // The Sobel sum uses absolute differences, so 255 - v has the same edges as v; the inversion
    // matters to a caller who reads source afterwards.
    if (! keepPolarity)
        source->invert();

    sobelEdgeMagnitude (source, destination);
    scaleNonZeroValues (destination, 5.0f * edgeAmount);
    // The contrast argument is 0.95 at an edgeAmount of 1 and stays at 1 from 1.5 on.
    adjustBrightnessContrastAlpha (destination, destination, 0.0f, std::min (0.85f + 0.1f * edgeAmount, 1.0f));

    SxImageAlphaByte tmp (destination);
    blurAlphaBlended (&tmp, destination, 1.75f * scale);

    // Added last, so the edge gain, contrast and line blur do not act on the dark areas.
    if (dark != nullptr)
        destination->screenWith (dark.get());
}

void sketchLinesAtSize (SxImageAlphaByte* mask, float edgeAmount, float smoothing, float workingSize)
{
    if (mask == nullptr || mask->isEmpty())
        return;

    // Cut to a whole number, at least 1 since saneWorkingSize returns no less, so the division
    // below is defined.
    const float e = (float) (int) saneWorkingSize (workingSize);
    auto small = workingCopy (mask, e);
    SxImageAlphaByte out (small.get());
    const float scale = (float) std::max (out.getWidth(), out.getHeight()) / (0.93f * e);
    // Smoothing runs in reverse: 0 passes 1 and a wanted median radius of 12 x scale, while 1
    // passes 0.15 and 4.35 x scale. The scratch use of source touches only the working copy.
    sketchLines (small.get(), &out, edgeAmount, 1.0f - 0.85f * smoothing, 0.0f, true, scale);

    mask->drawScaled (&out, wholeOf (&out), wholeOf (mask), 4);
}

void dodgeSketch (const SxImageAlphaByte* source, SxImageAlphaByte* destination, float radius, float contrast)
{
    if (source == nullptr || destination == nullptr || source->isEmpty() || ! sameSize (source, destination))
        return;

    // The blur is complete before destination is written, and each pixel then reads only its own
    // position, so source and destination may be the same mask.
    SxImageAlphaByte blurred (source);
    blurFractional (source, &blurred, radius);

    const int w = source->getWidth();
    eachRow (w, source->getHeight(), [&] (int y)
             {
        const std::uint8_t* s = source->getLinePointer (y);
        const std::uint8_t* b = blurred.getLinePointer (y);
        std::uint8_t* d = destination->getLinePointer (y);
        for (int x = 0; x < w; ++x)
        {
            // Avoids dividing by zero; a non-zero pixel over a zero blur counts as the capped
            // ratio 1. Otherwise 100 over a blur of 200 gives 127, and anything at least as bright
            // as its blur gives 255.
            if (b[x] == 0)
                d[x] = s[x] != 0 ? 255 : 0;
            else
                d[x] = (std::uint8_t) (int) (std::min ((float) s[x] / (float) b[x], 1.0f) * 255.0f);
        } });

    // Works in place on the finished ratios; a contrast of 1 passes a bend of 0.4.
    applyLevelsAlpha (destination, 120, 255, 0.5f * contrast - 0.1f, 1.0f, nullptr);
}

void dodgeSketchEx (const SxImageAlphaByte* source, SxImageAlphaByte* destination, float radius, float, float, float contrast)
{
    dodgeSketch (source, destination, radius, contrast);
}

void adaptiveThreshold (const SxImageAlphaByte* source, SxImageAlphaByte* destination, float radius, float strength)
{
    if (source == nullptr || destination == nullptr || source->isEmpty() || ! sameSize (source, destination))
        return;

    SxImageAlphaByte blurred (source);
    blurFractional (source, &blurred, radius);
    // Strength 0.5 gives 6.375: over a blur of 100, a source of 93 becomes 0 and 94 becomes 255.
    // Flat areas stay 255 even at strength 1, because the comparison below is strict.
    const float margin = (1.0f - std::clamp (strength, 0.0f, 1.0f)) * 12.75f;

    const int w = source->getWidth();
    eachRow (w, source->getHeight(), [&] (int y)
             {
        const std::uint8_t* s = source->getLinePointer (y);
        const std::uint8_t* b = blurred.getLinePointer (y);
        std::uint8_t* d = destination->getLinePointer (y);
        for (int x = 0; x < w; ++x)
            d[x] = (float) s[x] < (float) b[x] - margin ? 0 : 255; });
}

void adaptiveThresholdRgba (const SxImageRgbaBytes* source, SxImageRgbaBytes* destination, float radius, float strength)
{
    if (source == nullptr || destination == nullptr || source->isEmpty()
        || source->getWidth() != destination->getWidth() || source->getHeight() != destination->getHeight())
        return;

    std::unique_ptr<SxImageRgbaBytes> blurred (source->clone());
    blurRgbaFractional (source, blurred.get(), radius);
    const float margin = (1.0f - std::clamp (strength, 0.0f, 1.0f)) * 12.75f;
    // The weights add up to 1, so luminance spans 0 .. 255 and the margin means the same as for a
    // mask.
    const auto luminance = [] (SxRgbaPixel p)
    { return 0.218f * (float) p.r + 0.718f * (float) p.g + 0.064f * (float) p.b; };

    const int w = source->getWidth();
    eachRow (w, source->getHeight(), [&] (int y)
             {
        const SxRgbaPixel* s = source->getLinePointer (y);
        const SxRgbaPixel* b = blurred->getLinePointer (y);
        SxRgbaPixel* d = destination->getLinePointer (y);
        for (int x = 0; x < w; ++x)
        {
            // One decision serves all three channels, so the result is pure black or white.
            const std::uint8_t v = luminance (s[x]) < luminance (b[x]) - margin ? 0 : 255;
            d[x] = SxRgbaPixel (s[x].a, v, v, v);
        } });
}

} // namespace corvane

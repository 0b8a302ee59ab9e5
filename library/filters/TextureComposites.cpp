/*
 * Composes and disturbs pictures: it places an image or a masked tint at a position, moves pixels
 * at random or by a texture, reshapes masks, takes medians and mixes four pictures. Positioned
 * drawing resizes its source when needed, clips rows and columns to the target, then handles rows
 * in parallel. Scatter and displacement run serially, because several pixels may land on one place
 * and the last in scan order stays. canvasOilEffect chains a displacement and a median, while
 * fibersTexture applies a tone curve before its texture and gain.
 */
#include "library/filters/TextureComposites.h"

#include "effects/MoreBlurs.h"
#include "image/ParallelRows.h"
#include "image/PixelRules.h"
#include "image/SxContentPack.h"
#include "image/SxResampleMode.h"
#include "image/SxSmartPtr.h"
#include "library/filters/MedianFilters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace corvane
{
namespace
{
    // Half-open range: end is one past the last position, and first == end means nothing to draw.
    struct ClippedSpan
    {
        int first = 0, end = 0;
    };

    // Positions from trunc(origin) while below size + origin, clipped to 0 .. limit - 1.
    ClippedSpan clippedSpan (const float origin, const int size, const int limit)
    {
        // Doubles hold the sum of size and origin without float rounding, and clamping before the
        // cast keeps far-off positions within int.
        const double start = std::trunc ((double) origin);
        const double stop = std::ceil ((double) size + (double) origin); // first position not below size + origin
        // Origin 2.7 with size 10 and limit 100 gives 2 .. 13, eleven positions; origin -20 with
        // size 10 gives 0 .. 0, an empty span.
        return { (int) std::clamp (start, 0.0, (double) limit), (int) std::clamp (stop, 0.0, (double) limit) };
    }

    template <typename Image, typename Pixel>
    void scatter (const Image* source, Image* target, const float distance, const int seed)
    {
        if (source == nullptr || target == nullptr || source->isEmpty()
            || source->getWidth() != target->getWidth() || source->getHeight() != target->getHeight())
            return;

        // Places that no moved pixel lands on keep this copied value, so the result has no holes.
        if (source != target)
            target->copyFrom (source);

        // Seeded as the shared generator would be, but private to this call.
        juce::Random random ((juce::int64) seed);
        const int w = source->getWidth(), h = source->getHeight();
        const Pixel* src = source->getData();
        Pixel* dst = target->getData();
        // Subtracting half centres the shift: a distance of 4 moves a pixel by -2 up to just under
        // 2 on each axis.
        const float half = distance * 0.5f;

        for (int y = 0; y < h; ++y)
        {
            for (int x = 0; x < w; ++x)
            {
                // Both numbers are drawn for every pixel, even one that ends up outside, so the
                // sequence depends only on the seed and the scan position. The loop must therefore
                // stay serial and in this order.
                const float r1 = random.nextFloat(), r2 = random.nextFloat();
                const float nx = r1 * distance + (float) x - half, ny = r2 * distance + (float) y - half;

                // Comparing with -1 rather than 0 matches the cast below, which truncates toward
                // zero: -0.6 lands on column 0.
                if (nx > -1.0f && ny > -1.0f && nx < (float) w && ny < (float) h)
                    dst[(std::size_t) (int) ny * (std::size_t) w + (std::size_t) (int) nx] = src[(std::size_t) y * (std::size_t) w + (std::size_t) x];
            }
        }
    }

    // fn (row) for the rows of the span, over the cores.
    template <typename Fn>
    void eachRow (const ClippedSpan rows, const ClippedSpan columns, Fn&& fn)
    {
        // A span clipped to nothing ends here, before any row or count is handed on.
        if (rows.end <= rows.first || columns.end <= columns.first)
            return;

        // The bands count from 0, hence the added rows.first: for rows 5 .. 20, a band 0 .. 8
        // covers rows 5 to 12. Bands may run at the same time, so fn may write only to its own
        // row.
        parallelRows (rows.end - rows.first, columns.end - columns.first, [&] (int begin, int end)
                      {
            for (int row = rows.first + begin; row < rows.first + end; ++row)
                fn (row); });
    }

    // fn (first, end) over ranges of a mask's bytes, whole rows each, over the cores.
    template <typename Fn>
    void eachByteRange (const SxImageAlphaByte* mask, Fn&& fn)
    {
        // Byte offsets are row x width, so this relies on rows lying back to back. As no row is
        // split between two ranges, a caller may keep one running value per row without locking.
        const auto w = (std::size_t) mask->getWidth();

        parallelRows (mask->getHeight(), mask->getWidth(), [&] (int begin, int end)
                      { fn ((std::size_t) begin * w, (std::size_t) end * w); });
    }

    int clampedMedianRadius (const int r, const int w, const int h)
    {
        // Keeps the window of 2r + 1 within both sides: a side of 100 allows at most 49, a window
        // of 99. Sides of 1 or 2 give radius 0.
        return std::clamp (r, 0, std::min ({ (w - 1) / 2, (h - 1) / 2, 240 }));
    }

    std::unique_ptr<SxImageAlphaByte> blurredCopy (const SxImageAlphaByte* mask, const float radius)
    {
        // Blurring a copy leaves the mask intact, so several blurs can start from the same
        // original.
        auto copy = std::make_unique<SxImageAlphaByte> (*mask);
        blurAlphaGaussian (copy.get(), radius);
        return copy;
    }
} // namespace

void compositeImageAt (SxImageRgbaBytes* target, const SxImageRgbaBytes* source, const int width, const int height, const float x, const float y)
{
    if (target == nullptr || source == nullptr || target->isEmpty() || source->isEmpty() || width <= 0 || height <= 0)
        return;

    std::unique_ptr<SxImageRgbaBytes> resized;

    // Only a local copy is resized; source is then pointed at it, and resized must stay alive
    // until the rows are done.
    if (source->getWidth() != width || source->getHeight() != height)
    {
        resized = std::make_unique<SxImageRgbaBytes> (source);
        resized->resize (width, height, SxResampleMode::boxAverage);
        source = resized.get();
    }

    const auto rows = clippedSpan (y, height, target->getHeight());
    const auto columns = clippedSpan (x, width, target->getWidth());

    eachRow (rows, columns, [&] (int row)
             {
        SxRgbaPixel* d = target->getLinePointer (row);

        for (int column = columns.first; column < columns.end; ++column)
        {
            SxRgbaPixel s;
            // Truncation keeps the index within 0 .. width - 1 over the whole span. With x = 2.7
            // and width 10, column 2 gives -0.7 and reads 0, column 3 gives 0.3 and also reads 0,
            // and column 12 reads 9.
            source->getPixelIfInside (s, (int) ((float) column - x), (int) ((float) row - y));
            SxRgbaPixel& t = d[column];

            // Skipping zero alpha also guarantees that total below is at least 1, so the divisions
            // are defined.
            if (s.a == 0)
                continue;

            if (s.a == 255)
            {
                t = s;
                continue;
            }

            // g is the target's remaining alpha, (255 - s.a) x t.a / 255 rounded, computed with
            // shifts. It never exceeds 255 - s.a, so total fits in a byte.
            int g = (255 - s.a) * t.a + 128;
            g = (g + (g >> 8)) >> 8;
            const int total = s.a + g;
            // Colours are not premultiplied, so each is weighted by its alpha and divided by the
            // total. Red 200 at alpha 128 over opaque red 100 has g = 127 and total 255: (25600 +
            // 12700) / 255 = 150.
            t.r = (std::uint8_t) ((s.r * s.a + g * t.r) / total);
            t.g = (std::uint8_t) ((s.g * s.a + g * t.g) / total);
            t.b = (std::uint8_t) ((s.b * s.a + g * t.b) / total);
            t.a = (std::uint8_t) total;
        } });
}

void tintThroughMaskAt (SxImageRgbaBytes* target, const SxImageAlphaByte* mask, const SxRgbaPixel colour, const int width, const int height, const float x, const float y)
{
    if (target == nullptr || mask == nullptr || target->isEmpty() || mask->isEmpty() || width <= 0 || height <= 0)
        return;

    std::unique_ptr<SxImageAlphaByte> resized;

    if (mask->getWidth() != width || mask->getHeight() != height)
    {
        resized = std::make_unique<SxImageAlphaByte> (*mask);
        resized->resize (width, height, SxResampleMode::boxAverage);
        mask = resized.get();
    }

    // The position is cut to whole pixels first, unlike in compositeImageAt, so mask texels and
    // target pixels match one to one and the subtractions below stay inside the mask.
    const int left = (int) x, top = (int) y;
    const auto rows = clippedSpan ((float) top, height, target->getHeight());
    const auto columns = clippedSpan ((float) left, width, target->getWidth());
    // The colour's own alpha limits the tint: alpha 128 under a mask value of 200 gives 128 / 255
    // x 200, about 100.
    const float scale = (float) colour.a / 255.0f;

    eachRow (rows, columns, [&] (int row)
             {
        SxRgbaPixel* d = target->getLinePointer (row);
        const std::uint8_t* m = mask->getLinePointer (row - top);

        for (int column = columns.first; column < columns.end; ++column)
        {
            auto c = colour;
            c.a = truncToByte (scale * (float) m[column - left]);
            blendPixelOver (d + column, c);
        } });
}

void scatterPixelsRgba (const SxImageRgbaBytes* source, SxImageRgbaBytes* target, const float distance, const int seed)
{
    scatter<SxImageRgbaBytes, SxRgbaPixel> (source, target, distance, seed);
}

void scatterPixelsAlpha (const SxImageAlphaByte* source, SxImageAlphaByte* target, const float distance, const int seed)
{
    scatter<SxImageAlphaByte, std::uint8_t> (source, target, distance, seed);
}

void displaceByTexture (const SxImageRgbaBytes* source, SxImageRgbaBytes* target, const SxImageAlphaByte* texture, const float scale, const float amount)
{
    if (source == nullptr || target == nullptr || source->isEmpty()
        || source->getWidth() != target->getWidth() || source->getHeight() != target->getHeight())
        return;

    std::unique_ptr<SxImageRgbaBytes> copy;

    // Working in place needs a separate source, since displaced writes would otherwise change
    // pixels that are still to be read.
    if (source == target)
    {
        copy = std::make_unique<SxImageRgbaBytes> (source);
        source = copy.get();
    }
    else
    {
        target->copyFrom (source);
    }

    // The target already holds the source here, so a missing texture leaves a plain copy. NaN is
    // stopped because clamp would pass it on to the int casts below.
    if (texture == nullptr || texture->isEmpty() || std::isnan (scale))
        return;

    // At least 1, as tw and th are divisors of the remainders that tile the texture over the
    // picture.
    const int tw = std::max (1, (int) std::clamp ((float) texture->getWidth() * scale, 0.0f, 65536.0f));
    const int th = std::max (1, (int) std::clamp ((float) texture->getHeight() * scale, 0.0f, 65536.0f));
    const int w = source->getWidth(), h = source->getHeight();

    // Only the resized texture's texels over the picture are ever sampled: its top-left
    // corner, drawn as the whole resize would draw it.
    SxImageAlphaByte tex (std::min (tw, w), std::min (th, h));
    // The destination rectangle is the full tw x th even when tex is smaller, so the scale stays
    // right and the excess is cut off.
    tex.drawScaled (texture, { 0.0f, 0.0f, (float) texture->getWidth(), (float) texture->getHeight() }, { 0.0f, 0.0f, (float) tw, (float) th }, SxResampleMode::boxAverage);

    // Serial on purpose: several pixels can be sent to one place, and the scan order decides which
    // of them remains.
    for (int y = 0; y < h; ++y)
    {
        const SxRgbaPixel* s = source->getLinePointer (y);

        for (int x = 0; x < w; ++x)
        {
            std::uint8_t sampled = 0;
            tex.sample (sampled, (float) (x % tw), (float) (y % th), SxResampleMode::bilinear);
            const float c = (float) sampled / 255.0f;
            // One texture value sets both distance and direction. 51 gives c = 0.2, a fifth of a
            // turn; with amount 10 the shift is 2 pixels long, about 1.9 across and 0.6 down. 0
            // leaves the pixel in place.
            const float a = 6.283185307179586f * c;
            const float nx = c * amount * std::sin (a) + (float) x;
            const float ny = c * amount * std::cos (a) + (float) y;

            if (nx > -1.0f && ny > -1.0f && nx < (float) w && ny < (float) h)
                target->setPixel (s[x], (int) nx, (int) ny);
        }
    }
}

void canvasOilEffect (const SxImageRgbaBytes* source, SxImageRgbaBytes* target, const float strength)
{
    if (source == nullptr || target == nullptr || source->isEmpty()
        || source->getWidth() != target->getWidth() || source->getHeight() != target->getHeight())
        return;

    {
        // The inner block ends the canvas handle's life before the median starts. Strength 20
        // gives a texture scale of 5 and an amount of 15.
        const Retained<SxImageAlphaByte> canvas (SxContentPack::loadGrayImage ("Oil_Effect_General", "Canvas"));

        if (canvas != nullptr)
            displaceByTexture (source, target, canvas.get(), 0.15f * strength + 2.0f, 0.75f * strength);
        else if (source != target)
            target->copyFrom (source);
    }

    // Runs with or without the canvas. Strength 20 asks for radius 11, which small pictures
    // reduce.
    const int r = clampedMedianRadius ((int) (0.5f * strength + 1.0f), target->getWidth(), target->getHeight());
    medianFilterRgba (target, target, r);
}

void applyFibersToneCurve (SxImageAlphaByte* mask)
{
    if (mask == nullptr || mask->isEmpty())
        return;

    std::uint8_t table[256];

    for (int i = 0; i < 256; ++i)
    {
        // The curve climbs from 0 to 183 at input 19, peaks at 193 for input 20, falls to 130 at
        // 49 and stays at 128 from 50 on. Mid and bright input thus ends on the value the fibre
        // texture leaves alone.
        if (i < 20)
            table[i] = (std::uint8_t) ((float) i / 20.0f * 193.0f);
        else if (i < 50)
            table[i] = (std::uint8_t) ((1.0f - (float) (i - 20) / 30.0f) * 65.0f + 128.0f);
        else
            table[i] = 128;
    }

    std::uint8_t* p = mask->getData();

    eachByteRange (mask, [&] (std::size_t first, std::size_t end)
                   {
        for (std::size_t i = first; i < end; ++i)
            p[i] = table[p[i]]; });
}

void fibersTexture (SxImageAlphaByte* mask, const juce::String& packName, const float gain)
{
    if (mask == nullptr || mask->isEmpty())
        return;

    // The curve must come first: applyFibersTexture splits its work at 128, the level on which the
    // curve settles.
    applyFibersToneCurve (mask);
    const Retained<SxImageAlphaByte> fibres (SxContentPack::loadGrayImage (packName, "Fibers"));
    detail::applyFibersTexture (mask, fibres.get(), gain);
}

void detail::applyFibersTexture (SxImageAlphaByte* mask, const SxImageAlphaByte* texture, const float gain)
{
    if (mask == nullptr || mask->isEmpty())
        return;

    if (texture != nullptr && ! texture->isEmpty())
    {
        // The texture is stretched to the mask's exact size, whatever its proportions, so that one
        // index i serves both buffers.
        SxImageAlphaByte fibres (*texture);
        fibres.resize (mask->getWidth(), mask->getHeight(), SxResampleMode::bilinear);
        std::uint8_t* p = mask->getData();
        const std::uint8_t* t = fibres.getData();

        eachByteRange (mask, [&] (std::size_t first, std::size_t end)
                       {
            for (std::size_t i = first; i < end; ++i)
            {
                // 0.0078125 is 1 / 128, so texel 128 keeps a value above the middle, 64 halves its
                // distance from 128 and 255 nearly doubles it. For 193 these give 193, 160 and,
                // after the limit, 255.
                int v = p[i];

                // Above the middle the texture pulls toward 128, below it multiplies.
                if (v > 128)
                    v = std::min (255, 128 + (int) ((float) (v - 128) * 0.0078125f * (float) t[i]));

                // The step above never returns less than 128, so no pixel takes both branches, and
                // exactly 128 passes unchanged. The shift divides by 256, so even texel 255
                // darkens slightly: 100 becomes 99.
                if (v < 128)
                    v = (t[i] * v) >> 8;

                p[i] = (std::uint8_t) v;
            } });
    }

    // The gain applies even when there was no texture.
    if (gain != 1.0f)
    {
        std::uint8_t* p = mask->getData();

        eachByteRange (mask, [&] (std::size_t first, std::size_t end)
                       {
            for (std::size_t i = first; i < end; ++i)
            {
                const float v = (float) p[i] * gain;
                // The negated test also sends NaN to 0, and both limits are settled before the
                // cast to a byte.
                p[i] = ! (v > 0.0f) ? 0 : (v >= 255.0f ? 255 : (std::uint8_t) v);
            } });
    }
}

void differenceOfBlursMask (const SxImageAlphaByte* mask, SxImageAlphaByte* target, const float radius)
{
    if (mask == nullptr || target == nullptr || mask->isEmpty()
        || mask->getWidth() != target->getWidth() || mask->getHeight() != target->getHeight())
        return;

    // Radii become whole numbers from 1 to 20: 3.7 gives 3 for the narrow blur and 5 for the wide
    // one. From 20 upward both are 20, so the difference is zero everywhere.
    const auto clampRadius = [] (float r)
    { return (float) std::clamp ((int) std::clamp (r, -1.0e6f, 1.0e6f), 1, 20); };
    const auto wide = blurredCopy (mask, clampRadius (radius + 2.0f));
    // Both blurs are finished before target is written, so mask and target may be the same image.
    const auto narrow = blurredCopy (mask, clampRadius (radius));

    const std::uint8_t* a = narrow->getData();
    const std::uint8_t* b = wide->getData();
    std::uint8_t* d = target->getData();
    const auto w = (std::size_t) target->getWidth();
    // One maximum per row lets parallel ranges record theirs without sharing a slot; they are
    // combined afterwards.
    std::vector<int> rowLargest ((std::size_t) target->getHeight(), 0);

    eachByteRange (target, [&] (std::size_t first, std::size_t end)
                   {
        for (std::size_t i = first; i < end; ++i)
        {
            // Only places where the narrow blur is brighter than the wide one survive; negative
            // differences become 0.
            const int v = std::max (0, (int) a[i] - (int) b[i]);
            d[i] = (std::uint8_t) v;
            int& largest = rowLargest[i / w];
            largest = std::max (largest, v);
        } });

    const int largest = *std::max_element (rowLargest.begin(), rowLargest.end());

    // A flat result stays black, and this avoids dividing by zero. Otherwise the largest
    // difference is stretched to full range: with a largest of 51 the factor is 5, and 20 becomes
    // 100.
    if (largest > 0)
    {
        const float stretch = 255.0f / (float) largest;

        eachByteRange (target, [&] (std::size_t first, std::size_t end)
                       {
            for (std::size_t i = first; i < end; ++i)
                d[i] = (std::uint8_t) ((float) d[i] * stretch); });
    }
}

void medianFilterRgbaSquare (const SxImageRgbaBytes* source, SxImageRgbaBytes* target, const float radius)
{
    if (source == nullptr || target == nullptr || source->isEmpty()
        || source->getWidth() != target->getWidth() || source->getHeight() != target->getHeight())
        return;

    const int w = source->getWidth(), h = source->getHeight();
    const int rounded = (int) std::clamp (std::round (radius), -1.0e6f, 1.0e6f);

    // A radius that rounds to 0 or less, or more than a third of either side, gives a plain copy:
    // a picture 100 wide is filtered up to radius 33.
    if (rounded <= 0 || 3 * rounded > w || 3 * rounded > h)
    {
        if (source != target)
            target->copyFrom (source);
        return;
    }

    // After the test above the sides no longer limit the radius, only the cap of 240 can.
    const int r = clampedMedianRadius (rounded, w, h);
    std::unique_ptr<SxImageRgbaBytes> copy;

    // Bands read rows that neighbouring bands write, so filtering in place needs an untouched
    // copy.
    if (source == target)
    {
        copy = std::make_unique<SxImageRgbaBytes> (source);
        source = copy.get();
    }

    // Each band filters its rows with r rows of context above and below, so that the
    // edge clamping only ever meets the picture's own edges.
    forEachRowBand (h, std::max (32, 2 * r), [&] (int begin, int end)
                    {
        // With r = 5 and 100 rows, a band 32 .. 64 reads rows 27 .. 69. At the top or bottom of
        // the picture the context is cut short.
        const int from = std::max (0, begin - r), to = std::min (h, end + r);
        std::vector<std::uint8_t> filtered ((std::size_t) (to - from) * (std::size_t) w * 4);
        const auto* in = reinterpret_cast<const std::uint8_t*> (source->getLinePointer (from));
        constantTimeMedian (in, filtered.data(), w, to - from, w * 4, w * 4, r, 4, medianCacheBudget);

        // Only the band's own rows are stored; the context rows were filtered with incomplete
        // surroundings and are dropped.
        for (int y = begin; y < end; ++y)
        {
            const auto* m = reinterpret_cast<const SxRgbaPixel*> (filtered.data() + (std::size_t) (y - from) * (std::size_t) w * 4);
            const SxRgbaPixel* s = source->getLinePointer (y);
            SxRgbaPixel* d = target->getLinePointer (y);

            // The median ran over all four channels, but alpha is taken from the source. The
            // constructor takes alpha first.
            for (int x = 0; x < w; ++x)
                d[x] = SxRgbaPixel (s[x].a, m[x].r, m[x].g, m[x].b);
        } });
}

void blendFourByMask (SxImageRgbaBytes* picture0, const SxImageRgbaBytes* picture1, const SxImageRgbaBytes* picture2, const SxImageRgbaBytes* picture3, const SxImageAlphaByte* mask)
{
    if (picture0 == nullptr || picture1 == nullptr || picture2 == nullptr || picture3 == nullptr || mask == nullptr)
        return;

    // Only the top-left area common to all five images is mixed; the rest of picture0 stays as it
    // was.
    const int w = std::min ({ picture0->getWidth(), picture1->getWidth(), picture2->getWidth(), picture3->getWidth(), mask->getWidth() });
    const int h = std::min ({ picture0->getHeight(), picture1->getHeight(), picture2->getHeight(), picture3->getHeight(), mask->getHeight() });

    if (w <= 0 || h <= 0)
        return;

    forEachRowBand (h, 16, [&] (int begin, int end)
                    {
        for (int y = begin; y < end; ++y)
        {
            SxRgbaPixel* p0 = picture0->getLinePointer (y);
            const SxRgbaPixel* p1 = picture1->getLinePointer (y);
            const SxRgbaPixel* p2 = picture2->getLinePointer (y);
            const SxRgbaPixel* p3 = picture3->getLinePointer (y);
            const std::uint8_t* m = mask->getLinePointer (y);

            for (int x = 0; x < w; ++x)
            {
                // The mask walks through the pictures in the order 0, 3, 2, 1, reaching them at t
                // = 0, 0.25, 0.5 and 1. Each branch rescales its stretch to a weight of 0 .. 1, so
                // neighbouring branches meet on the same picture.
                const float t = (float) m[x] / 255.0f;
                SxRgbaPixel result;

                if (t < 0.25f)
                {
                    result = p0[x];
                    // Mask value 32 gives t = 0.125 and so draws picture3 over picture0 at about
                    // half strength.
                    blendPixelOverScaled (&result, p3[x], 4.0f * t);
                }
                else if (t < 0.5f)
                {
                    result = p3[x];
                    blendPixelOverScaled (&result, p2[x], 4.0f * (t - 0.25f));
                }
                else
                {
                    result = p2[x];
                    // This stretch is twice as long, hence the factor 2: mask 191 gives t = 0.749
                    // and a weight of about 0.5 for picture1.
                    blendPixelOverScaled (&result, p1[x], 2.0f * (t - 0.5f));
                }

                p0[x] = result;
            }
        } });
}

} // namespace corvane

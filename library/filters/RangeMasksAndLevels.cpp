/*
 * Builds masks from luminance, remaps tones through levels, displaces pixels at random and copies
 * single columns. The range masks and the levels functions first fill a table of 256 entries, then
 * only look pixels up in it. The automatic levels run in a chain: a histogram of a small thumbnail
 * gives the black and white points, and those go to the same levels code a caller can use
 * directly. Both scatter functions share one template and differ in the range of angles and in how
 * a pixel is copied. Pictures and masks are changed in place.
 */
#include "library/filters/RangeMasksAndLevels.h"

#include "library/filters/FilterRows.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace corvane
{
namespace
{
    using filterrows::areaOf;
    using filterrows::forEachRow;
    using filterrows::overlapOf;

    // The mean of the three colour bytes, truncated: 10, 10, 12 gives 10. Alpha plays no part, so
    // a transparent pixel is judged by the colour stored in it.
    int luminanceOf (SxRgbaPixel p) noexcept
    {
        return (int) ((double) (p.r + p.g + p.b) / 3.0);
    }

    // Clamping comes first, so callers may pass ramps that run below 0 or above 1. The fraction is
    // dropped: 0.5 becomes 127.
    std::uint8_t unitToByte (double v) noexcept
    {
        return (std::uint8_t) (int) (std::clamp (v, 0.0, 1.0) * 255.0);
    }

    // Mask value by luminance 0 .. 255.
    template <typename Fn>
    void maskFromLuminance (const SxImageRgbaBytes* picture, SxImageAlphaByte* mask, Fn&& valueOf)
    {
        std::array<std::uint8_t, 256> table {};

        // valueOf runs once per luminance rather than once per pixel, so it must depend on the
        // luminance alone.
        for (int f = 0; f < 256; ++f)
            table[(std::size_t) f] = unitToByte (valueOf ((double) f));

        const auto area = areaOf (nullptr, overlapOf (picture, mask));
        forEachRow (area, [&] (int y)
                    {
            const SxRgbaPixel* src = picture->getLinePointer (y);
            std::uint8_t* dst = mask->getLinePointer (y);

            for (int x = 0; x <= area.columns.last; ++x)
                dst[x] = table[(std::size_t) luminanceOf (src[x])]; });
    }

    // The thumbnail's size and the thresholds autoLevels reads the bins against.
    constexpr int histogramSide = 100;
    constexpr int histogramScale = 10000;

    // Copies pixels within the same image in row order, so a pixel that an earlier copy has
    // overwritten passes on its new value. A position that no copy hits keeps what it had.
    template <typename Image, typename Copy>
    void scatter (Image* image, float distance, int seed, float turn, Copy&& copyPixel) noexcept
    {
        // A generator of the call's own, of the shared generator's kind: another thread
        // drawing meanwhile cannot change the scatter.
        juce::Random random ((juce::int64) seed);
        const int width = image->getWidth(), height = image->getHeight();
        const float pi = juce::MathConstants<float>::pi;

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // The three draws happen for each pixel, even one that is then skipped, so the
                // sequence depends only on the seed and the pixel's place in the scan.
                const float r1 = random.nextFloat(), r2 = random.nextFloat(), r3 = random.nextFloat();
                const float theta = r1 * turn - pi;
                // The bracket spans -distance to distance: with distance 10 and r2 = 0.75 it is 5.
                // A turn of pi keeps the sine at or below zero, while two pi covers the full
                // circle.
                const float fx = std::floor (std::sin (theta) * (2.0f * distance * r2 - distance));
                const float fy = std::floor (std::cos (theta) * (2.0f * distance * r3 - distance));

                // Also keeps NaN and huge offsets away from the int conversion.
                if (! (fx > (float) -width && fx < (float) width && fy > (float) -height && fy < (float) height))
                    continue;

                // Targets outside the image are dropped, not wrapped or clamped to the border.
                const int tx = x + (int) fx, ty = y + (int) fy;

                if (tx >= 0 && tx < width && ty >= 0 && ty < height)
                    copyPixel (x, y, tx, ty);
            }
    }

} // namespace

void luminanceRangeMask (const SxImageRgbaBytes* picture, SxImageAlphaByte* mask, int low, int high, int feather)
{
    const double lo = low, hi = high, c = feather;

    maskFromLuminance (picture, mask, [=] (double f)
                       {
        if (lo <= f && f <= hi)
            return 1.0;
        // The ramps exclude their outer ends. With low 100 and feather 10, luminance 95 gives 0.5
        // and 90 gives 0. A feather of 0 skips both ramps and so the division.
        if (c > 0.0 && lo - c < f && f < lo)
            return 1.0 - (lo - f) / c;
        if (c > 0.0 && hi < f && f < hi + c)
            return 1.0 - (f - hi) / c;
        return 0.0; });
}

void luminanceRangeMaskUpper (const SxImageRgbaBytes* picture, SxImageAlphaByte* mask, int low, int high, int feather)
{
    const double lo = low, hi = high, c = feather;

    maskFromLuminance (picture, mask, [=] (double f)
                       {
        if (lo <= f && f < hi)
            return 1.0;
        // Distance is measured from high on both sides, and luminances below low get here too.
        // With low 100, high 150 and feather 60, luminance 99 gives 1 - 51 / 60 = 0.15; negative
        // results end as 0 in unitToByte.
        if (c > 0.0 && f < hi + c)
            return 1.0 - std::abs (f - hi) / c;
        return 0.0; });
}

std::array<std::uint8_t, 256> buildLevelsTable (int black, int white, float gammaSetting, float amount) noexcept
{
    // A setting of 0.5 gives exponent 1, a straight line; 0 gives 0.5, which brightens the
    // midtones, and 1 gives 8.65, which darkens them.
    const float gamma = gammaSetting > 0.5f ? (gammaSetting - 0.49f) * 15.0f + 1.0f : gammaSetting + 0.5f;
    std::array<std::uint8_t, 256> table {};

    for (int i = 0; i < 256; ++i)
    {
        int entry;

        // White is tested before black, so the last branch is reached only with black < i < white
        // and its divisor is positive. With black at or above white the table becomes a plain
        // threshold at white.
        if (i >= white)
            entry = 255;
        else if (i <= black)
            entry = 0;
        else
        {
            const float stretched = (float) (i - black) / ((float) (white - black) / 255.0f);
            const int v = std::clamp ((int) stretched, 0, 255);
            entry = std::clamp ((int) (std::pow ((float) v / 255.0f, gamma) * 255.0f), 0, 255);
        }

        // Mixes the input value with the levelled one; the clamp covers amounts outside 0 to 1.
        if (amount != 1.0f)
            entry = std::clamp ((int) ((1.0f - amount) * (float) i + (float) entry * amount), 0, 255);

        table[(std::size_t) i] = (std::uint8_t) entry;
    }

    return table;
}

void applyLevels (SxImageRgbaBytes* picture, int black, int white, float gammaSetting, float amount, const SxPixelRect* rect)
{
    const auto table = buildLevelsTable (black, white, gammaSetting, amount);
    const auto area = areaOf (rect, overlapOf (picture));

    forEachRow (area, [&] (int y)
                {
        SxRgbaPixel* row = picture->getLinePointer (y);

        for (int x = area.columns.first; x <= area.columns.last; ++x)
        {
            SxRgbaPixel& p = row[x];

            // Fully transparent pixels keep their colour bytes, and alpha is never changed here.
            if (p.a != 0)
            {
                p.r = table[p.r];
                p.g = table[p.g];
                p.b = table[p.b];
            }
        } });
}

void applyLevelsAlpha (SxImageAlphaByte* mask, int black, int white, float gammaSetting, float amount, const SxPixelRect* rect)
{
    auto table = buildLevelsTable (black, white, gammaSetting, amount);
    // Keeps empty mask areas empty even when black is negative or white is 0 or less, where the
    // table would otherwise lift 0.
    table[0] = 0;
    const auto area = areaOf (rect, overlapOf (mask));

    forEachRow (area, [&] (int y)
                {
        std::uint8_t* row = mask->getLinePointer (y);

        for (int x = area.columns.first; x <= area.columns.last; ++x)
            row[x] = table[row[x]]; });
}

std::array<int, 256> lightnessHistogram (const SxImageRgbaBytes* picture)
{
    std::array<int, 256> bins {};

    if (picture == nullptr || picture->isEmpty())
        return bins;

    SxImageRgbaBytes thumbnail (histogramSide, histogramSide);
    thumbnail.drawScaled (picture,
                          { 0.0f, 0.0f, (float) picture->getWidth() - 1.0f, (float) picture->getHeight() - 1.0f },
                          { 0.0f, 0.0f, (float) histogramSide - 1.0f, (float) histogramSide - 1.0f },
                          0);

    int transparent = 0;

    for (int y = 0; y < histogramSide; ++y)
    {
        const SxRgbaPixel* row = thumbnail.getLinePointer (y);

        for (int x = 0; x < histogramSide; ++x)
        {
            if (row[x].a == 0)
                ++transparent;
            else
                ++bins[(std::size_t) luminanceOf (row[x])];
        }
    }

    // Parts of 10000 of the opaque samples, so the thresholds mean the same whatever the
    // transparency.
    const int opaque = histogramSide * histogramSide - transparent;

    // With half the samples transparent, 50 hits out of 5000 become 100 parts. The division
    // truncates, so the bins may add up to less than 10000.
    for (auto& bin : bins)
        bin = opaque > 0 ? bin * histogramScale / opaque : 0;

    return bins;
}

// The histogram covers the whole picture even when rect limits the change. A null picture gives
// empty bins and returns before any pixel is touched.
void autoLevels (SxImageRgbaBytes* picture, float amount, const SxPixelRect* rect)
{
    const auto bins = lightnessHistogram (picture);
    int high = 0, low = 255;

    // The points sit one step outside the outermost bins that count: bins from 41 to 200 give low
    // 40 and high 201.
    for (int i = 255; i >= 0; --i)
        if (bins[(std::size_t) i] > 10)
        {
            high = std::min (i + 1, 255);
            break;
        }

    for (int i = 0; i < 256; ++i)
        if (bins[(std::size_t) i] >= 10)
        {
            low = std::max (i - 1, 0);
            break;
        }

    // No range (nothing opaque sampled): levels would turn every pixel white.
    if (high <= low)
        return;

    // The setting never exceeds 0.5: the full range gives 0.5 and so exponent 1, and a narrower
    // range gives a smaller exponent that brightens the midtones more.
    applyLevels (picture, low, high, (float) (high - low) * 0.5f / 255.0f, amount, rect);
}

void scatterPixels (SxImageRgbaBytes* picture, float distance, int seed) noexcept
{
    scatter (picture, distance, seed, juce::MathConstants<float>::pi, [picture] (int x, int y, int tx, int ty)
             { picture->setPixel (picture->getLinePointer (y)[x], tx, ty); });
}

void scatterMask (SxImageAlphaByte* mask, float distance, int seed) noexcept
{
    scatter (mask, distance, seed, juce::MathConstants<float>::twoPi, [mask] (int x, int y, int tx, int ty)
             { mask->setValue (mask->getValue (x, y), tx, ty); });
}

// The buffer must hold one pixel per picture row. A column outside the picture fills it with
// default pixels, whereas setImageColumn ignores such a column.
void getImageColumn (const SxImageRgbaBytes* picture, SxRgbaPixel* buffer, int x) noexcept
{
    const int height = picture->getHeight();
    const bool inside = x >= 0 && x < picture->getWidth();

    for (int y = 0; y < height; ++y)
        buffer[y] = inside ? picture->getLinePointer (y)[x] : SxRgbaPixel();
}

void setImageColumn (SxImageRgbaBytes* picture, const SxRgbaPixel* buffer, int x) noexcept
{
    if (x < 0 || x >= picture->getWidth())
        return;

    for (int y = 0; y < picture->getHeight(); ++y)
        picture->getLinePointer (y)[x] = buffer[y];
}

} // namespace corvane

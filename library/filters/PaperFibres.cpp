/*
 * Scatters short soft strokes over a picture, guided by a mask and by random values looked up by
 * position. drawPaperFibres decides at each marked mask pixel whether a fibre starts there, picks
 * its ends and colour, and has drawTaperedStroke blend it straight into the picture. Strokes land
 * in row order, so a later fibre lies over an earlier one where they cross.
 */
#include "library/filters/PaperFibres.h"

#include "effects/RandomSources.h"
#include "image/PixelRules.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace corvane
{
namespace
{
    // positionRandom (g, 0) from a generator of its own, without the shared one's lock.
    float randomAt (std::uint32_t g) noexcept
    {
        juce::Random random ((juce::int64) positionRandomSeed ((int) g, 0));
        return random.nextFloat();
    }

    // The pixel range a float span covers inside 0 .. size - 1; empty when it misses.
    struct Span
    {
        int first = 0, last = -1;
    };

    // Rounds outwards to keep partly covered pixels, then holds the range inside the picture: -2.5
    // to 3.2 with size 10 gives 0 to 4. The negated test also turns a NaN end into the empty span.
    Span spanInside (float from, float to, int size) noexcept
    {
        if (! (from <= to) || to < 0.0f || from > (float) (size - 1))
            return {};
        return { (int) std::max (std::floor (from), 0.0f), (int) std::min (std::ceil (to), (float) (size - 1)) };
    }

} // namespace

// Measures each pixel along and across the stroke's own axis and fades it with distance from the
// centre line. For a stroke from (0, 0) to (10, 0), width 2 and opacity 1 at both ends and minimum
// 1, pixel (4, 1) gets a = 0.5, q = 0.25 and an amount of 127.
void drawTaperedStroke (SxImageRgbaBytes* picture,
                        SxRgbaPixel colour,
                        float x0,
                        float y0,
                        float width0,
                        float opacity0,
                        float x1,
                        float y1,
                        float width1,
                        float opacity1,
                        float minimumWidth)
{
    if (picture == nullptr || picture->isEmpty())
        return;

    const float dx = x1 - x0, dy = y1 - y0;
    const float length = std::sqrt (dx * dx + dy * dy);
    if (! (length > 0.0f) || ! std::isfinite (length))
        return;

    const float ux = dx / length, uy = dy / length;
    const float reach = std::max ({ width0, width1, minimumWidth });
    const Span columns = spanInside (std::min (x0, x1) - reach, std::max (x0, x1) + reach, picture->getWidth());
    const Span rows = spanInside (std::min (y0, y1) - reach, std::max (y0, y1) + reach, picture->getHeight());
    // Divisors for the rounded ends; the floor keeps an end of zero width from dividing by zero.
    const float startWidth = std::max (width0, 0.01f), endWidth = std::max (width1, 0.01f);

    for (int py = rows.first; py <= rows.last; ++py)
    {
        SxRgbaPixel* row = picture->getLinePointer (py);

        for (int px = columns.first; px <= columns.last; ++px)
        {
            const float fx = (float) px - x0, fy = (float) py - y0;
            const float along = fx * ux + fy * uy;
            const float across = std::abs (fy * ux - fx * uy);
            // Not clamped to 0 .. 1, so width and opacity keep changing linearly in the caps
            // beyond the ends.
            const float t = along / length;
            float opacity = opacity0 + (opacity1 - opacity0) * t;
            float w = width0 + (width1 - width0) * t;

            if (w < minimumWidth)
            {
                // Needs the width before it is overwritten: 0.5 under a minimum of 1 halves the
                // opacity. A width that has run below zero turns a positive opacity negative, and
                // the next test drops the pixel.
                opacity = opacity * w / minimumWidth;
                w = minimumWidth;
            }

            const float a = across / w;
            if (! (a < 1.0f && opacity > 0.0f))
                continue;

            // Distance past an end in units of that end's width, zero between the ends. Before the
            // start it is negative, so there only the squared sum q cuts the cap off.
            const float e = along < 0.0f ? along / startWidth : along > length ? (along - length) / endWidth
                                                                               : 0.0f;
            if (! (e < 1.0f))
                continue;

            const float q = e * e + a * a;
            if (! (q < 1.0f))
                continue;

            const float amount = std::min (std::trunc ((1.0f - std::sqrt (q)) * 255.0f * opacity), 255.0f);
            blendPixelOverScaled (&row[px], colour, amount / 255.0f);
        }
    }
}

void drawPaperFibres (SxImageRgbaBytes* destination,
                      const SxImageRgbaBytes* colourPicture,
                      const SxImageAlphaByte* mask,
                      float density,
                      float spread,
                      bool takeColour,
                      SxRgbaPixel colour,
                      float fibreWidth,
                      float scale)
{
    if (destination == nullptr || mask == nullptr || destination->isEmpty() || mask->isEmpty())
        return;

    // Chance per unit of mask value: density 2 and scale 1 give 0.25 / 255, so a mask value of 255
    // starts a fibre with probability 0.25. A larger density means fewer fibres.
    const float chance = (1.0f / density) * (1.0f / density) / scale / 255.0f;
    const float reach = spread * scale;
    const auto height = (std::uint32_t) destination->getHeight();
    const bool fromPicture = takeColour && colourPicture != nullptr && ! colourPicture->isEmpty();
    const float toColourX = fromPicture ? (float) colourPicture->getWidth() / (float) destination->getWidth() : 0.0f;
    const float toColourY = fromPicture ? (float) colourPicture->getHeight() / (float) destination->getHeight() : 0.0f;

    for (int y = 0; y < mask->getHeight(); ++y)
    {
        const std::uint8_t* m = mask->getLinePointer (y);

        for (int x = 0; x < mask->getWidth(); ++x)
        {
            if (m[x] == 0)
                continue;

            // Wraps as the index of a large picture would.
            const std::uint32_t g = (std::uint32_t) y * height + (std::uint32_t) x;
            if (! (randomAt (g) < (float) m[x] * chance))
                continue;

            // Each end is moved by at most half of reach per axis: with reach 20 it stays within
            // 10 pixels of x and of y.
            const float r1 = randomAt (g + 1), r2 = randomAt (g + 2), r3 = randomAt (g + 3), r4 = randomAt (g + 4);
            SxRgbaPixel fibre = colour;

            if (fromPicture)
            {
                // The limit matters when the mask is wider than the destination: with 100
                // destination and 50 colour columns, x = 120 maps to 60 and is held at 49.
                const int cx = std::min ((int) ((float) x * toColourX), colourPicture->getWidth() - 1);
                const int cy = std::min ((int) ((float) y * toColourY), colourPicture->getHeight() - 1);
                fibre = colourPicture->getPixel (cx, cy);
            }

            drawTaperedStroke (destination,
                               fibre,
                               (float) x + (r1 - 0.5f) * reach,
                               (float) y + (r3 - 0.5f) * reach,
                               fibreWidth,
                               1.0f,
                               (float) x + (r2 - 0.5f) * reach,
                               (float) y + (r4 - 0.5f) * reach,
                               fibreWidth,
                               1.0f,
                               scale);
        }
    }
}

} // namespace corvane

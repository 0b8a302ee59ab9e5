/*
 * Changes whole pictures in place, pixel by pixel, and moves single channels to and from byte
 * masks. Most operations hand a small per-pixel function to forEach, or to forOverlap when a mask
 * is involved, and these spread the rows through forRows. Where two or three pictures of different
 * sizes meet, only the top-left region they share is processed and the rest of the target stays
 * unchanged. Empty pictures are left alone.
 */
#include "image/PictureLoops.h"
#include "image/PixelRules.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <cstring>

using corvane::loops::forRows;

namespace
{
// Visits the overlapping top-left region of a picture and a second picture or mask,
// each indexed with its own width.
template <typename Other, typename Fn>
void forOverlap (SxImageRgbaBytes& picture, const Other* other, Fn&& fn)
{
    if (other == nullptr || picture.isEmpty() || other->isEmpty())
        return;

    const auto w = juce::jmin (picture.getWidth(), other->getWidth());
    const auto h = juce::jmin (picture.getHeight(), other->getHeight());

    // Rows may run at the same time, so fn must write only to the pixel it is given and treat
    // whatever it captures as read-only.
    forRows (0, h, w, true, [&] (int y)
             {
        auto* p = picture.getLinePointer (y);
        const auto* o = other->getLinePointer (y);

        for (int x = 0, xEnd = w; x < xEnd; ++x)
            fn (p[x], o[x]); });
}

// Runs fn on each pixel, with rows possibly in parallel; the same limits on fn apply as in
// forOverlap.
template <typename Fn>
void forEach (SxImageRgbaBytes& picture, Fn&& fn)
{
    if (picture.isEmpty())
        return;

    const auto w = picture.getWidth();
    forRows (0, picture.getHeight(), w, true, [&] (int y)
             {
        auto* p = picture.getLinePointer (y);

        for (int x = 0, xEnd = w; x < xEnd; ++x)
            fn (p[x]); });
}

} // namespace

// Zeroes alpha as well as colour. The pixels are wiped as one block, which relies on the rows
// lying back to back without padding.
void SxImageRgbaBytes::clear() noexcept
{
    if (! isEmpty())
        std::memset (static_cast<void*> (data), 0, getNumPixels() * sizeof (SxRgbaPixel));
}

void SxImageRgbaBytes::fill (SxRgbaPixel value)
{
    forEach (*this, [value] (SxRgbaPixel& p)
             { p = value; });
}

// Alpha is kept, so calling this twice restores the picture.
void SxImageRgbaBytes::invertColors()
{
    forEach (*this, [] (SxRgbaPixel& p)
             {
        p.r = (std::uint8_t) (255 - p.r);
        p.g = (std::uint8_t) (255 - p.g);
        p.b = (std::uint8_t) (255 - p.b); });
}

// Turns mask values into opaque grey: 80 becomes alpha 255 with red, green and blue at 80.
void SxImageRgbaBytes::copyFromAlpha (const SxImageAlphaByte* mask)
{
    forOverlap (*this, mask, [] (SxRgbaPixel& p, std::uint8_t m)
                { p = { 255, m, m, m }; });
}

// Channel 0 is alpha, 1 red, 2 green, and any other value blue. insertChannel uses the same
// numbering, so a channel taken out here can be put back with the same number.
void SxImageRgbaBytes::extractChannel (SxImageAlphaByte* out, int channel) const
{
    if (out == nullptr || isEmpty() || out->isEmpty())
        return;

    const auto w = juce::jmin (width, out->getWidth());
    const auto h = juce::jmin (height, out->getHeight());

    forRows (0, h, w, true, [&] (int y)
             {
        const auto* p = getLinePointer (y);
        auto* o = out->getLinePointer (y);

        for (int x = 0, xEnd = w; x < xEnd; ++x)
            o[x] = channel == 0 ? p[x].a : channel == 1 ? p[x].r
                                       : channel == 2   ? p[x].g
                                                        : p[x].b; });
}

void SxImageRgbaBytes::insertChannel (const SxImageAlphaByte* mask, int channel)
{
    // The nested conditional yields the chosen member itself, not a copy, which is why it can be
    // assigned to.
    forOverlap (*this, mask, [channel] (SxRgbaPixel& p, std::uint8_t m)
                { (channel == 0 ? p.a : channel == 1 ? p.r
                                    : channel == 2   ? p.g
                                                     : p.b) = m; });
}

// Puts the background behind each pixel, with colours not premultiplied by alpha. Fully
// transparent pixels become the background, including its alpha, and opaque ones are left alone.
void SxImageRgbaBytes::flattenOnto (SxRgbaPixel background)
{
    forEach (*this, [background] (SxRgbaPixel& p)
             {
        if (p.a == 0)
            p = background;
        else if (p.a != 255)
        {
            const int a = p.a;
            // f is the share of the background that shows through, and s the combined alpha. For a
            // = 128 over an opaque background, f = 127 and s = 255, so red 200 over red 0 gives
            // 128 * 200 / 255 = 100. Since a is at least 1 here, s cannot be zero.
            const int f = corvane::divideBy255Rounded ((255 - a) * background.a);
            const int s = a + f;
            p.r = (std::uint8_t) ((f * background.r + a * p.r) / s);
            p.g = (std::uint8_t) ((f * background.g + a * p.g) / s);
            p.b = (std::uint8_t) ((f * background.b + a * p.b) / s);
            p.a = (std::uint8_t) s;
        } });
}

// Mirrors left to right when horizontal is set, otherwise top to bottom, in both cases without a
// second picture.
void SxImageRgbaBytes::flip (bool horizontal)
{
    if (isEmpty())
        return;

    if (horizontal)
    {
        forRows (0, height, width, true, [this] (int y)
                 { std::reverse (getLinePointer (y), getLinePointer (y) + width); });
        return;
    }

    // Stopping at half the height swaps each pair once; going further would undo the flip. With
    // height 5, rows 0 and 4 and rows 1 and 3 change places, and row 2 stays.
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges (getLinePointer (y), getLinePointer (y) + width, getLinePointer (height - 1 - y));
}

// Moves each pixel, alpha included, towards the one in other by mask / 255 * amount. With mask 255
// and amount 0.5, a value of 100 facing 200 becomes 150; where the mask is 0 the pixel keeps its
// value.
void SxImageRgbaBytes::blendThroughMask (const SxImageRgbaBytes* other, const SxImageAlphaByte* mask, float amount)
{
    if (other == nullptr || mask == nullptr || isEmpty() || other->isEmpty() || mask->isEmpty())
        return;

    const auto w = std::min ({ width, other->getWidth(), mask->getWidth() });
    const auto h = std::min ({ height, other->getHeight(), mask->getHeight() });

    forRows (0, h, w, true, [&] (int y)
             {
        auto* p = getLinePointer (y);
        const auto* o = other->getLinePointer (y);
        const auto* m = mask->getLinePointer (y);

        for (int x = 0, xEnd = w; x < xEnd; ++x)
        {
            const float t = (float) m[x] / 255.0f * amount;
            const float u = 1.0f - t;
            p[x].a = corvane::truncToByte ((float) o[x].a * t + (float) p[x].a * u);
            p[x].r = corvane::truncToByte ((float) o[x].r * t + (float) p[x].r * u);
            p[x].g = corvane::truncToByte ((float) o[x].g * t + (float) p[x].g * u);
            p[x].b = corvane::truncToByte ((float) o[x].b * t + (float) p[x].b * u);
        } });
}

void SxImageRgbaBytes::raiseAlpha (float amount)
{
    const float keep = 1.0f - amount, add = 255.0f * amount;
    forEach (*this, [keep, add] (SxRgbaPixel& p)
             { p.a = corvane::truncToByte ((float) p.a * keep + add); });
}

// Amount 0 keeps the picture and 1 replaces it with the colour; alpha is blended like the other
// channels.
void SxImageRgbaBytes::blendTowardColor (SxRgbaPixel colour, float amount)
{
    const float keep = 1.0f - amount;
    forEach (*this, [colour, amount, keep] (SxRgbaPixel& p)
             {
        p.a = corvane::truncToByte ((float) p.a * keep + (float) colour.a * amount);
        p.r = corvane::truncToByte ((float) p.r * keep + (float) colour.r * amount);
        p.g = corvane::truncToByte ((float) p.g * keep + (float) colour.g * amount);
        p.b = corvane::truncToByte ((float) p.b * keep + (float) colour.b * amount); });
}

// Mask 255 keeps a pixel's alpha and 0 makes it transparent. Red, green and blue are not scaled
// along with it.
void SxImageRgbaBytes::multiplyAlphaByMask (const SxImageAlphaByte* mask)
{
    forOverlap (*this, mask, [] (SxRgbaPixel& p, std::uint8_t m)
                { p.a = corvane::truncToByte ((float) m / 255.0f * (float) p.a); });
}

// Lays the colour over the picture most strongly where the mask is 0 and not at all where it is
// 255. An opaque colour under mask 55 is blended with alpha 200.
void SxImageRgbaBytes::fillThroughInvertedMask (SxRgbaPixel colour, const SxImageAlphaByte* mask)
{
    const float scale = (float) colour.a / 255.0f;
    forOverlap (*this, mask, [colour, scale] (SxRgbaPixel& p, std::uint8_t m)
                {
        auto c = colour;
        c.a = corvane::truncToByte (scale * (float) (255 - m));
        corvane::blendPixelOver (&p, c); });
}

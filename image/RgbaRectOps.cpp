/*
 * Fills, blends, composites and adjusts alpha over a rectangle of a picture, optionally guided by
 * a second picture or a mask. An operation first turns its rectangle into an area limited to the
 * overlap of the images involved, then runs a per-pixel rule over that area with rows shared among
 * the cores. The rules read and write at matching coordinates, apart from the shifted and the
 * scaled mask. The framed rectangle is the exception: it is painted through a JUCE image and read
 * back.
 */
#include "image/PictureLoops.h"
#include "image/PixelLanes.h"
#include "image/PixelRules.h"
#include "image/RowSpan.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

using corvane::loops::forRows;

namespace
{
namespace span = corvane::span;

// The area a rectangle argument visits, kept inside width x height.
span::Area areaOf (const SxPixelRect* rect, int width, int height)
{
    return span::visit (rect, width, height);
}

// The same after clampRectToBounds against the given picture size (null = that whole picture).
span::Area clampedAreaOf (const SxPixelRect* rect, int boundsWidth, int boundsHeight, int width, int height)
{
    // With no rectangle the bounds themselves are the limit, cut down to the size that may be
    // visited.
    if (rect == nullptr)
        return span::visit (nullptr, juce::jmin (boundsWidth, width), juce::jmin (boundsHeight, height));

    // Works on a copy because the clamp changes the rectangle in place and the caller's is const.
    auto r = *rect;
    corvane::clampRectToBounds (&r, 0.0f, 0.0f, (float) boundsWidth - 1.0f, (float) boundsHeight - 1.0f);
    return span::visit (&r, width, height);
}

// Calls fn (x, y) over an area, rows spread over the cores.
template <typename Fn>
void forArea (const span::Area& area, Fn&& fn)
{
    if (area.isEmpty())
        return;

    const auto x0 = area.columns.first, x1 = area.columns.last;
    // Rows can run at the same time, so fn may write only pixels that belong to its own row and
    // must not depend on the order of rows.
    forRows (area.rows.first, area.rows.size(), area.columns.size(), true, [&] (int y)
             {
        for (int x = x0, xLast = x1; x <= xLast; ++x)
            fn (x, y); });
}

// w-weighted source-over: w = 0 leaves the pixel, a full weight over an opaque source
// replaces it.
inline void compositeWeighted (SxRgbaPixel& d, SxRgbaPixel s, int w) noexcept
{
    // Besides saving work, this keeps g above zero: a weight of 0 on a fully transparent pixel
    // would otherwise divide by zero below.
    if (w <= 0)
        return;

    // g is the resulting alpha and keep the share the old pixel retains in it. With d.a = 128 and
    // w = 128, g is about 191.75 and keep about 63.75, so a red of 200 over 100 gives (25600 +
    // 6375) / 191.75, rounded to 167. On a transparent pixel keep is 0 and the source colour is
    // taken unmixed.
    const double g = (double) d.a + (double) w * (double) (255 - d.a) / 255.0;
    const double keep = g - (double) w;
    d.r = (std::uint8_t) (int) (((double) w * s.r + (double) d.r * keep) / g + 0.5);
    d.g = (std::uint8_t) (int) (((double) w * s.g + (double) d.g * keep) / g + 0.5);
    d.b = (std::uint8_t) (int) (((double) w * s.b + (double) d.b * keep) / g + 0.5);
    // Alpha is truncated while the colours are rounded, so the 191.75 above is stored as 191.
    d.a = (std::uint8_t) (int) g;
}

// lerpPixel over pixels [first, end) of a row toward another's, two pixels (eight
// bytes, one float each) at a time; returns where the scalar loop takes over.
__attribute__ ((target ("avx2"))) int lerpLanes (SxRgbaPixel* row, const SxRgbaPixel* toward, int first, int end, float t) noexcept
{
    // Needs a processor with AVX2, so the caller must test for it first.
    const __m256 vt = _mm256_set1_ps (t), vu = _mm256_set1_ps (1.0f - t);
    auto* own = reinterpret_cast<std::uint8_t*> (row);
    const auto* other = reinterpret_cast<const std::uint8_t*> (toward);
    int x = first;

    // Runs only while two whole pixels remain, so neither the eight-byte load nor the store
    // reaches past end.
    for (; x + 2 <= end; x += 2)
    {
        const auto bytes = [] (const std::uint8_t* at)
        { return _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (at)); };
        const __m256 c = _mm256_cvtepi32_ps (_mm256_cvtepu8_epi32 (bytes (other + 4 * x)));
        const __m256 d = _mm256_cvtepi32_ps (_mm256_cvtepu8_epi32 (bytes (own + 4 * x)));
        // The products and their sum follow lerpPixel's order, which keeps the bytes equal to
        // those of the scalar loop.
        const __m256i v = corvane::lanes::truncatedInts (_mm256_add_ps (_mm256_mul_ps (c, vt), _mm256_mul_ps (d, vu)));
        // Narrowing the two 128-bit halves separately keeps the bytes in pixel order. The values
        // already lie in 0 to 255, so the saturating packs change none of them.
        const __m128i words = _mm_packus_epi32 (_mm256_castsi256_si128 (v), _mm256_extracti128_si256 (v, 1));
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (own + 4 * x), _mm_packus_epi16 (words, words));
    }

    return x;
}

// The null tests come first, since isEmpty is called through the pointers.
bool allPresent (const SxImageRgbaBytes* a, const SxImageRgbaBytes* b)
{
    return a != nullptr && b != nullptr && ! a->isEmpty() && ! b->isEmpty();
}

// Shared loop of the mask methods: weight receives the mask byte and the source alpha and returns
// the w for compositeWeighted. There is no bounds check per pixel, so area must lie inside the
// picture, the source and the mask.
template <typename Weight>
void compositeOver (SxImageRgbaBytes& dst, const SxImageRgbaBytes* src, const SxImageAlphaByte* mask, const span::Area& area, Weight&& weight)
{
    forArea (area, [&] (int x, int y)
             {
        auto& d = dst.getLinePointer (y)[x];
        const auto s = src->getLinePointer (y)[x];
        compositeWeighted (d, s, weight (mask->getLinePointer (y)[x], s.a)); });
}

} // namespace

void SxImageRgbaBytes::clearRect (float left, float top, float right, float bottom)
{
    const SxPixelRect rect (left, top, right, bottom);
    forArea (areaOf (&rect, width, height), [this] (int x, int y)
             { getLinePointer (y)[x] = {}; });
}

void SxImageRgbaBytes::fillRect (SxPixelRect rect, SxRgbaPixel value)
{
    forArea (clampedAreaOf (&rect, width, height, width, height), [this, value] (int x, int y)
             { getLinePointer (y)[x] = value; });
}

void SxImageRgbaBytes::blendFrom (const SxImageRgbaBytes* src, const SxPixelRect* rect)
{
    if (! allPresent (this, src))
        return;

    // Only the overlap of the two pictures is visited, so a smaller source leaves the rest of this
    // picture untouched.
    forArea (areaOf (rect, juce::jmin (width, src->width), juce::jmin (height, src->height)), [&] (int x, int y)
             { corvane::blendPixelOver (getLinePointer (y) + x, src->getLinePointer (y)[x]); });
}

void SxImageRgbaBytes::blendFromWithOpacity (const SxImageRgbaBytes* src, float opacity, const SxPixelRect* rect)
{
    if (! allPresent (this, src))
        return;

    // Opacity becomes a byte once, before the loop: 0.5 gives 127, values outside 0 to 1 are
    // clamped and NaN counts as 0.
    const int o = corvane::truncToByte (opacity * 255.0f);

    forArea (areaOf (rect, juce::jmin (width, src->width), juce::jmin (height, src->height)), [&] (int x, int y)
             {
        const auto s = src->getLinePointer (y)[x];
        // A rounded division by 255 without dividing. Source alpha 200 at opacity byte 127 gives
        // 25400 + 128 = 25528, plus 99 is 25627, and the shift leaves 100.
        auto a = s.a * o + 128;
        a = (a + a / 256) >> 8;

        if (a == 255)
            getLinePointer (y)[x] = s;
        else
            corvane::blendPixelOverWithAlpha (getLinePointer (y) + x, s, a); });
}

void SxImageRgbaBytes::compositeThroughMask (const SxImageRgbaBytes* src, const SxImageAlphaByte* mask, const SxPixelRect* rect)
{
    if (! allPresent (this, src) || mask == nullptr || mask->isEmpty())
        return;

    // The smallest of the three sizes bounds the area, so one pair of coordinates is valid in each
    // image.
    const auto w = std::min ({ width, src->width, mask->getWidth() });
    const auto h = std::min ({ height, src->height, mask->getHeight() });
    compositeOver (*this, src, mask, areaOf (rect, w, h), [] (int m, int srcA)
                   { return m * srcA / 255; });
}

void SxImageRgbaBytes::compositeThroughScaledMask (const SxImageRgbaBytes* src, const SxImageAlphaByte* mask, const SxPixelRect* rect)
{
    if (! allPresent (this, src) || mask == nullptr || mask->isEmpty())
        return;

    // At equal sizes each pixel has its own mask byte and no sampling is needed.
    if (mask->getWidth() == width && mask->getHeight() == height)
    {
        compositeThroughMask (src, mask, rect);
        return;
    }

    // Mask positions per pixel of this picture, not of the source: a mask 50 wide over a picture
    // 100 wide gives 0.5, so column 99 samples at 49.5.
    const float sx = (float) mask->getWidth() / (float) width;
    const float sy = (float) mask->getHeight() / (float) height;
    forArea (areaOf (rect, std::min (width, src->width), std::min (height, src->height)), [&] (int x, int y)
             {
        std::uint8_t m = 0;
        mask->sample (m, (float) x * sx, (float) y * sy, 1);
        const auto s = src->getLinePointer (y)[x];
        compositeWeighted (getLinePointer (y)[x], s, m * s.a / 255); });
}

void SxImageRgbaBytes::compositeThroughMaskWithOpacity (const SxImageRgbaBytes* src, const SxImageAlphaByte* mask, float opacity, const SxPixelRect* rect)
{
    if (! allPresent (this, src) || mask == nullptr || mask->isEmpty())
        return;

    const auto w = std::min ({ width, src->width, mask->getWidth() });
    const auto h = std::min ({ height, src->height, mask->getHeight() });
    // The rectangle is clamped to the source's size first and then limited to the common overlap.
    // The weight is worked out in float and clamped to a byte, so an opacity above 1 cannot exceed
    // 255; mask 128, opacity 0.5 and source alpha 200 give 50.
    compositeOver (*this, src, mask, clampedAreaOf (rect, src->width, src->height, w, h), [opacity] (int m, int srcA)
                   { return (int) corvane::truncToByte ((float) m * opacity * (float) srcA / 255.0f); });
}

void SxImageRgbaBytes::compositeThroughInvertedMask (const SxImageRgbaBytes* src, const SxImageAlphaByte* mask, const SxPixelRect* rect)
{
    if (! allPresent (this, src) || mask == nullptr || mask->isEmpty())
        return;

    const auto w = std::min ({ width, src->width, mask->getWidth() });
    const auto h = std::min ({ height, src->height, mask->getHeight() });
    // The mask protects here: 255 leaves the pixel alone, while 0 lets the source in at its full
    // alpha.
    compositeOver (*this, src, mask, areaOf (rect, w, h), [] (int m, int srcA)
                   { return (255 - m) * srcA / 255; });
}

void SxImageRgbaBytes::fillThroughMask (SxRgbaPixel colour, const SxImageAlphaByte* mask, const SxPixelRect* rect)
{
    if (isEmpty() || mask == nullptr || mask->isEmpty())
        return;

    // The colour's own alpha scales the mask, so alpha 128 with a mask byte of 100 blends at 50.
    const float scale = (float) colour.a / 255.0f;
    const auto area = areaOf (rect, juce::jmin (width, mask->getWidth()), juce::jmin (height, mask->getHeight()));

    forArea (area, [&] (int x, int y)
             {
        auto c = colour;
        c.a = corvane::truncToByte (scale * (float) mask->getLinePointer (y)[x]);
        corvane::blendPixelOver (getLinePointer (y) + x, c); });
}

// The rectangle is in mask coordinates, and dx, dy move each mask pixel to its place in this
// picture. Parts that land outside are dropped.
void SxImageRgbaBytes::fillThroughMaskAt (SxRgbaPixel colour, const SxImageAlphaByte* mask, int dx, int dy, const SxPixelRect* maskRect)
{
    if (isEmpty() || mask == nullptr || mask->isEmpty())
        return;

    const float scale = (float) colour.a / 255.0f;
    const auto area = areaOf (maskRect, mask->getWidth(), mask->getHeight());

    forArea (area, [&] (int x, int y)
             {
        // 64-bit sums keep a large offset from overflowing before the bounds test.
        const auto tx = (std::int64_t) x + dx, ty = (std::int64_t) y + dy;

        if (tx < 0 || ty < 0 || tx >= width || ty >= height)
            return;

        auto c = colour;
        c.a = corvane::truncToByte (scale * (float) mask->getLinePointer (y)[x]);
        // Each mask row maps to one target row of its own, so rows running in parallel never write
        // the same pixel.
        corvane::blendPixelOver (getLinePointer ((int) ty) + tx, c); });
}

void SxImageRgbaBytes::multiplyAlphaFrom (const SxImageRgbaBytes* other, const SxPixelRect* rect)
{
    if (! allPresent (this, other))
        return;

    const auto area = clampedAreaOf (rect, width, height, juce::jmin (width, other->width), juce::jmin (height, other->height));

    forArea (area, [&] (int x, int y)
             {
        auto& p = getLinePointer (y)[x];
        // The two alphas multiply as fractions of 255 and the colour bytes stay: 128 with 200
        // gives 100.
        p.a = corvane::truncToByte ((float) other->getLinePointer (y)[x].a / 255.0f * (float) p.a); });
}

void SxImageRgbaBytes::copyAlphaFrom (const SxImageRgbaBytes* other, const SxPixelRect* rect)
{
    if (! allPresent (this, other))
        return;

    const auto area = clampedAreaOf (rect, width, height, juce::jmin (width, other->width), juce::jmin (height, other->height));

    forArea (area, [&] (int x, int y)
             { getLinePointer (y)[x].a = other->getLinePointer (y)[x].a; });
}

void SxImageRgbaBytes::blendImageToward (const SxImageRgbaBytes* other, float amount, const SxPixelRect* rect)
{
    if (! allPresent (this, other))
        return;

    const auto area = clampedAreaOf (rect, other->width, other->height, juce::jmin (width, other->width), juce::jmin (height, other->height));

    if (area.isEmpty())
        return;

    // Row pointers are moved to the first visited column, because blendRowToward counts from zero.
    const int first = area.columns.first, count = area.columns.size();
    forRows (area.rows.first, area.rows.size(), count, true, [&] (int y)
             { blendRowToward (getLinePointer (y) + first, other->getLinePointer (y) + first, count, amount); });
}

// Moves count pixels toward another row by amount: 0 keeps the row and 1 takes the other. Both
// pointers must have count valid pixels.
void SxImageRgbaBytes::blendRowToward (SxRgbaPixel* row, const SxRgbaPixel* toward, int count, float amount) noexcept
{
    // The vector part handles pairs and the scalar loop takes what is left: of 7 pixels it does
    // the last one, and without AVX2 the whole row.
    for (int x = corvane::lanes::hasAvx2() ? lerpLanes (row, toward, 0, count, amount) : 0; x < count; ++x)
        corvane::lerpPixel (row + x, toward[x], amount);
}

void SxImageRgbaBytes::scaleAlpha (float amount, const SxPixelRect* rect)
{
    // amount is the part taken away: 0.25 turns an alpha of 200 into 150, and 1 clears it. Colour
    // bytes are not touched.
    const float keep = 1.0f - amount;
    forArea (areaOf (rect, width, height), [&] (int x, int y)
             {
        auto& p = getLinePointer (y)[x];
        p.a = corvane::truncToByte ((float) p.a * keep); });
}

void SxImageRgbaBytes::fillFramedRect (SxPixelRect rect, SxRgbaPixel fillColour, SxRgbaPixel frameColour, float cornerSize, float frameWidth)
{
    if (isEmpty())
        return;

    juce::Image canvas;
    toJuceImage (canvas);

    {
        // The inner scope ends the Graphics object before the canvas is read back, so its drawing
        // is finished by then.
        juce::Graphics g (canvas);
        const auto toColour = [] (SxRgbaPixel p)
        { return juce::Colour (p.r, p.g, p.b, p.a); };
        // The +1 turns last-pixel edges into a size: left 0 and right 9 make 10 columns.
        const juce::Rectangle<float> area (rect.left, rect.top, rect.right - rect.left + 1.0f, rect.bottom - rect.top + 1.0f);
        // The fill is inset by half the frame width, 2 on each side for a frame of 4, so its
        // border lies beneath the frame drawn after it.
        const auto inner = area.reduced (frameWidth * 0.5f);

        g.setColour (toColour (fillColour));
        if (cornerSize > 0.0f)
            g.fillRoundedRectangle (inner, cornerSize);
        else
            g.fillRect (inner);

        g.setColour (toColour (frameColour));
        if (cornerSize > 0.0f)
            g.drawRoundedRectangle (area, cornerSize, frameWidth);
        else
            g.drawRect (area, frameWidth);
    }

    readFromJuceImage (canvas, {});
}

/*
 * Stamps brush masks into pictures, masks and float buffers, redraws stored strokes as rows of
 * such dabs, and modulates alpha or mask bytes by a tiled texture. Each stamp function fetches a
 * mask from the brush, lets DabPlacement clip it to the target, and hands forEachDabPixel a lambda
 * holding its own blend rule; CoverageReader supplies the limiting coverage on the way. The
 * texture functions instead take a resized copy from scaledTexture, turn its 256 possible values
 * into a lookup table, and work through bands of rows. Missing pictures or brushes make a call
 * return without changes.
 */
#include "effects/BrushDabs.h"

#include "effects/GreyAndContrast.h"
#include "effects/PixelMath.h"
#include "effects/RandomSources.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace corvane
{
using namespace pixelmath;

namespace
{
    // trunc() into a range far beyond any picture side; NaN gives 0.
    std::int64_t truncPosition (float v) noexcept
    {
        // 2^30 is exact as a float and fits an int, so a clamped position can later be narrowed to
        // int, and adding a mask's width in 64 bits cannot overflow.
        constexpr float limit = (float) (1 << 30);
        // NaN is the one value unequal to itself; it has to go before the clamp, which would pass
        // it on to an undefined integer conversion.
        if (! (v == v))
            return 0;
        return (std::int64_t) std::clamp (v, -limit, limit);
    }

    // The brush mask's placement over a target, clipped to it: target columns x0 .. x1 - 1
    // and rows y0 .. y1 - 1, mask pixel (x - left, y - top).
    struct DabPlacement
    {
        // Borrowed, not owned. It may be null; the rectangle then stays 0 .. 0, so isEmpty() must
        // be asked before the mask is read.
        const SxImageAlphaByte* brushMask = nullptr;
        std::int64_t left = 0, top = 0;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

        DabPlacement (const SxImageAlphaByte* m, float x, float y, int targetWidth, int targetHeight) : brushMask (m)
        {
            if (m == nullptr || m->isEmpty() || targetWidth <= 0 || targetHeight <= 0)
                return;

            // Truncation goes toward zero, also for negative positions: a mask 5 wide at x = 1
            // gives 1 - 2.5 = -1.5, so left = -1. Then x0 = 0 and x1 = 4, and target column 0
            // reads mask column 1.
            left = truncPosition (x - (float) m->getWidth() * 0.5f);
            top = truncPosition (y - (float) m->getHeight() * 0.5f);
            x0 = (int) std::clamp<std::int64_t> (left, 0, targetWidth);
            y0 = (int) std::clamp<std::int64_t> (top, 0, targetHeight);
            // A dab wholly outside clamps both ends to the same border, giving x0 == x1 and so an
            // empty placement.
            x1 = (int) std::clamp<std::int64_t> (left + m->getWidth(), 0, targetWidth);
            y1 = (int) std::clamp<std::int64_t> (top + m->getHeight(), 0, targetHeight);
        }

        bool isEmpty() const noexcept { return x0 >= x1 || y0 >= y1; }
    };

    // The coverage byte at a target pixel: 255 without coverage, the byte itself when the
    // widths match (0 beyond its rows), else the bilinear sample at the scaled position.
    class CoverageReader
    {
    public:
        CoverageReader (const SxImageAlphaByte* c, int targetWidth) : coverage (c != nullptr && ! c->isEmpty() ? c : nullptr)
        {
            if (coverage != nullptr && coverage->getWidth() != targetWidth)
            {
                sampled = true;
                // One ratio, taken from the widths, serves both axes. With coverage 500 wide and a
                // target 1000 wide it is 0.5, so target pixel (300, 200) samples coverage at (150,
                // 100).
                ratio = (float) coverage->getWidth() / (float) targetWidth;
            }
        }

        std::uint8_t at (int x, int y) const noexcept
        {
            if (coverage == nullptr)
                return 255;

            // Equal widths make x valid as it stands, but the heights may still differ, hence the
            // row check.
            if (! sampled)
                return y < coverage->getHeight() ? coverage->getLinePointer (y)[x] : (std::uint8_t) 0;

            std::uint8_t v = 0;
            coverage->sample (v, (float) x * ratio, (float) y * ratio, 1);
            return v;
        }

    private:
        const SxImageAlphaByte* coverage;
        bool sampled = false;
        float ratio = 1.0f;
    };

    // Calls fn (x, y, w) for every covered target pixel of non-zero weight, in scan order.
    template <typename Fn>
    void forEachDabPixel (const DabPlacement& dab, const CoverageReader& coverage, Fn&& fn)
    {
        // Also guards the mask pointer, which may be null when the placement is empty.
        if (dab.isEmpty())
            return;

        for (int y = dab.y0; y < dab.y1; ++y)
        {
            const auto* brushRow = dab.brushMask->getLinePointer ((int) (y - dab.top));
            const auto shift = (int) dab.left;

            for (int x = dab.x0; x < dab.x1; ++x)
            {
                const int b = brushRow[x - shift];
                if (b == 0)
                    continue;

                const int c = coverage.at (x, y);
                if (c == 0)
                    continue;

                // Both factors are 1 .. 255, so w stays within a byte: b = c = 128 gives 16384 /
                // 255 = 64.25, so 64. Very small products can round to w = 0, which fn has to
                // tolerate.
                fn (x, y, divideBy255Rounded (b * c));
            }
        }
    }

    //==============================================================================
    // The texture copy of the modulating operations: scale times its size, at least
    // 1 x 1; null when there is none or it would be unreasonably large.
    std::unique_ptr<SxImageAlphaByte> scaledTexture (const SxImageAlphaByte* texture, float scale)
    {
        if (texture == nullptr || texture->isEmpty())
            return nullptr;

        const auto side = [scale] (int s)
        {
            const float v = (float) s * scale;
            // The comparison also sends zero, negative and NaN scales to side 1. The cap of 1e9
            // keeps the product of two sides within 64 bits, so the size check below can be
            // trusted to compare real values.
            return v >= 1.0f ? (std::int64_t) std::min (v, 1.0e9f) : (std::int64_t) 1;
        };

        const auto w = side (texture->getWidth()), h = side (texture->getHeight());
        // At most 2^26 pixels, for example 8192 x 8192; this also guarantees that both sides fit
        // an int.
        if (w * h > (std::int64_t) 1 << 26)
            return nullptr;

        // The resize works in place, so it is done on a copy and the caller's texture stays
        // unchanged.
        auto copy = std::make_unique<SxImageAlphaByte> (*texture);
        if (w != copy->getWidth() || h != copy->getHeight())
            copy->resize ((int) w, (int) h, 4);
        return copy;
    }

    // Rows per band so that a band holds roughly parallelRowsMinPixels pixels; very wide pictures
    // still get one row.
    int rowsPerBand (int width) noexcept
    {
        return std::max (1, (int) (parallelRowsMinPixels / std::max (1, width)));
    }

} // namespace

void stampColourBrushStroke (SxImageRgbaBytes* picture, const SxImageAlphaByte* coverage, float x, float y, float opacity, SxRgbaPixel colour, SxBrush* brush, float size)
{
    if (! allPresent (picture) || brush == nullptr)
        return;

    const DabPlacement dab (brush->getScaledMask (size, 0.0f), x, y, picture->getWidth(), picture->getHeight());
    // The opacity scales the weight, not the colour: w = 200 at opacity 0.5 blends with byte 100.
    forEachDabPixel (dab, CoverageReader (coverage, picture->getWidth()), [&] (int px, int py, int w)
                     { blendPixelOverWithOpacity (picture->getLinePointer (py) + px, colour, truncToByte ((float) w * opacity)); });
}

void stampColourBrushDab (SxImageRgbaBytes* picture, const SxImageAlphaByte* coverage, float x, float y, SxBrush* brush)
{
    if (! allPresent (picture) || brush == nullptr)
        return;

    const DabPlacement dab (brush->getScaledMask (1.0f, 0.0f), x, y, picture->getWidth(), picture->getHeight());
    forEachDabPixel (dab, CoverageReader (coverage, picture->getWidth()), [&] (int px, int py, int w)
                     {
        auto& p = picture->getLinePointer (py)[px];
        // The maximum is taken in int before narrowing; alpha 30 with w = 50 gives 0, where a
        // direct cast of -20 would wrap to 236.
        p.a = (std::uint8_t) std::max (0, p.a - w); });
}

void stampCloneDab (SxImageRgbaBytes* target, const SxImageRgbaBytes* source, const SxImageAlphaByte* coverage, float x, float y, float opacity, SxBrush* brush, float size, const SxPixelRect* region)
{
    // The sizes must agree because the source is read at the target's own coordinates, without a
    // bounds check of its own.
    if (! allPresent (target, source) || brush == nullptr
        || source->getWidth() != target->getWidth() || source->getHeight() != target->getHeight())
        return;

    const auto area = clampedArea (region, target->getWidth(), target->getHeight(), overlapOf (target));
    if (area.isEmpty())
        return;

    const DabPlacement dab (brush->getScaledMask (size, 0.0f), x, y, target->getWidth(), target->getHeight());
    forEachDabPixel (dab, CoverageReader (coverage, target->getWidth()), [&] (int px, int py, int w)
                     {
        // The area's last column and row are inclusive, unlike the x1 and y1 of the placement.
        if (px < area.columns.first || px > area.columns.last || py < area.rows.first || py > area.rows.last)
            return;
        blendPixelOverWithOpacity (target->getLinePointer (py) + px, source->getLinePointer (py)[px], truncToByte ((float) w * opacity)); });
}

void stampBrushDab (SxImageAlphaByte* mask, const SxImageAlphaByte* coverage, float x, float y, float opacity, std::uint8_t value, SxBrush* brush)
{
    if (! allPresent (mask) || brush == nullptr)
        return;

    const DabPlacement dab (brush->getScaledMask (1.0f, 0.0f), x, y, mask->getWidth(), mask->getHeight());
    forEachDabPixel (dab, CoverageReader (coverage, mask->getWidth()), [&] (int px, int py, int w)
                     {
        // Truncated twice: w = 128, value = 200, opacity = 0.5 gives 100.39, so 100, then d = 50.
        // A byte m = 100 then gains 50 * 155 / 255 = 30 and becomes 130. The step shrinks as m
        // nears 255, so repeated dabs cannot overflow.
        const int d = truncToByte ((float) (int) ((float) w / 255.0f * (float) value) * opacity);
        auto& m = mask->getLinePointer (py)[px];
        m = (std::uint8_t) (m + d * (255 - m) / 255); });
}

void stampBrushSegment (SxImageAlphaByte* mask, const SxImageAlphaByte* coverage, float x, float y, float factor, SxBrush* brush, float strength)
{
    if (! allPresent (mask) || brush == nullptr)
        return;

    const DabPlacement dab (brush->getScaledMask (1.0f, 0.0f), x, y, mask->getWidth(), mask->getHeight());
    forEachDabPixel (dab, CoverageReader (coverage, mask->getWidth()), [&] (int px, int py, int w)
                     {
        auto& m = mask->getLinePointer (py)[px];
        // A linear subtraction, so repeated dabs reach 0: m = 200, w = 100, strength and factor
        // 0.5 give 200 - 25 = 175.
        m = truncToByte ((float) m - (float) w * strength * factor); });
}

void stampFloatDab (float* values, int width, int height, const SxImageAlphaByte* coverage, float x, float y, float amount, SxBrush* brush)
{
    if (values == nullptr || width <= 0 || height <= 0 || brush == nullptr)
        return;

    const DabPlacement dab (brush->getScaledMask (1.0f, 0.0f), x, y, width, height);
    forEachDabPixel (dab, CoverageReader (coverage, width), [&] (int px, int py, int w)
                     {
        // Rows lie tightly packed, width values each; the index is formed in size_t so large
        // buffers do not overflow an int.
        auto& v = values[(std::size_t) py * (std::size_t) width + (std::size_t) px];
        v = v + (float) w / 255.0f * amount * (1.0f - v); });
}

void drawPointListStroke (SxImageAlphaByte* mask, const std::vector<SxStroke>& strokes)
{
    if (! allPresent (mask))
        return;

    std::unique_ptr<SxBrush> brush;

    for (const auto& stroke : strokes)
    {
        // The brush is kept while the following strokes have its diameter, which saves rebuilding
        // the mask.
        if (brush == nullptr || brush->getDiameter() != stroke.mDiameter)
        {
            brush = std::make_unique<SxBrush> ((int) truncPosition (stroke.mDiameter), 0.5f, 1.0f);
            brush->rebuildMask();
        }

        const float opacity = stroke.mOpacity;
        // Opacities up to 1 are fractions, larger ones are already byte values: 0.5 gives 127, 200
        // stays 200.
        const auto value = truncToByte (opacity <= 1.0f ? opacity * 255.0f : opacity);

        for (const auto& p : stroke.mLine)
        {
            if (stroke.strokeStyle == 1)
                stampBrushSegment (mask, nullptr, p.x, p.y, p.weight, brush.get(), opacity);
            else
                stampBrushDab (mask, nullptr, p.x, p.y, p.weight, value, brush.get());
        }
    }
}

int shuffleStrokes (std::vector<SxStroke>& strokes, int seed)
{
    const int n = (int) strokes.size();

    // The maximum matters for an empty list, where -1 cast to size_t would ask for a huge vector.
    std::vector<float> draws ((std::size_t) std::max (0, n - 1));
    drawSeededSharedRandom (seed, draws.data(), (int) draws.size());

    for (int i = 0; i + 1 < n; ++i)
    {
        // For draws in 0 .. 1 the index stays within the list: n = 4 and a draw of 0.6 give 1.4,
        // so j = 1. Results below 0 become 0. The partner comes from the whole list, so an element
        // already swapped can move again.
        const int j = std::max ((int) (draws[(std::size_t) i] * (float) n - 1.0f), 0);
        std::swap (strokes[(std::size_t) i], strokes[(std::size_t) j]);
    }

    return n - 1;
}

void colourStrokesFromPicture (const SxImageRgbaBytes* picture, std::vector<SxStroke>& strokes)
{
    if (! allPresent (picture))
        return;

    for (auto& stroke : strokes)
    {
        if (stroke.mLine.empty())
            continue;

        // For an even count this is the later of the two middle points: index 2 of 4.
        const auto p = stroke.mLine[stroke.mLine.size() / 2];
        // Points outside the picture take the colour of the nearest border pixel.
        const auto x = (int) std::clamp<std::int64_t> (truncPosition (p.x), 0, picture->getWidth() - 1);
        const auto y = (int) std::clamp<std::int64_t> (truncPosition (p.y), 0, picture->getHeight() - 1);
        stroke.mColor = picture->getPixel (x, y);
    }
}

void applyTextureAlpha (const SxImageRgbaBytes* src, SxImageRgbaBytes* dst, const SxImageAlphaByte* texture, float scale, float threshold, bool soft)
{
    if (! allPresent (src, dst) || src->getWidth() != dst->getWidth() || src->getHeight() != dst->getHeight())
        return;

    const auto tiles = scaledTexture (texture, scale);
    // Without a usable texture dst keeps its contents; src is not copied into it.
    if (tiles == nullptr)
        return;

    // The texture value t gives g through a table; d = 255 (threshold 0) passes every
    // t >= 255 whole, in both forms.
    const auto d = truncPosition (255.0f - threshold * 255.0f);
    std::uint8_t gain[256];
    for (int t = 0; t < 256; ++t)
    {
        // With threshold 0.5, d = 127: t = 191 gives 64 / 128 * 255 = 127 when soft and 255 when
        // hard. At t = d itself soft gives 0 and hard 255. The d >= 255 case comes before the
        // ramp, whose divisor would be 0 there.
        if (t < d)
            gain[t] = 0;
        else if (! soft || d >= 255)
            gain[t] = 255;
        else
            gain[t] = truncToByte ((float) (t - d) / (float) (255 - d) * 255.0f);
    }

    const int width = dst->getWidth(), height = dst->getHeight();
    const int tw = tiles->getWidth(), th = tiles->getHeight();

    forEachRowBand (height, rowsPerBand (width), [&] (int begin, int end)
                    {
        for (int y = begin; y < end; ++y)
        {
            const auto* in = src->getLinePointer (y);
            auto* out = dst->getLinePointer (y);
            // The tile row follows from the picture row, not from the band, so the pattern does
            // not depend on how the rows are split.
            const auto* tileRow = tiles->getLinePointer (y % th);

            for (int x = 0, tx = 0; x < width; ++x)
            {
                const auto g = gain[tileRow[tx]];
                // The pixel is copied before dst is written, which lets src and dst be the same
                // picture.
                auto p = in[x];
                p.a = (std::uint8_t) (int) ((float) g / 255.0f * (float) p.a);
                out[x] = p;

                if (++tx == tw)
                    tx = 0;
            }
        } });
}

void modulateMaskByTexture (SxImageAlphaByte* mask, const SxImageAlphaByte* texture, float scale, float gain, bool linear, float amount)
{
    if (! allPresent (mask))
        return;

    const auto tiles = scaledTexture (texture, scale);
    if (tiles == nullptr)
        return;

    float factor[256];
    for (int t = 0; t < 256; ++t)
    {
        // Linear with gain 0.75 leaves t as it is. The other form ignores gain and applies two
        // tone curves, the inner one first; the table limits that work to 256 evaluations.
        const std::uint8_t g = linear ? truncToByte ((gain + 0.25f) * (float) t)
                                      : truncToByte (toneCurveValue (toneCurveValue ((float) t / 255.0f, -0.15f, 0.0f), 0.0f, 0.45f) * 255.0f);
        factor[t] = (float) g / 255.0f;
    }

    const int width = mask->getWidth(), height = mask->getHeight();
    const int tw = tiles->getWidth(), th = tiles->getHeight();
    const float keep = 1.0f - amount;

    forEachRowBand (height, rowsPerBand (width), [&] (int begin, int end)
                    {
        for (int y = begin; y < end; ++y)
        {
            auto* row = mask->getLinePointer (y);
            const auto* tileRow = tiles->getLinePointer (y % th);

            for (int x = 0, tx = 0; x < width; ++x)
            {
                const float m = (float) row[x];
                // A mix of the modulated and the old byte: m = 200, factor 0.5 and amount 0.5 give
                // 50 + 100 = 150. Amount 0 leaves m unchanged.
                row[x] = truncToByte (factor[tileRow[tx]] * m * amount + keep * m);

                if (++tx == tw)
                    tx = 0;
            }
        } });
}

} // namespace corvane

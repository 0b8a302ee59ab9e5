/*
 * Paints lists of strokes by stamping a brush dab at the points along each line. Three painters
 * share the helpers for dab clipping and for adding points to a line. The plain and oriented ones
 * shuffle the strokes, stamp them into a working copy of the target and blend that copy back at
 * the end. The wet one keeps the list order and stamps straight into the target, carrying a small
 * picture of paint that exchanges colour with the canvas at each dab. The painters take the stroke
 * list by value, so shuffling and densifying leave the caller's list alone.
 */
#include "library/filters/strokes/StrokePainting.h"

#include "effects/BrushDabs.h"
#include "effects/RandomSources.h"
#include "image/PixelRules.h"
#include "library/filters/geometry/PointLists.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace corvane
{
namespace
{
    constexpr double twoPi = 6.283185307179586;

    // The clipped part of a dab: picture columns [x0, x1) and rows [y0, y1), with the
    // dab's own top-left corner at (left, top).
    struct DabArea
    {
        // A picture column x reads dab column x - left, which holds even when left is negative. A
        // dab 6 wide at x 1 has left -2 and x0 0, so its columns 2 to 5 are used.
        int left = 0, top = 0, x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    };

    // False when nothing of the dab lies on the picture (or the point is not usable).
    bool placeDab (SxPathPoint point, int w, int h, int pictureWidth, int pictureHeight, DabArea& area) noexcept
    {
        const double left = (double) point.x - (double) w * 0.5;
        const double top = (double) point.y - (double) h * 0.5;

        // Far beyond any picture, or not a number: nothing is covered.
        constexpr double far = 1.0e9;
        // The test is negated so that a value that is not a number is refused, and it comes before
        // the casts below because those need values that fit an int.
        if (! (left > -far && left < far && top > -far && top < far))
            return false;

        area.left = (int) left;
        area.top = (int) top;
        area.x0 = std::max (area.left, 0);
        area.y0 = std::max (area.top, 0);
        // left and top are already whole here, so the dab keeps its full size and the fraction of
        // the position is dropped. A dab 5 wide at x 10 starts at 7.5, which becomes 7, and covers
        // columns 7 to 11.
        area.x1 = std::min (area.left + w, pictureWidth);
        area.y1 = std::min (area.top + h, pictureHeight);
        return area.x0 < area.x1 && area.y0 < area.y1;
    }

    // blendColorOver with the weighted alpha v = colour alpha x amount already formed.
    inline void blendWeighted (SxRgbaPixel* dst, SxRgbaPixel colour, float v) noexcept
    {
        // Below 1 the whole-number alpha would be 0, so the pixel is left alone; a weight that is
        // not a number ends here too.
        if (! (v >= 1.0f))
            return;

        // At full weight the pixel is replaced outright, its alpha included.
        if (v >= 255.0f)
            *dst = colour;
        else
            blendPixelOverWithAlpha (dst, colour, (int) v);
    }

    // Calls stamp (point, opacity) for every dab of the strokes in order: point 0 and
    // repeated points are skipped, and the second half of a stroke fades out.
    template <typename Stamp>
    void stampStrokePoints (const std::vector<SxStroke>& strokes, Stamp&& stamp)
    {
        for (const auto& stroke : strokes)
        {
            const auto& line = stroke.mLine;
            const int n = (int) line.size();

            // A lone point would be skipped by the loop below, which treats the first point as
            // already visited, so it is stamped here at full opacity.
            if (n == 1)
            {
                stamp (stroke, line.front(), stroke.mOpacity);
                continue;
            }

            const int half = (int) ((float) n * 0.5f);
            auto previous = n > 0 ? line.front() : SxPathPoint();

            for (int k = 0; k < n; ++k)
            {
                const auto p = line[(std::size_t) k];
                float fade = 1.0f;
                // The fade counts points, not distance. With 10 points half is 5, so point 6 gets
                // 0.8 squared, 0.64, and point 9 gets 0.2 squared, 0.04. The divisor is at least
                // 1, since k is less than n.
                if (k > half)
                    fade = squared (1.0f - (float) (k - half) / (float) (n - half));

                if (p.x != previous.x || p.y != previous.y)
                    stamp (stroke, p, fade * stroke.mOpacity);

                previous = p;
            }
        }
    }

    void shuffleWithSystemRandom (std::vector<SxStroke>& strokes)
    {
        const int n = (int) strokes.size();
        if (n < 2)
            return;

        for (int i = 0; i < n - 1; ++i)
        {
            // Subtracting 1 can give a negative value, which is held to 0. With 10 strokes, a
            // random 0.05 gives -0.5 and so index 0, and 0.95 gives 8.5 and so index 8. No seed is
            // passed in, so a caller's seed does not fix the painting order.
            const int j = std::max (0, (int) (randomFloat() * (float) n - 1.0f));
            std::swap (strokes[(std::size_t) i], strokes[(std::size_t) std::min (j, n - 1)]);
        }
    }

    // Replaces each line with one that has points at the spacing. This has to run before stamping,
    // because the fade and the wet painter's minimum length both count points.
    void densifyStrokes (std::vector<SxStroke>& strokes, float spacing)
    {
        for (auto& stroke : strokes)
            if (! stroke.mLine.empty())
                stroke.mLine = densifyPointList (stroke.mLine, spacing);
    }

    // The result belongs to the table or to the brush, so callers must not keep it. It is null for
    // an empty table or when there is neither table nor brush, and the callers test for that.
    const SxImageAlphaByte* dabFor (SxBrush* brush, float angle, const OrientedDabTable* table)
    {
        if (table != nullptr)
            return table->entries[(std::size_t) dabTableIndex (angle)].get();
        return brush != nullptr ? brush->getScaledMask (1.0f, 0.0f) : nullptr;
    }

    // Fills three 256 x 256 byte tables so that mixing needs no division per pixel. For 128 and
    // 128, product is 64 and alphaUnion is 191; quotient of 128 by 191 is 171.
    std::unique_ptr<WetPaintTables> makeWetPaintTables()
    {
        auto tables = std::make_unique<WetPaintTables>();
        const auto toByte = [] (double v)
        { return (std::uint8_t) std::clamp (v, 0.0, 255.0); };

        for (int j = 0; j < 256; ++j)
            for (int k = 0; k < 256; ++k)
            {
                tables->product[j][k] = toByte (std::round ((double) k / 255.0 * (double) j));
                // Entries of divisor 0 are never read: a zero union alpha is tested first.
                tables->quotient[j][k] = k == 0 ? 0 : toByte (std::round ((double) j / (double) k * 255.0));
                tables->alphaUnion[j][k] = toByte (std::trunc ((double) j + (double) k * (255.0 - (double) j) / 255.0));
            }

        return tables;
    }

    // Lays src over dst with its alpha scaled by amount, where shift says whether amount is on an
    // 8-bit or a 16-bit scale. Colours are not premultiplied, so both are weighted by their share
    // of the new alpha.
    template <int shift>
    inline void mixPixelOver (SxRgbaPixel& dst, SxRgbaPixel src, int amount) noexcept
    {
        constexpr int full = (1 << shift) - 1;
        const int b = src.a;
        const int a = std::clamp (amount, 0, full);

        // Products up to full would shift down to 0, so they are dropped here and c is at least 1
        // from here on.
        if (b == 0 || a == 0 || a * b <= full)
            return;

        const int c = std::min ((a * b) >> shift, 255);
        if (c == 255)
        {
            dst = src;
            return;
        }

        const auto& t = getWetPaintTables();
        const int newAlpha = t.alphaUnion[dst.a][c];
        if (newAlpha == 0)
            return;

        dst.a = (std::uint8_t) newAlpha;
        const int ws = t.quotient[c][newAlpha];
        // The union alpha is not smaller than c, so newAlpha - c is a valid row.
        const int wo = t.quotient[newAlpha - c][newAlpha];
        // With dst alpha 128 and c 128 the new alpha is 191, ws is 171 and wo is 84, so old is 255
        // - 171 = 84. When the weights add up to 255, the two products below cannot sum to more
        // than a byte holds.
        const int old = wo + ws > 256 ? wo : 255 - ws;

        const auto* sourceRow = t.product[ws];
        const auto* oldRow = t.product[old];
        dst.r = (std::uint8_t) (sourceRow[src.r] + oldRow[dst.r]);
        dst.g = (std::uint8_t) (sourceRow[src.g] + oldRow[dst.g]);
        dst.b = (std::uint8_t) (sourceRow[src.b] + oldRow[dst.b]);
    }

    // A float scaled to a byte amount, truncated and held to 0 .. 255 (not a number: 0).
    int byteAmount (float v) noexcept
    {
        return (int) truncToByte (v * 255.0f);
    }

} // namespace

//==============================================================================
OrientedDabTable makeUnrotatedDabTable (SxBrush& brush)
{
    OrientedDabTable table;
    const float diameter = brush.getDiameter();
    // A diameter that is zero, negative or not a number gives side 0 and an empty table, with
    // which the stamping functions draw nothing.
    const int side = diameter > 0.0f ? (int) std::min (std::ceil (diameter), (float) SxBrush::maxSide) : 0;

    if (side > 0)
    {
        // Called for its effect on the brush: it prepares the scaled mask that getScaledValueAt
        // reads in the loop, so it has to come first.
        brush.getScaledMask (1.0f, 0.0f);
        auto dab = std::make_shared<SxImageAlphaByte> (side, side);

        for (int y = 0; y < side; ++y)
        {
            auto* row = dab->getLinePointer (y);
            for (int x = 0; x < side; ++x)
                row[x] = brush.getScaledValueAt ((float) x, (float) y);
        }

        // The entries share one dab through the shared pointer, so whatever angle is looked up
        // yields the same unturned dab.
        table.entries.fill (std::move (dab));
    }

    return table;
}

// Turns radians into a table index from 0 to 359. An angle of -pi / 2 is -90 degrees and gives
// 270; 7 radians is 401 degrees and gives 41. One turn at most is added or taken away, and what is
// still outside is held to the nearest end.
int dabTableIndex (float angle) noexcept
{
    const double degrees = (double) angle / twoPi * 360.0;
    if (! std::isfinite (degrees))
        return 0;

    int index = (int) std::clamp (degrees, -1.0e6, 1.0e6);
    if (index < 0)
        index += 360;
    if (index >= 360)
        index -= 360;
    return std::clamp (index, 0, 359);
}

//==============================================================================
void stampDab (SxImageRgbaBytes* picture, SxPathPoint point, SxRgbaPixel colour, SxBrush* brush, float opacity, float textureStrength, const SxImageAlphaByte* texture)
{
    if (picture == nullptr || picture->isEmpty() || brush == nullptr)
        return;

    const auto* dab = brush->getScaledMask (1.0f, 0.0f);
    if (dab == nullptr || dab->isEmpty())
        return;

    DabArea area;
    if (! placeDab (point, dab->getWidth(), dab->getHeight(), picture->getWidth(), picture->getHeight(), area))
        return;

    // The factor is 1 / (255 x 255), which cancels the two byte scales in the products below. With
    // colour alpha 200, dab value 128 and opacity 0.5 the weight is about 50.
    const float amountScale = opacity * 1.53787e-5f;
    const auto alpha = (float) colour.a;
    const bool textured = texture != nullptr && ! texture->isEmpty();
    const int tw = textured ? texture->getWidth() : 1, th = textured ? texture->getHeight() : 1;
    // The added 0.15 lets some paint through even at texture strength 0. At strength 0.35 the gain
    // is 0.5, so a texture byte of 200 counts as 100.
    const float textureGain = textureStrength + 0.15f;

    for (int y = area.y0; y < area.y1; ++y)
    {
        const auto* dabRow = dab->getLinePointer (y - area.top);
        auto* row = picture->getLinePointer (y);

        if (! textured)
        {
            for (int x = area.x0; x < area.x1; ++x)
                if (const int m = dabRow[x - area.left]; m != 0)
                    blendWeighted (row + x, colour, alpha * ((float) (255 * m) * amountScale));
            continue;
        }

        // The texture is tiled from the picture's corner and not from the dab's, so overlapping
        // dabs meet the same grain at the same pixel.
        const auto* textureRow = texture->getLinePointer (y % th);
        // x0 is not negative, so the remainder is a valid column; after that tx wraps by
        // comparison instead of a division per pixel.
        for (int x = area.x0, tx = area.x0 % tw; x < area.x1; ++x, tx = (tx + 1 == tw ? 0 : tx + 1))
        {
            const int m = dabRow[x - area.left];
            if (m == 0)
                continue;

            const int t = truncToByte ((float) textureRow[tx] * textureGain);
            blendWeighted (row + x, colour, alpha * ((float) (t * m) * amountScale));
        }
    }
}

void paintStrokes (SxImageRgbaBytes* target, std::vector<SxStroke> strokes, SxBrush* brush, float textureStrength, const SxImageAlphaByte* texture, float textureScale, bool densify)
{
    if (target == nullptr || target->isEmpty() || brush == nullptr)
        return;

    SxImageRgbaBytes work (target);
    shuffleWithSystemRandom (strokes);

    // The spacing follows the brush size: a diameter of 20 gives 0.81 pixels.
    if (densify)
        densifyStrokes (strokes, brush->getDiameter() * 0.135f * 0.3f);

    stampStrokePoints (strokes, [&] (const SxStroke& stroke, SxPathPoint p, float opacity)
                       { stampDab (&work, p, stroke.mColor, brush, opacity, textureStrength, texture); });

    // The texture acts twice: on each dab at its own size, and here over the whole working picture
    // with textureScale and three quarters of the strength. It must come after the stamping, which
    // it is meant to thin.
    if (texture != nullptr && ! texture->isEmpty())
        applyTextureAlpha (&work, &work, texture, textureScale, textureStrength * 0.75f, true);

    target->blendFrom (&work);
}

//==============================================================================
void stampOrientedDab (SxImageRgbaBytes* picture, SxPathPoint point, SxRgbaPixel colour, SxBrush* brush, float angle, float strength, const OrientedDabTable* table)
{
    if (picture == nullptr || picture->isEmpty())
        return;

    // Without a table the brush's dab at scale 1 is what its sampling reads.
    const auto* dab = dabFor (brush, angle, table);
    if (dab == nullptr || dab->isEmpty())
        return;

    DabArea area;
    if (! placeDab (point, dab->getWidth(), dab->getHeight(), picture->getWidth(), picture->getHeight(), area))
        return;

    const auto alpha = (float) colour.a;

    for (int y = area.y0; y < area.y1; ++y)
    {
        const auto* dabRow = dab->getLinePointer (y - area.top);
        auto* row = picture->getLinePointer (y);

        // The dab value is brought to 0 .. 1 and scaled by strength. Alpha 255, dab value 128 and
        // strength 0.5 give a weight of about 64.
        for (int x = area.x0; x < area.x1; ++x)
            if (const int m = dabRow[x - area.left]; m != 0)
                blendWeighted (row + x, colour, alpha * ((float) m * strength / 255.0f));
    }
}

void paintStrokesOriented (SxImageRgbaBytes* target, std::vector<SxStroke> strokes, SxBrush* brush, bool densify)
{
    if (target == nullptr || target->isEmpty() || brush == nullptr)
        return;

    SxImageRgbaBytes work (target);
    shuffleWithSystemRandom (strokes);

    if (densify)
        densifyStrokes (strokes, brush->getDiameter() * 0.135f * 0.3f);

    // Angle 0 and no table mean that the brush's own scaled mask is stamped, without any turning
    // or texture.
    stampStrokePoints (strokes, [&] (const SxStroke& stroke, SxPathPoint p, float opacity)
                       { stampOrientedDab (&work, p, stroke.mColor, brush, 0.0f, opacity, nullptr); });

    target->blendFrom (&work);
}

//==============================================================================
const WetPaintTables& getWetPaintTables()
{
    // A function-local static is made once, whichever thread asks first.
    static const auto tables = makeWetPaintTables();
    return *tables;
}

// Takes amounts from 0 to 255. Amount 128 with an opaque source gives 32640, which shifts down to
// an alpha of 127.
void mixPixelOver8 (SxRgbaPixel& dst, SxRgbaPixel src, int amount) noexcept
{
    mixPixelOver<8> (dst, src, amount);
}

// Takes amounts from 0 to 65535, so a product of two bytes can be passed without scaling it down
// first.
void mixPixelOver16 (SxRgbaPixel& dst, SxRgbaPixel src, int amount) noexcept
{
    mixPixelOver<16> (dst, src, amount);
}

void stampWetDab (SxImageRgbaBytes* picture, SxImageRgbaBytes* paintLoad, SxPathPoint point, SxBrush* brush, float strength, float angle, float pickUp, const OrientedDabTable* table)
{
    if (picture == nullptr || picture->isEmpty() || paintLoad == nullptr || paintLoad->isEmpty())
        return;

    const auto* dab = dabFor (brush, angle, table);
    if (dab == nullptr || dab->isEmpty())
        return;

    // The load holds the paint under the dab; a dab larger than it is cut to it.
    const int w = std::min (dab->getWidth(), paintLoad->getWidth());
    const int h = std::min (dab->getHeight(), paintLoad->getHeight());

    DabArea area;
    if (! placeDab (point, dab->getWidth(), dab->getHeight(), picture->getWidth(), picture->getHeight(), area))
        return;

    // Keeps x - left inside the load. If this leaves an end at or before its start, the loops
    // simply do not run.
    area.x1 = std::min (area.x1, area.left + w);
    area.y1 = std::min (area.y1, area.top + h);

    const int pick = byteAmount (pickUp);
    const int deposit = byteAmount (strength);

    for (int y = area.y0; y < area.y1; ++y)
    {
        const auto* dabRow = dab->getLinePointer (y - area.top);
        auto* loadRow = paintLoad->getLinePointer (y - area.top);
        auto* row = picture->getLinePointer (y);

        for (int x = area.x0; x < area.x1; ++x)
        {
            const int m = dabRow[x - area.left];
            if (m == 0)
                continue;

            auto& held = loadRow[x - area.left];
            // Order matters: the load first takes up the canvas colour, then the mixed paint is
            // laid down. The load is addressed from the dab's corner, so it travels with the brush
            // and carries colour from one point to the next.
            mixPixelOver8 (held, row[x], pick);
            // Mask value and deposit are both bytes, so their product is at most 65025 and fits
            // the 16-bit scale.
            mixPixelOver16 (row[x], held, m * deposit);
        }
    }
}

void paintStrokesWet (SxImageRgbaBytes* target, std::vector<SxStroke> strokes, SxBrush* brush, float opacityFactor, int seed, bool densify, float pickUp)
{
    if (target == nullptr || target->isEmpty() || brush == nullptr)
        return;

    const float diameter = brush->getDiameter();
    if (! (diameter > 0.0f && diameter <= (float) SxBrush::maxSide))
        return;

    const auto table = makeUnrotatedDabTable (*brush);

    // The formula reduces to (diameter - 3) / 16 x 4.5, held to at least 0.25, then times 0.3.
    // Diameter 19 gives a spacing of 1.35, and diameter 3 gives 0.075.
    if (densify)
        densifyStrokes (strokes, std::max ((1.0f - (16.0f - (diameter - 3.0f)) * 0.0625f) * 4.5f, 0.25f) * 0.3f);

    // Large enough for the table's dab, whose side is the diameter rounded up: 19.5 gives 20 for
    // both.
    const int loadSide = (int) (diameter + 1.0f);
    SxImageRgbaBytes load (loadSide, loadSide);

    for (int i = 0; i < (int) strokes.size(); ++i)
    {
        const auto& stroke = strokes[(std::size_t) i];
        const auto& line = stroke.mLine;
        // One value per stroke, taken from its place in the list, so reordering the strokes
        // changes their jitter. It lies within 0.0775 radians either way for random values from 0
        // to 1.
        const float jitter = (positionRandom (i, seed) * 2.0f - 1.0f) * 0.0775f;
        const float strength = stroke.mOpacity * opacityFactor * 0.6f;

        if (line.empty())
            continue;

        // A fresh load for each stroke, so paint picked up by the one before is not carried over.
        load.fill (stroke.mColor);
        // Counted after densifying; lines of five points or fewer are not painted.
        if (line.size() <= 5)
            continue;

        auto previous = line.front();
        // Puts the previous point one step before the first, so that the first dab already has the
        // direction of the first segment.
        previous.x -= line[1].x - line[0].x;
        previous.y -= line[1].y - line[0].y;
        float offset = jitter;

        for (const auto& p : line)
        {
            // The x difference comes first, so the angle is measured from the y axis: a step in +y
            // gives 0 and a step in +x gives pi / 2. The offset grows by jitter at each point, so
            // a stroke's angle drifts steadily one way.
            const float angle = std::atan2 (p.x - previous.x, p.y - previous.y) + offset;
            offset += jitter;
            stampWetDab (target, &load, p, brush, strength, angle, pickUp, &table);
            previous = p;
        }
    }
}

} // namespace corvane

/*
 * Draws paper creases by adding to an array of float heights, and for corner folds also changes
 * the picture. renderCreases cuts the rows into bands, gives all but the last to a
 * PaperCreaseThread and draws the last itself; each band walks the whole crease list in
 * renderCreasesRows, which sends a crease to drawRidge or drawSide, clipped to the band. Corner
 * folds are drawn by renderCreaseFolds alone, on the calling thread. A segment needs updateCache
 * before its style is prepared and before a Line is built from it; this happens on copies. Heights
 * are accumulated and not cleared, so overlapping creases add up.
 */
#include "library/filters/PaperCreases.h"

#include "image/PixelRules.h"
#include "platform/CpuCount.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace corvane
{
namespace
{
    // Whole pixel coordinate of a float, kept in lo .. hi (NaN gives lo).
    int clampedPixel (double v, int lo, int hi) noexcept
    {
        // The negated test is what sends NaN to lo. Both bounds are checked before the cast
        // because converting a double outside the range of int is undefined; inside them 7.9
        // becomes 7.
        if (! (v >= (double) lo))
            return lo;

        return v > (double) hi ? hi : (int) v;
    }

    // An infinite or NaN end would spread through the line's geometry into the heights, so the
    // callers leave such a crease out before computing anything from it.
    bool isUsable (const SxSegment& s) noexcept
    {
        return std::isfinite (s.mPt1.x) && std::isfinite (s.mPt1.y) && std::isfinite (s.mPt2.x) && std::isfinite (s.mPt2.y);
    }

    bool isUsable (const SxCreaseData& style) noexcept
    {
        return std::isfinite (style.mDepth) && std::isfinite (style.mWidth) && std::isfinite (style.mFrequency) && std::isfinite (style.mUneven) && std::isfinite (style.mBumps);
    }

    // Falls off steeply: 0.9 gives about 0.48 and 0.5 only about 0.008, which keeps the paper
    // texture close to the line.
    inline float pow7 (float v) noexcept
    {
        const float v2 = v * v, v3 = v2 * v;
        return v3 * v3 * v;
    }

    // The geometry of one prepared segment: along and perp of a pixel.
    struct Line
    {
        double x1, y1, x2, y2, ux, uy, length;

        // Direction and length are copied from the segment's cached values, so updateCache must
        // have run since the ends last changed.
        explicit Line (const SxSegment& s) noexcept
            : x1 (s.mPt1.x), y1 (s.mPt1.y), x2 (s.mPt2.x), y2 (s.mPt2.y), ux (s.directionX), uy (s.directionY), length (s.length)
        {
        }

        // With a unit direction both results are in pixels. For a line going right from (10, 20),
        // pixel (13, 24) has along 3 and perp 4: the positive side lies below such a line, and
        // swapping the ends flips the sign.
        double along (double x, double y) const noexcept { return ux * (x - x1) + uy * (y - y1); }
        double perp (double x, double y) const noexcept { return ux * (y - y1) - uy * (x - x1); }
    };

    struct Texture
    {
        // Null when there is no usable texture; texel reads through it unchecked, so callers test
        // it first. It must stay declared before the steps, whose initialisers read it.
        const SxImageAlphaByte* mask;
        float stepX, stepY;

        // Stretches the mask over the whole picture: a 512-pixel mask on a 2048-pixel width gives
        // stepX 0.25, so column 100 samples at 25.
        Texture (const SxImageAlphaByte* m, int width, int height) noexcept
            : mask (m != nullptr && ! m->isEmpty() ? m : nullptr),
              stepX (mask != nullptr ? (float) mask->getWidth() / (float) width : 0.0f),
              stepY (mask != nullptr ? (float) mask->getHeight() / (float) height : 0.0f)
        {
        }

        float texel (int x, int y) const noexcept
        {
            std::uint8_t v = 0;
            mask->sample (v, (float) x * stepX, (float) y * stepY, 1);
            return (float) v;
        }
    };

    // The inclusive pixel box of the segment widened by reach, inside the limits.
    struct Box
    {
        int x0, y0, x1, y1;
    };

    Box boxOf (const Line& line, double reach, double left, double top, double right, double bottom) noexcept
    {
        const auto lo = [] (double v, double limit)
        { return std::max (v, limit); };
        const auto hi = [] (double v, double limit)
        { return std::min (v, limit); };
        // The start may reach one past the last pixel and the end may drop to -1, so a line
        // outside the limits yields an empty loop. With right = 99, a line from x = 150 to 160 and
        // reach 5 gives x0 = 100 and x1 = 99.
        const int maxX = clampedPixel (right, -1, 1 << 24), maxY = clampedPixel (bottom, -1, 1 << 24);

        return { clampedPixel (lo (std::min (line.x1, line.x2) - reach, left), 0, maxX + 1),
                 clampedPixel (lo (std::min (line.y1, line.y2) - reach, top), 0, maxY + 1),
                 clampedPixel (hi (std::max (line.x1, line.x2) + reach, right), -1, maxX),
                 clampedPixel (hi (std::max (line.y1, line.y2) + reach, bottom), -1, maxY) };
    }

    // What differs between the ridge callers: the reach in pixels, the factors for the ridge
    // profile and for its crest bumps, and the last column and row that may be written.
    struct RidgeValues
    {
        int reach;
        float strength, bumpScale;
        double right, bottom;
    };

    // Types 0 and 1 and renderCreaseRidge: a rounded ridge out to the reach.
    void drawRidge (const Line& line, const SxCreaseData& style, CreaseHeights heights, CreaseHeights second, const Texture& texture, const SxPixelRect& band, const RidgeValues& v)
    {
        // A reach of 0 would divide by zero in both crest and n below.
        if (v.reach <= 0)
            return;

        const int width = heights.width;
        // Sizes are tuned for a longer side of 1024; dividing noise coordinates by scale makes the
        // pattern grow with the picture. They are absolute pixel positions, so neighbouring bands
        // meet without a seam.
        const float scale = (float) std::max (heights.width, heights.height) / 1024.0f;
        const double reach = v.reach;
        // The ridge ends at three quarters of the reach: reach 40 gives 30 pixels, a squared limit
        // of 900. Comparing squares saves the root for pixels outside.
        const double limit = (0.75 * reach) * (0.75 * reach);
        // As a fraction of that radius, this is the zone where the top is rounded. At scale 1 and
        // reach 40 it is 0.075, or 2.25 pixels either side of the line.
        const float crest = 3.0f * scale / (float) v.reach;
        const Box box = boxOf (line, reach, band.left, band.top, std::min ((double) band.right, v.right), std::min ((double) band.bottom, v.bottom));

        for (int y = box.y0; y <= box.y1; ++y)
        {
            float* row = heights.data + (std::size_t) y * (std::size_t) width;
            float* secondRow = second.isEmpty() ? nullptr : second.data + (std::size_t) y * (std::size_t) width;

            for (int x = box.x0; x <= box.x1; ++x)
            {
                const double along = line.along (x, y), perp = line.perp (x, y);
                double s = perp * perp;

                // Beyond either end the distance is taken to the end point itself, which gives the
                // ridge round caps.
                if (along < 0.0)
                    s = (x - line.x1) * (x - line.x1) + (y - line.y1) * (y - line.y1);
                else if (along > line.length)
                    s = (x - line.x2) * (x - line.x2) + (y - line.y2) * (y - line.y2);

                if (! (s < limit))
                    continue;

                auto n = (float) std::sqrt (s / limit);

                if (n < crest)
                {
                    const float u = n / crest;

                    // The bumps fade with (1 - u)², reaching zero at the edge of the crest zone,
                    // and go into the first height field only.
                    if (style.mBumps != 0.0f)
                        row[x] -= (style.noise.sample (0.15f * (float) x / scale, 0.15f * (float) y / scale) - 0.5f) * (1.0f - u) * (1.0f - u) * style.sign * style.mBumps * v.bumpScale;

                    // Replaces the sharp tip by a parabola. At u = 1 it gives crest, with the same
                    // slope as the straight flank, so there is no kink; on the line n is half of
                    // crest instead of 0.
                    n = (0.5f * u * u + 0.5f) * crest;
                }

                if (style.mUneven != 0.0f && texture.mask != nullptr && n < 1.0f)
                {
                    // A brighter texel pulls n towards 0 and so raises the ridge. The seventh
                    // power confines this to the top: at n = 0.5 and mUneven 1, g is at most about
                    // 0.008.
                    const float g = std::clamp (texture.texel (x, y) / 255.0f * style.mUneven * pow7 (1.0f - n), 0.0f, 1.0f);
                    n = (1.0f - g) * n;
                }

                float p = 1.0f - n;

                // A much slower noise varies the height along the crease: with mUneven 1 a sample
                // of 0.9 scales p by 1 - 0.125 x 0.4 = 0.95.
                if (style.mUneven != 0.0f)
                    p = p * (1.0f - style.mUneven * 0.25f * 0.5f * (style.noise.sample (0.0085f * (float) x / scale, 0.0085f * (float) y / scale) - 0.5f));

                // Cubing narrows the ridge: halfway out, p = 0.5 leaves an eighth of the full
                // height.
                const float added = p * p * p * style.sign * v.strength;
                row[x] += added;

                if (secondRow != nullptr)
                    secondRow[x] += added;
            }
        }
    }

    // a = |perp| / reach in 0 .. 1; a reach of 0 gives the limits: 0 on the line, 1 off it.
    inline float sideFraction (double perp, int reach) noexcept
    {
        if (reach <= 0)
            return perp == 0.0 ? 0.0f : 1.0f;

        return std::clamp ((float) (std::abs (perp) / (double) reach), 0.0f, 1.0f);
    }

    // Types 2 (perp < 0 side only) and 9.
    void drawSide (const Line& line, const SxCreaseData& style, CreaseHeights heights, CreaseHeights second, const SxPixelRect& band, bool oneSided)
    {
        const int width = heights.width;
        const float scale = (float) std::max (heights.width, heights.height) / 1024.0f;
        const int reach = clampedPixel (style.mWidth, 0, 1 << 20);
        // A one-sided fold keeps half its strength at depth 0, running from 3.5 to 7, while the
        // two-sided form runs from 0 to 7.
        const float strength = oneSided ? (style.mDepth * 0.5f + 0.5f) * 7.0f : style.mDepth * 7.0f;
        const Box box = boxOf (line, reach, band.left, band.top, std::min (band.right, (float) (heights.width - 1)), std::min (band.bottom, (float) (heights.height - 1)));

        for (int y = box.y0; y <= box.y1; ++y)
        {
            float* row = heights.data + (std::size_t) y * (std::size_t) width;
            float* secondRow = second.isEmpty() ? nullptr : second.data + (std::size_t) y * (std::size_t) width;

            for (int x = box.x0; x <= box.x1; ++x)
            {
                const double perp = line.perp (x, y);

                // Pixels exactly on the line have perp 0 and are skipped too, so only the negative
                // side changes.
                if (oneSided && ! (perp < 0.0))
                    continue;

                // Zero on the line and rising away from it, the reverse of a ridge. Around a
                // slanted line the box also holds pixels farther than the reach; the clamp keeps
                // them at 1.
                const float a = sideFraction (perp, reach);
                float added = 0.0f;

                if (oneSided)
                {
                    float f = std::min (a * a * a, 1.0f);

                    if (style.mUneven != 0.0f)
                    {
                        const double along = line.along (x, y);
                        // The noise is sampled along and across the line, so its pattern turns
                        // with the crease. With a = 0.5, mUneven 1 and a sample of 0.5 the factor
                        // is 1.45 - 0.175 = 1.275, applied to a³ = 0.125.
                        f = (1.45f - std::max (1.0f - a, 0.0f) * style.mUneven * 0.4f * 1.75f * style.noise.sample (0.0075f * (float) along / scale, 0.0075f * (float) perp / scale)) * f;
                    }

                    added = f * strength * style.sign;
                }
                else
                {
                    added = a * a * a * 1.45f * strength * style.sign;
                }

                row[x] += added;

                // The second field moves the opposite way by a quarter, whereas drawRidge adds the
                // same amount to both.
                if (secondRow != nullptr)
                    secondRow[x] -= 0.25f * added;
            }
        }
    }

    // A hump that is zero at both ends: t = 0 gives s = -1, where the powers cancel, and t = 1
    // gives s = 0. It peaks at about 0.99 near t = 0.27 and is about 0.70 at t = 0.5.
    float foldFalloff (float t) noexcept
    {
        const float s = t - 1.0f, s2 = s * s, s3 = s2 * s;
        return std::clamp (4.5f * (s2 + s3 + s2 * s2 + s2 * s3), 0.0f, 1.0f);
    }

    // Swaps the ends when the border point farthest from the line's nearest walk lies on
    // the positive side, so the folded part is on the side with perp <= 0.
    void orientFold (SxSegment& segment, SxCreaseData& style, int width, int height)
    {
        const Line line (segment);
        const double right = width - 1, bottom = height - 1;
        double farthest = -1.0, borderX = 0.0, borderY = 0.0;

        // Steps along the line a pixel at a time, finds the closest of the four borders at each
        // step, and keeps the border point whose distance is the largest.
        for (double t = 0.0; t <= line.length; t += 1.0)
        {
            const double px = line.x1 + t * line.ux, py = line.y1 + t * line.uy;
            const double distances[4] = { std::abs (px), std::abs (right - px), std::abs (py), std::abs (bottom - py) };
            const double points[4][2] = { { 0.0, py }, { right, py }, { px, 0.0 }, { px, bottom } };
            const int nearest = (int) (std::min_element (distances, distances + 4) - distances);

            if (distances[nearest] > farthest)
            {
                farthest = distances[nearest];
                borderX = std::clamp (points[nearest][0], 0.0, right);
                borderY = std::clamp (points[nearest][1], 0.0, bottom);
            }
        }

        if (farthest >= 0.0 && line.perp (borderX, borderY) > 0.0)
        {
            // Swapping the ends reverses the direction and with it the sign of perp. The cached
            // direction and the style prepared from the old segment are then out of date, so both
            // are renewed; the caller must build its Line afterwards.
            std::swap (segment.mPt1, segment.mPt2);
            segment.updateCache();
            style.prepareForSegment (segment);
        }
    }

} // namespace

void renderCreasesRows (CreaseHeights heights, CreaseHeights second, SxSegmentList segments, SxCreaseStyleList styles, const SxImageAlphaByte* paperTexture, SxPixelRect band)
{
    if (heights.isEmpty())
        return;

    // A second field of another size would be indexed with the wrong row width, so it is dropped
    // and only the first is drawn.
    if (second.width != heights.width || second.height != heights.height)
        second = {};

    const int maxSide = std::max (heights.width, heights.height);
    const Texture texture (paperTexture, heights.width, heights.height);
    // Segments and styles pair up by index; extra entries in the longer list are ignored.
    const std::size_t count = std::min (segments.size(), styles.size());

    for (std::size_t i = 0; i < count; ++i)
    {
        SxSegment segment = segments[i];

        if (! isUsable (segment) || ! isUsable (styles[i]))
            continue;

        segment.updateCache();
        SxCreaseData style = styles[i];
        style.prepareForSegment (segment);
        const Line line (segment);

        switch (style.mCreaseType)
        {
            case SxCreaseData::ridge:
            case SxCreaseData::fold:
            {
                const bool ridge = style.mCreaseType == SxCreaseData::ridge;
                // With depth and width 0.5 a ridge gets d = 0.0625 and w = 0.20625, and a fold
                // gets d = 0.43125 and w = 0.375. On a longer side of 1024 their reaches are 105
                // and 192 pixels.
                const float d = ridge ? style.mDepth * 0.1f + 0.0125f : (style.mWidth + 1.0f) * 0.5f * (style.mDepth * 0.85f + 0.15f);
                const float w = ridge ? style.mWidth * 0.2f + 0.1f + d * 0.1f : style.mWidth * 0.5f + 0.125f;
                // The limits of width - 2 and height - 2 leave the last column and row untouched
                // by these two types; drawSide goes up to the last pixel.
                const RidgeValues values { clampedPixel ((float) maxSide * 0.5f * w, 0, 1 << 20), d * 7.0f, d, (double) heights.width - 2, (double) heights.height - 2 };
                drawRidge (line, style, heights, second, texture, band, values);
                break;
            }

            case SxCreaseData::oneSidedFold:
                drawSide (line, style, heights, second, band, true);
                break;

            case SxCreaseData::groove:
                drawSide (line, style, heights, second, band, false);
                break;

            // Corner folds also end up here and add nothing; renderCreaseFolds draws them.
            default:
                break;
        }
    }
}

void renderCreases (CreaseHeights heights, CreaseHeights second, SxSegmentList segments, SxCreaseStyleList styles, const SxImageAlphaByte* paperTexture)
{
    if (heights.isEmpty())
        return;

    const int height = heights.height;
    const float right = (float) (heights.width - 1);
    // No more bands than rows, so each band has at least one row and its inclusive last row, end -
    // 1, is not above its first. Ten rows in four bands give 0-1, 2-4, 5-6 and 7-9.
    const int bandCount = std::clamp (getCpuCount(), 1, height);
    const auto bandOf = [&] (int b)
    {
        const auto top = (int) ((std::int64_t) height * b / bandCount);
        const auto end = (int) ((std::int64_t) height * (b + 1) / bandCount);
        return SxPixelRect (0.0f, (float) top, right, (float) (end - 1));
    };

    // Disjoint row bands: every height is written by one thread only.
    std::vector<std::unique_ptr<PaperCreaseThread>> threads;

    for (int b = 0; b + 1 < bandCount; ++b)
    {
        auto thread = std::make_unique<PaperCreaseThread> (heights, second, segments, styles, paperTexture, bandOf (b));

        // If the thread cannot start, its band is drawn here at once; the wait at the end then has
        // nothing to wait for.
        if (! thread->startThread())
            thread->run();

        threads.push_back (std::move (thread));
    }

    // The lists may be moved from only now, after the loop has copied them for each thread.
    renderCreasesRows (heights, second, std::move (segments), std::move (styles), paperTexture, bandOf (bandCount - 1));

    // Never destroyed while running: wait without a limit.
    for (auto& thread : threads)
        thread->waitForThreadToExit (-1);
}

void renderCreaseRidge (const SxSegment& segment, CreaseHeights heights, SxCreaseData style, const SxImageAlphaByte* paperTexture)
{
    if (heights.isEmpty() || ! isUsable (segment) || ! isUsable (style))
        return;

    // Works on a copy because updateCache changes the segment; the style is already a copy, being
    // passed by value.
    SxSegment prepared = segment;
    prepared.updateCache();
    style.prepareForSegment (prepared);

    const int maxSide = std::max (heights.width, heights.height);
    const Texture texture (paperTexture, heights.width, heights.height);
    const SxPixelRect whole (0.0f, 0.0f, (float) (heights.width - 1), (float) (heights.height - 1));
    // The width is a fraction of the longer side here: 0.05 of 1024 gives a reach of 51. Strength
    // stays seven times the bump scale, as in renderCreasesRows, so bumps keep their proportion to
    // the ridge.
    const RidgeValues values { clampedPixel ((float) maxSide * style.mWidth, 0, 1 << 20), style.mDepth, style.mDepth / 7.0f, (double) heights.width - 1, (double) heights.height - 1 };
    drawRidge (Line (prepared), style, heights, {}, texture, whole, values);
}

void renderCreaseFolds (SxImageRgbaBytes* picture, SxImageRgbaBytes* flap, CreaseHeights heights, SxSegmentList segments, SxCreaseStyleList styles, const SxImageAlphaByte* paperTexture, float foldFraction)
{
    if (picture == nullptr || picture->isEmpty() || heights.isEmpty())
        return;

    const int width = picture->getWidth(), height = picture->getHeight();

    if (heights.width != width || heights.height != height)
        return;

    // A flap picture of another size is treated as absent: the fold is still cut and shaded, but
    // no flap is drawn.
    if (flap != nullptr && (flap->getWidth() != width || flap->getHeight() != height))
        flap = nullptr;

    // Folding clears pixels in the picture, so mirrored samples are read from this copy. Each fold
    // in the list therefore sees the picture as it was before the first one.
    const SxImageRgbaBytes before (picture);
    const float scale = (float) std::max (width, height) / 1024.0f;
    const Texture texture (paperTexture, width, height);
    const SxDirtyRect border { 0.0f, 0.0f, (float) (width - 1), (float) (height - 1) };
    const std::size_t count = std::min (segments.size(), styles.size());

    for (std::size_t i = 0; i < count; ++i)
    {
        if (styles[i].mCreaseType != SxCreaseData::cornerFold || ! isUsable (segments[i]) || ! isUsable (styles[i]) || ! std::isfinite (foldFraction))
            continue;

        SxSegment segment = segments[i];
        segment.updateCache();

        if (! segment.extendToRect (border))
            continue;

        SxCreaseData style = styles[i];
        style.prepareForSegment (segment);
        // Has to come before the Line is built, since it may swap the ends; from here on perp <= 0
        // means the folded part.
        orientFold (segment, style, width, height);
        const Line line (segment);

        // The fold reaches as far as the folded part is deep, times the fraction.
        double deepest = 0.0;

        // Measures the greatest distance from the line on the folded side, among pixels level with
        // the segment. This visits nearly the whole picture once per fold.
        for (int y = 0; y + 1 < height; ++y)
        {
            for (int x = 0; x + 1 < width; ++x)
            {
                const double perp = line.perp (x, y), along = line.along (x, y);

                if (perp <= 0.0 && along >= 0.0 && along < line.length)
                    deepest = std::max (deepest, -perp);
            }
        }

        // Truncated twice: a depth of 80.6 counts as 80, and a fraction of 0.5 makes the reach 40.
        const int reach = clampedPixel ((double) (int) deepest * (double) foldFraction, 0, 1 << 20);
        const float strength = (style.mDepth * 0.65f + 0.25f) * 7.0f;
        const Box box = boxOf (line, reach, 0.0, 0.0, width - 1, height - 1);

        for (int y = box.y0; y <= box.y1; ++y)
        {
            float* row = heights.data + (std::size_t) y * (std::size_t) width;

            for (int x = box.x0; x <= box.x1; ++x)
            {
                const double perp = line.perp (x, y), along = line.along (x, y);

                if (! (along >= 0.0 && along < line.length))
                    continue;

                if (perp <= 0.0)
                {
                    // The folded-away side is emptied and gets no height; the flap and its shading
                    // belong to the other side.
                    picture->setPixel ({}, x, y);
                    continue;
                }

                if (reach <= 0 || perp >= (double) reach)
                    continue;

                const auto a = (float) (perp / (double) reach);
                // Reflects the pixel across the line: along leads to the foot of the
                // perpendicular, and perp is then laid off on the other side. For a line going
                // right from (10, 20), pixel (13, 24) mirrors to (13, 16).
                const double mirrorX = line.x1 + along * line.ux + perp * line.uy;
                const double mirrorY = line.y1 + along * line.uy - perp * line.ux;

                // A mirror point outside the picture means no paper folds onto this pixel, so it
                // gets neither flap nor height.
                if (! (mirrorX >= 0.0 && mirrorX <= (double) (width - 1) && mirrorY >= 0.0 && mirrorY <= (double) (height - 1)))
                    continue;

                if (flap != nullptr)
                {
                    // Only the alpha of the mirrored sample is used: the flap picture receives
                    // plain red at that opacity, blended over what it already holds.
                    SxRgbaPixel sampled;
                    before.sample (sampled, (float) mirrorX, (float) mirrorY, 1);
                    SxRgbaPixel target = flap->getPixel (x, y);
                    blendPixelOver (&target, { sampled.a, 255, 0, 0 });
                    flap->setPixel (target, x, y);
                }

                float f = std::min (foldFalloff (a), 1.0f);

                if (style.mUneven != 0.0f)
                    f = (1.45f - std::max (1.0f - a, 0.0f) * style.mUneven * 0.4f * 1.75f * style.noise.sample (0.0075f * (float) along / scale, 0.0075f * (float) perp / scale)) * f;

                // Texture counts by its distance from mid grey, so dark and light texels both add
                // height, at most 0.1. On the line a texel of 0 with mUneven 0.3 adds 0.1 x 0.5 x
                // 0.5 = 0.025.
                if (texture.mask != nullptr)
                    f = f + 0.1f * std::clamp (std::abs (0.5f - texture.texel (x, y) / 255.0f) * (style.mUneven + 0.2f) * pow7 (1.0f - a), 0.0f, 1.0f);

                row[x] += f * strength;
            }
        }
    }
}

// Takes its own lists, but the height storage and the texture stay the caller's and must remain
// valid until the thread has ended.
PaperCreaseThread::PaperCreaseThread (CreaseHeights heights, CreaseHeights second, SxSegmentList segments, SxCreaseStyleList styles, const SxImageAlphaByte* paperTexture, SxPixelRect band)
    : juce::Thread ("PaperCreaseThread"),
      heightsValue (heights),
      secondValue (second),
      segmentList (std::move (segments)),
      styleList (std::move (styles)),
      texture (paperTexture),
      bandRect (band)
{
}

void PaperCreaseThread::run()
{
    renderCreasesRows (heightsValue, secondValue, segmentList, styleList, texture, bandRect);
}

} // namespace corvane

/*
 * Draws the shadows that a height relief throws for the lights of an SxShading and lays them
 * beneath the picture's own pixels. For each light, the masked points are projected away from it
 * into a coverage mask, which is brought back to picture size if it was supersampled, then
 * blurred, tinted and composited. A single light goes straight into the picture, while several
 * gather in an accumulation image and the picture is laid over that once at the end. The bounds
 * query repeats the projection without drawing, so its offsets and blur margin have to follow the
 * same formulas as the renderer.
 */
#include "effects/FractionalBlurs.h"
#include "image/ParallelRows.h"
#include "image/PictureLoops.h"
#include "image/PixelRules.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxResampleMode.h"
#include "library/filters/lighting/LightingMath.h"
#include "library/filters/lighting/PaperShadows.h"
#include "library/filters/lighting/SxHeightField.h"
#include "library/filters/lighting/SxShading.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace corvane
{
namespace
{
    using loops::truncSaturated;

    // An integer rectangle whose right and bottom edges are inclusive, so x1 == x2 is one column
    // wide.
    struct Box
    {
        // Starts inverted, so the first add sets all four edges and a box that received nothing
        // reports itself empty.
        int x1 = 1 << 30, y1 = 1 << 30, x2 = -(1 << 30), y2 = -(1 << 30);

        bool isEmpty() const noexcept { return x1 > x2 || y1 > y2; }
        void add (int l, int t, int r, int b) noexcept
        {
            x1 = std::min (x1, l);
            y1 = std::min (y1, t);
            x2 = std::max (x2, r);
            y2 = std::max (y2, b);
        }
        void clampTo (int l, int t, int r, int b) noexcept
        {
            x1 = std::max (x1, l);
            y1 = std::max (y1, t);
            x2 = std::min (x2, r);
            y2 = std::min (y2, b);
        }
        // Coordinates stay within a range where growing cannot overflow.
        static constexpr int limit = 1 << 24;

        // Test isEmpty before growing by a positive amount: an inverted box that grows far enough
        // turns into a valid one.
        void grow (int by) noexcept
        {
            by = std::clamp (by, 0, limit);
            x1 = std::clamp (x1, -limit, limit);
            y1 = std::clamp (y1, -limit, limit);
            x2 = std::clamp (x2, -limit, limit);
            y2 = std::clamp (y2, -limit, limit);
            x1 -= by;
            y1 -= by;
            x2 += by;
            y2 += by;
        }
    };

    // The blur size in picture pixels. With sizeFactor 1, a shadowRadius of 4 gives 4 * 0.85 + 3 =
    // 6.4.
    float softnessOf (const SxLight& light, float sizeFactor) noexcept
    {
        return (light.shadowRadius * 0.85f + 3.0f) * sizeFactor;
    }

    // fx and fy shift every point of a light alike; hx and hy are multiplied by the height of the
    // point.
    struct ShadowOffsets
    {
        float fx, fy, hx, hy;
    };

    // The azimuth counts in turns, so 0.25 is a quarter circle. Both parts carry the factor u
    // because the projection runs in samples of the enlarged mask, not in picture pixels.
    ShadowOffsets offsetsFor (const SxLight& light, float sizeFactor, float heightScale, int u) noexcept
    {
        const double a = 2.0 * lighting::storedPi * (double) light.azimuth;
        const float len = shadowLength (light);
        const auto c = (float) std::cos (a), s = (float) std::sin (a);
        const float fixed = light.shadowHeight * sizeFactor * len * (float) u;
        const float perHeight = heightScale * len * (float) u;
        return { fixed * c, fixed * s, perHeight * c, perHeight * s };
    }

    // The box from int (min) to int (max) + 1 of the three projections of one point.
    void projectionBox (float x, float y, const float (&heights)[3], const ShadowOffsets& o, int& l, int& t, int& r, int& b) noexcept
    {
        float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f;

        for (int i = 0; i < 3; ++i)
        {
            // Subtracting moves the point away from the side the light's azimuth points to, and
            // higher points move further.
            const float px = x - o.fx - heights[i] * o.hx, py = y - o.fy - heights[i] * o.hy;
            minX = i == 0 ? px : std::fmin (minX, px);
            maxX = i == 0 ? px : std::fmax (maxX, px);
            minY = i == 0 ? py : std::fmin (minY, py);
            maxY = i == 0 ? py : std::fmax (maxY, py);
        }

        // With x = 10, fx = 2.5, hx = 3 and heights 0, 0 and 1, the projected x values are 7.5,
        // 7.5 and 4.5, so l = 4 and r = 8. The extra 1 includes the partly touched last pixel.
        l = truncSaturated (minX);
        t = truncSaturated (minY);
        r = truncSaturated (maxX) + 1;
        b = truncSaturated (maxY) + 1;
    }

    // Computes value * by / 255 rounded to nearest, without a division, for two bytes. For 200 and
    // 100 the product is 20000 and the result 78; a factor of 255 leaves the value unchanged.
    std::uint8_t scaleByte (int value, int by) noexcept
    {
        const int t = value * by;
        return (std::uint8_t) ((((t + 128) >> 8) + t + 128) >> 8);
    }

    // The picture pixel (its alpha scaled by a given object mask) composited over the
    // shadow: the shadow lies beneath it. Where there is no shadow the pixel stays as it
    // is, transparent colour bytes included.
    void layPictureOver (SxRgbaPixel& pixel, SxRgbaPixel shadow, std::uint8_t objectValue, bool givenMask) noexcept
    {
        auto p = pixel;
        if (givenMask)
            p.a = scaleByte (p.a, objectValue);

        if (shadow.a != 0)
        {
            blendPixelOver (&shadow, p);
            pixel = shadow;
        }
        else
        {
            pixel = p;
        }
    }

    // A larger mask is accepted as well, since it is only read at picture coordinates.
    bool covers (int w, int h, const SxImageAlphaByte* mask) noexcept
    {
        return mask != nullptr && ! mask->isEmpty() && mask->getWidth() >= w && mask->getHeight() >= h;
    }
} // namespace

} // namespace corvane

// Returns the inclusive picture area that was composited, or the empty marker if nothing was
// drawn. The given rect limits where shadows are written, while points outside it can still cast
// into it.
SxPixelRect SxShading::renderProjectedShadows (SxImageRgbaBytes* picture,
                                               const SxImageAlphaByte* objectMask,
                                               const SxHeightField* field,
                                               const SxPixelRect* rect,
                                               float sizeFactor,
                                               float heightScale,
                                               bool allowSupersampling) const
{
    using namespace corvane;
    auto overall = SxPixelRect::emptyMarker();

    if (picture == nullptr || picture->isEmpty() || field == nullptr)
        return overall;

    const int w = picture->getWidth(), h = picture->getHeight();
    // Remembered before the picture's own alpha takes the mask's place. That alpha must not be
    // applied to the pixel a second time: 128 scaled by itself would drop to 64.
    const bool givenMask = objectMask != nullptr;
    // Declared at function level because objectMask may point to it until the last compositing
    // pass.
    SxImageAlphaByte alphaMask;

    if (! givenMask)
    {
        alphaMask.copyAlphaOf (picture);
        objectMask = &alphaMask;
    }

    // The mask and field are read at every picture point.
    if (! covers (w, h, objectMask) || field->isEmpty() || field->getWidth() < w || field->getHeight() < h)
        return overall;

    // An empty marker stays inverted (it is never grown): nothing to render.
    const bool wholeRegion = rect == nullptr;
    SxPixelRect region = wholeRegion ? SxPixelRect (0.0f, 0.0f, (float) (w - 1), (float) (h - 1)) : *rect;
    Box regionBox;
    regionBox.add (truncSaturated (region.left), truncSaturated (region.top), truncSaturated (region.right), truncSaturated (region.bottom));
    // Growing by 0 only clamps the edges to the limit, so the later multiplication by u, at most
    // 3, cannot overflow.
    regionBox.grow (0);
    Box pictureRegion = regionBox;
    pictureRegion.clampTo (0, 0, w - 1, h - 1);

    if (lights.empty() || pictureRegion.isEmpty())
        return overall;

    // Not const: if the enlarged mask cannot be created, the factor drops to 1 for this light and
    // the ones after it.
    int u = supersamplingFactor (sizeFactor, allowSupersampling);
    const bool several = lights.size() > 1;
    std::unique_ptr<SxImageRgbaBytes> accumulation;

    // Covers just the visible part of the region, so rows and columns are shifted by
    // pictureRegion's origin on access.
    if (several)
        accumulation = std::make_unique<SxImageRgbaBytes> (pictureRegion.x2 - pictureRegion.x1 + 1, pictureRegion.y2 - pictureRegion.y1 + 1);

    // Shadow shift per unit of field height, before the light's length factor. The bounds query
    // uses the same expression, and the two must change together.
    const float scaledHeight = heightScale * 10.0f * (sizeFactor * 0.35f);
    Box overallBox;

    for (const auto& light : lights)
    {
        auto colour = light->shadowColor;
        // The strength replaces whatever alpha the shadow colour holds; 0.5 becomes 127.
        colour.a = truncToByte (light->shadowStrength * 255.0f);
        const float softness = softnessOf (*light, sizeFactor);

        // A supersampled mask that cannot be had falls back to the picture's size.
        std::unique_ptr<SxImageAlphaByte> s (SxImageAlphaByte::create (w * u, h * u));
        if (s == nullptr && u > 1)
        {
            u = 1;
            s.reset (SxImageAlphaByte::create (w, h));
        }
        if (s == nullptr)
            throw std::bad_alloc();

        // Must come after the allocation, which may have lowered u; offsets for the old factor
        // would not fit the smaller mask.
        const auto o = offsetsFor (*light, sizeFactor, scaledHeight, u);
        const int sw = s->getWidth(), sh = s->getHeight();
        Box work;
        // From the first sample of the first pixel to the last sample of the last one: with u = 3,
        // pixels 4 to 5 become samples 12 to 17.
        work.add (regionBox.x1 * u, regionBox.y1 * u, regionBox.x2 * u + (u - 1), regionBox.y2 * u + (u - 1));

        // Points beyond the region can throw shadow into it, so the scan is widened. With softness
        // 3.85 and u = 3 the margin is 23.85 * 9, truncated to 214 samples.
        if (! wholeRegion)
            work.grow (truncSaturated ((softness + 20.0f) * 3.0f * (float) u));

        work.clampTo (0, 0, sw - 1, sh - 1);
        Box fills;

        for (int y = work.y1; y <= work.y2; ++y)
        {
            // All u x u samples of a pixel share its mask value and heights, but each is projected
            // from its own position.
            const int cy = y / u;
            const auto* maskRow = objectMask->getLinePointer (cy);
            const auto* maskAbove = objectMask->getLinePointer (std::max (cy - 1, 0));
            const auto* fieldRow = field->getLinePointer (cy);
            const auto* fieldAbove = field->getLinePointer (std::max (cy - 1, 0));

            for (int x = work.x1; x <= work.x2; ++x)
            {
                const int cx = x / u;
                const std::uint8_t b = maskRow[cx];
                if (b == 0)
                    continue;

                const int lx = std::max (cx - 1, 0);
                const float hc = fieldRow[cx];
                // A neighbour outside the mask is replaced by the point's own height; otherwise
                // heights that do not belong to the object would stretch the shadow at its edge.
                const float hu = maskAbove[cx] != 0 ? fieldAbove[cx] : hc;
                const float hl = maskAbove[lx] != 0 ? fieldAbove[lx] : hc;
                const float heights[3] = { hl, hu, hc };
                int l, t, r, bt;
                // Taking in the neighbours' heights makes the box span a step in the relief, so
                // the shadow does not tear open where the height jumps.
                projectionBox ((float) x, (float) y, heights, o, l, t, r, bt);
                l = std::max (l, 0);
                t = std::max (t, 0);
                r = std::min (r, sw - 1);
                bt = std::min (bt, sh - 1);

                if (l > r || t > bt)
                    continue;

                for (int fy = t; fy <= bt; ++fy)
                {
                    auto* row = s->getLinePointer (fy);
                    // The maximum keeps overlapping projections from adding up and makes the
                    // result independent of the order in which points are visited.
                    for (int fx = l; fx <= r; ++fx)
                        row[fx] = std::max (row[fx], b);
                }

                fills.add (l, t, r, bt);
            }
        }

        if (fills.isEmpty())
            continue;

        // Brings the filled area from samples back to picture pixels. The clipping above keeps the
        // edges at 0 or more, so the division rounds down.
        Box dirty { fills.x1 / u, fills.y1 / u, fills.x2 / u, fills.y2 / u };

        if (u > 1)
            s->resize (w, h, SxResampleMode::boxAverage);

        // Leaves room for the blur to spread: softness 3.85 gives 8.33, so 8 pixels on each side.
        dirty.grow (truncSaturated (softness * 1.125f + 4.0f));
        dirty.clampTo (0, 0, w - 1, h - 1);
        // Nothing may be written outside the requested region. This also keeps the row and column
        // offsets into the accumulation image valid.
        dirty.clampTo (regionBox.x1, regionBox.y1, regionBox.x2, regionBox.y2);

        if (dirty.isEmpty())
            continue;

        SxImageAlphaByte blurred (w, h);
        blurFractionalInBox (s.get(), &blurred, softness, { (float) dirty.x1, (float) dirty.y1, (float) dirty.x2, (float) dirty.y2 });
        // The unblurred mask is no longer needed, so its memory is released before compositing.
        s.reset();

        // Rows are independent here: every pixel reads and writes only its own place.
        forEachRowBand (dirty.y2 - dirty.y1 + 1,
                        8,
                        [&] (int begin, int end)
                        {
                            for (int y = dirty.y1 + begin; y < dirty.y1 + end; ++y)
                            {
                                auto* line = picture->getLinePointer (y);
                                const auto* m = objectMask->getLinePointer (y);
                                const auto* shadow = blurred.getLinePointer (y);
                                // Shifted back by the region's left edge so that acc can be
                                // indexed with the picture's x.
                                auto* acc = several ? accumulation->getLinePointer (y - pictureRegion.y1) - pictureRegion.x1 : nullptr;

                                for (int x = dirty.x1; x <= dirty.x2; ++x)
                                {
                                    // Where the mask is full the object hides the shadow, and the
                                    // pixel stays untouched.
                                    if (m[x] == 255)
                                        continue;

                                    auto c = colour;
                                    c.a = scaleByte (shadow[x], colour.a);

                                    // With several lights the picture must wait: laying it over
                                    // each shadow in turn would scale its alpha by a given mask
                                    // once per light. In the accumulation a later light's shadow
                                    // lies over the earlier ones.
                                    if (several)
                                        blendPixelOver (acc + x, c);
                                    else
                                        layPictureOver (line[x], c, m[x], givenMask);
                                }
                            }
                        });

        overallBox.add (dirty.x1, dirty.y1, dirty.x2, dirty.y2);
    }

    if (overallBox.isEmpty())
        return overall;

    // Runs once over the union of the lights' areas. It may include pixels no light reached, where
    // the accumulated alpha decides whether anything is blended.
    if (several)
    {
        forEachRowBand (overallBox.y2 - overallBox.y1 + 1,
                        8,
                        [&] (int begin, int end)
                        {
                            for (int y = overallBox.y1 + begin; y < overallBox.y1 + end; ++y)
                            {
                                auto* line = picture->getLinePointer (y);
                                const auto* m = objectMask->getLinePointer (y);
                                const auto* acc = accumulation->getLinePointer (y - pictureRegion.y1) - pictureRegion.x1;

                                for (int x = overallBox.x1; x <= overallBox.x2; ++x)
                                    if (m[x] != 255)
                                        layPictureOver (line[x], acc[x], m[x], givenMask);
                            }
                        });
    }

    return { (float) overallBox.x1, (float) overallBox.y1, (float) overallBox.x2, (float) overallBox.y2 };
}

// Without a mask the picture's own alpha decides which points cast shadow.
SxPixelRect SxShading::renderProjectedShadows (SxImageRgbaBytes* picture, const SxHeightField* field, const SxPixelRect* rect, float sizeFactor, float heightScale) const
{
    return renderProjectedShadows (picture, nullptr, field, rect, sizeFactor, heightScale, true);
}

// Returns how many mask samples per pixel and direction are used. A wide blur hides stair steps,
// so only sharp shadows pay for the mask that is u * u times larger.
int SxShading::supersamplingFactor (float sizeFactor, bool allowSupersampling) const noexcept
{
    using corvane::softnessOf;

    if (! allowSupersampling || lights.empty())
        return 1;

    // Despite its name this ends up as the smallest softness, so the sharpest shadow decides for
    // all lights.
    float softest = softnessOf (*lights.front(), sizeFactor);
    for (const auto& light : lights)
        softest = std::fmin (softest, softnessOf (*light, sizeFactor));

    // With sizeFactor 1, radius 4 gives 6.4 and a factor of 3, while radius 5 gives 7.25 and a
    // factor of 1.
    if (softest > 7.0f)
        return 1;

    return sizeFactor > 2.0f ? 2 : 3;
}

// Unites, over all lights, the area where the points of the changed rectangle can throw shadow.
// Works at picture size, hence u = 1, and leaves the empty marker if there is no field or no
// light.
void SxShading::projectedShadowBounds (SxPixelRect& out, SxPixelRect changed, const SxHeightField* field, float sizeFactor, float heightScale) const
{
    using namespace corvane;
    out = SxPixelRect::emptyMarker();

    if (field == nullptr || field->isEmpty())
        return;

    const int fw = field->getWidth(), fh = field->getHeight();
    clampRectToBounds (&changed, 0.0f, 0.0f, (float) (fw - 1), (float) (fh - 1));
    const int x1 = truncSaturated (changed.left), y1 = truncSaturated (changed.top), x2 = truncSaturated (changed.right), y2 = truncSaturated (changed.bottom);
    const float scaledHeight = heightScale * 10.0f * (sizeFactor * 0.35f);

    for (const auto& light : lights)
    {
        const auto o = offsetsFor (*light, sizeFactor, scaledHeight, 1);
        Box box;

        for (int y = y1; y <= y2; ++y)
        {
            for (int x = x1; x <= x2; ++x)
            {
                const int up = std::max (y - 1, 0), left = std::max (x - 1, 0);
                // No mask is consulted, so the neighbours' real heights count. For a given point
                // this can only widen the box compared with the renderer's.
                const float heights[3] = { field->getValue (left, up), field->getValue (x, up), field->getValue (x, y) };
                int l, t, r, b;
                projectionBox ((float) x, (float) y, heights, o, l, t, r, b);
                box.add (l, t, r, b);
            }
        }

        // Has to precede the growing, which could turn an empty box into a valid one.
        if (box.isEmpty())
            continue;

        box.grow (truncSaturated (softnessOf (*light, sizeFactor) * 1.125f + 4.0f));
        const SxPixelRect r ((float) box.x1, (float) box.y1, (float) box.x2, (float) box.y2);

        if (out.isEmptyMarker())
            out = r;
        else
            out = { std::min (out.left, r.left), std::min (out.top, r.top), std::max (out.right, r.right), std::max (out.bottom, r.bottom) };
    }

    clampRectToBounds (&out, 0.0f, 0.0f, (float) (fw - 1), (float) (fh - 1));
}

/*
 * Casts shadows from a height field onto a picture. For a light, rays start at field points and
 * climb along its azimuth; a point whose ray meets the surface is marked 255 in a mask of the
 * field's resolution, which is then fitted to the picture and laid over it in the shadow colour.
 * The entry points check their inputs and share castBand, except the blurred form, which has its
 * own march and softens the mask first. castShadows works on two halves at once, so their picture
 * rows must stay apart. The offset methods apply the same azimuth and length to path points.
 */
#include "library/filters/lighting/PaperShadows.h"

#include "effects/FractionalBlurs.h"
#include "image/ParallelRows.h"
#include "image/PictureLoops.h"
#include "image/PixelRules.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxResampleMode.h"
#include "library/filters/lighting/LightingMath.h"
#include "library/filters/lighting/SxHeightField.h"
#include "library/filters/lighting/SxShading.h"
#include "platform/CpuCount.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace corvane
{
namespace
{
    using loops::truncSaturated;

    // The blurred form's ray rises by a fiftieth of the range per step, so it needs about
    // fifty; the cap keeps heights so large that a step no longer raises the ray from
    // marching forever.
    constexpr int maxRaySteps = 4096;

    // Corners are inclusive. An empty band ends just before it starts: rows 0 to -1 have height 0.
    struct IntBand
    {
        int x1, y1, x2, y2;
        int width() const noexcept { return x2 - x1 + 1; }
        int height() const noexcept { return y2 - y1 + 1; }
    };

    // One step of a ray, in field cells, and the height gained on it. Test casts before marching:
    // stepsToLeaveOrClimb divides by both the length and the rise, and casts is set only when
    // these are positive and finite.
    struct ShadowStep
    {
        float dx = 0.0f, dy = 0.0f, rise = 0.0f;
        bool casts = false;
    };

    SxRgbaPixel shadowColourOf (const SxLight& light) noexcept
    {
        auto c = light.shadowColor;
        // The strength replaces the colour's own alpha: 0.5 gives 127, and 0 makes compositeShadow
        // return early.
        c.a = truncToByte (light.shadowStrength * 255.0f);
        return c;
    }

    // (cos a, sin a) x length x k, scaled to targetLength when shorter (or always) with
    // the rise scaled alike; a step of length 0 (or not finite) casts nothing.
    ShadowStep stepFor (const SxLight& light, float k, float rise, float targetLength, bool alwaysScale)
    {
        ShadowStep s;
        // The azimuth counts whole turns, so 0.25 points along +y.
        const double a = 2.0 * lighting::storedPi * (double) light.azimuth;
        const float len = shadowLength (light) * k;
        s.dx = (float) std::cos (a) * len;
        s.dy = (float) std::sin (a) * len;
        s.rise = rise;
        const float old = std::sqrt (s.dx * s.dx + s.dy * s.dy);

        // The negated comparison also refuses NaN, and leaving here keeps a zero length out of the
        // divisions below.
        if (! (old > 0.0f) || ! std::isfinite (old))
            return s;

        // Length and rise change by the same factor, so the ray keeps its slope. A step of 0.25
        // cells rising 0.1 with a target of 1 becomes one cell rising 0.4. Without this, very
        // short steps would read the same cell again and again. With alwaysScale, long steps are
        // shortened as well.
        if (alwaysScale || old < targetLength)
        {
            s.dx = s.dx / old * targetLength;
            s.dy = s.dy / old * targetLength;
            s.rise = rise * targetLength / old;
        }

        s.casts = std::isfinite (s.rise) && s.rise > 0.0f;
        return s;
    }

    bool within (int a, int b, int tolerance) noexcept
    {
        // Levels can be saturated at either end of the int range, so the difference is taken in 64
        // bits.
        return std::abs ((std::int64_t) a - (std::int64_t) b) <= (std::int64_t) tolerance;
    }

    int byteLevel (float h) noexcept
    {
        // Heights are compared on a byte scale, 0.5 becoming 127, but are not limited to 0..255,
        // so heights outside 0..1 remain distinct.
        return truncSaturated (h * 255.0f);
    }

    bool maskCovers (const SxImageAlphaByte* mask, const SxImageRgbaBytes* picture) noexcept
    {
        // No mask means the whole picture may be shaded. A larger mask is accepted because it is
        // read at picture coordinates.
        return mask == nullptr || (! mask->isEmpty() && mask->getWidth() >= picture->getWidth() && mask->getHeight() >= picture->getHeight());
    }

    bool usable (const SxImageRgbaBytes* picture, const SxImageAlphaByte* mask, const SxHeightField* field, const SxHeightField* second) noexcept
    {
        // The second field is read at the first one's coordinates, so it must be at least as
        // large. The field and the picture may differ in size.
        return picture != nullptr && ! picture->isEmpty() && field != nullptr && ! field->isEmpty() && maskCovers (mask, picture)
               && (second == nullptr || (second->getWidth() >= field->getWidth() && second->getHeight() >= field->getHeight()));
    }

    // Lays S (already of the picture band's size) over the picture with colour C; only
    // band points inside the picture are written.
    void compositeShadow (SxImageRgbaBytes* picture, const SxImageAlphaByte* mask, const SxImageAlphaByte& s, IntBand band, SxRgbaPixel colour)
    {
        const int y1 = std::max (band.y1, 0), y2 = std::min (band.y2, picture->getHeight() - 1);
        const int x1 = std::max (band.x1, 0), x2 = std::min (band.x2, picture->getWidth() - 1);

        if (x1 > x2 || y1 > y2 || colour.a == 0)
            return;

        forEachRowBand (y2 - y1 + 1,
                        8,
                        [&] (int begin, int end)
                        {
                            for (int py = y1 + begin; py < y1 + end; ++py)
                            {
                                auto* line = picture->getLinePointer (py);
                                // Moving the pointer back by band.x1 lets the loop index the
                                // shadow by picture column. The shift uses the unclipped band, so
                                // s must match that size.
                                const auto* shadow = s.getLinePointer (py - band.y1) - band.x1;
                                const auto* m = mask != nullptr ? mask->getLinePointer (py) : nullptr;

                                for (int px = x1; px <= x2; ++px)
                                {
                                    // A missing mask counts as 255, which leaves the shadow value
                                    // unchanged after the division below.
                                    const int t = (int) shadow[px] * (m != nullptr ? (int) m[px] : 255);
                                    if (t == 0)
                                        continue;

                                    // Divides by 255 with rounding, using shifts: 255 x 255 =
                                    // 65025 gives 255, and 255 x 128 = 32640 gives 128.
                                    const int w = ((((t + 128) >> 8) + t + 128) >> 8);
                                    blendPixelOverScaled (line + px, colour, (float) w / 255.0f);
                                }
                            }
                        });
    }

    // The march of castShadowsRows for every point of the field band into S.
    struct MarchSettings
    {
        // These heights are in the field's own units, while the tolerances are differences of
        // byteLevel values.
        float minHeight, maxHeight;
        int tolerance, startTolerance;
        bool useSecond;
        int maxSteps;
    };

    // A ray stops once it is above the highest point or off the field. Both take a known
    // number of steps, so a bound of the smaller (with room for rounding in the climb)
    // never cuts a ray short, yet keeps one whose steps no longer raise it from running on.
    int stepsToLeaveOrClimb (const ShadowStep& step, int fieldWidth, int fieldHeight, float range) noexcept
    {
        // On a 300 x 400 field a step of length 1 leaves after at most 502 steps by this count. A
        // range of 1 with a rise of 0.02 is climbed in 100, plus 8 spare, so the bound is 108. The
        // cap of 1.0e9 keeps the conversion within int.
        const double length = std::hypot ((double) step.dx, (double) step.dy);
        const double leave = std::hypot ((double) fieldWidth, (double) fieldHeight) / length + 2.0;
        const double climb = 2.0 * (double) range / (double) step.rise + 8.0;
        return (int) std::fmin (std::fmin (leave, climb), 1.0e9);
    }

    bool marchShadowed (const SxHeightField& f, const SxHeightField& g, int x, int y, const ShadowStep& step, const MarchSettings& ms) noexcept
    {
        const int fw = f.getWidth(), fh = f.getHeight();
        const float h0 = f.getValue (x, y), g0 = g.getValue (x, y);
        const int h0Level = byteLevel (h0), g0Level = byteLevel (g0), floorLevel = byteLevel (ms.minHeight);
        // The samples start far below ordinary heights, so that nothing counts as met before the
        // first step has read the field.
        float px = (float) x, py = (float) y, h = h0, fs = -65535.0f, gs = -65535.0f;
        int hh = 0;

        // fs and gs are captured by reference, so the answer follows the latest samples.
        const auto nearSample = [&] (int level)
        { return within (level, byteLevel (fs), ms.tolerance) || (ms.useSecond && within (level, byteLevel (gs), ms.tolerance)); };
        const auto nearStart = [&] (int level)
        { return within (level, h0Level, ms.startTolerance) || (ms.useSecond && within (level, g0Level, ms.startTolerance)); };

        for (int i = 0; i < ms.maxSteps; ++i)
        {
            hh = byteLevel (h);

            // A hit means that the ray's level is close to the surface, on either side of it, and
            // has also moved away from the starting level. The second condition stops a point from
            // being shadowed by its own gentle slope.
            if (nearSample (hh) && ! nearStart (hh))
                break;

            // Above the highest point there is nothing left to meet. The negated position test
            // ends the march for NaN too.
            if (h >= ms.maxHeight || ! (px >= 0.0f && py >= 0.0f && px < (float) fw && py < (float) fh))
                break;

            px += step.dx;
            py += step.dy;
            h += step.rise;

            // The step may have left the field, so the position is tested again before it is
            // truncated to a cell and read.
            if (px >= 0.0f && py >= 0.0f && px < (float) fw && py < (float) fh)
            {
                fs = f.getValue ((int) px, (int) py);
                gs = g.getValue ((int) px, (int) py);
            }
        }

        // The tests are repeated because the loop can also end without a hit. Hits near the lowest
        // level of the field are dropped, so the ground casts no shadow.
        return nearSample (hh) && ! within (hh, floorLevel, ms.tolerance) && ! nearStart (hh);
    }

    void castBand (const SxShading& shading,
                   SxImageRgbaBytes* picture,
                   const SxImageAlphaByte* mask,
                   const SxHeightField& f,
                   const SxHeightField* second,
                   float strength,
                   IntBand fieldBand,
                   IntBand pictureBand,
                   bool simple)
    {
        // Reach is measured against a field of 1024 cells: one of 2048 gets twice the reach in
        // cells, so shadows cover the same share of the picture.
        const float scale = (float) std::max (f.getWidth(), f.getHeight()) / 1024.0f;
        const auto range = heightFieldRange (&f);
        const float r = std::abs (range.y - range.x);
        // k sets the step length and r / 255 its rise. The range is in both and cancels from the
        // slope, while doubling the strength halves the slope and so doubles the reach. A flat
        // field has r = 0, which gives a step of length 0 and no shadow.
        const float k = r * (simple ? 0.025490196f : 0.021568628f) * strength * scale;
        // Without a second field g is the first one again, so the extra comparisons change
        // nothing.
        const SxHeightField& g = second != nullptr ? *second : f;

        if (fieldBand.width() <= 0 || fieldBand.height() <= 0 || pictureBand.width() <= 0 || pictureBand.height() <= 0)
            return;

        for (const auto& light : shading.lights)
        {
            // The simple form marches in steps of exactly half a cell. The other lengthens steps
            // shorter than one cell and leaves longer ones alone.
            const auto step = stepFor (*light, k, r / 255.0f, simple ? 0.5f : 1.0f, simple);
            if (! step.casts)
                continue;

            // The tolerances grow with the rise, since a steeper ray could jump past a narrow
            // window between two samples. A rise of 0.05 gives 0.1, so 25 levels; the start
            // tolerance is 76, or 127 in the simple form.
            const float tol = 2.0f * step.rise;
            const MarchSettings ms { range.x,
                                     range.y,
                                     truncSaturated (tol * 255.0f),
                                     truncSaturated (tol * (simple ? 5.0f : 3.0f) * 255.0f),
                                     ! simple,
                                     stepsToLeaveOrClimb (step, f.getWidth(), f.getHeight(), r) };

            // A separate mask for this light. The march writes just the hits, so the other points
            // have to start at 0.
            SxImageAlphaByte s (fieldBand.width(), fieldBand.height());

            forEachRowBand (fieldBand.height(),
                            4,
                            [&] (int begin, int end)
                            {
                                for (int y = fieldBand.y1 + begin; y < fieldBand.y1 + end; ++y)
                                {
                                    auto* out = s.getLinePointer (y - fieldBand.y1);

                                    for (int x = fieldBand.x1; x <= fieldBand.x2; ++x)
                                        if (marchShadowed (f, g, x, y, step, ms))
                                            out[x - fieldBand.x1] = 255;
                                }
                            });

            // Averaging can leave values between 0 and 255 at shadow edges, which compositeShadow
            // applies as partial cover.
            if (s.getWidth() != pictureBand.width() || s.getHeight() != pictureBand.height())
                s.resize (pictureBand.width(), pictureBand.height(), SxResampleMode::boxAverage);

            // Lights are laid down in list order, a later shadow going over pixels already
            // darkened by earlier ones.
            compositeShadow (picture, mask, s, pictureBand, shadowColourOf (*light));
        }
    }

    float ratioOf (const SxImageRgbaBytes* picture, const SxHeightField& f) noexcept
    {
        return (float) picture->getWidth() / (float) f.getWidth();
    }

    // The width ratio scales rows as well as columns, so field and picture should have the same
    // proportions. Results are cut to whole pixels: with ratio 2.5, row 49 maps to 122.
    IntBand pictureBandOf (IntBand fieldBand, float ratio) noexcept
    {
        return { truncSaturated ((float) fieldBand.x1 * ratio),
                 truncSaturated ((float) fieldBand.y1 * ratio),
                 truncSaturated ((float) fieldBand.x2 * ratio),
                 truncSaturated ((float) fieldBand.y2 * ratio) };
    }
} // namespace

// The thread's band is built by castShadows inside the field, so it is used as given.
static void castUpperHalf (const SxShading& shading,
                           SxImageRgbaBytes* picture,
                           const SxImageAlphaByte* mask,
                           const SxHeightField* field,
                           const SxHeightField* secondField,
                           float strength,
                           SxPixelRect band)
{
    // The picture band comes from the same function and ratio that castShadows uses to place the
    // lower half, so both threads agree on the border row.
    const IntBand fieldBand { (int) band.left, (int) band.top, (int) band.right, (int) band.bottom };
    castBand (shading, picture, mask, *field, secondField, strength, fieldBand, pictureBandOf (fieldBand, ratioOf (picture, *field)), false);
}

float shadowLength (const SxLight& light) noexcept
{
    // The elevation is mapped between the two modifiers, the lower one being raised to at least
    // 0.35. The result is a fraction of a right angle: 0.5 gives tan 45 degrees, about 1, while 1
    // is a light straight overhead with length 0. The cap of 10 limits the growth as the fraction
    // nears 0.
    const float lower = std::max (light.lightElevationLowerModifier, 0.35f);
    const float e = (light.lightElevationUpperModifier - lower) * light.elevation + lower;
    return std::fmin ((float) std::tan ((1.0 - (double) e) * lighting::storedPi * 0.5), 10.0f);
}

void castShadowsRows (const SxShading& shading,
                      SxImageRgbaBytes* picture,
                      const SxImageAlphaByte* mask,
                      const SxHeightField* field,
                      const SxHeightField* secondField,
                      float strength,
                      const SxPixelRect* band)
{
    if (! usable (picture, mask, field, secondField))
        return;

    const IntBand whole { 0, 0, field->getWidth() - 1, field->getHeight() - 1 };

    // No band means the whole field, and the picture's own extent is used instead of one scaled
    // from the field.
    if (band == nullptr)
    {
        castBand (shading, picture, mask, *field, secondField, strength, whole, { 0, 0, picture->getWidth() - 1, picture->getHeight() - 1 }, false);
        return;
    }

    SxPixelRect r = *band;
    // marchShadowed reads its starting point without a bounds check, so the band has to be inside
    // the field before it is used.
    clampRectToBounds (&r, 0.0f, 0.0f, (float) whole.x2, (float) whole.y2);
    const IntBand fieldBand { truncSaturated (r.left), truncSaturated (r.top), truncSaturated (r.right), truncSaturated (r.bottom) };
    castBand (shading, picture, mask, *field, secondField, strength, fieldBand, pictureBandOf (fieldBand, ratioOf (picture, *field)), false);
}

void castShadows (const SxShading& shading,
                  SxImageRgbaBytes* picture,
                  const SxImageAlphaByte* mask,
                  const SxHeightField* field,
                  const SxHeightField* secondField,
                  float strength)
{
    if (! usable (picture, mask, field, secondField))
        return;

    const int fw = field->getWidth(), fh = field->getHeight();
    const float ratio = ratioOf (picture, *field);
    // A field of a single row has an empty upper half, and the lower half then does all the work
    // without a thread.
    const IntBand upper { 0, 0, fw - 1, fh / 2 - 1 };
    const IntBand lower { 0, fh / 2, fw - 1, fh - 1 };
    // With 100 field rows and ratio 2.5 the upper half ends at picture row 122 and this one would
    // start at 125. It is moved up to 123 below, so there is no gap and no row that both threads
    // write.
    auto lowerPicture = pictureBandOf (lower, ratio);

    // The rows between the halves' picture bands belong to the lower half.
    if (upper.height() > 0)
        lowerPicture.y1 = pictureBandOf (upper, ratio).y2 + 1;

    std::unique_ptr<ShadowPaperThread> worker;

    if (upper.height() > 0)
    {
        const SxPixelRect upperRect (0.0f, 0.0f, (float) upper.x2, (float) upper.y2);
        worker = std::make_unique<ShadowPaperThread> (picture, mask, field, secondField, strength, shading, upperRect);

        // With one CPU the thread is not started. In that case, or if starting fails, the upper
        // half runs here to its end and the worker is dropped, which skips the wait below.
        if (getCpuCount() <= 1 || ! worker->startThread())
        {
            worker->run();
            worker.reset();
        }
    }

    castBand (shading, picture, mask, *field, secondField, strength, lower, lowerPicture, false);

    // The worker writes to the caller's picture, so the method must not return before it has
    // finished.
    if (worker != nullptr)
        worker->waitForThreadToExit (-1);
}

void castShadowsSimple (const SxShading& shading, SxImageRgbaBytes* picture, const SxImageAlphaByte* mask, const SxHeightField* field, float strength)
{
    if (! usable (picture, mask, field, nullptr))
        return;

    // The last argument selects half-cell steps, the wider start tolerance and a single height
    // field; the whole field is mapped to the whole picture.
    castBand (shading,
              picture,
              mask,
              *field,
              nullptr,
              strength,
              { 0, 0, field->getWidth() - 1, field->getHeight() - 1 },
              { 0, 0, picture->getWidth() - 1, picture->getHeight() - 1 },
              true);
}

void castBlurredShadows (const SxShading& shading, SxImageRgbaBytes* picture, const SxImageAlphaByte* mask, const SxHeightField* field, float strength)
{
    if (! usable (picture, mask, field, nullptr))
        return;

    const SxHeightField& f = *field;
    const int fw = f.getWidth(), fh = f.getHeight();
    const float scale = (float) std::max (fw, fh) / 1024.0f;
    const auto range = heightFieldRange (&f);
    const float r = std::abs (range.y - range.x);
    // Here the step is not adjusted to the cell size. For a field 1024 wide with range, strength
    // and shadow length all 1, a step covers 0.15 cells and rises 0.02, so a ray from the lowest
    // point clears the highest after about 50 steps, 7.5 cells away.
    const float k = r * 0.15f * strength * scale;
    const float rise = r / 50.0f;
    const IntBand pictureBand { 0, 0, picture->getWidth() - 1, picture->getHeight() - 1 };

    for (const auto& light : shading.lights)
    {
        const double a = 2.0 * lighting::storedPi * (double) light->azimuth;
        const float len = shadowLength (*light) * k;
        const float dx = (float) std::cos (a) * len, dy = (float) std::sin (a) * len;

        // A step without length would stay on its cell, and one without rise would not climb out,
        // so such lights are passed over. The negated tests catch NaN as well.
        if (! (dx * dx + dy * dy > 0.0f) || ! std::isfinite (dx + dy) || ! (rise > 0.0f) || ! std::isfinite (rise))
            continue;

        SxImageAlphaByte s (fw, fh);

        forEachRowBand (fh,
                        4,
                        [&] (int begin, int end)
                        {
                            for (int y = begin; y < end; ++y)
                            {
                                auto* out = s.getLinePointer (y);

                                for (int x = 0; x < fw; ++x)
                                {
                                    float h = f.getValue (x, y);
                                    // Points at or below -65535, and NaN, get no ray and stay
                                    // unshadowed.
                                    if (! (h > -65535.0f))
                                        continue;

                                    float px = (float) x, py = (float) y;

                                    // Once the ray is above range.y no height can reach it, so the
                                    // march ends there or at the field's edge.
                                    for (int i = 0; i < maxRaySteps && h <= range.y && px >= 0.0f && py >= 0.0f && px < (float) fw && py < (float) fh; ++i)
                                    {
                                        px += dx;
                                        py += dy;
                                        h += rise;

                                        // The step comes before this test, so the ray has already
                                        // moved and risen when first compared. Unlike in
                                        // marchShadowed, any surface at or above the ray counts,
                                        // with no tolerance. One hit settles the point.
                                        if (px >= 0.0f && py >= 0.0f && px < (float) fw && py < (float) fh && f.getValue ((int) px, (int) py) >= h)
                                        {
                                            out[x] = 255;
                                            break;
                                        }
                                    }
                                }
                            }
                        });

        if (s.getWidth() != picture->getWidth() || s.getHeight() != picture->getHeight())
            s.resize (picture->getWidth(), picture->getHeight(), SxResampleMode::boxAverage);

        // The radius is in picture pixels, so the blur has to follow the resize. It grows with the
        // picture: a shadowRadius of 8 on a picture 2048 wide and no taller gives 8 x 0.25 x 2 =
        // 4.
        const float radius = light->shadowRadius * 0.25f * (float) std::max (picture->getWidth(), picture->getHeight()) / 1024.0f;
        blurFractional (&s, &s, radius);
        compositeShadow (picture, mask, s, pictureBand, shadowColourOf (*light));
    }
}
} // namespace corvane

void SxShading::shadowOffsetBack (SxPathPoint& point, float scale, int lightIndex) const noexcept
{
    // An index that yields no light leaves the point unchanged.
    if (const auto* light = getLight (lightIndex))
    {
        const double a = 2.0 * corvane::lighting::storedPi * (double) light->azimuth;
        const float len = corvane::shadowLength (*light) * scale;
        // Subtracting moves the point against the direction in which the rays march: azimuth 0
        // lowers x by len.
        point.x -= (float) std::cos (a) * len;
        point.y -= (float) std::sin (a) * len;
    }
}

void SxShading::shadowOffsetMirror (SxPathPoint& point, float scale, int lightIndex) const noexcept
{
    // The offset is applied before the mirroring, so the order matters: x = 10 with an offset of 3
    // becomes 7, then -7. Without a light the point is still mirrored.
    shadowOffsetBack (point, scale, lightIndex);
    point.x = -point.x;
    point.y = -point.y;
}

// Stores what run will need and starts nothing. The picture, mask and fields are passed as
// pointers and must outlive the thread.
ShadowPaperThread::ShadowPaperThread (SxImageRgbaBytes* pictureToShade,
                                      const SxImageAlphaByte* maskToUse,
                                      const SxHeightField* heightField,
                                      const SxHeightField* second,
                                      float strengthToUse,
                                      const SxShading& shadingToUse,
                                      SxPixelRect bandToShade)
    : juce::Thread ("ShadowPaperThread"),
      picture (pictureToShade),
      mask (maskToUse),
      field (heightField),
      secondField (second),
      strength (strengthToUse),
      shading (shadingToUse),
      band (bandToShade)
{
}

ShadowPaperThread::~ShadowPaperThread()
{
    // A thread must have stopped before its object goes away, because run reads the members. The
    // wait has no limit, as run does not check for an exit request.
    waitForThreadToExit (-1);
}

void ShadowPaperThread::run()
{
    // Also called directly by castShadows when no thread is used, so it must not rely on being on
    // a thread of its own.
    corvane::castUpperHalf (shading, picture, mask, field, secondField, strength, band);
}

/*
 * Blurs colour pictures and masks by a fractional radius, choosing between a plain copy, one box
 * blur, a mix of two box blurs and two box passes at half the radius. One template makes that
 * choice for both picture types, and the public blur functions hand it a struct of matching
 * operations. The blending and in-place functions take their own two-pass route from radius 3 on,
 * which spares a second or third picture, and use the template below that. planFractionalBlur
 * states the same choice as numbers without touching a pixel, so its thresholds have to change
 * together with the template's.
 */
#include "effects/FractionalBlurs.h"

#include "effects/BoxBlurs.h"
#include "image/PictureLoops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace corvane
{
namespace
{
    // The colour and mask operations the two blurs share, by picture type.
    struct RgbaOps
    {
        using Picture = SxImageRgbaBytes;
        static void box (const Picture* s, Picture* d, float r) { boxBlurRgba (s, d, r); }
        static void copy (const Picture* s, Picture* d) { d->copyFrom (s); }
        static void blendToward (Picture* d, const Picture* other, float t) { d->blendImageToward (other, t); }
        static std::unique_ptr<Picture> make (const Picture* like) { return std::make_unique<Picture> (like->getWidth(), like->getHeight()); }
    };

    // Has to offer the same names and signatures as RgbaOps, since the template calls them by
    // name; for masks the blend is blendWith.
    struct AlphaOps
    {
        using Picture = SxImageAlphaByte;
        static void box (const Picture* s, Picture* d, float r) { boxBlurAlpha (s, d, r); }
        static void copy (const Picture* s, Picture* d) { d->copyFrom (s); }
        static void blendToward (Picture* d, const Picture* other, float t) { d->blendWith (other, t); }
        static std::unique_ptr<Picture> make (const Picture* like) { return std::make_unique<Picture> (like->getWidth(), like->getHeight()); }
    };

    template <typename Ops, typename Picture>
    void blurFractionalWith (const Picture* src, Picture* dst, float x, Picture* spare)
    {
        // A null or empty picture ends the call with the destination untouched.
        if (src == nullptr || dst == nullptr || src->isEmpty() || dst->isEmpty())
            return;

        // Owns an allocated picture until the function returns, so the pointer from getSpare stays
        // valid through the last pass.
        std::unique_ptr<Picture> ownSpare;
        // Called only on the routes that need a second picture, so a copy or a single box blur
        // allocates nothing. A spare that is src or dst, or has another size than dst, is passed
        // over for a new picture.
        const auto getSpare = [&]() -> Picture*
        {
            if (spare != nullptr && spare != src && spare != dst
                && spare->getWidth() == dst->getWidth() && spare->getHeight() == dst->getHeight())
                return spare;

            ownSpare = Ops::make (dst);
            return ownSpare.get();
        };

        // Written as a negation so that a NaN radius lands here too and copies.
        if (! (x > 0.0f))
        {
            if (src != dst)
                Ops::copy (src, dst);

            return;
        }

        if (x >= 3.0f)
        {
            // Two passes at half the radius; the first into the spare keeps src intact
            // when it is also the destination.
            auto* half = getSpare();
            Ops::box (src, half, x / 2.0f);
            Ops::box (half, dst, x / 2.0f);
            return;
        }

        // Radius 2.3 gives a = 3, b = 0.3 and whole = 2: the blur at 2, moved 0.3 of the way
        // toward the blur at 3.
        const float a = std::ceil (x);
        const float b = 1.0f - (a - x);
        const int whole = (int) x;

        // b is 1 just when x is a whole number, here 1 or 2, and then one box blur is the exact
        // answer.
        if (b == 1.0f)
        {
            Ops::box (src, dst, (float) whole);
            return;
        }

        // The blur at the larger radius first, while src is still intact.
        auto* wider = getSpare();
        Ops::box (src, wider, a);

        // Below radius 1 the smaller neighbour is radius 0, the unblurred source itself: 0.4 mixes
        // 0.4 of the blur at 1 into it.
        if (whole < 1)
        {
            if (src != dst)
                Ops::copy (src, dst);
        }
        else
        {
            Ops::box (src, dst, (float) whole);
        }

        Ops::blendToward (dst, wider, b);
    }

} // namespace

void blurRgbaFractional (const SxImageRgbaBytes* src, SxImageRgbaBytes* dst, float radius, SxImageRgbaBytes* spare)
{
    blurFractionalWith<RgbaOps> (src, dst, radius, spare);
}

void blurFractional (const SxImageAlphaByte* src, SxImageAlphaByte* dst, float radius, SxImageAlphaByte* spare)
{
    blurFractionalWith<AlphaOps> (src, dst, radius, spare);
}

void blurRgbaFractional (const SxImageRgbaBytes* src, SxImageRgbaBytes* dst, float radius)
{
    blurFractionalWith<RgbaOps> (src, dst, radius, (SxImageRgbaBytes*) nullptr);
}

void blurFractional (const SxImageAlphaByte* src, SxImageAlphaByte* dst, float radius)
{
    blurFractionalWith<AlphaOps> (src, dst, radius, (SxImageAlphaByte*) nullptr);
}

void blendTowardFractionalBlur (SxImageRgbaBytes& picture, float radius, float amount, BlurWorkspace* workspace)
{
    if (picture.isEmpty())
        return;

    // Below 3, and for NaN, the blur goes into a temporary picture, because the blend still needs
    // the original pixels.
    if (! (radius >= 3.0f))
    {
        SxImageRgbaBytes blurred (picture.getWidth(), picture.getHeight());
        blurRgbaFractional (&picture, &blurred, radius, (SxImageRgbaBytes*) nullptr);
        picture.blendImageToward (&blurred, amount);
        return;
    }

    const int width = picture.getWidth();
    // The blend runs inside the last pass, row by row. The row to write may be separate from the
    // original, so the original is copied in first unless both are the same memory.
    boxBlurRgbaInPlace (
        picture,
        radius / 2.0f,
        2,
        [&] (int, const std::uint8_t* original, const std::uint8_t* blurred, std::uint8_t* row)
        {
            // The original moves toward the blur.
            if (row != original)
                std::memcpy (row, original, (std::size_t) width * sizeof (SxRgbaPixel));
            SxImageRgbaBytes::blendRowToward (reinterpret_cast<SxRgbaPixel*> (row), reinterpret_cast<const SxRgbaPixel*> (blurred), width, amount); },
        workspace);
}

void blendTowardFractionalBlur (SxImageRgbaBytes& picture, SxImageRgbaBytes& spare, float radius, float amount)
{
    // A spare that is the picture itself or has another size cannot take the first pass, so the
    // call falls back to the version without one.
    if (! (radius >= 3.0f) || &spare == &picture || spare.getWidth() != picture.getWidth() || spare.getHeight() != picture.getHeight())
    {
        blendTowardFractionalBlur (picture, radius, amount);
        return;
    }

    const int width = picture.getWidth();
    // The first pass leaves the picture intact and the second reads the spare, so each row still
    // holds its original pixels when the callback blends the blur into it.
    boxBlurRgba (&picture, &spare, radius / 2.0f);
    boxBlurRgbaCombined (spare, picture, radius / 2.0f, [&] (int, const std::uint8_t*, const std::uint8_t* blurred, std::uint8_t* row)
                         { SxImageRgbaBytes::blendRowToward (reinterpret_cast<SxRgbaPixel*> (row), reinterpret_cast<const SxRgbaPixel*> (blurred), width, amount); });
}

void blurFractionalInPlace (SxImageAlphaByte& mask, float radius, BlurWorkspace* workspace)
{
    if (radius >= 3.0f)
        boxBlurAlphaInPlace (mask, radius / 2.0f, 2, {}, workspace);
    else
        blurFractional (&mask, &mask, radius);
}

FractionalBlurPlan planFractionalBlur (float x) noexcept
{
    if (! (x > 0.0f))
        return { 0, 0 };

    // Half the radius, rounded with halves going up: 5 gives 2.5 + 0.5 = 3, and 7 gives 4.
    if (x >= 3.0f)
        return { 2, (int) (x / 2.0f + 0.5f) };

    if (x == std::ceil (x))
        return { x >= 1.0f ? 1 : 0, (int) x };

    // Reports the smaller of the two mixed radii; the larger is one more. 2.3 gives { -1, 2 }.
    return { -1, (int) x };
}

void blurFractionalInBox (const SxImageAlphaByte* src, SxImageAlphaByte* dst, float radius, SxPixelRect box)
{
    if (src == nullptr || dst == nullptr || src->isEmpty() || dst->isEmpty())
        return;

    const int w = std::min (src->getWidth(), dst->getWidth()), h = std::min (src->getHeight(), dst->getHeight());
    // The box's right and bottom sides are inclusive, so the bounds are the last column and row,
    // not the width and height.
    clampRectToBounds (&box, 0.0f, 0.0f, (float) (w - 1), (float) (h - 1));
    const int x1 = loops::truncSaturated (box.left), y1 = loops::truncSaturated (box.top), x2 = loops::truncSaturated (box.right), y2 = loops::truncSaturated (box.bottom);

    if (x1 > x2 || y1 > y2)
        return;

    // Two box passes reach at most twice the rounded radius: a crop with that margin
    // blurs the box's pixels exactly as the whole mask does.
    const int margin = 2 * (int) std::ceil (std::fmin (std::fmax (radius, 0.0f), 1.0e6f)) + 4;
    // Radius 2.5 gives a margin of 2 * 3 + 4 = 10. The cap at 1.0e6 in the margin keeps a huge
    // radius from overflowing the int, and cutting the crop at the mask's own edges keeps those
    // edges where the whole-mask blur has them.
    const int cx1 = std::max (0, x1 - margin), cy1 = std::max (0, y1 - margin);
    const int cx2 = std::min (w - 1, x2 + margin), cy2 = std::min (h - 1, y2 + margin);

    SxImageAlphaByte crop (cx2 - cx1 + 1, cy2 - cy1 + 1);
    crop.copyRect (src, { (float) cx1, (float) cy1, (float) cx2, (float) cy2 }, SxPathPoint (0.0f, 0.0f));
    blurFractional (&crop, &crop, radius);
    // The box is shifted into the crop's coordinates: with x1 = 50 and cx1 = 40 it starts at
    // column 10. The margin is left behind, as its outer pixels were blurred without their real
    // neighbours.
    dst->copyRect (&crop, { (float) (x1 - cx1), (float) (y1 - cy1), (float) (x2 - cx1), (float) (y2 - cy1) }, SxPathPoint ((float) x1, (float) y1));
}
} // namespace corvane

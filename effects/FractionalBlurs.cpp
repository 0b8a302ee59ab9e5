#include "effects/FractionalBlurs.h"

#include "effects/BoxBlurs.h"

#include <cmath>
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
        if (src == nullptr || dst == nullptr || src->isEmpty() || dst->isEmpty())
            return;

        std::unique_ptr<Picture> ownSpare;
        const auto getSpare = [&]() -> Picture*
        {
            if (spare != nullptr && spare != src && spare != dst
                && spare->getWidth() == dst->getWidth() && spare->getHeight() == dst->getHeight())
                return spare;

            ownSpare = Ops::make (dst);
            return ownSpare.get();
        };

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

        const float a = std::ceil (x);
        const float b = 1.0f - (a - x);
        const int whole = (int) x;

        if (b == 1.0f)
        {
            Ops::box (src, dst, (float) whole);
            return;
        }

        // The blur at the larger radius first, while src is still intact.
        auto* wider = getSpare();
        Ops::box (src, wider, a);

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

FractionalBlurPlan planFractionalBlur (float x) noexcept
{
    if (! (x > 0.0f))
        return { 0, 0 };

    if (x >= 3.0f)
        return { 2, (int) (x / 2.0f + 0.5f) };

    if (x == std::ceil (x))
        return { x >= 1.0f ? 1 : 0, (int) x };

    return { -1, (int) x };
}

} // namespace corvane

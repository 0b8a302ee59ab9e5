/*
 * Turns a diameter, softness and opacity, plus a tip image where one is set, into a byte mask and
 * hands it out at a requested scale. buildMask renders the full-size mask; getScaledMask builds it
 * on first use and resamples it into one cached copy, and getScaledValueAt reads whichever of the
 * two was handed out last. Changed settings have no effect on the masks until buildMask runs
 * again, which also drops the cached copy.
 */
#include "image/SxBrush.h"

#include "image/ParallelRows.h"
#include "image/PixelRules.h"

#include <algorithm>
#include <cmath>

namespace
{
// trunc(v) within 1 .. SxBrush::maxSide; not a number gives 1.
int brushSide (float v) noexcept
{
    // The negated test catches NaN too. The upper limit is applied before the cast, since
    // converting a float too large for int is undefined.
    if (! (v >= 1.0f))
        return 1;
    return (int) std::min (v, (float) SxBrush::maxSide);
}

// Opacity is meant to be 0 .. 1; beyond that the byte is held in range.
std::uint8_t dabByte (float v) noexcept
{
    return corvane::truncToByte (v);
}

} // namespace

SxBrush::SxBrush (int brushDiameter, float brushSoftness, float brushOpacity)
    : diameter ((float) brushDiameter), softness (brushSoftness), opacity (brushOpacity)
{
}

SxBrush::~SxBrush() = default;

void SxBrush::rebuildMask()
{
    buildMask (false);
}

void SxBrush::buildMask (bool hardEdge)
{
    mask.reset();
    scaledMask.reset();
    // It points at one of the two masks just freed, so it has to go with them.
    lastScaled = nullptr;

    // Adding 0.99 rounds a fractional diameter up: 10.5 becomes 11.49 and gives 11, while 10 stays
    // 10.
    const int w = std::isfinite (diameter) ? brushSide (diameter + 0.99f) : 1;
    const SxImageAlphaByte* tip = tipImage != nullptr && ! tipImage->isEmpty() ? tipImage.get() : nullptr;
    // Keeps the tip's proportions: w = 100 with a 200 x 50 tip gives 25.
    const int h = tip != nullptr ? std::clamp ((int) ((std::int64_t) w * tip->getHeight() / tip->getWidth()), 1, maxSide) : w;

    auto made = std::make_unique<SxImageAlphaByte> (w, h);

    const float cx = (float) w * 0.5f, cy = (float) h * 0.5f;
    const float outer = diameter * 0.5f;
    // Softness 0 makes inner equal outer, so the edge branch below, which divides by their
    // difference, is not entered.
    const float inner = outer - softness * outer;
    const float peak = opacity;
    const bool fourthPower = hardEdge && tip == nullptr;

    float tipScaleX = 0.0f, tipScaleY = 0.0f;
    if (tip != nullptr)
    {
        const auto divisor = [] (int side)
        { return side - 1 != 0 ? (float) (side - 1) : 0.0001f; };
        tipScaleX = (float) (tip->getWidth() - 1) / divisor (w);
        tipScaleY = (float) (tip->getHeight() - 1) / divisor (h);
    }

    corvane::forEachRowBand (h, 16, [&] (int begin, int end)
                             {
        for (int y = begin; y < end; ++y)
        {
            auto* out = made->getLinePointer (y);
            const float dy = (float) y - cy;
            const std::uint8_t* tipRow = tip != nullptr ? tip->getLinePointer (std::min ((int) ((float) y * tipScaleY), tip->getHeight() - 1)) : nullptr;

            for (int x = 0; x < w; ++x)
            {
                const float dx = (float) x - cx;
                const auto d = (float) std::sqrt ((double) (dx * dx + dy * dy));
                float v = 0.0f;

                if (d < inner)
                {
                    v = peak;
                }
                else if (d < outer)
                {
                    // t falls from 1 at inner to 0 at outer. Halfway, smoothstep gives 0.5 of the
                    // peak and the fourth power 0.0625.
                    const float t = (outer - d) / (outer - inner);
                    v = fourthPower ? t * t * t * t * peak : (3.0f - 2.0f * t) * t * t * peak;
                }

                if (tipRow != nullptr)
                    out[x] = dabByte ((float) tipRow[std::min ((int) ((float) x * tipScaleX), tip->getWidth() - 1)] * v);
                else
                    out[x] = dabByte (v * 255.0f);
            }
        } });

    mask = std::move (made);
}

SxImageAlphaByte* SxBrush::getScaledMask (float scale, float)
{
    if (mask == nullptr)
        rebuildMask();

    const int mw = mask->getWidth(), mh = mask->getHeight();
    const int tw = brushSide ((float) mw * scale), th = brushSide ((float) mh * scale);

    if (tw == mw && th == mh)
        return lastScaled = mask.get();

    // Size alone decides reuse: with a mask 100 wide and high, scales 0.501 and 0.505 both give 50
    // and share one copy.
    if (scaledMask == nullptr || scaledMask->getWidth() != tw || scaledMask->getHeight() != th)
    {
        scaledMask.reset();
        auto made = std::make_unique<SxImageAlphaByte> (tw, th);
        made->drawScaled (mask.get(),
                          { 0.0f, 0.0f, (float) (mw - 1), (float) (mh - 1) },
                          { 0.0f, 0.0f, (float) (tw - 1), (float) (th - 1) },
                          1);
        scaledMask = std::move (made);
    }

    return lastScaled = scaledMask.get();
}

std::uint8_t SxBrush::getScaledValueAt (float x, float y) const
{
    if (lastScaled == nullptr || ! (x >= 0.0f && y >= 0.0f))
        return 0;

    // Compared as floats, so a huge coordinate is refused before it is cast to int.
    const auto col = (float) std::trunc (x), row = (float) std::trunc (y);
    if (col >= (float) lastScaled->getWidth() || row >= (float) lastScaled->getHeight())
        return 0;

    return lastScaled->getValue ((int) col, (int) row);
}

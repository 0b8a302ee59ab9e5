#include "WorkingPicture.h"

#include <algorithm>

namespace corvane
{
SxPixelRect aspectFitRect (SxPixelRect source, SxPixelRect box)
{
    const auto side = [] (float from, float to)
    { return (std::int64_t) std::clamp ((double) to - (double) from, -1.0e9, 1.0e9); };

    const auto sw = side (source.left, source.right), sh = side (source.top, source.bottom);
    const auto tw = side (box.left, box.right), th = side (box.top, box.bottom);

    if (sw == 0 || sh == 0)
        return source;

    auto nh = tw * sh / sw;
    auto nw = tw;
    if (th < nh)
    {
        nw = sw * th / sh;
        nh = th;
    }

    const auto left = (tw - nw) / 2, top = (th - nh) / 2;
    return { (float) left, (float) top, (float) (left + nw), (float) (top + nh) };
}

SxImageRgbaBytes* createWorkingPicture (const SxImageRgbaBytes& full, SxPixelRect box, int resampleMode)
{
    if (full.isEmpty())
        return nullptr;

    const SxPixelRect whole { 0.0f, 0.0f, (float) full.getWidth() - 1.0f, (float) full.getHeight() - 1.0f };
    const auto fitted = aspectFitRect (whole, box);
    const auto width = (int) (fitted.right - fitted.left) + 1;
    const auto height = (int) (fitted.bottom - fitted.top) + 1;

    Retained<SxImageRgbaBytes> working (SxImageRgbaBytes::create (width, height));
    if (working == nullptr)
        return nullptr;

    try
    {
        working->drawScaled (&full, whole, { 0.0f, 0.0f, (float) width - 1.0f, (float) height - 1.0f }, resampleMode);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }

    return working.release();
}

float renderScaleFor (const SxImageRgbaBytes& picture) noexcept
{
    return (float) std::max (picture.getWidth(), picture.getHeight()) / 1024.0f;
}

} // namespace corvane

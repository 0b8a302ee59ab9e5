#include "WorkingPicture.h"

#include <algorithm>

namespace corvane
{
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

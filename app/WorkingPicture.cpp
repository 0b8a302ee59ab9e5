/*
 * Works out how large the reduced copy of a picture is, draws that copy, and derives the pixel
 * scale from a picture's size. Rectangles here have inclusive corners, so a side of n pixels spans
 * 0 to n - 1.
 */
#include "WorkingPicture.h"

#include <algorithm>
#include <cstdint>

namespace corvane
{
juce::Point<int> fitPictureSize (int width, int height, int boxWidth, int boxHeight) noexcept
{
    if (width < 1 || height < 1 || boxWidth < 1 || boxHeight < 1)
        return { std::max (width, 0), std::max (height, 0) };

    const auto w = (std::int64_t) width, h = (std::int64_t) height;
    // Compares the two ratios by cross-multiplying in 64 bits, without rounding or int overflow.
    // 4000 x 3000 in a 1301 x 1301 box is limited by its width: 3000 * 1301 / 4000 truncates to
    // 975.
    if (w * boxHeight >= h * boxWidth)
        return { boxWidth, (int) std::max<std::int64_t> (1, h * boxWidth / w) };

    return { (int) std::max<std::int64_t> (1, w * boxHeight / h), boxHeight };
}

juce::Point<int> workingPictureSize (int width, int height, SxPixelRect box) noexcept
{
    // The fit works on spans, one less than the sides: 3 x 2 has spans 2 and 1, a ratio of 2
    // instead of 1.5.
    const auto fitted = aspectFitRect ({ 0.0f, 0.0f, (float) width - 1.0f, (float) height - 1.0f }, box);
    const juce::Point<int> size { (int) (fitted.right - fitted.left) + 1, (int) (fitted.bottom - fitted.top) + 1 };

    // A tiny picture's spans have another shape than its sides: it is fitted by those.
    if (! fitKeepsShape (size.x, size.y, width, height))
        return fitPictureSize (width, height, (int) (box.right - box.left) + 1, (int) (box.bottom - box.top) + 1);

    return size;
}

SxImageRgbaBytes* createWorkingPicture (const SxImageRgbaBytes& full, SxPixelRect box, int resampleMode)
{
    if (full.isEmpty())
        return nullptr;

    const SxPixelRect whole { 0.0f, 0.0f, (float) full.getWidth() - 1.0f, (float) full.getHeight() - 1.0f };
    const auto [width, height] = workingPictureSize (full.getWidth(), full.getHeight(), box);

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

    // Passes the reference on to the caller; on the failure return above, the holder drops it
    // instead.
    return working.release();
}

float renderScaleFor (const SxImageRgbaBytes& picture) noexcept
{
    // 2048 x 1000 gives 2.0.
    return (float) std::max (picture.getWidth(), picture.getHeight()) / 1024.0f;
}

} // namespace corvane

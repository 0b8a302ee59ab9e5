/*
 * Passes a borrowed picture up the layer stack unchanged, together with a zeroed region mask of
 * the same size. The mask belongs to the layer and is reused between renders until the picture's
 * size changes, so the request's pointer to it must not outlive the layer.
 */
#include "effects/StaticImageLayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

StaticImageLayer::StaticImageLayer (SxImageRgbaBytes* initialPicture)
    : picture (initialPicture)
{
}

void StaticImageLayer::setPicture (SxImageRgbaBytes* newPicture)
{
    const std::scoped_lock lock (getFieldLock());
    picture = newPicture;
}

SxImageRgbaBytes* StaticImageLayer::getPicture() const
{
    const std::scoped_lock lock (getFieldLock());
    return picture;
}

SxImageRgbaBytes* StaticImageLayer::getRenderedImage (LayerRenderRequest& renderRequest)
{
    takeNeedsRender();

    // One read of the pointer serves the whole render; a setPicture() call meanwhile counts from
    // the next one.
    auto* image = getPicture();
    if (image == nullptr || image->isEmpty())
        return nullptr;

    const int width = image->getWidth();
    const int height = image->getHeight();

    // A new mask is zero already: clearing it would only bring in its pages.
    const bool fresh = regionMask == nullptr || regionMask->getWidth() != width || regionMask->getHeight() != height;
    if (fresh)
        regionMask.reset (SxImageAlphaByte::create (width, height));

    corvane::clampRectToBounds (&renderRequest.region, 0.0f, 0.0f, (float) (width - 1), (float) (height - 1));

    if (regionMask != nullptr && ! fresh)
    {
        const auto& r = renderRequest.region;
        // Only whole pixels inside the region are cleared: 2.5 to 7.9 covers columns 3 to 7.
        const int left = (int) std::ceil (std::max (0.0f, r.left));
        const int right = (int) std::min ((float) (width - 1), r.right);
        const int top = (int) std::ceil (std::max (0.0f, r.top));
        const int bottom = (int) std::min ((float) (height - 1), r.bottom);

        // The left <= right test keeps a negative width from becoming a huge size_t.
        for (int y = top; y <= bottom && left <= right; ++y)
            std::memset (regionMask->getLinePointer (y) + left, 0, (size_t) (right - left + 1));
    }

    renderRequest.regionMask = regionMask.get();
    return image;
}

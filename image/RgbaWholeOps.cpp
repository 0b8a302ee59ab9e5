#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <cstring>

void SxImageRgbaBytes::clear() noexcept
{
    if (! isEmpty())
        std::memset (static_cast<void*> (data), 0, getNumPixels() * sizeof (SxRgbaPixel));
}

void SxImageRgbaBytes::fill (SxRgbaPixel value) noexcept
{
    if (isEmpty())
        return;

    auto* p = data;
    for (std::size_t i = 0, n = getNumPixels(); i < n; ++i)
        p[i] = value;
}

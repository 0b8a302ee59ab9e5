/*
 * Manages the storage of a height relief, which is either an owned array or a borrowed pointer.
 * Code reads and writes through data in both cases, and owned merely decides whether the array is
 * freed. An empty field has a null data pointer and zero sizes, which the bulk operations test
 * before touching any height.
 */
#include "library/filters/lighting/SxHeightField.h"

#include "image/SxImageAlphaByte.h"

#include <algorithm>
#include <new>
#include <utility>

SxHeightField::SxHeightField (int w, int h)
{
    // The product is formed in size_t, so it cannot overflow int. 32768 x 32768 is exactly the
    // limit and already throws.
    if (w < 0 || h < 0 || (std::size_t) w * (std::size_t) h >= maxPointCount)
        throw std::bad_alloc();

    // If one side is 0, both sizes stay 0.
    if (w == 0 || h == 0)
        return;

    owned = std::make_unique<float[]> ((std::size_t) w * (std::size_t) h);
    data = owned.get();
    width = w;
    height = h;
}

// Moving the unique_ptr keeps the array's address, so the copied data pointer stays valid; the
// source is left empty.
SxHeightField::SxHeightField (SxHeightField&& other) noexcept
    : owned (std::move (other.owned)),
      data (std::exchange (other.data, nullptr)),
      width (std::exchange (other.width, 0)),
      height (std::exchange (other.height, 0))
{
}

SxHeightField& SxHeightField::operator= (SxHeightField&& other) noexcept
{
    if (this != &other)
    {
        // Frees an array this field owned before; a borrowed one is left alone.
        owned = std::move (other.owned);
        data = std::exchange (other.data, nullptr);
        width = std::exchange (other.width, 0);
        height = std::exchange (other.height, 0);
    }

    return *this;
}

SxHeightField SxHeightField::borrow (float* heights, int w, int h) noexcept
{
    SxHeightField field;

    if (heights != nullptr && w > 0 && h > 0)
    {
        field.data = heights;
        field.width = w;
        field.height = h;
    }

    return field;
}

void SxHeightField::fill (float value) noexcept
{
    if (data != nullptr)
        std::fill (data, data + getNumPoints(), value);
}

// Byte 255 becomes 1.0 and 51 becomes 0.2. Points beyond the mask keep their heights.
void SxHeightField::setFromAlpha (const SxImageAlphaByte* mask) noexcept
{
    if (mask == nullptr || mask->isEmpty() || isEmpty())
        return;

    const int w = std::min (width, mask->getWidth()), h = std::min (height, mask->getHeight());

    for (int y = 0; y < h; ++y)
    {
        const auto* src = mask->getLinePointer (y);
        auto* dst = getLinePointer (y);

        for (int x = 0; x < w; ++x)
            dst[x] = (float) src[x] / 255.0f;
    }
}

namespace corvane
{
SxPathPoint heightFieldRange (const SxHeightField* field) noexcept
{
    if (field == nullptr || field->isEmpty())
        return { 65535.0f, -65535.0f };

    const float* p = field->getData();
    // Safe to dereference because the empty field has already returned.
    const auto [lo, hi] = std::minmax_element (p, p + field->getNumPoints());
    return { *lo, *hi };
}
} // namespace corvane

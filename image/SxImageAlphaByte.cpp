/*
 * Manages the buffer of a one-byte-per-pixel mask: allocating, sizing to a picture, filling,
 * copying and releasing it. Constructors throw when no buffer can be had, while create reports the
 * same as null. Methods that change the size build a second mask first and pass it to takeOver,
 * which swaps the buffers and frees the old one.
 */
#include "image/SxImageAlphaByte.h"

#include "image/PixelBuffer.h"
#include "image/SxImageRgbaBytes.h"

#include <cstring>
#include <utility>

SxImageAlphaByte::SxImageAlphaByte (int w, int h)
    : data (corvane::pixelbuffer::allocateOrThrow<std::uint8_t> (w, h, maxPixelCount)),
      width (w),
      height (h)
{
}

SxImageAlphaByte::SxImageAlphaByte (const SxImageRgbaBytes* picture)
    : SxImageAlphaByte (picture != nullptr ? picture->getWidth() : 0, picture != nullptr ? picture->getHeight() : 0)
{
    setGreyMeanOf (picture);
}

void SxImageAlphaByte::takeSizeOf (const SxImageRgbaBytes* picture)
{
    const int w = picture != nullptr ? picture->getWidth() : 0;
    const int h = picture != nullptr ? picture->getHeight() : 0;

    // A mask of the right size keeps its buffer.
    if (w != width || h != height)
    {
        // Allocated before the old buffer is given up, so a throw here leaves the mask as it was.
        SxImageAlphaByte resized (w, h);
        takeOver (resized);
    }
}

void SxImageAlphaByte::setFromRgba (const SxImageRgbaBytes* picture)
{
    takeSizeOf (picture);
    setGreyMeanOf (picture);
}

void SxImageAlphaByte::copyAlphaOf (const SxImageRgbaBytes* picture)
{
    takeSizeOf (picture);

    // Channel 0 is the alpha channel. A null picture has already made the mask empty.
    if (picture != nullptr)
        picture->extractChannel (this, 0);
}

void SxImageAlphaByte::setGreyMeanOf (const SxImageRgbaBytes* picture) noexcept
{
    // The loops below run over the mask's size and index the picture with it, so callers must
    // first give the mask the picture's dimensions.
    if (picture == nullptr || picture->isEmpty() || isEmpty())
        return;

    for (int y = 0, yEnd = height; y < yEnd; ++y)
    {
        const auto* src = picture->getLinePointer (y);
        auto* dst = getLinePointer (y);

        // The sum is formed as int, so three bytes cannot overflow, and the division rounds down:
        // 10, 20 and 31 give 61 / 3 = 20.
        for (int x = 0, xEnd = width; x < xEnd; ++x)
            dst[x] = (std::uint8_t) ((src[x].r + src[x].g + src[x].b) / 3);
    }
}

SxImageAlphaByte::SxImageAlphaByte (const SxImageAlphaByte* other)
    : SxImageAlphaByte (other != nullptr ? other->width : 0, other != nullptr ? other->height : 0)
{
    copyFrom (other);
}

SxImageAlphaByte::SxImageAlphaByte (const SxImageAlphaByte& other)
    : SxSmartPtr (other),
      data (corvane::pixelbuffer::allocateOrThrow<std::uint8_t> (other.width, other.height, maxPixelCount)),
      width (other.width),
      height (other.height)
{
    copyFrom (&other);
}

SxImageAlphaByte::~SxImageAlphaByte()
{
    corvane::pixelbuffer::release (data);
}

SxImageAlphaByte* SxImageAlphaByte::create (int w, int h) noexcept
{
    std::uint8_t* buffer = nullptr;

    if (corvane::pixelbuffer::allocate (w, h, maxPixelCount, buffer) != corvane::pixelbuffer::Result::ok)
        return nullptr;

    auto* mask = new (std::nothrow) SxImageAlphaByte();

    // The buffer has no owner until the mask takes it below, so it must be released by hand here.
    if (mask == nullptr)
    {
        corvane::pixelbuffer::release (buffer);
        return nullptr;
    }

    mask->data = buffer;
    mask->width = w;
    mask->height = h;
    return mask;
}

void SxImageAlphaByte::swapContentsWith (SxImageAlphaByte& other) noexcept
{
    std::swap (data, other.data);
    std::swap (width, other.width);
    std::swap (height, other.height);
}

void SxImageAlphaByte::takeOver (SxImageAlphaByte& replacement) noexcept
{
    swapContentsWith (replacement);
    // After the swap the replacement holds the old buffer. Clearing its pointer keeps its
    // destructor from releasing that memory again.
    corvane::pixelbuffer::release (replacement.data);
    replacement.data = nullptr;
    replacement.width = replacement.height = 0;
}

void SxImageAlphaByte::fill (std::uint8_t value) noexcept
{
    if (! isEmpty())
        std::memset (data, value, getNumPixels());
}

void SxImageAlphaByte::copyFrom (const SxImageAlphaByte* other) noexcept
{
    if (other == nullptr || other == this || isEmpty() || other->isEmpty())
        return;

    if (other->width == width && other->height == height)
    {
        std::memcpy (data, other->data, getNumPixels());
        return;
    }

    // Different sizes copy only the shared top left area: 100 x 50 into 80 x 60 fills 80 x 50, and
    // the last ten rows keep their bytes.
    const auto w = juce::jmin (width, other->width);
    const auto h = juce::jmin (height, other->height);

    for (int y = 0, yEnd = h; y < yEnd; ++y)
        std::memcpy (getLinePointer (y), other->getLinePointer (y), (std::size_t) w);
}

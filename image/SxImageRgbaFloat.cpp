/*
 * Implements a picture of four floats a pixel: creation, deep copies, pixel access, clearing and
 * an unscaled rectangle copy. The copy constructors and clone() allocate a buffer of the source's
 * size and then run copyFrom(), so a copy shares no pixels with its source. Reads through
 * getPixel() and getPixelIfInside() check their position, while setPixel() and getLinePointer()
 * leave that to the caller.
 */
#include "image/SxImageRgbaFloat.h"

#include "image/PixelBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// At 16 bytes a pixel, this many pixels would take 16 GiB.
constexpr std::size_t maxFloatPixels = std::size_t (1) << 30;
}

SxImageRgbaFloat::SxImageRgbaFloat (int w, int h)
    : data (corvane::pixelbuffer::allocateOrThrow<Pixel> (w, h, maxFloatPixels)),
      width (w),
      height (h),
      ownsBuffer (true)
{
}

// A null source gives a 0 x 0 picture.
SxImageRgbaFloat::SxImageRgbaFloat (const SxImageRgbaFloat* other)
    : SxImageRgbaFloat (other != nullptr ? other->width : 0, other != nullptr ? other->height : 0)
{
    copyFrom (other);
}

// Going through the pointer constructor gives the copy a default-constructed SxSmartPtr base
// instead of a copy of the source's.
SxImageRgbaFloat::SxImageRgbaFloat (const SxImageRgbaFloat& other)
    : SxImageRgbaFloat (&other)
{
}

SxImageRgbaFloat::~SxImageRgbaFloat()
{
    if (ownsBuffer)
        corvane::pixelbuffer::release (data);
}

SxImageRgbaFloat* SxImageRgbaFloat::create (int w, int h) noexcept
{
    Pixel* buffer = nullptr;

    if (corvane::pixelbuffer::allocate (w, h, maxFloatPixels, buffer) != corvane::pixelbuffer::Result::ok)
        return nullptr;

    // The default constructor leaves an empty picture that owns nothing, so the buffer must be
    // released by hand if this allocation fails. From the ownsBuffer assignment below, the
    // destructor takes care of it.
    auto* picture = new (std::nothrow) SxImageRgbaFloat();

    if (picture == nullptr)
    {
        corvane::pixelbuffer::release (buffer);
        return nullptr;
    }

    picture->data = buffer;
    picture->width = w;
    picture->height = h;
    picture->ownsBuffer = true;
    return picture;
}

SxImageRgbaFloat::Pixel SxImageRgbaFloat::getPixel (int x, int y) const noexcept
{
    // The pixel starts as four zeros and stays so when the position is outside.
    Pixel p;
    getPixelIfInside (p, x, y);
    return p;
}

void SxImageRgbaFloat::getPixelIfInside (Pixel& out, int x, int y) const noexcept
{
    if (data != nullptr && x >= 0 && y >= 0 && x < width && y < height)
        out = data[(std::size_t) y * (std::size_t) width + (std::size_t) x];
}

// The caller must make sure that a buffer exists and that x and y lie inside it.
void SxImageRgbaFloat::setPixel (float p0, float p1, float p2, float p3, int x, int y) noexcept
{
    data[(std::size_t) y * (std::size_t) width + (std::size_t) x] = Pixel { { p0, p1, p2, p3 } };
}

SxImageRgbaFloat* SxImageRgbaFloat::clone() const
{
    return new SxImageRgbaFloat (this);
}

void SxImageRgbaFloat::copyFrom (const SxImageRgbaFloat* other) noexcept
{
    if (other == nullptr || other == this || data == nullptr || other->data == nullptr)
        return;

    if (other->width == width && other->height == height)
    {
        std::memcpy (data, other->data, (std::size_t) width * (std::size_t) height * sizeof (Pixel));
        return;
    }

    // Sizes differ, so only the shared top-left part is copied, row by row because the strides may
    // differ; pixels beyond it stay unchanged.
    const auto w = std::min (width, other->width);
    const auto h = std::min (height, other->height);

    for (int y = 0; y < h; ++y)
        std::memcpy (getLinePointer (y), other->getLinePointer (y), (std::size_t) w * sizeof (Pixel));
}

void SxImageRgbaFloat::clear() noexcept
{
    // All-zero bytes read back as 0.0f in every component.
    if (data != nullptr)
        std::memset (static_cast<void*> (data), 0, (std::size_t) width * (std::size_t) height * sizeof (Pixel));
}

void SxImageRgbaFloat::copyRect (const SxImageRgbaFloat* src, SxPixelRect sourceRect, int destX, int destY) noexcept
{
    if (src == nullptr || src->data == nullptr || data == nullptr)
        return;

    // Visited columns trunc(left) .. right and rows trunc(top) .. bottom of the source.
    auto sx0 = (int) std::max (sourceRect.left, -1.0f);
    auto sy0 = (int) std::max (sourceRect.top, -1.0f);
    // The right and bottom edges are inclusive, so right = 9.5 still visits column 9. The cap at
    // the source's width can give one column too many, which the count below removes.
    const auto sx1 = (int) std::floor (std::min (sourceRect.right, (float) src->width));
    const auto sy1 = (int) std::floor (std::min (sourceRect.bottom, (float) src->height));

    auto x0 = sx0, y0 = sy0;
    auto dx = destX, dy = destY;

    // Keep every copied position inside both pictures.
    const auto skipX = std::max ({ 0, -x0, -dx });
    // Source and destination starts advance together, so pixels stay paired: y0 = 0 with dy = -3
    // skips 3 rows and continues with y0 = 3, dy = 0.
    const auto skipY = std::max ({ 0, -y0, -dy });
    x0 += skipX;
    dx += skipX;
    y0 += skipY;
    dy += skipY;

    // The + 1 counts the inclusive edge. With a source 10 wide, x0 = 0 and sx1 = 10, the first
    // term gives 11 and the second limits it to 10.
    const auto count = std::min ({ sx1 - x0 + 1, src->width - x0, width - dx });
    const auto rows = std::min ({ sy1 - y0 + 1, src->height - y0, height - dy });

    // Reached for empty or inverted rectangles and for those wholly outside either picture.
    if (count <= 0 || rows <= 0)
        return;

    // memmove, because src may be this picture and the two spans of a row can then overlap.
    for (int r = 0; r < rows; ++r)
        std::memmove (getLinePointer (dy + r) + dx, src->getLinePointer (y0 + r) + x0, (std::size_t) count * sizeof (Pixel));
}

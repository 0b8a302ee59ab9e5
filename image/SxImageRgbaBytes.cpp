/*
 * Creates, copies, compares and frees colour pictures and reads single pixels with bounds checks.
 * Sized construction and create() get their buffer from corvane::pixelbuffer and set ownsBuffer; a
 * wrapped buffer leaves the flag false, so freeBuffer() does not release it. The constructors here
 * take a fresh id, which also names the swap file that the destructor removes. Buffers change
 * hands through swapContentsWith() and takeOver(), which leave ids where they are.
 */
#include "image/SxImageRgbaBytes.h"

#include "image/ParallelRows.h"
#include "image/PixelBuffer.h"

#include <atomic>
#include <cstring>
#include <utility>

namespace
{
std::atomic<int> nextPictureId { 1 };

// Ids run "1", "2", "3" within one run of the program. Relaxed order is enough, since only the
// uniqueness of the number matters.
juce::String takeNextId()
{
    return juce::String (nextPictureId.fetch_add (1, std::memory_order_relaxed));
}

} // namespace

SxImageRgbaBytes::SxImageRgbaBytes() noexcept
    : id (takeNextId())
{
}

SxImageRgbaBytes::SxImageRgbaBytes (int w, int h)
    : data (corvane::pixelbuffer::allocateOrThrow<SxRgbaPixel> (w, h, maxPixelCount)),
      width (w),
      height (h),
      ownsBuffer (true),
      id (takeNextId())
{
}

// A null buffer forces the size to 0 x 0, and negative sides become 0.
SxImageRgbaBytes::SxImageRgbaBytes (int w, int h, SxRgbaPixel* externalData) noexcept
    : data (externalData),
      width (externalData != nullptr ? juce::jmax (0, w) : 0),
      height (externalData != nullptr ? juce::jmax (0, h) : 0),
      id (takeNextId())
{
}

SxImageRgbaBytes::SxImageRgbaBytes (const SxImageRgbaBytes* other)
    : SxImageRgbaBytes (other != nullptr ? other->width : 0, other != nullptr ? other->height : 0)
{
    copyFrom (other);
}

// The copy gets its own buffer and id and starts with swappedOut false, so destroying it leaves
// the source's swap file alone.
SxImageRgbaBytes::SxImageRgbaBytes (const SxImageRgbaBytes& other)
    : SxSmartPtr (other),
      data (corvane::pixelbuffer::allocateOrThrow<SxRgbaPixel> (other.width, other.height, maxPixelCount)),
      width (other.width),
      height (other.height),
      ownsBuffer (true),
      id (takeNextId())
{
    copyFrom (&other);
}

SxImageRgbaBytes::~SxImageRgbaBytes()
{
    freeBuffer();

    // The flag can still be set after the pixels were read back, so the file goes whether or not
    // they are in memory. An empty id would name ".tmp", which no single picture owns.
    if (swappedOut && id.isNotEmpty())
        getSwapFile().deleteFile();
}

SxImageRgbaBytes* SxImageRgbaBytes::create (int w, int h) noexcept
{
    SxRgbaPixel* buffer = nullptr;

    if (corvane::pixelbuffer::allocate (w, h, maxPixelCount, buffer) != corvane::pixelbuffer::Result::ok)
        return nullptr;

    auto* picture = new (std::nothrow) SxImageRgbaBytes (w, h, buffer);

    if (picture == nullptr)
    {
        // No picture exists yet to own the buffer, so it has to be released by hand.
        corvane::pixelbuffer::release (buffer);
        return nullptr;
    }

    // The wrapping constructor drops the size of a null buffer; an empty size keeps its own.
    picture->width = w;
    picture->height = h;
    picture->ownsBuffer = true;
    return picture;
}

void SxImageRgbaBytes::freeBuffer() noexcept
{
    if (ownsBuffer)
        corvane::pixelbuffer::release (data);

    // Width and height stay as they were; the null pointer alone makes isEmpty() true.
    data = nullptr;
}

void SxImageRgbaBytes::swapContentsWith (SxImageRgbaBytes& other) noexcept
{
    std::swap (data, other.data);
    std::swap (width, other.width);
    std::swap (height, other.height);
    std::swap (ownsBuffer, other.ownsBuffer);
}

// After the exchange the replacement holds the old buffer, which is released here if it was owned.
// This picture keeps its id and swappedOut flag.
void SxImageRgbaBytes::takeOver (SxImageRgbaBytes& replacement) noexcept
{
    swapContentsWith (replacement);
    replacement.freeBuffer();
    replacement.width = replacement.height = 0;
}

SxImageRgbaBytes* SxImageRgbaBytes::clone() const
{
    return new SxImageRgbaBytes (this);
}

bool SxImageRgbaBytes::equals (const SxImageRgbaBytes* other) const noexcept
{
    if (other == nullptr || other->width != width || other->height != height)
        return false;

    // Two pictures of equal size without pixels count as equal, so memcmp never sees a null
    // buffer.
    if (isEmpty() || other->isEmpty())
        return isEmpty() == other->isEmpty();

    return std::memcmp (data, other->data, getNumPixels() * sizeof (SxRgbaPixel)) == 0;
}

SxRgbaPixel SxImageRgbaBytes::getPixel (int x, int y) const noexcept
{
    if (data == nullptr || x < 0 || y < 0 || x >= width || y >= height)
        return {};

    return data[(std::size_t) y * (std::size_t) width + (std::size_t) x];
}

void SxImageRgbaBytes::getPixelIfInside (SxRgbaPixel& out, int x, int y) const noexcept
{
    // Outside the picture out keeps its value, whereas getPixel returns a default pixel.
    if (data != nullptr && x >= 0 && y >= 0 && x < width && y < height)
        out = data[(std::size_t) y * (std::size_t) width + (std::size_t) x];
}

void SxImageRgbaBytes::copyFrom (const SxImageRgbaBytes* other)
{
    if (other == nullptr || other == this || isEmpty() || other->isEmpty())
        return;

    // Copying 100 x 50 into 80 x 60 moves 80 x 50 pixels; the remaining 10 rows keep their values
    // and neither picture is resized.
    const auto w = juce::jmin (width, other->width);
    const auto h = juce::jmin (height, other->height);
    const auto rowBytes = (std::size_t) w * sizeof (SxRgbaPixel);

    // In row bands on every core: a large copy is memory-bound, and the first write to a
    // fresh buffer takes its page faults on all cores too.
    corvane::parallelRows (h, w, [&] (int first, int end)
                           {
                               // With equal widths the rows of a band lie back to back in both
                               // buffers, so rows 10 to 19 go in one memcpy. Otherwise the strides
                               // differ and each row is copied separately.
                               if (other->width == width && width == w)
                                   std::memcpy (getLinePointer (first), other->getLinePointer (first), rowBytes * (std::size_t) (end - first));
                               else
                                   for (int y = first; y < end; ++y)
                                       std::memcpy (getLinePointer (y), other->getLinePointer (y), rowBytes); });
}

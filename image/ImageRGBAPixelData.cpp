/*
 * Lends SxImageRgbaBytes pictures to JUCE as image storage in two ways: through a converted copy
 * of the pixels, or directly over the picture's own buffer. Both describe their memory through
 * fillBitmap as tightly packed rows of four bytes per pixel, and both draw with JUCE's software
 * renderer. Neither class keeps the picture alive.
 */
#include "image/ImageRGBAPixelData.h"

#include "image/ConversionRows.h"
#include "image/ParallelRows.h"

#include <cstring>

namespace
{
std::size_t bufferBytes (int width, int height)
{
    // At least one row, so an image of zero height still has a valid pointer.
    return (std::size_t) juce::jmax (height, 1) * (std::size_t) width * 4;
}

// Points the bitmap at pixel (x, y); size counts the bytes from there to the end of the buffer.
// With a stride of 40, x = 2 and y = 3 give offset 128.
void fillBitmap (juce::Image::BitmapData& bitmap, std::uint8_t* base, int x, int y, int lineStride, int height)
{
    const auto offset = (std::size_t) y * (std::size_t) lineStride + (std::size_t) x * 4;
    bitmap.data = base + offset;
    bitmap.size = (std::size_t) height * (std::size_t) lineStride - offset;
    bitmap.pixelFormat = juce::Image::ARGB;
    bitmap.lineStride = lineStride;
    bitmap.pixelStride = 4;
}

} // namespace

ImageRGBAPixelData::ImageRGBAPixelData (const SxImageRgbaBytes* picture)
    : juce::ImagePixelData (juce::Image::ARGB, picture != nullptr ? picture->getWidth() : 0, picture != nullptr ? picture->getHeight() : 0),
      lineStride (width * 4),
      pixels (new std::uint8_t[bufferBytes (width, height)]),
      source (picture)
{
    // A missing or empty picture has nothing to convert; zeros give the buffer defined contents.
    if (source == nullptr || source->isEmpty())
    {
        std::memset (pixels.get(), 0, bufferBytes (width, height));
        return;
    }

    // Each call writes only rows first to end - 1, so separate bands can run side by side without
    // a lock.
    corvane::parallelRows (height, width, [this] (int first, int end)
                           {
        for (int y = first; y < end; ++y)
            corvane::rows::toFrameworkRow (source->getLinePointer (y), pixels.get() + (std::size_t) y * (std::size_t) lineStride, width); });
}

std::unique_ptr<juce::LowLevelGraphicsContext> ImageRGBAPixelData::createLowLevelContext()
{
    // The image made here holds a reference to this object, so the object must live on the heap
    // under a Ptr.
    return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (juce::ImagePixelData::Ptr (this)));
}

juce::ImagePixelData::Ptr ImageRGBAPixelData::clone()
{
    // The picture's current pixels, not what was drawn into this copy since.
    auto* copy = new ImageRGBAPixelData (source);
    copy->userData = userData;
    return juce::ImagePixelData::Ptr (copy);
}

std::unique_ptr<juce::ImageType> ImageRGBAPixelData::createType() const
{
    return std::make_unique<juce::SoftwareImageType>();
}

void ImageRGBAPixelData::initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y, juce::Image::BitmapData::ReadWriteMode)
{
    fillBitmap (bitmap, pixels.get(), x, y, lineStride, height);
}

//==============================================================================
ImageRGBAPixelDataNoCopy::ImageRGBAPixelDataNoCopy (SxImageRgbaBytes* picture)
    : juce::ImagePixelData (juce::Image::ARGB, picture->getWidth(), picture->getHeight()),
      lineStride (width * 4),
      source (picture)
{
}

std::unique_ptr<juce::LowLevelGraphicsContext> ImageRGBAPixelDataNoCopy::createLowLevelContext()
{
    return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (juce::ImagePixelData::Ptr (this)));
}

juce::ImagePixelData::Ptr ImageRGBAPixelDataNoCopy::clone()
{
    return juce::ImagePixelData::Ptr (new ImageRGBAPixelDataNoCopy (source));
}

std::unique_ptr<juce::ImageType> ImageRGBAPixelDataNoCopy::createType() const
{
    return std::make_unique<juce::SoftwareImageType>();
}

void ImageRGBAPixelDataNoCopy::initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y, juce::Image::BitmapData::ReadWriteMode)
{
    // The buffer is asked for on each call, but width, height and stride were fixed at
    // construction, so the picture must keep its size.
    fillBitmap (bitmap, reinterpret_cast<std::uint8_t*> (source->getData()), x, y, lineStride, height);
}

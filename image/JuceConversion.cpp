/*
 * Moves pixels between framework images and the two picture types, one with four bytes a pixel and
 * one with a single grey byte, and rearranges the four-byte pixels in place. Whole-image reads,
 * region writes and the in-place passes all split their work by rows through parallelRows, which
 * suits them because no row depends on another. Region calls first clamp the asked area to what
 * both sides share. The in-place passes change the meaning of the bytes without recording it, so
 * callers must know which form a picture is in before running the next one.
 */
#include "image/ConversionRows.h"
#include "image/ImageRGBAPixelData.h"
#include "image/ParallelRows.h"
#include "image/RowSpan.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"

#include <utility>

namespace
{
using corvane::parallelRows;
namespace rows = corvane::rows;

// The framework image's pixels read row by row into the picture.
void convertFromFramework (const juce::Image& image, SxImageRgbaBytes& picture)
{
    // An invalid image or an empty picture has no rows to open, so the picture is left as it was
    // built.
    if (! image.isValid() || picture.isEmpty())
        return;

    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readOnly);
    // The smaller of both sizes bounds the loops, so neither buffer is read or written beyond its
    // own rows and columns.
    const auto w = juce::jmin (bitmap.width, picture.getWidth());
    const auto h = juce::jmin (bitmap.height, picture.getHeight());
    const auto format = bitmap.pixelFormat;

    if (format != juce::Image::ARGB && format != juce::Image::RGB && format != juce::Image::SingleChannel)
        return; // unknown layouts stay transparent black

    // Capturing by reference is sound here because parallelRows returns only when every band is
    // done, while the bitmap is still open.
    parallelRows (h, w, [&] (int first, int end)
                  {
        for (int y = first; y < end; ++y)
        {
            const auto* src = bitmap.getLinePointer (y);
            auto* dst = picture.getLinePointer (y);

            if (format == juce::Image::ARGB)
                rows::fromFrameworkRow (src, bitmap.pixelStride, dst, w);
            else if (format == juce::Image::RGB)
                rows::fromFrameworkRgbRow (src, bitmap.pixelStride, dst, w);
            else
                rows::fromFrameworkGreyRow (src, bitmap.pixelStride, dst, w);
        } });
}

// Applies a per-byte-quad function to every pixel of a picture, rows in parallel.
template <typename Fn>
void forEachPixel (SxImageRgbaBytes& picture, Fn&& fn)
{
    if (picture.isEmpty())
        return;

    // The row width also tells parallelRows how much work there is: 300 by 200 gives 60000 pixels,
    // below its limit of 65536, and stays on the calling thread.
    const auto w = picture.getWidth();
    parallelRows (picture.getHeight(), w, [&] (int first, int end)
                  {
        for (int y = first; y < end; ++y)
        {
            auto* p = reinterpret_cast<std::uint8_t*> (picture.getLinePointer (y));

            for (int x = 0, xEnd = w; x < xEnd; ++x, p += 4)
                fn (p);
        } });
}

// A region argument clamped to the picture; all zero means the whole picture.
corvane::span::Area clampedRegion (SxPixelRect region, int width, int height)
{
    // The bounds are the last valid column and row, not the sizes, since a region's right and
    // bottom edges belong to it: a width of 640 clamps to 639.
    corvane::clampRectToBounds (&region, 0.0f, 0.0f, (float) width - 1.0f, (float) height - 1.0f);
    return corvane::span::visit (&region, width, height);
}

// Hands each row of a region (kept inside both pictures) of an ARGB framework image to
// writeRow (source row, first column, column count, destination, pixel stride), on the
// row pool; the image is told of the change when asked.
template <typename WriteRow>
void writeRegionToJuceImage (juce::Image& target, SxPixelRect region, bool notify, bool sourceEmpty, int width, int height, WriteRow&& writeRow)
{
    if (! target.isValid())
        return;

    // Another pixel format or an empty source skips the writing but not the message below.
    if (! sourceEmpty && target.getFormat() == juce::Image::ARGB)
    {
        const auto area = clampedRegion (region, juce::jmin (width, target.getWidth()), juce::jmin (height, target.getHeight()));

        if (! area.isEmpty())
        {
            const auto left = area.columns.first, count = area.columns.size();
            // Only the region is opened, so bitmap row 0 is picture row area.rows.first. The
            // bitmap ends with this block, before anyone is told of the change.
            const juce::Image::BitmapData bitmap (target, left, area.rows.first, count, area.rows.size(), juce::Image::BitmapData::readWrite);

            parallelRows (bitmap.height, count, [&] (int first, int end)
                          {
                for (int r = first; r < end; ++r)
                    writeRow (area.rows.first + r, left, count, bitmap.getLinePointer (r), bitmap.pixelStride); });
        }
    }

    if (notify)
        target.getPixelData()->sendDataChangeMessage();
}

} // namespace

// The size is taken from the image first and the pixels follow. A null image has sides of 0, so it
// ends as an empty picture.
SxImageRgbaBytes::SxImageRgbaBytes (const juce::Image& image)
    : SxImageRgbaBytes (image.getWidth(), image.getHeight())
{
    convertFromFramework (image, *this);
}

// An empty picture answers a null image. Otherwise the new image is built on pixel data made from
// this picture, whose own bytes stay unchanged.
void SxImageRgbaBytes::toJuceImage (juce::Image& out) const
{
    if (isEmpty())
    {
        out = {};
        return;
    }

    out = juce::Image (juce::ImagePixelData::Ptr (new ImageRGBAPixelData (this)));
}

// Converts the picture's own rows to the framework's byte form and wraps them without a copy.
// Afterwards the picture no longer holds its usual form, so a second call would convert bytes that
// are already converted.
void SxImageRgbaBytes::toJuceImageSharingPixels (juce::Image& out)
{
    if (isEmpty())
    {
        out = {};
        return;
    }

    parallelRows (height, width, [this] (int first, int end)
                  {
        for (int y = first; y < end; ++y)
            rows::toFrameworkRow (getLinePointer (y), reinterpret_cast<std::uint8_t*> (getLinePointer (y)), width); });

    out = juce::Image (juce::ImagePixelData::Ptr (new ImageRGBAPixelDataNoCopy (this)));
}

void SxImageRgbaBytes::writeToJuceImage (juce::Image& target, SxPixelRect region, bool notify) const
{
    // The row writer ignores the pixel stride and fills the pixels back to back, which fits the
    // ARGB format that writeRegionToJuceImage insists on.
    writeRegionToJuceImage (target, region, notify, isEmpty(), width, height, [this] (int row, int left, int count, juce::uint8* dst, int)
                            { rows::toFrameworkRowRounded (getLinePointer (row) + left, dst, count); });
}

// Pixels outside the region keep their values, and a source that is not ARGB changes nothing.
void SxImageRgbaBytes::readFromJuceImage (const juce::Image& source, SxPixelRect region)
{
    if (isEmpty() || ! source.isValid() || source.getFormat() != juce::Image::ARGB)
        return;

    const auto area = clampedRegion (region, juce::jmin (width, source.getWidth()), juce::jmin (height, source.getHeight()));

    if (area.isEmpty())
        return;

    const auto left = area.columns.first, count = area.columns.size();
    // Bitmap rows count from the region's top while picture rows count from the picture's, hence
    // the added area.rows.first below.
    const juce::Image::BitmapData bitmap (source, left, area.rows.first, count, area.rows.size());

    parallelRows (bitmap.height, count, [&] (int first, int end)
                  {
        for (int r = first; r < end; ++r)
            rows::fromFrameworkRow (bitmap.getLinePointer (r), bitmap.pixelStride, getLinePointer (area.rows.first + r) + left, count); });
}

// Alpha is byte 0 and stays as it is. It picks a run of 256 table entries and the colour byte
// picks one in it: alpha 128 with colour 200 reads entry 128 * 256 + 200 = 32968.
void SxImageRgbaBytes::premultiplyInPlace()
{
    const auto* table = rows::premultiplyTable();
    forEachPixel (*this, [table] (std::uint8_t* p)
                  {
        const auto* t = table + p[0] * 256;
        p[1] = t[p[1]];
        p[2] = t[p[2]];
        p[3] = t[p[3]]; });
}

void SxImageRgbaBytes::unpremultiplyInPlace()
{
    const auto* table = rows::unpremultiplyTable();
    forEachPixel (*this, [table] (std::uint8_t* p)
                  {
        // With zero alpha there is no colour to recover, so the pixel becomes all zero without a
        // look at the table.
        if (p[0] == 0)
        {
            p[1] = p[2] = p[3] = 0;
            return;
        }

        const auto* t = table + p[0] * 256;
        p[1] = t[p[1]];
        p[2] = t[p[2]];
        p[3] = t[p[3]]; });
}

void SxImageRgbaBytes::unpremultiplyReverseChannels()
{
    const auto* table = rows::unpremultiplyTable();
    forEachPixel (*this, [table] (std::uint8_t* p)
                  {
        if (p[0] == 0)
        {
            p[1] = p[2] = p[3] = 0;
            return;
        }

        const auto* t = table + p[0] * 256;
        // All three results are looked up before any is stored, because bytes 1 and 3 trade places
        // and the first store would destroy an input.
        const auto c1 = t[p[1]], c2 = t[p[2]], c3 = t[p[3]];
        p[1] = c3;
        p[2] = c2;
        p[3] = c1; });
}

void SxImageRgbaBytes::convertArgbToRgba()
{
    forEachPixel (*this, [] (std::uint8_t* p)
                  {
        // Alpha is saved before the shift overwrites it: 255, 10, 20, 30 becomes 10, 20, 30, 255.
        const auto a = p[0];
        p[0] = p[1];
        p[1] = p[2];
        p[2] = p[3];
        p[3] = a; });
}

void SxImageRgbaBytes::convertRgbaToArgb()
{
    forEachPixel (*this, [] (std::uint8_t* p)
                  {
        // The shift runs from the back, as copying from the front would spread byte 0 over the
        // whole pixel: 10, 20, 30, 255 becomes 255, 10, 20, 30.
        const auto a = p[3];
        p[3] = p[2];
        p[2] = p[1];
        p[1] = p[0];
        p[0] = a; });
}

//==============================================================================
SxImageAlphaByte::SxImageAlphaByte (const juce::Image& image)
    : SxImageAlphaByte (image.getWidth(), image.getHeight())
{
    if (! image.isValid() || isEmpty())
        return;

    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readOnly);
    const auto format = bitmap.pixelFormat;
    const auto stride = bitmap.pixelStride;

    if (format != juce::Image::ARGB && format != juce::Image::RGB && format != juce::Image::SingleChannel)
        return;

    parallelRows (height, width, [&] (int first, int end)
                  {
        for (int y = first; y < end; ++y)
        {
            const auto* src = bitmap.getLinePointer (y);
            auto* dst = getLinePointer (y);

            for (int x = 0, xEnd = width; x < xEnd; ++x, src += stride)
            {
                // Single-channel bytes are copied, and fully transparent pixels give 0 whatever
                // their colour. The format is tested before src[3] is read, since an RGB pixel has
                // no fourth byte. The mean is cut, not rounded: 10, 20 and 31 give 61 / 3 = 20.
                if (format == juce::Image::SingleChannel)
                    dst[x] = src[0];
                else if (format == juce::Image::ARGB && src[3] == 0)
                    dst[x] = 0;
                else // the stored bytes as they are, premultiplied or not
                    dst[x] = (std::uint8_t) ((src[0] + src[1] + src[2]) / 3);
            }
        } });
}

void SxImageAlphaByte::toJuceImage (juce::Image& out) const
{
    if (isEmpty())
    {
        out = {};
        return;
    }

    // The new image is not cleared, because the all-zero region below makes the write cover every
    // pixel.
    juce::Image image (juce::Image::ARGB, width, height, false);
    writeToJuceImage (image, {}, false);
    out = std::move (image);
}

void SxImageAlphaByte::writeToJuceImage (juce::Image& target, SxPixelRect region, bool notify) const
{
    writeRegionToJuceImage (target, region, notify, isEmpty(), width, height, [this] (int row, int left, int count, juce::uint8* dst, int step)
                            {
        const auto* src = getLinePointer (row) + left;

        for (int x = 0; x < count; ++x, dst += step)
        {
            // Equal colour bytes with full alpha read the same premultiplied or not: a mask byte
            // of 77 becomes 77, 77, 77, 255.
            dst[0] = dst[1] = dst[2] = src[x];
            dst[3] = 255;
        } });
}

/*
 * Loads picture files into new pictures, makes thumbnails, and reads sizes and resolutions.
 * loadImageFile sends TIFF names to the TIFF reader, decodes JPEG data straight into picture rows,
 * and takes other formats through a framework image. It then turns the pixels as EXIF asks and
 * fills the caller's info. Failure reasons travel beside the return values: they are noted during
 * decoding and collected by takeDecodeFailure, so each load clears the old one first. Thumbnails
 * take a separate path that ends in a box average and answers a null image on failure.
 */
#include "PictureLoading.h"

#include "framework_changes/ImageFormatThreads.h"
#include "framework_changes/ImageFormats.h"
#include "framework_changes/JpegDataChecks.h"
#include "image/TiffReading.h"
#include "platform/FileMoves.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace corvane
{
namespace
{
    // The caller tries the general loader only after notJpeg; failed ends the load, so broken JPEG
    // data is not decoded a second time.
    enum class JpegLoad
    {
        notJpeg,
        failed,
        loaded
    };

    // A file that is a JPEG by its first bytes (as the format list tells it) decoded
    // straight into the picture's rows, without the framework image and its
    // conversion pass between.
    JpegLoad loadJpegFile (const juce::File& file, Retained<SxImageRgbaBytes>& picture, juce::NamedValueSet& properties)
    {
        {
            // The block closes this stream before the whole file is read below.
            juce::FileInputStream in (file);
            if (! in.openedOk() || ! JPEGImageFormat().canUnderstand (in))
                return JpegLoad::notJpeg;
        }

        juce::MemoryBlock bytes;
        if (! file.loadFileAsData (bytes))
            return JpegLoad::failed;

        // The decoder calls this with the picture's sides and writes into the memory it gets; null
        // tells it there is none. The picture stays owned by the caller's variable throughout.
        const auto allocate = [&picture] (int width, int height) -> uint8_t*
        {
            picture.reset (SxImageRgbaBytes::create (width, height));
            return picture != nullptr ? reinterpret_cast<uint8_t*> (picture->getData()) : nullptr;
        };

        if (! JPEGImageFormat::decodeArgb (bytes.getData(), bytes.getSize(), allocate, properties))
        {
            // Decoding may have stopped halfway, so the partly filled picture is dropped.
            picture = nullptr;
            return JpegLoad::failed;
        }
        return JpegLoad::loaded;
    }

    // A box average of an RGB or (premultiplied) ARGB framework image to smaller sides.
    juce::Image shrunkImage (const juce::Image& source, int width, int height)
    {
        auto result = createImage (source.getFormat(), width, height, false);
        if (result.isNull())
            return {};

        const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
        const auto channels = (size_t) in.pixelStride;
        // The loops below use one channel count for both images, so their pixel strides must
        // agree.
        if (channels != (size_t) out.pixelStride || channels > 4)
            return {};

        // Box borders, one more than there are columns: 10 source columns shrunk to 4 give 0, 2,
        // 5, 7, 10, so every source column falls in exactly one box. The target sides must not
        // exceed the source's, or a box would be empty and its count zero in the division below.
        std::vector<int> firstColumn ((size_t) width + 1);
        for (int x = 0; x <= width; ++x)
            firstColumn[(size_t) x] = (int) ((int64_t) x * in.width / width);

        std::vector<uint64_t> sums ((size_t) width * channels);
        for (int y = 0; y < height; ++y)
        {
            const int y0 = (int) ((int64_t) y * in.height / height), y1 = (int) ((int64_t) (y + 1) * in.height / height);
            std::fill (sums.begin(), sums.end(), uint64_t (0));
            for (int sy = y0; sy < y1; ++sy)
            {
                const uint8_t* row = in.getLinePointer (sy);
                uint64_t* sum = sums.data();
                for (int x = 0; x < width; ++x, sum += channels)
                    for (int sx = firstColumn[(size_t) x]; sx < firstColumn[(size_t) x + 1]; ++sx)
                        for (size_t c = 0; c < channels; ++c)
                            sum[c] += row[(size_t) sx * channels + c];
            }

            uint8_t* target = out.getLinePointer (y);
            const uint64_t* sum = sums.data();
            for (int x = 0; x < width; ++x, sum += channels, target += channels)
            {
                // Half the count is added to round to the nearest value: a sum of 43 over 4 pixels
                // gives (43 + 2) / 4 = 11.
                const auto count = (uint64_t) (y1 - y0) * (uint64_t) (firstColumn[(size_t) x + 1] - firstColumn[(size_t) x]);
                for (size_t c = 0; c < channels; ++c)
                    target[c] = (uint8_t) ((sum[c] + count / 2) / count);
            }
        }
        return result;
    }

    bool nameEndsWith (const juce::File& file, std::initializer_list<const char*> endings)
    {
        // Only the name is compared, regardless of case. The endings passed in carry no dot, so a
        // file called "scantif" matches "tif" too.
        const auto name = file.getFileName();
        for (auto* ending : endings)
            if (name.endsWithIgnoreCase (ending))
                return true;
        return false;
    }
} // namespace

//==============================================================================
bool hasPictureFileEnding (const juce::String& path)
{
    for (const auto* ending : { "JPG", "PNG", "JPEG", "TIF", "TIFF" })
        if (path.endsWithIgnoreCase (ending))
            return true;

    return false;
}

bool anyHasPictureFileEnding (const juce::StringArray& paths)
{
    for (const auto& path : paths)
        if (hasPictureFileEnding (path))
            return true;

    return false;
}

JpegFramePeek peekJpegFrame (const juce::File& file)
{
    if (! platform::isRegularFile (file))
        return {};

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};

    // Only the first 256 KB are searched; a frame header further in gives the empty result, as if
    // there were none.
    juce::MemoryBlock head;
    in.readIntoMemoryBlock (head, 256 * 1024);
    return peekJpegFrame (head.getData(), head.getSize());
}

JpegFramePeek peekJpegFrame (const void* data, size_t size)
{
    const auto* b = static_cast<const std::uint8_t*> (data);
    if (b == nullptr || size < 4 || b[0] != 0xff || b[1] != 0xd8)
        return {};

    // Marker segments up to the first frame header (SOF0..SOF15 but DHT, JPG and DAC).
    for (size_t at = 2; at + 4 <= size;)
    {
        // A segment has to start with 0xff; anything else means the walk has lost its place.
        if (b[at] != 0xff)
            return {};
        const int marker = b[at + 1];
        if (marker == 0xff)
        {
            ++at; // fill byte
            continue;
        }
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
        {
            at += 2; // no length follows these
            continue;
        }

        // The length is stored high byte first and counts its own two bytes, so less than 2 cannot
        // be right.
        const size_t length = ((size_t) b[at + 2] << 8) | b[at + 3];
        if (length < 2)
            return {};

        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc)
        {
            // The fixed part of a frame header ends with the component count at offset 9, so ten
            // bytes must be present. The length leaves out the two marker bytes, hence 8.
            if (length < 8 || at + 10 > size)
                return {};

            JpegFramePeek frame;
            // Height is stored before width, while the point takes width first. Bytes 0x04 and
            // 0x38 make 1080.
            frame.size = { (b[at + 7] << 8) | b[at + 8], (b[at + 5] << 8) | b[at + 6] };

            // SOF9 and up are arithmetic-coded.
            const size_t components = b[at + 9];
            // Each component takes three bytes after the count, so three components need a length
            // of at least 17 and 19 bytes from the marker on. If this test fails, the size is
            // still answered and only the smallest file size keeps its default.
            if (marker < 0xc9 && components >= 1 && components <= 4 && length >= 8 + 3 * components && at + 10 + 3 * components <= size)
            {
                JpegSampling sampling[4];
                // One byte holds both sampling factors, horizontal in the high half and vertical
                // in the low: 0x22 gives 2 and 2.
                for (size_t c = 0; c < components; ++c)
                    sampling[c] = { b[at + 11 + 3 * c] >> 4, b[at + 11 + 3 * c] & 15 };
                frame.smallestFileBytes = smallestHuffmanJpegBytes (frame.size.x, frame.size.y, std::span (sampling, components));
            }
            return frame;
        }

        // Scan data or the end of the picture came before any frame header, so no size can follow.
        if (marker == 0xda || marker == 0xd9)
            return {};
        // Skips the two marker bytes and the counted length: a segment at 2 with length 16 leads
        // to 20.
        at += 2 + length;
    }

    return {};
}

juce::Point<int> peekJpegPictureSize (const juce::File& file)
{
    return peekJpegFrame (file).size;
}

//==============================================================================
SxImageRgbaBytes* loadImageFile (const juce::File& file, LoadedPictureInfo* info)
{
    // A picture the user opens: its render must fit in the memory too.
    const ScopedPictureOpening opening;

    try
    {
        // The answer is dropped: this clears what an earlier load may have left, so a failure read
        // later belongs to this file.
        takeDecodeFailure();
        const auto failed = [info]() -> SxImageRgbaBytes*
        {
            // Taken even when the caller passes no info, so the reason does not linger.
            const auto failure = takeDecodeFailure();
            if (info != nullptr)
                info->failure = failure;
            return nullptr;
        };

        const bool isTiff = nameEndsWith (file, { "tif", "tiff" });
        if (info != nullptr)
            info->isTiff = isTiff;

        // Opening a pipe or a device would wait for its other end.
        if (! platform::isRegularFile (file))
            return nullptr;

        if (isTiff)
        {
            // The TIFF reader gets the info itself; the filling at the end of this method is not
            // reached for TIFF files.
            auto* picture = loadTiff (file, info);
            return picture != nullptr ? picture : failed();
        }

        Retained<SxImageRgbaBytes> picture;
        juce::NamedValueSet properties;
        const auto jpeg = loadJpegFile (file, picture, properties);
        if (jpeg == JpegLoad::failed)
            return failed();

        if (jpeg == JpegLoad::notJpeg)
        {
            const auto image = loadImage (file);
            if (image.isNull())
                return failed();

            picture.reset (new SxImageRgbaBytes (image));
            properties = *image.getProperties();
        }
        int applied = 0;

        ExifReader reader;
        // EXIF is read by the file's name, although the decoder was chosen by its contents. JPEG
        // data under another ending is therefore loaded without being turned.
        const bool isJpegName = nameEndsWith (file, { "jpg", "jpeg" });
        if (isJpegName)
        {
            reader.readJpegFile (file, ExifReader::metadataOnly);
            const int orientation = reader.getInfo().orientation;
            // 1 means the picture is already upright, and values outside 1 to 8 have no meaning,
            // so both leave the pixels alone.
            if (orientation >= 2 && orientation <= 8)
            {
                Retained<SxImageRgbaBytes> turned (createOrientedImage (*picture, orientation));
                if (turned == nullptr)
                {
                    noteAllocationFailure();
                    return failed();
                }
                picture = std::move (turned);
                applied = orientation;
                // The pixels are upright now, so the kept markers must say so too; otherwise a
                // file saved with them would be turned again on loading.
                resetExifOrientationInMarkers (properties);
            }
        }

        // Filled only on success. The EXIF values are those read from the file, so the orientation
        // there still shows the original one, and appliedOrientation tells what was done to the
        // pixels.
        if (info != nullptr)
        {
            info->properties = std::move (properties);
            info->exifRead = isJpegName;
            info->exif = reader.getInfo();
            info->appliedOrientation = applied;
        }
        return picture.release();
    }
    catch (const std::bad_alloc&)
    {
        // Any allocation that threw above ends here and is reported like a decoder's own shortage
        // of memory.
        noteAllocationFailure();
        const auto failure = takeDecodeFailure();
        if (info != nullptr)
            info->failure = failure;
        return nullptr;
    }
}

juce::Image loadThumbnail (juce::InputStream& in, int side)
{
    const ScopedThumbnailDecoding thumbnail;

    try
    {
        takeDecodeFailure();
        if (side < 1 || in.getNumBytesRemaining() > maxThumbnailFileBytes)
            return {};

        auto* format = findImageFormatForStream (in);
        if (format == nullptr)
            return {};

        // JPEG decoding is told the side wanted, other formats are decoded as they are. Either
        // result may still be larger than asked and is then shrunk below.
        const auto image = dynamic_cast<JPEGImageFormat*> (format) != nullptr ? JPEGImageFormat::decodeImageReaching (in, side)
                                                                              : format->decodeImage (in);
        const int longer = std::max (image.getWidth(), image.getHeight());
        // Small pictures are returned at their own size, not enlarged.
        if (image.isNull() || longer <= side)
            return image;

        // Scales by the longer side: 4000 by 3000 for side 256 gives 256 by 192. A very thin
        // picture such as 5000 by 4 would round to 0 rows, so 1 is the least.
        const auto fitted = [&] (int length)
        { return std::max (1, (int) std::lround ((double) length * side / longer)); };
        return shrunkImage (image, fitted (image.getWidth()), fitted (image.getHeight()));
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

juce::Image loadThumbnail (const juce::File& file, int side)
{
    // A pipe or a device in the folder would wait for its other end.
    if (! platform::isRegularFile (file))
        return {};

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return {};
    juce::BufferedInputStream buffered (stream, 8192);
    return loadThumbnail (buffered, side);
}

float dotsPerInchFromCentimetres (double perCentimetre)
{
    // Rounded to whole dots, which undoes the loss of the metric form: 118.11 per centimetre is
    // 299.9994 and becomes 300.
    return (float) std::round (perCentimetre * 2.54);
}

juce::Point<float> getPictureResolution (const LoadedPictureInfo& info)
{
    // Zero, negative, infinite and not-a-number values all give the fallback.
    const auto usable = [] (double value, float fallback)
    { return std::isfinite (value) && value > 0.0 ? (float) value : fallback; };

    if (info.isTiff)
        return { usable (info.tiffResolutionX, 72.0f), usable (info.tiffResolutionY, 72.0f) };

    juce::Point<float> resolution { usable (info.properties.getWithDefault ("resX", 72.0), 72.0f),
                                    usable (info.properties.getWithDefault ("resY", 72.0), 72.0f) };

    // EXIF wins where it gives a resolution with a unit (2 inches, 3 centimetres;
    // 1 says there is none; a missing tag means inches).
    if (info.exifRead && info.exif.resolutionUnit != 1)
    {
        const bool perCentimetre = info.exif.resolutionUnit == 3;
        const auto inInches = [perCentimetre] (float value)
        { return perCentimetre ? (double) dotsPerInchFromCentimetres (value) : (double) value; };
        // Each axis falls back by itself: if EXIF gives only a usable horizontal value, the
        // vertical one stays as the properties had it.
        resolution = { usable (inInches (info.exif.xResolution), resolution.x), usable (inInches (info.exif.yResolution), resolution.y) };
    }
    return resolution;
}

SxImageRgbaBytes* createOrientedImage (const SxImageRgbaBytes& source, int orientation)
{
    const int w = source.getWidth(), h = source.getHeight();
    const bool swapsSides = orientation >= 5 && orientation <= 8;
    // Orientations 5 to 8 exchange rows and columns, so the result's sides are exchanged as well.
    // The caller owns the result, which is null when it could not be created.
    auto* result = SxImageRgbaBytes::create (swapsSides ? h : w, swapsSides ? w : h);
    if (result == nullptr || source.isEmpty())
        return result;

    const SxRgbaPixel* src = source.getData();
    // Signed pointer-sized sides keep the offsets from overflowing int in large pictures and allow
    // negative steps.
    const auto W = (ptrdiff_t) w, H = (ptrdiff_t) h;
    const int outWidth = result->getWidth();

    // Each output row walks the source along a row or a column: a start and a step.
    detail::forEachRowBand (result->getHeight(), 64, [&] (int y0, int y1)
                            {
                                for (int y = y0; y < y1; ++y)
                                {
                                    const ptrdiff_t r = y;
                                    const SxRgbaPixel* p = nullptr;
                                    ptrdiff_t step = 1;
                                    // Take a source with rows a b c and d e f. Orientation 6
                                    // starts row 0 at d and steps up one row, giving d a, then e
                                    // b, then f c: a quarter turn clockwise. Orientation 8 starts
                                    // at c and steps down, giving c f, b e, a d.
                                    switch (orientation)
                                    {
                                        case 2: p = src + r * W + W - 1; step = -1; break;
                                        case 3: p = src + (H - 1 - r) * W + W - 1; step = -1; break;
                                        case 4: p = src + (H - 1 - r) * W; step = 1; break;
                                        case 5: p = src + r; step = W; break;
                                        case 6: p = src + (H - 1) * W + r; step = -W; break;
                                        case 7: p = src + (H - 1) * W + W - 1 - r; step = -W; break;
                                        case 8: p = src + W - 1 - r; step = W; break;
                                        default: p = src + r * W; step = 1; break;
                                    }
                                    SxRgbaPixel* out = result->getLinePointer (y);
                                    for (int x = 0; x < outWidth; ++x, p += step)
                                        out[x] = *p;
                                } });
    return result;
}

bool resetExifOrientationInMarkers (juce::NamedValueSet& properties)
{
    return JPEGImageFormat::changeKeptSegments (properties,
                                                [] (int code, uint8_t* payload, size_t length)
                                                {
                                                    // Other data can share the 0xe1 marker, so the
                                                    // "Exif" heading decides. The length is tested first
                                                    // to keep the comparison inside the payload.
                                                    if (code != 0xe1 || length < 6 || std::memcmp (payload, "Exif\0\0", 6) != 0)
                                                        return false;
                                                    juce::MemoryBlock exif (payload, length);
                                                    if (! ExifReader::resetOrientationInPayload (exif))
                                                        return false;
                                                    // The change is made on a copy and written back over
                                                    // the same number of bytes, so the segment keeps its
                                                    // length.
                                                    std::memcpy (payload, exif.getData(), length);
                                                    return true;
                                                });
}

SxPixelRect fitRectInRect (SxPixelRect source, SxPixelRect box)
{
    // Edges are inclusive, so 0 to 99 is a side of 100. Clamping comes before the cast because a
    // huge float does not fit an int.
    const auto side = [] (float from, float to)
    { return (int) std::clamp ((double) to - from + 1.0, -1.0e9, 1.0e9); };
    const int w = side (source.left, source.right), h = side (source.top, source.bottom);
    const int bw = side (box.left, box.right), bh = side (box.top, box.bottom);

    // A source that already fits, or has no area, is returned untouched.
    if ((w <= bw && h <= bh) || w <= 0 || h <= 0)
        return source;

    const double ratio = (double) w / h;
    int newWidth, newHeight;
    // The box sets the source's shorter side and the ratio gives the longer: 400 by 200 with a box
    // of 100 by 100 becomes 200 by 100.
    if (ratio > 1.0)
    {
        newHeight = bh;
        newWidth = (int) std::min (bh * ratio, 1.0e9);
    }
    else
    {
        newWidth = bw;
        newHeight = (int) std::min (bw / ratio, 1.0e9);
    }

    // Prevents enlarging: 400 by 200 with a box of 100 by 300 would become 600 by 300, so the
    // source size is kept.
    if (newWidth > w || newHeight > h)
    {
        newWidth = w;
        newHeight = h;
    }
    // The top left corner stays where the source had it; the 1 taken off makes the far edges
    // inclusive again.
    return { source.left, source.top, source.left + (float) newWidth - 1.0f, source.top + (float) newHeight - 1.0f };
}

} // namespace corvane

#include "PictureLoading.h"

#include "framework_changes/ImageFormatThreads.h"
#include "framework_changes/ImageFormats.h"
#include "platform/FileMoves.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <tiffio.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace corvane
{
namespace
{
    struct TiffCloser
    {
        void operator() (TIFF* tif) const noexcept { TIFFClose (tif); }
    };

    struct TiffFree
    {
        void operator() (uint32_t* p) const noexcept { _TIFFfree (p); }
    };

    struct TiffOptionsFree
    {
        void operator() (TIFFOpenOptions* o) const noexcept { TIFFOpenOptionsFree (o); }
    };

    // Counts the errors libtiff reports for one file, then lets its global handler
    // print them as before.
    int countTiffError (TIFF*, void* userData, const char*, const char*, va_list)
    {
        ++*static_cast<int*> (userData);
        return 0;
    }

    float tiffResolution (TIFF* tif, uint32_t tag, uint16_t unit)
    {
        float value = 0.0f;
        if (TIFFGetField (tif, tag, &value) != 1 || ! std::isfinite (value) || value <= 0.0f)
            return 0.0f;
        if (unit == RESUNIT_CENTIMETER)
            return dotsPerInchFromCentimetres (value);
        return unit == RESUNIT_NONE ? 0.0f : value;
    }

    SxImageRgbaBytes* loadTiff (const juce::File& file, LoadedPictureInfo* info)
    {
        int errors = 0;
        std::unique_ptr<TIFFOpenOptions, TiffOptionsFree> options (TIFFOpenOptionsAlloc());
        if (options == nullptr)
            return nullptr;
        TIFFOpenOptionsSetErrorHandlerExtR (options.get(), countTiffError, &errors);

        std::unique_ptr<TIFF, TiffCloser> tif (TIFFOpenExt (file.getFullPathName().toRawUTF8(), "r", options.get()));
        if (tif == nullptr)
            return nullptr;

        uint32_t width = 0, height = 0;
        TIFFGetField (tif.get(), TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField (tif.get(), TIFFTAG_IMAGELENGTH, &height);

        // The sides come from the file: their product is taken in 64 bits and
        // capped before anything is allocated.
        if (! isOpenableImageSize (width, height))
            return nullptr;

        if (info != nullptr)
        {
            uint16_t unit = RESUNIT_INCH;
            TIFFGetFieldDefaulted (tif.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
            info->tiffResolutionX = tiffResolution (tif.get(), TIFFTAG_XRESOLUTION, unit);
            info->tiffResolutionY = tiffResolution (tif.get(), TIFFTAG_YRESOLUTION, unit);
        }

        const auto pixels = (uint64_t) width * height;
        std::unique_ptr<uint32_t, TiffFree> raster ((uint32_t*) _TIFFmalloc ((tmsize_t) (pixels * 4)));
        if (raster == nullptr)
        {
            noteAllocationFailure();
            return nullptr;
        }

        // A strip libtiff cannot read makes the picture damaged, not opened: it stops
        // there rather than filling the rest of a raster nobody will take.
        errors = 0;
        if (TIFFReadRGBAImage (tif.get(), width, height, raster.get(), 1) == 0 || errors > 0)
        {
            noteDecodeFailure ({ DecodeFailure::Kind::incomplete, width, height });
            return nullptr;
        }

        auto* picture = SxImageRgbaBytes::create ((int) width, (int) height);
        if (picture == nullptr)
        {
            noteAllocationFailure();
            return nullptr;
        }

        // The raster is bottom-up, bytes R, G, B, A, and premultiplied whenever the
        // file has alpha: straighten it again or every open and save darkens it.
        const uint32_t* source = raster.get();
        detail::forEachRowBand ((int) height, 64, [&] (int y0, int y1)
                                {
                                    for (int y = y0; y < y1; ++y)
                                    {
                                        const uint32_t* in = source + (size_t) (height - 1 - (uint32_t) y) * width;
                                        SxRgbaPixel* out = picture->getLinePointer (y);
                                        for (uint32_t x = 0; x < width; ++x)
                                        {
                                            const uint32_t p = in[x];
                                            unsigned r = TIFFGetR (p), g = TIFFGetG (p), b = TIFFGetB (p);
                                            const unsigned a = TIFFGetA (p);
                                            if (a < 255)
                                            {
                                                r = a == 0 ? 0 : std::min (255u, r * 255 / a);
                                                g = a == 0 ? 0 : std::min (255u, g * 255 / a);
                                                b = a == 0 ? 0 : std::min (255u, b * 255 / a);
                                            }
                                            out[x] = SxRgbaPixel ((uint8_t) a, (uint8_t) r, (uint8_t) g, (uint8_t) b);
                                        }
                                    } });
        return picture;
    }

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
            juce::FileInputStream in (file);
            if (! in.openedOk() || ! JPEGImageFormat().canUnderstand (in))
                return JpegLoad::notJpeg;
        }

        juce::MemoryBlock bytes;
        if (! file.loadFileAsData (bytes))
            return JpegLoad::failed;

        const auto allocate = [&picture] (int width, int height) -> uint8_t*
        {
            picture.reset (SxImageRgbaBytes::create (width, height));
            return picture != nullptr ? reinterpret_cast<uint8_t*> (picture->getData()) : nullptr;
        };

        if (! JPEGImageFormat::decodeArgb (bytes.getData(), bytes.getSize(), allocate, properties))
        {
            picture = nullptr;
            return JpegLoad::failed;
        }
        return JpegLoad::loaded;
    }

    bool nameEndsWith (const juce::File& file, std::initializer_list<const char*> endings)
    {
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

        const size_t length = ((size_t) b[at + 2] << 8) | b[at + 3];
        if (length < 2)
            return {};

        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc)
        {
            if (length < 8 || at + 10 > size)
                return {};

            JpegFramePeek frame;
            frame.size = { (b[at + 7] << 8) | b[at + 8], (b[at + 5] << 8) | b[at + 6] };

            // SOF9 and up are arithmetic-coded.
            const size_t components = b[at + 9];
            if (marker < 0xc9 && components >= 1 && components <= 4 && length >= 8 + 3 * components && at + 10 + 3 * components <= size)
            {
                JpegSampling sampling[4];
                for (size_t c = 0; c < components; ++c)
                    sampling[c] = { b[at + 11 + 3 * c] >> 4, b[at + 11 + 3 * c] & 15 };
                frame.smallestFileBytes = smallestHuffmanJpegBytes (frame.size.x, frame.size.y, std::span (sampling, components));
            }
            return frame;
        }

        if (marker == 0xda || marker == 0xd9)
            return {};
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
        takeDecodeFailure();
        const auto failed = [info]() -> SxImageRgbaBytes*
        {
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
        const bool isJpegName = nameEndsWith (file, { "jpg", "jpeg" });
        if (isJpegName)
        {
            reader.readJpegFile (file, ExifReader::metadataOnly);
            const int orientation = reader.getInfo().orientation;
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
                resetExifOrientationInMarkers (properties);
            }
        }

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
        noteAllocationFailure();
        const auto failure = takeDecodeFailure();
        if (info != nullptr)
            info->failure = failure;
        return nullptr;
    }
}

float dotsPerInchFromCentimetres (double perCentimetre)
{
    return (float) std::round (perCentimetre * 2.54);
}

juce::Point<float> getPictureResolution (const LoadedPictureInfo& info)
{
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
        resolution = { usable (inInches (info.exif.xResolution), resolution.x), usable (inInches (info.exif.yResolution), resolution.y) };
    }
    return resolution;
}

SxImageRgbaBytes* createOrientedImage (const SxImageRgbaBytes& source, int orientation)
{
    const int w = source.getWidth(), h = source.getHeight();
    const bool swapsSides = orientation >= 5 && orientation <= 8;
    auto* result = SxImageRgbaBytes::create (swapsSides ? h : w, swapsSides ? w : h);
    if (result == nullptr || source.isEmpty())
        return result;

    const SxRgbaPixel* src = source.getData();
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
    bool changed = false;
    const int count = juce::jlimit (0, 65536, (int) properties.getWithDefault ("markerCount", 0));
    for (int k = 0; k < count; ++k)
    {
        if ((int) properties.getWithDefault ("Marker" + juce::String (k), 0) != 0xe1)
            continue;

        const juce::Identifier key ("MarkerData" + juce::String (k));
        juce::MemoryBlock payload;
        payload.fromBase64Encoding (properties.getWithDefault (key, juce::String()).toString());
        if (payload.getSize() >= 6 && std::memcmp (payload.getData(), "Exif\0\0", 6) == 0
            && ExifReader::resetOrientationInPayload (payload))
        {
            properties.set (key, payload.toBase64Encoding());
            changed = true;
        }
    }
    return changed;
}

SxPixelRect fitRectInRect (SxPixelRect source, SxPixelRect box)
{
    const auto side = [] (float from, float to)
    { return (int) std::clamp ((double) to - from + 1.0, -1.0e9, 1.0e9); };
    const int w = side (source.left, source.right), h = side (source.top, source.bottom);
    const int bw = side (box.left, box.right), bh = side (box.top, box.bottom);

    if ((w <= bw && h <= bh) || w <= 0 || h <= 0)
        return source;

    const double ratio = (double) w / h;
    int newWidth, newHeight;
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

    if (newWidth > w || newHeight > h)
    {
        newWidth = w;
        newHeight = h;
    }
    return { source.left, source.top, source.left + (float) newWidth - 1.0f, source.top + (float) newHeight - 1.0f };
}

} // namespace corvane

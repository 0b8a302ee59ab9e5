#include "PictureLoading.h"

#include "framework_changes/FileDialogs.h"
#include "framework_changes/ImageFormatThreads.h"
#include "framework_changes/ImageFormats.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <tiffio.h>

#include <algorithm>
#include <climits>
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

    SxImageRgbaBytes* loadTiff (const juce::File& file, LoadedPictureInfo* info)
    {
        std::unique_ptr<TIFF, TiffCloser> tif (TIFFOpen (file.getFullPathName().toRawUTF8(), "r"));
        if (tif == nullptr)
            return nullptr;

        uint32_t width = 0, height = 0;
        TIFFGetField (tif.get(), TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField (tif.get(), TIFFTAG_IMAGELENGTH, &height);

        // The sides come from the file: their product is taken in 64 bits and
        // capped before anything is allocated.
        if (! isAcceptedImageSize (width, height))
            return nullptr;

        // No compression packs more pixels than this into one byte of file: a tiny
        // file claiming a huge picture would only allocate and convert an empty raster.
        constexpr uint64_t maxPixelsPerFileByte = 16384;
        if ((uint64_t) width * height > (uint64_t) std::max<juce::int64> (file.getSize(), 1) * maxPixelsPerFileByte)
            return nullptr;

        float resolution = 0.0f;
        if (info != nullptr && TIFFGetField (tif.get(), TIFFTAG_XRESOLUTION, &resolution) == 1)
            info->tiffResolutionX = resolution;
        if (info != nullptr && TIFFGetField (tif.get(), TIFFTAG_YRESOLUTION, &resolution) == 1)
            info->tiffResolutionY = resolution;

        const auto pixels = (uint64_t) width * height;
        std::unique_ptr<uint32_t, TiffFree> raster ((uint32_t*) _TIFFmalloc ((tmsize_t) (pixels * 4)));
        if (raster == nullptr || TIFFReadRGBAImage (tif.get(), width, height, raster.get(), 0) == 0)
            return nullptr;

        auto* picture = SxImageRgbaBytes::create ((int) width, (int) height);
        if (picture == nullptr)
            return nullptr;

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
juce::String chooseImageFile()
{
    const auto file = showFileDialog ("Image Selection", juce::File(), "*.jpg;*.jpeg;*.png;*.tiff;*.tif", false, false);
    return file == juce::File() ? juce::String() : file.getFullPathName();
}

SxImageRgbaBytes* loadImageFile (const juce::File& file, LoadedPictureInfo* info)
{
    try
    {
        if (nameEndsWith (file, { "tif", "tiff" }))
        {
            if (info != nullptr)
                info->isTiff = true;
            return loadTiff (file, info);
        }

        const auto image = loadImage (file);
        if (image.isNull())
            return nullptr;

        Retained<SxImageRgbaBytes> picture (new SxImageRgbaBytes (image));
        juce::NamedValueSet properties (*image.getProperties());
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
                    return nullptr;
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
        return nullptr;
    }
}

SxImageRgbaBytes* chooseAndLoadImageFile()
{
    const auto path = chooseImageFile();
    return path.isEmpty() ? nullptr : loadImageFile (juce::File (path));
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

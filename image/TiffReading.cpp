#include "TiffReading.h"

#include "framework_changes/ImageFormatThreads.h"
#include "framework_changes/ImageFormats.h"
#include "image/PixelBuffer.h"
#include "platform/LargeBuffers.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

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

    __attribute__ ((format (printf, 3, 4))) void noteUnsupportedForm (int64_t width, int64_t height, const char* format, ...)
    {
        DecodeFailure failure { DecodeFailure::Kind::unsupportedForm, width, height };
        va_list args;
        va_start (args, format);
        std::vsnprintf (failure.form, sizeof (failure.form), format, args);
        va_end (args);
        noteDecodeFailure (failure);
    }

    const char* photometricName (uint16_t photometric)
    {
        switch (photometric)
        {
            case PHOTOMETRIC_MINISWHITE:
                return "white-is-zero grey";
            case PHOTOMETRIC_MINISBLACK:
                return "grey";
            case PHOTOMETRIC_RGB:
                return "RGB";
            case PHOTOMETRIC_PALETTE:
                return "palette";
            case PHOTOMETRIC_MASK:
                return "transparency mask";
            case PHOTOMETRIC_SEPARATED:
                return "separated (CMYK)";
            case PHOTOMETRIC_YCBCR:
                return "YCbCr";
            case PHOTOMETRIC_CIELAB:
            case PHOTOMETRIC_ICCLAB:
            case PHOTOMETRIC_ITULAB:
                return "L*a*b*";
            case PHOTOMETRIC_CFA:
                return "colour filter array (camera raw)";
            case PHOTOMETRIC_LOGL:
            case PHOTOMETRIC_LOGLUV:
                return "LogLuv";
            default:
                return nullptr;
        }
    }

    // The forms libtiff's RGBA reader does not take but a photo editor writes: IEEE
    // floating-point samples of 16, 32 and 64 bits (scaled from 0..1) and 32-bit
    // unsigned integers (from their whole range), grey or RGB, with or without alpha,
    // in strips or tiles, interleaved or in planes. Values outside 0..1 are clamped.
    struct TiffSamples
    {
        uint32_t width = 0, height = 0;
        uint16_t bits = 0, format = SAMPLEFORMAT_UINT, samples = 1, planar = PLANARCONFIG_CONTIG;
        uint16_t photometric = PHOTOMETRIC_MINISBLACK;
        int colours = 1; // 1 grey, 3 RGB
        int alphaSample = -1; // the sample index of alpha, or -1
        bool premultiplied = false;
        bool bottomUp = false; // the first stored row is the bottom one
    };

    bool isOwnTiffForm (const TiffSamples& t)
    {
        const bool floating = t.format == SAMPLEFORMAT_IEEEFP && (t.bits == 16 || t.bits == 32 || t.bits == 64);
        const bool wideInteger = t.format == SAMPLEFORMAT_UINT && t.bits == 32;
        const bool model = t.photometric == PHOTOMETRIC_MINISBLACK || t.photometric == PHOTOMETRIC_MINISWHITE || t.photometric == PHOTOMETRIC_RGB;
        return (floating || wideInteger) && model && t.samples >= t.colours;
    }

    inline float halfToFloat (uint16_t h)
    {
        const uint32_t sign = (uint32_t) (h & 0x8000) << 16;
        uint32_t exponent = (h >> 10) & 0x1f, mantissa = h & 0x3ffu;
        uint32_t bits;
        if (exponent == 0x1f)
            bits = sign | 0x7f800000u | (mantissa << 13);
        else if (exponent != 0)
            bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
        else if (mantissa == 0)
            bits = sign;
        else
        {
            // Subnormal: normalise it.
            exponent = 113;
            while ((mantissa & 0x400u) == 0)
            {
                mantissa <<= 1;
                --exponent;
            }
            bits = sign | (exponent << 23) | ((mantissa & 0x3ffu) << 13);
        }
        float f;
        std::memcpy (&f, &bits, sizeof (f));
        return f;
    }

    inline uint8_t unitToByte (double v)
    {
        // NaN compares false: black.
        return v > 0.0 ? (v < 1.0 ? (uint8_t) (v * 255.0 + 0.5) : (uint8_t) 255) : (uint8_t) 0;
    }

    // Samples of one kind to bytes: count values, step apart, from in.
    template <typename Sample>
    void samplesToBytes (const uint8_t* in, size_t step, size_t count, uint8_t* out, size_t outStep)
    {
        for (size_t i = 0; i < count; ++i, in += step * sizeof (Sample), out += outStep)
        {
            Sample v;
            std::memcpy (&v, in, sizeof (v));
            if constexpr (std::is_same_v<Sample, uint32_t>)
                *out = (uint8_t) (v >> 24);
            else if constexpr (std::is_same_v<Sample, uint16_t>)
                *out = unitToByte (halfToFloat (v));
            else
                *out = unitToByte ((double) v);
        }
    }

    // One sample of a run of pixels (each step samples apart) into its bytes of the
    // picture's row: grey to R, G and B, colour to its own, alpha to A, others nowhere.
    void placeSample (const TiffSamples& t, int sample, const uint8_t* in, size_t step, size_t count, SxRgbaPixel* row)
    {
        auto* out = reinterpret_cast<uint8_t*> (row);
        int offset = -1;
        if (sample == t.alphaSample)
            offset = 0;
        else if (sample < t.colours)
            offset = t.colours == 1 ? 1 : 1 + sample;
        if (offset < 0)
            return;

        out += offset;
        switch (t.bits)
        {
            case 16:
                samplesToBytes<uint16_t> (in, step, count, out, 4);
                break;
            case 32:
                if (t.format == SAMPLEFORMAT_UINT)
                    samplesToBytes<uint32_t> (in, step, count, out, 4);
                else
                    samplesToBytes<float> (in, step, count, out, 4);
                break;
            default:
                samplesToBytes<double> (in, step, count, out, 4);
                break;
        }

        if (sample < t.colours && t.photometric == PHOTOMETRIC_MINISWHITE)
            for (size_t i = 0; i < count; ++i)
                out[i * 4] = (uint8_t) (255 - out[i * 4]);

        if (t.colours == 1 && sample == 0)
            for (size_t i = 0; i < count; ++i)
                out[i * 4 + 1] = out[i * 4 + 2] = out[i * 4];
    }

    // A run of pixels of a block (a row of a strip or of a tile) as read: every sample
    // where they lie interleaved, else only the given plane's.
    void placeRun (const TiffSamples& t, int plane, const uint8_t* in, size_t count, SxRgbaPixel* row)
    {
        const size_t bytes = t.bits / 8;
        if (t.planar == PLANARCONFIG_SEPARATE)
            placeSample (t, plane, in, 1, count, row);
        else
            for (int s = 0; s < t.samples; ++s)
                placeSample (t, s, in + (size_t) s * bytes, t.samples, count, row);

        // Opaque without alpha, set here rather than by a pass over the whole picture first.
        if (t.alphaSample < 0 && plane == 0)
        {
            auto* out = reinterpret_cast<uint8_t*> (row);
            for (size_t i = 0; i < count; ++i)
                out[i * 4] = 255;
        }
    }

    // A block's buffer; a large one is a mapping of its own, so that a tile claiming far
    // more than its bytes costs only the pages its decode writes.
    class BlockBuffer
    {
    public:
        explicit BlockBuffer (size_t bytes)
        {
            if (bytes < pixelbuffer::largeBufferBytes)
                small.resize (bytes);
            else if ((mapped = static_cast<uint8_t*> (platform::mapZeroedBuffer (bytes, false))) == nullptr)
                throw std::bad_alloc();
        }

        ~BlockBuffer() { platform::unmapBuffer (mapped); }
        BlockBuffer (const BlockBuffer&) = delete;
        BlockBuffer& operator= (const BlockBuffer&) = delete;

        uint8_t* data() noexcept { return mapped != nullptr ? mapped : small.data(); }

    private:
        std::vector<uint8_t> small;
        uint8_t* mapped = nullptr;
    };

    SxRgbaPixel* shownRow (const TiffSamples& t, SxImageRgbaBytes& picture, uint32_t storedRow)
    {
        return picture.getLinePointer ((int) (t.bottomUp ? t.height - 1 - storedRow : storedRow));
    }

    // The picture's pages are touched only as the file's blocks decode: a few bytes that
    // claim a huge picture fail at the first block they lack, having cost what they hold
    // (or, compressed, what they decode to), not the picture's size.
    bool readOwnTiffForm (TIFF* tif, const TiffSamples& t, SxImageRgbaBytes& picture, const int& errors)
    {
        const int planes = t.planar == PLANARCONFIG_SEPARATE ? t.samples : 1;
        const auto pictureBytes = (uint64_t) t.width * t.height * 4;

        if (TIFFIsTiled (tif) != 0)
        {
            uint32_t tileWidth = 0, tileHeight = 0;
            TIFFGetField (tif, TIFFTAG_TILEWIDTH, &tileWidth);
            TIFFGetField (tif, TIFFTAG_TILELENGTH, &tileHeight);
            const auto tileBytes = TIFFTileSize64 (tif);
            // A tile may overhang the picture, not claim far more than it.
            if (tileWidth == 0 || tileHeight == 0 || tileBytes == 0 || tileBytes > std::max<uint64_t> (uint64_t (16) << 20, pictureBytes * 4))
                return false;

            BlockBuffer tile ((size_t) tileBytes);
            const size_t sampleBytes = t.bits / 8, pixelBytes = sampleBytes * (t.planar == PLANARCONFIG_SEPARATE ? 1 : t.samples);
            for (uint32_t y0 = 0; y0 < t.height; y0 += tileHeight)
                for (uint32_t x0 = 0; x0 < t.width; x0 += tileWidth)
                    for (int plane = 0; plane < planes; ++plane)
                    {
                        if (TIFFReadTile (tif, tile.data(), x0, y0, 0, (uint16_t) plane) < 0 || errors > 0)
                            return false;
                        const uint32_t rows = std::min (tileHeight, t.height - y0), columns = std::min (tileWidth, t.width - x0);
                        for (uint32_t r = 0; r < rows; ++r)
                            placeRun (t, plane, tile.data() + (size_t) r * tileWidth * pixelBytes, columns, shownRow (t, picture, y0 + r) + x0);
                    }
        }
        else
        {
            const auto lineBytes = TIFFScanlineSize64 (tif);
            if (lineBytes == 0 || lineBytes > pictureBytes * 4 + 64)
                return false;

            std::vector<uint8_t> line ((size_t) lineBytes);
            for (int plane = 0; plane < planes; ++plane)
                for (uint32_t y = 0; y < t.height; ++y)
                {
                    if (TIFFReadScanline (tif, line.data(), y, (uint16_t) plane) < 0 || errors > 0)
                        return false;
                    placeRun (t, plane, line.data(), t.width, shownRow (t, picture, y));
                }
        }

        if (t.premultiplied)
            detail::forEachRowBand ((int) t.height, 64, [&] (int y0, int y1)
                                    {
                                        for (int y = y0; y < y1; ++y)
                                        {
                                            auto* p = reinterpret_cast<uint8_t*> (picture.getLinePointer (y));
                                            for (uint32_t x = 0; x < t.width; ++x, p += 4)
                                            {
                                                const unsigned a = p[0];
                                                if (a == 255)
                                                    continue;
                                                for (int c = 1; c < 4; ++c)
                                                    p[c] = a == 0 ? 0 : (uint8_t) std::min (255u, p[c] * 255u / a);
                                            }
                                        } });
        return true;
    }

    // The form of a TIFF, as far as it decides the road: ours (isOwnTiffForm), libtiff's
    // RGBA reader, or refused with the form named (false, noted).
    bool readTiffForm (TIFF* tif, TiffSamples& t)
    {
        uint16_t compression = COMPRESSION_NONE;
        TIFFGetFieldDefaulted (tif, TIFFTAG_COMPRESSION, &compression);
        TIFFGetFieldDefaulted (tif, TIFFTAG_BITSPERSAMPLE, &t.bits);
        TIFFGetFieldDefaulted (tif, TIFFTAG_SAMPLEFORMAT, &t.format);
        TIFFGetFieldDefaulted (tif, TIFFTAG_SAMPLESPERPIXEL, &t.samples);
        TIFFGetFieldDefaulted (tif, TIFFTAG_PLANARCONFIG, &t.planar);

        // As libtiff's RGBA reader, which only tells top from bottom.
        uint16_t orientation = ORIENTATION_TOPLEFT;
        TIFFGetFieldDefaulted (tif, TIFFTAG_ORIENTATION, &orientation);
        t.bottomUp = orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_BOTLEFT || orientation == ORIENTATION_RIGHTBOT
                     || orientation == ORIENTATION_LEFTBOT;
        const bool hasPhotometric = TIFFGetField (tif, TIFFTAG_PHOTOMETRIC, &t.photometric) == 1;
        if (! hasPhotometric)
            t.photometric = t.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
        t.colours = t.photometric == PHOTOMETRIC_RGB ? 3 : 1;

        uint16_t extraCount = 0;
        uint16_t* extraTypes = nullptr;
        TIFFGetFieldDefaulted (tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
        const int firstExtra = t.samples - extraCount;
        if (extraCount > 0 && extraTypes != nullptr && firstExtra == t.colours)
        {
            // As libtiff's reader: an unspecified extra sample after RGB is taken for
            // premultiplied alpha, as is the fourth sample of RGB without any word.
            const auto type = extraTypes[0];
            if (type == EXTRASAMPLE_ASSOCALPHA || type == EXTRASAMPLE_UNASSALPHA || (type == EXTRASAMPLE_UNSPECIFIED && t.samples > 3))
            {
                t.alphaSample = t.colours;
                t.premultiplied = type != EXTRASAMPLE_UNASSALPHA;
            }
        }
        else if (extraCount == 0 && t.photometric == PHOTOMETRIC_RGB && t.samples == 4)
        {
            t.alphaSample = 3;
            t.premultiplied = true;
        }

        if (TIFFIsCODECConfigured (compression) == 0)
        {
            // This libtiff knows no name for a method it was built without.
            const char* name = compression == 34712 ? "JPEG 2000" : compression == 50002 ? "JPEG XL"
                                                                                         : nullptr;
            if (name != nullptr)
                noteUnsupportedForm (t.width, t.height, "a TIFF compressed as %s", name);
            else
                noteUnsupportedForm (t.width, t.height, "a TIFF compressed by method %u", (unsigned) compression);
            return false;
        }

        if (isOwnTiffForm (t))
            return true;

        // Whatever libtiff's RGBA reader takes loads through it, whatever its samples
        // say they are (signed, LogLuv and the like); only the rest is named.
        char message[1024] = {};
        if (TIFFRGBAImageOK (tif, message) != 0)
            return true;

        const auto* model = photometricName (t.photometric);
        if (t.format == SAMPLEFORMAT_IEEEFP)
        {
            if (t.bits != 16 && t.bits != 32 && t.bits != 64)
                noteUnsupportedForm (t.width, t.height, "a TIFF of %u-bit floating-point samples", (unsigned) t.bits);
            else
                noteUnsupportedForm (t.width, t.height, "a TIFF of floating-point samples in the %s colour model", model != nullptr ? model : "unknown");
            return false;
        }

        if (t.bits != 1 && t.bits != 2 && t.bits != 4 && t.bits != 8 && t.bits != 16)
        {
            if (t.format == SAMPLEFORMAT_INT)
                noteUnsupportedForm (t.width, t.height, "a TIFF of signed %u-bit integer samples", (unsigned) t.bits);
            else if (t.format == SAMPLEFORMAT_COMPLEXINT || t.format == SAMPLEFORMAT_COMPLEXIEEEFP)
                noteUnsupportedForm (t.width, t.height, "a TIFF of complex-number samples");
            else if (t.format == SAMPLEFORMAT_UINT)
                noteUnsupportedForm (t.width, t.height, "a TIFF of %u-bit samples", (unsigned) t.bits);
            else
                noteUnsupportedForm (t.width, t.height, "a TIFF of samples without a type");
            return false;
        }

        // libtiff's reader names a form it does not take with "Sorry"; anything else it
        // finds missing is damage.
        if (std::strncmp (message, "Sorry", 5) != 0)
        {
            noteDecodeFailure ({ DecodeFailure::Kind::incomplete, t.width, t.height });
            return false;
        }
        if (model != nullptr && t.samples > 1)
            noteUnsupportedForm (t.width, t.height, "a TIFF in the %s colour model with %u samples a pixel", model, (unsigned) t.samples);
        else if (model != nullptr)
            noteUnsupportedForm (t.width, t.height, "a TIFF in the %s colour model", model);
        else
            noteUnsupportedForm (t.width, t.height, "a TIFF in an unknown colour model (%u)", (unsigned) t.photometric);
        return false;
    }

    // The most bytes a block of this many stored bytes decodes to in a scheme whose format
    // bounds it, or 0 where only decoding tells (JPEG, CCITT and the rest). Deflate gives
    // at most 258 bytes for a length and a distance code of a bit each (1032 a byte),
    // PackBits 128 for a run's two bytes, LZW a string of at most 4096 for each code of
    // at least 9 bits; a few stored bytes more for margin.
    uint64_t mostDecodedBytes (uint16_t compression, uint64_t stored)
    {
        uint64_t perByte = 0;
        switch (compression)
        {
            case COMPRESSION_NONE:
                perByte = 1;
                break;
            case COMPRESSION_PACKBITS:
                perByte = 64;
                break;
            case COMPRESSION_ADOBE_DEFLATE:
            case COMPRESSION_DEFLATE:
                perByte = 1032;
                break;
            case COMPRESSION_LZW:
                perByte = 4096 * 8 / 9 + 1;
                break;
            default:
                return 0;
        }
        return (stored + 16) * perByte;
    }

    // Whether each block libtiff's RGBA reader reads has stored bytes enough to decode to
    // what the reader asks of it, where the scheme bounds that. The reader allocates and
    // clears a whole decoded block (three or four of them for planes) before it decodes a
    // byte, so a few bytes claiming a huge block are refused here, before anything of the
    // picture's size exists. One pass over the counts libtiff has already read.
    bool blocksCanHoldTheirClaim (TIFF* tif, const TiffSamples& t)
    {
        uint16_t compression = COMPRESSION_NONE;
        TIFFGetFieldDefaulted (tif, TIFFTAG_COMPRESSION, &compression);
        // A scheme without a bound is left to the reader.
        if (mostDecodedBytes (compression, 0) == 0)
            return true;

        const bool tiled = TIFFIsTiled (tif) != 0;
        const uint32_t blocks = tiled ? TIFFNumberOfTiles (tif) : TIFFNumberOfStrips (tif);
        const uint32_t planes = t.planar == PLANARCONFIG_SEPARATE ? t.samples : 1;
        // Anything libtiff lays out otherwise is left to its reader.
        if (planes == 0 || blocks == 0 || blocks % planes != 0)
            return true;
        const uint32_t perPlane = blocks / planes;

        uint64_t blockBytes = 0, lastBlockBytes = 0;
        if (tiled)
            blockBytes = lastBlockBytes = TIFFTileSize64 (tif);
        else
        {
            uint32_t rowsPerStrip = t.height;
            TIFFGetFieldDefaulted (tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
            rowsPerStrip = std::clamp (rowsPerStrip, 1u, t.height);
            if (perPlane != (t.height - 1) / rowsPerStrip + 1)
                return true;
            // At most what the reader asks of a strip: its rows of lines.
            const auto line = TIFFScanlineSize64 (tif);
            const uint32_t lastRows = t.height - (perPlane - 1) * rowsPerStrip;
            blockBytes = std::min<uint64_t> (TIFFVStripSize64 (tif, rowsPerStrip), rowsPerStrip * line);
            lastBlockBytes = std::min<uint64_t> (TIFFVStripSize64 (tif, lastRows), lastRows * line);
        }

        // Bytes claimed past the file's end are not there to decode.
        const uint64_t fileSize = TIFFGetSizeProc (tif) (TIFFClientdata (tif));
        // The reader reads the colour planes and alpha, none past the fourth.
        const uint32_t planesRead = std::min<uint32_t> (planes, 4);
        for (uint32_t plane = 0; plane < planesRead; ++plane)
            for (uint32_t i = 0; i < perPlane; ++i)
            {
                const uint32_t block = plane * perPlane + i;
                const uint64_t offset = TIFFGetStrileOffset (tif, block);
                const uint64_t held = offset < fileSize ? std::min<uint64_t> (TIFFGetStrileByteCount (tif, block), fileSize - offset) : 0;
                if (mostDecodedBytes (compression, held) < (i + 1 < perPlane ? blockBytes : lastBlockBytes))
                    return false;
            }
        return true;
    }
} // namespace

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

    TiffSamples form;
    form.width = width;
    form.height = height;
    if (! readTiffForm (tif.get(), form))
        return nullptr;

    if (info != nullptr)
    {
        uint16_t unit = RESUNIT_INCH;
        TIFFGetFieldDefaulted (tif.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
        info->tiffResolutionX = tiffResolution (tif.get(), TIFFTAG_XRESOLUTION, unit);
        info->tiffResolutionY = tiffResolution (tif.get(), TIFFTAG_YRESOLUTION, unit);
    }

    if (isOwnTiffForm (form))
    {
        Retained<SxImageRgbaBytes> picture (SxImageRgbaBytes::create ((int) width, (int) height));
        if (picture == nullptr)
        {
            noteAllocationFailure();
            return nullptr;
        }

        errors = 0;
        if (! readOwnTiffForm (tif.get(), form, *picture, errors))
        {
            noteDecodeFailure ({ DecodeFailure::Kind::incomplete, width, height });
            return nullptr;
        }
        return picture.release();
    }

    if (! blocksCanHoldTheirClaim (tif.get(), form))
    {
        noteDecodeFailure ({ DecodeFailure::Kind::incomplete, width, height });
        return nullptr;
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

} // namespace corvane

#include "PictureLoading.h"

#include "framework_changes/ImageFormatThreads.h"
#include "framework_changes/ImageFormats.h"
#include "image/PixelBuffer.h"
#include "platform/FileMoves.h"
#include "platform/LargeBuffers.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <tiffio.h>

#include <algorithm>
#include <climits>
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

    // A box average of an RGB or (premultiplied) ARGB framework image to smaller sides.
    juce::Image shrunkImage (const juce::Image& source, int width, int height)
    {
        auto result = createImage (source.getFormat(), width, height, false);
        if (result.isNull())
            return {};

        const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
        const auto channels = (size_t) in.pixelStride;
        if (channels != (size_t) out.pixelStride || channels > 4)
            return {};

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
                const auto count = (uint64_t) (y1 - y0) * (uint64_t) (firstColumn[(size_t) x + 1] - firstColumn[(size_t) x]);
                for (size_t c = 0; c < channels; ++c)
                    target[c] = (uint8_t) ((sum[c] + count / 2) / count);
            }
        }
        return result;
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

        const auto image = dynamic_cast<JPEGImageFormat*> (format) != nullptr ? JPEGImageFormat::decodeImageReaching (in, side)
                                                                              : format->decodeImage (in);
        const int longer = std::max (image.getWidth(), image.getHeight());
        if (image.isNull() || longer <= side)
            return image;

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
    return JPEGImageFormat::changeKeptSegments (properties,
                                                [] (int code, uint8_t* payload, size_t length)
                                                {
                                                    if (code != 0xe1 || length < 6 || std::memcmp (payload, "Exif\0\0", 6) != 0)
                                                        return false;
                                                    juce::MemoryBlock exif (payload, length);
                                                    if (! ExifReader::resetOrientationInPayload (exif))
                                                        return false;
                                                    std::memcpy (payload, exif.getData(), length);
                                                    return true;
                                                });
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

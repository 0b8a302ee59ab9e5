#include "TiffReading.h"

#include "framework_changes/ImageFormatThreads.h"
#include "framework_changes/ImageFormats.h"
#include "framework_changes/JpegDataChecks.h"
#include "image/PixelBuffer.h"
#include "platform/LargeBuffers.h"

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
#include <utility>
#include <vector>

namespace corvane
{
namespace
{
    struct TiffCloser
    {
        void operator() (TIFF* tif) const noexcept { TIFFClose (tif); }
    };

    struct TiffOptionsFree
    {
        void operator() (TIFFOpenOptions* o) const noexcept { TIFFOpenOptionsFree (o); }
    };

    // What libtiff says of one file while it is read. An error ends the reading wherever it
    // comes. Warnings are counted for the block being decoded: some schemes tell only by a
    // warning that a block's data could not be decoded as coded (they fill the rest and go on).
    struct TiffMessages
    {
        uint16_t compression = COMPRESSION_NONE; // known once the file is open
        int errors = 0;
        bool formNotDecoded = false; // libtiff has no decoding of the file's form
        int blockWarnings = 0;
        bool blockDamaged = false;

        bool blockFailed() const noexcept { return errors > 0 || blockDamaged; }
    };

    // The words of a warning, up to what the callers here compare.
    template <size_t size>
    void formatMessage (char (&message)[size], const char* format, va_list args)
    {
        va_list copy;
        va_copy (copy, args);
        std::vsnprintf (message, size, format, copy);
        va_end (copy);
    }

    bool startsWith (const char* text, const char* start) { return std::strncmp (text, start, std::strlen (start)) == 0; }

    // Whether a warning says that the block's data could not be decoded as it is coded. JBIG's
    // decoder warns of nothing but a stream that decodes to less than its block. The fax
    // decoders tell a row whose codes end before its width ("Premature EOL") or run past it
    // ("Line length mismatch"), and data that ends before the rows ("Premature EOF"); PackBits'
    // decoder a run it cut at the block's end ("Discarding"). libjpeg's
    // words reach libtiff as warnings of its own module: of old-style JPEG whatever it says
    // (it fills what its data lacks with grey, and tells only that), of JPEG its corrupt data
    // (a bad code, bytes its decode did not take); a JPEG block that ended early is judged by
    // the JPEG reader's rules, as only its end marker may be missing.
    bool warningTellsOfDamage (uint16_t compression, const char* module, const char* format, va_list args)
    {
        const auto from = [module] (const char* name)
        { return module != nullptr && std::strcmp (module, name) == 0; };
        if (compression == COMPRESSION_JBIG)
            return true;
        if (compression == COMPRESSION_OJPEG)
            return from ("LibJpeg");

        char message[32] = {};
        formatMessage (message, format, args);
        if (compression == COMPRESSION_JPEG)
            return from ("JPEGLib") && startsWith (message, "Corrupt JPEG data");
        if (compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTRLEW || compression == COMPRESSION_CCITTFAX3
            || compression == COMPRESSION_CCITTFAX4)
            return startsWith (message, "Premature") || startsWith (message, "Line length mismatch");
        if (compression == COMPRESSION_PACKBITS)
            return startsWith (message, "Discarding");
        return false;
    }

    // libtiff's words for a form it has no decoding of: a scheme without one for tiles (its
    // own "%s tile decoding is not implemented"), or NeXT and ThunderScan blocks not made
    // of the picture's rows.
    bool errorTellsOfAFormNotDecoded (const char* format, va_list args)
    {
        char message[128] = {};
        formatMessage (message, format, args);
        return std::strstr (message, "decoding is not implemented") != nullptr || startsWith (message, "Fractional scanlines cannot be read");
    }

    // Both handlers answer 1, which keeps libtiff's own handlers from printing to standard
    // error: what a loaded picture's reader met is passed over, and a refusal says its reason.
    int countTiffError (TIFF*, void* userData, const char*, const char* format, va_list args)
    {
        auto& messages = *static_cast<TiffMessages*> (userData);
        ++messages.errors;
        if (errorTellsOfAFormNotDecoded (format, args))
            messages.formNotDecoded = true;
        return 1;
    }

    int watchTiffWarning (TIFF*, void* userData, const char* module, const char* format, va_list args)
    {
        auto& messages = *static_cast<TiffMessages*> (userData);
        ++messages.blockWarnings;
        if (warningTellsOfDamage (messages.compression, module, format, args))
            messages.blockDamaged = true;
        return 1;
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

    // How a picture lies in the file's blocks: strips of rows across its width, or tiles,
    // each plane in blocks of its own where the samples are separate. Numbered as libtiff
    // numbers them.
    struct TiffBlocks
    {
        bool tiled = false;
        uint32_t blockWidth = 0, blockHeight = 0; // a tile's sides, or the width and a strip's rows
        uint32_t across = 1, down = 0; // blocks of a plane
        uint32_t planes = 1;
        uint64_t bytes = 0; // the most a block decodes to
        uint64_t rowBytes = 0; // of a decoded row of a block

        uint32_t index (uint32_t plane, uint32_t row, uint32_t column) const noexcept { return (plane * down + row) * across + column; }

        // The picture's rows in a row of blocks, and the rows its blocks decode (a tile's all).
        uint32_t rowsOf (uint32_t row, uint32_t height) const noexcept { return std::min (blockHeight, height - row * blockHeight); }
        uint32_t decodedRows (uint32_t row, uint32_t height) const noexcept { return tiled ? blockHeight : rowsOf (row, height); }
    };

    // Read once the decoded form is settled (TIFFRGBAImageBegin may change it). False for a
    // layout the file does not hold.
    bool readBlockLayout (TIFF* tif, const TiffSamples& t, TiffBlocks& b)
    {
        b.tiled = TIFFIsTiled (tif) != 0;
        b.planes = t.planar == PLANARCONFIG_SEPARATE ? t.samples : 1;
        if (b.tiled)
        {
            TIFFGetField (tif, TIFFTAG_TILEWIDTH, &b.blockWidth);
            TIFFGetField (tif, TIFFTAG_TILELENGTH, &b.blockHeight);
            if (b.blockWidth == 0 || b.blockHeight == 0)
                return false;
            b.across = (t.width - 1) / b.blockWidth + 1;
            b.bytes = TIFFTileSize64 (tif);
            b.rowBytes = TIFFTileRowSize64 (tif);
        }
        else
        {
            uint32_t rowsPerStrip = t.height;
            TIFFGetFieldDefaulted (tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
            b.blockWidth = t.width;
            b.blockHeight = std::clamp (rowsPerStrip, 1u, t.height);
            b.bytes = TIFFVStripSize64 (tif, b.blockHeight);
            b.rowBytes = TIFFScanlineSize64 (tif);
        }
        b.down = (t.height - 1) / b.blockHeight + 1;

        const uint64_t blocks = b.tiled ? TIFFNumberOfTiles (tif) : TIFFNumberOfStrips (tif);
        // A strip holds at most the picture's rows, in whatever bytes its form gives a row. A
        // tile may overhang the picture, not claim far more than the picture's rows take.
        const uint64_t pictureBytes = TIFFVStripSize64 (tif, t.height);
        return b.planes > 0 && (uint64_t) b.across * b.down * b.planes == blocks && b.bytes > 0 && b.rowBytes > 0
               && (! b.tiled || b.bytes <= std::max<uint64_t> (uint64_t (16) << 20, pictureBytes * 4));
    }

    // The bytes stored for a block (blocksLieInTheFile has checked that the file holds them).
    uint64_t heldBytes (TIFF* tif, uint32_t block) { return TIFFGetStrileByteCount (tif, block); }

    // Up to bytes of a block as stored.
    std::vector<uint8_t> readStoredBlock (TIFF* tif, bool tiled, uint32_t block, uint64_t bytes)
    {
        std::vector<uint8_t> stored ((size_t) bytes);
        const auto read = tiled ? TIFFReadRawTile (tif, block, stored.data(), (tmsize_t) bytes)
                                : TIFFReadRawStrip (tif, block, stored.data(), (tmsize_t) bytes);
        stored.resize (read > 0 ? (size_t) read : 0);
        return stored;
    }

    // A JPEG block as one stream: the file's shared tables (JPEGTables, a stream of their
    // own) before the block's segments, as libtiff hands both to its decoder.
    std::vector<uint8_t> jpegStreamOf (TIFF* tif, bool tiled, uint32_t block)
    {
        auto stream = readStoredBlock (tif, tiled, block, heldBytes (tif, block));
        const auto startsStream = [] (const uint8_t* p, size_t n)
        { return p != nullptr && n >= 2 && p[0] == 0xff && p[1] == 0xd8; };

        uint32_t count = 0;
        void* tables = nullptr;
        if (TIFFGetField (tif, TIFFTAG_JPEGTABLES, &count, &tables) == 1 && startsStream (static_cast<const uint8_t*> (tables), count)
            && startsStream (stream.data(), stream.size()))
        {
            const auto* t = static_cast<const uint8_t*> (tables);
            const size_t kept = count >= 4 && t[count - 2] == 0xff && t[count - 1] == 0xd9 ? count - 2 : count;
            stream.erase (stream.begin(), stream.begin() + 2);
            stream.insert (stream.begin(), t, t + kept);
        }
        return stream;
    }

    // Whether a JPEG block's frame covers the block's rows (libtiff decodes a smaller one into
    // its corner and leaves the rest as it was) and its data holds that frame, by the JPEG
    // reader's rules.
    bool jpegBlockHoldsItsRows (TIFF* tif, const TiffBlocks& b, uint32_t block, uint32_t rows)
    {
        const auto stream = jpegStreamOf (tif, b.tiled, block);
        const auto frame = peekJpegFrame (stream.data(), stream.size());
        if (frame.size.x > 0 && ((int64_t) frame.size.x < b.blockWidth || (int64_t) frame.size.y < rows))
            return false;
        return jpegDataHoldsItsFrame (stream.data(), stream.size());
    }

    // More pixels a stored byte than photographs have (a flat stretch, or bytes that cannot
    // hold the frame): libtiff's decoder fills what Huffman-coded data lacks with grey to the
    // block's end before it tells, so such data is read through first.
    constexpr int64_t jpegPixelsPerByteReadFirst = 32;

    // Before anything of the picture exists, from the block's first bytes: a frame that does
    // not cover the block, or Huffman-coded data shorter than its frame's blocks need, cannot
    // hold its rows. Data packed tighter than jpegPixelsPerByteReadFirst is read through, and
    // arithmetic-coded data always: its decoder reads zeros past its end without a word.
    bool jpegBlockCanHoldItsRows (TIFF* tif, const TiffBlocks& b, uint32_t block, uint32_t rows)
    {
        const auto held = heldBytes (tif, block);
        if (held == 0)
            return false;

        // The frame header follows the block's few tables, if any.
        auto head = readStoredBlock (tif, b.tiled, block, std::min<uint64_t> (held, 4096));
        auto frame = peekJpegFrame (head.data(), head.size());
        if (frame.size.x <= 0 && head.size() < held)
            frame = peekJpegFrame ((head = readStoredBlock (tif, b.tiled, block, held)).data(), head.size());
        if (frame.size.x <= 0)
            return true; // its decoder says what is wrong with it
        if ((int64_t) frame.size.x < b.blockWidth || (int64_t) frame.size.y < rows || (int64_t) held < frame.smallestFileBytes)
            return false;
        const bool readThrough = frame.smallestFileBytes == 0 || (int64_t) frame.size.x * frame.size.y > jpegPixelsPerByteReadFirst * (int64_t) held;
        return ! readThrough || jpegBlockHoldsItsRows (tif, b, block, rows);
    }

    // Decodes blocks one at a time into buffers of ours, whose pages are touched only as the
    // codec writes them (libtiff's own clears a whole block first): a block that claims far
    // more than its data holds costs what the data decodes to. False for a block libtiff
    // cannot read or says it could not decode as coded: the picture is damaged.
    class TiffBlockReader
    {
    public:
        TiffBlockReader (TIFF* t, TiffMessages& m, const TiffBlocks& b) noexcept : tif (t), messages (m), blocks (b) {}

        bool read (uint32_t block, uint32_t rows, uint8_t* into)
        {
            messages.blockWarnings = 0;
            messages.blockDamaged = false;
            const auto decoded = blocks.tiled ? TIFFReadEncodedTile (tif, block, into, (tmsize_t) blocks.bytes)
                                              : TIFFReadEncodedStrip (tif, block, into, (tmsize_t) blocks.bytes);
            if (decoded < 0 || messages.blockFailed())
                return false;

            // libjpeg fills what its data lacks with grey and tells libtiff only the first
            // thing it meets in a block: a block it said anything else of is judged on its own.
            return messages.compression != COMPRESSION_JPEG || messages.blockWarnings == 0 || jpegBlockHoldsItsRows (tif, blocks, block, rows);
        }

    private:
        TIFF* tif;
        TiffMessages& messages;
        const TiffBlocks& blocks;
    };

    // At least about this many pixels make a piece of rows worth a thread of its own.
    int rowsPerPiece (uint32_t width, uint32_t group)
    {
        const auto rows = (uint32_t) std::max<int64_t> (1, parallelRowsMinPixels / std::max (1u, width));
        return (int) std::min<uint64_t> (INT_MAX / 2, ((uint64_t) rows + group - 1) / group * group);
    }

    // The picture's pages are touched only as the file's blocks decode: a few bytes that
    // claim a huge picture fail at the first block they lack, having cost what they hold
    // (or, compressed, what they decode to), not the picture's size. Strips are read a row at
    // a time, but PackBits strips: libtiff decodes a PackBits row on its own and drops what a
    // run gives past its end, so a strip whose rows are wider than its runs would load; read
    // whole, its runs must add up to its rows.
    bool readOwnTiffForm (TIFF* tif, const TiffSamples& t, const TiffBlocks& b, TiffBlockReader& reader, const TiffMessages& messages, SxImageRgbaBytes& picture)
    {
        const size_t sampleBytes = t.bits / 8, pixelBytes = sampleBytes * (t.planar == PLANARCONFIG_SEPARATE ? 1 : t.samples);
        if (b.tiled)
        {
            BlockBuffer tile ((size_t) b.bytes);
            for (uint32_t row = 0; row < b.down; ++row)
                for (uint32_t column = 0; column < b.across; ++column)
                    for (uint32_t plane = 0; plane < b.planes; ++plane)
                    {
                        if (! reader.read (b.index (plane, row, column), b.blockHeight, tile.data()))
                            return false;
                        const uint32_t y0 = row * b.blockHeight, x0 = column * b.blockWidth;
                        const uint32_t rows = b.rowsOf (row, t.height), columns = std::min (b.blockWidth, t.width - x0);
                        for (uint32_t r = 0; r < rows; ++r)
                            placeRun (t, (int) plane, tile.data() + (size_t) r * b.blockWidth * pixelBytes, columns, shownRow (t, picture, y0 + r) + x0);
                    }
        }
        else if (messages.compression == COMPRESSION_PACKBITS)
        {
            BlockBuffer strip ((size_t) b.bytes);
            for (uint32_t plane = 0; plane < b.planes; ++plane)
                for (uint32_t row = 0; row < b.down; ++row)
                {
                    const uint32_t rows = b.rowsOf (row, t.height), y0 = row * b.blockHeight;
                    if (! reader.read (b.index (plane, row, 0), rows, strip.data()))
                        return false;
                    detail::forEachRowBand ((int) rows, rowsPerPiece (t.width, 1), [&] (int first, int end)
                                            {
                                                for (int r = first; r < end; ++r)
                                                    placeRun (t, (int) plane, strip.data() + (size_t) r * b.rowBytes, t.width, shownRow (t, picture, y0 + (uint32_t) r)); });
                }
        }
        else
        {
            std::vector<uint8_t> line ((size_t) b.rowBytes);
            for (uint32_t plane = 0; plane < b.planes; ++plane)
                for (uint32_t y = 0; y < t.height; ++y)
                {
                    if (TIFFReadScanline (tif, line.data(), y, (uint16_t) plane) < 0 || messages.blockFailed())
                        return false;
                    placeRun (t, (int) plane, line.data(), t.width, shownRow (t, picture, y));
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

    // libtiff's RGBA conversion state (TIFFRGBAImageBegin picks the put routine of the form),
    // ended with the reading.
    struct RgbaConversion
    {
        TIFFRGBAImage image {};
        bool begun = false;

        RgbaConversion() = default;
        RgbaConversion (const RgbaConversion&) = delete;
        RgbaConversion& operator= (const RgbaConversion&) = delete;
        ~RgbaConversion()
        {
            if (begun)
                TIFFRGBAImageEnd (&image);
        }

        // The planes its separate put routine reads: the colours' (one for grey and palette)
        // and alpha's.
        uint32_t planesRead() const noexcept
        {
            if (image.isContig != 0)
                return 1;
            const bool oneColour = image.photometric == PHOTOMETRIC_MINISWHITE || image.photometric == PHOTOMETRIC_MINISBLACK
                                   || image.photometric == PHOTOMETRIC_PALETTE;
            return (oneColour ? 1u : 3u) + (image.alpha != 0 ? 1u : 0u);
        }
    };

    // Where the conversion writes: straight into the picture's rows, as the packed ABGR words
    // of its raster, the file's rows where the picture shows them, so that no raster of the
    // picture's size is needed. Each row is then made our pixels in place.
    class RgbaRows
    {
    public:
        RgbaRows (const TIFFRGBAImage& image, SxImageRgbaBytes& p) noexcept : picture (p), width ((uint32_t) p.getWidth()), height ((uint32_t) p.getHeight())
        {
            // As libtiff's reader, which tells top from bottom and left from right.
            switch (image.orientation)
            {
                case ORIENTATION_TOPRIGHT:
                case ORIENTATION_RIGHTTOP:
                    mirrored = true;
                    break;
                case ORIENTATION_BOTRIGHT:
                case ORIENTATION_RIGHTBOT:
                    mirrored = bottomUp = true;
                    break;
                case ORIENTATION_BOTLEFT:
                case ORIENTATION_LEFTBOT:
                    bottomUp = true;
                    break;
                default:
                    break;
            }
        }

        uint32_t* at (uint32_t row, uint32_t column) const noexcept
        {
            return reinterpret_cast<uint32_t*> (picture.getLinePointer ((int) (bottomUp ? height - 1 - row : row))) + column;
        }

        // What a put routine adds after a row of count pixels to reach the next row's start.
        int32_t skewAfter (uint32_t count) const noexcept { return bottomUp ? -(int32_t) (width + count) : (int32_t) (width - count); }

        // The raster is premultiplied whenever the file has alpha: straightened again, or every
        // open and save would darken it.
        void finish (uint32_t firstRow, uint32_t rows) const noexcept
        {
            for (uint32_t row = firstRow; row < firstRow + rows; ++row)
            {
                auto* out = reinterpret_cast<SxRgbaPixel*> (at (row, 0));
                for (uint32_t x = 0; x < width; ++x)
                {
                    uint32_t p;
                    std::memcpy (&p, out + x, sizeof (p));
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
                if (mirrored)
                    std::reverse (out, out + width);
            }
        }

    private:
        SxImageRgbaBytes& picture;
        uint32_t width, height;
        bool bottomUp = false, mirrored = false;
    };

    // Every form libtiff's RGBA reader takes, read as that reader reads it (its put routines
    // over each block), but from blocks decoded by TiffBlockReader and into the picture
    // itself, on all cores: a large strip in pieces of its rows, small ones a batch of
    // strips at a time (decoded one after the other, then converted side by side), a row of
    // tiles once its tiles are in.
    bool readRgbaForm (TIFF* tif, RgbaConversion& conversion, const TiffBlocks& b, TiffBlockReader& reader, SxImageRgbaBytes& picture)
    {
        auto& img = conversion.image;
        const RgbaRows target (img, picture);
        const uint32_t width = img.width, height = img.height, planes = conversion.planesRead();

        // Subsampled YCbCr is converted a group of rows at a time: a piece starts at a group.
        uint16_t across = 1, group = 1;
        if (img.photometric == PHOTOMETRIC_YCBCR && ! b.tiled)
            TIFFGetFieldDefaulted (tif, TIFFTAG_YCBCRSUBSAMPLING, &across, &group);
        group = std::max<uint16_t> (group, 1);
        const int piece = rowsPerPiece (width, group);
        const uint32_t blocksPerBatch = b.tiled ? 1 : (uint32_t) std::max<uint64_t> (1, 8 * (uint64_t) piece / b.blockHeight);

        // Each block of a batch holds its planes one after the other; separate planes give one
        // grey or palette plane for all three colours, and alpha's after the colours'.
        BlockBuffer buffer ((size_t) (b.bytes * planes * blocksPerBatch));
        const auto plane = [&] (uint32_t block, uint32_t p)
        { return buffer.data() + (size_t) (b.bytes * (block * planes + p)); };
        const uint32_t colours = planes - (img.alpha != 0 && img.isContig == 0 ? 1 : 0);
        const uint32_t greenPlane = colours == 1 ? 0 : 1, bluePlane = colours == 1 ? 0 : 2;

        const auto put = [&] (uint32_t block, uint32_t row, uint32_t column, uint32_t count, uint32_t rows, int32_t fromSkew, size_t offset)
        {
            auto* raster = target.at (row, column);
            const auto toSkew = target.skewAfter (count);
            if (img.isContig != 0)
                img.put.contig (&img, raster, column, row, count, rows, fromSkew, toSkew, plane (block, 0) + offset);
            else
                img.put.separate (&img, raster, column, row, count, rows, fromSkew, toSkew, plane (block, 0) + offset, plane (block, greenPlane) + offset, plane (block, bluePlane) + offset, img.alpha != 0 ? plane (block, planes - 1) + offset : nullptr);
        };
        const auto read = [&] (uint32_t slot, uint32_t row, uint32_t column)
        {
            for (uint32_t p = 0; p < planes; ++p)
                if (! reader.read (b.index (p, row, column), b.decodedRows (row, height), plane (slot, p)))
                    return false;
            return true;
        };
        const auto finish = [&] (uint32_t firstRow, uint32_t rows)
        {
            detail::forEachRowBand ((int) rows, piece, [&] (int first, int end)
                                    { target.finish (firstRow + (uint32_t) first, (uint32_t) (end - first)); });
        };

        if (b.tiled)
        {
            for (uint32_t row = 0; row < b.down; ++row)
            {
                const uint32_t y0 = row * b.blockHeight, rows = b.rowsOf (row, height);
                for (uint32_t column = 0; column < b.across; ++column)
                {
                    const uint32_t x0 = column * b.blockWidth, count = std::min (b.blockWidth, width - x0);
                    if (! read (0, row, column))
                        return false;
                    put (0, y0, x0, count, rows, (int32_t) (b.blockWidth - count), 0);
                }
                finish (y0, rows);
            }
            return true;
        }

        if (blocksPerBatch == 1)
        {
            const auto groupBytes = TIFFVStripSize64 (tif, group);
            for (uint32_t row = 0; row < b.down; ++row)
            {
                const uint32_t y0 = row * b.blockHeight, rows = b.rowsOf (row, height);
                if (! read (0, row, 0))
                    return false;
                detail::forEachRowBand ((int) rows, piece, [&] (int first, int end)
                                        {
                                            const auto count = (uint32_t) (end - first);
                                            put (0, y0 + (uint32_t) first, 0, width, count, 0, (size_t) ((uint64_t) first / group * groupBytes));
                                            target.finish (y0 + (uint32_t) first, count); });
            }
            return true;
        }

        for (uint32_t first = 0; first < b.down; first += blocksPerBatch)
        {
            const uint32_t end = std::min (first + blocksPerBatch, b.down);
            for (uint32_t row = first; row < end; ++row)
                if (! read (row - first, row, 0))
                    return false;
            detail::forEachRowBand ((int) (end - first), std::max (1, piece / (int) b.blockHeight), [&] (int from, int to)
                                    {
                                        for (uint32_t row = first + (uint32_t) from; row < first + (uint32_t) to; ++row)
                                        {
                                            const uint32_t y0 = row * b.blockHeight, rows = b.rowsOf (row, height);
                                            put (row - first, y0, 0, width, rows, 0, 0);
                                            target.finish (y0, rows);
                                        } });
        }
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
    // at least 9 bits. SGILog codes each byte of a pixel in a plane of runs of its own, at
    // most 129 of them for two bytes, so four planes give at most 129 pixels (of three bytes
    // as read, 8-bit RGB) for eight bytes, LogL's two a grey byte each for four; its 24-bit
    // form keeps three bytes a pixel. A few stored bytes more for margin.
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
            case COMPRESSION_SGILOG:
                perByte = 129 * 3 / 8 + 1;
                break;
            case COMPRESSION_SGILOG24:
                perByte = 1;
                break;
            default:
                return 0;
        }
        return (stored + 16) * perByte;
    }

    // NeXT's decoder stops without a word where its data ends at a row's end, and leaves the
    // rest of the block white. Its rows are walked here as it reads them: a literal row, a
    // literal span of a white row, or runs of a grey until the row's width (a run past it is
    // cut there).
    bool nextDataCodesItsRows (const std::vector<uint8_t>& data, uint32_t width, uint64_t rowBytes, uint64_t rows)
    {
        const uint8_t* p = data.data();
        const size_t n = data.size();
        size_t at = 0;
        for (uint64_t row = 0; row < rows; ++row)
        {
            if (at >= n)
                return false;
            const uint8_t code = p[at++];
            if (code == 0x00)
            {
                if (n - at < rowBytes)
                    return false;
                at += (size_t) rowBytes;
            }
            else if (code == 0x40)
            {
                if (n - at < 4)
                    return false;
                const size_t offset = (size_t) p[at] << 8 | p[at + 1], count = (size_t) p[at + 2] << 8 | p[at + 3];
                at += 4;
                if (n - at < count || offset + count > rowBytes)
                    return false;
                at += count;
            }
            else
            {
                uint64_t pixels = code & 0x3f;
                while (pixels < width && at < n)
                    pixels += p[at++] & 0x3f;
                if (pixels < width)
                    return false;
            }
        }
        return true;
    }

    // SGILog's decoder (32-bit LogLuv and LogL) reads each byte plane of a row as runs and
    // literal strings, and drops what one gives past the row: a row of another width than
    // its coder's reads the next one's codes out of step without a word. Each plane of each
    // row must end where the row does.
    bool sgilogDataCodesItsRows (const std::vector<uint8_t>& data, uint32_t width, uint32_t rows, uint32_t planes)
    {
        const uint8_t* p = data.data();
        const size_t n = data.size();
        size_t at = 0;
        for (uint64_t plane = 0; plane < (uint64_t) rows * planes; ++plane)
            for (uint32_t pixels = 0; pixels < width;)
            {
                if (at >= n)
                    return false;
                const uint8_t code = p[at++];
                const uint32_t count = code >= 128 ? code - 126u : code;
                const size_t bytes = code >= 128 ? 1 : code;
                if (count > width - pixels || n - at < bytes)
                    return false;
                pixels += count;
                at += bytes;
            }
        return true;
    }

    // The sides a WebP stream states in its first chunk (lossy, lossless or extended), or
    // none. libtiff decodes a stream narrower than its block into the block's left part.
    std::pair<uint32_t, uint32_t> webpSides (const std::vector<uint8_t>& data)
    {
        const uint8_t* p = data.data();
        if (data.size() < 30 || std::memcmp (p, "RIFF", 4) != 0 || std::memcmp (p + 8, "WEBP", 4) != 0)
            return {};
        const uint8_t* c = p + 12;
        const auto little = [] (const uint8_t* b, int bytes)
        {
            uint32_t v = 0;
            for (int i = bytes - 1; i >= 0; --i)
                v = v << 8 | b[i];
            return v;
        };
        if (std::memcmp (c, "VP8 ", 4) == 0 && c[11] == 0x9d && c[12] == 0x01 && c[13] == 0x2a)
            return { little (c + 14, 2) & 0x3fff, little (c + 16, 2) & 0x3fff };
        if (std::memcmp (c, "VP8L", 4) == 0 && c[8] == 0x2f)
        {
            const uint32_t bits = little (c + 9, 4);
            return { (bits & 0x3fff) + 1, ((bits >> 14) & 0x3fff) + 1 };
        }
        if (std::memcmp (c, "VP8X", 4) == 0)
            return { little (c + 12, 3) + 1, little (c + 15, 3) + 1 };
        return {};
    }

    // Whether every block read lies in the file's data, past its header, at the place and
    // of the length the file gives (libtiff gives a block whose offset the file lacks offset
    // 0, and would read the file's start as its data), and can hold what is asked of it:
    // stored bytes enough to decode to it where the scheme bounds that, a JPEG block a frame
    // and data that can hold its rows (jpegBlockCanHoldItsRows), a WebP block a stream of
    // its sides, and NeXT and SGILog blocks codes of every row of their width. A few bytes
    // claiming a huge picture are refused here, before anything of its size exists.
    bool blocksCanHoldTheirClaim (TIFF* tif, const TiffBlocks& b, uint32_t height, uint16_t compression, uint16_t photometric, uint32_t planesRead)
    {
        const uint64_t fileSize = TIFFGetSizeProc (tif) (TIFFClientdata (tif));
        const uint64_t headerBytes = TIFFIsBigTIFF (tif) != 0 ? 16 : 8;
        const bool bounded = mostDecodedBytes (compression, 0) > 0;
        // NeXT's decoder reads a block as rows of the picture's bytes (runs as wide as the
        // block): a tile that does not hold whole such rows it does not read at all, and says so.
        const uint64_t scanline = (uint64_t) TIFFScanlineSize64 (tif);
        for (uint32_t plane = 0; plane < planesRead; ++plane)
            for (uint32_t row = 0; row < b.down; ++row)
                for (uint32_t column = 0; column < b.across; ++column)
                {
                    const uint32_t block = b.index (plane, row, column), rows = b.decodedRows (row, height);
                    const uint64_t offset = TIFFGetStrileOffset (tif, block), count = TIFFGetStrileByteCount (tif, block);
                    if (offset < headerBytes || count == 0 || offset > fileSize || count > fileSize - offset)
                        return false;

                    bool holds = true;
                    if (compression == COMPRESSION_JPEG)
                        holds = jpegBlockCanHoldItsRows (tif, b, block, rows);
                    else if (compression == COMPRESSION_NEXT && (! b.tiled || (scanline > 0 && b.bytes % scanline == 0)))
                        holds = nextDataCodesItsRows (readStoredBlock (tif, b.tiled, block, count), b.blockWidth, scanline, b.tiled ? b.bytes / scanline : rows);
                    else if (compression == COMPRESSION_WEBP)
                    {
                        const auto [width, tall] = webpSides (readStoredBlock (tif, b.tiled, block, std::min<uint64_t> (count, 30)));
                        holds = width == 0 || (width == b.blockWidth && tall >= rows);
                    }
                    else if (bounded)
                        holds = mostDecodedBytes (compression, count) >= (b.tiled ? b.bytes : TIFFVStripSize64 (tif, rows));
                    if (holds && compression == COMPRESSION_SGILOG)
                        holds = sgilogDataCodesItsRows (readStoredBlock (tif, b.tiled, block, count), b.blockWidth, rows, photometric == PHOTOMETRIC_LOGL ? 2 : 4);
                    if (! holds)
                        return false;
                }
        return true;
    }
} // namespace

SxImageRgbaBytes* loadTiff (const juce::File& file, LoadedPictureInfo* info)
{
    TiffMessages messages;
    std::unique_ptr<TIFFOpenOptions, TiffOptionsFree> options (TIFFOpenOptionsAlloc());
    if (options == nullptr)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR (options.get(), countTiffError, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR (options.get(), watchTiffWarning, &messages);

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

    const auto cutShort = [&]() -> SxImageRgbaBytes*
    {
        noteDecodeFailure ({ DecodeFailure::Kind::incomplete, width, height });
        return nullptr;
    };

    TIFFGetFieldDefaulted (tif.get(), TIFFTAG_COMPRESSION, &messages.compression);
    const bool ownForm = isOwnTiffForm (form);
    RgbaConversion conversion;
    char message[1024] = {};
    if (! ownForm && ! (conversion.begun = TIFFRGBAImageBegin (&conversion.image, tif.get(), 1, message) != 0))
    {
        // Its reader passed the form but has no routine for these samples (16-bit CMYK,
        // RGB of fewer than 8 bits): a form, named as libtiff's reader names one, not damage.
        if (std::strncmp (message, "Sorry", 5) != 0)
            return cutShort();
        const auto* model = photometricName (form.photometric);
        noteUnsupportedForm (width, height, "a TIFF in the %s colour model of %u-bit samples", model != nullptr ? model : "unknown", (unsigned) form.bits);
        return nullptr;
    }

    TiffBlocks blocks;
    if (! readBlockLayout (tif.get(), form, blocks))
        return cutShort();

    // A block libtiff cannot read makes the picture damaged, not opened: the reading stops
    // there rather than filling the rest of a picture nobody will take.
    messages.errors = 0;
    if (! blocksCanHoldTheirClaim (tif.get(), blocks, height, messages.compression, form.photometric, ownForm ? blocks.planes : conversion.planesRead())
        || messages.errors > 0)
        return cutShort();

    Retained<SxImageRgbaBytes> picture (SxImageRgbaBytes::create ((int) width, (int) height));
    if (picture == nullptr)
    {
        noteAllocationFailure();
        return nullptr;
    }

    TiffBlockReader reader (tif.get(), messages, blocks);
    const bool read = ownForm ? readOwnTiffForm (tif.get(), form, blocks, reader, messages, *picture)
                              : readRgbaForm (tif.get(), conversion, blocks, reader, *picture);
    if (read)
        return picture.release();
    if (! messages.formNotDecoded)
        return cutShort();
    const auto* codec = TIFFFindCODEC (messages.compression);
    noteUnsupportedForm (width, height, "a TIFF compressed as %s in %s", codec != nullptr ? codec->name : "an unknown method", blocks.tiled ? "tiles" : "strips");
    return nullptr;
}

} // namespace corvane

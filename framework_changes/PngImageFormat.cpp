/*
 * Decodes PNG streams into the framework's premultiplied BGR(A) images through libpng, and writes
 * them with its own filtering and chunk code on top of zlib. Reading limits what libpng may
 * buffer, converts each colour type to 8-bit samples, lets libpng fill the image's lines directly
 * and premultiplies afterwards. Writing cuts the picture into bands of rows that are filtered and
 * compressed independently, then written in order as IDAT chunks between a hand-made zlib header
 * and the combined checksum. Running out of memory is noted as a decode failure in both
 * directions, and the caller gets a null image or false.
 */
#include "ImageFormatThreads.h"
#include "ImageFormats.h"
#include "platform/BufferRefusals.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace corvane
{
namespace
{
    constexpr float inchesPerMetre = 39.3701f;

    //==============================================================================
    // Reading. libpng reports errors by longjmp: everything with a destructor lives
    // in the caller's frame or in this state, never between setjmp and libpng.
    struct PngReadState
    {
        juce::InputStream* in = nullptr;
        juce::Image image;
        std::optional<juce::Image::BitmapData> bitmap; // outside the jump's reach
        std::vector<png_bytep> rows;
        bool hasResolution = false;
        double resX = 0, resY = 0;
        int64_t width = 0, height = 0; // once accepted
    };

    // libpng requires that an error handler does not return, so this jumps back to the setjmp in
    // readPng.
    void pngError (png_structp png, png_const_charp) { png_longjmp (png, 1); }
    void pngWarning (png_structp, png_const_charp) {}

    void pngRead (png_structp png, png_bytep data, size_t length)
    {
        // A short read becomes a libpng error, so a truncated stream ends the decode instead of
        // leaving part of the buffer unfilled. The length test comes first because the stream
        // takes its count as an int.
        auto* in = static_cast<juce::InputStream*> (png_get_io_ptr (png));
        if (length > (size_t) std::numeric_limits<int>::max() || in->read (data, (int) length) != (int) length)
            png_error (png, "read");
    }

    // The sides the header chunk states, read ahead of libpng: 0 x 0 when the stream
    // does not start with one. The position is kept.
    std::pair<uint32_t, uint32_t> peekHeaderSides (juce::InputStream& in)
    {
        const auto start = in.getPosition();
        // Eight signature bytes, four of chunk length and four of chunk type precede the width at
        // offset 16 and the height at 20. Both are big-endian: the bytes 0, 0, 1, 0 mean 256.
        uint8_t head[24];
        const bool read = in.read (head, sizeof (head)) == (int) sizeof (head);
        in.setPosition (start);
        if (! read || std::memcmp (head + 12, "IHDR", 4) != 0)
            return { 0, 0 };

        const auto number = [] (const uint8_t* p)
        { return ((uint32_t) p[0] << 24) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 8) | p[3]; };
        return { number (head + 16), number (head + 20) };
    }

    // libpng reads most ancillary chunks into memory of the length the chunk claims
    // (pCAL and sCAL even clear all of it) before it finds that the file ends, and it
    // only warns about a chunk longer than its limit. We use the critical chunks, tRNS
    // and pHYs; every other chunk, known or not, is skipped unread (no transformation
    // of ours reads gAMA, sBIT or bKGD), so no chunk costs more than a few fixed
    // bytes. The chunk limit stays for whatever libpng still buffers: no more than the
    // picture's own pixels at their deepest (16-bit RGBA) need, within libpng's usual 8 MB.
    void limitChunks (png_structp png, std::pair<uint32_t, uint32_t> sides)
    {
        // The count of -1 applies the rule to unknown chunks and to the known ones except IHDR,
        // PLTE, tRNS, IDAT and IEND. The exception for pHYs has to follow it, or the blanket rule
        // would override it and the resolution would be lost.
        png_set_keep_unknown_chunks (png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
        static const png_byte used[] = { 'p', 'H', 'Y', 's', '\0' };
        png_set_keep_unknown_chunks (png, PNG_HANDLE_CHUNK_AS_DEFAULT, used, 1);

        constexpr uint64_t floor = 64 * 1024, ceiling = 8000000;
        // Eight bytes a pixel and one filter byte a row. A 100 x 50 picture gives 40050, raised to
        // 65536; 1000 x 1000 gives 8001000, lowered to 8000000. Unreadable sides, 0 x 0, get the
        // floor.
        const auto pixelBytes = (uint64_t) sides.first * sides.second * 8 + sides.second;
        // Zero would mean no limit to libpng, so 1 is the tightest setting.
        png_set_chunk_cache_max (png, 1);
        png_set_chunk_malloc_max (png, (png_alloc_size_t) std::clamp (pixelBytes, floor, ceiling));
    }

    bool readPng (png_structp png, png_infop info, PngReadState& state)
    {
        // Errors raised inside libpng land here. Only the state is read after the jump, because it
        // lives in the caller's frame; locals of this function changed since setjmp would have
        // indeterminate values. The sides in the state are still 0 if the error came before they
        // were accepted.
        if (setjmp (png_jmpbuf (png)))
        {
            noteDecodeFailure ({ DecodeFailure::Kind::incomplete, state.width, state.height });
            return false;
        }

        png_set_read_fn (png, state.in, pngRead);
        // The limits must be set before png_read_info, which checks them while it parses the
        // header chunk. Peeking at the sides has put the stream back, so libpng still starts at
        // the signature.
        png_set_user_limits (png, (png_uint_32) maxDecodedSide, (png_uint_32) maxDecodedSide);
        limitChunks (png, peekHeaderSides (*state.in));
        png_read_info (png, info);

        png_uint_32 width = 0, height = 0;
        int bitDepth = 0, colourType = 0, interlace = 0;
        png_get_IHDR (png, info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);

        if (! isOpenableImageSize (width, height))
            return false;
        state.width = width;
        state.height = height;

        png_uint_32 ppmX = 0, ppmY = 0;
        int unit = 0;
        // Without the metre unit, pHYs gives only the shape of a pixel, not a density. With it,
        // 2835 pixels per metre become about 72 dpi.
        if (png_get_pHYs (png, info, &ppmX, &ppmY, &unit) != 0 && unit == PNG_RESOLUTION_METER)
        {
            state.hasResolution = true;
            state.resX = (double) ((float) ppmX / inchesPerMetre);
            state.resY = (double) ((float) ppmY / inchesPerMetre);
        }

        // Palette, grey and RGB pictures can carry transparency in tRNS without an alpha channel
        // in their colour type; they need four bytes a pixel as well.
        const bool hasTransparency = png_get_valid (png, info, PNG_INFO_tRNS) != 0;
        const bool hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || hasTransparency;

        // Together these steps turn each colour type and depth into 8-bit BGR or BGRA: 1-bit grey
        // ends as three bytes a pixel, 16-bit grey with alpha as four. The palette type includes
        // the colour bit, so the two grey conversions pass it by.
        if (bitDepth == 16)
            png_set_strip_16 (png);
        if (colourType == PNG_COLOR_TYPE_PALETTE)
            png_set_palette_to_rgb (png);
        if (bitDepth < 8 && (colourType & PNG_COLOR_MASK_COLOR) == 0)
            png_set_expand_gray_1_2_4_to_8 (png);
        if (hasTransparency)
            png_set_tRNS_to_alpha (png);
        if ((colourType & PNG_COLOR_MASK_COLOR) == 0)
            png_set_gray_to_rgb (png);
        png_set_bgr (png); // the framework's pixels lie B, G, R(, A) in memory
        png_set_interlace_handling (png);
        // Applies the requested transformations to the row information. Before this call
        // png_get_rowbytes would report the length of the file's own rows.
        png_read_update_info (png, info);

        const size_t pixelBytes = hasAlpha ? 4 : 3;
        // libpng writes whole rows straight into the image, so a row longer than expected would
        // run past the end of its line.
        if (png_get_rowbytes (png, info) != (size_t) width * pixelBytes)
        {
            noteDecodeFailure ({ DecodeFailure::Kind::incomplete, state.width, state.height });
            return false;
        }

        // The pixels are not cleared, since a successful read fills all of them and a failed one
        // discards the image.
        state.image = createImage (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, (int) width, (int) height, false);
        if (state.image.isNull())
        {
            noteAllocationFailure();
            return false;
        }

        state.bitmap.emplace (state.image, juce::Image::BitmapData::writeOnly);
        // Each entry points at a line of the image itself, which saves a copy and allows for
        // padding between lines. The resize may throw; decodeImage catches it.
        state.rows.resize (height);
        for (png_uint_32 y = 0; y < height; ++y)
            state.rows[y] = state.bitmap->getLinePointer ((int) y);

        // Handles all passes of an interlaced picture. An error here gives up the whole picture,
        // even if some rows are complete. Chunks after the pixel data are not parsed, since
        // png_read_end is not called.
        png_read_image (png, state.rows.data());
        return true;
    }

    // Expects four bytes a pixel, so decodeImage calls it only for images with alpha. Bands cover
    // separate rows and share nothing they write.
    void premultiply (juce::Image& image)
    {
        juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
        const int width = data.width;
        detail::forEachRowBand (data.height, 64, [&] (int y0, int y1)
                                {
                                    for (int y = y0; y < y1; ++y)
                                    {
                                        auto* p = data.getLinePointer (y);
                                        for (int x = 0; x < width; ++x, p += 4)
                                        {
                                            const unsigned a = p[3];
                                            // Needed for exact results, not just speed: the
                                            // formula below would turn an opaque 255 into 254.
                                            if (a == 255)
                                                continue;
                                            // The shift by 8 stands in for a division by 255: 200
                                            // at alpha 128 gives (25600 + 127) >> 8 = 100. The
                                            // result does not exceed alpha, which premultiplied
                                            // pixels must keep to.
                                            p[0] = (uint8_t) ((p[0] * a + 127) >> 8);
                                            p[1] = (uint8_t) ((p[1] * a + 127) >> 8);
                                            p[2] = (uint8_t) ((p[2] * a + 127) >> 8);
                                        }
                                    } });
    }

    //==============================================================================
    // Writing: each band of rows is filtered and deflated on its own into a raw
    // deflate piece that ends on a byte boundary (sync flush; the last one ends the
    // stream), so the pieces join into one zlib stream. The band size depends only
    // on the row size, which keeps the file identical for any number of threads.
    constexpr size_t bandBytes = 1 << 20;

    // Indexed by alpha * 256 + colour. The division rounds down, so colour 100 at alpha 128 gives
    // 199, and a colour above its alpha is capped at 255. The row for alpha 0 stays zero, so fully
    // transparent pixels are written as black. The static is initialised once even when several
    // bands ask for it together.
    const uint8_t* unpremultiplyTable()
    {
        static const auto table = []
        {
            std::vector<uint8_t> t (256 * 256);
            for (int a = 1; a < 256; ++a)
                for (int c = 0; c < 256; ++c)
                    t[(size_t) a * 256 + (size_t) c] = (uint8_t) std::min (255, c * 255 / a);
            return t;
        }();
        return table.data();
    }

    // Borrows the pixel data held open by writeImageToStream; the bands read it and do not change
    // it.
    struct PngSource
    {
        const juce::Image::BitmapData* data;
        bool hasAlpha;
        size_t rowBytes; // unfiltered PNG row: 3 or 4 bytes a pixel
    };

    // One image row as PNG samples: R, G, B(, A), straight alpha.
    void toPngRow (const PngSource& src, int y, uint8_t* out)
    {
        const auto* p = src.data->getLinePointer (y);
        const int width = src.data->width;
        const int stride = src.data->pixelStride;

        if (! src.hasAlpha)
        {
            // RGB images step by their own pixel stride, which need not be 3; the output is packed
            // at three bytes.
            for (int x = 0; x < width; ++x, p += stride, out += 3)
            {
                out[0] = p[2];
                out[1] = p[1];
                out[2] = p[0];
            }
            return;
        }

        const auto* table = unpremultiplyTable();
        for (int x = 0; x < width; ++x, p += 4, out += 4)
        {
            const unsigned a = p[3];
            // A shortcut: the table's row for alpha 255 would give the same values.
            if (a == 255)
            {
                out[0] = p[2];
                out[1] = p[1];
                out[2] = p[0];
            }
            else
            {
                const auto* row = table + (size_t) a * 256;
                out[0] = row[p[2]];
                out[1] = row[p[1]];
                out[2] = row[p[0]];
            }
            out[3] = (uint8_t) a;
        }
    }

    // Reads the byte as a signed distance from zero: 3 costs 3, 255 stands for -1 and costs 1, and
    // 128 costs the most.
    inline unsigned costOf (uint8_t v) { return v < 128 ? v : 256u - v; }

    // Takes the left, upper and upper-left bytes and returns the one nearest to a + b - c. For 10,
    // 20 and 12 the estimate is 18, the distances are 8, 2 and 6, and the result is 20. Ties must
    // go to left, then upper, then upper-left, because decoders repeat the same choice.
    inline uint8_t paeth (int a, int b, int c)
    {
        const int p = a + b - c;
        const int pa = std::abs (p - a), pb = std::abs (p - b), pc = std::abs (p - c);
        if (pa <= pb && pa <= pc)
            return (uint8_t) a;
        return (uint8_t) (pb <= pc ? b : c);
    }

    // Filters one row with each of the five PNG filters and keeps the one whose
    // bytes have the smallest sum of absolute values (as signed bytes).
    void filterRow (const uint8_t* row, const uint8_t* prior, size_t n, size_t bpp, uint8_t* out, uint8_t* scratch)
    {
        // The best row so far stays in one buffer while the next candidate fills the other.
        uint8_t* buffers[2] = { out, scratch };
        // Filter 0 is tried first and takes buffer 0; from then on best and next name different
        // buffers. A losing candidate is simply overwritten by the following one.
        int best = 0, next = 0;
        unsigned bestCost = ~0u;

        for (int type = 0; type < 5; ++type)
        {
            // The filter number leads the row, so both buffers must hold n + 1 bytes.
            uint8_t* f = buffers[next];
            *f++ = (uint8_t) type;
            unsigned cost = 0;

            switch (type)
            {
                case 0:
                    for (size_t i = 0; i < n; ++i)
                        cost += costOf (f[i] = row[i]);
                    break;
                case 1:
                    // The first pixel has no left neighbour, which PNG treats as zero, so its
                    // bytes are stored as they are. Later differences wrap modulo 256: 3 - 5 is
                    // stored as 254 and costs 2.
                    for (size_t i = 0; i < bpp; ++i)
                        cost += costOf (f[i] = row[i]);
                    for (size_t i = bpp; i < n; ++i)
                        cost += costOf (f[i] = (uint8_t) (row[i] - row[i - bpp]));
                    break;
                case 2:
                    for (size_t i = 0; i < n; ++i)
                        cost += costOf (f[i] = (uint8_t) (row[i] - prior[i]));
                    break;
                case 3:
                    // With a left neighbour of zero the average is half the byte above. Further
                    // on, a left of 5 and an upper of 10 predict 7.
                    for (size_t i = 0; i < bpp; ++i)
                        cost += costOf (f[i] = (uint8_t) (row[i] - (prior[i] >> 1)));
                    for (size_t i = bpp; i < n; ++i)
                        cost += costOf (f[i] = (uint8_t) (row[i] - ((row[i - bpp] + prior[i]) >> 1)));
                    break;
                default:
                    // With left and upper-left both zero, the Paeth choice is the byte above, so
                    // the call can be spared.
                    for (size_t i = 0; i < bpp; ++i)
                        cost += costOf (f[i] = (uint8_t) (row[i] - prior[i]));
                    for (size_t i = bpp; i < n; ++i)
                        cost += costOf (f[i] = (uint8_t) (row[i] - paeth (row[i - bpp], prior[i], prior[i - bpp])));
                    break;
            }

            // A tie keeps the lower filter number, so the choice depends on the pixels alone.
            if (cost < bestCost)
            {
                bestCost = cost;
                best = next;
                next = 1 - next;
            }
        }

        // The result belongs in out. A copy is needed only when the winner was left in scratch.
        if (best != 0)
            std::memcpy (out, scratch, n + 1);
    }

    // Filled by compressBand and read again when its turn to be written comes. The raw length and
    // checksum cover the filtered rows with their filter bytes, which is what the zlib trailer is
    // computed over.
    struct Band
    {
        int firstRow = 0, endRow = 0;
        std::vector<uint8_t> compressed;
        // Adler-32 starts from 1, not 0.
        uLong adler = 1;
        size_t rawLength = 0;
        uLong crc = 0; // of "IDAT" and the compressed bytes
        bool ok = false, outOfMemory = false;
    };

    void compressBand (const PngSource& src, Band& band, bool isLast, int level)
    {
        const size_t n = src.rowBytes;
        const size_t bpp = src.hasAlpha ? 4 : 3;
        const int rows = band.endRow - band.firstRow;

        // Handled like a real allocation failure: the catch around the call marks the band as out
        // of memory.
        if (platform::isBufferRefused())
            throw std::bad_alloc();
        // PNG filters treat the row above the picture as zeros, so prior starts that way for the
        // first band.
        std::vector<uint8_t> prior (n, 0), current (n), scratch (n + 1);
        std::vector<uint8_t> filtered ((n + 1) * (size_t) rows);

        // Filters look at the row above even when it belongs to the previous band. Converting that
        // row again lets a band start without waiting for its neighbour.
        if (band.firstRow > 0)
            toPngRow (src, band.firstRow - 1, prior.data());

        for (int r = 0; r < rows; ++r)
        {
            toPngRow (src, band.firstRow + r, current.data());
            filterRow (current.data(), prior.data(), n, bpp, filtered.data() + (size_t) r * (n + 1), scratch.data());
            // The row just filtered becomes the one above the next, and its old buffer is reused
            // without a copy.
            std::swap (prior, current);
        }

        band.rawLength = filtered.size();
        band.adler = adler32_z (1, filtered.data(), filtered.size());

        z_stream z {};
        // Negative window bits ask for raw deflate with a 32 KiB window. A zlib header and trailer
        // in each band would break the joined stream, which has one of each, written by
        // writeImageToStream.
        if (const auto started = deflateInit2 (&z, level, Z_DEFLATED, -15, 8, Z_FILTERED); started != Z_OK)
        {
            band.outOfMemory = started == Z_MEM_ERROR;
            return;
        }

        // A sync flush appends an empty stored block, and the test for a finished flush needs
        // output space left over, so the bound gets a little extra.
        band.compressed.resize (deflateBound (&z, filtered.size()) + 16);
        z.next_in = filtered.data();
        z.avail_in = (uInt) filtered.size();
        z.next_out = band.compressed.data();
        z.avail_out = (uInt) band.compressed.size();

        const int result = deflate (&z, isLast ? Z_FINISH : Z_SYNC_FLUSH);
        // The last band must reach the end of the stream. For the others Z_OK is not enough: a
        // full output buffer could mean that flushed bytes are still pending.
        const bool done = isLast ? result == Z_STREAM_END : (result == Z_OK && z.avail_in == 0 && z.avail_out > 0);
        band.compressed.resize (band.compressed.size() - z.avail_out);
        deflateEnd (&z);

        if (! done)
            return;

        // A PNG chunk's CRC covers its type and data but not its length. Working it out here keeps
        // it out of the ordered writing step.
        band.crc = crc32_z (crc32 (0, (const Bytef*) "IDAT", 4), band.compressed.data(), band.compressed.size());
        band.ok = true;
    }

    // PNG stores integers with the high byte first: 256 becomes 0, 0, 1, 0.
    void putUInt32 (uint8_t* p, uint32_t v)
    {
        p[0] = (uint8_t) (v >> 24);
        p[1] = (uint8_t) (v >> 16);
        p[2] = (uint8_t) (v >> 8);
        p[3] = (uint8_t) v;
    }

    // Writes length, type, data and CRC. The length counts the data alone, so an empty chunk such
    // as IEND still takes 12 bytes.
    bool writeChunk (juce::OutputStream& out, const char* type, const uint8_t* data, size_t size)
    {
        uint8_t head[8];
        putUInt32 (head, (uint32_t) size);
        std::memcpy (head + 4, type, 4);
        uLong crc = crc32 (0, head + 4, 4);
        if (size > 0) // zlib answers 0 for a null buffer
            crc = crc32_z (crc, data, size);
        uint8_t tail[4];
        putUInt32 (tail, (uint32_t) crc);
        return out.write (head, 8) && (size == 0 || out.write (data, size)) && out.write (tail, 4);
    }

    // A missing property counts as 72 dpi, and so does a value that is not finite or not positive.
    // 72 dpi gives 2834.6, cut to 2834.
    uint32_t pixelsPerMetre (const juce::NamedValueSet* properties, const char* key)
    {
        float dpi = 72.0f;
        if (properties != nullptr)
            dpi = (float) (double) properties->getWithDefault (key, 72);
        if (! std::isfinite (dpi) || dpi <= 0.0f)
            dpi = 72.0f;
        const float ppm = dpi * inchesPerMetre;
        // PNG integers end at 2^31 - 1, and converting a float too large for the integer type
        // would be undefined.
        return ppm >= 2147483647.0f ? 0x7fffffffu : (uint32_t) ppm;
    }
} // namespace

//==============================================================================
bool PNGImageFormat::canUnderstand (juce::InputStream& in)
{
    // Takes four bytes from the stream and does not put the position back; decoding has to begin
    // at the signature again.
    char header[4];
    return in.read (header, 4) == 4 && header[1] == 'P' && header[2] == 'N' && header[3] == 'G';
}

bool PNGImageFormat::usesFileExtension (const juce::File& f)
{
    return f.hasFileExtension ("png");
}

juce::Image PNGImageFormat::decodeImage (juce::InputStream& in)
{
    auto* png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (png == nullptr)
        return {};
    auto* info = png_create_info_struct (png);

    // Declared outside readPng so that a jump out of libpng skips none of its destructors.
    PngReadState state;
    state.in = &in;
    bool ok = false;

    try
    {
        ok = info != nullptr && readPng (png, info, state);
    }
    catch (const std::bad_alloc&)
    {
        noteAllocationFailure();
        ok = false;
    }
    // Reached after success, a libpng error and an exception alike, so the libpng structures are
    // released on each path.
    png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr);
    // Ends the write access before premultiply opens its own on the same pixels, and before the
    // image is handed out.
    state.bitmap.reset();

    if (! ok)
        return {};

    auto image = state.image;
    if (image.hasAlphaChannel())
        premultiply (image);

    auto* props = image.getProperties();
    if (state.hasResolution)
    {
        props->set ("resX", state.resX);
        props->set ("resY", state.resY);
    }
    props->set ("originalImageHadAlpha", image.hasAlphaChannel());
    return image;
}

bool PNGImageFormat::writeImageToStream (const juce::Image& source, juce::OutputStream& out)
{
    if (source.isNull() || source.getWidth() < 1 || source.getHeight() < 1)
        return false;

    try
    {
        auto image = source;
        // The row code knows three-byte colour and four-byte ARGB; other formats, such as
        // single-channel images, are converted first.
        if (image.getFormat() != juce::Image::RGB && image.getFormat() != juce::Image::ARGB)
            image = source.convertedToFormat (juce::Image::ARGB);

        const int width = image.getWidth(), height = image.getHeight();
        const bool hasAlpha = image.getFormat() == juce::Image::ARGB;
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        const PngSource src { &data, hasAlpha, (size_t) width * (hasAlpha ? 4u : 3u) };

        static const uint8_t signature[8] = { 137, 80, 78, 71, 13, 10, 26, 10 };
        uint8_t ihdr[13];
        putUInt32 (ihdr, (uint32_t) width);
        putUInt32 (ihdr + 4, (uint32_t) height);
        // Bit depth 8, then colour type 6 for RGBA or 2 for RGB. The zeros select PNG's standard
        // compression and filter methods and no interlacing.
        ihdr[8] = 8;
        ihdr[9] = hasAlpha ? 6 : 2;
        ihdr[10] = ihdr[11] = ihdr[12] = 0;

        // Read from the source rather than the possibly converted copy, so the density does not
        // depend on what a conversion carries over.
        const auto* props = source.getProperties();
        uint8_t phys[9];
        putUInt32 (phys, pixelsPerMetre (props, "resX"));
        putUInt32 (phys + 4, pixelsPerMetre (props, "resY"));
        phys[8] = 1; // metre

        // zlib header: deflate, 32 KiB window, the level's flag bits, check bits.
        const uint8_t cmf = 0x78;
        uint8_t flg = (uint8_t) ((compressionLevel <= 1 ? 0 : compressionLevel <= 5 ? 1
                                                          : compressionLevel == 6   ? 2
                                                                                    : 3)
                                 << 6);
        // The two header bytes, read as one big-endian number, must be a multiple of 31. At level
        // 6 the flags start as 128, 30848 leaves a remainder of 3, and adding 28 gives 156.
        flg = (uint8_t) (flg + 31 - ((cmf * 256 + flg) % 31));
        const uint8_t zlibHeader[2] = { cmf, flg };

        // PNG joins the data of consecutive IDAT chunks into one stream, so the two header bytes
        // may have a chunk of their own. After a failed write the rest is skipped.
        bool ok = out.write (signature, 8)
                  && writeChunk (out, "IHDR", ihdr, sizeof (ihdr))
                  && writeChunk (out, "pHYs", phys, sizeof (phys))
                  && writeChunk (out, "IDAT", zlibHeader, 2);

        // Each band is written as soon as the bands before it are, at most two a thread
        // ahead of the writing: the writer holds a few MB of compressed rows, not the file.
        const int rowsPerBand = (int) std::max<size_t> (1, bandBytes / (src.rowBytes + 1));
        // Rounds up so that the last band takes the remaining rows. An ARGB picture of 4000 x 3000
        // has 16001 bytes a row, hence 65 rows a band and 47 bands, the last with 10 rows.
        const int bandCount = (height + rowsPerBand - 1) / rowsPerBand;
        // Sized before any work starts, so each job has a fixed slot and the vector does not move
        // under it.
        std::vector<Band> bands ((size_t) bandCount);
        uLong adler = 1;

        ok = ok && detail::makeAndWriteInOrder (
                 bandCount,
                 2 * getRowBandThreadCount(),
                 [&] (int i)
                 {
                     auto& band = bands[(size_t) i];
                     band.firstRow = i * rowsPerBand;
                     band.endRow = std::min (height, band.firstRow + rowsPerBand);
                     // Caught within the job and kept as a flag, which the loop after the writing
                     // turns into a noted failure.
                     try
                     {
                         compressBand (src, band, i == bandCount - 1, compressionLevel);
                     }
                     catch (const std::bad_alloc&)
                     {
                         band.ok = false;
                         band.outOfMemory = true;
                     }
                     return band.ok;
                 },
                 [&] (int i)
                 {
                     auto& band = bands[(size_t) i];
                     // Combining depends on the order and on the length of the band being
                     // appended, so it belongs in the step that runs band by band.
                     adler = adler32_combine (adler, band.adler, (z_off_t) band.rawLength);
                     uint8_t head[8], tail[4];
                     putUInt32 (head, (uint32_t) band.compressed.size());
                     std::memcpy (head + 4, "IDAT", 4);
                     putUInt32 (tail, (uint32_t) band.crc);
                     const bool written = out.write (head, 8) && out.write (band.compressed.data(), band.compressed.size()) && out.write (tail, 4);
                     // Swapping with an empty vector frees the memory at once; clear would keep
                     // the capacity until all bands are done.
                     std::vector<uint8_t>().swap (band.compressed);
                     return written;
                 });

        // Looked at even when ok is false, to tell a lack of memory from a failed write.
        for (const auto& band : bands)
        {
            if (band.outOfMemory)
            {
                noteDecodeFailure ({ DecodeFailure::Kind::outOfMemory, width, height });
                return false;
            }
        }

        // The checksum closes the zlib stream that the last band's deflate data ended. It is known
        // only after all bands are combined, so it gets its own IDAT chunk before IEND.
        uint8_t trailer[4];
        putUInt32 (trailer, (uint32_t) adler);
        ok = ok && writeChunk (out, "IDAT", trailer, 4) && writeChunk (out, "IEND", nullptr, 0);
        if (! ok)
            return false;

        return flushAndCheck (out);
    }
    catch (const std::bad_alloc&)
    {
        noteDecodeFailure ({ DecodeFailure::Kind::outOfMemory, source.getWidth(), source.getHeight() });
        return false;
    }
}

} // namespace corvane

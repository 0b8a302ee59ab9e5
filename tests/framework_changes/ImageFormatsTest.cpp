/*
 * Checks the PNG, JPEG, GIF and raw image formats on files made in memory by the writers, by
 * direct calls to libjpeg and zlib, or byte by byte. Many tests take a sound file, alter its
 * header, its segments or its length, and then expect either the same pixels or a null image. A
 * refused file leaves a reason that takeDecodeFailure hands out and clears, so tests empty it
 * before the decode they ask about. JPEG data goes through decodeImage and through decodeArgb,
 * which have to agree. Resolution and kept segments pass between readers and writers as image
 * properties.
 */
#include "framework_changes/ImageFormats.h"
#include "framework_changes/JpegDataChecks.h"
#include "image/ExifReader.h"
#include "image/PictureMemory.h"
#include "support/ImageFixtures.h"
#include "support/LibjpegFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

using namespace corvane;
using corvane::test::ExifBuilder;
using corvane::test::frameHeaderAt;
using corvane::test::JpegMarker;
using corvane::test::withFrameSides;

namespace
{
// A failed write is recorded as a test failure, but the bytes written so far are still returned,
// so the caller goes on with an incomplete file.
juce::MemoryBlock write (juce::ImageFileFormat& format, const juce::Image& image)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (format.writeImageToStream (image, out));
    return out.getMemoryBlock();
}

// Calls the given format directly, without the search by content that loadImage makes. The stream
// does not copy the bytes, which is fine because it ends before they do.
juce::Image decode (juce::ImageFileFormat& format, const juce::MemoryBlock& bytes)
{
    juce::MemoryInputStream in (bytes, false);
    return format.decodeImage (in);
}

// The casts come before the shifts because a byte of 0x80 or more, shifted by 24 as an int, would
// run into the sign bit. Four bytes have to be readable at p.
uint32_t bigEndian32 (const uint8_t* p) { return ((uint32_t) p[0] << 24) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 8) | p[3]; }

// The data of the first chunk of that type in a PNG file, or empty.
std::vector<uint8_t> pngChunk (const juce::MemoryBlock& file, const char* type, size_t* count = nullptr)
{
    const auto* p = static_cast<const uint8_t*> (file.getData());
    std::vector<uint8_t> found;
    size_t n = 0;
    // Chunks start after the 8-byte signature. Each has 4 bytes of length, 4 of type, its data and
    // 4 of CRC, hence the 12 beside the data. The length is used as it stands, so this expects a
    // well-formed file.
    for (size_t pos = 8; pos + 12 <= file.getSize();)
    {
        const uint32_t length = bigEndian32 (p + pos);
        if (std::memcmp (p + pos + 4, type, 4) == 0)
        {
            // Only the first match is copied, while n goes on counting. This is how a caller
            // learns the number of IDAT chunks from one call.
            if (n++ == 0)
                found.assign (p + pos + 8, p + pos + 8 + length);
        }
        pos += 12 + length;
    }
    if (count != nullptr)
        *count = n;
    return found;
}

// The chunk types of a PNG file in order, each with a correct CRC.
juce::StringArray checkedPngChunks (const juce::MemoryBlock& file)
{
    juce::StringArray types;
    const auto* p = static_cast<const uint8_t*> (file.getData());
    for (size_t pos = 8; pos + 12 <= file.getSize();)
    {
        const uint32_t length = bigEndian32 (p + pos);
        // A length that runs past the end of the file adds an extra entry and ends the walk, so
        // the CRC below is taken over bytes that exist.
        if (pos + 12 + length > file.getSize())
            return types.add ("truncated"), types;
        // A PNG CRC covers the type and the data but not the length field: 4 + length bytes, from
        // the type on.
        const auto crc = (uint32_t) crc32 (0, p + pos + 4, 4 + length);
        types.add (juce::String ((const char*) p + pos + 4, 4) + (crc == bigEndian32 (p + pos + 8 + length) ? "" : " bad CRC"));
        pos += 12 + length;
    }
    return types;
}

// The generator is seeded, so a given seed and size give the same picture on each run, and a
// failure can be repeated.
juce::Image noisyImage (juce::Image::PixelFormat format, int width, int height, unsigned seed)
{
    juce::Image image (format, width, height, true);
    std::mt19937 random (seed);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Smooth ramps with noise, and every alpha level along the rows.
            const auto n = (uint8_t) (random() % 16);
            // The factor 7 has no divisor in common with 256, so 256 neighbouring pixels of a row
            // take each alpha value once. At x = 36, y = 4 the sum is 256, which wraps to a fully
            // transparent 0.
            const auto a = (uint8_t) (format == juce::Image::ARGB ? (x * 7 + y) % 256 : 255);
            data.setPixelColour (x, y, juce::Colour ((uint8_t) (x + n), (uint8_t) (y + n), (uint8_t) ((x ^ y) + n), a));
        }
    return image;
}

// Fails every write after the first limit bytes.
class FailingStream : public juce::OutputStream
{
public:
    explicit FailingStream (size_t limitBytes) : limit (limitBytes) {}
    void flush() override {}
    // Refusing to move means that a writer has to produce its output strictly from front to back,
    // without returning to fill in a length.
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return (juce::int64) written; }
    bool write (const void*, size_t n) override
    {
        // A write that would cross the limit is refused whole and not counted. With a limit of 40
        // and 33 bytes written, 10 more are refused but 7 more would still be taken, so a writer
        // has to remember an earlier failure.
        if (written + n > limit)
            return false;
        written += n;
        return true;
    }

private:
    size_t limit, written = 0;
};
} // namespace

//==============================================================================
TEST (PngFormat, RoundTripsRgbAndStraightAlphaAcrossBands)
{
    PNGImageFormat png;

    // Tall enough for several independently compressed bands.
    const auto rgb = noisyImage (juce::Image::RGB, 1201, 900, 1);
    const auto bytes = write (png, rgb);
    size_t idatCount = 0;
    pngChunk (bytes, "IDAT", &idatCount);
    // More than three IDAT chunks show that the picture really was split, so the comparison below
    // crosses the borders between bands.
    EXPECT_GT (idatCount, 3u);
    const auto chunks = checkedPngChunks (bytes);
    // Three chunks stand beside the picture data: the header, the resolution and the end. Any
    // extra chunk, or a "truncated" entry, would change this number.
    EXPECT_EQ (chunks.size(), 3 + (int) idatCount);
    EXPECT_FALSE (chunks.joinIntoString (",").contains ("bad")) << chunks.joinIntoString (",");
    EXPECT_EQ (chunks[0] + chunks[1] + chunks[chunks.size() - 1], "IHDRpHYsIEND");

    const auto back = decode (png, bytes);
    ASSERT_TRUE (back.isValid());
    EXPECT_EQ (back.getFormat(), juce::Image::RGB);
    // The fallback is the opposite of the value expected, here and for the ARGB picture below, so
    // a property that is missing fails the test too.
    EXPECT_FALSE ((bool) back.getProperties()->getWithDefault ("originalImageHadAlpha", true));
    // Differences are counted and checked once at the end, since the picture has 1201 * 900 =
    // 1080900 pixels and a broken one could otherwise report each of them.
    int differing = 0;
    for (int y = 0; y < rgb.getHeight(); ++y)
        for (int x = 0; x < rgb.getWidth(); ++x)
            differing += rgb.getPixelAt (x, y) != back.getPixelAt (x, y);
    EXPECT_EQ (differing, 0);

    const auto argb = noisyImage (juce::Image::ARGB, 300, 200, 2);
    const auto backArgb = decode (png, write (png, argb));
    ASSERT_EQ (backArgb.getFormat(), juce::Image::ARGB);
    EXPECT_TRUE ((bool) backArgb.getProperties()->getWithDefault ("originalImageHadAlpha", false));
    const juce::Image::BitmapData original (argb, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData decoded (backArgb, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < argb.getHeight(); ++y)
        for (int x = 0; x < argb.getWidth(); ++x)
        {
            // Premultiplied bytes: the framework's premultiply divides by 256, so a
            // round trip may lose up to two levels, never more; alpha is exact.
            const auto* a = original.getPixelPointer (x, y);
            const auto* b = decoded.getPixelPointer (x, y);
            // Byte 3 of a pixel is its alpha. It is not scaled by anything on the way to the file
            // and back, so no tolerance is given.
            ASSERT_EQ (a[3], b[3]);
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR (a[c], b[c], 2) << x << "," << y;
        }
}

TEST (PngFormat, WritesResolutionAsPixelsPerMetre)
{
    struct Case
    {
        double dpi;
        uint32_t ppm;
    };
    // The value is cut, not rounded: 72 dpi is 2834.6 pixels per metre and gives 2834, and 150 dpi
    // is 5905.5 and gives 5905. Zero, a negative number and NaN are no usable resolution and fall
    // back to 72 dpi.
    const Case cases[] = { { 72, 2834 }, { 300, 11811 }, { 150, 5905 }, { 0, 2834 }, { -3, 2834 }, { std::nan (""), 2834 } };

    PNGImageFormat png;
    for (auto& c : cases)
    {
        auto image = noisyImage (juce::Image::RGB, 4, 3, 3);
        image.getProperties()->set ("resX", c.dpi);
        // The 300 dpi case gets a different vertical value, so that exchanged axes would be
        // noticed.
        image.getProperties()->set ("resY", c.dpi == 300 ? 150.0 : c.dpi);
        const auto phys = pngChunk (write (png, image), "pHYs");
        // The chunk holds two 32-bit numbers, across and down, and one unit byte, where 1 stands
        // for the metre.
        ASSERT_EQ (phys.size(), 9u);
        EXPECT_EQ (bigEndian32 (phys.data()), c.ppm) << c.dpi;
        EXPECT_EQ (bigEndian32 (phys.data() + 4), c.dpi == 300 ? 5905u : c.ppm);
        EXPECT_EQ (phys[8], 1);
    }

    // Without properties the default of 72 dpi is written.
    EXPECT_EQ (bigEndian32 (pngChunk (write (png, juce::Image (juce::Image::ARGB, 2, 2, true)), "pHYs").data()), 2834u);
}

TEST (PngFormat, ReadsResolutionOnlyInMetres)
{
    PNGImageFormat png;
    auto image = noisyImage (juce::Image::RGB, 4, 3, 4);
    image.getProperties()->set ("resX", 72.01); // 2835 pixels per metre
    image.getProperties()->set ("resY", 300.0);
    auto bytes = write (png, image);

    auto decoded = decode (png, bytes);
    EXPECT_NEAR ((double) decoded.getProperties()->getWithDefault ("resX", 0), 72.01, 0.005);
    // Tested for equality, not nearness: the quotient is taken in single precision and widened
    // afterwards, and the reader has to do the same to give the same double.
    EXPECT_EQ ((double) decoded.getProperties()->getWithDefault ("resX", 0), (double) (2835.0f / 39.3701f));
    EXPECT_NEAR ((double) decoded.getProperties()->getWithDefault ("resY", 0), 300.0, 0.01);

    // Unit 0 only gives an aspect ratio: no resolution. The chunk's CRC is renewed.
    auto* p = static_cast<uint8_t*> (bytes.getData());
    // Walks the chunks of the file in place. The step uses the length field, which the change
    // below leaves as it was.
    for (size_t pos = 8; pos + 12 <= bytes.getSize(); pos += 12 + bigEndian32 (p + pos))
        if (std::memcmp (p + pos + 4, "pHYs", 4) == 0)
        {
            // The unit is the ninth data byte, 8 past the start of the data, which itself begins 8
            // past the start of the chunk.
            p[pos + 8 + 8] = 0;
            // Covers the type and the 9 data bytes. With the old CRC the chunk would be a damaged
            // one, and the test would no longer be about its unit.
            const auto crc = (uint32_t) crc32 (0, p + pos + 4, 4 + 9);
            for (int i = 0; i < 4; ++i)
                p[pos + 8 + 9 + (size_t) i] = (uint8_t) (crc >> (24 - 8 * i));
        }
    decoded = decode (png, bytes);
    ASSERT_TRUE (decoded.isValid());
    // The properties have to be absent, not filled with a default, so that a caller can tell that
    // the file gave no resolution.
    EXPECT_FALSE (decoded.getProperties()->contains ("resX"));
    EXPECT_FALSE (decoded.getProperties()->contains ("resY"));
}

// Only the critical chunks, tRNS and pHYs are read: the others are skipped unread, and
// the pixels are those of the file without them.
TEST (PngFormat, AncillaryChunksAreSkippedWithoutChangingThePixels)
{
    // Builds a PNG with the given chunks between the header and the picture data, in the order of
    // the list. Sides are written as two bytes, so they may go up to 65535. The rows have to carry
    // their filter bytes already, as they are compressed unchanged.
    const auto makePng = [] (int width, int height, uint8_t bitDepth, uint8_t colourType, const std::vector<uint8_t>& rows, const std::vector<std::pair<const char*, std::vector<uint8_t>>>& chunks)
    {
        juce::MemoryBlock file ("\x89PNG\r\n\x1a\n", 8);
        const uint8_t header[13] = { 0, 0, (uint8_t) (width >> 8), (uint8_t) width, 0, 0, (uint8_t) (height >> 8), (uint8_t) height, bitDepth, colourType, 0, 0, 0 };
        test::appendPngChunk (file, "IHDR", header, sizeof (header));
        for (const auto& [type, data] : chunks)
            test::appendPngChunk (file, type, data.data(), data.size());
        // compressBound gives a size that is enough for any input of this length. packedSize goes
        // in as the room available and comes out as the bytes used, and that second value is the
        // length of the chunk.
        std::vector<uint8_t> packed (compressBound ((uLong) rows.size()));
        auto packedSize = (uLongf) packed.size();
        compress (packed.data(), &packedSize, rows.data(), (uLong) rows.size());
        test::appendPngChunk (file, "IDAT", packed.data(), packedSize);
        test::appendPngChunk (file, "IEND", nullptr, 0);
        return file;
    };

    // The lower-case first letter of each type marks it as ancillary, which allows a decoder to
    // pass over it. Several of the payloads are malformed or would alter the colours, so reading
    // them would either spoil the picture or lose it.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> unused = {
        { "gAMA", { 0, 0, 0x3a, 0x98 } }, // 0.15, which a gamma transform would show
        { "cHRM", std::vector<uint8_t> (32, 7) },
        { "sBIT", { 2, 2, 2 } },
        { "bKGD", { 0, 200, 0, 10, 0, 10 } },
        { "iCCP", { 'x', 0, 0, 1, 2, 3 } }, // not even a deflate stream
        { "tEXt", { 'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i' } },
        { "eXIf", { 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0 } },
        { "prVt", std::vector<uint8_t> (300, 1) },
    };
    const std::vector<uint8_t> phys { 0, 0, 0x2e, 0x23, 0, 0, 0x2e, 0x23, 1 }; // 11811 per metre: 300 dpi

    // Rows with their filter byte: 16-bit RGB, 8-bit grey keyed by tRNS, palette with
    // a transparent entry.
    std::vector<uint8_t> rgb16, grey, palette;
    for (int y = 0; y < 4; ++y)
    {
        // Filter type 0 at the start of each row means that the bytes after it are the samples
        // themselves.
        rgb16.push_back (0);
        grey.push_back (0);
        palette.push_back (0);
        for (int x = 0; x < 5; ++x)
        {
            // Six bytes a pixel: three channels of two bytes each.
            for (int c = 0; c < 6; ++c)
                rgb16.push_back ((uint8_t) (x * 40 + y * 20 + c * 9));
            // Pixel (2, 0) gets 100, the very grey that the tRNS chunk below names as transparent.
            grey.push_back ((uint8_t) (x * 50 + y));
            // Pixel (2, 0) gets index 2, the palette entry whose tRNS alpha is 0. Both transparent
            // cases can therefore be checked at the same place.
            palette.push_back ((uint8_t) ((x + y) % 3));
        }
    }

    // The rows are held by reference, so the three vectors have to be filled before and live as
    // long as the cases. In the palette case PLTE comes before tRNS, as the PNG format requires,
    // since the alpha values refer to its entries.
    const struct
    {
        const char* name;
        uint8_t bitDepth, colourType;
        const std::vector<uint8_t>& rows;
        std::vector<std::pair<const char*, std::vector<uint8_t>>> used;
        bool transparent;
    } cases[] = {
        { "16-bit RGB", 16, 2, rgb16, { { "pHYs", phys } }, false },
        { "grey keyed by tRNS", 8, 0, grey, { { "pHYs", phys }, { "tRNS", { 0, 100 } } }, true },
        { "palette", 8, 3, palette, { { "PLTE", { 255, 0, 0, 0, 255, 0, 0, 0, 255 } }, { "tRNS", { 255, 255, 0 } }, { "pHYs", phys } }, true },
    };

    PNGImageFormat png;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The unused chunks go in front, so the decoder has to get past them before it reaches the
        // palette, the key and the resolution it needs.
        auto withUnused = unused;
        withUnused.insert (withUnused.end(), c.used.begin(), c.used.end());
        const auto plain = decode (png, makePng (5, 4, c.bitDepth, c.colourType, c.rows, c.used));
        const auto crowded = decode (png, makePng (5, 4, c.bitDepth, c.colourType, c.rows, withUnused));
        ASSERT_TRUE (plain.isValid());
        ASSERT_TRUE (crowded.isValid());
        EXPECT_EQ (crowded.getFormat(), plain.getFormat());
        // A tRNS chunk alone has to give the image an alpha channel, even though neither the grey
        // nor the palette colour type has one.
        EXPECT_EQ (plain.hasAlphaChannel(), c.transparent);
        EXPECT_EQ ((double) crowded.getProperties()->getWithDefault ("resX", 0.0), (double) plain.getProperties()->getWithDefault ("resX", 0.0));
        EXPECT_NEAR ((double) crowded.getProperties()->getWithDefault ("resX", 0.0), 300.0, 0.01);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ (crowded.getPixelAt (x, y), plain.getPixelAt (x, y)) << x << ", " << y;
        if (c.transparent)
        {
            EXPECT_EQ (crowded.getPixelAt (2, 0).getAlpha(), 0);
        }
    }
}

//==============================================================================
TEST (JpegFormat, KeepsMarkersInOrderAndWritesThemBackAfterOneJfif)
{
    ExifBuilder exif;
    // Tag 274 is the Exif orientation. The value itself is not checked here, just that its segment
    // survives.
    exif.shortValue (0, 274, 6);
    // The sizes are given because the payloads contain zero bytes, at which a plain C string would
    // end. The 22 bytes here include the terminating zero.
    juce::MemoryBlock icc ("ICC_PROFILE\0\1\1profile", 22);
    juce::MemoryBlock adobe ("Adobe\0\144\0\0\0\0\1", 12);
    const auto source = test::encodeJpeg (test::makeQuadrants (16, 8),
                                          { { 0xe1, exif.payload() }, { 0xe2, icc } },
                                          300);

    JPEGImageFormat jpeg;
    const auto image = decode (jpeg, source);
    ASSERT_TRUE (image.isValid());
    const auto& props = *image.getProperties();
    // The JFIF header counts as a kept segment too, so it takes index 0 ahead of the Exif and
    // profile segments.
    ASSERT_EQ ((int) props["markerCount"], 3);
    EXPECT_EQ ((int) props["Marker0"], 224);
    EXPECT_EQ ((int) props["Marker1"], 225);
    EXPECT_EQ ((int) props["Marker2"], 226);
    juce::MemoryBlock kept;
    // This is JUCE's own base64 form, which begins with the size, so the text has to be read back
    // with the matching MemoryBlock method.
    kept.fromBase64Encoding (props["MarkerData2"].toString());
    EXPECT_EQ (kept, icc);
    EXPECT_EQ ((int) props["resX"], 300);
    EXPECT_EQ ((int) props["resY"], 300);
    EXPECT_FALSE ((bool) props["originalImageHadAlpha"]);

    // An Adobe segment among the kept ones is not written back.
    auto copy = image;
    // juce::Image is a handle, so the copy shares its properties with the first image and these
    // calls change both. Indices run from 0, so the fourth segment is Marker3 and the count has to
    // rise to 4 for it to be seen.
    copy.getProperties()->set ("markerCount", 4);
    copy.getProperties()->set ("Marker3", 0xee);
    copy.getProperties()->set ("MarkerData3", adobe.toBase64Encoding());

    const auto saved = write (jpeg, copy);
    const auto markers = test::listJpegMarkers (saved);
    std::vector<int> appCodes;
    for (auto& m : markers)
        if (m.code >= 0xe0 && m.code <= 0xef)
            appCodes.push_back (m.code);
    // One 0xe0 shows that the JFIF segment kept from the source was not written after the writer's
    // own, and the absent 0xee that the Adobe segment was dropped.
    EXPECT_EQ (appCodes, (std::vector<int> { 0xe0, 0xe1, 0xe2 }));
    ASSERT_FALSE (markers.empty());
    EXPECT_EQ (markers[0].code, 0xe0);
    EXPECT_EQ (std::memcmp (markers[0].payload.getData(), "JFIF\0", 5), 0);

    // The 300 dpi density is kept, in inches.
    const auto* jfif = static_cast<const uint8_t*> (markers[0].payload.getData());
    // In a JFIF payload, 5 bytes of name and 2 of version come first. The unit is at 7, the
    // density across at 8 and 9 and the density down at 10 and 11, high byte first.
    EXPECT_EQ (jfif[7], 1);
    EXPECT_EQ ((jfif[8] << 8) | jfif[9], 300);
    EXPECT_EQ ((jfif[10] << 8) | jfif[11], 300);
}

// Every COM and APPn segment before the frame is kept, in order, on both decoding roads,
// and written back in order after one JFIF header: as many as have keys of their own,
// one more (all then in one block), and a hundred thousand (the header read, kept and
// written in linear time, each segment once).
TEST (JpegFormat, EverySegmentBeforeTheFrameIsKeptAndWrittenBackInOrder)
{
    // The codes are deliberately not in numeric order, so a reader or writer that grouped segments
    // by their code would be caught.
    const int codes[] = { JPEG_COM, JPEG_APP0 + 5, JPEG_APP0 + 1, JPEG_APP0 + 15 };
    // (With the JFIF header, one more segment than these.)
    for (const int count : { 3, JPEGImageFormat::maxKeyedSegments - 1, JPEGImageFormat::maxKeyedSegments, 100000 })
    {
        std::vector<JpegMarker> markers;
        for (int k = 0; k < count; ++k)
        {
            // Every fifth one empty.
            const auto text = k % 5 == 4 ? juce::String() : juce::String (k);
            markers.push_back ({ codes[k % 4], juce::MemoryBlock (text.toRawUTF8(), (size_t) text.length()) });
        }
        const auto bytes = test::compressWithLibjpeg (
            16,
            16,
            3,
            JCS_RGB,
            [] (jpeg_compress_struct& c)
            {
                // A unit of 1 means dots per inch, so the 240 has to come back unchanged as resX.
                c.density_unit = 1;
                c.X_density = c.Y_density = 240;
            },
            [] (int y, uint8_t* row)
            { std::fill (row, row + 48, (uint8_t) (y * 10)); },
            markers);
        const auto what = juce::String (count) + " segments";

        JPEGImageFormat jpeg;
        juce::NamedValueSet argbProperties;
        std::vector<uint8_t> rows;
        // decodeArgb asks for its rows through the callback, once it knows the size. It needs 4
        // bytes a pixel, and the vector has to stay untouched until the call returns.
        const bool argbOk = JPEGImageFormat::decodeArgb (
            bytes.getData(),
            bytes.getSize(),
            [&rows] (int width, int height)
            {
                rows.resize ((size_t) width * (size_t) height * 4);
                return rows.data();
            },
            argbProperties);
        const auto image = decode (jpeg, bytes);
        ASSERT_TRUE (image.isValid()) << what;
        ASSERT_TRUE (argbOk) << what;
        // Row 15 was filled with 15 * 10 = 150. The tolerance of 2 allows for the loss in the
        // coding.
        EXPECT_NEAR (image.getPixelAt (3, 15).getRed(), 150, 2) << what;

        // Those of a file, and those a writer writes back after its own JFIF header.
        const auto expectKept = [&] (const std::vector<JpegMarker>& kept, const juce::String& where)
        {
            // An ASSERT inside a lambda leaves the lambda and not the test, so the loops around it
            // carry on with the next road.
            ASSERT_EQ (kept.size(), markers.size() + 1) << where;
            EXPECT_EQ (kept[0].code, JPEG_APP0) << where;
            EXPECT_EQ (std::memcmp (kept[0].payload.getData(), "JFIF\0", 5), 0) << where;
            for (size_t k = 0; k < markers.size(); ++k)
            {
                ASSERT_EQ (kept[k + 1].code, markers[k].code) << where << ", " << k;
                ASSERT_EQ (kept[k + 1].payload.toBase64Encoding(), markers[k].payload.toBase64Encoding()) << where << ", " << k;
            }
        };

        for (const auto* props : { image.getProperties(), &argbProperties })
        {
            const auto where = what + (props == &argbProperties ? ", our rows" : ", the framework image");
            EXPECT_EQ ((int) (*props)["markerCount"], count + 1) << where;
            EXPECT_EQ ((int) (*props)["resX"], 240) << where;
            // The JFIF header takes one place as well: with maxKeyedSegments - 1 segments in the
            // list the limit is just reached and separate keys are used, and with one more the
            // single block takes over. The two forms exclude each other.
            const bool keyed = count + 1 <= JPEGImageFormat::maxKeyedSegments;
            EXPECT_EQ (props->contains ("Marker0"), keyed) << where;
            EXPECT_EQ (props->contains ("markerSegments"), ! keyed) << where;

            std::vector<JpegMarker> kept;
            // Reads either form through the same call, so the comparison need not know which one
            // was used.
            JPEGImageFormat::forEachKeptSegment (*props, [&kept] (int code, const uint8_t* payload, size_t length)
                                                 { kept.push_back ({ code, juce::MemoryBlock (payload, length) }); });
            expectKept (kept, where);

            juce::MemoryOutputStream out;
            ASSERT_TRUE (JPEGImageFormat::writeOpaqueArgb (rows.data(), 16, 16, *props, out)) << where;
            auto written = test::listJpegMarkers (out.getMemoryBlock());
            // The list also names the tables, the frame and the scan. Just comments and the
            // sixteen APPn codes are compared.
            std::erase_if (written, [] (const JpegMarker& m)
                           { return m.code != JPEG_COM && (m.code < JPEG_APP0 || m.code > JPEG_APP0 + 15); });
            expectKept (written, where + ", written");
        }
    }
}

TEST (JpegFormat, DensityIsClampedAndReadByItsUnit)
{
    struct Case
    {
        double written;
        int density;
    };
    // The field has 16 bits, so 1.0e9 is held at 65535, while 0.5 is raised to 1 because 0 would
    // be no density. Zero, negative, NaN and infinite values become 72.
    const Case cases[] = { { 300, 300 }, { 0, 72 }, { -5, 72 }, { std::nan (""), 72 }, { std::numeric_limits<double>::infinity(), 72 }, { 1.0e9, 65535 }, { 0.5, 1 } };

    for (auto& c : cases)
    {
        const auto markers = test::listJpegMarkers (test::encodeJpeg (test::makeQuadrants (8, 8), {}, c.written));
        ASSERT_FALSE (markers.empty());
        const auto* jfif = static_cast<const uint8_t*> (markers[0].payload.getData());
        EXPECT_EQ ((jfif[8] << 8) | jfif[9], c.density) << c.written;
    }

    // Densities of 1 and unit 0 are an aspect ratio only and keep the default 72;
    // centimetres become the whole dots per inch they stand for.
    struct Read
    {
        int unit, density, resolution;
    };
    JPEGImageFormat jpeg;
    // 118 dots per centimetre are 118 * 2.54 = 299.72 dots per inch, which gives 300. A density of
    // 1 keeps 72 in centimetres as it does in inches.
    for (auto [unit, density, resolution] : { Read { 1, 1, 72 }, Read { 0, 200, 72 }, Read { 1, 200, 200 }, Read { 2, 118, 300 }, Read { 2, 1, 72 } })
    {
        auto bytes = test::encodeJpeg (test::makeQuadrants (8, 8), {}, 300);
        auto* p = static_cast<uint8_t*> (bytes.getData());
        // Makes sure that the JFIF segment comes right after the start marker. The offsets below
        // rest on it: 4 bytes up to the length field, 2 for that field, then the place within the
        // payload.
        ASSERT_EQ (p[3], 0xe0);
        p[4 + 2 + 7] = (uint8_t) unit;
        // The high byte has to be cleared because the file was made with 300, which is 0x012c. The
        // densities tried here fit in the low byte.
        p[4 + 2 + 8] = 0;
        p[4 + 2 + 9] = (uint8_t) density;
        p[4 + 2 + 10] = 0;
        p[4 + 2 + 11] = (uint8_t) density;
        const auto image = decode (jpeg, bytes);
        EXPECT_EQ ((int) image.getProperties()->getWithDefault ("resX", 0), resolution) << unit << " " << density;
        EXPECT_EQ ((int) image.getProperties()->getWithDefault ("resY", 0), resolution) << unit << " " << density;
    }
}

TEST (JpegFormat, CmykIsTurnedIntoRgbWithBlackAndLosesItsProfile)
{
    // libjpeg writes CMYK with an Adobe segment, samples inverted (255 = no ink).
    struct Sample
    {
        uint8_t c, m, y, k;
        bool dark;
    };
    // With 255 for no ink, a K of 0 is full black and must give a dark pixel even though the other
    // three inks are absent. The second sample has no ink at all and must give white.
    const Sample samples[] = { { 255, 255, 255, 0, true }, { 255, 255, 255, 255, false } };

    for (auto& sample : samples)
    {
        std::vector<uint8_t> row (16 * 4);
        for (int x = 0; x < 16; ++x)
        {
            row[(size_t) x * 4] = sample.c;
            row[(size_t) x * 4 + 1] = sample.m;
            row[(size_t) x * 4 + 2] = sample.y;
            row[(size_t) x * 4 + 3] = sample.k;
        }
        const char icc[] = "ICC_PROFILE\0\1\1cmyk";
        const auto bytes = test::compressWithLibjpeg (
            16,
            16,
            4,
            JCS_CMYK,
            [] (jpeg_compress_struct&) {},
            [&row] (int, uint8_t* out)
            { std::copy (row.begin(), row.end(), out); },
            { { JPEG_APP0 + 2, juce::MemoryBlock (icc, sizeof (icc)) } });

        JPEGImageFormat jpeg;
        const auto image = decode (jpeg, bytes);
        ASSERT_TRUE (image.isValid());
        const auto pixel = image.getPixelAt (8, 8);
        if (sample.dark)
            EXPECT_TRUE (pixel.getRed() <= 10 && pixel.getGreen() <= 10 && pixel.getBlue() <= 10) << pixel.toDisplayString (false);
        else
            EXPECT_TRUE (pixel.getRed() >= 245 && pixel.getGreen() >= 245 && pixel.getBlue() >= 245) << pixel.toDisplayString (false);

        // The CMYK profile is gone; the Adobe segment is kept but not written again.
        const auto& props = *image.getProperties();
        // 0xe2 is the APP2 segment that carried the profile. A profile for four inks does not
        // describe the RGB pixels that the image now holds.
        for (int k = 0; k < (int) props.getWithDefault ("markerCount", 0); ++k)
            EXPECT_NE ((int) props["Marker" + juce::String (k)], 0xe2);
        for (auto& m : test::listJpegMarkers (write (jpeg, image)))
            EXPECT_TRUE (m.code != 0xee && m.code != 0xe2) << m.code;
    }
}

TEST (JpegFormat, QualityDefaultsTo85)
{
    JPEGImageFormat jpeg;
    // A negative quality means that none has been chosen. The write below replaces it by the
    // default, and the format object keeps that value.
    EXPECT_LT (jpeg.getQuality(), 0.0f);
    const auto bytes = write (jpeg, test::makeQuadrants (64, 64));
    EXPECT_FLOAT_EQ (jpeg.getQuality(), 0.85f);

    // Reads the quality back from the file's own bytes, so the test does not rest on what the
    // format object reports about itself.
    ExifReader reader;
    reader.setEchoesMessages (false);
    ASSERT_TRUE (reader.readJpegData (bytes.getData(), bytes.getSize(), ExifReader::metadataOnly));
    EXPECT_EQ (reader.getInfo().qualityGuess, 85);
}

TEST (JpegFormat, BrokenOrCutShortDataGivesNull)
{
    JPEGImageFormat jpeg;
    // Noise keeps the coded data long, so that the cut at half the length plus 200 falls behind
    // the headers and inside the picture.
    const auto whole = test::encodeJpeg (noisyImage (juce::Image::RGB, 64, 64, 5));

    // Cut before the image data: nothing.
    EXPECT_TRUE (decode (jpeg, juce::MemoryBlock (whole.getData(), 100)).isNull());
    // These 16 bytes end within the JFIF segment, which takes bytes 2 to 19.
    EXPECT_TRUE (decode (jpeg, juce::MemoryBlock (whole.getData(), 16)).isNull());

    // Cut inside the image data: nothing either, not a picture filled with grey,
    // and the caller can tell why.
    takeDecodeFailure();
    EXPECT_TRUE (decode (jpeg, juce::MemoryBlock (whole.getData(), whole.getSize() / 2 + 200)).isNull());
    const auto failure = takeDecodeFailure();
    EXPECT_EQ (failure.kind, DecodeFailure::Kind::incomplete);
    // The width is known although no picture is given, because the frame header came before the
    // cut.
    EXPECT_EQ (failure.width, 64);
    // Taking the failure also clears it, so a second call finds none.
    EXPECT_EQ (takeDecodeFailure().kind, DecodeFailure::Kind::none);
}

//==============================================================================
TEST (GifFormat, DecodesTheFirstPictureAndDoesNotWrite)
{
    // 3 x 2, red, the top-left pixel transparent.
    const uint8_t gif[] = { 0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x03, 0x00, 0x02, 0x00, 0xf0, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x01, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x02, 0x00, 0x00, 0x02, 0x03, 0x0c, 0x7e, 0x05, 0x00, 0x3b };

    // loadImage finds the format from the bytes, so this covers the recognition of GIF data as
    // well as its decoding.
    const auto image = loadImage (gif, sizeof (gif));
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 3);
    EXPECT_EQ (image.getHeight(), 2);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (2, 1), juce::Colours::red);
    EXPECT_TRUE ((bool) image.getProperties()->getWithDefault ("originalImageHadAlpha", false));

    juce::MemoryOutputStream out;
    // GIF can be read but not written. The writer has to say so by its result and not claim
    // success with an empty stream.
    EXPECT_FALSE (GIFImageFormat().writeImageToStream (image, out));
}

TEST (GifFormat, DecodesInterlacedPicturesWithGrowingCodes)
{
    // 40 x 30, interlaced, 44 colours: red and blue blocks and a smoothed green line.
    const uint8_t gif[] = {
        0x47,
        0x49,
        0x46,
        0x38,
        0x39,
        0x61,
        0x28,
        0x00,
        0x1e,
        0x00,
        0xf5,
        0x31,
        0x00,
        0xff,
        0x00,
        0x00,
        0xe8,
        0x17,
        0x00,
        0x00,
        0xff,
        0x00,
        0x0a,
        0xff,
        0x0a,
        0x15,
        0xff,
        0x15,
        0x1f,
        0xff,
        0x1f,
        0x28,
        0xff,
        0x28,
        0x32,
        0xff,
        0x32,
        0x3b,
        0xff,
        0x3b,
        0x44,
        0xff,
        0x44,
        0x4d,
        0xff,
        0x4d,
        0x56,
        0xff,
        0x56,
        0x5e,
        0xff,
        0x5e,
        0x66,
        0xff,
        0x66,
        0x6e,
        0xff,
        0x6e,
        0x76,
        0xff,
        0x76,
        0x7e,
        0xff,
        0x7e,
        0x00,
        0x17,
        0xe8,
        0x00,
        0x00,
        0xff,
        0x85,
        0xff,
        0x85,
        0x8c,
        0xff,
        0x8c,
        0x93,
        0xff,
        0x93,
        0x9a,
        0xff,
        0x9a,
        0xa0,
        0xff,
        0xa0,
        0xa7,
        0xff,
        0xa7,
        0xad,
        0xff,
        0xad,
        0xb3,
        0xff,
        0xb3,
        0xb8,
        0xff,
        0xb8,
        0xbe,
        0xff,
        0xbe,
        0xc3,
        0xff,
        0xc3,
        0xc8,
        0xff,
        0xc8,
        0xcd,
        0xff,
        0xcd,
        0xd1,
        0xff,
        0xd1,
        0xd6,
        0xff,
        0xd6,
        0xda,
        0xff,
        0xda,
        0xde,
        0xff,
        0xde,
        0xe1,
        0xff,
        0xe1,
        0xe5,
        0xff,
        0xe5,
        0xeb,
        0xff,
        0xeb,
        0xee,
        0xff,
        0xee,
        0xf0,
        0xff,
        0xf0,
        0xf3,
        0xff,
        0xf3,
        0xf5,
        0xff,
        0xf5,
        0xf7,
        0xff,
        0xf7,
        0xf9,
        0xff,
        0xf9,
        0xfa,
        0xff,
        0xfa,
        0xfc,
        0xff,
        0xfc,
        0xfd,
        0xff,
        0xfd,
        0xfe,
        0xff,
        0xfe,
        0xff,
        0xff,
        0xff,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x21,
        0xf9,
        0x04,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x2c,
        0x00,
        0x00,
        0x00,
        0x00,
        0x28,
        0x00,
        0x1e,
        0x00,
        0x40,
        0x06,
        0xdc,
        0x40,
        0x80,
        0x70,
        0x48,
        0x2c,
        0x16,
        0x63,
        0xc8,
        0xa4,
        0x72,
        0x99,
        0x0c,
        0x09,
        0x8c,
        0x50,
        0x28,
        0x33,
        0x76,
        0x4a,
        0x68,
        0xa6,
        0xd8,
        0x6c,
        0x12,
        0x32,
        0x61,
        0x49,
        0xbe,
        0xe0,
        0xb0,
        0x58,
        0xcc,
        0xcc,
        0x28,
        0x50,
        0xda,
        0xd8,
        0x78,
        0xbd,
        0x8e,
        0xba,
        0x87,
        0x69,
        0xa4,
        0xa5,
        0xb1,
        0x52,
        0xbe,
        0xdf,
        0xc8,
        0x8e,
        0xa1,
        0x14,
        0xef,
        0xc7,
        0x48,
        0x05,
        0x1e,
        0x4c,
        0x6c,
        0x84,
        0x60,
        0x2b,
        0x0c,
        0x17,
        0x7e,
        0x49,
        0x85,
        0x85,
        0x77,
        0x6e,
        0x8a,
        0x28,
        0x0b,
        0x18,
        0x48,
        0x8e,
        0x51,
        0x5a,
        0x1f,
        0x04,
        0x23,
        0x53,
        0x95,
        0x52,
        0x4a,
        0x14,
        0x0f,
        0x2c,
        0x71,
        0x9c,
        0x45,
        0x01,
        0x07,
        0x1c,
        0x8a,
        0xa8,
        0x31,
        0x1b,
        0x08,
        0x26,
        0x8b,
        0x8c,
        0x6c,
        0x58,
        0x2c,
        0x0e,
        0x15,
        0x59,
        0xaf,
        0xb0,
        0x48,
        0x22,
        0x03,
        0x20,
        0x7e,
        0xb6,
        0x6d,
        0xa3,
        0x44,
        0xa9,
        0x17,
        0x0c,
        0x2b,
        0xbf,
        0xc0,
        0x7d,
        0x20,
        0x03,
        0x22,
        0x49,
        0xc5,
        0x70,
        0x5a,
        0x28,
        0x0a,
        0x19,
        0x4c,
        0xcc,
        0x42,
        0x59,
        0x15,
        0x0e,
        0xa1,
        0x9b,
        0xd3,
        0x4c,
        0x1e,
        0x05,
        0x24,
        0x69,
        0xd3,
        0x00,
        0x49,
        0x26,
        0x08,
        0x1b,
        0x7e,
        0xe0,
        0x31,
        0x13,
        0x10,
        0xd8,
        0xa9,
        0x8a,
        0x1c,
        0x07,
        0x11,
        0xbd,
        0x64,
        0x7e,
        0x25,
        0x06,
        0x1d,
        0x48,
        0xf1,
        0xf2,
        0x5a,
        0x2c,
        0x0f,
        0x14,
        0x4b,
        0xf8,
        0x61,
        0x5a,
        0x34,
        0x24,
        0x38,
        0x31,
        0xe5,
        0x1f,
        0x98,
        0x29,
        0x23,
        0x08,
        0x7c,
        0xd0,
        0x62,
        0xf0,
        0x8b,
        0x92,
        0x15,
        0x0d,
        0x2c,
        0xf4,
        0x69,
        0x28,
        0x01,
        0x09,
        0x86,
        0x05,
        0x68,
        0x78,
        0x35,
        0x14,
        0x10,
        0x82,
        0x1d,
        0xc5,
        0x20,
        0x00,
        0x3b
    };

    const auto image = loadImage (gif, sizeof (gif));
    ASSERT_TRUE (image.isValid());
    // The picture names no transparent colour, so it has to come as RGB without an alpha channel.
    ASSERT_EQ (image.getFormat(), juce::Image::RGB);
    // An interlaced GIF stores rows 0, 8, 16 and so on first and the odd rows last. Row 0 belongs
    // to the first pass and rows 15 and 29 to the last, so rows put in the wrong place would show
    // here.
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (20, 0), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (18, 15), juce::Colour (190, 255, 190));
    EXPECT_EQ (image.getPixelAt (38, 29), juce::Colours::blue);

    // Sums of the R, G, B bytes as another decoder gives them.
    uint64_t sum = 0, weighted = 0, i = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            for (uint8_t v : { c.getRed(), c.getGreen(), c.getBlue() })
            {
                sum += v;
                // The plain sum does not depend on the order of the bytes. This one multiplies
                // each byte by its running index, so exchanged rows, pixels or channels change it.
                // The red of pixel (1, 0) has index 3, for example. The modulus keeps the number
                // small.
                weighted = (weighted + i++ * v) % 1000003;
            }
        }
    EXPECT_EQ (sum, 595060u);
    EXPECT_EQ (weighted, 807152u);
}

//==============================================================================
TEST (RawFormat, ReadsTheBitmapAsItLies)
{
    // "ZRA", 1 x 1 with alpha, then B, G, R, A.
    const uint8_t file[] = { 'Z', 'R', 'A', 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0x10, 0x20, 0x30, 0x80, 0x99 };
    // The header takes 15 bytes and the pixel 4, so the first size is exact at 19 and the second
    // has one stray byte after the picture, which must not matter.
    for (size_t size : { sizeof (file) - 1, sizeof (file) })
    {
        const auto image = loadImage (file, size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getFormat(), juce::Image::ARGB);
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        // The four bytes have to arrive in memory as they are in the file, without any change of
        // order or multiplication by alpha.
        EXPECT_EQ (std::memcmp (data.data, file + 15, 4), 0);
    }

    // Round trips keep every byte, including an RGB row's padding to 4 bytes.
    RAWJuceImageFormat raw;
    for (auto format : { juce::Image::RGB, juce::Image::ARGB })
    {
        const auto image = noisyImage (format, 7, 5, 6);
        const auto bytes = write (raw, image);
        // Rows are filled up to a multiple of 4 bytes: 7 RGB pixels take 21, which becomes 24, and
        // 7 ARGB pixels take 28 as they are. With the header that is 135 and 155 bytes.
        EXPECT_EQ (bytes.getSize(), 15u + 5u * (format == juce::Image::RGB ? 24u : 28u));
        const auto back = decode (raw, bytes);
        ASSERT_TRUE (back.isValid());
        EXPECT_EQ (back.getFormat(), format);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                ASSERT_EQ (back.getPixelAt (x, y), image.getPixelAt (x, y));
    }
}

TEST (RawFormat, RefusesImpossibleSides)
{
    // Writes the mark, the two sides, the alpha flag and a single pixel, with the low byte of each
    // number first. Whatever the sides claim, the file has 19 bytes.
    auto header = [] (int32_t w, int32_t h)
    {
        juce::MemoryOutputStream out;
        out.write ("ZRA", 3);
        out.writeInt (w);
        out.writeInt (h);
        out.writeInt (1);
        out.writeInt (0x11223344);
        return out.getMemoryBlock();
    };

    // None of these fits in 19 bytes: even 2097152 x 1 needs 8388608 bytes of pixels. The product
    // of the two largest sides does not fit in 32 bits, so a size worked out there could wrap to a
    // small number and pass.
    for (auto [w, h] : { std::pair { 0, 1 }, std::pair { -1, 1 }, std::pair { 1, -1 }, std::pair { 100000, 100000 }, std::pair { 2147483647, 2147483647 }, std::pair { 1 << 21, 1 } })
    {
        const auto bytes = header (w, h);
        EXPECT_TRUE (loadImage (bytes.getData(), bytes.getSize()).isNull()) << w << " x " << h;
    }

    // A header without any pixel data gives nothing, nor does one pixel short.
    const auto bytes = header (2, 2);
    EXPECT_TRUE (loadImage (bytes.getData(), 15).isNull());
    juce::MemoryBlock nearly (bytes);
    // 15 + 2 * 2 * 4 - 1 = 30 bytes, with the added ones set to zero. One byte more, at 31, and
    // the same file has to load.
    nearly.setSize (15 + 2 * 2 * 4 - 1, true);
    EXPECT_TRUE (loadImage (nearly.getData(), nearly.getSize()).isNull());
    nearly.setSize (15 + 2 * 2 * 4, true);
    EXPECT_TRUE (loadImage (nearly.getData(), nearly.getSize()).isValid());
}

//==============================================================================
// The hostile files: each claims a picture its bytes cannot hold. On a machine whose
// memory would take the pictures, every one is refused at its header, with the
// reason, and the process's peak memory hardly moves (it grew by 0.4 to 2 GB).
TEST (ImageFormatList, FilesClaimingMoreThanTheirBytesHoldAreRefusedAtTheirHeader)
{
    // Claims 2 to the power of 40 bytes of usable memory, so that no file is turned away for want
    // of room and each refusal has to come from its data.
    setUsableMemoryForPictures (uint64_t (1) << 40);
    // The width and height are those the failure has to report. The PNG files are expected to
    // report 0 for both.
    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        int64_t width, height;
    } cases[] = {
        { "raw, 16 bytes", test::rawClaimingSides (12000, 8000), 12000, 8000 },
        { "gif, 35 bytes", test::gifClaimingSides (16000, 16000), 16000, 16000 },
        { "png with a 2 GB text chunk", test::pngWithHugeTextChunk(), 0, 0 },
        { "jpeg, 757 bytes", test::jpegClaimingSides (16000, 16000, 757), 16000, 16000 },
        // 57 bytes each: libpng cleared a gigabyte for the first two before it found
        // the end of the file.
        { "png with a 1 GiB pCAL chunk", test::pngClaimingChunk ("pCAL"), 0, 0 },
        { "png with a 1 GiB sCAL chunk", test::pngClaimingChunk ("sCAL"), 0, 0 },
        { "png with a 1 GiB eXIf chunk", test::pngClaimingChunk ("eXIf"), 0, 0 },
        { "png with a 1 GiB iCCP chunk", test::pngClaimingChunk ("iCCP"), 0, 0 },
        { "png with a 1 GiB sPLT chunk", test::pngClaimingChunk ("sPLT"), 0, 0 },
        { "png with a 1 GiB iTXt chunk", test::pngClaimingChunk ("iTXt"), 0, 0 },
        { "png with a 1 GiB unknown chunk", test::pngClaimingChunk ("quIt"), 0, 0 },
        { "png with a 1 GiB pHYs chunk", test::pngClaimingChunk ("pHYs"), 0, 0 },
    };

    // Taken after the files above are built, so that their own memory is not counted. A peak does
    // not fall again, so one comparison after the loop covers each of the files.
    const auto peakBefore = test::residentPeakBytes();
    for (const auto& c : cases)
    {
        // Clears what the file before has left, so that the reason read below belongs to this one.
        takeDecodeFailure();
        EXPECT_TRUE (loadImage (c.bytes.getData(), c.bytes.getSize()).isNull()) << c.name;
        const auto failure = takeDecodeFailure();
        EXPECT_EQ (failure.kind, DecodeFailure::Kind::incomplete) << c.name;
        EXPECT_EQ (failure.width, c.width) << c.name;
        EXPECT_EQ (failure.height, c.height) << c.name;
    }
    // The bound is 100 MiB for the whole list, far less than the pixels of a single 16000 x 16000
    // picture, which take 768000000 bytes at three bytes each.
    EXPECT_LT (test::residentPeakBytes() - peakBefore, uint64_t (100) << 20);
    // The setting outlasts the test, so it is set to 0 again for those that run later in the same
    // process.
    setUsableMemoryForPictures (0);
}

// A file cut in its picture data says so, whatever its format.
TEST (ImageFormatList, EveryFormatSaysWhyACutFileGivesNoPicture)
{
    const auto picture = noisyImage (juce::Image::RGB, 64, 48, 9);
    PNGImageFormat png;
    RAWJuceImageFormat raw;
    const std::pair<const char*, juce::MemoryBlock> files[] = {
        { "png", write (png, picture) },
        { "jpeg", test::encodeJpeg (picture) },
        { "gif", test::gifOfSize (64, 48) },
        { "raw", write (raw, picture) }
    };

    for (const auto& [name, whole] : files)
    {
        // The whole file has to load first. Otherwise a null image from the cut one would not show
        // that the cut was the cause.
        ASSERT_TRUE (loadImage (whole.getData(), whole.getSize()).isValid()) << name;

        takeDecodeFailure();
        EXPECT_TRUE (loadImage (whole.getData(), whole.getSize() / 2).isNull()) << name;
        const auto failure = takeDecodeFailure();
        EXPECT_EQ (failure.kind, DecodeFailure::Kind::incomplete) << name;
        // Half a file still contains its header, so the failure can name the sides of the picture
        // that was lost.
        EXPECT_EQ (failure.width, 64) << name;
        EXPECT_EQ (failure.height, 48) << name;
    }
}

//==============================================================================
TEST (GifFormat, APictureThatStopsShortIsRefusedOneCutAfterItsLastPixelIsNot)
{
    const auto whole = test::gifOfSize (256, 256);
    const auto image = loadImage (whole.getData(), whole.getSize());
    ASSERT_TRUE (image.isValid());
    // Four neighbouring pixels with four different colours show that rows and columns are not
    // exchanged or shifted.
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (1, 0), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (1, 1), juce::Colour (0, 255, 0));
    EXPECT_EQ (image.getPixelAt (2, 1), juce::Colours::blue);

    // Cut at half: the lower half would be black. Without its trailer and last empty
    // block the picture is still whole.
    EXPECT_TRUE (loadImage (whole.getData(), whole.getSize() / 2).isNull());
    EXPECT_TRUE (loadImage (whole.getData(), whole.getSize() - 2).isValid());
}

//==============================================================================
namespace
{
// The file with its frame header claiming more columns and rows than its scans hold.
juce::MemoryBlock claimingMore (const juce::MemoryBlock& file, int moreColumns, int moreRows)
{
    // From the start of the frame header, bytes 0 and 1 are the marker, 2 and 3 the length and 4
    // the sample depth. The height follows at 5 and 6 and the width at 7 and 8, high byte first.
    const auto* p = static_cast<const uint8_t*> (file.getData()) + frameHeaderAt (file);
    // Just the two sides change and the coded data stays as it was. Negative numbers are allowed
    // and make the claimed side smaller.
    return withFrameSides (file, ((p[7] << 8) | p[8]) + moreColumns, ((p[5] << 8) | p[6]) + moreRows);
}

// Where the last scan header of a JPEG file begins.
size_t lastScanAt (const juce::MemoryBlock& file)
{
    // The last match wins, which is the last scan of a file with several. Inside coded data a 0xff
    // is followed by a zero or a restart marker, so this pair of bytes does not appear there. The
    // result is 0 when there is no scan.
    const auto* p = static_cast<const uint8_t*> (file.getData());
    size_t last = 0;
    for (size_t pos = 2; pos + 1 < file.getSize(); ++pos)
        if (p[pos] == 0xff && p[pos + 1] == 0xda)
            last = pos;
    return last;
}

// Holds the outcome of both decoders for one file side by side. Each failure is taken directly
// after its own decode, since the next one could replace it.
struct JpegDecodes
{
    juce::Image image; // through decodeImage
    bool argbOk = false; // through decodeArgb in bands
    bool argbAllocated = false; // whether decodeArgb asked for its rows
    std::vector<uint8_t> argb;
    DecodeFailure imageFailure, argbFailure;
};

JpegDecodes decodeBothRoads (const juce::MemoryBlock& bytes)
{
    JpegDecodes d;
    takeDecodeFailure();
    JPEGImageFormat jpeg;
    d.image = decode (jpeg, bytes);
    d.imageFailure = takeDecodeFailure();

    juce::NamedValueSet properties;
    const auto allocate = [&d] (int width, int height) -> uint8_t*
    {
        // Noted separately from the result, because a file can be refused before or after its rows
        // were asked for, and some tests need to know which.
        d.argbAllocated = true;
        d.argb.assign ((size_t) width * (size_t) height * 4, 0);
        return d.argb.data();
    };
    // This call has its own property set, so nothing that the first decode kept can reach it.
    d.argbOk = JPEGImageFormat::decodeArgb (bytes.getData(), bytes.getSize(), allocate, properties, 0);
    d.argbFailure = takeDecodeFailure();
    return d;
}
} // namespace

// Segments met after the picture's data began, between scans or before the end marker,
// are not the file's header: they are skipped, on both decoding roads.
TEST (JpegFormat, SegmentsAfterThePicturesDataBeganAreNotKept)
{
    // Inserts a comment segment in front of the byte at the given offset, which has to be the
    // start of a marker. The length field counts its own two bytes: "between scans" has 13
    // characters and is written as 15.
    const auto withComment = [] (const juce::MemoryBlock& file, size_t at, const char* text)
    {
        const auto length = std::strlen (text);
        const uint8_t head[] = { 0xff, 0xfe, (uint8_t) ((length + 2) >> 8), (uint8_t) (length + 2) };
        juce::MemoryBlock out (file.getData(), at);
        out.append (head, sizeof (head));
        out.append (text, length);
        out.append (static_cast<const uint8_t*> (file.getData()) + at, file.getSize() - at);
        return out;
    };

    for (const bool progressive : { false, true })
    {
        const auto whole = test::compressWithLibjpeg (
            32,
            32,
            3,
            JCS_RGB,
            [progressive] (jpeg_compress_struct& c)
            {
                // The progression script spreads the picture over several scans. Without it there
                // is a single scan and no place between scans to insert anything.
                if (progressive)
                    jpeg_simple_progression (&c);
            },
            [] (int y, uint8_t* row)
            {
                for (int x = 0; x < 32 * 3; ++x)
                    row[x] = (uint8_t) (x * 5 + y * 3);
            },
            { { JPEG_COM, juce::MemoryBlock ("header", 6) } });

        // Before the end marker, and before the last scan of a progressive file.
        auto file = withComment (whole, whole.getSize() - 2, "before the end");
        // The search runs on the file that already has the first insertion. That text contains no
        // scan marker, so it does not disturb the search.
        if (progressive)
            file = withComment (file, lastScanAt (file), "between scans");
        const auto what = progressive ? "progressive" : "baseline";

        JPEGImageFormat jpeg;
        const auto image = decode (jpeg, file);
        juce::NamedValueSet argbProperties;
        std::vector<uint8_t> rows;
        const bool argbOk = JPEGImageFormat::decodeArgb (
            file.getData(),
            file.getSize(),
            [&rows] (int width, int height)
            {
                rows.resize ((size_t) width * (size_t) height * 4);
                return rows.data();
            },
            argbProperties);
        ASSERT_TRUE (image.isValid()) << what;
        ASSERT_TRUE (argbOk) << what;

        for (const auto* props : { image.getProperties(), &argbProperties })
        {
            juce::StringArray kept;
            // Just the first 4 bytes of each payload are listed, so "header" shows as "head". Were
            // one of the later comments kept, "befo" or "betw" would appear in the list.
            JPEGImageFormat::forEachKeptSegment (*props, [&kept] (int code, const uint8_t* payload, size_t length)
                                                 { kept.add (juce::String (code) + " " + juce::String::fromUTF8 ((const char*) payload, (int) std::min<size_t> (length, 4))); });
            EXPECT_EQ (kept.joinIntoString (", "), juce::String ("224 JFIF, 254 head")) << what;
        }
    }
}

// Without a JFIF header, the Adobe segment's transform byte tells how the components
// are coded: 1 YCbCr, 0 RGB, 2 YCCK. The component ids say otherwise here (R, G, B for the
// YCbCr file, 1, 2, 3 for the RGB one), and four components without it would be CMYK.
TEST (JpegFormat, TheAdobeTransformTellsTheColoursWithoutAJfifHeader)
{
    // Has to run after jpeg_set_colorspace, which fills in the component ids itself and would undo
    // the change.
    const auto ids = [] (jpeg_compress_struct& c, std::initializer_list<int> list)
    {
        int i = 0;
        for (const int id : list)
            c.comp_info[i++].component_id = id;
    };
    // In the YCCK case each colour is its sample times K over 255: 200 * 220 / 255 is 172, 100
    // gives 86 and 50 gives 43. The fourth sample of the three-component cases is not used.
    const struct
    {
        const char* name;
        int components;
        J_COLOR_SPACE input;
        std::array<uint8_t, 4> sample;
        std::function<void (jpeg_compress_struct&)> configure;
        juce::Colour shown;
    } cases[] = {
        { "YCbCr, transform 1", 3, JCS_RGB, { 200, 60, 30, 0 }, [&ids] (jpeg_compress_struct& c)
          {
              jpeg_set_colorspace (&c, JCS_YCbCr);
              ids (c, { 'R', 'G', 'B' });
          },
          juce::Colour (200, 60, 30) },
        { "RGB, transform 0", 3, JCS_RGB, { 200, 60, 30, 0 }, [&ids] (jpeg_compress_struct& c)
          {
              jpeg_set_colorspace (&c, JCS_RGB);
              ids (c, { 1, 2, 3 });
          },
          juce::Colour (200, 60, 30) },
        // (Samples as libjpeg keeps CMYK, 255 for no ink: each colour is C, M, Y times K.)
        { "YCCK, transform 2", 4, JCS_CMYK, { 200, 100, 50, 220 }, [] (jpeg_compress_struct& c)
          { jpeg_set_colorspace (&c, JCS_YCCK); },
          juce::Colour (172, 86, 43) },
    };

    for (const auto& c : cases)
    {
        const auto bytes = test::compressWithLibjpeg (
            16,
            16,
            c.components,
            c.input,
            [&c] (jpeg_compress_struct& cinfo)
            {
                // The order matters: jpeg_set_colorspace sets both header flags according to the
                // colour space, so they have to be given their values after it.
                c.configure (cinfo);
                cinfo.write_JFIF_header = FALSE;
                cinfo.write_Adobe_marker = TRUE;
            },
            [&c] (int, uint8_t* row)
            {
                for (int x = 0; x < 16; ++x)
                    std::copy_n (c.sample.begin(), c.components, row + x * c.components);
            });
        const auto markers = test::listJpegMarkers (bytes);
        // Checks the test file itself. With a JFIF header in it, the Adobe transform would not be
        // what decides the colours.
        ASSERT_TRUE (std::none_of (markers.begin(), markers.end(), [] (const JpegMarker& m)
                                   { return m.code == JPEG_APP0; }))
            << c.name;
        ASSERT_TRUE (std::any_of (markers.begin(), markers.end(), [] (const JpegMarker& m)
                                  { return m.code == JPEG_APP0 + 14; }))
            << c.name;

        const auto decoded = decodeBothRoads (bytes);
        ASSERT_TRUE (decoded.image.isValid()) << c.name;
        ASSERT_TRUE (decoded.argbOk) << c.name;
        for (const auto& [x, y] : { std::pair { 0, 0 }, std::pair { 15, 15 } })
        {
            const auto pixel = decoded.image.getPixelAt (x, y);
            const auto* argb = decoded.argb.data() + ((size_t) y * 16 + (size_t) x) * 4;
            // The framework pixel and our row are held to the same colour. Our rows have alpha in
            // byte 0, so red, green and blue are at 1, 2 and 3.
            for (const auto& [got, wanted] : { std::pair { pixel.getRed(), c.shown.getRed() }, std::pair { pixel.getGreen(), c.shown.getGreen() }, std::pair { pixel.getBlue(), c.shown.getBlue() }, std::pair { argb[1], c.shown.getRed() }, std::pair { argb[2], c.shown.getGreen() }, std::pair { argb[3], c.shown.getBlue() } })
                EXPECT_NEAR (got, wanted, 3) << c.name << " at " << x << ", " << y << ": " << pixel.toDisplayString (false);
        }
    }
}

// A JPEG whose data ends before its last row is refused as cut short, whatever the row,
// the coding and the decoder's road (the framework image, or our rows in bands); a
// Huffman-coded one that lacks only its end marker, or has stray bytes before it, loses
// no pixel and loads. Arithmetic-coded data meets its end without a word (the decoder
// reads zeros on), so one that lacks its end marker is cut short where its decoder needs
// a byte past the end, as these do. The check of a stream's data alone
// (jpegDataHoldsItsFrame) says the same of each. No rows are allocated for a multi-scan
// frame whose rest is missing, nor for a frame of 16000 x 16000 that a few hundred
// kilobytes of arithmetic-coded data claim.
TEST (JpegFormat, DataEndingBeforeTheLastRowIsRefusedWarningsThatLoseNothingAreNot)
{
    const auto arithmetic = [] (jpeg_compress_struct& c)
    { c.arith_code = TRUE; };
    // The last scan the luma's or the second chroma's.
    const auto scanForEachComponent = [] (bool lumaLast)
    {
        return [lumaLast] (jpeg_compress_struct& c)
        {
            // libjpeg keeps the pointer to the script and reads it after this function has
            // returned, so the array has to be static. The two orders have an array each and do
            // not overwrite one another.
            static jpeg_scan_info scans[2][3];
            // Each entry is a scan of one component with its coefficients 0 to 63 at full
            // precision. With the luma last, 2 - i gives the components in the order 2, 1, 0.
            for (int i = 0; i < 3; ++i)
                scans[lumaLast][i] = { 1, { lumaLast ? 2 - i : i, 0, 0, 0 }, 0, 63, 0, 0 };
            c.scan_info = scans[lumaLast];
            c.num_scans = 3;
        };
    };
    // The default sampling halves the chroma both ways, so an MCU is 16 pixels wide and high. With
    // the luma factors set to 1 it is 8. This number has to agree with what each configure
    // function sets up.
    const struct
    {
        const char* name;
        int mcuSide; // of the frame's MCU, in pixels
        bool multiScan, arithmetic;
        std::function<void (jpeg_compress_struct&)> configure;
    } layouts[] = {
        { "baseline 4:2:0", 16, false, false, [] (jpeg_compress_struct&) {} },
        { "baseline 4:4:4", 8, false, false, [] (jpeg_compress_struct& c)
          { c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1; } },
        { "progressive", 16, true, false, [] (jpeg_compress_struct& c)
          { jpeg_simple_progression (&c); } },
        { "sequential, a scan for each component", 16, true, false, scanForEachComponent (false) },
        { "arithmetic 4:2:0", 16, false, true, arithmetic },
        { "arithmetic 4:4:4, a restart marker every MCU row", 8, false, true, [] (jpeg_compress_struct& c)
          {
              c.arith_code = TRUE;
              c.restart_in_rows = 1;
              c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1;
          } },
        { "arithmetic progressive", 16, true, true, [] (jpeg_compress_struct& c)
          {
              c.arith_code = TRUE;
              jpeg_simple_progression (&c);
          } },
        // (A chroma's last blocks may cost the arithmetic coder only a few bytes, which a
        // cut across them leaves out as an encoder leaves out zeros.)
        { "arithmetic, a scan for each component", 16, true, true, [scanForEachComponent] (jpeg_compress_struct& c)
          {
              c.arith_code = TRUE;
              scanForEachComponent (true) (c);
          } },
    };

    for (const auto& layout : layouts)
        for (const auto& [width, height] : { std::pair { 64, 64 }, std::pair { 1024, 1040 } })
        {
            const auto whole = test::compressWithLibjpeg (width, height, 3, JCS_RGB, layout.configure, [width] (int y, uint8_t* row)
                                                          {
                                                              for (int x = 0; x < width * 3; ++x)
                                                                  row[x] = (uint8_t) ((x * 7 + y * 13) ^ (x * y)); });
            const auto what = juce::String (layout.name) + ", " + juce::String (width) + " x " + juce::String (height) + ": ";
            const auto expected = decodeBothRoads (whole);
            ASSERT_TRUE (expected.image.isValid() && expected.argbOk) << what;
            EXPECT_TRUE (jpegDataHoldsItsFrame (whole.getData(), whole.getSize())) << what;

            // Half way through the last MCU row of the last scan's data.
            const auto mcusAcross = (width + layout.mcuSide - 1) / layout.mcuSide;
            // At 1024 x 1040 with an MCU of 16 there are 64 across and 65 down, 4160 in all.
            const auto mcus = mcusAcross * ((height + layout.mcuSide - 1) / layout.mcuSide);
            const auto* p = static_cast<const uint8_t*> (whole.getData());
            // The coded data begins after the two marker bytes and the scan header, whose length
            // field counts itself.
            const auto dataAt = lastScanAt (whole) + 2 + (size_t) ((p[lastScanAt (whole) + 2] << 8) | p[lastScanAt (whole) + 3]);
            // Places the cut by proportion, as if each MCU took the same number of bytes. For 64 x
            // 64 with an MCU of 16 there are 16 in rows of 4, so 14 sixteenths of the data are
            // kept. The end marker's 2 bytes are left out of the sum.
            const auto lastRowCut = dataAt + (whole.getSize() - 2 - dataAt) * (size_t) (mcus - (mcusAcross + 1) / 2) / (size_t) mcus;

            // Both sides of either picture are multiples of 16, so even one more row or column
            // needs a whole further line of MCUs that the data does not contain.
            std::vector<std::pair<juce::String, juce::MemoryBlock>> cutShort = {
                { "one MCU row more", claimingMore (whole, 0, layout.mcuSide) },
                { "one MCU column more", claimingMore (whole, layout.mcuSide, 0) },
                { "a row more", claimingMore (whole, 0, 1) },
                { "a column more", claimingMore (whole, 1, 0) },
                { "cut inside its last MCU row", juce::MemoryBlock (whole.getData(), lastRowCut) },
            };
            // (Arithmetic-coded data cut inside its last MCUs cannot be told from data that
            // ends there.)
            if (! layout.arithmetic)
                cutShort.push_back ({ "its last 40 bytes cut", juce::MemoryBlock (whole.getData(), whole.getSize() - 42) });
            // Ends exactly where the last scan header would start, so each scan that is present is
            // complete and the missing one has to be noticed.
            if (layout.multiScan)
                cutShort.push_back ({ "its last scan cut", juce::MemoryBlock (whole.getData(), lastScanAt (whole)) });
            if (layout.arithmetic)
            {
                cutShort.push_back ({ "without its end marker", juce::MemoryBlock (whole.getData(), whole.getSize() - 2) });
                cutShort.push_back ({ "claiming 16000 x 16000", claimingMore (whole, 16000 - width, 16000 - height) });
                // A picture 65500 high and one pixel wide is a single column of about 65500 / 16 =
                // 4093 MCUs. The 64 x 64 file codes just 16 and falls short, but the 1024 x 1040
                // one codes 4160, which would be enough, so it is not used for this claim.
                if (mcus < 65500 / layout.mcuSide)
                    cutShort.push_back ({ "claiming 1 x 65500", claimingMore (whole, 1 - width, 65500 - height) });
            }

            for (const auto& [damage, bytes] : cutShort)
            {
                const bool refusedBeforeItsRows = layout.multiScan || damage == "claiming 16000 x 16000";
                const auto decoded = decodeBothRoads (bytes);
                EXPECT_TRUE (decoded.image.isNull()) << what << damage;
                EXPECT_FALSE (decoded.argbOk) << what << damage;
                EXPECT_EQ (decoded.imageFailure.kind, DecodeFailure::Kind::incomplete) << what << damage;
                EXPECT_EQ (decoded.argbFailure.kind, DecodeFailure::Kind::incomplete) << what << damage;
                EXPECT_FALSE (jpegDataHoldsItsFrame (bytes.getData(), bytes.getSize())) << what << damage;
                const auto* frame = static_cast<const uint8_t*> (bytes.getData()) + frameHeaderAt (bytes);
                // The failure has to report the sides that the file claims, read here from the
                // altered header and not from the picture it was made from.
                EXPECT_EQ (decoded.argbFailure.width, (frame[7] << 8) | frame[8]) << what << damage;
                EXPECT_EQ (decoded.argbFailure.height, (frame[5] << 8) | frame[6]) << what << damage;
                if (refusedBeforeItsRows)
                {
                    EXPECT_FALSE (decoded.argbAllocated) << what << damage;
                }
            }

            // (Arithmetic-coded data would read stray bytes as its own.)
            if (layout.arithmetic)
                continue;
            // Takes off the end marker, adds three bytes that belong to nothing and closes the
            // file again with a new marker.
            auto strayBytes = juce::MemoryBlock (whole.getData(), whole.getSize() - 2);
            strayBytes.append ("\x12\x34\x56\xff\xd9", 5);
            const std::pair<const char*, juce::MemoryBlock> whole_[] = {
                { "without its end marker", juce::MemoryBlock (whole.getData(), whole.getSize() - 2) },
                { "with stray bytes before its end marker", strayBytes },
            };
            for (const auto& [change, bytes] : whole_)
            {
                const auto decoded = decodeBothRoads (bytes);
                ASSERT_TRUE (decoded.image.isValid()) << what << change;
                ASSERT_TRUE (decoded.argbOk) << what << change;
                EXPECT_TRUE (jpegDataHoldsItsFrame (bytes.getData(), bytes.getSize())) << what << change;
                // Our rows are compared in full with those of the untouched file. The framework
                // image below is compared at every seventh row and fifth column.
                EXPECT_TRUE (decoded.argb == expected.argb) << what << change;
                for (int y = 0; y < height; y += 7)
                    for (int x = 0; x < width; x += 5)
                        ASSERT_EQ (decoded.image.getPixelAt (x, y), expected.image.getPixelAt (x, y)) << what << change;
            }
        }
}

// Arithmetic-coded data may end early where the rest of the picture codes to nothing
// (an encoder leaves out the zero bytes it would end with, as after a flat stretch):
// such files load whole, and the check of their data finds nothing missing.
TEST (JpegFormat, ArithmeticDataEndingBeforeAFlatStretchLoadsWhole)
{
    // The flat parts begin at 400 and at 160, both multiples of 16, so no MCU mixes noise with
    // flat colour and the last ones have nothing new to code.
    const struct
    {
        const char* name;
        int width, height;
        std::function<uint8_t (int x, int y, int c)> sample;
    } pictures[] = {
        { "a black band below noise", 512, 512, [] (int x, int y, int c)
          { return (uint8_t) (y >= 400 ? 0 : (x * 7 + y * 13 + c * 50) ^ (x * y)); } },
        { "a white square in a corner", 256, 256, [] (int x, int y, int c)
          { return (uint8_t) (x >= 160 && y >= 160 ? 255 : (x * 7 + y * 13 + c * 50) ^ (x * y)); } },
    };

    for (const auto& picture : pictures)
    {
        const auto bytes = test::compressWithLibjpeg (
            picture.width,
            picture.height,
            3,
            JCS_RGB,
            [] (jpeg_compress_struct& c)
            { c.arith_code = TRUE; },
            [&picture] (int y, uint8_t* row)
            {
                for (int x = 0; x < picture.width; ++x)
                    for (int c = 0; c < 3; ++c)
                        row[x * 3 + c] = picture.sample (x, y, c);
            });

        const auto decoded = decodeBothRoads (bytes);
        ASSERT_TRUE (decoded.image.isValid()) << picture.name;
        ASSERT_TRUE (decoded.argbOk) << picture.name;
        // The last pixel lies in the flat part, 0 in the first picture and 255 in the second. It
        // is the part whose data may be absent, so a loss would show here first.
        const auto corner = decoded.image.getPixelAt (picture.width - 1, picture.height - 1);
        const auto expected = picture.sample (picture.width - 1, picture.height - 1, 0);
        EXPECT_NEAR (corner.getRed(), expected, 3) << picture.name;
        EXPECT_TRUE (jpegDataHoldsItsFrame (bytes.getData(), bytes.getSize())) << picture.name;
    }
}

// Arithmetic-coded data cut anywhere, end marker and all, is refused as cut short or
// decodes to the whole file's pixels: where its decoder needs a byte past the end, zeros
// would stand for bytes the cut took, and even one cut byte changes the last blocks.
TEST (JpegFormat, ArithmeticCodedDataCutAnywhereIsRefusedOrLosesNoPixel)
{
    // The row callback is given just the row number, so the width is captured when the fill
    // function is made.
    const auto noise = [] (int width)
    {
        return [width] (int y, uint8_t* row)
        {
            for (int x = 0; x < width * 3; ++x)
                row[x] = (uint8_t) ((x * 7 + y * 13) ^ (x * y));
        };
    };
    const auto slopes = [] (int width)
    {
        return [width] (int y, uint8_t* row)
        {
            // For the 48 x 48 picture the values stay within a byte: the first channel reaches 4 *
            // 47 + 47 = 235, the second stays between 128 and 159 and the third falls from 200 to
            // 106.
            for (int x = 0; x < width; ++x)
            {
                row[x * 3] = (uint8_t) (x * 4 + y);
                row[x * 3 + 1] = (uint8_t) (128 + ((x * y) & 31));
                row[x * 3 + 2] = (uint8_t) (200 - y * 2);
            }
        };
    };
    const struct
    {
        const char* name;
        int side;
        std::function<void (jpeg_compress_struct&)> configure;
        std::function<void (int y, uint8_t* row)> fill;
    } files[] = {
        { "noise, 4:2:0", 64, [] (jpeg_compress_struct& c)
          { c.arith_code = TRUE; },
          noise (64) },
        { "slopes, 4:2:0, a restart marker every MCU row", 48, [] (jpeg_compress_struct& c)
          {
              c.arith_code = TRUE;
              c.restart_in_rows = 1;
          },
          slopes (48) },
        { "noise, progressive", 32, [] (jpeg_compress_struct& c)
          {
              c.arith_code = TRUE;
              jpeg_simple_progression (&c);
          },
          noise (32) },
        // (Cut a byte short, the FF that begins its end marker would be a byte of data to
        // a decoder handed a zero after it: other last blocks.)
        { "stripes, progressive", 16, [] (jpeg_compress_struct& c)
          {
              c.arith_code = TRUE;
              jpeg_simple_progression (&c); },
          [] (int y, uint8_t* row)
          {
              for (int x = 0; x < 16 * 3; ++x)
                  row[x] = (uint8_t) ((x / 3 * 5 + y * 11 + x % 3 * 17) % 97 * 2);
          } },
    };

    for (const auto& file : files)
    {
        const auto whole = test::compressWithLibjpeg (file.side, file.side, 3, JCS_RGB, file.configure, file.fill);
        const auto expected = decodeBothRoads (whole);
        ASSERT_TRUE (expected.image.isValid() && expected.argbOk) << file.name;

        // Tries each length from 17 bytes, where the file ends inside its first segment, up to one
        // byte less than the whole.
        for (size_t kept = 17; kept < whole.getSize(); ++kept)
        {
            const auto decoded = decodeBothRoads (juce::MemoryBlock (whole.getData(), kept));
            const auto what = juce::String (file.name) + ", " + juce::String ((int) (whole.getSize() - kept)) + " bytes cut";
            // Both roads have to give the same verdict, so one flag is enough to choose the branch
            // below.
            ASSERT_EQ (decoded.image.isValid(), decoded.argbOk) << what;
            if (! decoded.argbOk)
            {
                ASSERT_EQ (decoded.imageFailure.kind, DecodeFailure::Kind::incomplete) << what;
                ASSERT_EQ (decoded.argbFailure.kind, DecodeFailure::Kind::incomplete) << what;
                continue;
            }

            // A cut file that loads has to match the whole one byte for byte. A near match would
            // mean that some block was made from bytes that are not there.
            ASSERT_TRUE (decoded.argb == expected.argb) << what;
            for (int y = 0; y < file.side; ++y)
                for (int x = 0; x < file.side; ++x)
                    ASSERT_EQ (decoded.image.getPixelAt (x, y), expected.image.getPixelAt (x, y)) << what << " at " << x << ", " << y;
        }
    }
}

// A frame claiming more than its arithmetic-coded data codes, the data ending at a
// marker: the decoder reads zeros there, from whose first few bytes a whole file's last
// blocks come. Blocks made from zeros further on (this frame's gradients give such) are
// refused as cut short, before any row is allocated (its scans are all read first). A
// scan whose last blocks come from zeros up to 16 past its data, as a whole file's may
// where its writer left out the zero bytes it ended with, loads.
TEST (JpegFormat, BlocksMadeFromZerosFarPastArithmeticCodedDataAreRefused)
{
    const auto whole = test::compressWithLibjpeg (
        64,
        64,
        3,
        JCS_RGB,
        [] (jpeg_compress_struct& c)
        {
            c.arith_code = TRUE;
            jpeg_simple_progression (&c);
        },
        [] (int y, uint8_t* row)
        {
            for (int x = 0; x < 64; ++x)
                for (int c = 0; c < 3; ++c)
                    row[x * 3 + c] = (uint8_t) (x * 4 + y + c * 60);
        });
    // The unaltered file has to load, so that the refusals below come from the larger claims.
    ASSERT_TRUE (decodeBothRoads (whole).argbOk);

    // 64 is a multiple of 16, so the smallest of these claims already adds MCUs: one more column
    // makes 5 across and 20 in all where the data codes 16, and one more of both makes 25.
    const std::pair<int, int> claims[] = { { 0, 1 }, { 1, 0 }, { 0, 2 }, { 2, 0 }, { 0, 8 }, { 8, 0 }, { 0, 16 }, { 16, 0 }, { 1, 1 } };
    for (const auto& [columns, rows] : claims)
    {
        const auto what = juce::String (columns) + " columns and " + juce::String (rows) + " rows more";
        const auto decoded = decodeBothRoads (claimingMore (whole, columns, rows));
        EXPECT_TRUE (decoded.image.isNull()) << what;
        EXPECT_FALSE (decoded.argbOk) << what;
        EXPECT_EQ (decoded.imageFailure.kind, DecodeFailure::Kind::incomplete) << what;
        EXPECT_EQ (decoded.argbFailure.kind, DecodeFailure::Kind::incomplete) << what;
        EXPECT_FALSE (decoded.argbAllocated) << what;
    }

    // Blocks from zeros 0 to 15 past the data, which the scan ends on.
    const auto across = test::compressWithLibjpeg (
        24,
        24,
        3,
        JCS_RGB,
        [] (jpeg_compress_struct& c)
        { c.arith_code = TRUE; },
        [] (int, uint8_t* row)
        {
            for (int x = 0; x < 24; ++x)
                for (int c = 0; c < 3; ++c)
                    row[x * 3 + c] = (uint8_t) (x * 9 + c * 30);
        });
    // The 24 rows take two MCU rows, which reach down to row 32. Nine more make 33 and need a
    // third, for which the file contains no data, so it has to come from the zeros.
    const std::pair<const char*, juce::MemoryBlock> loads[] = {
        { "an MCU row more, the scan ending on 15 zeros", claimingMore (across, 0, 9) },
    };
    for (const auto& [what, bytes] : loads)
    {
        const auto decoded = decodeBothRoads (bytes);
        EXPECT_TRUE (decoded.image.isValid()) << what;
        EXPECT_TRUE (decoded.argbOk) << what;
        EXPECT_TRUE (jpegDataHoldsItsFrame (bytes.getData(), bytes.getSize())) << what;
    }
}

//==============================================================================
// The length floor for Huffman-coded files: one bit for each block of the smallest
// component.
TEST (JpegFormat, AHuffmanCodedFileHasAFloorOnItsLength)
{
    // Each pair gives a component's sampling factors across and down. A component's side is the
    // frame's side times its factor over the largest one, rounded up, and its blocks are 8 x 8.
    const JpegSampling grey[] = { { 1, 1 } }, subsampled[] = { { 2, 2 }, { 1, 1 }, { 1, 1 } }, wide[] = { { 4, 1 }, { 1, 1 } };
    // One block needs one bit, which is rounded up to a whole byte. The next line has 2000 x 2000
    // blocks, so 4000000 bits or 500000 bytes.
    EXPECT_EQ (smallestHuffmanJpegBytes (8, 8, grey), 1);
    EXPECT_EQ (smallestHuffmanJpegBytes (16000, 16000, grey), 500000);
    EXPECT_EQ (smallestHuffmanJpegBytes (16000, 16000, subsampled), 125000); // chroma: 1000 x 1000 blocks
    EXPECT_EQ (smallestHuffmanJpegBytes (17, 9, subsampled), 1); // chroma 9 x 5: 2 x 1 blocks
    EXPECT_EQ (smallestHuffmanJpegBytes (64000, 8, wide), 250); // the second component: 2000 x 1 blocks

    // Real files of one flat colour, the smallest there are, stay above it: baseline,
    // progressive and (without any floor) arithmetic-coded.
    for (const auto kind : { "baseline", "progressive", "arithmetic" })
    {
        const auto bytes = test::compressWithLibjpeg (
            2048,
            2048,
            1,
            JCS_GRAYSCALE,
            [kind] (jpeg_compress_struct& cinfo)
            {
                if (std::strcmp (kind, "progressive") == 0)
                    jpeg_simple_progression (&cinfo);
                cinfo.arith_code = std::strcmp (kind, "arithmetic") == 0;
                // Tables fitted to the picture give the shortest codes, so the file comes as close
                // to the floor as it can. They exist for Huffman coding alone.
                cinfo.optimize_coding = ! cinfo.arith_code;
            },
            [] (int, uint8_t* out)
            { std::fill (out, out + 2048, (uint8_t) 90); });

        // An arithmetic coder can spend less than one bit on a block, so no such floor holds for
        // it.
        if (std::strcmp (kind, "arithmetic") != 0)
        {
            EXPECT_GE ((int64_t) bytes.getSize(), smallestHuffmanJpegBytes (2048, 2048, grey)) << kind;
        }
        const auto image = loadImage (bytes.getData(), bytes.getSize());
        ASSERT_TRUE (image.isValid()) << kind << ", " << bytes.getSize() << " bytes";
        EXPECT_EQ (image.getPixelAt (2047, 2047).getRed(), 90) << kind;
    }
}

//==============================================================================
TEST (ImageFormatList, OrderExtensionsAndContent)
{
    juce::StringArray names;
    for (auto* f : getDefaultImageFormats())
        names.add (f->getFormatName());
    // The order is part of what callers rely on: tests below pick PNG, JPEG and raw out of the
    // list as 0, 1 and 3.
    EXPECT_EQ (names.joinIntoString (","), "PNG,JPEG,GIF,ZRA");

    struct Case
    {
        const char* file;
        const char* format;
    };
    // The case of the extension does not matter. An unknown extension and a name without a dot,
    // where "png" is the whole name, both give no format.
    const Case cases[] = { { "a.png", "PNG" }, { "a.JPG", "JPEG" }, { "a.Jpeg", "JPEG" }, { "a.gif", "GIF" }, { "a.ZRA", "ZRA" }, { "a.tif", "" }, { "png", "" } };
    for (auto& c : cases)
    {
        // The lookup works from the name, so the files need not exist.
        auto* f = findImageFormatForFileExtension (juce::File::getCurrentWorkingDirectory().getChildFile (c.file));
        EXPECT_EQ (f != nullptr ? f->getFormatName() : juce::String(), juce::String (c.format)) << c.file;
    }

    // Found by content, the stream where it was.
    const auto jpegBytes = test::encodeJpeg (test::makeQuadrants (8, 8));
    juce::MemoryInputStream in (jpegBytes, false);
    auto* found = findImageFormatForStream (in);
    ASSERT_NE (found, nullptr);
    EXPECT_EQ (found->getFormatName(), "JPEG");
    // The search reads the first bytes but has to put the stream back, or the decode that follows
    // would start in the middle of the header.
    EXPECT_EQ (in.getPosition(), 0);

    // A raw file decodes as raw whatever its name says.
    test::TempFolder folder;
    const auto rawBytes = write (*getDefaultImageFormats()[3], noisyImage (juce::Image::ARGB, 3, 3, 7));
    const auto file = folder.file ("picture.png");
    ASSERT_TRUE (file.replaceWithData (rawBytes.getData(), rawBytes.getSize()));
    const auto image = loadImage (file);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 3);

    EXPECT_TRUE (loadImage (folder.file ("missing.png")).isNull());
    // A null pointer gives a null image even with a size of 100 beside it. Below, the 4 bytes are
    // half of the PNG signature.
    EXPECT_TRUE (loadImage (nullptr, 100).isNull());
    EXPECT_TRUE (loadImage ("\x89PNG", 4).isNull());
}

TEST (ImageFormatList, WritersReportFailedStreams)
{
    const auto image = noisyImage (juce::Image::ARGB, 64, 64, 8);
    // Index 2, the GIF format, is left out because it does not write at all.
    for (auto* format : { (juce::ImageFileFormat*) getDefaultImageFormats()[0], getDefaultImageFormats()[1], getDefaultImageFormats()[3] })
    {
        juce::MemoryOutputStream whole;
        ASSERT_TRUE (format->writeImageToStream (image, whole));
        const auto size = whole.getDataSize();
        // The limits make the failure fall on the first byte, early in the file, half way and on
        // the very last byte. The last of them passes only if the writer also checks the result of
        // its final write.
        for (size_t limit : { (size_t) 0, (size_t) 40, size / 2, size - 1 })
        {
            FailingStream out (limit);
            EXPECT_FALSE (format->writeImageToStream (image, out)) << format->getFormatName() << " " << limit;
        }
        juce::MemoryOutputStream out;
        // The stream here would take anything, so the refusal comes from the null image alone.
        EXPECT_FALSE (format->writeImageToStream (juce::Image(), out));
    }
}

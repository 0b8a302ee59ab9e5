#include "framework_changes/ImageFormats.h"
#include "image/ParallelRows.h"
#include "platform/BufferRefusals.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>

#include <climits>
#include <csetjmp>
#include <random>
#include <vector>

using namespace corvane;

namespace
{
// A, R, G, B rows: ramps with noise, so every band has its own statistics.
std::vector<uint8_t> makeRows (int width, int height, unsigned seed)
{
    std::mt19937 random (seed);
    std::vector<uint8_t> rows ((size_t) width * (size_t) height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            auto* p = rows.data() + ((size_t) y * (size_t) width + (size_t) x) * 4;
            p[0] = 255;
            p[1] = (uint8_t) (x * 3 + (int) (random() % 60));
            p[2] = (uint8_t) (y * 2 + (int) (random() % 90));
            p[3] = (uint8_t) ((x + y) * 5 + (int) (random() % 30));
        }
    return rows;
}

juce::MemoryBlock encode (const std::vector<uint8_t>& rows, int width, int height, int mcusPerBand)
{
    juce::NamedValueSet properties;
    properties.set ("resX", 240.0);
    properties.set ("resY", 240.0);
    properties.set ("markerCount", 1);
    properties.set ("Marker0", JPEG_COM);
    properties.set ("MarkerData0", juce::MemoryBlock ("kept", 4).toBase64Encoding());

    juce::MemoryOutputStream out;
    EXPECT_TRUE (JPEGImageFormat::writeOpaqueArgb (rows.data(), width, height, properties, out, mcusPerBand));
    return out.getMemoryBlock();
}

struct Decoded
{
    bool ok = false;
    int warnings = 0;
    std::vector<uint8_t> rgb;
};

struct QuietErrors
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// The library's own decoder, which tells of every damaged part (a wrong restart
// number is only a warning, after which it guesses).
Decoded decodeWithLibjpeg (const juce::MemoryBlock& bytes)
{
    Decoded result;
    jpeg_decompress_struct cinfo;
    QuietErrors err;
    cinfo.err = jpeg_std_error (&err.pub);
    err.pub.output_message = [] (j_common_ptr) {};
    err.pub.error_exit = [] (j_common_ptr c)
    { std::longjmp (reinterpret_cast<QuietErrors*> (c->err)->jump, 1); };
    jpeg_create_decompress (&cinfo);

    if (setjmp (err.jump) == 0)
    {
        jpeg_mem_src (&cinfo, static_cast<const unsigned char*> (bytes.getData()), (unsigned long) bytes.getSize());
        jpeg_read_header (&cinfo, TRUE);
        cinfo.out_color_space = JCS_RGB;
        jpeg_start_decompress (&cinfo);
        const size_t stride = (size_t) cinfo.output_width * 3;
        result.rgb.resize (stride * cinfo.output_height);
        while (cinfo.output_scanline < cinfo.output_height)
        {
            JSAMPROW row = result.rgb.data() + stride * cinfo.output_scanline;
            jpeg_read_scanlines (&cinfo, &row, 1);
        }
        jpeg_finish_decompress (&cinfo);
        result.ok = true;
    }
    result.warnings = (int) err.pub.num_warnings;
    jpeg_destroy_decompress (&cinfo);
    return result;
}

// The restart markers of a file in order (0xff followed by 0xd0..0xd7 is always a
// marker: a 0xff in coded data is followed by 0).
std::vector<int> restartMarkers (const juce::MemoryBlock& bytes)
{
    std::vector<int> found;
    const auto* p = static_cast<const uint8_t*> (bytes.getData());
    for (size_t i = 0; i + 1 < bytes.getSize(); ++i)
        if (p[i] == 0xff && p[i + 1] >= 0xd0 && p[i + 1] <= 0xd7)
            found.push_back (p[i + 1] - 0xd0);
    return found;
}
} // namespace

TEST (JpegBands, DecodeToThePixelsOfTheOneThreadFile)
{
    struct Case
    {
        int width, height, mcusPerBand;
        int restarts; // 4:2:0 MCUs are 16 x 16 pixels
    };

    const Case cases[] = {
        { 1, 300, 1, 18 }, // one MCU per band: the markers' numbers go round twice
        { 1, 300, 5, 3 },
        { 300, 1, 1, 0 }, // one MCU row: one band
        { 1, 1, 1, 0 },
        { 17, 33, 1, 2 }, // sides just past whole MCUs
        { 129, 61, 9, 3 },
        { 129, 61, 100, 0 },
        { 250, 250, 16, 15 },
        { 250, 250, 40, 5 }, // bands of three MCU rows, the last of one
        { 31, 500, 2, 31 },
    };

    unsigned seed = 1;
    for (const auto& c : cases)
    {
        const auto what = juce::String (c.width) + " x " + juce::String (c.height) + ", " + juce::String (c.mcusPerBand) + " per band";
        const auto rows = makeRows (c.width, c.height, seed++);
        const auto oneThreadFile = encode (rows, c.width, c.height, 0);
        const auto bandFile = encode (rows, c.width, c.height, c.mcusPerBand);

        const auto expected = decodeWithLibjpeg (oneThreadFile);
        const auto decoded = decodeWithLibjpeg (bandFile);
        ASSERT_TRUE (expected.ok && decoded.ok) << what;
        EXPECT_EQ (decoded.warnings, 0) << what;
        EXPECT_TRUE (decoded.rgb == expected.rgb) << what;

        const auto markers = restartMarkers (bandFile);
        ASSERT_EQ ((int) markers.size(), c.restarts) << what;
        for (size_t i = 0; i < markers.size(); ++i)
            EXPECT_EQ (markers[i], (int) (i % 8)) << what;

        if (c.restarts == 0)
        {
            EXPECT_TRUE (bandFile == oneThreadFile) << what;
        }

        // The kept segment and the density come through as well.
        const auto propertiesOf = [] (const juce::MemoryBlock& file)
        {
            juce::NamedValueSet properties;
            std::vector<uint8_t> argb;
            const auto allocate = [&argb] (int w, int h)
            {
                argb.resize ((size_t) w * (size_t) h * 4);
                return argb.data();
            };
            EXPECT_TRUE (JPEGImageFormat::decodeArgb (file.getData(), file.getSize(), allocate, properties));
            return properties;
        };
        const auto properties = propertiesOf (bandFile);
        EXPECT_EQ ((int) properties["resX"], 240) << what;
        EXPECT_EQ ((int) properties["markerCount"], 2) << what; // with the JFIF segment
        EXPECT_TRUE (properties == propertiesOf (oneThreadFile)) << what;
    }
}

TEST (JpegBands, TheSameBytesOnOneThreadAndOnAll)
{
    const int width = 203, height = 150;
    const auto rows = makeRows (width, height, 9);
    const auto onAll = encode (rows, width, height, 13);

    ScopedSingleThreadRows oneThread;
    EXPECT_TRUE (encode (rows, width, height, 13) == onAll);
}

TEST (JpegBands, LargeFrameworkImagesAreCodedInBandsWithTheirPixels)
{
    // Just over two default bands; the framework's ARGB image goes through the
    // straightening of premultiplied rows in each band.
    const int width = 1100, height = 1000;
    const auto rows = makeRows (width, height, 4);
    juce::Image image (juce::Image::ARGB, width, height, false);
    {
        juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto* p = rows.data() + ((size_t) y * (size_t) width + (size_t) x) * 4;
                auto* q = data.getPixelPointer (x, y);
                q[0] = p[3];
                q[1] = p[2];
                q[2] = p[1];
                q[3] = 255;
            }
    }

    juce::MemoryOutputStream out;
    ASSERT_TRUE (JPEGImageFormat().writeImageToStream (image, out));
    const auto bandFile = out.getMemoryBlock();
    EXPECT_FALSE (restartMarkers (bandFile).empty());

    const auto decoded = decodeWithLibjpeg (bandFile);
    const auto expected = decodeWithLibjpeg (encode (rows, width, height, 0));
    ASSERT_TRUE (decoded.ok && expected.ok);
    EXPECT_EQ (decoded.warnings, 0);
    EXPECT_TRUE (decoded.rgb == expected.rgb);
}

// Memory that runs out in the second pass, the coding one, at any of its buffers is noted
// as memory that ran out (which the save tells as such), not as a failed write. The
// picture's 8 x 8 squares alternate between greys whose quantised DC terms differ by 255
// (-101 and 154), so every other block codes eight ones, which fall on a byte of their
// own, stuffed, in every fourth MCU: more stuffing than the counts of the first pass
// leave room for, so each band's coded bytes also outgrow their first buffer.
TEST (JpegBands, MemoryRunningOutWhileCodingIsToldAsMemory)
{
    const int width = 2048, height = 4096, mcusPerBand = 16384;
    std::vector<uint8_t> rows ((size_t) width * (size_t) height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            auto* p = rows.data() + ((size_t) y * (size_t) width + (size_t) x) * 4;
            p[0] = 255;
            p[1] = p[2] = p[3] = (uint8_t) ((x / 8 + y / 8) % 2 != 0 ? 224 : 65);
        }
    const juce::NamedValueSet none;

    int buffers = 0;
    {
        const platform::ScopedBufferRefusal counting (INT_MAX);
        juce::MemoryOutputStream out;
        ASSERT_TRUE (JPEGImageFormat::writeOpaqueArgb (rows.data(), width, height, none, out, mcusPerBand));
        buffers = counting.getRequests();
    }
    // Two bands, each with its first buffer and a larger one.
    ASSERT_EQ (buffers, 4);

    for (int allowed = 0; allowed < buffers; ++allowed)
    {
        takeDecodeFailure();
        const platform::ScopedBufferRefusal refusal (allowed);
        juce::MemoryOutputStream out;
        EXPECT_FALSE (JPEGImageFormat::writeOpaqueArgb (rows.data(), width, height, none, out, mcusPerBand)) << allowed;
        const auto failure = takeDecodeFailure();
        EXPECT_EQ (failure.kind, DecodeFailure::Kind::outOfMemory) << allowed;
        EXPECT_EQ (failure.width, width) << allowed;
        EXPECT_EQ (failure.height, height) << allowed;
    }
}

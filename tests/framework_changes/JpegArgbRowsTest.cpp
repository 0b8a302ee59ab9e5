/*
 * Checks JPEG decoding into, and encoding from, plain A, R, G, B rows against the framework's own
 * image path. The decode tests build small JPEG files in memory with libjpeg and run the same
 * bytes through two decoders, or through one decoder with different band counts, then compare
 * pixels, properties or failure kinds. The encode test goes the other way and compares whole
 * output files byte for byte. Failure kinds are fetched through takeDecodeFailure, so each decode
 * has to be followed by its own fetch before the next one starts.
 */
#include "framework_changes/ImageFormats.h"
#include "support/LibjpegFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>

#include <cstdlib>
#include <random>
#include <vector>

using namespace corvane;

namespace
{
// How a test file is written: its colour space and the first component's sampling.
struct Layout
{
    const char* name;
    J_COLOR_SPACE space;
    int components;
    // Applied to component 0 only. With the other components at 1 x 1, the values 2, 2 store those
    // at half width and half height, and 2, 1 at half width only.
    int h, v;
    bool progressive;
};

// Both damage tests take layouts[0], so the first entry should stay the non-progressive 4:2:0 one.
const Layout layouts[] = {
    { "4:2:0", JCS_RGB, 3, 2, 2, false },
    { "4:2:2", JCS_RGB, 3, 2, 1, false },
    { "4:4:4", JCS_RGB, 3, 1, 1, false },
    { "progressive 4:2:0", JCS_RGB, 3, 2, 2, true },
    { "grey", JCS_GRAYSCALE, 1, 1, 1, false },
    { "CMYK", JCS_CMYK, 4, 1, 1, false },
};

// Mostly sizes that do not fill whole blocks: 61 x 45 leaves 13 columns and 13 rows over after 16
// x 16 blocks, and 200 x 3 is lower than a single 8-line block.
const std::pair<int, int> sides[] = { { 1, 1 }, { 1, 37 }, { 37, 1 }, { 61, 45 }, { 200, 3 } };

// Ramps with noise in every component, and a comment segment.
juce::MemoryBlock encodeWithLibjpeg (const Layout& layout, int width, int height, unsigned seed)
{
    std::mt19937 random (seed);
    // sizeof counts the terminating null, so the segment holds five bytes, the last of them zero.
    const char comment[] = "kept";
    return test::compressWithLibjpeg (
        width,
        height,
        layout.components,
        layout.space,
        [&layout] (jpeg_compress_struct& cinfo)
        {
            // libjpeg takes the sampling factors and the scan script into account when compression
            // starts, so both have to be set before that.
            cinfo.comp_info[0].h_samp_factor = layout.h;
            cinfo.comp_info[0].v_samp_factor = layout.v;
            if (layout.progressive)
                jpeg_simple_progression (&cinfo);
        },
        [&] (int y, uint8_t* row)
        {
            // Sums wrap at 256, which adds hard edges to the ramps: x = 60, y = 44, c = 0 gives
            // 180 + 220 = 400, stored as 144 before noise.
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < layout.components; ++c)
                    row[(size_t) (x * layout.components + c)] = (uint8_t) (x * (c + 3) + y * (5 - c) + (int) (random() % 40));
        },
        { { JPEG_COM, juce::MemoryBlock (comment, sizeof (comment)) } });
}

struct ArgbDecode
{
    bool ok = false;
    // Filled in by the allocation callback, so both stay 0 when the decoder gives up before asking
    // for memory.
    int width = 0, height = 0;
    std::vector<uint8_t> rows;
    juce::NamedValueSet properties;
};

// Runs the decoder with a callback that records the reported size and hands out the vector's
// storage. The rows are packed, width * 4 bytes each, and the vector must not be resized while the
// decoder is writing to it.
ArgbDecode decodeArgb (const juce::MemoryBlock& bytes, int bands = 0)
{
    ArgbDecode result;
    const auto allocate = [&result] (int width, int height)
    {
        result.width = width;
        result.height = height;
        // Not zero: a byte the decoder leaves alone shows.
        result.rows.assign ((size_t) width * (size_t) height * 4, 0x5a);
        return result.rows.data();
    };
    result.ok = JPEGImageFormat::decodeArgb (bytes.getData(), bytes.getSize(), allocate, result.properties, bands);
    return result;
}

// The framework decoder's picture as A, R, G, B rows.
std::vector<uint8_t> frameworkRows (const juce::MemoryBlock& bytes, juce::NamedValueSet& properties)
{
    // The stream reads the block in place without a copy, so bytes has to outlive it.
    juce::MemoryInputStream in (bytes, false);
    const auto image = JPEGImageFormat().decodeImage (in);
    // Empty rows stand for a failed decode. That is unambiguous, since even a 1 x 1 picture yields
    // four bytes; properties is left untouched here.
    if (image.isNull())
        return {};

    properties = *image.getProperties();
    std::vector<uint8_t> rows;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
        {
            // The pixel's bytes are taken as blue, green, red and turned round, with alpha fixed
            // at 255. Going through getPixelPointer keeps any line padding out of the result.
            const auto* p = data.getPixelPointer (x, y);
            rows.insert (rows.end(), { 255, p[2], p[1], p[0] });
        }
    return rows;
}
} // namespace

TEST (JpegArgbRows, DecodeGivesTheFrameworkImagesPixelsAndProperties)
{
    unsigned seed = 1;
    for (const auto& layout : layouts)
        for (const auto& [width, height] : sides)
        {
            const auto bytes = encodeWithLibjpeg (layout, width, height, seed++);
            juce::NamedValueSet expectedProperties;
            const auto expected = frameworkRows (bytes, expectedProperties);
            const auto decoded = decodeArgb (bytes);
            const auto what = juce::String (layout.name) + " " + juce::String (width) + " x " + juce::String (height);

            ASSERT_FALSE (expected.empty()) << what;
            ASSERT_TRUE (decoded.ok) << what;
            EXPECT_EQ (decoded.width, width) << what;
            EXPECT_EQ (decoded.height, height) << what;
            EXPECT_TRUE (decoded.rows == expected) << what;
            EXPECT_TRUE (decoded.properties == expectedProperties) << what;
        }
}

// The framework decoder sets the expectation: the test does not say which damaged file must fail,
// only that both decoders agree on success, failure kind and, after success, pixels.
TEST (JpegArgbRows, DamagedDataFailsOrBreaksOffAsTheFrameworkDecoderDoes)
{
    const auto whole = encodeWithLibjpeg (layouts[0], 61, 45, 7);

    // Cut inside the picture data, just before the end marker, and garbage inside it.
    std::vector<juce::MemoryBlock> damaged = { juce::MemoryBlock (whole.getData(), whole.getSize() / 2),
                                               juce::MemoryBlock (whole.getData(), whole.getSize() - 2),
                                               juce::MemoryBlock (whole.getData(), 20) };
    auto scrambled = whole;
    // 0xff introduces a marker in JPEG data, so this run breaks up the entropy-coded stream
    // instead of merely altering values. The file must be longer than 80 bytes for the run to fit.
    for (size_t i = whole.getSize() / 2; i < whole.getSize() / 2 + 40; ++i)
        scrambled[i] = (char) 0xff;
    damaged.push_back (scrambled);

    for (size_t n = 0; n < damaged.size(); ++n)
    {
        // The result is dropped on purpose, so that a failure left by an earlier decode is not
        // counted for this one.
        takeDecodeFailure();
        juce::NamedValueSet expectedProperties;
        const auto expected = frameworkRows (damaged[n], expectedProperties);
        const auto frameworkFailure = takeDecodeFailure();

        const auto decoded = decodeArgb (damaged[n]);
        const auto failure = takeDecodeFailure();

        EXPECT_EQ (decoded.ok, ! expected.empty()) << n;
        EXPECT_EQ (failure.kind, frameworkFailure.kind) << n;
        if (decoded.ok)
        {
            EXPECT_TRUE (decoded.rows == expected) << n;
        }
    }

    // A caller that cannot hold the picture ends the decode.
    juce::NamedValueSet properties;
    const auto refuse = [] (int, int) -> uint8_t*
    { return nullptr; };
    // The data is undamaged here, so the refused allocation is the only reason to fail.
    EXPECT_FALSE (JPEGImageFormat::decodeArgb (whole.getData(), whole.getSize(), refuse, properties));
}

TEST (JpegArgbRows, EncodeGivesTheBytesOfTheFrameworkImage)
{
    juce::NamedValueSet properties;
    properties.set ("resX", 300.0);
    properties.set ("resY", 150.0);
    properties.set ("markerCount", 1);
    properties.set ("Marker0", JPEG_COM);
    // Four bytes without a terminating null, in the text form that JUCE's MemoryBlock produces.
    properties.set ("MarkerData0", juce::MemoryBlock ("kept", 4).toBase64Encoding());

    std::mt19937 random (3);
    for (const auto& [width, height] : sides)
    {
        std::vector<uint8_t> rows ((size_t) width * (size_t) height * 4);
        // The images start uncleared, which is fine because the loop sets every pixel.
        juce::Image rgb (juce::Image::RGB, width, height, false), argb (juce::Image::ARGB, width, height, false);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // Packed rows: at width 37, pixel (2, 1) starts at byte (37 + 2) * 4 = 156.
                auto* p = rows.data() + ((size_t) y * (size_t) width + (size_t) x) * 4;
                p[1] = (uint8_t) (x * 3 + (int) (random() % 50));
                p[2] = (uint8_t) (y * 5 + (int) (random() % 50));
                p[3] = (uint8_t) random();
                const juce::Colour colour (p[1], p[2], p[3]);
                rgb.setPixelAt (x, y, colour);
                argb.setPixelAt (x, y, colour);
                // The alpha byte is not read: the picture is opaque by then.
                p[0] = (uint8_t) random();
            }

        *rgb.getProperties() = properties;
        *argb.getProperties() = properties;

        juce::MemoryOutputStream fromRows, fromRgb, fromArgb;
        // Rows carry no properties of their own, so they are passed separately; the two images
        // hold equal copies.
        ASSERT_TRUE (JPEGImageFormat::writeOpaqueArgb (rows.data(), width, height, properties, fromRows));
        ASSERT_TRUE (JPEGImageFormat().writeImageToStream (rgb, fromRgb));
        ASSERT_TRUE (JPEGImageFormat().writeImageToStream (argb, fromArgb));
        EXPECT_TRUE (fromRows.getMemoryBlock() == fromRgb.getMemoryBlock()) << width << " x " << height;
        EXPECT_TRUE (fromRows.getMemoryBlock() == fromArgb.getMemoryBlock()) << width << " x " << height;
    }
}

TEST (JpegArgbRows, BandsOfRowsDecodeToTheOneThreadPixels)
{
    // Tall enough for several bands of whole rows of blocks; progressive and CMYK
    // pictures stay on one thread.
    const std::pair<int, int> bandSides[] = { { 1, 300 }, { 300, 1 }, { 61, 45 }, { 37, 200 }, { 129, 61 } };

    unsigned seed = 100;
    for (const auto& layout : layouts)
        for (const auto& [width, height] : bandSides)
        {
            const auto bytes = encodeWithLibjpeg (layout, width, height, seed++);
            const auto expected = decodeArgb (bytes, 1);
            ASSERT_TRUE (expected.ok);

            // Eight bands can exceed what a picture offers: 45 lines at 4:2:0 make only three rows
            // of 16-line blocks, and a height of 1 makes one.
            for (const int bands : { 2, 3, 8 })
            {
                const auto what = juce::String (layout.name) + " " + juce::String (width) + " x " + juce::String (height) + " in " + juce::String (bands);
                const auto decoded = decodeArgb (bytes, bands);
                ASSERT_TRUE (decoded.ok) << what;
                EXPECT_TRUE (decoded.rows == expected.rows) << what;
                EXPECT_TRUE (decoded.properties == expected.properties) << what;
            }
        }
}

// The single-band decode is the reference, so damage met in one of four bands has to end in the
// same success, failure kind and pixels as reading straight through. At 4:2:0, 200 lines make 13
// rows of blocks, which four bands cannot share equally.
TEST (JpegArgbRows, DamagedDataInBandsGivesTheOneThreadResult)
{
    const auto whole = encodeWithLibjpeg (layouts[0], 61, 200, 8);

    // Cut in the first band, in the last band, inside the last rows of blocks (which
    // still loads), and garbage in the middle.
    std::vector<juce::MemoryBlock> damaged = { juce::MemoryBlock (whole.getData(), whole.getSize() / 4),
                                               juce::MemoryBlock (whole.getData(), whole.getSize() * 3 / 4),
                                               juce::MemoryBlock (whole.getData(), whole.getSize() - 40),
                                               juce::MemoryBlock (whole.getData(), whole.getSize() - 2) };
    auto scrambled = whole;
    // Unlike 0xff, 0x37 does not itself begin a marker, so the run is read as wrong picture data.
    for (size_t i = whole.getSize() / 2; i < whole.getSize() / 2 + 40; ++i)
        scrambled[i] = (char) 0x37;
    damaged.push_back (scrambled);

    for (size_t n = 0; n < damaged.size(); ++n)
    {
        takeDecodeFailure();
        const auto expected = decodeArgb (damaged[n], 1);
        const auto expectedFailure = takeDecodeFailure();

        const auto decoded = decodeArgb (damaged[n], 4);
        const auto failure = takeDecodeFailure();

        EXPECT_EQ (decoded.ok, expected.ok) << n;
        EXPECT_EQ (failure.kind, expectedFailure.kind) << n;
        // EXPECT_EQ lets the test carry on after a mismatch, so both results are checked before
        // their rows are compared.
        if (decoded.ok && expected.ok)
        {
            EXPECT_TRUE (decoded.rows == expected.rows) << n;
        }
    }
}

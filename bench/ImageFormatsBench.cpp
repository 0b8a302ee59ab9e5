/*
 * Times writing and reading PNG, JPEG, GIF and RAWJuceImageFormat data in memory, with no disk
 * involved. Encoders write a synthetic photograph to a memory stream, while decoders get bytes
 * that were encoded once before the timed loop. Those inputs are static because the library may
 * call a benchmark function several times while it settles the iteration count. GIF is only read,
 * from a file that makeGif assembles by hand, and two JPEG benchmarks time plain A, R, G, B rows
 * in place of a juce::Image.
 */
#include "framework_changes/ImageFormats.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

using namespace corvane;

namespace
{
constexpr int photoWidth = 6000, photoHeight = 4000; // 24 MP

// Smooth light, a few hard edges and sensor-like noise: compresses like a photo,
// not like a flat test card.
juce::Image makePhotoLike (juce::Image::PixelFormat format)
{
    juce::Image image (format, photoWidth, photoHeight, false);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    // The fixed seed gives the same noise in every run, and the same colours in the RGB and ARGB
    // pictures.
    std::mt19937 random (42);
    for (int y = 0; y < photoHeight; ++y)
    {
        auto* p = data.getLinePointer (y);
        for (int x = 0; x < photoWidth; ++x, p += data.pixelStride)
        {
            // light runs from 0.15 to 0.85, so base is about 24 to 195. With noise of -4 to 4 and
            // the channel offsets, bytes stay within roughly 0 to 214 and the clamp hardly acts.
            const float light = 0.5f + 0.35f * std::sin ((float) x * 0.0013f) * std::cos ((float) y * 0.0021f);
            // Blocks of 700 x 500 pixels, every third one along a row darker: x = 700, y = 1000
            // gives (1 + 2) % 3 == 0.
            const bool edge = ((x / 700) + (y / 500)) % 3 == 0;
            const int noise = (int) (random() % 9) - 4;
            const int base = (int) (light * (edge ? 160.0f : 230.0f));
            p[0] = (uint8_t) juce::jlimit (0, 255, base + noise - 20);
            p[1] = (uint8_t) juce::jlimit (0, 255, base + noise);
            p[2] = (uint8_t) juce::jlimit (0, 255, base + noise + 15);
            // The image was not cleared when made, so the alpha byte has to be set where there is
            // one.
            if (data.pixelStride == 4)
                p[3] = 255;
        }
    }
    return image;
}

const juce::Image& photo()
{
    static const auto image = makePhotoLike (juce::Image::RGB);
    return image;
}

juce::MemoryBlock encode (juce::ImageFileFormat& format, const juce::Image& image)
{
    juce::MemoryOutputStream out;
    format.writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// A GIF whose LZW data starts over before every code grows past 9 bits: easy to
// write, and the reader still walks every pixel.
juce::MemoryBlock makeGif (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    out.write ("GIF89a", 6);
    out.writeShort ((short) image.getWidth());
    out.writeShort ((short) image.getHeight());
    out.writeByte ((char) 0xf7); // global table of 256 greys
    out.writeByte (0);
    out.writeByte (0);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            out.writeByte ((char) i);
    // The image block: position 0, 0, the full size, no local colour table and no interlacing. The
    // 8 before the data is the minimum code size, so literals are 0 to 255, 256 clears the table,
    // 257 ends the data and codes start at 9 bits.
    out.writeByte (',');
    out.writeShort (0);
    out.writeShort (0);
    out.writeShort ((short) image.getWidth());
    out.writeShort ((short) image.getHeight());
    out.writeByte (0);
    out.writeByte (8);

    std::vector<uint8_t> bytes;
    uint32_t bits = 0;
    int bitCount = 0;
    auto put = [&] (int code)
    {
        // Codes are packed from the lowest bit up. The opening 256 writes a byte 0 and leaves one
        // spare bit, 1; a literal 5 then makes 1 | 5 << 1 = 11, written as the next byte, with two
        // zero bits left. At most 7 bits wait between calls, so 32 are plenty.
        bits |= (uint32_t) code << bitCount;
        bitCount += 9;
        while (bitCount >= 8)
        {
            bytes.push_back ((uint8_t) bits);
            bits >>= 8;
            bitCount -= 8;
        }
    };

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    int run = 0;
    put (256);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // The middle byte is green in both RGB and BGR order and serves as the index into the
            // grey table.
            put (data.getPixelPointer (x, y)[1]);
            // A reader adds a table entry for each literal but the first after a clear, from 258
            // on. After 254 literals it has reached 510, so clearing now keeps codes at 9 bits;
            // going on would widen them once entry 511 is filled.
            if (++run == 254)
            {
                put (256);
                run = 0;
            }
        }
    put (257);
    if (bitCount > 0)
        bytes.push_back ((uint8_t) bits);

    // GIF data comes in blocks of at most 255 bytes, each led by its length: 600 bytes become 255,
    // 255 and 90. A block of length 0 ends them.
    for (size_t i = 0; i < bytes.size(); i += 255)
    {
        const auto n = std::min<size_t> (255, bytes.size() - i);
        out.writeByte ((char) n);
        out.write (bytes.data() + i, n);
    }
    out.writeByte (0);
    out.writeByte (';');
    return out.getMemoryBlock();
}

void encodeBenchmark (benchmark::State& state, juce::ImageFileFormat& format)
{
    const auto& image = photo();
    size_t size = 0;
    for (auto _ : state)
        size = encode (format, image).getSize();
    state.counters["MB"] = (double) size / 1.0e6;
}

void decodeBenchmark (benchmark::State& state, const juce::MemoryBlock& bytes)
{
    for (auto _ : state)
    {
        auto image = loadImage (bytes.getData(), bytes.getSize());
        benchmark::DoNotOptimize (image);
    }
}
} // namespace

static void PngEncode (benchmark::State& state)
{
    PNGImageFormat png;
    encodeBenchmark (state, png);
}
BENCHMARK (PngEncode)->Unit (benchmark::kMillisecond)->UseRealTime();

static void PngEncodeWithAlpha (benchmark::State& state)
{
    static const auto image = makePhotoLike (juce::Image::ARGB);
    PNGImageFormat png;
    for (auto _ : state)
        benchmark::DoNotOptimize (encode (png, image));
}
BENCHMARK (PngEncodeWithAlpha)->Unit (benchmark::kMillisecond)->UseRealTime();

static void PngDecode (benchmark::State& state)
{
    PNGImageFormat png;
    static const auto bytes = encode (png, photo());
    decodeBenchmark (state, bytes);
}
BENCHMARK (PngDecode)->Unit (benchmark::kMillisecond)->UseRealTime();

static void JpegEncode (benchmark::State& state)
{
    JPEGImageFormat jpeg;
    encodeBenchmark (state, jpeg);
}
BENCHMARK (JpegEncode)->Unit (benchmark::kMillisecond)->UseRealTime();

// The batch's save: the picture's own A, R, G, B rows, in bands on all cores (argument
// 1) or on one thread (0).
static void JpegEncodeArgbRows (benchmark::State& state)
{
    static const auto rows = []
    {
        const juce::Image::BitmapData data (photo(), juce::Image::BitmapData::readOnly);
        std::vector<uint8_t> argb ((size_t) photoWidth * photoHeight * 4);
        for (int y = 0; y < photoHeight; ++y)
            for (int x = 0; x < photoWidth; ++x)
            {
                const auto* p = data.getPixelPointer (x, y);
                auto* q = argb.data() + ((size_t) y * photoWidth + (size_t) x) * 4;
                // Reorders the blue, green, red bytes of the image to A, R, G, B and adds full
                // opacity.
                q[0] = 255;
                q[1] = p[2];
                q[2] = p[1];
                q[3] = p[0];
            }
        return argb;
    }();

    const int mcusPerBand = state.range (0) != 0 ? JPEGImageFormat::defaultMcusPerEncodeBand : 0;
    size_t size = 0;
    for (auto _ : state)
    {
        juce::MemoryOutputStream out;
        JPEGImageFormat::writeOpaqueArgb (rows.data(), photoWidth, photoHeight, {}, out, mcusPerBand);
        size = out.getDataSize();
    }
    state.counters["MB"] = (double) size / 1.0e6;
}
BENCHMARK (JpegEncodeArgbRows)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime();

static void JpegDecode (benchmark::State& state)
{
    JPEGImageFormat jpeg;
    static const auto bytes = encode (jpeg, photo());
    decodeBenchmark (state, bytes);
}
BENCHMARK (JpegDecode)->Unit (benchmark::kMillisecond)->UseRealTime();

// The batch's open: straight into the picture's rows, on one thread (argument 1) or in
// bands on all cores (0).
static void JpegDecodeArgbRows (benchmark::State& state)
{
    JPEGImageFormat jpeg;
    static const auto bytes = encode (jpeg, photo());
    std::vector<uint8_t> rows;
    for (auto _ : state)
    {
        juce::NamedValueSet properties;
        // Handed to decodeArgb to supply the rows it decodes into. The vector outlives the loop,
        // so its memory is allocated in the first iteration and reused afterwards.
        const auto allocate = [&rows] (int width, int height)
        {
            rows.resize ((size_t) width * (size_t) height * 4);
            return rows.data();
        };
        benchmark::DoNotOptimize (JPEGImageFormat::decodeArgb (bytes.getData(), bytes.getSize(), allocate, properties, (int) state.range (0)));
    }
}
BENCHMARK (JpegDecodeArgbRows)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond)->UseRealTime();

static void GifDecode (benchmark::State& state)
{
    static const auto bytes = makeGif (photo());
    decodeBenchmark (state, bytes);
}
BENCHMARK (GifDecode)->Unit (benchmark::kMillisecond)->UseRealTime();

static void ZraEncode (benchmark::State& state)
{
    RAWJuceImageFormat raw;
    encodeBenchmark (state, raw);
}
BENCHMARK (ZraEncode)->Unit (benchmark::kMillisecond)->UseRealTime();

static void ZraDecode (benchmark::State& state)
{
    RAWJuceImageFormat raw;
    static const auto bytes = encode (raw, photo());
    decodeBenchmark (state, bytes);
}
BENCHMARK (ZraDecode)->Unit (benchmark::kMillisecond)->UseRealTime();

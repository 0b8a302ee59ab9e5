#pragma once

#include "framework_changes/ImageFormats.h"

#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace corvane::test
{
// Builds the payload of an EXIF APP1 segment ("Exif\0\0" and a TIFF structure) with
// up to three directories: 0 the first, 1 the one it links to (the thumbnail's),
// 2 the EXIF sub-directory that the first points at with tag 34665.
class ExifBuilder
{
public:
    explicit ExifBuilder (bool motorolaOrder = false) : motorola (motorolaOrder) {}

    ExifBuilder& shortValue (int dir, uint16_t tag, uint16_t v) { return add (dir, tag, 3, 1, u16 (v)); }
    ExifBuilder& longValue (int dir, uint16_t tag, uint32_t v) { return add (dir, tag, 4, 1, u32 (v)); }
    ExifBuilder& rational (int dir, uint16_t tag, uint32_t num, uint32_t den)
    {
        auto bytes = u32 (num);
        auto d = u32 (den);
        bytes.insert (bytes.end(), d.begin(), d.end());
        return add (dir, tag, 5, 1, bytes);
    }
    ExifBuilder& ascii (int dir, uint16_t tag, const std::string& text)
    {
        std::vector<uint8_t> bytes (text.begin(), text.end());
        bytes.push_back (0);
        return add (dir, tag, 2, (uint32_t) bytes.size(), bytes);
    }
    // Any entry; bytes are the value in file byte order.
    ExifBuilder& add (int dir, uint16_t tag, uint16_t format, uint32_t count, std::vector<uint8_t> bytes)
    {
        dirs[dir].push_back ({ tag, format, count, std::move (bytes) });
        return *this;
    }

    std::vector<uint8_t> u16 (uint16_t v) const
    {
        return motorola ? std::vector<uint8_t> { (uint8_t) (v >> 8), (uint8_t) v } : std::vector<uint8_t> { (uint8_t) v, (uint8_t) (v >> 8) };
    }
    std::vector<uint8_t> u32 (uint32_t v) const
    {
        std::vector<uint8_t> b (4);
        for (int i = 0; i < 4; ++i)
            b[(size_t) (motorola ? 3 - i : i)] = (uint8_t) (v >> (8 * i));
        return b;
    }

    juce::MemoryBlock payload() const
    {
        const bool hasSub = ! dirs[2].empty();
        const bool hasNext = ! dirs[1].empty();

        auto dirSize = [] (size_t entries)
        { return 2 + 12 * entries + 4; };
        const size_t ifd0Entries = dirs[0].size() + (hasSub ? 1 : 0);
        const uint32_t ifd0At = 8;
        const uint32_t ifd1At = ifd0At + (uint32_t) dirSize (ifd0Entries);
        const uint32_t subAt = ifd1At + (hasNext ? (uint32_t) dirSize (dirs[1].size()) : 0);
        uint32_t dataAt = subAt + (hasSub ? (uint32_t) dirSize (dirs[2].size()) : 0);

        std::vector<uint8_t> tiff;
        auto put = [&] (const std::vector<uint8_t>& b)
        { tiff.insert (tiff.end(), b.begin(), b.end()); };
        std::vector<uint8_t> data;

        tiff.push_back (motorola ? 'M' : 'I');
        tiff.push_back (motorola ? 'M' : 'I');
        put (u16 (42));
        put (u32 (ifd0At));

        auto writeDir = [&] (std::vector<Entry> entries, uint32_t next)
        {
            put (u16 ((uint16_t) entries.size()));
            for (auto& e : entries)
            {
                put (u16 (e.tag));
                put (u16 (e.format));
                put (u32 (e.count));
                if (e.bytes.size() <= 4)
                {
                    auto b = e.bytes;
                    b.resize (4, 0);
                    put (b);
                }
                else
                {
                    put (u32 (dataAt + (uint32_t) data.size()));
                    data.insert (data.end(), e.bytes.begin(), e.bytes.end());
                }
            }
            put (u32 (next));
        };

        auto first = dirs[0];
        if (hasSub)
            first.push_back ({ 34665, 4, 1, u32 (subAt) });
        writeDir (first, hasNext ? ifd1At : 0);
        if (hasNext)
            writeDir (dirs[1], 0);
        if (hasSub)
            writeDir (dirs[2], 0);
        tiff.insert (tiff.end(), data.begin(), data.end());

        juce::MemoryBlock block ("Exif\0\0", 6);
        block.append (tiff.data(), tiff.size());
        return block;
    }

private:
    struct Entry
    {
        uint16_t tag, format;
        uint32_t count;
        std::vector<uint8_t> bytes;
    };

    bool motorola;
    std::vector<Entry> dirs[3];
};

// A segment as the EXIF reader takes it: two length bytes, then the payload.
inline std::vector<uint8_t> asSegment (const juce::MemoryBlock& payload)
{
    std::vector<uint8_t> s (payload.getSize() + 2);
    s[0] = (uint8_t) (s.size() >> 8);
    s[1] = (uint8_t) s.size();
    std::memcpy (s.data() + 2, payload.getData(), payload.getSize());
    return s;
}

// Four quadrants of different colours, so every turn and mirror is told apart.
inline juce::Image makeQuadrants (int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const bool right = x >= width / 2, bottom = y >= height / 2;
            image.setPixelAt (x, y, ! bottom ? (right ? juce::Colours::lime : juce::Colours::red) : (right ? juce::Colours::white : juce::Colours::blue));
        }
    return image;
}

struct JpegMarker
{
    int code;
    juce::MemoryBlock payload;
};

// Encodes with our writer: the markers go in after the JFIF header, in order.
inline juce::MemoryBlock encodeJpeg (const juce::Image& source, const std::vector<JpegMarker>& markers = {}, double dpi = 72.0)
{
    auto image = source.createCopy();
    auto* props = image.getProperties();
    props->set ("resX", dpi);
    props->set ("resY", dpi);
    props->set ("markerCount", (int) markers.size());
    for (size_t k = 0; k < markers.size(); ++k)
    {
        props->set ("Marker" + juce::String ((int) k), markers[k].code);
        props->set ("MarkerData" + juce::String ((int) k), markers[k].payload.toBase64Encoding());
    }

    juce::MemoryOutputStream out;
    corvane::JPEGImageFormat jpeg;
    jpeg.setQuality (0.95f);
    jpeg.writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// The marker segments of a JPEG file up to the start of scan: code and payload.
inline std::vector<JpegMarker> listJpegMarkers (const juce::MemoryBlock& file)
{
    std::vector<JpegMarker> result;
    const auto* p = static_cast<const uint8_t*> (file.getData());
    const size_t size = file.getSize();
    size_t pos = 2;
    while (pos + 4 <= size && p[pos] == 0xff)
    {
        const int code = p[pos + 1];
        const size_t length = ((size_t) p[pos + 2] << 8) | p[pos + 3];
        if (code == 0xda || length < 2 || pos + 2 + length > size)
            break;
        result.push_back ({ code, juce::MemoryBlock (p + pos + 4, length - 2) });
        pos += 2 + length;
    }
    return result;
}

// Where the frame header of a JPEG file lies (its marker), or 0.
inline size_t frameHeaderAt (const juce::MemoryBlock& file)
{
    const auto* p = static_cast<const uint8_t*> (file.getData());
    for (size_t pos = 2; pos + 9 < file.getSize(); pos += 2 + (size_t) ((p[pos + 2] << 8) | p[pos + 3]))
        if (p[pos] == 0xff && (p[pos + 1] == 0xc0 || p[pos + 1] == 0xc1 || p[pos + 1] == 0xc2 || p[pos + 1] == 0xc9 || p[pos + 1] == 0xca))
            return pos;
    return 0;
}

// The JPEG file with its frame header claiming these sides.
inline juce::MemoryBlock withFrameSides (juce::MemoryBlock file, int width, int height)
{
    if (const auto at = frameHeaderAt (file); at != 0)
    {
        auto* p = static_cast<uint8_t*> (file.getData());
        p[at + 5] = (uint8_t) (height >> 8);
        p[at + 6] = (uint8_t) height;
        p[at + 7] = (uint8_t) (width >> 8);
        p[at + 8] = (uint8_t) width;
    }
    return file;
}

// Files that claim far larger pictures than their bytes hold, the kind an attacker
// or a damaged disk leaves: each should be refused at once, before its picture is
// allocated.
//
// A baseline JPEG whose frame header claims these sides, its data cut and padded to
// the given length (a small real picture's header and tables, then zero bytes).
inline juce::MemoryBlock jpegClaimingSides (int width, int height, size_t totalBytes)
{
    auto bytes = withFrameSides (encodeJpeg (makeQuadrants (16, 16)), width, height);
    bytes.setSize (totalBytes - 2, true);
    const uint8_t end[] = { 0xff, 0xd9 };
    bytes.append (end, 2);
    return bytes;
}

// "ZRA", the sides and has-alpha, then a single byte of pixels.
inline juce::MemoryBlock rawClaimingSides (int32_t width, int32_t height)
{
    juce::MemoryOutputStream out;
    out.write ("ZRA", 3);
    out.writeInt (width);
    out.writeInt (height);
    out.writeInt (1);
    out.writeByte (1);
    return out.getMemoryBlock();
}

// 35 bytes: a GIF whose one picture claims these sides, with one block of data.
inline juce::MemoryBlock gifClaimingSides (uint16_t width, uint16_t height)
{
    juce::MemoryOutputStream out;
    out.write ("GIF89a", 6);
    out.writeShort ((short) width);
    out.writeShort ((short) height);
    const uint8_t screen[] = { 0, 0, 0, ',', 0, 0, 0, 0 };
    out.write (screen, sizeof (screen));
    out.writeShort ((short) width);
    out.writeShort ((short) height);
    const uint8_t rest[] = { 0x80, 0, 0, 0, 0xff, 0xff, 0xff, 2, 2, 0x44, 1, 0, ';' };
    out.write (rest, sizeof (rest));
    return out.getMemoryBlock();
}

// A whole GIF of these sides: every pixel's palette index is (x + y) % 4, coded as
// plain literals with a clear code before the code size would grow.
inline juce::MemoryBlock gifOfSize (uint16_t width, uint16_t height)
{
    juce::MemoryOutputStream out;
    out.write ("GIF89a", 6);
    out.writeShort ((short) width);
    out.writeShort ((short) height);
    const uint8_t screen[] = { 0xf1, 0, 0 }; // a global palette of four colours
    out.write (screen, sizeof (screen));
    const uint8_t palette[] = { 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255 };
    out.write (palette, sizeof (palette));
    const uint8_t descriptor[] = { ',', 0, 0, 0, 0 };
    out.write (descriptor, sizeof (descriptor));
    out.writeShort ((short) width);
    out.writeShort ((short) height);
    const uint8_t packing[] = { 0, 2 }; // not interlaced; first code size 2 (3-bit codes)
    out.write (packing, sizeof (packing));

    std::vector<uint8_t> data;
    uint32_t bits = 0;
    int count = 0;
    const auto put = [&] (uint32_t code)
    {
        bits |= code << count;
        for (count += 3; count >= 8; count -= 8, bits >>= 8)
            data.push_back ((uint8_t) bits);
    };
    put (4); // clear
    int sinceClear = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // The third literal would fill the table to 8 codes and widen the codes:
            // clear before it.
            if (sinceClear == 2)
            {
                put (4);
                sinceClear = 0;
            }
            put ((uint32_t) ((x + y) % 4));
            ++sinceClear;
        }
    put (5); // end
    if (count > 0)
        data.push_back ((uint8_t) bits);

    for (size_t at = 0; at < data.size(); at += 255)
    {
        const auto length = std::min<size_t> (255, data.size() - at);
        out.writeByte ((char) length);
        out.write (data.data() + at, length);
    }
    out.writeByte (0);
    out.writeByte (';');
    return out.getMemoryBlock();
}

// A small PNG whose text chunk after the header claims 0x7ffffff0 bytes; the file
// is 2700 bytes long.
inline juce::MemoryBlock pngWithHugeTextChunk()
{
    juce::Image image (juce::Image::RGB, 32, 32, true);
    juce::MemoryOutputStream png;
    corvane::PNGImageFormat().writeImageToStream (image, png);
    juce::MemoryBlock bytes (png.getData(), 33); // signature and header chunk
    const uint8_t chunk[] = { 0x7f, 0xff, 0xff, 0xf0, 't', 'E', 'X', 't', 'C', 'o', 'm', 'm', 'e', 'n', 't', 0 };
    bytes.append (chunk, sizeof (chunk));
    bytes.setSize (2700, true);
    return bytes;
}

// A PNG chunk: length, type, data and CRC.
inline void appendPngChunk (juce::MemoryBlock& file, const char* type, const void* data, size_t size)
{
    const auto putBigEndian = [&file] (uint32_t v)
    {
        const uint8_t b[4] = { (uint8_t) (v >> 24), (uint8_t) (v >> 16), (uint8_t) (v >> 8), (uint8_t) v };
        file.append (b, 4);
    };
    putBigEndian ((uint32_t) size);
    const auto start = file.getSize();
    file.append (type, 4);
    if (size > 0)
        file.append (data, size);
    putBigEndian ((uint32_t) crc32 (0, static_cast<const Bytef*> (file.getData()) + start, (uInt) (size + 4)));
}

// 57 bytes: the signature, the header of a 1 x 1 grey picture, then a chunk of that
// type claiming the given length, with 16 bytes of it.
inline juce::MemoryBlock pngClaimingChunk (const char* type, uint32_t length = uint32_t (1) << 30)
{
    juce::MemoryBlock bytes ("\x89PNG\r\n\x1a\n", 8);
    const uint8_t header[13] = { 0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0 };
    appendPngChunk (bytes, "IHDR", header, sizeof (header));
    const uint8_t claim[4] = { (uint8_t) (length >> 24), (uint8_t) (length >> 16), (uint8_t) (length >> 8), (uint8_t) length };
    bytes.append (claim, 4);
    bytes.append (type, 4);
    bytes.setSize (57, true);
    return bytes;
}

// A grey baseline JPEG of any size that costs two bits a block: every block is DC 0
// without AC terms, coded with one-symbol tables (both codes the single bit 0), so its
// pixels are all 128 (a quantiser of 1). Samples of other than 8 bits make it an
// extended sequential one of that precision (grey at its middle value).
inline juce::MemoryBlock flatGreyJpeg (int width, int height, uint8_t sampleBits = 8)
{
    juce::MemoryOutputStream out;
    const auto segment = [&out] (uint8_t marker, std::vector<uint8_t> body)
    {
        out.writeByte ((char) 0xff);
        out.writeByte ((char) marker);
        out.writeShortBigEndian ((short) (body.size() + 2));
        out.write (body.data(), body.size());
    };
    out.writeShortBigEndian ((short) 0xffd8);
    std::vector<uint8_t> quantiser (65, 1);
    quantiser[0] = 0;
    segment (0xdb, quantiser);
    segment (sampleBits == 8 ? 0xc0 : 0xc1, { sampleBits, (uint8_t) (height >> 8), (uint8_t) height, (uint8_t) (width >> 8), (uint8_t) width, 1, 1, 0x11, 0 });
    std::vector<uint8_t> oneCode (17, 0);
    oneCode[0] = 1; // one code of one bit, for the symbol 0
    for (const uint8_t table : { 0x00, 0x10 })
    {
        std::vector<uint8_t> body { table };
        body.insert (body.end(), oneCode.begin(), oneCode.end());
        segment (0xc4, body);
    }
    segment (0xda, { 1, 1, 0x00, 0, 63, 0 });

    const auto blocks = (uint64_t) ((width + 7) / 8) * (uint64_t) ((height + 7) / 8);
    const auto zeroBytes = (size_t) (blocks * 2 / 8);
    std::vector<uint8_t> data (zeroBytes, 0);
    if (const auto rest = (int) (blocks * 2 % 8); rest > 0)
        data.push_back ((uint8_t) (0xff >> rest)); // the last bits, then 1s
    out.write (data.data(), data.size());
    out.writeShortBigEndian ((short) 0xffd9);
    return out.getMemoryBlock();
}

// The most resident memory this process has had, in bytes.
inline uint64_t residentPeakBytes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (uint64_t) usage.ru_maxrss * 1024;
}

} // namespace corvane::test

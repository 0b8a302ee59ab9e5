/*
 * Decodes the first picture of a GIF stream into a juce image, or gives a null image when that
 * fails. decodeImage hands the stream to readGif, which walks the file's blocks in order and
 * carries the global palette and the transparent index along until a picture descriptor comes. The
 * picture's sub-blocks are gathered into one buffer, decodeLzw turns them into colour indexes, and
 * these are painted through the palette row by row. The size and the bytes left are checked before
 * the large buffers are made, and too few indexes yield no image.
 */
#include "ImageFormats.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

// Our own reader of a GIF's first picture. The framework's reader reads outside its
// buffers and shifts by a code size taken from the file, so it must not see
// untrusted files.
namespace corvane
{
namespace
{
    constexpr int maxCodes = 4096;

    // No LZW code stands for more pixels than there are codes, and none is shorter
    // than the first code size: the most pixels a file's remaining bytes can hold.
    uint64_t mostPixelsFrom (int64_t bytes, int minCodeSize)
    {
        // Dividing first counts whole codes only. 100 bytes at a minCodeSize of 8 hold 800 / 9 =
        // 88 codes, so at most 88 x 4096 = 360448 pixels; a picture of 1000 x 1000 is then
        // refused.
        return (uint64_t) std::max<int64_t> (bytes, 0) * 8 / (uint64_t) (minCodeSize + 1) * maxCodes;
    }

    // Reads the data sub-blocks that follow until the empty one; false at the end
    // of the stream.
    bool readSubBlocks (juce::InputStream& in, std::vector<uint8_t>* out)
    {
        for (;;)
        {
            uint8_t size;
            if (in.read (&size, 1) != 1)
                return false;
            if (size == 0)
                return true;
            uint8_t block[255];
            // A block cut short is dropped, but the blocks before it stay in out, so a caller can
            // still use them after a false return.
            if (in.read (block, size) != size)
                return false;
            if (out != nullptr)
                out->insert (out->end(), block, block + size);
        }
    }

    struct Palette
    {
        // Always 256 entries, so any byte is a valid index; colours that no table in the file sets
        // stay black.
        std::array<uint8_t, 256 * 3> rgb {};
    };

    bool readPalette (juce::InputStream& in, int flags, Palette& palette)
    {
        if ((flags & 0x80) == 0)
            return true;
        // Bit 7 of the flags says that a table follows, the low three bits its size: 0 gives 2
        // colours, 7 gives 256, which just fills the array.
        const int count = 2 << (flags & 7);
        return in.read (palette.rgb.data(), count * 3) == count * 3;
    }

    // Decodes the LZW data into colour indexes, at most pixelCount of them.
    std::vector<uint8_t> decodeLzw (const std::vector<uint8_t>& data, int minCodeSize, size_t pixelCount)
    {
        std::vector<uint8_t> indexes;
        // The capacity is bounded by the data as well, so a large picture size with little data
        // behind it reserves little. The list still grows beyond this when needed.
        indexes.reserve (std::min<size_t> (pixelCount, data.size() * 8));

        std::vector<uint16_t> prefix (maxCodes);
        std::vector<uint8_t> suffix (maxCodes), stack (maxCodes + 1);
        const int clearCode = 1 << minCodeSize, endCode = clearCode + 1;
        for (int i = 0; i < clearCode; ++i)
            suffix[(size_t) i] = (uint8_t) i;

        // The codes from clearCode + 2 on are given out as strings are met. A previous of -1 means
        // that no code has come since the start or the last clear.
        int codeSize = minCodeSize + 1, next = clearCode + 2, previous = -1;
        uint8_t first = 0;
        size_t bit = 0;
        const size_t totalBits = data.size() * 8;

        while (indexes.size() < pixelCount && bit + (size_t) codeSize <= totalBits)
        {
            int code = 0;
            // Codes are packed from the lowest bit up and may cross bytes. With 3-bit codes the
            // byte 0x8c gives 4 first, then 1, and its top two bits begin the third code.
            for (int i = 0; i < codeSize; ++i, ++bit)
                code |= ((data[bit >> 3] >> (bit & 7)) & 1) << i;

            if (code == clearCode)
            {
                codeSize = minCodeSize + 1;
                next = clearCode + 2;
                previous = -1;
                continue;
            }
            if (code == endCode)
                break;

            if (previous < 0)
            {
                // Right after a clear the table holds only the single colours, so no other code
                // can be resolved.
                if (code >= clearCode)
                    break;
                first = (uint8_t) code;
                indexes.push_back (first);
                previous = code;
                continue;
            }

            if (code > next || (code == next && next >= maxCodes))
                break; // corrupt

            // Unwind the string of code (or of previous, for the code not yet made).
            size_t depth = 0;
            int c = code == next ? previous : code;
            // The code about to be made stands for the previous string plus that string's own
            // first colour. The stack is emptied backwards, so this last colour goes on first.
            // With minCodeSize 2, the codes 1 and 6 after a clear give 1, then 1 1.
            if (code == next)
                stack[depth++] = first;
            // An entry's prefix is always a lower code than the entry itself, so the walk comes
            // down to a single colour.
            while (c >= clearCode && depth < stack.size())
            {
                stack[depth++] = suffix[(size_t) c];
                c = prefix[(size_t) c];
            }
            if (depth >= stack.size())
                break;
            // Must be set before the new entry is made below: that entry is the previous string
            // plus the first colour of this one.
            first = (uint8_t) c;
            stack[depth++] = first;

            // A string that runs past the last pixel is cut there.
            while (depth > 0 && indexes.size() < pixelCount)
                indexes.push_back (stack[--depth]);

            if (next < maxCodes)
            {
                prefix[(size_t) next] = (uint16_t) previous;
                suffix[(size_t) next] = first;
                ++next;
                // Codes widen as soon as the next one to be made no longer fits: at 3 bits, when
                // next reaches 8. At 12 bits the width stays, and a full table takes no more
                // entries until a clear code.
                if (next == (1 << codeSize) && codeSize < 12)
                    ++codeSize;
            }
            previous = code;
        }
        return indexes;
    }

    // The callers pass 0, 0 until the size has passed isOpenableImageSize.
    juce::Image incomplete (int width, int height)
    {
        noteDecodeFailure ({ DecodeFailure::Kind::incomplete, width, height });
        return {};
    }

    juce::Image readGif (juce::InputStream& in)
    {
        uint8_t header[13];
        if (in.read (header, 13) != 13 || (std::memcmp (header, "GIF87a", 6) != 0 && std::memcmp (header, "GIF89a", 6) != 0))
            return incomplete (0, 0);

        Palette global;
        if (! readPalette (in, header[10], global))
            return incomplete (0, 0);

        int transparent = -1;
        for (;;)
        {
            uint8_t kind;
            // Reaching the trailer here means that the file holds no picture.
            if (in.read (&kind, 1) != 1 || kind == ';')
                return incomplete (0, 0);

            if (kind == '!')
            {
                uint8_t label;
                if (in.read (&label, 1) != 1)
                    return incomplete (0, 0);
                std::vector<uint8_t> body;
                if (! readSubBlocks (in, &body))
                    return incomplete (0, 0);
                // The graphic control extension: bit 0 of its first byte says that the fourth byte
                // is the transparent index. Other extensions are read only to get past them.
                if (label == 0xf9 && body.size() >= 4 && (body[0] & 1) != 0)
                    transparent = body[3];
                continue;
            }

            if (kind != ',')
                continue;

            uint8_t descriptor[9];
            if (in.read (descriptor, 9) != 9)
                return incomplete (0, 0);
            // Sizes are stored low byte first: 0x40, 0x01 is 64 + 256 = 320. The first four bytes,
            // the picture's place on the GIF's screen, are not used, so the image is as large as
            // the picture itself.
            const int width = descriptor[4] | (descriptor[5] << 8);
            const int height = descriptor[6] | (descriptor[7] << 8);
            const bool interlaced = (descriptor[8] & 0x40) != 0;

            // Starts as a copy of the global palette, which stays in force when the picture brings
            // no table of its own.
            Palette local = global;
            if (! readPalette (in, descriptor[8], local))
                return incomplete (0, 0);

            uint8_t minCodeSize;
            if (! isOpenableImageSize (width, height))
                return {};
            // Up to 8 keeps the colour indexes within a byte and the first code within 9 bits.
            if (in.read (&minCodeSize, 1) != 1 || minCodeSize < 1 || minCodeSize > 8)
                return incomplete (width, height);

            // A file whose bytes cannot hold its picture is not read any further.
            const auto pixelCount = (size_t) width * (size_t) height;
            // A negative count means that the stream does not know its length; the check is then
            // skipped.
            if (const auto remaining = in.getNumBytesRemaining(); remaining >= 0 && mostPixelsFrom (remaining, minCodeSize) < pixelCount)
                return incomplete (width, height);

            // A file cut after its last pixel still holds the whole picture; one that
            // stops before it is damaged.
            std::vector<uint8_t> data;
            readSubBlocks (in, &data);
            const auto indexes = decodeLzw (data, minCodeSize, pixelCount);
            if (indexes.size() < pixelCount)
                return incomplete (width, height);

            const bool hasAlpha = transparent >= 0;
            // The image must start cleared, since transparent pixels are skipped below and never
            // written.
            auto image = createImage (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, true);
            if (image.isNull())
            {
                noteAllocationFailure();
                return {};
            }
            image.getProperties()->set ("originalImageHadAlpha", hasAlpha);

            juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
            size_t i = 0;
            int pass = 0, y = 0, step = interlaced ? 8 : 1;
            // Interlaced rows come in four passes. At height 10 these are rows 0 8, then 4, then 2
            // 6, then 1 3 5 7 9.
            static constexpr int passStart[] = { 0, 4, 2, 1 }, passStep[] = { 8, 8, 4, 2 };

            while (i < indexes.size())
            {
                uint8_t* p = bitmap.getLinePointer (y);
                for (int x = 0; x < width && i < indexes.size(); ++x, p += bitmap.pixelStride)
                {
                    const int index = indexes[i++];
                    const uint8_t* rgb = local.rgb.data() + index * 3;
                    if (hasAlpha && index == transparent)
                        continue; // stays clear
                    // The bytes lie blue first. Written pixels are fully opaque, so the colours
                    // need no premultiplying by alpha.
                    p[0] = rgb[2];
                    p[1] = rgb[1];
                    p[2] = rgb[0];
                    if (hasAlpha)
                        p[3] = 255;
                }

                y += step;
                // A loop, not a single test, because a pass may start below a low picture: at
                // height 3, pass 1 would start at row 4 and is passed over.
                while (y >= height)
                {
                    if (! interlaced || ++pass >= 4)
                        return image;
                    y = passStart[pass];
                    step = passStep[pass];
                }
            }
            return image;
        }
    }
} // namespace

// Takes four bytes from the stream, while decodeImage needs the signature from its start, so the
// position must be put back in between.
bool GIFImageFormat::canUnderstand (juce::InputStream& in)
{
    char header[4];
    return in.read (header, 4) == 4 && std::memcmp (header, "GIF", 3) == 0;
}

bool GIFImageFormat::usesFileExtension (const juce::File& f) { return f.hasFileExtension ("gif"); }

// The buffers grow with the file, so running out of memory is caught here and ends as a null image
// instead of an exception in the caller.
juce::Image GIFImageFormat::decodeImage (juce::InputStream& in)
{
    try
    {
        return readGif (in);
    }
    catch (const std::bad_alloc&)
    {
        noteAllocationFailure();
        return {};
    }
}

} // namespace corvane

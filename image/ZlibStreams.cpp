/*
 * Deflates data into a growing memory block and inflates a source stream on demand. The compressor
 * takes any number of writes, then a finish that ends the stream and trims the block. The input
 * stream sends its reads, typed reads and forward skips through readFully, which refills a chunk
 * buffer from the source and advances the position.
 */
#include "image/ZlibStreams.h"

#include <algorithm>
#include <limits>

namespace corvane
{
namespace
{
    constexpr size_t chunkSize = 65536;
    constexpr uInt maxChunk = std::numeric_limits<uInt>::max();
} // namespace

//==============================================================================
ZlibCompressor::ZlibCompressor (int level)
{
    ok = deflateInit (&stream, level) == Z_OK;
}

ZlibCompressor::~ZlibCompressor()
{
    deflateEnd (&stream);
}

// Calls deflate until it leaves output space unused, which shows that nothing more is pending for
// this flush mode.
bool ZlibCompressor::run (int flushMode)
{
    int status = Z_OK;

    do
    {
        // Growth is at least double: a full 65536-byte block becomes 131072.
        if (result.getSize() - resultSize < chunkSize)
            result.setSize (std::max (result.getSize() * 2, resultSize + chunkSize));

        // Set afresh on each pass, since resizing may move the block.
        stream.next_out = static_cast<Bytef*> (result.getData()) + resultSize;
        stream.avail_out = (uInt) std::min (result.getSize() - resultSize, (size_t) maxChunk);
        const auto before = stream.avail_out;
        status = deflate (&stream, flushMode);

        if (status == Z_STREAM_ERROR)
            return false;

        resultSize += before - stream.avail_out;
    } while (stream.avail_out == 0);

    return flushMode != Z_FINISH || status == Z_STREAM_END;
}

bool ZlibCompressor::write (const void* data, size_t numBytes)
{
    auto* bytes = static_cast<const Bytef*> (data);

    while (ok && ! finished && numBytes > 0)
    {
        // zlib counts input in uInt, so larger buffers go in pieces.
        const auto piece = (uInt) std::min (numBytes, (size_t) maxChunk);
        stream.next_in = const_cast<Bytef*> (bytes);
        stream.avail_in = piece;
        ok = run (Z_NO_FLUSH) && stream.avail_in == 0;
        bytes += piece;
        numBytes -= piece;
    }

    return ok && ! finished;
}

bool ZlibCompressor::finish()
{
    if (ok && ! finished)
    {
        stream.next_in = nullptr;
        stream.avail_in = 0;
        ok = run (Z_FINISH);
        // Set even on failure, so a second call returns the same result and later writes are
        // refused.
        finished = true;
        result.setSize (resultSize);
    }

    return ok;
}

//==============================================================================
ZlibInputStream::ZlibInputStream (juce::InputStream& sourceStream, juce::int64 maxCompressedBytes)
    : source (sourceStream),
      compressedLeft (maxCompressedBytes < 0 ? std::numeric_limits<juce::int64>::max() : maxCompressedBytes),
      input (chunkSize)
{
    // A failed init counts as finished, so reads deliver nothing.
    finished = inflateInit (&stream) != Z_OK;
}

ZlibInputStream::~ZlibInputStream()
{
    inflateEnd (&stream);
}

// Returns fewer bytes than asked only once the stream has ended, is damaged or runs out of input.
size_t ZlibInputStream::readFully (void* dest, size_t numBytes)
{
    auto* out = static_cast<Bytef*> (dest);
    size_t delivered = 0;

    while (! finished && delivered < numBytes)
    {
        // Refills only when zlib has used up its input, as next_in points into this buffer.
        if (stream.avail_in == 0 && compressedLeft > 0)
        {
            const auto wanted = (int) std::min ((juce::int64) chunkSize, compressedLeft);
            const auto got = source.read (input.get(), wanted);
            if (got > 0)
            {
                compressedLeft -= got;
                stream.next_in = input.get();
                stream.avail_in = (uInt) got;
            }
            else
                compressedLeft = 0;
        }

        stream.next_out = out + delivered;
        stream.avail_out = (uInt) std::min (numBytes - delivered, (size_t) maxChunk);
        const auto before = stream.avail_out;
        const auto status = inflate (&stream, Z_NO_FLUSH);
        const auto produced = before - stream.avail_out;
        delivered += produced;

        // Z_BUF_ERROR just means no progress was possible this time; the next pass may bring more
        // input.
        if (status != Z_OK && status != Z_BUF_ERROR)
            finished = true; // the end of the stream, or damage: nothing more will come
        else if (produced == 0 && stream.avail_in == 0 && compressedLeft == 0)
            finished = true; // the input ended before the stream did
    }

    position += (juce::int64) delivered;
    return delivered;
}

int ZlibInputStream::read (void* dest, int maxBytesToRead)
{
    return maxBytesToRead > 0 ? (int) readFully (dest, (size_t) maxBytesToRead) : 0;
}

bool ZlibInputStream::readUInt8 (uint8_t& value)
{
    return readFully (&value, 1) == 1;
}

bool ZlibInputStream::readUInt16 (uint16_t& value)
{
    uint8_t bytes[2];
    if (readFully (bytes, 2) != 2)
        return false;
    // Low byte first: 34 12 gives 0x1234.
    value = (uint16_t) (bytes[0] | (bytes[1] << 8));
    return true;
}

// Moves forward only, by inflating and discarding: from 100 to 10000 it reads 4096, 4096 and 1708
// bytes. False if the stream ends before the target.
bool ZlibInputStream::setPosition (juce::int64 newPosition)
{
    if (newPosition < position)
        return false;

    Bytef scratch[4096];
    while (position < newPosition && ! finished)
        readFully (scratch, (size_t) std::min ((juce::int64) sizeof (scratch), newPosition - position));

    return position == newPosition;
}

} // namespace corvane

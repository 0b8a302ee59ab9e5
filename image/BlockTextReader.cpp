/*
 * Serves texts and ints from the window between start and end, which refill() renews from the
 * stream only once it is used up. The readers loop over refill(), so a value may straddle several
 * stream reads, and the end of the stream simply ends the loop.
 */
#include "image/BlockTextReader.h"

#include "image/Utf8Text.h"

#include <cstring>
#include <string>

namespace corvane
{
BlockTextReader::BlockTextReader (juce::InputStream& sourceStream, int size)
    : source (sourceStream),
      buffer ((size_t) juce::jmax (256, size)),
      bufferSize ((size_t) juce::jmax (256, size))
{
}

bool BlockTextReader::refill()
{
    if (start < end)
        return true;

    // A failed read (negative count) is treated like the end of the stream.
    start = end = 0;
    const auto got = source.read (buffer.get(), (int) bufferSize);
    end = got > 0 ? (size_t) got : 0;
    return end > 0;
}

bool BlockTextReader::isExhausted()
{
    return ! refill();
}

bool BlockTextReader::readInt32 (int32_t& value)
{
    uint8_t bytes[4];
    size_t got = 0;

    while (got < 4 && refill())
    {
        const auto piece = juce::jmin (4 - got, end - start);
        std::memcpy (bytes + got, buffer.get() + start, piece);
        start += piece;
        got += piece;
    }

    if (got < 4)
        return false;

    value = (int32_t) juce::ByteOrder::littleEndianInt (bytes);
    return true;
}

juce::String BlockTextReader::readStringInBlocks (int blockSize)
{
    jassert (blockSize > 0);
    std::string collected;

    while (refill())
    {
        const auto* first = buffer.get() + start;
        const auto available = end - start;

        if (const auto* nul = static_cast<const char*> (std::memchr (first, 0, available)))
        {
            const auto length = (size_t) (nul - first);
            start += length + 1;

            // The whole text lies in the buffer, so it needs no copy through collected.
            if (collected.empty())
                return stringFromUntrustedUtf8 (first, length);

            collected.append (first, length);
            return stringFromUntrustedUtf8 (collected.data(), collected.size());
        }

        // At least doubling the capacity keeps repeated copying low: with 4096 bytes full and 1000
        // more to add, it reserves 8192 or more.
        if (collected.capacity() - collected.size() < available)
            collected.reserve (juce::jmax (collected.capacity() * 2,
                                           collected.size() + juce::jmax (available, (size_t) juce::jmax (1, blockSize))));

        collected.append (first, available);
        start = end;
    }

    return stringFromUntrustedUtf8 (collected.data(), collected.size());
}

} // namespace corvane

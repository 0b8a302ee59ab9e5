#pragma once

#include <juce_core/juce_core.h>

namespace corvane
{
// Reads NUL-terminated texts and little-endian ints from a stream through a read
// buffer of its own, so a long list of short texts costs one stream call per
// block rather than one per byte. It reads ahead: afterwards the source stands
// up to one buffer beyond what was consumed.
//
// Texts are checked as UTF-8 (malformed bytes become U+FFFD) before they become
// framework strings, which would otherwise take any bytes unchecked.
class BlockTextReader
{
public:
    BlockTextReader (juce::InputStream& source, int bufferSize);

    // False when fewer than 4 bytes are left (those are consumed).
    bool readInt32 (int32_t& value);

    // True when no byte is left, neither buffered nor in the source.
    bool isExhausted();

    // The text up to the next NUL byte or the end of the stream. A text that runs
    // past the buffered bytes is collected in growing steps of at least
    // blockSize bytes (which must be positive).
    juce::String readStringInBlocks (int blockSize);

private:
    bool refill();

    juce::InputStream& source;
    juce::HeapBlock<char> buffer;
    size_t bufferSize, start = 0, end = 0;

    JUCE_DECLARE_NON_COPYABLE (BlockTextReader)
};

} // namespace corvane
